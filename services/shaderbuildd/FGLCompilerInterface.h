#pragma once

#include <cstdint>

// The entry points of the platform's GPU compiler framework, as the service
// resolves them by name. BuildRequest compiles synchronously and calls the
// reply callback (with its context) before it returns.
extern "C" {
typedef void (*FGLReplyCallback)(void* context, uint32_t error, const void* bytes, uint64_t length,
                                 const char* message);
typedef void* (*FGLCodeGenServiceCreateFn)();
typedef void (*FGLCodeGenServiceDestroyFn)(void* service);
typedef void (*FGLCodeGenServiceBuildRequestFn)(void* service, int32_t pluginHandle, uint32_t requestType,
                                                const void* bytes, uint64_t length, FGLReplyCallback reply,
                                                void* context);
// The plug-in's 32-bit handle, or -1.
typedef int32_t (*FGLCodeGenServiceSetPluginPathFn)(void* service, const char* path, const void* targetBytes,
                                                    uint64_t targetLength);
}
