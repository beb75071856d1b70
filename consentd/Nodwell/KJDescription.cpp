/*
 * Turns values, dates and long texts into log text of bounded size. A Renderer walks a value
 * recursively and appends to the caller's string until its limit is reached; finish() then adds
 * the dots, so it has to run after render(). kjGenerateDescription wraps such a rendering in the
 * class name, while kjLogText cuts plain text without escaping it.
 */
#include "consentd/Nodwell/KJDescription.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/clock/Clock.h"

namespace consentd {
namespace {

// Renders a value into `out` until `limit` more bytes are there and stops:
// whatever a peer sends, the walk costs no more than the limit's worth of
// text.
class Renderer {
 public:
  // The limit counts from what `out` already holds: after "<Request: ", which is 10 bytes, a limit
  // of 4096 gives fLimit 4106, so the class name takes nothing from the value's share.
  explicit Renderer(std::string& out, size_t limit) : fOut(out), fLimit(fOut.size() + limit) {}

  void render(const platform::Value& value) {
    using Kind = platform::Value::Kind;
    if (full()) return;
    switch (value.kind()) {
      case Kind::Null: append("(null)"); break;
      case Kind::Bool: append(value.boolValue() ? "1" : "0"); break;
      case Kind::Int: append(std::to_string(value.int64Value())); break;
      case Kind::UInt: append(std::to_string(value.uint64Value())); break;
      case Kind::Double: {
        char text[64];
        // Six significant digits: 1234567.0 is shown as 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", value.doubleValue());
        append(text);
        break;
      }
      case Kind::String: quoted(value.stringValue()); break;
      case Kind::Data: append("<" + std::to_string(value.dataValue()->size()) + " bytes>"); break;
      case Kind::Date: append(kjDateText(*value.dateValue())); break;
      case Kind::Array: {
        append("(");
        bool first = true;
        for (const auto& element : value.arrayValue()) {
          // Stops the loop as well as the output, so a huge array is not walked to its end. Each
          // level writes its opening bracket before it descends, so the limit bounds the nesting
          // depth too.
          if (full()) return;
          if (!first) append(", ");
          first = false;
          render(element);
        }
        append(")");
        break;
      }
      case Kind::Dictionary: {
        append("{");
        bool first = true;
        for (const auto& [key, element] : value.dictionaryValue()) {
          if (full()) return;
          if (!first) append("; ");
          first = false;
          plain(key);
          append(" = ");
          render(element);
        }
        append("}");
        break;
      }
      case Kind::FileDescriptor: append("<fd>"); break;
    }
  }

  void quoted(std::string_view text) {
    append("\"");
    plain(text);
    append("\"");
  }

  // Text with quotes, backslashes and control characters escaped.
  void plain(std::string_view text) {
    for (char c : text) {
      if (full()) return;
      if (c == '"' || c == '\\') {
        fOut += '\\';
        fOut += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        // A newline becomes the four characters \x0a. The test above casts to unsigned char
        // because bytes from 0x80 up, as in UTF-8 text, could otherwise be negative and be escaped
        // as control characters.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
        fOut += escaped;
      } else {
        fOut += c;
      }
    }
  }

  void append(std::string_view text) {
    if (full()) return;
    // The subtraction cannot wrap below zero, because full() has just shown that the size is under
    // fLimit.
    fOut.append(text.substr(0, fLimit - fOut.size()));
  }

  // Marks a cut-off rendering; true when it was cut.
  bool finish() {
    if (!fFull && fOut.size() < fLimit) return false;
    fOut += "...";
    return true;
  }

 private:
  bool full() {
    if (fOut.size() >= fLimit) fFull = true;
    return fFull;
  }

  std::string& fOut;
  const size_t fLimit;
  bool fFull = false;
};

}  // namespace

std::string kjDateText(double secondsSince2001) {
  double unix = secondsSince2001 + static_cast<double>(platform::clock::kUnixToReferenceSeconds);
  if (!std::isfinite(unix)) return "(invalid date)";
  // Rounds down, since a plain cast rounds toward zero: half a second before 1970 is -0.5, which
  // floor makes -1 and so 23:59:59 of the day before, not 00:00:00.
  std::time_t seconds = static_cast<std::time_t>(std::floor(unix));
  std::tm parts{};
  if (!::gmtime_r(&seconds, &parts)) return "(invalid date)";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return text;
}

std::string kjGenerateDescription(std::string_view className, const platform::Value& dictionary) {
  std::string out = "<";
  out += className;
  out += ": ";
  Renderer renderer(out, kKJLogValueLimit);
  renderer.render(dictionary);
  renderer.finish();
  out += '>';
  return out;
}

std::string kjLogValue(const platform::Value& value) {
  std::string out;
  Renderer renderer(out, kKJLogValueLimit);
  renderer.render(value);
  renderer.finish();
  return out;
}

std::string kjLogText(std::string_view text) {
  if (text.size() <= kKJLogTextLimit) return std::string(text);
  // The text is longer than the limit here, so text[cut] exists. If a three-byte character starts
  // at byte 1023, byte 1024 is a continuation byte and the cut moves back to 1023, leaving the
  // character out whole.
  size_t cut = kKJLogTextLimit;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::string out(text.substr(0, cut));
  out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace consentd
