/*
 * Implements a variant-like Value and the insertion-ordered Dictionary it can hold. Typed getters
 * do not fail on a wrong kind: they return zero, false, an empty object, null or nullopt, so
 * callers can read untyped data without checking each step. Dictionary keeps its entries in
 * fEntries and, above kIndexThreshold entries, also a map from key to position in fIndex. Every
 * change to the entries has to keep the two in step, because position, on which lookup, set and
 * remove rest, trusts the index whenever it exists.
 */
#include "platform/core/Value.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

// The getters return references, so their fallbacks must outlive the call. These function-local
// statics are built on first use, and C++ makes that initialization thread-safe.
const Value& nullValue() {
  static const Value value;
  return value;
}
const std::string& emptyString() {
  static const std::string value;
  return value;
}
const Array& emptyArrayValue() {
  static const Array value;
  return value;
}
const Dictionary& emptyDictionaryValue() {
  static const Dictionary value;
  return value;
}

// 2^63 and 2^64 as doubles: the first values beyond int64_t and uint64_t.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// The finite check is needed because an infinity equals its own truncation.
bool integral(double value) { return std::isfinite(value) && std::trunc(value) == value; }

}  // namespace

// ---- Dictionary ----

Dictionary::Dictionary() = default;
// Goes through set, so for a repeated key the last value wins but stays at the first one's
// position.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) set(entry.first, entry.second);
}
// The index is owned through a unique_ptr, so a copy needs a map of its own; positions carry over
// because the entries keep their order.
Dictionary::Dictionary(const Dictionary& other)
    : fEntries(other.fEntries), fIndex(other.fIndex ? std::make_unique<Index>(*other.fIndex) : nullptr) {}
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    fEntries = other.fEntries;
    fIndex = other.fIndex ? std::make_unique<Index>(*other.fIndex) : nullptr;
  }
  return *this;
}
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

std::optional<size_t> Dictionary::position(std::string_view key) const {
  if (fIndex) {
    auto it = fIndex->find(key);
    if (it == fIndex->end()) return std::nullopt;
    return it->second;
  }
  for (size_t i = 0; i < fEntries.size(); ++i) {
    if (fEntries[i].first == key) return i;
  }
  return std::nullopt;
}

// The pointer leads into fEntries, so adding or removing entries may invalidate it.
const Value* Dictionary::find(std::string_view key) const {
  auto at = position(key);
  return at ? &fEntries[*at].second : nullptr;
}

Value* Dictionary::find(std::string_view key) {
  auto at = position(key);
  return at ? &fEntries[*at].second : nullptr;
}

// An existing key keeps its place and only its value changes; a new key goes to the end. The
// returned reference is to the stored value.
Value& Dictionary::set(std::string key, Value value) {
  if (auto at = position(key)) {
    fEntries[*at].second = std::move(value);
    return fEntries[*at].second;
  }
  fEntries.emplace_back(std::move(key), std::move(value));
  // The key was moved into the entry, so the index takes it from there. Without an index, one is
  // built once the count passes the threshold, and it then covers the new entry too.
  if (fIndex) {
    fIndex->emplace(fEntries.back().first, fEntries.size() - 1);
  } else if (fEntries.size() > kIndexThreshold) {
    rebuildIndex();
  }
  return fEntries.back().second;
}

bool Dictionary::remove(std::string_view key) {
  auto at = position(key);
  if (!at) return false;
  fEntries.erase(fEntries.begin() + static_cast<std::ptrdiff_t>(*at));
  // Erasing shifts every later entry down by one, so the stored positions are stale and the index
  // is built anew, or dropped if the count is back at the threshold. Each removal therefore costs
  // time linear in the size.
  rebuildIndex();
  return true;
}

void Dictionary::clear() {
  fEntries.clear();
  fIndex.reset();
}

void Dictionary::rebuildIndex() {
  fIndex.reset();
  if (fEntries.size() <= kIndexThreshold) return;
  fIndex = std::make_unique<Index>();
  fIndex->reserve(fEntries.size());
  for (size_t i = 0; i < fEntries.size(); ++i) fIndex->emplace(fEntries[i].first, i);
}

// Entries are compared in order, so the same pairs inserted in another order are not equal. The
// index is derived from them and is left out.
bool Dictionary::operator==(const Dictionary& other) const { return fEntries == other.fEntries; }

// ---- Value ----

Value Value::ofData(Bytes bytes) {
  Value value;
  value.fStorage = DataBox{std::move(bytes)};
  return value;
}

Value Value::ofData(std::string_view bytes) {
  return ofData(Bytes(bytes.begin(), bytes.end()));
}

Value Value::ofDate(double secondsSince2001) {
  Value value;
  // The box keeps a date distinct from a plain double: isNumber is false for it and doubleValue
  // gives 0.
  value.fStorage = DateBox{secondsSince2001};
  return value;
}

Value Value::ofFileDescriptor(uint32_t index) {
  Value value;
  value.fStorage = DescriptorBox{index};
  return value;
}

// The storage alternatives must stand in the same order as the Kind enumerators; a new kind needs
// the same position in both.
Value::Kind Value::kind() const { return static_cast<Kind>(fStorage.index()); }

bool Value::isNumber() const {
  Kind k = kind();
  return k == Kind::Int || k == Kind::UInt || k == Kind::Double;
}

// No conversion from numbers: an Int of 1 gives false.
bool Value::boolValue() const {
  const bool* value = std::get_if<bool>(&fStorage);
  return value && *value;
}

int64_t Value::int64Value() const {
  switch (kind()) {
    case Kind::Int:
      return std::get<int64_t>(fStorage);
    case Kind::UInt: {
      uint64_t value = std::get<uint64_t>(fStorage);
      return value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? static_cast<int64_t>(value)
                 : 0;
    }
    case Kind::Double: {
      double value = std::get<double>(fStorage);
      // The lower bound is inclusive because -2^63 fits int64_t, the upper exclusive because 2^63
      // does not. Casting a double outside the range would be undefined behavior.
      return integral(value) && value >= -kTwo63 && value < kTwo63 ? static_cast<int64_t>(value) : 0;
    }
    default:
      return 0;
  }
}

// The unsigned counterpart of int64Value: negative, fractional and too large numbers give 0.
uint64_t Value::uint64Value() const {
  switch (kind()) {
    case Kind::UInt:
      return std::get<uint64_t>(fStorage);
    case Kind::Int: {
      int64_t value = std::get<int64_t>(fStorage);
      return value >= 0 ? static_cast<uint64_t>(value) : 0;
    }
    case Kind::Double: {
      double value = std::get<double>(fStorage);
      return integral(value) && value >= 0 && value < kTwo64 ? static_cast<uint64_t>(value) : 0;
    }
    default:
      return 0;
  }
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Double:
      return std::get<double>(fStorage);
    case Kind::Int:
      return static_cast<double>(std::get<int64_t>(fStorage));
    case Kind::UInt:
      return static_cast<double>(std::get<uint64_t>(fStorage));
    default:
      return 0.0;
  }
}

const std::string& Value::stringValue() const {
  const std::string* value = std::get_if<std::string>(&fStorage);
  return value ? *value : emptyString();
}

const Bytes* Value::dataValue() const {
  const DataBox* box = std::get_if<DataBox>(&fStorage);
  return box ? &box->bytes : nullptr;
}

std::optional<double> Value::dateValue() const {
  const DateBox* box = std::get_if<DateBox>(&fStorage);
  if (!box) return std::nullopt;
  return box->seconds;
}

std::optional<uint32_t> Value::fileDescriptorIndex() const {
  const DescriptorBox* box = std::get_if<DescriptorBox>(&fStorage);
  if (!box) return std::nullopt;
  return box->index;
}

const Array& Value::arrayValue() const {
  const Array* value = std::get_if<Array>(&fStorage);
  return value ? *value : emptyArrayValue();
}

const Dictionary& Value::dictionaryValue() const {
  const Dictionary* value = std::get_if<Dictionary>(&fStorage);
  return value ? *value : emptyDictionaryValue();
}

// A miss yields the shared default value, so lookups can be chained through missing keys or wrong
// kinds. Use find to tell a missing key from a stored null.
const Value& Value::operator[](std::string_view key) const {
  const Value* value = find(key);
  return value ? *value : nullValue();
}

const Value& Value::operator[](size_t index) const {
  const Array* array = std::get_if<Array>(&fStorage);
  return array && index < array->size() ? (*array)[index] : nullValue();
}

const Value* Value::find(std::string_view key) const {
  const Dictionary* dictionary = std::get_if<Dictionary>(&fStorage);
  return dictionary ? dictionary->find(key) : nullptr;
}

// Counts the elements of containers only; a string or data value has size 0 whatever its length.
size_t Value::size() const {
  if (const Array* array = std::get_if<Array>(&fStorage)) return array->size();
  if (const Dictionary* dictionary = std::get_if<Dictionary>(&fStorage)) return dictionary->size();
  return 0;
}

Array* Value::mutableArray() { return std::get_if<Array>(&fStorage); }

Dictionary* Value::mutableDictionary() { return std::get_if<Dictionary>(&fStorage); }

// A value that is not a dictionary is left unchanged and false is returned; it is not turned into
// one. append treats arrays the same way.
bool Value::set(std::string key, Value value) {
  Dictionary* dictionary = mutableDictionary();
  if (!dictionary) return false;
  dictionary->set(std::move(key), std::move(value));
  return true;
}

bool Value::append(Value value) {
  Array* array = mutableArray();
  if (!array) return false;
  array->push_back(std::move(value));
  return true;
}

// The kinds must match as well as the contents, so an Int of 1 and a UInt of 1 differ.
bool Value::operator==(const Value& other) const { return fStorage == other.fStorage; }

const char* kindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return "bool";
    case Value::Kind::Int: return "int";
    case Value::Kind::UInt: return "uint";
    case Value::Kind::Double: return "double";
    case Value::Kind::String: return "string";
    case Value::Kind::Data: return "data";
    case Value::Kind::Date: return "date";
    case Value::Kind::Array: return "array";
    case Value::Kind::Dictionary: return "dictionary";
    case Value::Kind::FileDescriptor: return "fd";
  }
  // Reached only for a number that is no enumerator. The switch has no default, so compilers can
  // warn when a new kind lacks a name.
  return "unknown";
}

}  // namespace platform
