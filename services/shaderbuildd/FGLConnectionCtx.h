#pragma once

#include <memory>

#include "services/shaderbuildd/CompilerPluginInterface.h"

// The process-wide compiler context: the framework's interface and the
// compiler service handle it created (none when the framework did not
// load). Made once, on the service's queue, and kept for the process.
class FGLConnectionCtx {
 public:
  FGLConnectionCtx();

  const CompilerPluginInterface& interface() const { return fInterface; }
  void* service() const { return fService; }
  bool usable() const { return fInterface.loaded() && fService; }

 private:
  CompilerPluginInterface fInterface;
  void* fService = nullptr;
};

// One compile as a record: the context's service, the plug-in handle,
// request type, bytes and reply callback (not used by the message handler).
struct CompileRequestRecord {
  int32_t pluginHandle;
  uint32_t requestType;
  const void* bytes;
  uint64_t length;
  FGLReplyCallback reply;
  void* replyContext;
  const FGLConnectionCtx* context;
};
void* compileRequestMain(CompileRequestRecord* record);
