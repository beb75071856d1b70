/*
 * Exercises the object model from end to end: classes are defined with ClassBuilder, layered over
 * with categories, and then reached by messages, key-value reads, casts and stored values. Classes
 * and categories are defined after the test's ScopedRuntime is opened, and a safe category takes
 * effect once the ValidationManager installs it. Most expectations compare strings in which every
 * layer leaves its mark, so the text shows which implementations ran and in what order.
 */
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/ValidationManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace ax;

// A small host: Base answers "name" and "greeting"; Host derives from it and
// answers "name" itself.
void defineHost() {
  // The property supplies both the "setTitle:" message and the "title" key that the reader test
  // uses, while "_count" is read there under the key "count".
  ClassBuilder("Base")
      .variable("_count", types::kInt64)
      .property("title", "object")
      .method("name", "object()", [](Call&) -> Value { return "base"; })
      .method("greeting", "object()", [](Call&) -> Value { return "hello"; });
  // Host has no "greeting" of its own, which lets the tests tell an inherited method from one the
  // class defines.
  ClassBuilder("Host", "Base")
      .variable("_label", "QNString")
      .variable("_flag", types::kBool)
      .variable("_frame", types::kRect)
      .variable("_child", "Host")
      .method("name", "object()", [](Call&) -> Value { return "host"; })
      .method("sum:and:", "int64(int64, int64)", [](Call& c) -> Value { return c.arg(0).integerValue() + c.arg(1).integerValue(); });
}

TEST(ObjectModel, MessagesToNilAnswerNothingAndUnknownSelectorsFailOnlyWhenStrict) {
  ScopedRuntime rt;
  defineHost();
  EXPECT_TRUE(Value().send("name").isNil());
  // The send answers nil, and nil converts to 0, so a chain that starts at nil needs no check.
  EXPECT_EQ(Value().send("count").integerValue(), 0);
  Value host = make("Host");
  // A ScopedRuntime starts out strict, so the throw comes without any setup.
  EXPECT_THROW(host.send("noSuchMethod"), UnrecognizedSelector);
  std::string failure;
  try {
    // The receiver is the class object, not an instance, and the failure text has to say so.
    AXSafeClassFromString("Host").send("noSuchClassMethod");
  } catch (const UnrecognizedSelector& e) {
    failure = e.what();
  }
  EXPECT_EQ(failure, "no method noSuchClassMethod for class Host");
  // From here an unknown selector answers nil, while known methods run as before.
  rt->setStrict(false);
  EXPECT_TRUE(host.send("noSuchMethod").isNil());
  EXPECT_EQ(host.send("sum:and:", 2, 3).integerValue(), 5);
}

TEST(ObjectModel, ABoundSuperCallReachesTheSameImplementationLater) {
  ScopedRuntime rt;
  defineHost();
  std::function<Value(const Args&)> later;
  SafeCategoryBuilder("HostLaterAccessibility", "Host").method("name", "object()", [&later](Call& c) -> Value {
    // The Call is handed over by reference for this one message, so what is needed after the
    // return has to be taken from it as a bound call.
    later = c.boundSuper();
    return "held";
  });
  ValidationManager::sharedInstance().installSafeCategory("HostLaterAccessibility", true);
  Value host = make("Host");
  // "held" shows that binding super does not run it.
  EXPECT_EQ(host.send("name").stringOr(), "held");
  // Drops the test's own handle on the receiver; the bound call has to hold the object by itself
  // for the next call to work.
  host = Value();
  ASSERT_TRUE(later);
  EXPECT_EQ(later({}).stringOr(), "host") << "the bound call keeps its receiver";
}

TEST(ObjectModel, SuperReachesEarlierCategoriesTheHostAndInheritedMethods) {
  ScopedRuntime rt;
  defineHost();
  auto& manager = ValidationManager::sharedInstance();
  SafeCategoryBuilder("HostFirstAccessibility", "Host")
      .method("name", "object()", [](Call& c) -> Value { return "first(" + c.super().stringOr() + ")"; })
      .method("greeting", "object()", [](Call& c) -> Value { return "first(" + c.super().stringOr() + ")"; });
  SafeCategoryBuilder("HostSecondAccessibility", "Host")
      .method("name", "object()", [](Call& c) -> Value { return "second(" + c.super().stringOr() + ")"; });
  manager.installSafeCategory("HostFirstAccessibility", true);
  // The order of installation sets the layering: the category installed last answers first, and
  // its super leads to the one installed before it.
  manager.installSafeCategory("HostSecondAccessibility", true);
  Value host = make("Host");
  EXPECT_EQ(host.send("name").stringOr(), "second(first(host))");
  // The second category has no "greeting", so the message starts at the first one, whose super
  // passes Host and ends in Base.
  EXPECT_EQ(host.send("greeting").stringOr(), "first(hello)") << "an inherited host method answers super";
  EXPECT_EQ(make("Base").send("name").stringOr(), "base") << "the superclass is not touched";

  // A category on the base class reaches subclasses that inherit the method.
  SafeCategoryBuilder("BaseAccessibility", "Base")
      .method("greeting", "object()", [](Call& c) -> Value { return "base(" + c.super().stringOr() + ")"; });
  manager.installSafeCategory("BaseAccessibility", true);
  // The instance was made before this installation and still sees it. Super from the Host category
  // now meets the layer on Base before Base's own method.
  EXPECT_EQ(host.send("greeting").stringOr(), "first(base(hello))");
}

TEST(ObjectModel, SecondInstallIsANoOpAndUninstalledCategoriesChangeNothing) {
  ScopedRuntime rt;
  defineHost();
  auto& manager = ValidationManager::sharedInstance();
  SafeCategoryBuilder("HostAccessibility", "Host")
      .method("name", "object()", [](Call& c) -> Value { return "ax(" + c.super().stringOr() + ")"; });
  SafeCategoryBuilder("HostUnusedAccessibility", "Host").method("name", "object()", [](Call&) -> Value { return "unused"; });
  EXPECT_TRUE(manager.installSafeCategory("HostAccessibility", true));
  // The repeated install still reports success. Had it added another layer, the name below would
  // read "ax(ax(host))".
  EXPECT_TRUE(manager.installSafeCategory("HostAccessibility", true));
  EXPECT_EQ(make("Host").send("name").stringOr(), "ax(host)");
  EXPECT_FALSE(manager.isInstalled("HostUnusedAccessibility"));
}

TEST(ObjectModel, ACategoryOverACategoryBaseCarriesTheBaseOverridesToo) {
  ScopedRuntime rt;
  defineHost();
  ClassBuilder("Other").method("name", "object()", [](Call&) -> Value { return "other"; });
  SafeCategoryBuilder("HostAccessibility", "Host")
      .method("name", "object()", [](Call& c) -> Value { return "base(" + c.super().stringOr() + ")"; })
      .method("greeting", "object()", [](Call&) -> Value { return "hi"; });
  // The third argument names the category whose overrides this one builds on, although that
  // category targets a different class.
  SafeCategoryBuilder("OtherAccessibility", "Other", "HostAccessibility")
      .method("name", "object()", [](Call& c) -> Value { return "derived(" + c.super().stringOr() + ")"; });
  EXPECT_EQ(AXSafeClassFromString("OtherAccessibility").send("safeCategoryBaseClass").classObject()->name(),
            "HostAccessibility");
  // The category's super class is registered under a derived name and sits directly on the base
  // category, which is how super finds the base's overrides.
  EXPECT_EQ(rt->findClass("__OtherAccessibility_super")->superclass()->name(), "HostAccessibility");
  ValidationManager::sharedInstance().installSafeCategory("OtherAccessibility", true);
  Value other = make("Other");
  // The carried override continues into the class it was carried to: the innermost text is
  // "other", not "host".
  EXPECT_EQ(other.send("name").stringOr(), "derived(base(other))");
  // Other defines no "greeting" at all; the method arrives with the base category.
  EXPECT_EQ(other.send("greeting").stringOr(), "hi");
  EXPECT_EQ(make("Host").send("name").stringOr(), "host") << "the base category itself is not installed";
}

// A class whose method came only from categories gets its own method while
// a message is under way (the main thread defines it, here from inside the
// call): the own method goes in below the categories, and the call's super
// chain still passes through every layer below the one running, once.
TEST(ObjectModel, ASuperCallUnderWayReachesEveryLayerAfterTheClassGetsItsOwnMethod) {
  ScopedRuntime rt;
  ClassBuilder("Plain").method("label", "object()", [](Call&) -> Value { return "base"; });
  ClassBuilder("Layered", "Plain");
  // A plain category needs no install call: its layer takes part as soon as it is defined. Layered
  // itself has no "label" at this point.
  PlainCategory("Layered").method("label", "object()", [](Call& c) -> Value { return "c1+" + c.super().stringOr(); });
  std::function<Value()> later;
  bool defined = false;
  PlainCategory("Layered").method("label", "object()", [&](Call& c) -> Value {
    // The flag limits the definition to the first message, since the lambda runs again for the
    // last check of the test.
    if (!defined) {
      defined = true;
      ClassBuilder("Layered").method("label", "object()",
                                     [](Call& own) -> Value { return "own+" + own.super().stringOr(); });
    }
    // Bound after the class got its own method, and replaced on every message; it starts at the
    // layer below this one.
    later = [bound = c.boundSuper()] { return bound({}); };
    return "c2+" + c.super().stringOr();
  });
  // The second category runs first, then the first category, then the new own method, whose super
  // reaches Plain.
  EXPECT_EQ(make("Layered").send("label").stringOr(), "c2+c1+own+base");
  EXPECT_EQ(later().stringOr(), "c1+own+base") << "a super call kept for later";
  EXPECT_EQ(make("Layered").send("label").stringOr(), "c2+c1+own+base");
}

// A category for the subclass derived from the superclass's category, with
// both installed: every override runs once per message, in either order of
// installation.
TEST(ObjectModel, ABaseCategoryInstalledOnTheSuperclassRunsOncePerSuperChain) {
  for (const bool derivedFirst : {true, false}) {
    SCOPED_TRACE(derivedFirst ? "derived installed first" : "base installed first");
    ScopedRuntime rt;
    ClassBuilder("Cell").method("label", "object()", [](Call&) -> Value { return "host"; });
    ClassBuilder("TrackCell", "Cell");
    // This class calls super from its own method, so the chain passes through the host's code
    // between the carried category layers and the superclass.
    ClassBuilder("PlainTrackCell", "TrackCell").method("label", "object()", [](Call& c) -> Value {
      return c.super().stringOr() + "+own";
    });
    int baseCalls = 0;
    SafeCategoryBuilder("CellAccessibility", "Cell").method("label", "object()", [&baseCalls](Call& c) -> Value {
      ++baseCalls;
      return c.super().stringOr() + "+B";
    });
    SafeCategoryBuilder("TrackCellAccessibility", "TrackCell", "CellAccessibility")
        .method("label", "object()", [](Call& c) -> Value { return c.super().stringOr() + "+D"; });
    // Adds no method of its own; it serves to carry the overrides of the two categories beneath it
    // to PlainTrackCell.
    SafeCategoryBuilder("PlainTrackCellAccessibility", "PlainTrackCell", "TrackCellAccessibility");
    auto& m = ValidationManager::sharedInstance();
    const std::vector<std::string> order =
        derivedFirst ? std::vector<std::string>{"PlainTrackCellAccessibility", "TrackCellAccessibility", "CellAccessibility"}
                     : std::vector<std::string>{"CellAccessibility", "TrackCellAccessibility", "PlainTrackCellAccessibility"};
    for (const std::string& category : order) m.installSafeCategory(category, true);

    EXPECT_EQ(make("Cell").send("label").stringOr(), "host+B");
    // Every layer appends after calling super, so the text reads from the innermost layer
    // outwards. The base override is reachable twice, carried by the derived category and
    // installed on Cell; running both would give "host+B+B+D".
    EXPECT_EQ(make("TrackCell").send("label").stringOr(), "host+B+D");
    // Control goes from D to B to the class's own method and on to Cell. The B layer installed
    // there is passed over because B has already run in this chain.
    EXPECT_EQ(make("PlainTrackCell").send("label").stringOr(), "host+own+B+D")
        << "the host's own method below the carried ones";
    // One run for each of the three messages above, whichever category was installed first.
    EXPECT_EQ(baseCalls, 3);

    // Kept for later, the super call still passes over what already answered.
    std::function<Value(const Args&)> later;
    SafeCategoryBuilder("TrackCellLaterAccessibility", "TrackCell").method("label", "object()", [&later](Call& c) -> Value {
      later = c.boundSuper();
      return "later";
    });
    m.installSafeCategory("TrackCellLaterAccessibility", true);
    // The answer is dropped; the message is sent to fill the bound call.
    make("TrackCell").send("label");
    ASSERT_TRUE(later);
    EXPECT_EQ(later({}).stringOr(), "host+B+D");
  }
}

TEST(ObjectModel, CategoriesAddClassMethodsAndModuleQualifiedTargets) {
  ScopedRuntime rt;
  // The dot is part of the class name, and the category target and the lookup below use the same
  // full text.
  ClassBuilder("Business.Bubble").classMethod("shared", "object()", [](Call&) -> Value { return "host"; });
  SafeCategoryBuilder("BubbleAccessibility", "Business.Bubble")
      .classMethod("shared", "object()", [](Call& c) -> Value { return "ax-" + c.super().stringOr(); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; });
  EXPECT_TRUE(ValidationManager::sharedInstance().installSafeCategory("BubbleAccessibility", true));
  EXPECT_EQ(AXSafeClassFromString("Business.Bubble").send("shared").stringOr(), "ax-host");
  EXPECT_TRUE(make("Business.Bubble").send("isAccessibilityElement").boolValue());
  // An object counts as belonging to a category when that category is installed on its class, so
  // the bubble passes and a bare QNObject gives nil.
  EXPECT_EQ(__VLAccessibilityCastAsSafeCategory("BubbleAccessibility", make("Business.Bubble")).isNil(), false);
  EXPECT_TRUE(__VLAccessibilityCastAsSafeCategory("BubbleAccessibility", make("QNObject")).isNil());
}

TEST(ObjectModel, SafeReadersAnswerZeroForMissingAndMistypedMembers) {
  ScopedRuntime rt;
  defineHost();
  Value child = make("Host");
  child.object()->setVariable("_label", "inner");
  Value host = make("Host");
  host.object()->setVariable("_label", "outer");
  host.object()->setVariable("_flag", true);
  host.object()->setVariable("_count", 7);
  host.object()->setVariable("_frame", makeRect(1, 2, 3, 4));
  host.object()->setVariable("_child", child);
  host.send("setTitle:", "T");

  EXPECT_EQ(host.safeValueForKey("name").stringOr(), "host") << "a key naming a method runs it";
  EXPECT_EQ(host.safeStringForKey("_label").stringOr(), "outer");
  EXPECT_EQ(host.safeStringForKey("title").stringOr(), "T");
  EXPECT_EQ(host.safeValueForKeyPath("_child._label").stringOr(), "inner");
  // The child's own "_child" was never set, so the path meets nil halfway and stays nil to the
  // end.
  EXPECT_TRUE(host.safeValueForKeyPath("_child._child._label").isNil());
  EXPECT_TRUE(host.safeBoolForKey("_flag"));
  EXPECT_EQ(host.safeIntegerForKey("count"), 7) << "the _key instance variable answers for key";
  EXPECT_EQ(host.safeZRRectForKey("_frame"), makeRect(1, 2, 3, 4));

  // Missing or mistyped: nil, 0, NO or an empty record, never a failure.
  EXPECT_TRUE(host.safeValueForKey("missing").isNil());
  // Readers check the kind and do not parse or format: the text "outer" gives 0 here, and the
  // number 7 is not turned into a string below.
  EXPECT_EQ(host.safeIntegerForKey("_label"), 0);
  EXPECT_FALSE(host.safeBoolForKey("_label"));
  EXPECT_TRUE(host.safeStringForKey("_count").isNil());
  EXPECT_TRUE(host.safeArrayForKey("_label").isNil());
  EXPECT_EQ(host.safeZRRectForKey("_count"), ZRRect{});
  // Host does have this method, but one that takes arguments cannot be run by a key read.
  EXPECT_TRUE(host.safeValueForKey("sum:and:").isNil());
  EXPECT_TRUE(Value().safeValueForKeyPath("a.b").isNil());
}

TEST(ObjectModel, SafeReadersAndSafeBlocksKeepHostFailuresInside) {
  ScopedRuntime rt;
  // The last three methods throw an int, a string and a double, none of which derives from
  // std::exception, so a handler for that base class alone would let them through.
  ClassBuilder("Thrower")
      .method("boom", "object()", [](Call&) -> Value { throw Exception("host failure"); })
      .method("number", "object()", [](Call&) -> Value { throw 42; })
      .method("text", "object()", [](Call&) -> Value { throw std::string("not an exception class"); })
      .method("count", "int64()", [](Call&) -> Value { throw 1.5; });
  Value thrower = make("Thrower");
  for (const char* key : {"boom", "number", "text"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(thrower.safeValueForKey(key).isNil());
    // The block reports false when something was thrown inside it, and true when it ran to its
    // end.
    EXPECT_FALSE(AXPerformSafeBlock([&] { thrower.send(key); }));
  }
  EXPECT_EQ(thrower.safeIntegerForKey("count"), 0);
  // The first step of the path throws; it counts as nil, and the remaining step then reads from
  // nil.
  EXPECT_TRUE(thrower.safeValueForKeyPath("number.length").isNil());
  // The runtime is strict here, so the unknown selector throws, and the block contains that as
  // well.
  EXPECT_FALSE(AXPerformSafeBlock([&] { thrower.send("absent"); }));
  EXPECT_TRUE(AXPerformSafeBlock([] {}));
}

TEST(ObjectModel, ObjectsMadeOnSeveralThreadsAreAllLive) {
  ScopedRuntime rt;
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::vector<Value>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Every thread appends to its own inner list, and the outer one has its full size
      // beforehand, so the lists need no lock. What is shared is the runtime's record of live
      // objects.
      for (int i = 0; i < kEach; ++i) made[t].push_back(make("QNObject"));
    });
  // The result is not used; the point is to read the record while the other threads add to it.
  for (int i = 0; i < 50; ++i) rt->liveObjects();  // the main thread reads meanwhile
  for (std::thread& thread : threads) thread.join();
  // Raw addresses are enough to compare by, because the lists above still hold all 8000 objects
  // and no address can be used again.
  std::set<const Object*> live;
  for (const Ref& object : rt->liveObjects()) live.insert(object.get());
  for (const auto& list : made)
    for (const Value& object : list) EXPECT_EQ(live.count(object.object().get()), 1u);
}

TEST(ObjectModel, CastsAnswerTheObjectOnlyWhenOfTheExpectedKind) {
  ScopedRuntime rt;
  defineHost();
  rt->defineProtocol("Greeter");
  ClassBuilder("Polite", "Base").protocol("Greeter");
  Value host = make("Host");
  // A subclass instance passes for its superclass; the next check shows that a sibling class does
  // not.
  EXPECT_FALSE(__VLAccessibilityCastAsClass("Base", host).isNil());
  EXPECT_TRUE(__VLAccessibilityCastAsClass("Polite", host).isNil());
  EXPECT_TRUE(__VLAccessibilityCastAsClass("QNArray", Value("text")).isNil());
  // Text is no object reference, yet it passes the cast because strings answer kind checks as
  // QNString.
  EXPECT_FALSE(__VLAccessibilityCastAsClass("QNString", Value("text")).isNil());
  EXPECT_FALSE(__VLAccessibilitySafeClass("QNMutableArray", makeMutableArray()).isNil());
  EXPECT_FALSE(__VLAccessibilityCastAsProtocol("Greeter", make("Polite")).isNil());
  EXPECT_TRUE(__VLAccessibilityCastAsProtocol("Greeter", host).isNil());
  EXPECT_TRUE(AXSafeClassFromString("Nowhere").isNil());
}

TEST(ObjectModel, AssignedValuesReadNilOnceTheirObjectIsGone) {
  ScopedRuntime rt;
  defineHost();
  Value host = make("Host");
  Value target = make("Base");
  // An assigned value is not kept alive by the host, so the local variable remains the one thing
  // holding the target.
  _accessibilitySetAssignedValue(host, target, "AXDelegate");
  // No variable holds this object; it lives on through the retained entry alone.
  _accessibilitySetRetainedValue(host, make("Base"), "AXKept");
  _accessibilitySetBoolValue(host, true, "AXFlag");
  EXPECT_TRUE(_accessibilityValueForKey(host, "AXDelegate").isEqual(target));
  target = Value();
  EXPECT_TRUE(_accessibilityValueForKey(host, "AXDelegate").isNil());
  EXPECT_FALSE(_accessibilityValueForKey(host, "AXKept").isNil()) << "retained values keep their object";
  EXPECT_TRUE(_accessibilityBoolValueForKey(host, "AXFlag"));
  // After removal the flag reads NO, the same as one that was never set.
  _accessibilityRemoveValueForKey(host, "AXFlag");
  EXPECT_FALSE(_accessibilityBoolValueForKey(host, "AXFlag"));

  // The address serves as the key and the value is never read. It is static so that the address
  // stays valid and unique for as long as the association may be looked up.
  static const char kKey = 0;
  __VLAccessibilitySetAssociatedZRFloat(host, &kKey, 2.5);
  EXPECT_EQ(__VLAccessibilityGetAssociatedZRFloat(host, &kKey), 2.5);
  // Associations belong to one object: a different Host has nothing under this key and reads 0.
  EXPECT_EQ(__VLAccessibilityGetAssociatedInteger(make("Host"), &kKey), 0);
}

TEST(ObjectModel, WeakInstanceVariablesAndBlocksDoNotKeepObjects) {
  ScopedRuntime rt;
  ClassBuilder("Node").weakVariable("_parent").variable("_children", "QNMutableArray");
  Value parent = make("Node");
  Value child = make("Node");
  child.object()->setVariable("_parent", parent);
  std::weak_ptr<Object> watch = parent.object();
  // The block captures a weak reference, since a strong one would keep the parent alive. Once the
  // parent is gone, lock() gives a null reference, which Value turns into nil.
  Value block = makeBlock([weak = WeakRef(parent.object())](const Args&) -> Value { return Value(weak.lock()); });
  EXPECT_TRUE(invokeBlock(block).isEqual(parent));
  // Releases the last strong reference. Had the child's variable or the block kept one, the watch
  // below would not have expired.
  parent = Value();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(child.object()->variable("_parent").isNil());
  EXPECT_TRUE(invokeBlock(block).isNil());
}

TEST(ObjectModel, SignaturesNameTheResultAndArgumentTypes) {
  // The first type listed is the result, followed by the arguments. Blanks around a type are
  // dropped, the one inside "struct ZRRect" stays, and commas within the parentheses of a struct
  // do not split it.
  const struct {
    const char* text;
    std::vector<std::string> types;  // empty: malformed
  } cases[] = {
      {"void()", {"void"}},
      {"bool(object, bool)", {"bool", "object", "bool"}},
      {" object ( struct ZRRect ,block ) ", {"object", "struct ZRRect", "block"}},
      {"void(object, struct(int64, int32, uint32, int64))", {"void", "object", "struct(int64, int32, uint32, int64)"}},
      {"void", {}},
      {"void(object", {}},
      {"void(,)", {}},
      {"void(object,)", {}},
      {"thing()", {}},
      {"void(QNString)", {}},
      {"struct()", {}},
      {"v@", {}},
  };
  // An empty list selects the check for a throw. Parsing runs here before any runtime is opened.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.types.empty()) {
      EXPECT_THROW(parseSignature(c.text), Exception);
    } else {
      EXPECT_EQ(parseSignature(c.text), c.types);
    }
  }
  ScopedRuntime rt;
  // "take:" has one colon while the signature lists no argument, and the mismatch is reported when
  // the method is defined, not when it is called.
  EXPECT_THROW(ClassBuilder("Odd").method("take:", "void()", [](Call&) -> Value { return {}; }), Exception)
      << "one argument type per colon";
}

TEST(ObjectModel, ValuesCompareAndConvertLikeTheRuntimesValueClasses) {
  ScopedRuntime rt;
  // The two values hold different kinds, a signed integer and a double, and are compared by
  // number.
  EXPECT_TRUE(Value(3).isEqual(Value(3.0)));
  EXPECT_TRUE(Value("a").isKindOfClass("QNString"));
  EXPECT_TRUE(Value(true).isKindOfClass("QNNumber"));
  EXPECT_TRUE(Value(makeRect(0, 0, 1, 1)).isKindOfClass("QNValue"));
  EXPECT_EQ(Value(makeRect(1, 2, 3, 4)).send("rectValue").rectValue(), makeRect(1, 2, 3, 4));
  // An array and a mutable array are equal when their items are, in spite of the different
  // classes.
  EXPECT_TRUE(makeArray({1, "x"}).isEqual(makeMutableArray({1, "x"})));
  EXPECT_FALSE(makeArray({1}).isEqual(makeArray({2})));
  EXPECT_EQ(makeArray({1, 2}).send("count").unsignedValue(), 2u);
  // Negative insets grow the rectangle on both sides: the width becomes 100 + 2 * 10 = 120 and the
  // height 50 + 2 * 5 = 60, with the centre still at (50, 25).
  EXPECT_EQ(insetRect(makeRect(0, 0, 100, 50), -10, -5), makeRect(-10, -5, 120, 60));
  EXPECT_EQ(Value::selector("scrollToItem:animated:").description(), "<selector scrollToItem:animated:>");
}

}  // namespace
