/*
 * Holds the handles of consumed tokens and gives them back together, on request or on destruction.
 */
#include "services/shaderbuildd/SandboxExtensionContainer.h"

#include "services/shaderbuildd/Platform/Cagewell.h"

SandboxExtensionContainer::~SandboxExtensionContainer() { releaseAll(); }

bool SandboxExtensionContainer::ExtendSandbox(const std::string& token) {
  int64_t handle = cagewell::consumeToken(token);
  if (handle == cagewell::kInvalidHandle) return false;
  fHandles.push_back(handle);
  return true;
}

void SandboxExtensionContainer::releaseAll() {
  for (int64_t handle : fHandles) cagewell::releaseToken(handle);
  // Clearing keeps a later call, such as the destructor's, from releasing the same handles again.
  fHandles.clear();
}
