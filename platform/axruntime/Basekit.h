#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The base classes of the object runtime that everything else builds on:
// arrays ("QNArray", "QNMutableArray"), dictionaries ("QNDictionary",
// "QNMutableDictionary") and blocks ("QNBlock"). Strings, numbers and boxed
// records are Values (Value.h) and answer as "QNString", "QNNumber" and
// "QNValue". Used on the host's main thread.
namespace ax {

class AX_EXPORT Array : public Object {
 public:
  explicit Array(Class* cls) : Object(cls) {}
  std::vector<Value> items;
  bool isEqualTo(const Object& other) const override;
  std::string description() const override;
};

class AX_EXPORT Dictionary : public Object {
 public:
  explicit Dictionary(Class* cls) : Object(cls) {}
  std::map<std::string, Value, std::less<>> items;
  Value valueFor(std::string_view key) const;
  bool isEqualTo(const Object& other) const override;
};

// A block: a function of its arguments. Blocks that plug-ins hand to the
// runtime hold host objects weakly, as a rule.
class AX_EXPORT Block : public Object {
 public:
  using Function = std::function<Value(const Args&)>;
  Block(Class* cls, Function function) : Object(cls), fFunction(std::move(function)) {}
  Value invoke(const Args& args) const { return fFunction ? fFunction(args) : Value(); }
  template <class... A>
  Value operator()(A&&... args) const {
    return invoke(Args{Value(std::forward<A>(args))...});
  }

 private:
  Function fFunction;
};

// Makers. makeArray/makeMutableArray copy the items.
AX_EXPORT Value makeArray(std::vector<Value> items = {});
AX_EXPORT Value makeMutableArray(std::vector<Value> items = {});
AX_EXPORT Value makeDictionary(std::map<std::string, Value, std::less<>> items = {});
AX_EXPORT Value makeBlock(Block::Function function);

// A mutable copy of an array value, or an empty mutable array.
AX_EXPORT Value AXGuaranteedMutableArray(const Value& array);
// The items of an array value, or an empty list for anything else.
AX_EXPORT std::vector<Value> arrayItems(const Value& array);
// Runs a block value with the arguments; nil when the value is no block.
AX_EXPORT Value invokeBlock(const Value& block, const Args& args = {});

}  // namespace ax
