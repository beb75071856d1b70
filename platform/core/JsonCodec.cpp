/*
 * Turns a Value into JSON text and back, with one-entry objects such as {"$date": 5} standing for
 * kinds JSON lacks. Encoding walks the Value into an ordered JSON tree and dumps it. Decoding
 * takes two passes: the parser's events build a plain tree under the limits, then the tags in that
 * tree are replaced by the values they stand for. Both directions share one test for a tagged
 * dictionary, so plain data that looks like a tag is wrapped on the way out and unwrapped on the
 * way in.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Text.h"
#include "platform/core/ValueCodec.h"

// The JSON encoding described in ValueCodec.h.
namespace platform {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kTagUInt = "$uint";
constexpr std::string_view kTagDate = "$date";
constexpr std::string_view kTagData = "$data";
constexpr std::string_view kTagDouble = "$double";
constexpr std::string_view kTagDict = "$dict";

bool isTag(std::string_view key) {
  return key == kTagUInt || key == kTagDate || key == kTagData || key == kTagDouble || key == kTagDict;
}

// A dictionary that would read back as a tagged value.
bool looksTagged(const Dictionary& dictionary) {
  // The size matters as much as the key: {"$date": 5, "x": 1} has two entries and stays an
  // ordinary dictionary.
  return dictionary.size() == 1 && isTag(dictionary.entries().front().first);
}

// ---- encoding ----

class JsonEncoder {
 public:
  explicit JsonEncoder(const CodecLimits& limits) : fLimits(limits) {}

  // Fills `out` recursively; the top call passes depth 1 and a container passes depth + 1 to its
  // elements. After false, error() has the reason and `out` must be dropped, as it may be half
  // built.
  bool encode(const Value& value, Json& out, size_t depth) {
    if (depth > fLimits.maxDepth) return fail("nested too deeply");
    // One count runs over the whole tree, containers included and keys not: [1, 2] counts as
    // three.
    if (++fElements > fLimits.maxElements) return fail("too many elements");
    switch (value.kind()) {
      case Value::Kind::Null:
        out = nullptr;
        return true;
      case Value::Kind::Bool:
        out = value.boolValue();
        return true;
      case Value::Kind::Int:
        out = value.int64Value();
        return true;
      case Value::Kind::UInt:
        // Tagged even when small: a bare 5 would come back as an Int and lose its kind.
        out = Json::object();
        out[std::string(kTagUInt)] = value.uint64Value();
        return true;
      case Value::Kind::Double: {
        double d = value.doubleValue();
        if (std::isfinite(d)) {
          out = d;
        } else {
          // JSON has no literal for NaN or the infinities, and nlohmann would dump them as null.
          out = Json::object();
          out[std::string(kTagDouble)] = std::isnan(d) ? "nan" : d > 0 ? "inf" : "-inf";
        }
        return true;
      }
      case Value::Kind::String:
        // Checked here because dump() throws on invalid UTF-8; this way the caller gets a plain
        // message.
        if (!isValidUtf8(value.stringValue())) return fail("string is not valid UTF-8");
        out = value.stringValue();
        return true;
      case Value::Kind::Data:
        out = Json::object();
        out[std::string(kTagData)] = encodeBase64(*value.dataValue());
        return true;
      case Value::Kind::Date: {
        double seconds = *value.dateValue();
        // A non-finite number would be dumped as null, which "$date" does not accept when read
        // back.
        if (!std::isfinite(seconds)) return fail("date is not finite");
        out = Json::object();
        out[std::string(kTagDate)] = seconds;
        return true;
      }
      case Value::Kind::FileDescriptor:
        return fail("a file descriptor has no JSON form");
      case Value::Kind::Array: {
        out = Json::array();
        for (const Value& element : value.arrayValue()) {
          Json item;
          if (!encode(element, item, depth + 1)) return false;
          out.push_back(std::move(item));
        }
        return true;
      }
      case Value::Kind::Dictionary: {
        Json object = Json::object();
        for (const auto& [key, element] : value.dictionaryValue()) {
          if (!isValidUtf8(key)) return fail("key is not valid UTF-8");
          Json item;
          if (!encode(element, item, depth + 1)) return false;
          object[key] = std::move(item);
        }
        // A plain dictionary {"$date": 5} goes out as {"$dict": {"$date": 5}}; without the wrapper
        // it would be read back as a date. One whose sole key is "$dict" is wrapped in the same
        // way.
        if (looksTagged(value.dictionaryValue())) {
          out = Json::object();
          out[std::string(kTagDict)] = std::move(object);
        } else {
          out = std::move(object);
        }
        return true;
      }
    }
    // The cases above all return, so control gets here just for a kind that has no case.
    return fail("unknown kind");
  }

  const std::string& error() const { return fError; }

 private:
  bool fail(std::string message) {
    fError = std::move(message);
    return false;
  }

  // A reference, so the limits must outlive the encoder.
  const CodecLimits& fLimits;
  size_t fElements = 0;
  std::string fError;
};

// ---- decoding ----

// Builds the plain tree (tags not yet interpreted) while nlohmann's parser
// runs, enforcing depth, element and duplicate-key rules as it goes. The
// parser itself keeps no recursion, so hostile nesting is stopped here.
class TreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit TreeBuilder(const CodecLimits& limits) : fLimits(limits) {}

  // The callbacks from here to parse_error have the names and signatures that sax_parse calls;
  // returning false from one stops the parse.
  bool null() { return add(Value()); }
  bool boolean(bool value) { return add(Value(value)); }
  bool number_integer(number_integer_t value) { return add(Value(static_cast<int64_t>(value))); }
  // Integers written without a minus sign arrive here. Those that fit become Int, so 5 and -5 have
  // the same kind; 9223372036854775808, one above INT64_MAX, becomes UInt.
  bool number_unsigned(number_unsigned_t value) {
    if (value <= static_cast<uint64_t>(INT64_MAX)) return add(Value(static_cast<int64_t>(value)));
    return add(Value(static_cast<uint64_t>(value)));
  }
  // `text` is the number as written: 1.0 and 1e3 pass, while 18446744073709551616 has neither a
  // point nor an exponent and is refused instead of being rounded.
  bool number_float(number_float_t value, const string_t& text) {
    // nlohmann reports integers beyond 64 bits as floats; they stay errors.
    if (text.find_first_of(".eE") == std::string::npos) return fail("integer out of range");
    return add(Value(static_cast<double>(value)));
  }
  bool string(string_t& value) { return add(Value(std::move(value))); }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Value(Dictionary{})); }
  // Comes before the member's value, which may itself be a container, so the key waits in its
  // dictionary's frame until place() takes it. Earlier members are placed by then, so contains()
  // sees them all.
  bool key(string_t& key) {
    const Dictionary& dictionary = fStack.back().value.dictionaryValue();
    if (dictionary.contains(key)) return fail("duplicate key \"" + key + "\"");
    fStack.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value(Array{})); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // The first error wins. The parser's position counts characters read, so the last one read is
    // at position - 1; 0 stays 0 rather than wrapping around.
    if (fError.empty()) {
      fError = e.what();
      fOffset = position > 0 ? position - 1 : 0;
    }
    return false;
  }

  Value take() { return std::move(fRoot); }
  const std::string& error() const { return fError; }
  size_t offset() const { return fOffset; }

 private:
  // One container still open. `key` names the member whose value is awaited and stays empty in an
  // array.
  struct Frame {
    Value value;
    std::string key;
  };

  bool fail(std::string message) {
    if (fError.empty()) fError = std::move(message);
    return false;
  }

  // Runs before the value is placed or pushed, so fStack holds just its ancestors: in [[1]] the 1
  // finds two frames and is at depth 3.
  bool count() {
    if (++fElements > fLimits.maxElements) return fail("too many elements");
    // The top value is at depth 1; a value inside n open containers at n + 1.
    if (fStack.size() + 1 > fLimits.maxDepth) return fail("nested too deeply");
    return true;
  }

  bool add(Value value) {
    if (!count()) return false;
    place(std::move(value));
    return true;
  }

  // Takes a finished value to the innermost open container, or to the root when none is open.
  // Containers come here on closing, so a parent receives its children complete.
  void place(Value value) {
    if (fStack.empty()) {
      fRoot = std::move(value);
    } else if (Frame& top = fStack.back(); top.value.isArray()) {
      top.value.append(std::move(value));
    } else {
      top.value.set(std::move(top.key), std::move(value));
      top.key.clear();
    }
  }

  bool open(Value container) {
    if (!count()) return false;
    fStack.push_back({std::move(container), {}});
    return true;
  }

  bool close() {
    // Popped before placing, so that place() finds the parent on top, or an empty stack for the
    // root.
    Value done = std::move(fStack.back().value);
    fStack.pop_back();
    place(std::move(done));
    return true;
  }

  const CodecLimits& fLimits;
  std::vector<Frame> fStack;
  Value fRoot;
  size_t fElements = 0;
  std::string fError;
  size_t fOffset = 0;
};

// Interprets the tags of a plain tree. Depth is bounded by the builder.
bool interpret(Value& value, std::string& error) {
  if (Array* array = value.mutableArray()) {
    for (Value& element : *array) {
      if (!interpret(element, error)) return false;
    }
    return true;
  }
  Dictionary* dictionary = value.mutableDictionary();
  if (!dictionary) return true;
  if (!looksTagged(*dictionary)) {
    for (const auto& entry : dictionary->entries()) {
      // The entries are walked as const, so find() supplies the element to rewrite.
      Value* element = dictionary->find(entry.first);
      if (!interpret(*element, error)) return false;
    }
    return true;
  }
  // Tag and content are copied out because assigning to `value` below replaces the dictionary that
  // holds them.
  const std::string tag = dictionary->entries().front().first;
  Value inner = dictionary->entries().front().second;
  if (tag == kTagDict) {
    Dictionary* wrapped = inner.mutableDictionary();
    if (!wrapped) {
      error = "\"$dict\" needs an object";
      return false;
    }
    // Interprets the elements, not the wrapped dictionary itself: a call on `inner` would take the
    // {"$date": 5} inside {"$dict": {"$date": 5}} for a date.
    for (const auto& entry : wrapped->entries()) {
      if (!interpret(*wrapped->find(entry.first), error)) return false;
    }
    value = std::move(inner);
    return true;
  }
  if (tag == kTagUInt) {
    // {"$uint": 5} arrives with an Int inside, as the builder makes a UInt just above INT64_MAX,
    // so both kinds are accepted.
    if (!inner.isInt() && !inner.isUInt()) {
      error = "\"$uint\" needs an integer";
      return false;
    }
    if (inner.isInt() && inner.int64Value() < 0) {
      error = "\"$uint\" needs a non-negative integer";
      return false;
    }
    value = Value(inner.uint64Value());
    return true;
  }
  if (tag == kTagDate) {
    if (!inner.isNumber()) {
      error = "\"$date\" needs a number";
      return false;
    }
    value = Value::ofDate(inner.doubleValue());
    return true;
  }
  if (tag == kTagData) {
    std::optional<Bytes> bytes;
    // `bytes` stays empty for a value that is not a string, so the check below covers that case
    // along with text that does not decode.
    if (inner.isString()) bytes = decodeBase64(inner.stringValue());
    if (!bytes) {
      error = "\"$data\" needs base64 text";
      return false;
    }
    value = Value::ofData(std::move(*bytes));
    return true;
  }
  // kTagDouble
  const std::string& text = inner.stringValue();
  if (text == "nan") {
    value = Value(std::nan(""));
  } else if (text == "inf") {
    value = Value(HUGE_VAL);
  } else if (text == "-inf") {
    value = Value(-HUGE_VAL);
  } else {
    error = "\"$double\" needs \"nan\", \"inf\" or \"-inf\"";
    return false;
  }
  return true;
}

}  // namespace

EncodeResult encodeJson(const Value& value, JsonStyle style, const CodecLimits& limits) {
  EncodeResult result;
  JsonEncoder encoder(limits);
  Json json;
  if (!encoder.encode(value, json, 1)) {
    result.error = encoder.error();
    return result;
  }
  try {
    result.bytes = json.dump(style.pretty ? 2 : -1);
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  if (style.pretty) result.bytes += '\n';
  // Measured after the newline is added, so that byte counts towards the limit too.
  if (result.bytes.size() > limits.maxBytes) {
    result.bytes.clear();
    result.error = "encoding too large";
  }
  return result;
}

DecodeResult decodeJson(std::string_view text, const CodecLimits& limits) {
  DecodeResult result;
  if (text.size() > limits.maxBytes) {
    result.error = "input too large";
    return result;
  }
  TreeBuilder builder(limits);
  bool parsed = false;
  try {
    // Strict parsing allows nothing but whitespace after the value: "1 2" is an error.
    parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                             /*strict=*/true);
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  if (!parsed) {
    result.error = builder.error().empty() ? "malformed JSON" : builder.error();
    result.offset = builder.offset();
    return result;
  }
  Value value = builder.take();
  // The result gets its value last, so a tree whose interpretation stopped halfway does not reach
  // the caller.
  if (!interpret(value, result.error)) return result;
  result.value = std::move(value);
  return result;
}

}  // namespace platform
