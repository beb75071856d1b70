/*
 * Creates the compiler service once the framework has loaded, and runs a recorded compile against
 * it.
 */
#include "services/shaderbuildd/FGLConnectionCtx.h"

FGLConnectionCtx::FGLConnectionCtx() {
  if (fInterface.loaded()) fService = fInterface.create()();
}

// With no usable context the request is dropped and the reply callback is not called.
void* compileRequestMain(CompileRequestRecord* record) {
  const FGLConnectionCtx* ctx = record->context;
  if (ctx && ctx->usable())
    ctx->interface().buildRequest()(ctx->service(), record->pluginHandle, record->requestType, record->bytes,
                                    record->length, record->reply, record->replyContext);
  return nullptr;
}
