#include "platform/axruntime/Value.h"

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ax {

ZRRect insetRect(const ZRRect& rect, ZRFloat dx, ZRFloat dy) {
  return makeRect(rect.origin.x + dx, rect.origin.y + dy, rect.size.width - 2 * dx, rect.size.height - 2 * dy);
}

ZRRect unionRect(const ZRRect& a, const ZRRect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const ZRFloat x0 = std::min(a.minX(), b.minX());
  const ZRFloat y0 = std::min(a.minY(), b.minY());
  const ZRFloat x1 = std::max(a.maxX(), b.maxX());
  const ZRFloat y1 = std::max(a.maxY(), b.maxY());
  return makeRect(x0, y0, x1 - x0, y1 - y0);
}

bool rectContains(const ZRRect& rect, const ZRPoint& point) {
  return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

ZRPoint ZRPointFromString(std::string_view text) {
  const std::string s(text);
  double x = 0, y = 0;
  char close = 0;
  if (std::sscanf(s.c_str(), " {%lf ,%lf %c", &x, &y, &close) != 3 || close != '}') return {};
  return {x, y};
}

Value::Value(Class* cls) {
  if (cls) fData = Ref(cls->shared_from_this());
}

bool Value::isNumber() const {
  const Kind k = kind();
  return k == Kind::Bool || k == Kind::Int || k == Kind::UInt || k == Kind::Double;
}

bool Value::boolValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(fData);
    case Kind::Int: return std::get<int64_t>(fData) != 0;
    case Kind::UInt: return std::get<uint64_t>(fData) != 0;
    case Kind::Double: return std::get<double>(fData) != 0.0;
    default: return false;
  }
}

int64_t Value::integerValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(fData) ? 1 : 0;
    case Kind::Int: return std::get<int64_t>(fData);
    case Kind::UInt: return static_cast<int64_t>(std::get<uint64_t>(fData));
    case Kind::Double: {
      const double d = std::get<double>(fData);
      if (std::isnan(d)) return 0;
      if (d >= 9.2e18) return INT64_MAX;
      if (d <= -9.2e18) return INT64_MIN;
      return static_cast<int64_t>(d);
    }
    default: return 0;
  }
}

uint64_t Value::unsignedValue() const {
  switch (kind()) {
    case Kind::UInt: return std::get<uint64_t>(fData);
    case Kind::Double: {
      const double d = std::get<double>(fData);
      if (std::isnan(d) || d <= 0) return 0;
      if (d >= 1.8e19) return UINT64_MAX;
      return static_cast<uint64_t>(d);
    }
    default: return static_cast<uint64_t>(integerValue());
  }
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(fData) ? 1.0 : 0.0;
    case Kind::Int: return static_cast<double>(std::get<int64_t>(fData));
    case Kind::UInt: return static_cast<double>(std::get<uint64_t>(fData));
    case Kind::Double: return std::get<double>(fData);
    default: return 0.0;
  }
}

std::string Value::stringOr(std::string_view fallback) const {
  if (const std::string* s = string()) return *s;
  return std::string(fallback);
}

ZRRect Value::rectValue() const {
  if (auto* r = std::get_if<ZRRect>(&fData)) return *r;
  return {};
}
ZRPoint Value::pointValue() const {
  if (auto* p = std::get_if<ZRPoint>(&fData)) return *p;
  return {};
}
ZRSize Value::sizeValue() const {
  if (auto* s = std::get_if<ZRSize>(&fData)) return *s;
  return {};
}
QNRange Value::rangeValue() const {
  if (auto* r = std::get_if<QNRange>(&fData)) return *r;
  return {};
}
VLEdgeInsets Value::insetsValue() const {
  if (auto* i = std::get_if<VLEdgeInsets>(&fData)) return *i;
  return {};
}
std::string Value::selectorName() const {
  if (auto* s = std::get_if<Selector>(&fData)) return s->name;
  return {};
}

const Ref& Value::object() const {
  static const Ref kNone;
  if (auto* r = std::get_if<Ref>(&fData)) return *r;
  return kNone;
}

Class* Value::classObject() const { return dynamic_cast<Class*>(object().get()); }

Class* Value::valueClass() const {
  Runtime& rt = Runtime::current();
  switch (kind()) {
    case Kind::Nil: return nullptr;
    case Kind::Object: {
      const Ref& o = object();
      return o->objectClass();
    }
    case Kind::String: return rt.findClass("QNString");
    case Kind::Bool:
    case Kind::Int:
    case Kind::UInt:
    case Kind::Double: return rt.findClass("QNNumber");
    default: return rt.findClass("QNValue");
  }
}

bool Value::isKindOfClass(std::string_view className) const {
  const Class* cls = valueClass();
  return cls && cls->isSubclassOf(className);
}

bool Value::isMemberOfClass(std::string_view className) const {
  const Class* cls = valueClass();
  return cls && cls->name() == className;
}

bool Value::respondsToSelector(std::string_view selector) const {
  if (isNil()) return false;
  if (Class* cls = classObject()) {
    if (cls->findClassMethod(selector)) return true;
    Class* root = Runtime::current().rootClass();
    return root && root->findInstanceMethod(selector);
  }
  const Class* cls = valueClass();
  return cls && cls->findInstanceMethod(selector);
}

bool Value::isEqual(const Value& other) const {
  if (isNumber() && other.isNumber()) {
    if (kind() == Kind::Double || other.kind() == Kind::Double) return doubleValue() == other.doubleValue();
    if (kind() == Kind::UInt || other.kind() == Kind::UInt) return unsignedValue() == other.unsignedValue();
    return integerValue() == other.integerValue();
  }
  if (kind() != other.kind()) return false;
  if (kind() == Kind::Object) {
    const Ref& a = object();
    const Ref& b = other.object();
    return a == b || a->isEqualTo(*b);
  }
  return fData == other.fData;
}

std::string Value::description() const {
  char buffer[160];
  switch (kind()) {
    case Kind::Nil: return "nil";
    case Kind::Bool: return boolValue() ? "YES" : "NO";
    case Kind::Int: return std::to_string(integerValue());
    case Kind::UInt: return std::to_string(unsignedValue());
    case Kind::Double: {
      std::snprintf(buffer, sizeof buffer, "%g", doubleValue());
      return buffer;
    }
    case Kind::String: return *string();
    case Kind::Rect: {
      const ZRRect r = rectValue();
      std::snprintf(buffer, sizeof buffer, "{{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width,
                    r.size.height);
      return buffer;
    }
    case Kind::Point: {
      const ZRPoint p = pointValue();
      std::snprintf(buffer, sizeof buffer, "{%g, %g}", p.x, p.y);
      return buffer;
    }
    case Kind::Size: {
      const ZRSize s = sizeValue();
      std::snprintf(buffer, sizeof buffer, "{%g, %g}", s.width, s.height);
      return buffer;
    }
    case Kind::Range: {
      const QNRange r = rangeValue();
      std::snprintf(buffer, sizeof buffer, "{%llu, %llu}", static_cast<unsigned long long>(r.location),
                    static_cast<unsigned long long>(r.length));
      return buffer;
    }
    case Kind::Insets: {
      const VLEdgeInsets i = insetsValue();
      std::snprintf(buffer, sizeof buffer, "{%g, %g, %g, %g}", i.top, i.left, i.bottom, i.right);
      return buffer;
    }
    case Kind::Selector: return "<selector " + selectorName() + ">";
    case Kind::Object: return object()->description();
  }
  return {};
}

}  // namespace ax
