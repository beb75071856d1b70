/*
 * Implements a small dynamic object system: classes with instance variables, properties and
 * methods that are looked up by name at run time. ClassBuilder fills a Class's tables, alloc and
 * make create instances, and Value::sendv finds a method and runs it through a Call. A method
 * entry is a stack of layers, the class's own implementation at the bottom and overrides above it;
 * a send starts at the top layer and Call::super works downwards, then up the superclass chain.
 * One shared mutex guards the tables of all classes and is released before an implementation runs.
 */
#include "platform/axruntime/Object.h"

#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Storage.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

namespace ax {

Exception::~Exception() = default;
UnrecognizedSelector::~UnrecognizedSelector() = default;

namespace {

const platform::log::Handle& runtimeLog() { return platform::log::handle("com.orvane.accessibility", "runtime"); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The parts of a list split at its commas outside parentheses; false when
// the parentheses do not pair.
bool splitList(std::string_view list, std::vector<std::string_view>* parts) {
  parts->clear();
  // A blank list has no parts and is well formed, which is how "void()" comes to have no
  // arguments.
  if (trimmed(list).empty()) return true;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '(') ++depth;
    if (list[i] == ')' && --depth < 0) return false;
    // "struct(double, double), int32" gives two parts, since the inner comma stands at depth 1.
    if (list[i] == ',' && depth == 0) {
      parts->push_back(trimmed(list.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (depth != 0) return false;
  // A trailing comma leaves an empty last part here; isTypeName then rejects it.
  parts->push_back(trimmed(list.substr(start)));
  return true;
}

bool isIdentifier(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A property or variable type given as a class name is an object.
std::string methodType(std::string_view type) { return isTypeName(type) ? std::string(type) : types::kObject; }

// The common end of failed lookups in sendv and super: a strict runtime throws, any other logs the
// message and answers nil, so the caller carries on.
Value unrecognized(const Value& receiver, std::string_view selector) {
  const Class* cls = receiver.classObject();
  const bool isClass = cls != nullptr;
  if (!cls) cls = receiver.valueClass();
  char text[512];
  std::snprintf(text, sizeof text, "no method %.*s for %s %s", static_cast<int>(selector.size()), selector.data(),
                isClass ? "class" : "instance of", cls ? cls->name().c_str() : "?");
  if (Runtime::current().strict()) throw UnrecognizedSelector(text);
  runtimeLog().error("%{public}s", text);
  return {};
}

using SharedLock = std::shared_lock<std::shared_mutex>;
using UniqueLock = std::unique_lock<std::shared_mutex>;

}  // namespace

// Shared for lookups, exclusive for changes. It is not recursive: code that already holds it must
// use the Locked lookups, as the plain ones take it again. Being a function-local static, it
// exists by the first use, even during static initialization.
std::shared_mutex& classTablesMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

// Besides the plain words, a record is accepted by name ("struct Point") or by its fields
// ("struct(double, struct(int32, bool))"), which are checked recursively. "struct()" is refused
// because a record needs a field.
bool isTypeName(std::string_view type) {
  static constexpr std::string_view kWords[] = {"object", "block",  "class", "selector", "void",    "bool",
                                                "int8",   "uint8",  "int16", "uint16",   "int32",   "uint32",
                                                "int64",  "uint64", "float", "double",   "cstring", "pointer"};
  for (std::string_view w : kWords)
    if (type == w) return true;
  constexpr std::string_view kRecord = "struct";
  if (type.substr(0, kRecord.size()) != kRecord) return false;
  const std::string_view rest = type.substr(kRecord.size());
  if (rest.size() > 1 && rest.front() == ' ') return isIdentifier(rest.substr(1));
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
  std::vector<std::string_view> fields;
  if (!splitList(rest.substr(1, rest.size() - 2), &fields) || fields.empty()) return false;
  for (std::string_view f : fields)
    if (!isTypeName(f)) return false;
  return true;
}

// The result type comes first, then the arguments: "object(object, uint64)" gives object, object,
// uint64. Scanning from the end keeps a record result whole, so "struct(double, double)(object)"
// gives struct(double, double) and object. Malformed text or an unknown type throws.
std::vector<std::string> parseSignature(std::string_view signature) {
  const auto malformed = [&](const std::string& why) {
    return Exception("signature \"" + std::string(signature) + "\": " + why);
  };
  // The argument list is the parenthesis that closes at the end of the
  // text; what stands before it is the result type.
  const std::string_view text = trimmed(signature);
  if (text.empty() || text.back() != ')') throw malformed("no argument list");
  int depth = 0;
  size_t open = std::string_view::npos;
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == ')') ++depth;
    if (text[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  std::vector<std::string_view> arguments;
  if (open == std::string_view::npos || !splitList(text.substr(open + 1, text.size() - open - 2), &arguments))
    throw malformed("unpaired parentheses");
  std::vector<std::string> out{std::string(trimmed(text.substr(0, open)))};
  for (std::string_view a : arguments) out.emplace_back(a);
  for (const std::string& type : out)
    if (!isTypeName(type)) throw malformed("unknown type \"" + type + "\"");
  return out;
}

// Counts colons: "bundleWithIdentifier:" takes one argument, "init" none.
size_t selectorArgumentCount(std::string_view selector) {
  return static_cast<size_t>(std::count(selector.begin(), selector.end(), ':'));
}

// --- Object ---------------------------------------------------------------

Object::Object(Class* cls) : fClass(cls) {}
Object::~Object() = default;

// Created on first use, so an object that stores nothing extra carries just an empty pointer.
Object::Storage& Object::storage() {
  if (!fStorage) fStorage = std::make_unique<Storage>();
  return *fStorage;
}

bool Object::hasVariable(std::string_view name) const { return fClass && fClass->findVariable(name); }

namespace {

enum class VariableKind { None, Strong, Weak };

// Whether the class declares the instance variable, and how; the answer is
// read under the lock, as the main thread may be adding instance variables.
VariableKind variableKind(const Class* cls, std::string_view name) {
  if (!cls) return VariableKind::None;
  SharedLock lock(classTablesMutex());
  // The weak flag is read while the lock is held, since the pointer leads into a vector that
  // addVariable may reallocate.
  const InstanceVariable* iv = cls->findVariableLocked(name);
  return !iv ? VariableKind::None : iv->weak ? VariableKind::Weak : VariableKind::Strong;
}

}  // namespace

// Reading an undeclared variable gives nil, as does a declared one that was not set or a weak one
// whose object is gone. The lock covers the lookup of the declaration, not the values.
Value Object::variable(std::string_view name) const {
  const VariableKind kind = variableKind(fClass, name);
  if (kind == VariableKind::None) return {};
  if (kind == VariableKind::Weak) {
    auto it = fWeakValues.find(name);
    return it == fWeakValues.end() ? Value() : Value(it->second.lock());
  }
  auto it = fValues.find(name);
  return it == fValues.end() ? Value() : it->second;
}

// Unlike reading, writing an undeclared name throws, so a misspelt variable shows up at the write.
void Object::setVariable(std::string_view name, const Value& value) {
  const VariableKind kind = variableKind(fClass, name);
  if (kind == VariableKind::None)
    throw Exception("no instance variable " + std::string(name) + " in " + (fClass ? fClass->name() : "?"));
  if (kind == VariableKind::Weak) {
    // A weak variable can hold objects alone; any other value, nil included, clears it.
    if (value.isObject()) fWeakValues[std::string(name)] = WeakRef(value.object());
    else fWeakValues.erase(std::string(name));
    return;
  }
  // Nil is stored as absence, which variable() reads back as nil.
  if (value.isNil()) fValues.erase(std::string(name));
  else fValues[std::string(name)] = value;
}

std::string Object::description() const {
  char text[64];
  std::snprintf(text, sizeof text, "%p", static_cast<const void*>(this));
  return "<" + (fClass ? fClass->name() : std::string("?")) + ": " + text + ">";
}

// --- Class ------------------------------------------------------------------

Class::Class(std::string name, Class* superclass) : Object(nullptr), fName(std::move(name)), fSuperclass(superclass) {}
Class::~Class() = default;

// A class counts as a subclass of itself.
bool Class::isSubclassOf(const Class* other) const {
  for (const Class* c = this; c; c = c->fSuperclass)
    if (c == other) return true;
  return false;
}

bool Class::isSubclassOf(std::string_view name) const {
  for (const Class* c = this; c; c = c->fSuperclass)
    if (c->fName == name) return true;
  return false;
}

// Uses the factory of the nearest class in the chain that has one, but passes this class, so a
// subclass without its own factory still gets instances marked with its own class.
Ref Class::allocate() {
  Factory factory;
  {
    SharedLock lock(classTablesMutex());
    for (const Class* c = this; c; c = c->fSuperclass) {
      if (c->fFactory) {
        // Copied out under the lock and called after it is released, so a factory may itself look
        // up or change classes.
        factory = c->fFactory;
        break;
      }
    }
  }
  Ref object;
  if (factory) object = factory(this);
  // Covers both the case without a factory and a factory that answers null.
  if (!object) object = std::make_shared<Object>(this);
  Runtime::current().noteObject(object);
  return object;
}

void Class::setFactory(Factory factory) {
  UniqueLock lock(classTablesMutex());
  fFactory = std::move(factory);
}

// The pointer leads into the class's vector and stays valid until a variable is next added to that
// class; read its fields under the lock with findVariableLocked if that can happen meanwhile.
const InstanceVariable* Class::findVariable(std::string_view name) const {
  SharedLock lock(classTablesMutex());
  return findVariableLocked(name);
}

// The caller holds the class tables mutex. The nearest class wins, so a subclass can redeclare an
// inherited variable, for instance as weak.
const InstanceVariable* Class::findVariableLocked(std::string_view name) const {
  for (const Class* c = this; c; c = c->fSuperclass)
    for (const InstanceVariable& iv : c->fVariables)
      if (iv.name == name) return &iv;
  return nullptr;
}

const Property* Class::findProperty(std::string_view name) const {
  SharedLock lock(classTablesMutex());
  for (const Class* c = this; c; c = c->fSuperclass)
    for (const Property& p : c->fProperties)
      if (p.name == name) return &p;
  return nullptr;
}

// The caller holds the class tables mutex. The owner is written when an entry is found and
// otherwise left alone; super needs it to know from which class to go on upwards.
const MethodEntry* Class::findMethodLocked(bool classMethod, std::string_view selector, const Class** owner) const {
  const std::string key(selector);
  for (const Class* c = this; c; c = c->fSuperclass) {
    const auto& table = classMethod ? c->fClassMethods : c->fInstanceMethods;
    auto it = table.find(key);
    if (it != table.end()) {
      if (owner) *owner = c;
      return &it->second;
    }
  }
  return nullptr;
}

const MethodEntry* Class::findInstanceMethod(std::string_view selector, const Class** owner) const {
  SharedLock lock(classTablesMutex());
  return findMethodLocked(false, selector, owner);
}

const MethodEntry* Class::findClassMethod(std::string_view selector, const Class** owner) const {
  SharedLock lock(classTablesMutex());
  return findMethodLocked(true, selector, owner);
}

// A protocol adopted by a superclass counts as well.
bool Class::conformsTo(std::string_view protocol) const {
  SharedLock lock(classTablesMutex());
  for (const Class* c = this; c; c = c->fSuperclass)
    for (const std::string& p : c->fProtocols)
      if (p == protocol) return true;
  return false;
}

void Class::addProtocol(std::string name) {
  UniqueLock lock(classTablesMutex());
  fProtocols.push_back(std::move(name));
}

void Class::addVariable(InstanceVariable variable) {
  UniqueLock lock(classTablesMutex());
  // Declaring a name again replaces its declaration in place, so the class keeps a single entry
  // per name.
  for (InstanceVariable& existing : fVariables)
    if (existing.name == variable.name) {
      existing = std::move(variable);
      return;
    }
  fVariables.push_back(std::move(variable));
}

void Class::addProperty(Property property) {
  UniqueLock lock(classTablesMutex());
  for (Property& existing : fProperties)
    if (existing.name == property.name) {
      existing = std::move(property);
      return;
    }
  fProperties.push_back(std::move(property));
}

// Sets the class's own implementation, the bottom layer. If an override A came first, the layers
// go from [A] to [own, A], so A keeps running on a send and reaches the new method through super.
// Defining again replaces the bottom layer and leaves the overrides as they are.
void Class::defineMethod(bool classMethod, std::string_view selector, std::vector<std::string> signature, Implementation implementation) {
  // Layers are shared pointers so that a call in progress keeps its implementation alive when the
  // layer is replaced.
  auto shared = std::make_shared<const Implementation>(std::move(implementation));
  UniqueLock lock(classTablesMutex());
  auto& table = classMethod ? fClassMethods : fInstanceMethods;
  auto [it, inserted] = table.try_emplace(std::string(selector));
  MethodEntry& entry = it->second;
  entry.signature = std::move(signature);
  // Layers and origins are parallel vectors; the padding makes an index mean the same layer in
  // both.
  entry.origins.resize(entry.layers.size(), nullptr);
  if (inserted) {
    entry.layers.push_back(std::move(shared));
    entry.origins.push_back(nullptr);
    entry.ownIsFirst = true;
  } else if (entry.ownIsFirst) {
    entry.layers.front() = std::move(shared);
  } else {
    entry.layers.insert(entry.layers.begin(), std::move(shared));
    entry.origins.insert(entry.origins.begin(), nullptr);
    entry.ownIsFirst = true;
  }
}

// Puts an implementation on top of the entry, where the next send finds it. The origin identifies
// who installs it: installing again from the same origin replaces that layer at its old position,
// while a null origin adds a further layer each time. An existing signature is kept.
void Class::overrideMethod(bool classMethod, std::string_view selector, std::vector<std::string> signature,
                           std::shared_ptr<const Implementation> implementation, const void* origin) {
  UniqueLock lock(classTablesMutex());
  auto& table = classMethod ? fClassMethods : fInstanceMethods;
  auto [it, inserted] = table.try_emplace(std::string(selector));
  MethodEntry& entry = it->second;
  if (entry.signature.empty()) entry.signature = std::move(signature);
  entry.origins.resize(entry.layers.size(), nullptr);
  if (origin) {
    auto same = std::find(entry.origins.begin(), entry.origins.end(), origin);
    if (same != entry.origins.end()) {
      entry.layers[static_cast<size_t>(same - entry.origins.begin())] = std::move(implementation);
      return;
    }
  }
  entry.layers.push_back(std::move(implementation));
  entry.origins.push_back(origin);
}

std::string Class::description() const { return fName; }

// --- Messaging ----------------------------------------------------------------

Value Value::sendv(std::string_view selector, const Args& args) const {
  // A message to nil does nothing and answers nil, before the selector is even looked up.
  if (isNil()) return {};
  // The method may drop the value this was called on (an array item, an
  // instance variable); the call keeps its own reference.
  const Value self = *this;
  Runtime& rt = Runtime::current();
  Class* cls = classObject();
  const Class* instanceClass = cls ? nullptr : valueClass();
  const Class* owner = nullptr;
  const MethodEntry* entry = nullptr;
  bool classMethod = false;
  std::shared_ptr<const Implementation> implementation;
  size_t layer = 0;
  {
    // The entry stays where it is (entries are never removed), but its
    // layers may grow on the main thread: what the call runs is taken here.
    SharedLock lock(classTablesMutex());
    if (cls) {
      classMethod = true;
      entry = cls->findMethodLocked(true, selector, &owner);
      if (!entry && rt.rootClass()) {  // class objects answer the root class's instance methods
        entry = rt.rootClass()->findMethodLocked(false, selector, &owner);
        // The method found is an instance method, and a later super has to go on searching the
        // instance tables.
        classMethod = false;
      }
    } else if (instanceClass) {
      entry = instanceClass->findMethodLocked(false, selector, &owner);
    }
    if (entry && !entry->layers.empty()) {
      // The top layer runs. The shared pointer keeps it alive once the lock is gone, even if
      // another thread replaces the layer.
      implementation = entry->layers.back();
      layer = entry->layers.size() - 1;
    }
  }
  if (!implementation) return unrecognized(self, selector);
  // Outside strict mode the call goes ahead: missing arguments read as nil through Call::arg and
  // surplus ones are ignored unless the method looks at them.
  if (args.size() != selectorArgumentCount(selector) && rt.strict())
    throw Exception("wrong number of arguments for " + std::string(selector));
  Call call(self, selector, args, owner, entry, layer, classMethod, implementation.get());
  return (*implementation)(call);
}

Call::Call(const Value& self, std::string_view selector, const Args& args, const Class* owner,
           const MethodEntry* entry, size_t layer, bool classMethod, const Implementation* implementation)
    : fSelf(self), fSelector(selector), fArgs(args), fOwner(owner), fEntry(entry), fLayer(layer),
      fClassMethod(classMethod), fImplementation(implementation) {}

// Callers hold the class tables mutex, since the layers may change.
size_t Call::layerNow() const {
  // A class's own method defined after its categories goes in below them,
  // which moves every layer up by one: the running layer is found by its
  // implementation, not by the index it had when the call began.
  if (fEntry && fImplementation)
    for (size_t i = 0; i < fEntry->layers.size(); ++i)
      if (fEntry->layers[i].get() == fImplementation) return i;
  // Reached when the running implementation has been replaced and is no longer among the layers;
  // its starting index is then the best position known.
  return fLayer;
}

const Value& Call::arg(size_t index) const {
  // Static, because the function returns a reference that has to outlive the call.
  static const Value kNil;
  return index < fArgs.size() ? fArgs[index] : kNil;
}

// Tells whether an override from that origin already runs somewhere in this chain of super calls.
// The chain is followed through fCaller, and fAnsweredBefore stands in for the callers of a call
// made through boundSuper. Layers without an origin, such as a class's own method, are not
// counted. The caller holds the mutex.
bool Call::answered(const void* origin) const {
  if (!origin) return false;
  for (const Call* c = this; c; c = c->fCaller) {
    if (c->fEntry && c->fEntry->origin(c->layerNow()) == origin) return true;
    if (c->fAnsweredBefore &&
        std::find(c->fAnsweredBefore->begin(), c->fAnsweredBefore->end(), origin) != c->fAnsweredBefore->end())
      return true;
  }
  return false;
}

// Runs the next implementation below the current one, first within the entry, then in the
// superclasses. Say a subclass has layers [own, A] and its superclass [own, A, B], where A is the
// same origin. A send runs the subclass's A, then its own, then the superclass's B; there A is
// skipped as already answered, and the superclass's own method comes last.
Value Call::super(const Args& args) const {
  const Class* owner = fOwner;
  const MethodEntry* entry = fEntry;
  size_t next = 0;  // the candidate is the layer below this index
  std::shared_ptr<const Implementation> implementation;
  {
    SharedLock lock(classTablesMutex());
    next = layerNow();
    for (;;) {
      if (entry && next > 0) {
        --next;
        if (answered(entry->origin(next))) continue;
        implementation = entry->layers[next];
        break;
      }
      const Class* superclass = owner ? owner->superclass() : nullptr;
      // On success this also moves owner up to the class that holds the entry, so the next round
      // starts from there.
      entry = superclass ? superclass->findMethodLocked(fClassMethod, fSelector, &owner) : nullptr;
      if (!entry) break;
      // One past the top layer, so the decrement above begins with the superclass's topmost
      // override.
      next = entry->layers.size();
    }
  }
  if (!implementation) return unrecognized(fSelf, fSelector);
  Call call(fSelf, fSelector, args, owner, entry, next, fClassMethod, implementation.get());
  // Points at a call on the stack, which is sound because the nested call ends before this one
  // returns.
  call.fCaller = this;
  return (*implementation)(call);
}

// Makes a super call that can be kept and run after the current method has returned. The calling
// frames are gone by then, so the origins answered so far are copied into the function instead of
// being reached through fCaller, and the receiver and selector are captured by value.
std::function<Value(const Args&)> Call::boundSuper() const {
  std::vector<const void*> answeredBefore;
  SharedLock lock(classTablesMutex());
  for (const Call* c = this; c; c = c->fCaller) {
    if (c->fEntry)
      if (const void* origin = c->fEntry->origin(c->layerNow())) answeredBefore.push_back(origin);
    if (c->fAnsweredBefore)
      answeredBefore.insert(answeredBefore.end(), c->fAnsweredBefore->begin(), c->fAnsweredBefore->end());
  }
  // The running implementation is kept alive, so the later call finds its
  // layer again however the entry has grown.
  const size_t layer = layerNow();
  // Null when the implementation has been replaced meanwhile; the later call then relies on the
  // saved layer index.
  std::shared_ptr<const Implementation> running =
      fEntry && layer < fEntry->layers.size() && fEntry->layers[layer].get() == fImplementation ? fEntry->layers[layer]
                                                                                                  : nullptr;
  return [self = fSelf, selector = fSelector, owner = fOwner, entry = fEntry, layer, classMethod = fClassMethod,
          answeredBefore = std::move(answeredBefore), running = std::move(running)](const Args& args) {
    Call call(self, selector, args, owner, entry, layer, classMethod, running.get());
    // The vector belongs to the closure, which outlives this call; super consults it through
    // answered and skips those origins.
    call.fAnsweredBefore = &answeredBefore;
    return call.super(args);
  };
}

// --- ClassBuilder ---------------------------------------------------------------

ClassBuilder::ClassBuilder(std::string_view name, std::string_view superclass)
    : fClass(Runtime::current().defineClass(name, superclass)) {}

ClassBuilder& ClassBuilder::variable(std::string_view name, std::string_view type) {
  fClass->addVariable({std::string(name), std::string(type), false});
  return *this;
}

ClassBuilder& ClassBuilder::weakVariable(std::string_view name, std::string_view type) {
  fClass->addVariable({std::string(name), std::string(type), true});
  return *this;
}

namespace {

// "_name", the instance variable behind a property.
std::string backingVariable(std::string_view name) {
  std::string out(1, '_');
  out.append(name);
  return out;
}

// Records the property and defines its accessors over the backing variable: "bundleName" gets
// bundleName and setBundleName: over _bundleName. A getter name, if given, replaces the first, and
// the setter keeps its name. A read-only property has an empty setter name and no setter method.
void addAccessors(Class* cls, std::string_view name, std::string_view type, std::string_view getter,
                  bool readOnly) {
  const std::string variableName = backingVariable(name);
  const std::string valueType = methodType(type);
  const std::string get = getter.empty() ? std::string(name) : std::string(getter);
  std::string set;
  if (!readOnly) {
    set.assign("set").append(name).push_back(':');
    // Index 3 is the first letter after "set".
    set[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(set[3])));
  }
  cls->addProperty({std::string(name), std::string(type), get, set});
  cls->defineMethod(false, get, {valueType}, [variableName](Call& c) -> Value {
    const Ref& self = c.selfObject();
    // The receiver may hold no object, in which case the getter answers nil and the setter does
    // nothing.
    return self ? self->variable(variableName) : Value();
  });
  if (!readOnly)
    cls->defineMethod(false, set, {types::kVoid, valueType}, [variableName](Call& c) -> Value {
      if (const Ref& self = c.selfObject()) self->setVariable(variableName, c.arg(0));
      return {};
    });
}

}  // namespace

ClassBuilder& ClassBuilder::property(std::string_view name, std::string_view type, std::string_view getter,
                                     bool readOnly) {
  // Needed even for a read-only property: the getter reads this variable, and code that creates
  // the object fills it with setVariable, which throws for undeclared names.
  fClass->addVariable({backingVariable(name), std::string(type), false});
  addAccessors(fClass, name, type, getter, readOnly);
  return *this;
}

// Has a setter in any case, and the getter bears the property's name. The object is not kept
// alive, so the getter answers nil once it is gone.
ClassBuilder& ClassBuilder::weakProperty(std::string_view name, std::string_view type) {
  fClass->addVariable({backingVariable(name), std::string(type), true});
  addAccessors(fClass, name, type, {}, false);
  return *this;
}

ClassBuilder& ClassBuilder::protocol(std::string_view name) {
  fClass->addProtocol(std::string(name));
  return *this;
}

namespace {

// Catches a mismatch when the class is built instead of at the first send: "setName:" with
// "void(object)" has two types for one colon and fits, with "void()" it throws.
std::vector<std::string> checkedSignature(std::string_view selector, std::string_view compact) {
  std::vector<std::string> signature = parseSignature(compact);
  if (signature.size() != selectorArgumentCount(selector) + 1)
    throw Exception("signature \"" + std::string(compact) + "\" does not fit " + std::string(selector));
  return signature;
}

}  // namespace

ClassBuilder& ClassBuilder::method(std::string_view selector, std::string_view signature, Implementation implementation) {
  fClass->defineMethod(false, selector, checkedSignature(selector, signature), std::move(implementation));
  return *this;
}

ClassBuilder& ClassBuilder::classMethod(std::string_view selector, std::string_view signature, Implementation implementation) {
  fClass->defineMethod(true, selector, checkedSignature(selector, signature), std::move(implementation));
  return *this;
}

ClassBuilder& ClassBuilder::factory(Class::Factory factory) {
  fClass->setFactory(std::move(factory));
  return *this;
}

// Allocates without sending an initializer; an unknown class name gives nil.
Value alloc(std::string_view className) {
  Class* cls = Runtime::current().findClass(className);
  if (!cls) return {};
  return Value(cls->allocate());
}

Value make(std::string_view className) { return make(className, "init", {}); }

Value make(std::string_view className, std::string_view initializer, const Args& args) {
  Value object = alloc(className);
  if (object.isNil()) return {};
  // The initializer's result is what callers get, so an initializer may answer nil or a different
  // object, and it has to return its receiver to hand over the new one.
  return object.sendv(initializer, args);
}

}  // namespace ax
