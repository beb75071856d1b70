#pragma once

// A fake control-panel process for the control-panel plug-ins' tests: the
// toolkit classes of the control panel (module buttons, round buttons,
// sliders, menus) declared as the plug-ins' host tables describe them, with
// just enough behaviour to drive the overrides.
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

#include <string>
#include <string_view>

namespace quickdeck_test {

using namespace ax;

// Options for hosts that lack a relation the plug-ins rely on.
struct HostOptions {
  std::string toggleBase = "YTUIButtonModuleViewController";
};

inline Value stored(Call& c, const char* key) { return c.selfObject()->variable(key); }

inline void defineToolkitHost(const HostOptions& options = {}) {
  ClassBuilder("YTUIModuleHighlightView", "VLView").method("_continuousCornerRadius", "double()",
                                                          [](Call&) -> Value { return 20.0; });
  ClassBuilder("YTUIButtonModuleView", "VLControl").variable("_highlightedBackgroundView", "VLView");
  ClassBuilder("YTUIButtonModuleViewController", "VLViewController")
      .variable("_buttonModuleView", "YTUIButtonModuleView")
      .property("expanded", "bool", "isExpanded")
      .method("loadView", "void()", [](Call& c) -> Value {
        Value root = vl::makeView("VLView", makeRect(20, 100, 70, 70));
        Value button = vl::makeView("YTUIButtonModuleView", makeRect(0, 0, 70, 70));
        Value highlight = vl::makeView("YTUIModuleHighlightView", makeRect(0, 0, 70, 70));
        vl::addSubview(button, highlight);
        vl::addSubview(root, button);
        button.object()->setVariable("_highlightedBackgroundView", highlight);
        c.selfObject()->setVariable("_buttonModuleView", button);
        c.self().send("setView:", root);
        return {};
      })
      .method("buttonView", "object()", [](Call& c) -> Value { return stored(c, "_buttonModuleView"); });
  ClassBuilder("YTUIToggleViewController", options.toggleBase).property("module", "object");
  ClassBuilder("YTUIMenuModuleViewController", "YTUIButtonModuleViewController")
      .variable("_menuItemsContainer", "VLStackView")
      .variable("_titleLabel", "VLLabel")
      .property("shouldBeginTransitionToExpandedContentModule", "bool");
  ClassBuilder("YTUIAppLauncherViewController", "YTUIMenuModuleViewController").property("module", "object");
  ClassBuilder("LQFApplication")
      .property("staticApplicationShortcutItems", "QNArray")
      .property("dynamicApplicationShortcutItems", "QNArray");
  ClassBuilder("YTUIAppLauncherModule")
      .property("displayName", "object")
      .property("applicationIdentifier", "object")
      .variable("_application", "LQFApplication")
      .property("supportsApplicationShortcuts", "bool");

  ClassBuilder("YTUIRoundButton", "VLControl");
  ClassBuilder("YTUILabeledRoundButton", "VLView")
      .property("title", "object")
      .property("titleLabel", "VLLabel")
      .property("subtitleLabel", "VLLabel")
      .property("buttonView", "YTUIRoundButton")
      .property("labelsVisible", "bool")
      .method("initWithGlyphImage:highlightColor:", "object(object, object)", [](Call& c) -> Value {
        Value self = c.self().send("initWithFrame:", makeRect(0, 0, 80, 110));
        Value button = vl::makeView("YTUIRoundButton", makeRect(5, 0, 70, 70));
        Value title = vl::makeView("VLLabel", makeRect(0, 75, 80, 15));
        Value subtitle = vl::makeView("VLLabel", makeRect(0, 92, 80, 15));
        for (const Value& v : {button, title, subtitle}) vl::addSubview(self, v);
        self.send("setButtonView:", button);
        self.send("setTitleLabel:", title);
        self.send("setSubtitleLabel:", subtitle);
        return self;
      });
  ClassBuilder("YTUILabeledRoundButtonViewController", "VLViewController")
      .property("subtitle", "object")
      .property("buttonContainer", "YTUILabeledRoundButton")
      .variable("_labelsVisible", "bool")
      .method("loadView", "void()", [](Call& c) -> Value {
        Value container = alloc("YTUILabeledRoundButton").send("initWithGlyphImage:highlightColor:", Value(), Value());
        container.send("setFrame:", makeRect(200, 300, 80, 110));
        c.self().send("setButtonContainer:", container);
        c.self().send("setView:", container);
        return {};
      })
      .method("button", "object()", [](Call& c) -> Value { return c.self().send("buttonContainer").send("buttonView"); })
      .method("title", "object()", [](Call& c) -> Value { return c.self().send("buttonContainer").send("title"); })
      .method("setTitle:", "void(object)", [](Call& c) -> Value {
        c.self().send("view");
        c.self().send("buttonContainer").send("setTitle:", c.arg(0));
        return {};
      });

  ClassBuilder("TQUIEmojiLabelView", "VLLabel");
  ClassBuilder("YTUIMenuModuleItem").property("selected", "bool", "isSelected").property("placeholder", "bool", "isPlaceholder");
  ClassBuilder("YTUIMenuModuleItemView", "VLView")
      .variable("_titleLabel", "TQUIEmojiLabelView")
      .variable("_subtitleLabel", "TQUIEmojiLabelView")
      .property("menuItem", "object");
  ClassBuilder("YTUIMenuModuleStackView", "VLStackView");

  auto tracking = [](ClassBuilder& b) {
    b.variable("_tracked", "int64")
        .method("_continueTrackingWithGestureRecognizer:", "void(object)", [](Call&) -> Value { return {}; })
        .method("_endTrackingWithGestureRecognizer:", "void(object)", [](Call&) -> Value { return {}; });
  };
  ClassBuilder("YTUIBaseSliderView", "VLControl").property("value", "float");
  ClassBuilder continuous("YTUIContinuousSliderView", "YTUIBaseSliderView");
  continuous.variable("_continuousSliderCornerRadius", "double");
  tracking(continuous);
  ClassBuilder stepped("YTUISteppedSliderView", "YTUIBaseSliderView");
  stepped.property("step", "uint64").property("numberOfSteps", "uint64");
  tracking(stepped);
}

// A menu row with its title and subtitle.
inline Value menuRow(const char* title, const char* subtitle, bool selected = false, bool placeholder = false) {
  Value row = vl::makeView("YTUIMenuModuleItemView", makeRect(0, 0, 300, 44));
  Value t = vl::makeView("TQUIEmojiLabelView", makeRect(10, 0, 200, 22));
  Value s = vl::makeView("TQUIEmojiLabelView", makeRect(10, 22, 200, 22));
  t.send("setText:", title);
  s.send("setText:", subtitle);
  vl::addSubview(row, t);
  vl::addSubview(row, s);
  row.object()->setVariable("_titleLabel", t);
  row.object()->setVariable("_subtitleLabel", s);
  Value item = make("YTUIMenuModuleItem");
  item.send("setSelected:", selected);
  item.send("setPlaceholder:", placeholder);
  row.send("setMenuItem:", item);
  return row;
}

// A menu module controller of the class with a stack of rows.
inline Value menuModule(std::string_view cls, const std::vector<Value>& rows) {
  Value controller = make(cls);
  Value stack = vl::makeView("YTUIMenuModuleStackView", makeRect(0, 80, 300, 200));
  for (const Value& row : rows) stack.send("addArrangedSubview:", row);
  controller.object()->setVariable("_menuItemsContainer", stack);
  controller.object()->setVariable("_titleLabel", vl::makeView("VLLabel", makeRect(20, 60, 200, 20)));
  controller.send("view");
  return controller;
}

// The module button (the view that carries the attribute blocks).
inline Value moduleButton(const Value& controller) { return controller.object()->variable("_buttonModuleView"); }

inline std::vector<uint64_t> sentEvents(const Value& control) {
  std::vector<uint64_t> events;
  for (const Value& v : arrayItems(control.send("sentControlEvents"))) events.push_back(v.unsignedValue());
  return events;
}

}  // namespace quickdeck_test
