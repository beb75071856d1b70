#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sandbox extensions that one client connection handed over, so the
// compiler may read that client's files. Released when replaced by the
// client's next token request and when the container goes away (the
// connection ended). Used on the service's queue only.
class SandboxExtensionContainer {
 public:
  SandboxExtensionContainer() = default;
  ~SandboxExtensionContainer();
  SandboxExtensionContainer(const SandboxExtensionContainer&) = delete;
  SandboxExtensionContainer& operator=(const SandboxExtensionContainer&) = delete;

  // Consumes the token; true (the handle kept) on success.
  bool ExtendSandbox(const std::string& token);
  void releaseAll();
  size_t count() const { return fHandles.size(); }

 private:
  std::vector<int64_t> fHandles;
};
