#include "consentd/Nodwell/KJDescription.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/clock/Clock.h"

namespace consentd {
namespace {

void render(const platform::Value& value, std::string& out) {
  using Kind = platform::Value::Kind;
  switch (value.kind()) {
    case Kind::Null: out += "(null)"; break;
    case Kind::Bool: out += value.boolValue() ? "1" : "0"; break;
    case Kind::Int: out += std::to_string(value.int64Value()); break;
    case Kind::UInt: out += std::to_string(value.uint64Value()); break;
    case Kind::Double: {
      char text[64];
      std::snprintf(text, sizeof text, "%g", value.doubleValue());
      out += text;
      break;
    }
    case Kind::String: {
      out += '"';
      for (char c : value.stringValue()) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
      }
      out += '"';
      break;
    }
    case Kind::Data:
      out += '<';
      out += std::to_string(value.dataValue()->size());
      out += " bytes>";
      break;
    case Kind::Date: out += kjDateText(*value.dateValue()); break;
    case Kind::Array: {
      out += '(';
      bool first = true;
      for (const auto& element : value.arrayValue()) {
        if (!first) out += ", ";
        first = false;
        render(element, out);
      }
      out += ')';
      break;
    }
    case Kind::Dictionary: {
      out += '{';
      bool first = true;
      for (const auto& [key, element] : value.dictionaryValue()) {
        if (!first) out += "; ";
        first = false;
        out += key;
        out += " = ";
        render(element, out);
      }
      out += '}';
      break;
    }
    case Kind::FileDescriptor: out += "<fd>"; break;
  }
}

}  // namespace

std::string kjDateText(double secondsSince2001) {
  double unix = secondsSince2001 + static_cast<double>(platform::clock::kUnixToReferenceSeconds);
  if (!std::isfinite(unix)) return "(invalid date)";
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
  render(dictionary, out);
  out += '>';
  return out;
}

}  // namespace consentd
