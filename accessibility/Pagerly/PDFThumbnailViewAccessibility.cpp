// The thumbnail strip as one adjustable element: its value is the current
// page ("page x of y"), swiping turns one page, activation taps the active
// page icon. Main thread.
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

#include <limits>

namespace pagerly {

namespace {

using namespace ax;

constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

Value thumbnailOf(const Value& self) { return __VLAccessibilitySafeClass("PDFThumbnailView", self); }
Value pdfViewOf(const Value& self) { return thumbnailOf(self).safeValueForKey("PDFView"); }
Value iconsViewOf(const Value& self) { return thumbnailOf(self).safeValueForKey("_iconsView"); }

int64_t pageNumber(const Value& pdfView, const Value& page) {
  const Value document = pdfView.safeValueForKey("document");
  if (document.isNil() || page.isNil()) return kNotFound;
  const Value index = safeSend(document, "indexForPage:", {page});
  return index.isNumber() ? index.integerValue() : kNotFound;
}

void movePage(const Value& self, bool forward) {
  const Value pdfView = pdfViewOf(self);
  if (pageNumber(pdfView, pdfView.safeValueForKey("currentPage")) == kNotFound) return;
  if (!pdfView.safeBoolForKey(forward ? "canGoToNextPage" : "canGoToPreviousPage")) return;
  safeSend(pdfView, forward ? "goToNextPage:" : "goToPreviousPage:", {thumbnailOf(self)});
}

}  // namespace

Value pageDescription(const Value& pdfView, const Value& page) {
  const int64_t number = pageNumber(pdfView, page);
  if (number == kNotFound) return {};
  return localizedFormat("page.x.of.y",
                         {number + 1, pdfView.safeValueForKey("document").safeIntegerForKey("pageCount")});
}

namespace {

AX_PLUGIN_CLASSES(registerThumbnailView) {
  SafeCategoryBuilder("PDFThumbnailViewAccessibility", "PDFThumbnailView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("PDFThumbnailView", "_iconsView", "VLView<PDFThumbnailCollectionViewInterface>");
        m.validateClassIsKindOfClass("PDFIconsView", "VLView");
        m.validateClassHasInstanceVariable("PDFIconsView", "_activeIcon", "PDFPageIconLayer");
        m.validateClassIsKindOfClass("PDFPageIconLayer", "ZQLayer");
        m.validateClassHasInstanceVariable("PDFIconsView", "_icons", "QNMutableArray");
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return !pdfViewOf(c.self()).isNil(); })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value {
                uint64_t traits = c.super().unsignedValue();
                const Value pdfView = pdfViewOf(c.self());
                const Value document = pdfView.safeValueForKey("document");
                if (!document.isNil() && !pdfView.safeValueForKey("currentPage").isNil() &&
                    document.safeIntegerForKey("pageCount") > 1)
                  traits |= vl::VLAccessibilityTraitAdjustable;
                return traits;
              })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value {
                const Value value = c.super();
                if (!value.isNil()) return value;
                const Value pdfView = pdfViewOf(c.self());
                return pageDescription(pdfView, pdfView.safeValueForKey("currentPage"));
              })
      .method("accessibilityIncrement", "void()",
              [](Call& c) -> Value {
                movePage(c.self(), true);
                return {};
              })
      .method("accessibilityDecrement", "void()",
              [](Call& c) -> Value {
                movePage(c.self(), false);
                return {};
              })
      .method("accessibilityActivationPoint", "struct ZRPoint()",
              [](Call& c) -> Value {
                const Value icon = __VLAccessibilitySafeClass("ZQLayer", iconsViewOf(c.self()).safeValueForKey("_activeIcon"));
                if (icon.isNil()) return c.super();
                const ZRRect f = icon.send("accessibilityFrame").rectValue();
                return ZRPoint{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
              })
      .method("accessibilityFrame", "struct ZRRect()",
              [](Call& c) -> Value {
                const Value icons = __VLAccessibilityCastAsClass("VLView", iconsViewOf(c.self()));
                return icons.isNil() ? c.super() : icons.send("accessibilityFrame");
              })
      .method("_accessibilityUserTestingChildren", "object()", [](Call& c) -> Value {
        std::vector<Value> children = arrayItems(superOr(c, Value()));
        const Value iconsView = iconsViewOf(c.self());
        if (!iconsView.isNil())
          for (const Value& icon : arrayItems(__VLAccessibilityCastAsClass("QNArray", iconsView.safeValueForKey("_icons"))))
            children.push_back(icon);
        return makeArray(children);
      });
}

}  // namespace

}  // namespace pagerly
