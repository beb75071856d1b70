#include "platform/axruntime/Basekit.h"

#include "platform/axruntime/Runtime.h"

namespace ax {

bool Array::isEqualTo(const Object& other) const {
  const auto* o = dynamic_cast<const Array*>(&other);
  if (!o || o->items.size() != items.size()) return false;
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].isEqual(o->items[i])) return false;
  return true;
}

std::string Array::description() const {
  std::string out = "(";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].description();
  return out + ")";
}

Value Dictionary::valueFor(std::string_view key) const {
  auto it = items.find(key);
  return it == items.end() ? Value() : it->second;
}

bool Dictionary::isEqualTo(const Object& other) const {
  const auto* o = dynamic_cast<const Dictionary*>(&other);
  if (!o || o->items.size() != items.size()) return false;
  for (const auto& [k, v] : items)
    if (!o->valueFor(k).isEqual(v)) return false;
  return true;
}

namespace {

template <class T>
std::shared_ptr<T> create(std::string_view className) {
  Class* cls = Runtime::current().findClass(className);
  auto object = std::dynamic_pointer_cast<T>(cls->allocate());
  return object;
}

}  // namespace

Value makeArray(std::vector<Value> items) {
  auto array = create<Array>("QNArray");
  array->items = std::move(items);
  return Value(array);
}

Value makeMutableArray(std::vector<Value> items) {
  auto array = create<Array>("QNMutableArray");
  array->items = std::move(items);
  return Value(array);
}

Value makeDictionary(std::map<std::string, Value, std::less<>> items) {
  auto dict = create<Dictionary>("QNMutableDictionary");
  dict->items = std::move(items);
  return Value(dict);
}

Value makeBlock(Block::Function function) {
  Class* cls = Runtime::current().findClass("QNBlock");
  return Value(std::make_shared<Block>(cls, std::move(function)));
}

Value AXGuaranteedMutableArray(const Value& array) { return makeMutableArray(arrayItems(array)); }

std::vector<Value> arrayItems(const Value& array) {
  if (auto a = array.as<Array>()) return a->items;
  return {};
}

Value invokeBlock(const Value& block, const Args& args) {
  if (auto b = block.as<Block>()) return b->invoke(args);
  return {};
}

}  // namespace ax
