// The navigation controller over the document picker: the list-mode toggle
// labelled, the screen reader's view refreshed after a mode toggle and each
// search-bar event, and the document list marked while the search bar is
// being edited. Main thread.
#include "accessibility/Remotefiles/Remotefiles.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kNavController = "NavController";

// The table or collection view of the picker's current document list; nil
// for another kind of list (or a class the host lacks).
Value documentListView(const Value& navController) {
  const Value listController = navController.safeValueForKey("getTopDocumentListController");
  const Value child = __VLAccessibilityCastAsClass(
      "VLViewController",
      listController.safeValueForKey("_containerViewController").safeValueForKey("_childViewController"));
  // Classes the host lacks match nothing.
  if (child.isKindOfClass("_VLDocumentPickerDocumentCollectionViewController"))
    return child.safeValueForKey("collectionView");
  if (child.isKindOfClass("_VLDocumentPickerDocumentTableViewController")) return child.safeValueForKey("tableView");
  return {};
}

void layoutChanged() { vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value()); }

AX_PLUGIN_CLASSES(registerNavController) {
  SafeCategoryBuilder("NavControllerAccessibility", kNavController)
      .validations([](ValidationManager& m) {
        m.validateClass("_VLDocumentListController");
        m.validateClassHasInstanceVariable("_VLDocumentListController", "_containerViewController",
                                           "_VLDocumentPickerContainerViewController");
        m.validateClassHasInstanceMethod("_VLDocumentPickerContainerViewController", "sortView", {"object", nullptr});
        m.validateClassHasInstanceMethod("_VLDocumentPickerSortOrderView", "listModeToggle", {"object", nullptr});
        m.validateClassHasInstanceMethod(kNavController, "getTopDocumentListController", {"object", nullptr});
      })
      .method("configureToolbar:", "void(object)", [](Call& c) -> Value {
        c.super();
        c.arg(0)
            .safeValueForKey("_containerViewController")
            .safeValueForKey("sortView")
            .safeValueForKey("listModeToggle")
            .send("setAccessibilityLabel:", remotefiles::localized("listmode.label"));
        return {};
      })
      .method("togglePickerMode:", "void(object)", [](Call& c) -> Value {
        c.super();
        layoutChanged();
        return {};
      })
      .method("searchBarTextDidBeginEditing:", "void(object)", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.super(); });
        layoutChanged();
        _accessibilitySetRetainedValue(documentListView(c.self()), true, _AXTableOrCollectionViewHideElementsKey);
        return {};
      })
      .method("searchBarTextDidEndEditing:", "void(object)", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.super(); });
        layoutChanged();
        _accessibilitySetRetainedValue(documentListView(c.self()), Value(), _AXTableOrCollectionViewHideElementsKey);
        return {};
      })
      .method("searchBar:textDidChange:", "void(object, object)", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.super(); });
        layoutChanged();
        return {};
      });
}

}  // namespace
