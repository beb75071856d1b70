#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#define AX_EXPORT __attribute__((visibility("default")))

// The value type of the accessibility object runtime: what a message answers,
// what an instance variable holds and what a key-value read returns.
//
// A value is nil, a scalar (bool, signed or unsigned integer, double), a
// string, a geometry record, a range, edge insets, a selector name or a
// reference to an object. Strings, numbers and records behave as objects of
// the runtime's value classes ("QNString", "QNNumber", "QNValue") for kind
// checks and messages. Every accessor answers nil, zero, NO or an empty
// record when the value holds something else, so a missing or mistyped
// member never fails.
//
// Values are plain data; copying one copies the string or shares the object.
namespace ax {

class Object;
class Class;
using Ref = std::shared_ptr<Object>;
using WeakRef = std::weak_ptr<Object>;

using ZRFloat = double;

struct ZRPoint {
  ZRFloat x = 0;
  ZRFloat y = 0;
  bool operator==(const ZRPoint&) const = default;
};

struct ZRSize {
  ZRFloat width = 0;
  ZRFloat height = 0;
  bool operator==(const ZRSize&) const = default;
};

struct ZRRect {
  ZRPoint origin;
  ZRSize size;
  bool operator==(const ZRRect&) const = default;
  ZRFloat minX() const { return origin.x; }
  ZRFloat minY() const { return origin.y; }
  ZRFloat maxX() const { return origin.x + size.width; }
  ZRFloat maxY() const { return origin.y + size.height; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
};

inline ZRRect makeRect(ZRFloat x, ZRFloat y, ZRFloat w, ZRFloat h) { return {{x, y}, {w, h}}; }
// The rectangle moved in by dx on the left and right and dy on top and bottom
// (negative values grow it); the centre stays.
ZRRect insetRect(const ZRRect& rect, ZRFloat dx, ZRFloat dy);
// The smallest rectangle that holds both; an empty rectangle adds nothing.
ZRRect unionRect(const ZRRect& a, const ZRRect& b);
// Whether the point lies in the rectangle: its minimum edges inside, its
// maximum edges outside.
bool rectContains(const ZRRect& rect, const ZRPoint& point);
// A point written as "{x, y}" (blanks allowed); (0, 0) for any other text.
ZRPoint ZRPointFromString(std::string_view text);

struct QNRange {
  uint64_t location = 0;
  uint64_t length = 0;
  bool operator==(const QNRange&) const = default;
};

struct VLEdgeInsets {
  ZRFloat top = 0;
  ZRFloat left = 0;
  ZRFloat bottom = 0;
  ZRFloat right = 0;
  bool operator==(const VLEdgeInsets&) const = default;
};

struct Selector {
  std::string name;
  bool operator==(const Selector&) const = default;
};

class Value;
using Args = std::vector<Value>;

class AX_EXPORT Value {
 public:
  enum class Kind { Nil, Bool, Int, UInt, Double, String, Rect, Point, Size, Range, Insets, Selector, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : fData(b) {}
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  Value(T v) {
    if constexpr (std::is_signed_v<T>) fData = static_cast<int64_t>(v);
    else fData = static_cast<uint64_t>(v);
  }
  template <class T>
    requires std::is_floating_point_v<T>
  Value(T v) : fData(static_cast<double>(v)) {}
  Value(const char* s) {
    if (s) fData = std::string(s);
  }
  Value(std::string s) : fData(std::move(s)) {}
  Value(std::string_view s) : fData(std::string(s)) {}
  Value(ZRRect r) : fData(r) {}
  Value(ZRPoint p) : fData(p) {}
  Value(ZRSize s) : fData(s) {}
  Value(QNRange r) : fData(r) {}
  Value(VLEdgeInsets i) : fData(i) {}
  Value(Selector s) : fData(std::move(s)) {}
  template <class T>
    requires std::is_base_of_v<Object, T>
  Value(std::shared_ptr<T> object) : fData(makeData(Ref(std::move(object)))) {}
  Value(Class* cls);

  static Value selector(std::string name) { return Value(Selector{std::move(name)}); }

  Kind kind() const { return static_cast<Kind>(fData.index()); }
  bool isNil() const { return kind() == Kind::Nil; }
  explicit operator bool() const { return !isNil(); }
  bool isNumber() const;  // bool, integer or double
  bool isString() const { return kind() == Kind::String; }
  bool isObject() const { return kind() == Kind::Object; }

  // Scalars: numbers convert among themselves; anything else is 0 / NO.
  bool boolValue() const;
  int64_t integerValue() const;
  uint64_t unsignedValue() const;
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }

  // The string, or nullptr when the value is no string.
  const std::string* string() const { return std::get_if<std::string>(&fData); }
  // The string, or the fallback.
  std::string stringOr(std::string_view fallback = {}) const;
  bool isEmptyString() const { return !string() || string()->empty(); }

  ZRRect rectValue() const;
  ZRPoint pointValue() const;
  ZRSize sizeValue() const;
  QNRange rangeValue() const;
  VLEdgeInsets insetsValue() const;
  // Selector name, or empty.
  std::string selectorName() const;

  // The object, or nullptr (also for strings and scalars).
  const Ref& object() const;
  template <class T>
  std::shared_ptr<T> as() const {
    return std::dynamic_pointer_cast<T>(object());
  }
  // The class when the value is a class object, else nullptr.
  Class* classObject() const;

  // The class that answers messages sent to this value (nullptr for nil).
  Class* valueClass() const;
  bool isKindOfClass(std::string_view className) const;
  bool isMemberOfClass(std::string_view className) const;
  bool respondsToSelector(std::string_view selector) const;

  // Sends a message. nil answers nil; an unknown selector answers nil, or
  // throws UnrecognizedSelector when the runtime is strict (tests).
  Value sendv(std::string_view selector, const Args& args) const;
  template <class... A>
  Value send(std::string_view selector, A&&... args) const {
    return sendv(selector, Args{Value(std::forward<A>(args))...});
  }

  // Equality as the runtime's isEqual: scalars by numeric value, strings and
  // records by content, objects by their isEqual (identity unless the class
  // says otherwise, arrays by content).
  bool isEqual(const Value& other) const;
  bool operator==(const Value& other) const { return isEqual(other); }

  // A short text for logs and test output.
  std::string description() const;

  // Safe key-value reads (see Safe.h for the rules): never throw, answer nil,
  // 0, NO or an empty record when the member is missing or mistyped.
  Value safeValueForKey(std::string_view key) const;
  Value safeValueForKeyPath(std::string_view keyPath) const;
  bool safeBoolForKey(std::string_view key) const;
  int64_t safeIntegerForKey(std::string_view key) const;
  uint64_t safeUnsignedIntegerForKey(std::string_view key) const;
  int32_t safeIntForKey(std::string_view key) const;
  uint32_t safeUnsignedIntForKey(std::string_view key) const;
  float safeFloatForKey(std::string_view key) const;
  double safeDoubleForKey(std::string_view key) const;
  ZRFloat safeZRFloatForKey(std::string_view key) const;
  ZRRect safeZRRectForKey(std::string_view key) const;
  double safeTimeIntervalForKey(std::string_view key) const;
  Value safeStringForKey(std::string_view key) const;
  Value safeArrayForKey(std::string_view key) const;
  Value safeDictionaryForKey(std::string_view key) const;
  Value safeVLViewForKey(std::string_view key) const;

 private:
  using Data = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, ZRRect, ZRPoint, ZRSize,
                            QNRange, VLEdgeInsets, Selector, Ref>;
  static Data makeData(Ref object) { return object ? Data(std::move(object)) : Data(); }

  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, ZRRect, ZRPoint, ZRSize,
               QNRange, VLEdgeInsets, Selector, Ref>
      fData;
};

}  // namespace ax
