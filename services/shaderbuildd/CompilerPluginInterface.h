#pragma once

#include <string>

#include "services/shaderbuildd/FGLCompilerInterface.h"

// The GPU compiler framework loaded by path with its four entry points,
// opened once per process (lazy binding, local symbols) and kept open.
// When the library does not open, every entry point is empty. Immutable
// after construction.
class CompilerPluginInterface {
 public:
  static constexpr const char* kFrameworkPath = "/usr/lib/lumaro/private/FGLCompiler.fwk/FGLCompiler";

  CompilerPluginInterface();
  CompilerPluginInterface(const CompilerPluginInterface&) = delete;
  CompilerPluginInterface& operator=(const CompilerPluginInterface&) = delete;

  bool loaded() const { return fCreate && fDestroy && fBuildRequest && fSetPluginPath; }
  // The framework's path under the system root.
  static std::string frameworkPath();

  FGLCodeGenServiceCreateFn create() const { return fCreate; }
  FGLCodeGenServiceDestroyFn destroy() const { return fDestroy; }
  FGLCodeGenServiceBuildRequestFn buildRequest() const { return fBuildRequest; }
  FGLCodeGenServiceSetPluginPathFn setPluginPath() const { return fSetPluginPath; }

 private:
  void* fLibrary = nullptr;
  FGLCodeGenServiceCreateFn fCreate = nullptr;
  FGLCodeGenServiceDestroyFn fDestroy = nullptr;
  FGLCodeGenServiceBuildRequestFn fBuildRequest = nullptr;
  FGLCodeGenServiceSetPluginPathFn fSetPluginPath = nullptr;
};
