#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// One value type for dictionaries, property lists and messages.
//
// A Value is null, a bool, a signed or unsigned 64-bit integer, a double, a
// UTF-8 string, data (bytes), a date (seconds since 2001-01-01 00:00:00 UTC,
// as a double), an array, a dictionary whose keys keep their insertion order,
// or a file descriptor reference (an index into the descriptors passed with
// the message that carries the value; only the binary encoding carries it,
// the IPC layer resolves it).
//
// Values are plain copyable data: a copy is deep and independent. A const
// Value may be read from any number of threads at once; a Value that one
// thread modifies must not be touched by another at the same time.
//
// Accessors never throw and never fail: reading the wrong kind, a missing key
// or an index out of range gives the kind's empty value (false, 0, 0.0, "",
// an empty array or dictionary, or an absent optional/pointer for data, dates
// and descriptors, whose emptiness would otherwise read as a real value).
namespace platform {

class Value;

using Bytes = std::vector<uint8_t>;
using Array = std::vector<Value>;

// The dictionary of a Value: string keys, each at most once, kept in the
// order they were first set. Lookups are by key; iteration follows the order.
class Dictionary {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::vector<Entry>::const_iterator;

  Dictionary();
  Dictionary(std::initializer_list<Entry> entries);
  Dictionary(const Dictionary&);
  Dictionary(Dictionary&&) noexcept;
  Dictionary& operator=(const Dictionary&);
  Dictionary& operator=(Dictionary&&) noexcept;
  ~Dictionary();

  // Defined after Value: an entry's size needs the complete type.
  size_t size() const;
  bool empty() const;

  // The value of `key`, or nullptr when absent. The pointer stays valid
  // until the dictionary is next modified.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Sets `key` to `value`. An existing key keeps its place; a new key goes
  // last. Returns the stored value.
  Value& set(std::string key, Value value);
  // Removes `key`; returns whether it was there. Later keys keep their order.
  bool remove(std::string_view key);
  void clear();

  const std::vector<Entry>& entries() const { return fEntries; }
  const_iterator begin() const;
  const_iterator end() const;

  // Equal when both hold the same keys in the same order with equal values.
  bool operator==(const Dictionary& other) const;

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  // Kept only for larger dictionaries, so a decoder's duplicate-key check and
  // lookups stay linear-time overall; small ones are searched in order.
  static constexpr size_t kIndexThreshold = 12;
  void rebuildIndex();
  std::optional<size_t> position(std::string_view key) const;

  using Index = std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>>;
  std::vector<Entry> fEntries;
  std::unique_ptr<Index> fIndex;  // null while small; keeps a Value small
};

class Value {
 public:
  enum class Kind : uint8_t {
    Null,
    Bool,
    Int,             // int64_t
    UInt,            // uint64_t
    Double,
    String,          // UTF-8
    Data,            // Bytes
    Date,            // seconds since 2001-01-01 00:00:00 UTC
    Array,
    Dictionary,
    FileDescriptor,  // index into the descriptors passed with the message
  };

  // Null.
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : fStorage(value) {}
  // Signed integer types make Int, unsigned ones UInt.
  template <std::signed_integral T>
    requires(!std::same_as<T, bool>)
  Value(T value) : fStorage(static_cast<int64_t>(value)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Value(T value) : fStorage(static_cast<uint64_t>(value)) {}
  Value(double value) : fStorage(value) {}
  Value(const char* value) : fStorage(std::string(value ? value : "")) {}
  Value(std::string value) : fStorage(std::move(value)) {}
  Value(std::string_view value) : fStorage(std::string(value)) {}
  Value(Array value) : fStorage(std::move(value)) {}
  Value(Dictionary value) : fStorage(std::move(value)) {}

  static Value ofData(Bytes bytes);
  static Value ofData(std::string_view bytes);
  static Value ofDate(double secondsSince2001);
  static Value ofFileDescriptor(uint32_t index);
  static Value emptyArray() { return Value(Array{}); }
  static Value emptyDictionary() { return Value(Dictionary{}); }

  Kind kind() const;
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInt() const { return kind() == Kind::Int; }
  bool isUInt() const { return kind() == Kind::UInt; }
  bool isDouble() const { return kind() == Kind::Double; }
  // Int, UInt or Double.
  bool isNumber() const;
  bool isString() const { return kind() == Kind::String; }
  bool isData() const { return kind() == Kind::Data; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isDictionary() const { return kind() == Kind::Dictionary; }
  bool isFileDescriptor() const { return kind() == Kind::FileDescriptor; }

  // Typed reads. No conversion between strings and numbers happens here
  // (the preferences layer does the conversions its readers rely on).
  // A Bool; anything else reads false.
  bool boolValue() const;
  // An Int, a UInt up to INT64_MAX, or a Double that is integral and in range;
  // anything else reads 0.
  int64_t int64Value() const;
  // A UInt, a non-negative Int, or a Double that is integral and in range;
  // anything else reads 0.
  uint64_t uint64Value() const;
  // A Double, or an Int/UInt converted (to the nearest double); else 0.0.
  double doubleValue() const;
  // A String; anything else reads "". The reference lives as long as the
  // value is not modified.
  const std::string& stringValue() const;
  // The bytes of Data, or nullptr for any other kind.
  const Bytes* dataValue() const;
  // The seconds of a Date, or nullopt for any other kind.
  std::optional<double> dateValue() const;
  // The index of a FileDescriptor, or nullopt for any other kind.
  std::optional<uint32_t> fileDescriptorIndex() const;
  // An Array or Dictionary; any other kind reads as an empty one.
  const Array& arrayValue() const;
  const Dictionary& dictionaryValue() const;

  // Dictionary lookup: the value of `key`, or a null Value when this is not
  // a dictionary or has no such key. Chains: v["a"]["b"].int64Value().
  const Value& operator[](std::string_view key) const;
  const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  // Array element, or a null Value when out of range or not an array.
  const Value& operator[](size_t index) const;
  // The value of `key`, or nullptr when absent or not a dictionary.
  const Value* find(std::string_view key) const;
  // Number of elements of an Array or entries of a Dictionary; else 0.
  size_t size() const;

  // Mutable access to the containers; nullptr for any other kind.
  Array* mutableArray();
  Dictionary* mutableDictionary();
  // Sets a key of a dictionary value; returns false (and changes nothing)
  // when this is not a dictionary.
  bool set(std::string key, Value value);
  // Appends to an array value; returns false when this is not an array.
  bool append(Value value);

  // Deep equality: same kind and equal contents (Int 1, UInt 1 and Double
  // 1.0 are different values; a NaN double equals no value).
  bool operator==(const Value& other) const;

 private:
  struct DataBox {
    Bytes bytes;
    bool operator==(const DataBox&) const = default;
  };
  struct DateBox {
    double seconds = 0;
    bool operator==(const DateBox&) const = default;
  };
  struct DescriptorBox {
    uint32_t index = 0;
    bool operator==(const DescriptorBox&) const = default;
  };
  // Alternatives in the order of Kind.
  using Storage = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, DataBox,
                               DateBox, Array, Dictionary, DescriptorBox>;
  Storage fStorage;
};

// The name of a kind ("null", "bool", "int", "uint", "double", "string",
// "data", "date", "array", "dictionary", "fd"), for messages.
const char* kindName(Value::Kind kind);

inline size_t Dictionary::size() const { return fEntries.size(); }
inline bool Dictionary::empty() const { return fEntries.empty(); }
inline Dictionary::const_iterator Dictionary::begin() const { return fEntries.begin(); }
inline Dictionary::const_iterator Dictionary::end() const { return fEntries.end(); }

}  // namespace platform
