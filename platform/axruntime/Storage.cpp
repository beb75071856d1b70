/*
 * Keeps state for categories in the Object::Storage maps of the host object. Setters reach the
 * maps through storageOf and readers through existingStorage, so a lookup does not call storage()
 * on an object that has none. For string keys and for attributes, a setter also clears the other
 * map of the pair (retained and assigned, explicit and weak), so a key has at most one current
 * value. Attribute blocks sit apart from both and are consulted first.
 */
#include "platform/axruntime/Storage.h"

#include "platform/axruntime/Basekit.h"

namespace ax {

const char* const kVLAccessibilityStorageKeyChildren = "kVLAccessibilityStorageKeyChildren";

namespace {

// Null when the value holds no object, which turns the setters below into no-ops on nil.
Object::Storage* storageOf(const Value& object) {
  const Ref& o = object.object();
  return o ? &o->storage() : nullptr;
}

const Object::Storage* existingStorage(const Value& object) {
  const Ref& o = object.object();
  return o && o->hasStorage() ? &o->storage() : nullptr;
}

}  // namespace

Value __VLAccessibilityGetAssociatedObject(const Value& object, const void* key) {
  const Object::Storage* s = existingStorage(object);
  if (!s) return {};
  auto it = s->associated.find(key);
  return it == s->associated.end() ? Value() : it->second;
}

void __VLAccessibilitySetAssociatedObject(const Value& object, const void* key, const Value& value) {
  Object::Storage* s = storageOf(object);
  if (!s) return;
  // Nil erases the entry instead of being stored, so a key set to nil and a key never set read
  // alike.
  if (value.isNil()) s->associated.erase(key);
  else s->associated[key] = value;
}

bool __VLAccessibilityGetAssociatedBool(const Value& object, const void* key) {
  return __VLAccessibilityGetAssociatedObject(object, key).boolValue();
}
void __VLAccessibilitySetAssociatedBool(const Value& object, const void* key, bool value) {
  __VLAccessibilitySetAssociatedObject(object, key, Value(value));
}
int64_t __VLAccessibilityGetAssociatedInteger(const Value& object, const void* key) {
  return __VLAccessibilityGetAssociatedObject(object, key).integerValue();
}
void __VLAccessibilitySetAssociatedInteger(const Value& object, const void* key, int64_t value) {
  __VLAccessibilitySetAssociatedObject(object, key, Value(value));
}
ZRFloat __VLAccessibilityGetAssociatedZRFloat(const Value& object, const void* key) {
  return __VLAccessibilityGetAssociatedObject(object, key).doubleValue();
}
void __VLAccessibilitySetAssociatedZRFloat(const Value& object, const void* key, ZRFloat value) {
  __VLAccessibilitySetAssociatedObject(object, key, Value(value));
}

void _accessibilitySetRetainedValue(const Value& object, const Value& value, std::string_view key) {
  Object::Storage* s = storageOf(object);
  if (!s) return;
  // emplace leaves an existing entry alone, so without this removal the old value would stay. It
  // also clears a weak value set earlier under the same key in the assigned map.
  _accessibilityRemoveValueForKey(object, key);
  if (!value.isNil()) s->retained.emplace(std::string(key), value);
}

void _accessibilitySetAssignedValue(const Value& object, const Value& value, std::string_view key) {
  Object::Storage* s = storageOf(object);
  if (!s) return;
  _accessibilityRemoveValueForKey(object, key);
  // Only a weak reference is kept, so something else has to own the object for as long as it
  // should be readable here.
  if (value.isObject()) s->assigned.emplace(std::string(key), WeakRef(value.object()));
  else if (!value.isNil()) s->retained.emplace(std::string(key), value);  // scalars have no owner
}

Value _accessibilityValueForKey(const Value& object, std::string_view key) {
  const Object::Storage* s = existingStorage(object);
  if (!s) return {};
  if (auto it = s->retained.find(key); it != s->retained.end()) return it->second;
  if (auto it = s->assigned.find(key); it != s->assigned.end()) return Value(it->second.lock());
  return {};
}

void _accessibilityRemoveValueForKey(const Value& object, std::string_view key) {
  const Ref& o = object.object();
  if (!o || !o->hasStorage()) return;
  Object::Storage& s = o->storage();
  // The maps compare with std::less<>, so find takes the string_view without building a
  // std::string; erasing by the iterator found keeps it that way.
  if (auto it = s.retained.find(key); it != s.retained.end()) s.retained.erase(it);
  if (auto it = s.assigned.find(key); it != s.assigned.end()) s.assigned.erase(it);
}

void _accessibilitySetBoolValue(const Value& object, bool value, std::string_view key) {
  _accessibilitySetRetainedValue(object, Value(value), key);
}

bool _accessibilityBoolValueForKey(const Value& object, std::string_view key) {
  return _accessibilityValueForKey(object, key).boolValue();
}

void setAccessibilityAttribute(const Value& object, Attribute attribute, const Value& value) {
  Object::Storage* s = storageOf(object);
  if (!s) return;
  // A weak value left behind would show through again once the explicit one is erased, so it goes
  // even when the new value is nil.
  s->weakAttributes.erase(attribute);
  if (value.isNil()) s->attributes.erase(attribute);
  else s->attributes[attribute] = value;
}

void setAccessibilityAttributeWeak(const Value& object, Attribute attribute, const Value& value) {
  Object::Storage* s = storageOf(object);
  if (!s) return;
  s->attributes.erase(attribute);
  // A value that is not an object cannot be held weakly: it is not stored, and the attribute ends
  // up with neither an explicit nor a weak value.
  if (value.isObject()) s->weakAttributes[attribute] = WeakRef(value.object());
  else s->weakAttributes.erase(attribute);
}

void setAccessibilityAttributeBlock(const Value& object, Attribute attribute, const Value& block) {
  Object::Storage* s = storageOf(object);
  if (!s) return;
  // The explicit and weak values stay untouched. With a label "A" set and a block answering "B",
  // readers get "B"; once the block is removed they get "A" again.
  if (block.isNil()) s->attributeBlocks.erase(attribute);
  else s->attributeBlocks[attribute] = block;
}

bool hasAccessibilityAttributeBlock(const Value& object, Attribute attribute) {
  const Object::Storage* s = existingStorage(object);
  // Tests for presence only; the block is not run.
  return s && s->attributeBlocks.count(attribute) > 0;
}

// Writes out only when it answers true. True with a nil value is possible, from a block that
// answers nil or a weak object that is gone, so callers must tell that apart from false.
bool explicitAccessibilityAttribute(const Value& object, Attribute attribute, Value* out) {
  const Object::Storage* s = existingStorage(object);
  if (!s) return false;
  if (auto it = s->attributeBlocks.find(attribute); it != s->attributeBlocks.end()) {
    const Value block = it->second;  // the block may replace itself
    *out = invokeBlock(block);
    // The block may have changed the maps, so neither the iterator nor the storage is used after
    // the call.
    return true;
  }
  if (auto it = s->attributes.find(attribute); it != s->attributes.end()) {
    *out = it->second;
    return true;
  }
  if (auto it = s->weakAttributes.find(attribute); it != s->weakAttributes.end()) {
    *out = Value(it->second.lock());
    return true;
  }
  return false;
}

}  // namespace ax
