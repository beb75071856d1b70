// The view classes of the toolkit and their geometry.
#include "platform/viewloom/Internal.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"

namespace vl {

using ax::Attribute;
using ax::Call;
using ax::ClassBuilder;
using ax::ZRPoint;
using ax::ZRRect;

namespace {

// The offset of the view's bounds origin on screen.
ZRPoint screenOrigin(const Value& view) {
  ZRPoint p{0, 0};
  for (Value v = view; !v.isNil(); v = v.send("superview")) {
    const ZRRect frame = v.send("frame").rectValue();
    const ZRPoint bounds = v.send("bounds").rectValue().origin;
    p.x += frame.origin.x - bounds.x;
    p.y += frame.origin.y - bounds.y;
  }
  return p;
}

Value makeSubview(std::string_view className) { return makeView(className, {}); }

}  // namespace

ZRRect convertRectToScreen(const Value& view, const ZRRect& rect) {
  if (view.isNil()) return rect;
  const ZRPoint o = screenOrigin(view);
  return ax::makeRect(rect.origin.x + o.x, rect.origin.y + o.y, rect.size.width, rect.size.height);
}

ZRRect convertRectFromScreen(const Value& view, const ZRRect& rect) {
  if (view.isNil()) return rect;
  const ZRPoint o = screenOrigin(view);
  return ax::makeRect(rect.origin.x - o.x, rect.origin.y - o.y, rect.size.width, rect.size.height);
}

ZRRect VLAccessibilityConvertFrameToScreenCoordinates(const ZRRect& rect, const Value& view) {
  return convertRectToScreen(view, rect);
}

Value makeView(std::string_view className, const ZRRect& frame) {
  return ax::make(className, "initWithFrame:", {Value(frame)});
}

void addSubview(const Value& superview, const Value& view) { superview.send("addSubview:", view); }

void registerViewClasses(ax::Runtime&) {
  ClassBuilder("VLResponder");
  ClassBuilder("VLView", "VLResponder")
      .property("frame", ax::types::kRect)
      .property("boundsOrigin", ax::types::kPoint)
      .property("hidden", "bool", "isHidden")
      .property("alpha", "double")
      .property("tag", "int64")
      .weakVariable("_superview", "VLView")
      .variable("_subviews", "QNMutableArray")
      .weakVariable("_viewController", "VLViewController")
      .method("init", "object()", [](Call& c) -> Value { return c.self().send("initWithFrame:", ZRRect{}); })
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        c.self().send("setFrame:", c.arg(0));
        c.self().send("setAlpha:", 1.0);
        c.selfObject()->setVariable("_subviews", ax::makeMutableArray());
        return c.self();
      })
      .method("bounds", "struct ZRRect()", [](Call& c) -> Value {
        const ZRRect frame = c.self().send("frame").rectValue();
        return ZRRect{c.self().send("boundsOrigin").pointValue(), frame.size};
      })
      .method("superview", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_superview"); })
      .method("subviews", "object()", [](Call& c) -> Value {
        return ax::makeArray(ax::arrayItems(c.selfObject()->variable("_subviews")));
      })
      .method("addSubview:", "void(object)", [](Call& c) -> Value {
        const Value view = c.arg(0);
        if (view.isNil() || view.isEqual(c.self())) return {};
        view.send("removeFromSuperview");
        Value subviews = c.selfObject()->variable("_subviews");
        if (subviews.isNil()) {
          subviews = ax::makeMutableArray();
          c.selfObject()->setVariable("_subviews", subviews);
        }
        subviews.send("addObject:", view);
        view.object()->setVariable("_superview", c.self());
        return {};
      })
      .method("removeFromSuperview", "void()", [](Call& c) -> Value {
        const Value superview = c.selfObject()->variable("_superview");
        if (superview.isNil()) return {};
        const Value keep = c.self();  // the array may hold the last reference
        superview.object()->variable("_subviews").send("removeObject:", keep);
        keep.object()->setVariable("_superview", Value());
        return {};
      })
      .method("window", "object()", [](Call& c) -> Value {
        Value v = c.self();
        while (!v.send("superview").isNil()) v = v.send("superview");
        return v;
      })
      .method("convertRect:toView:", "struct ZRRect(struct ZRRect, object)", [](Call& c) -> Value {
        return convertRectFromScreen(c.arg(1), convertRectToScreen(c.self(), c.arg(0).rectValue()));
      })
      .method("convertRect:fromView:", "struct ZRRect(struct ZRRect, object)", [](Call& c) -> Value {
        return convertRectFromScreen(c.self(), convertRectToScreen(c.arg(1), c.arg(0).rectValue()));
      })
      .method("convertPoint:fromView:", "struct ZRPoint(struct ZRPoint, object)", [](Call& c) -> Value {
        const ax::ZRPoint p = c.arg(0).pointValue();
        const ZRRect r = convertRectFromScreen(c.self(), convertRectToScreen(c.arg(1), ax::makeRect(p.x, p.y, 0, 0)));
        return r.origin;
      })
      // Inside the bounds (the event is not used).
      .method("pointInside:withEvent:", "bool(struct ZRPoint, object)", [](Call& c) -> Value {
        const ax::ZRPoint p = c.arg(0).pointValue();
        const ZRRect b = c.self().send("bounds").rectValue();
        return p.x >= b.minX() && p.x < b.maxX() && p.y >= b.minY() && p.y < b.maxY();
      })
      .method("layoutSubviews", "void()", [](Call&) -> Value { return {}; })
      .method("setNeedsLayout", "void()", [](Call&) -> Value { return {}; })
      .method("layoutIfNeeded", "void()", [](Call& c) -> Value { return c.self().send("layoutSubviews"); })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Frame,
                          [&] { return Value(convertRectToScreen(c.self(), c.self().send("bounds").rectValue())); });
      })
      .method("_accessibilityViewIsVisible", "bool()", [](Call& c) -> Value {
        for (Value v = c.self(); !v.isNil(); v = v.send("superview"))
          if (v.send("isHidden").boolValue() || v.send("alpha").doubleValue() <= 0) return false;
        return true;
      })
      .method("_accessibilityViewController", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_viewController"); })
      // The first of the view's ancestors (the view itself first when asked)
      // for which the block answers YES.
      .method("_accessibilityFindAncestor:startWithSelf:", "object(block, bool)", [](Call& c) -> Value {
        Value v = c.arg(1).boolValue() ? c.self() : c.self().send("superview");
        for (; !v.isNil(); v = v.send("superview"))
          if (ax::invokeBlock(c.arg(0), {v}).boolValue()) return v;
        return {};
      })
      // The first descendant, depth first in subview order, for which the
      // block answers YES.
      .method("_accessibilityFindSubviewDescendant:", "object(block)", [](Call& c) -> Value {
        std::function<Value(const Value&)> search = [&](const Value& view) -> Value {
          for (const Value& sub : ax::arrayItems(view.send("subviews"))) {
            if (ax::invokeBlock(c.arg(0), {sub}).boolValue()) return sub;
            if (Value found = search(sub); !found.isNil()) return found;
          }
          return {};
        };
        return search(c.self());
      })
      // The view whose scroll view scrolls this one into view: by default
      // the superview.
      .method("_accessibilityParentForFindingScrollParent", "object()", [](Call& c) -> Value { return c.self().send("superview"); })
      // Scrolls the nearest scroll parent so that the view is visible;
      // answers whether there was one.
      .method("_accessibilityScrollToVisible", "bool()", [](Call& c) -> Value {
        Value scroll = c.self().send("_accessibilityParentForFindingScrollParent");
        while (!scroll.isNil() && !scroll.isKindOfClass("VLScrollView"))
          scroll = scroll.send("_accessibilityParentForFindingScrollParent");
        if (scroll.isNil()) return false;
        scroll.send("scrollRectToVisible:animated:", c.self().send("convertRect:toView:", c.self().send("bounds"), scroll),
                    false);
        return true;
      })
      // The window that holds the view (its topmost superview here).
      .method("_accessibilityWindow", "object()", [](Call& c) -> Value { return c.self().send("window"); })
      // From a window's coordinates (nil: the screen's) into the view's.
      .method("convertRect:fromWindow:", "struct ZRRect(struct ZRRect, object)", [](Call& c) -> Value {
        return convertRectFromScreen(c.self(), convertRectToScreen(c.arg(1), c.arg(0).rectValue()));
      });

  ClassBuilder("VLLabel", "VLView")
      .property("text", "object")
      .property("font", "object")
      .property("textColor", "object")
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return explicitOr(c, Attribute::IsElement, [] { return Value(true); }); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Label, [&] { return c.self().send("text"); });
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [] { return Value(VLAccessibilityTraitStaticText); });
      });

  ClassBuilder("VLImage")
      .property("size", ax::types::kSize)
      .property("name", "object")
      .classMethod("imageNamed:", "object(object)", [](Call& c) -> Value {
        Value image = ax::make("VLImage");
        image.send("setName:", c.arg(0));
        return image;
      });
  ClassBuilder("VLImageView", "VLView")
      .property("image", "object")
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [] { return Value(VLAccessibilityTraitImage); });
      });

  auto controlTraits = [](const Value& self) -> uint64_t {
    uint64_t traits = 0;
    if (!self.send("isEnabled").boolValue()) traits |= VLAccessibilityTraitNotEnabled;
    if (self.send("isSelected").boolValue()) traits |= VLAccessibilityTraitSelected;
    return traits;
  };
  ClassBuilder("VLControl", "VLView")
      .property("enabled", "bool", "isEnabled")
      .property("selected", "bool", "isSelected")
      .property("highlighted", "bool", "isHighlighted")
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value self = c.super();
        self.send("setEnabled:", true);
        return self;
      })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return explicitOr(c, Attribute::IsElement, [] { return Value(true); }); })
      .method("accessibilityTraits", "uint64()", [controlTraits](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [&] { return Value(controlTraits(c.self())); });
      });

  ClassBuilder("VLButton", "VLControl")
      .property("titleLabel", "VLLabel", {}, true)
      .property("imageView", "VLImageView", {}, true)
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value self = c.super();
        Value title = makeSubview("VLLabel");
        Value image = makeSubview("VLImageView");
        self.object()->setVariable("_titleLabel", title);
        self.object()->setVariable("_imageView", image);
        self.send("addSubview:", image);
        self.send("addSubview:", title);
        return self;
      })
      .method("setTitle:forState:", "void(object, uint64)", [](Call& c) -> Value {
        c.self().send("titleLabel").send("setText:", c.arg(0));
        return {};
      })
      .method("currentTitle", "object()", [](Call& c) -> Value { return c.self().send("titleLabel").send("text"); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Label, [&] { return c.self().send("currentTitle"); });
      })
      .method("accessibilityTraits", "uint64()", [controlTraits](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits,
                          [&] { return Value(VLAccessibilityTraitButton | controlTraits(c.self())); });
      });

  ClassBuilder("VLScrollView", "VLView")
      .property("contentSize", ax::types::kSize)
      .property("contentInset", ax::types::kInsets)
      // The part of the scroll view that content is not covered in, as
      // assistive technologies are told by the host.
      .variable("_accessibilityVisibleContentInset", ax::types::kInsets)
      .method("contentOffset", "struct ZRPoint()", [](Call& c) -> Value { return c.self().send("boundsOrigin"); })
      .method("setContentOffset:", "void(struct ZRPoint)", [](Call& c) -> Value {
        return c.self().send("setBoundsOrigin:", c.arg(0));
      })
      // Moves the offset the least so that the rectangle (in the scroll
      // view's coordinates) is visible; animation is not modelled.
      .method("scrollRectToVisible:animated:", "void(struct ZRRect, bool)", [](Call& c) -> Value {
        const ZRRect rect = c.arg(0).rectValue();
        const ZRRect visible = c.self().send("bounds").rectValue();
        ZRPoint offset = visible.origin;
        if (rect.minY() < visible.minY()) offset.y = rect.minY();
        else if (rect.maxY() > visible.maxY()) offset.y = rect.maxY() - visible.size.height;
        if (rect.minX() < visible.minX()) offset.x = rect.minX();
        else if (rect.maxX() > visible.maxX()) offset.x = rect.maxX() - visible.size.width;
        c.self().send("setContentOffset:", offset);
        return {};
      })
      .method("_accessibilityVisibleContentInset", "struct VLEdgeInsets()", [](Call& c) -> Value {
        return Value(c.selfObject()->variable("_accessibilityVisibleContentInset").insetsValue());
      })
      .method("_accessibilitySetVisibleContentInset:", "void(struct VLEdgeInsets)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_accessibilityVisibleContentInset", Value(c.arg(0).insetsValue()));
        return {};
      });
  ClassBuilder("VLTableView", "VLScrollView")
      .property("visibleCells", "QNArray")
      .property("tableHeaderView", "VLView")
      .weakProperty("dataSource")
      .weakProperty("delegate")
      // Header views that assistive technologies read before the rows.
      .method("_accessibilitySupplementaryHeaderViews", "object()", [](Call& c) -> Value {
        const Value header = c.self().send("tableHeaderView");
        return header.isNil() ? Value() : ax::makeArray({header});
      });
  ClassBuilder("VLCollectionView", "VLScrollView")
      .property("visibleCells", "QNArray")
      .weakProperty("dataSource")
      .weakProperty("delegate")
      .method("_accessibilityContentInset", "struct VLEdgeInsets()",
              [](Call& c) -> Value { return Value(c.self().send("contentInset").insetsValue()); })
      // Items that assistive technologies visit besides the cells.
      .method("_accessibilityOtherCollectionViewItems", "object()", [](Call&) -> Value { return ax::makeArray(); })
      .method("_accessibilityOpaqueElementScrollsContentIntoView", "bool()", [](Call&) -> Value { return false; });

  auto cellLabel = [](Call& c) -> Value {
    return explicitOr(c, Attribute::Label, [&] {
      return ax::__VLAXStringForVariables({c.self().send("textLabel").send("text"),
                                           c.self().send("detailTextLabel").send("text")});
    });
  };
  ClassBuilder("VLTableViewCell", "VLView")
      .property("reuseIdentifier", "object")
      .property("textLabel", "VLLabel", {}, true)
      .property("detailTextLabel", "VLLabel", {}, true)
      .property("imageView", "VLImageView", {}, true)
      .property("contentView", "VLView", {}, true)
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value self = c.super();
        Value content = makeSubview("VLView");
        self.send("addSubview:", content);
        self.object()->setVariable("_contentView", content);
        for (const char* part : {"_imageView", "_textLabel", "_detailTextLabel"}) {
          Value sub = makeSubview(std::string_view(part) == "_imageView" ? "VLImageView" : "VLLabel");
          content.send("addSubview:", sub);
          self.object()->setVariable(part, sub);
        }
        return self;
      })
      .method("initWithStyle:reuseIdentifier:", "object(int64, object)", [](Call& c) -> Value {
        Value self = c.self().send("initWithFrame:", ZRRect{});
        self.send("setReuseIdentifier:", c.arg(1));
        return self;
      })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return explicitOr(c, Attribute::IsElement, [] { return Value(true); }); })
      .method("accessibilityLabel", "object()", cellLabel);
  ClassBuilder("VLCollectionViewCell", "VLView")
      .property("reuseIdentifier", "object")
      .property("contentView", "VLView", {}, true)
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value self = c.super();
        Value content = makeSubview("VLView");
        self.send("addSubview:", content);
        self.object()->setVariable("_contentView", content);
        return self;
      });

  ClassBuilder("VLLayoutGuide").property("length", ax::types::kZRFloat);
  auto layoutGuide = [](Call& c, const char* variable) -> Value {
    Value guide = c.selfObject()->variable(variable);
    if (guide.isNil()) {
      guide = ax::make("VLLayoutGuide");
      c.selfObject()->setVariable(variable, guide);
    }
    return guide;
  };
  ClassBuilder("VLViewController", "VLResponder")
      .property("title", "object")
      .variable("_view", "VLView")
      .variable("_topLayoutGuide", "VLLayoutGuide")
      .variable("_bottomLayoutGuide", "VLLayoutGuide")
      // The bars' extent over the view (length 0 until the host sets it).
      .method("topLayoutGuide", "object()", [layoutGuide](Call& c) -> Value { return layoutGuide(c, "_topLayoutGuide"); })
      .method("bottomLayoutGuide", "object()",
              [layoutGuide](Call& c) -> Value { return layoutGuide(c, "_bottomLayoutGuide"); })
      .method("loadView", "void()", [](Call& c) -> Value {
        c.selfObject()->setVariable("_view", makeSubview("VLView"));
        return {};
      })
      .method("isViewLoaded", "bool()", [](Call& c) -> Value { return !c.selfObject()->variable("_view").isNil(); })
      .method("view", "object()", [](Call& c) -> Value {
        if (c.selfObject()->variable("_view").isNil()) {
          c.self().send("loadView");
          Value view = c.selfObject()->variable("_view");
          if (!view.isNil()) view.object()->setVariable("_viewController", c.self());
          c.self().send("viewDidLoad");
        }
        return c.selfObject()->variable("_view");
      })
      .method("setView:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_view", c.arg(0));
        if (c.arg(0).isObject() && c.arg(0).object()->hasVariable("_viewController"))
          c.arg(0).object()->setVariable("_viewController", c.self());
        return {};
      })
      .method("viewDidLoad", "void()", [](Call&) -> Value { return {}; })
      .method("viewWillAppear:", "void(bool)", [](Call&) -> Value { return {}; })
      .method("viewDidAppear:", "void(bool)", [](Call&) -> Value { return {}; });
  ClassBuilder("VLTableViewController", "VLViewController")
      .method("loadView", "void()", [](Call& c) -> Value {
        c.self().send("setView:", makeSubview("VLTableView"));
        return {};
      })
      .method("tableView", "object()", [](Call& c) -> Value {
        Value view = c.self().send("view");
        return view.isKindOfClass("VLTableView") ? view : Value();
      });

  // Index paths of table and collection views.
  auto indexPath = [](const Value& first, const Value& section) {
    Value path = ax::make("QNIndexPath");
    path.object()->setVariable("_row", first.integerValue());
    path.object()->setVariable("_section", section.integerValue());
    return path;
  };
  ClassBuilder("QNIndexPath")
      .variable("_row", ax::types::kInt64)
      .variable("_section", ax::types::kInt64)
      .method("row", "int64()", [](Call& c) -> Value { return c.selfObject()->variable("_row").integerValue(); })
      .method("item", "int64()", [](Call& c) -> Value { return c.selfObject()->variable("_row").integerValue(); })
      .method("section", "int64()", [](Call& c) -> Value { return c.selfObject()->variable("_section").integerValue(); })
      .classMethod("indexPathForRow:inSection:", "object(int64, int64)",
                   [indexPath](Call& c) -> Value { return indexPath(c.arg(0), c.arg(1)); })
      .classMethod("indexPathForItem:inSection:", "object(int64, int64)",
                   [indexPath](Call& c) -> Value { return indexPath(c.arg(0), c.arg(1)); });

  // The application object, one per runtime.
  static const ax::ProcessValue sSharedApplication;
  ClassBuilder("VLApplication", "VLResponder").classMethod("sharedApplication", "object()", [](Call& c) -> Value {
    Value app = sSharedApplication.get();
    if (app.isNil()) {
      app = Value(c.self().classObject()->allocate()).send("init");
      sSharedApplication.set(app);
    }
    return app;
  });

  ClassBuilder("VLColor")
      .property("red", "double")
      .property("green", "double")
      .property("blue", "double")
      .property("alpha", "double")
      .classMethod("colorWithRed:green:blue:alpha:", "object(double, double, double, double)", [](Call& c) -> Value {
        Value color = ax::make("VLColor");
        color.send("setRed:", c.arg(0));
        color.send("setGreen:", c.arg(1));
        color.send("setBlue:", c.arg(2));
        color.send("setAlpha:", c.arg(3));
        return color;
      })
      .classMethod("colorWithHue:saturation:brightness:alpha:", "object(double, double, double, double)",
                   [](Call& c) -> Value {
                     return colorWithHue(c.arg(0).doubleValue(), c.arg(1).doubleValue(), c.arg(2).doubleValue(),
                                         c.arg(3).doubleValue());
                   })
      .method("_luminance", "double()", [](Call& c) -> Value { return colorLuminance(c.self()); })
      .method("_accessibilityColorDescription", "object()",
              [](Call& c) -> Value { return AXColorStringForColor(c.self(), 0); });
  ClassBuilder("VLFont").property("fontName", "object").property("pointSize", "double");
}

void registerClasses(ax::Runtime& runtime) {
  if (runtime.findClass("VLView")) return;
  ax::Runtime* previous = ax::Runtime::install(&runtime);
  registerAccessibilityClasses(runtime);
  registerViewClasses(runtime);
  registerQuickdeckClasses(runtime);
  registerDeviceClasses(runtime);
  registerElementClasses(runtime);
  ax::Runtime::install(previous);
}

void ensureRegistered() { ax::Runtime::addClassProvider(&registerClasses); }

namespace {
// Every runtime made while this library is loaded has the toolkit.
[[maybe_unused]] const bool kRegistered = (ax::Runtime::addClassProvider(&registerClasses), true);
}  // namespace

}  // namespace vl
