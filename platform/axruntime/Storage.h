#pragma once

#include "platform/axruntime/Object.h"

#include <map>
#include <string>
#include <string_view>

// Per-object storage: categories cannot add instance variables, so they keep
// their state on the host object here. It lives and dies with the object.
//
// - Associated values keyed by the address of a private static of the
//   category (one static per property); objects are retained.
// - Values under string keys, retained or assigned. An assigned object is
//   held weakly: it reads nil once it is gone.
// - Booleans under string keys.
// - Accessibility attributes set on the object and attribute blocks, which
//   the toolkit's default answers consult (attributes are numbered by
//   Attribute).
// No lock: an object's storage belongs to the thread that uses the object,
// the main thread for the host's objects (Runtime.h).
namespace ax {

// The key of a container's cached child elements.
AX_EXPORT extern const char* const kVLAccessibilityStorageKeyChildren;

enum class Attribute : int {
  IsElement = 1,
  Label = 2,
  Value = 3,
  Traits = 4,
  Hint = 5,
  Identifier = 6,
  Frame = 7,
  Path = 8,
  Elements = 9,
  ActivationPoint = 10,
  ContainerType = 11,
  CustomActions = 12,
  CustomRotors = 13,
  ViewIsModal = 14,
  ElementsHidden = 15,
  Container = 16,
  Language = 17,
};

struct Object::Storage {
  std::map<const void*, Value> associated;
  std::map<std::string, Value, std::less<>> retained;
  std::map<std::string, WeakRef, std::less<>> assigned;
  std::map<Attribute, Value> attributes;       // values set explicitly
  std::map<Attribute, WeakRef> weakAttributes;  // e.g. the container
  std::map<Attribute, Value> attributeBlocks;
};

// Associated values (static key). Nil objects read nil; scalars read 0/NO.
AX_EXPORT Value __VLAccessibilityGetAssociatedObject(const Value& object, const void* key);
AX_EXPORT void __VLAccessibilitySetAssociatedObject(const Value& object, const void* key, const Value& value);
AX_EXPORT bool __VLAccessibilityGetAssociatedBool(const Value& object, const void* key);
AX_EXPORT void __VLAccessibilitySetAssociatedBool(const Value& object, const void* key, bool value);
AX_EXPORT int64_t __VLAccessibilityGetAssociatedInteger(const Value& object, const void* key);
AX_EXPORT void __VLAccessibilitySetAssociatedInteger(const Value& object, const void* key, int64_t value);
AX_EXPORT ZRFloat __VLAccessibilityGetAssociatedZRFloat(const Value& object, const void* key);
AX_EXPORT void __VLAccessibilitySetAssociatedZRFloat(const Value& object, const void* key, ZRFloat value);

// String keys. Setting nil removes the value.
AX_EXPORT void _accessibilitySetRetainedValue(const Value& object, const Value& value, std::string_view key);
AX_EXPORT void _accessibilitySetAssignedValue(const Value& object, const Value& value, std::string_view key);
AX_EXPORT Value _accessibilityValueForKey(const Value& object, std::string_view key);
AX_EXPORT void _accessibilityRemoveValueForKey(const Value& object, std::string_view key);
AX_EXPORT void _accessibilitySetBoolValue(const Value& object, bool value, std::string_view key);
AX_EXPORT bool _accessibilityBoolValueForKey(const Value& object, std::string_view key);

// Attributes set on an object and attribute blocks (a block value taking no
// arguments; nil removes it).
AX_EXPORT void setAccessibilityAttribute(const Value& object, Attribute attribute, const Value& value);
AX_EXPORT void setAccessibilityAttributeWeak(const Value& object, Attribute attribute, const Value& value);
AX_EXPORT void setAccessibilityAttributeBlock(const Value& object, Attribute attribute, const Value& block);
AX_EXPORT bool hasAccessibilityAttributeBlock(const Value& object, Attribute attribute);
// The answer of the attribute's block when one is set, else the value set
// on the object; false when there is neither.
AX_EXPORT bool explicitAccessibilityAttribute(const Value& object, Attribute attribute, Value* out);

}  // namespace ax
