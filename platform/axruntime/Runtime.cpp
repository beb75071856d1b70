#include "platform/axruntime/Runtime.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Strings.h"
#include "platform/axruntime/ValidationManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include <sys/syscall.h>
#include <unistd.h>

namespace ax {

namespace {

std::atomic<Runtime*> gInstalled{nullptr};

std::vector<Runtime::ClassProvider>& providers() {
  static std::vector<Runtime::ClassProvider> list;
  return list;
}

Runtime& defaultRuntime() {
  // Kept for the life of the process (plug-in code may run at exit).
  static Runtime* runtime = new Runtime();
  return *runtime;
}

}  // namespace

Runtime::Runtime() {
  // Registration builds classes in the current runtime: this one.
  Runtime* previous = install(this);
  registerBasekit();
  for (ClassProvider provider : providers()) provider(*this);
  install(previous);
}

Runtime::~Runtime() {
  Runtime* self = this;
  gInstalled.compare_exchange_strong(self, nullptr);
  fProcessValues.clear();
  for (auto it = fServiceOrder.rbegin(); it != fServiceOrder.rend(); ++it) fServices.erase(*it);
  fLive.clear();
  fClasses.clear();
}

Runtime& Runtime::current() {
  Runtime* rt = gInstalled.load();
  return rt ? *rt : defaultRuntime();
}

Runtime* Runtime::install(Runtime* runtime) { return gInstalled.exchange(runtime); }

void Runtime::addClassProvider(ClassProvider provider) {
  auto& list = providers();
  if (std::find(list.begin(), list.end(), provider) != list.end()) return;
  list.push_back(provider);
  if (Runtime* rt = gInstalled.load()) provider(*rt);
}

bool Runtime::isMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

Class* Runtime::findClassLocked(std::string_view name) const {
  auto it = fClasses.find(name);
  return it == fClasses.end() ? nullptr : it->second.get();
}

Class* Runtime::findClass(std::string_view name) const {
  std::shared_lock lock(classTablesMutex());
  return findClassLocked(name);
}

Class* Runtime::defineClass(std::string_view name, std::string_view superclass) {
  std::unique_lock lock(classTablesMutex());
  if (Class* existing = findClassLocked(name)) return existing;
  Class* super = nullptr;
  if (!superclass.empty()) {
    super = findClassLocked(superclass);
    if (!super) throw Exception("superclass " + std::string(superclass) + " of " + std::string(name) + " is unknown");
  }
  auto cls = std::make_shared<Class>(std::string(name), super);
  cls->setBundle(fRegisteringBundle);
  Class* raw = cls.get();
  fClasses.emplace(std::string(name), std::move(cls));
  return raw;
}

Protocol* Runtime::findProtocol(std::string_view name) {
  std::shared_lock lock(classTablesMutex());
  auto it = fProtocols.find(name);
  return it == fProtocols.end() ? nullptr : &it->second;
}

Protocol& Runtime::defineProtocol(std::string_view name) {
  std::unique_lock lock(classTablesMutex());
  auto [it, inserted] = fProtocols.try_emplace(std::string(name));
  if (inserted) it->second.name = std::string(name);
  return it->second;
}

void Runtime::noteObject(const Ref& object) {
  const bool main = isMainThread();
  std::lock_guard lock(fLiveMutex);
  if (fLive.size() > 256 && fLive.size() % 256 == 0)
    std::erase_if(fLive, [](const LiveObject& l) { return l.object.expired(); });
  fLive.push_back({object, main});
}

std::vector<Ref> Runtime::liveObjects(bool madeOnMainThreadOnly) {
  std::vector<Ref> out;
  std::lock_guard lock(fLiveMutex);
  std::erase_if(fLive, [](const LiveObject& l) { return l.object.expired(); });
  for (const LiveObject& l : fLive)
    if (!madeOnMainThreadOnly || l.madeOnMainThread)
      if (Ref r = l.object.lock()) out.push_back(std::move(r));
  return out;
}

Value Runtime::processValue(const void* key) {
  std::lock_guard lock(fProcessMutex);
  auto it = fProcessValues.find(key);
  return it == fProcessValues.end() ? Value() : it->second;
}

void Runtime::setProcessValue(const void* key, const Value& value) {
  std::lock_guard lock(fProcessMutex);
  if (value.isNil()) fProcessValues.erase(key);
  else fProcessValues[key] = value;
}

Value ProcessValue::get() const { return Runtime::current().processValue(this); }
void ProcessValue::set(const Value& value) const { Runtime::current().setProcessValue(this, value); }

ScopedRuntime::ScopedRuntime(bool strict) : fRuntime(std::make_unique<Runtime>()) {
  fRuntime->setStrict(strict);
  fPrevious = Runtime::install(fRuntime.get());
}

ScopedRuntime::~ScopedRuntime() {
  Runtime::install(fPrevious);
  // Plug-in code that runs while the runtime is torn down still finds it.
  Runtime* outer = Runtime::install(fRuntime.get());
  fRuntime.reset();
  Runtime::install(outer);
}

// --- Basekit classes ---------------------------------------------------------

namespace {

Value selfOf(Call& c) { return c.self(); }

std::string nameArgument(const Value& v) {
  if (Class* cls = v.classObject()) return cls->name();
  if (v.isString()) return *v.string();
  return v.selectorName();
}

Array* arrayOf(Call& c) { return dynamic_cast<Array*>(c.selfObject().get()); }
Dictionary* dictionaryOf(Call& c) { return dynamic_cast<Dictionary*>(c.selfObject().get()); }

int64_t leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }
double leadingDouble(const std::string& text) {
  const double d = std::strtod(text.c_str(), nullptr);
  return std::isfinite(d) ? d : 0.0;
}

}  // namespace

void Runtime::registerBasekit() {
  ClassBuilder root("QNObject", "");
  fRoot = root.cls();
  root.method("init", "object()", selfOf)
      .method("self", "object()", selfOf)
      .method("class", "class()", [](Call& c) -> Value { return Value(c.self().valueClass()); })
      .method("isKindOfClass:", "bool(class)", [](Call& c) -> Value { return c.self().isKindOfClass(nameArgument(c.arg(0))); })
      .method("isMemberOfClass:", "bool(class)",
              [](Call& c) -> Value { return c.self().isMemberOfClass(nameArgument(c.arg(0))); })
      .method("respondsToSelector:", "bool(selector)",
              [](Call& c) -> Value { return c.self().respondsToSelector(nameArgument(c.arg(0))); })
      .method("isEqual:", "bool(object)", [](Call& c) -> Value { return c.self().isEqual(c.arg(0)); })
      .method("description", "object()", [](Call& c) -> Value { return c.self().description(); })
      .method("copy", "object()", selfOf)
      .classMethod("alloc", "object()", [](Call& c) -> Value { return Value(c.self().classObject()->allocate()); })
      .classMethod("new", "object()", [](Call& c) -> Value {
        return Value(c.self().classObject()->allocate()).send("init");
      });

  ClassBuilder("QNString")
      .method("length", "uint64()", [](Call& c) -> Value { return static_cast<uint64_t>(c.self().stringOr().size()); })
      .method("isEqualToString:", "bool(object)", [](Call& c) -> Value { return c.self().isEqual(c.arg(0)); })
      // The number at the start of the text (after blanks); 0 when there is none.
      .method("integerValue", "int64()", [](Call& c) -> Value { return leadingInteger(c.self().stringOr()); })
      .method("longLongValue", "int64()", [](Call& c) -> Value { return leadingInteger(c.self().stringOr()); })
      .method("floatValue", "float()", [](Call& c) -> Value { return static_cast<float>(leadingDouble(c.self().stringOr())); })
      .method("doubleValue", "double()", [](Call& c) -> Value { return leadingDouble(c.self().stringOr()); });
  ClassBuilder("QNValue")
      .method("rectValue", "struct ZRRect()", [](Call& c) -> Value { return c.self().rectValue(); })
      .method("pointValue", "struct ZRPoint()", [](Call& c) -> Value { return c.self().pointValue(); })
      .method("sizeValue", "struct ZRSize()", [](Call& c) -> Value { return c.self().sizeValue(); })
      .method("rangeValue", "struct QNRange()", [](Call& c) -> Value { return c.self().rangeValue(); });
  ClassBuilder("QNNumber", "QNValue")
      .method("boolValue", "bool()", [](Call& c) -> Value { return c.self().boolValue(); })
      .method("integerValue", "int64()", [](Call& c) -> Value { return c.self().integerValue(); })
      .method("unsignedIntegerValue", "uint64()", [](Call& c) -> Value { return c.self().unsignedValue(); })
      .method("floatValue", "float()", [](Call& c) -> Value { return c.self().floatValue(); })
      .method("doubleValue", "double()", [](Call& c) -> Value { return c.self().doubleValue(); });

  ClassBuilder("QNArray")
      .factory([](Class* cls) -> Ref { return std::make_shared<Array>(cls); })
      .method("count", "uint64()", [](Call& c) -> Value { return static_cast<uint64_t>(arrayOf(c)->items.size()); })
      .method("objectAtIndex:", "object(uint64)", [](Call& c) -> Value {
        const auto& items = arrayOf(c)->items;
        const uint64_t i = c.arg(0).unsignedValue();
        if (i >= items.size()) throw Exception("index beyond bounds");
        return items[i];
      })
      .method("firstObject", "object()", [](Call& c) -> Value {
        const auto& items = arrayOf(c)->items;
        return items.empty() ? Value() : items.front();
      })
      .method("lastObject", "object()", [](Call& c) -> Value {
        const auto& items = arrayOf(c)->items;
        return items.empty() ? Value() : items.back();
      })
      .method("containsObject:", "bool(object)", [](Call& c) -> Value {
        for (const Value& v : arrayOf(c)->items)
          if (v.isEqual(c.arg(0))) return true;
        return false;
      })
      .method("isEqualToArray:", "bool(object)", [](Call& c) -> Value { return c.self().isEqual(c.arg(0)); })
      .method("copy", "object()", [](Call& c) -> Value { return makeArray(arrayOf(c)->items); })
      .method("mutableCopy", "object()", [](Call& c) -> Value { return makeMutableArray(arrayOf(c)->items); });
  ClassBuilder("QNMutableArray", "QNArray")
      .method("addObject:", "void(object)", [](Call& c) -> Value {
        if (c.arg(0).isNil()) throw Exception("nil cannot be added to an array");
        arrayOf(c)->items.push_back(c.arg(0));
        return {};
      })
      // The runtime's queue operation: adds at the end (the queue's tail).
      .method("ax_enqueueObject:", "void(object)", [](Call& c) -> Value {
        if (c.arg(0).isNil()) throw Exception("nil cannot be added to an array");
        arrayOf(c)->items.push_back(c.arg(0));
        return {};
      })
      .method("removeObject:", "void(object)", [](Call& c) -> Value {
        std::erase_if(arrayOf(c)->items, [&](const Value& v) { return v.isEqual(c.arg(0)); });
        return {};
      })
      .method("removeAllObjects", "void()", [](Call& c) -> Value {
        arrayOf(c)->items.clear();
        return {};
      });
  ClassBuilder("QNDictionary")
      .factory([](Class* cls) -> Ref { return std::make_shared<Dictionary>(cls); })
      .method("objectForKey:", "object(object)", [](Call& c) -> Value { return dictionaryOf(c)->valueFor(c.arg(0).stringOr()); })
      .method("count", "uint64()", [](Call& c) -> Value { return static_cast<uint64_t>(dictionaryOf(c)->items.size()); });
  ClassBuilder("QNMutableDictionary", "QNDictionary")
      .method("setObject:forKey:", "void(object, object)", [](Call& c) -> Value {
        dictionaryOf(c)->items[c.arg(1).stringOr()] = c.arg(0);
        return {};
      });
  ClassBuilder("QNBlock").method("invoke", "object()", [](Call& c) -> Value { return invokeBlock(c.self()); });
  ClassBuilder("QNDate")
      .property("timeIntervalSinceReferenceDate", "double", {}, true)
      .classMethod("dateWithTimeIntervalSinceReferenceDate:", "object(double)", [](Call& c) -> Value {
        return makeDate(c.arg(0).doubleValue());
      });
  ClassBuilder("QNNotification").property("name", "object").property("object", "object").property("userInfo", "object");
  ClassBuilder("QNBundle").factory([](Class* cls) -> Ref { return std::make_shared<Bundle>(cls); });
  ClassBuilder("AXAttributedString").factory([](Class* cls) -> Ref { return std::make_shared<AXAttributedString>(cls); });
  ClassBuilder("AXDispatchTimer").factory([](Class* cls) -> Ref { return std::make_shared<AXDispatchTimer>(cls); });
  ClassBuilder("AXValidationManager").factory([](Class* cls) -> Ref { return std::make_shared<ValidationManager>(cls); });
  ClassBuilder("VLAccessibilitySafeCategory");
}

}  // namespace ax
