#pragma once

#include "platform/axruntime/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The dynamic object model: reference-counted objects of classes that are
// registered by name, with instance variables and properties readable by key,
// and instance and class method tables keyed by selector strings whose
// entries safe categories can override while keeping the earlier answer
// reachable as super.
//
// Objects are owned through Ref (shared ownership) and observed through
// WeakRef. Classes are defined and changed (ClassBuilder, categories) on the
// host's main thread; every table of every class (methods, instance
// variables, properties, protocols, factory) is under one reader/writer
// lock, which lookups share and changes hold alone, and which is never held
// while a method runs. So objects may be made (alloc, make) and sent
// messages on any thread while the main thread defines classes and installs
// categories. An object itself has no lock: its instance variables and
// storage belong to the thread that uses it (Runtime.h).
namespace ax {

class Call;
class Runtime;
class Bundle;

// A failure raised inside the runtime or by a host method; AXPerformSafeBlock
// keeps it inside.
class AX_EXPORT Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~Exception() override;
};

// Raised in strict mode when a message finds no method.
class AX_EXPORT UnrecognizedSelector : public Exception {
 public:
  using Exception::Exception;
  ~UnrecognizedSelector() override;
};

using Implementation = std::function<Value(Call&)>;

// The lock over the class and method tables (see above).
AX_EXPORT std::shared_mutex& classTablesMutex();

// Types. A method's signature is written as its result type and, in
// parentheses, the types of its arguments: "void(object, bool)", "bool()",
// "struct ZRRect(object)". A type is one of the words object, block,
// class, selector, void, bool, int8, uint8, int16, uint16, int32, uint32,
// int64, uint64, float, double, cstring, pointer; or a record, "struct
// <Name>" or, unnamed, "struct(<field types>)". An instance variable or a
// property has a type, or a class name for a typed object.
namespace types {
inline constexpr const char* kObject = "object";
inline constexpr const char* kBlock = "block";
inline constexpr const char* kClass = "class";
inline constexpr const char* kSelector = "selector";
inline constexpr const char* kVoid = "void";
inline constexpr const char* kBool = "bool";
inline constexpr const char* kInt32 = "int32";
inline constexpr const char* kUInt32 = "uint32";
inline constexpr const char* kInt64 = "int64";
inline constexpr const char* kUInt64 = "uint64";
inline constexpr const char* kFloat = "float";
inline constexpr const char* kDouble = "double";
inline constexpr const char* kZRFloat = "double";
inline constexpr const char* kRect = "struct ZRRect";
inline constexpr const char* kPoint = "struct ZRPoint";
inline constexpr const char* kSize = "struct ZRSize";
inline constexpr const char* kRange = "struct QNRange";
inline constexpr const char* kInsets = "struct VLEdgeInsets";
}  // namespace types

// Whether the text is a type (and not a class name).
AX_EXPORT bool isTypeName(std::string_view type);
// Splits a signature ("void(object, bool)") into its types, result first;
// throws Exception when it is malformed or names an unknown type.
AX_EXPORT std::vector<std::string> parseSignature(std::string_view signature);
// Number of arguments a selector takes (its colons).
AX_EXPORT size_t selectorArgumentCount(std::string_view selector);

struct AX_EXPORT MethodEntry {
  std::vector<std::string> signature;
  // Implementations, oldest first; the last one answers. The first is the
  // class's own when ownIsFirst, otherwise every layer came from a category.
  std::vector<std::shared_ptr<const Implementation>> layers;
  // Beside each layer, where it came from: the category class whose method
  // it is, or nullptr (the class's own, or an override of no category).
  std::vector<const void*> origins;
  bool ownIsFirst = false;

  const void* origin(size_t layer) const { return layer < origins.size() ? origins[layer] : nullptr; }
};

struct AX_EXPORT InstanceVariable {
  std::string name;
  std::string type;  // a type, or a class name for a typed object
  bool weak = false;
};

struct AX_EXPORT Property {
  std::string name;
  std::string type;
  std::string getter;
  std::string setter;  // empty when read-only
};

struct AX_EXPORT Protocol {
  std::string name;
  std::vector<std::string> required;
  std::vector<std::string> optional;
};

class AX_EXPORT Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(Class* cls);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Class* objectClass() const { return fClass; }
  Ref ref() { return shared_from_this(); }

  // Instance variables by name. Reading an undeclared one answers nil;
  // writing one throws Exception (a fake host declared it wrong). A weak
  // instance variable reads nil once its object is gone.
  Value variable(std::string_view name) const;
  void setVariable(std::string_view name, const Value& value);
  bool hasVariable(std::string_view name) const;

  // Per-object storage of the accessibility runtime (Storage.h).
  struct Storage;
  Storage& storage();
  bool hasStorage() const { return fStorage != nullptr; }

  virtual bool isEqualTo(const Object& other) const { return this == &other; }
  virtual std::string description() const;

 protected:
  // For classes whose instances are created before their class exists.
  void setObjectClass(Class* cls) { fClass = cls; }

 private:
  Class* fClass;
  std::map<std::string, Value, std::less<>> fValues;
  std::map<std::string, WeakRef, std::less<>> fWeakValues;
  std::unique_ptr<Storage> fStorage;
};

class AX_EXPORT Class : public Object {
 public:
  using Factory = std::function<Ref(Class*)>;

  Class(std::string name, Class* superclass);
  ~Class() override;

  const std::string& name() const { return fName; }
  Class* superclass() const { return fSuperclass; }
  bool isSubclassOf(const Class* other) const;  // also true for itself
  bool isSubclassOf(std::string_view name) const;

  // The bundle that registered the class, or nullptr.
  Bundle* bundle() const { return fBundle; }
  void setBundle(Bundle* bundle) { fBundle = bundle; }

  // Creates an instance (not initialized): the nearest factory up the chain
  // makes it, a plain Object otherwise. Any thread.
  Ref allocate();
  void setFactory(Factory factory);

  // Members, searched up the superclass chain. Any thread; what the
  // pointer shows may change while the main thread changes the class, so
  // only the main thread reads through it (messaging takes what it needs
  // under the lock).
  const InstanceVariable* findVariable(std::string_view name) const;
  const Property* findProperty(std::string_view name) const;
  const MethodEntry* findInstanceMethod(std::string_view selector, const Class** owner = nullptr) const;
  const MethodEntry* findClassMethod(std::string_view selector, const Class** owner = nullptr) const;
  bool conformsTo(std::string_view protocol) const;
  // The same lookups for a caller that holds classTablesMutex().
  const InstanceVariable* findVariableLocked(std::string_view name) const;
  const MethodEntry* findMethodLocked(bool classMethod, std::string_view selector, const Class** owner) const;

  // This class's own tables. Main thread.
  const std::unordered_map<std::string, MethodEntry>& ownInstanceMethods() const { return fInstanceMethods; }
  const std::unordered_map<std::string, MethodEntry>& ownClassMethods() const { return fClassMethods; }
  const std::vector<InstanceVariable>& ownVariables() const { return fVariables; }

  void addVariable(InstanceVariable variable);
  void addProperty(Property property);
  void addProtocol(std::string name);
  // Defines the class's own implementation of a selector (replacing an
  // earlier own one; category layers stay on top).
  void defineMethod(bool classMethod, std::string_view selector, std::vector<std::string> signature, Implementation implementation);
  // Puts an implementation on top of the selector's entry (a category
  // override); an earlier answer stays reachable through Call::super. A
  // layer of the same origin that is there already is replaced in place, so
  // putting a category's methods on a class twice layers them once.
  void overrideMethod(bool classMethod, std::string_view selector, std::vector<std::string> signature,
                      std::shared_ptr<const Implementation> implementation, const void* origin = nullptr);

  std::string description() const override;

 private:
  std::string fName;
  Class* fSuperclass;
  Bundle* fBundle = nullptr;
  Factory fFactory;
  std::vector<InstanceVariable> fVariables;
  std::vector<Property> fProperties;
  std::vector<std::string> fProtocols;
  std::unordered_map<std::string, MethodEntry> fInstanceMethods;
  std::unordered_map<std::string, MethodEntry> fClassMethods;
};

// The context of one method invocation.
class AX_EXPORT Call {
 public:
  // layer: the index in the entry of the implementation that runs; with
  // the implementation given, super calls find its layer again even when
  // the main thread inserts a layer below it while the call runs.
  Call(const Value& self, std::string_view selector, const Args& args, const Class* owner,
       const MethodEntry* entry, size_t layer, bool classMethod, const Implementation* implementation = nullptr);

  const Value& self() const { return fSelf; }
  const Ref& selfObject() const { return fSelf.object(); }
  std::string_view selector() const { return fSelector; }
  const Args& args() const { return fArgs; }
  // The argument, or nil past the end.
  const Value& arg(size_t index) const;
  // The implementation that answered before this one: an earlier layer of
  // the same class (the host's own method or an earlier category), else the
  // inherited method. A category's method runs once per message: a layer
  // whose category already answered further up this chain of super calls
  // (a base category carried by a derived one and also installed on the
  // superclass) is passed over. With no such method it behaves like an
  // unknown selector.
  Value super() const { return super(fArgs); }
  Value super(const Args& args) const;
  template <class... A>
  Value superWith(A&&... args) const {
    return super(Args{Value(std::forward<A>(args))...});
  }
  // The super call kept for later (a delayed block): holds self strongly and
  // reaches the same implementation that super() reaches now.
  std::function<Value(const Args&)> boundSuper() const;

 private:
  const Value& fSelf;
  std::string fSelector;
  const Args& fArgs;
  const Class* fOwner;
  const MethodEntry* fEntry;
  size_t fLayer;
  bool fClassMethod;
  // The call whose super() made this one, and the origins that answered
  // before a bound super call was kept.
  const Call* fCaller = nullptr;
  const std::vector<const void*>* fAnsweredBefore = nullptr;
  const Implementation* fImplementation;

  // For a caller that holds classTablesMutex(): the index of this call's
  // layer in its entry now.
  size_t layerNow() const;
  bool answered(const void* origin) const;
};

// Declares a class in the current runtime in a few lines:
//   ClassBuilder("JYResultView", "VLView").variable("_nameLabel", "_ZNUILabel");
// A class that exists already is extended. Registration marks the class with
// the bundle being registered, if any.
class AX_EXPORT ClassBuilder {
 public:
  explicit ClassBuilder(std::string_view name, std::string_view superclass = "QNObject");
  explicit ClassBuilder(Class* cls) : fClass(cls) {}

  ClassBuilder& variable(std::string_view name, std::string_view type);
  ClassBuilder& weakVariable(std::string_view name, std::string_view type = types::kObject);
  // A property with a backing instance variable "_name", a getter (name,
  // or the given one) and, unless readOnly, a setter "setName:".
  ClassBuilder& property(std::string_view name, std::string_view type, std::string_view getter = {},
                         bool readOnly = false);
  ClassBuilder& weakProperty(std::string_view name, std::string_view type = types::kObject);
  ClassBuilder& protocol(std::string_view name);
  // signature: the result type, then the argument types ("void(object, bool)").
  ClassBuilder& method(std::string_view selector, std::string_view signature, Implementation implementation);
  ClassBuilder& classMethod(std::string_view selector, std::string_view signature, Implementation implementation);
  ClassBuilder& factory(Class::Factory factory);

  Class* cls() const { return fClass; }

 private:
  Class* fClass;
};

// Creates an instance of the named class and sends it init (or the given
// initializer); nil when the class does not exist.
AX_EXPORT Value make(std::string_view className);
AX_EXPORT Value make(std::string_view className, std::string_view initializer, const Args& args);
// Creates an instance without sending any initializer.
AX_EXPORT Value alloc(std::string_view className);

}  // namespace ax
