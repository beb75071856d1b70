// fontclient: calls one method of the font installation service and prints
// the reply. For tests and scripts.
//
//   fontclient <method> [<argument as JSON> ...]
//
// Prints the reply's arguments as one JSON array on standard output; exit
// status 0 when a reply came (or a one-way method was sent), 1 when the call
// failed, 64 for a usage error.
#include <cstdio>
#include <string>

#include "platform/core/ValueCodec.h"
#include "platform/fontframework/OZGlyphkeeper.h"

using platform::fonts::OZGlyphkeeper;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fontclient <method> [<argument as JSON> ...]\n");
    return 64;
  }
  const auto* method = OZGlyphkeeper::zyphlinkInterface().find(argv[1]);
  if (!method) {
    std::fprintf(stderr, "fontclient: unknown method %s\n", argv[1]);
    return 64;
  }
  platform::ipc::Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    platform::DecodeResult decoded = platform::decodeJson(argv[i]);
    if (!decoded) {
      std::fprintf(stderr, "fontclient: argument %d is not JSON: %s\n", i - 1, decoded.error.c_str());
      return 64;
    }
    arguments.push_back(decoded.value.isNull() ? platform::ipc::Argument() : platform::ipc::Argument(decoded.value));
  }
  auto reply = OZGlyphkeeper::call(argv[1], std::move(arguments));
  if (!reply) return 1;
  platform::Array values;
  for (const auto& a : *reply) values.push_back(a.isError() ? a.error()->toValue() : a.value());
  platform::EncodeResult encoded = platform::encodeJson(platform::Value(std::move(values)));
  std::printf("%s\n", encoded.ok() ? encoded.bytes.c_str() : "[]");
  return 0;
}
