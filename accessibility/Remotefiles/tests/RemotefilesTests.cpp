#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Apps.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

using namespace ax;

constexpr const char* kMarker = "_AXTableOrCollectionViewIsAccessibilityElementKey";

// The cloud-drive app: a navigation controller over a document list whose
// container shows a table or a collection child, the file information rows
// and thumbnails of items that may still be downloading.
class RemotefilesTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    auto record = [this](const char* what) {
      return [this, what](Call&) -> Value {
        fHost.push_back(what);
        return {};
      };
    };
    ClassBuilder("_VLDocumentPickerSortOrderView", "VLView").property("listModeToggle", "object");
    ClassBuilder("_VLDocumentPickerContainerViewController", "VLViewController")
        .property("sortView", "object")
        .variable("_childViewController", "VLViewController");
    ClassBuilder("_VLDocumentListController", "VLViewController")
        .variable("_containerViewController", "_VLDocumentPickerContainerViewController");
    ClassBuilder("_VLDocumentPickerDocumentCollectionViewController", "VLViewController")
        .property("collectionView", "object");
    ClassBuilder("_VLDocumentPickerDocumentTableViewController", "VLViewController").property("tableView", "object");
    ClassBuilder("NavController", "VLViewController")
        .variable("_topList", "_VLDocumentListController")
        .method("getTopDocumentListController", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_topList"); })
        .method("configureToolbar:", "void(object)", record("toolbar"))
        .method("togglePickerMode:", "void(object)", record("toggle"))
        .method("searchBarTextDidBeginEditing:", "void(object)", [this](Call& c) -> Value {
          fHost.push_back("begin");
          if (c.arg(0).isNil()) throw Exception("no search bar");
          return {};
        })
        .method("searchBarTextDidEndEditing:", "void(object)", record("end"))
        .method("searchBar:textDidChange:", "void(object, object)", [this](Call& c) -> Value {
          fHost.push_back("change " + c.arg(1).stringOr());
          throw Exception("host failure while searching");
        });
    ClassBuilder("FileInfoCell", "VLView")
        .property("nameLabel", "object")
        .property("valueLabel", "object")
        .method("initWithNameAndValue:value:maxLines:", "object(object, object, int64)", [](Call& c) -> Value {
          Value self = c.self().send("initWithFrame:", makeRect(0, 0, 390, 44));
          for (auto [setter, text, x] : {std::tuple{"setNameLabel:", c.arg(0), 10.0}, {"setValueLabel:", c.arg(1), 150.0}}) {
            Value label = vl::makeView("VLLabel", makeRect(x, 10, 120, 24));
            label.send("setText:", text);
            self.send(setter, label);
            vl::addSubview(self, label);
          }
          return self;
        });
    ClassBuilder("ZLItem").property("thumbnail", "object").property("downloaded", "bool", "isDownloaded");
    ClassBuilder("ThumbnailImageView", "VLImageView").property("item", "object");
    ClassBuilder("PreviewDetailsViewController", "VLViewController")
        .variable("_filenameTextField", "VLTextField")
        .method("setupViewsAndConstraints", "void()", record("setup"));
    ClassBuilder("FileInfoStackView", "VLView");
    loadBundle("Remotefiles");
  }

  // A navigation controller whose document list shows the child.
  Value navigationOver(const Value& child, Value* sortView = nullptr) {
    Value container = make("_VLDocumentPickerContainerViewController");
    container.object()->setVariable("_childViewController", child);
    Value sort = vl::makeView("_VLDocumentPickerSortOrderView", makeRect(0, 0, 390, 44));
    sort.send("setListModeToggle:", vl::makeView("VLButton", makeRect(340, 0, 44, 44)));
    container.send("setSortView:", sort);
    if (sortView) *sortView = sort;
    Value list = make("_VLDocumentListController");
    list.object()->setVariable("_containerViewController", container);
    fList = list;
    Value nav = make("NavController");
    nav.object()->setVariable("_topList", list);
    return nav;
  }

  std::vector<std::string> fHost;
  Value fList;
};

TEST_F(RemotefilesTest, TheHostPassesEveryCheckAndTheMarkerKeyIsExported) {
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Remotefiles AX Bundle");
  EXPECT_EQ(manager().passes()[0].installed.size(), 5u);
  EXPECT_TRUE(manager().isInstalled("FileInfoStackViewAccessibility"));

  const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / "Remotefiles.axbundle" /
                    "Remotefiles.so";
  auto key = static_cast<const char* const*>(
      dlsym(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), "_AXTableOrCollectionViewHideElementsKey"));
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(*key, kMarker);
}

TEST_F(RemotefilesTest, TheListModeToggleIsLabelledAndModeTogglesRefreshTheScreen) {
  Value sort;
  Value nav = navigationOver(make("VLViewController"), &sort);
  nav.send("configureToolbar:", fList);
  EXPECT_EQ(plainText(sort.send("listModeToggle").send("accessibilityLabel")), "List view");
  nav.send("togglePickerMode:", Value());
  EXPECT_EQ(fHost, (std::vector<std::string>{"toolbar", "toggle"}));
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isNil());
}

TEST_F(RemotefilesTest, TheListIsMarkedWhileTheSearchBarIsEdited) {
  struct Case {
    const char* child;
    const char* listKey;
  };
  for (const Case& k : std::vector<Case>{{"_VLDocumentPickerDocumentTableViewController", "setTableView:"},
                                         {"_VLDocumentPickerDocumentCollectionViewController", "setCollectionView:"}}) {
    SCOPED_TRACE(k.child);
    events().clear();
    fHost.clear();
    Value child = make(k.child);
    Value listView = vl::makeView("VLScrollView", makeRect(0, 44, 390, 700));
    child.send(k.listKey, listView);
    Value nav = navigationOver(child);
    Value searchBar = make("QNObject");
    nav.send("searchBarTextDidBeginEditing:", searchBar);
    EXPECT_TRUE(_accessibilityValueForKey(listView, kMarker).boolValue());
    nav.send("searchBar:textDidChange:", searchBar, "budget");
    EXPECT_TRUE(_accessibilityValueForKey(listView, kMarker).boolValue());
    nav.send("searchBarTextDidEndEditing:", searchBar);
    EXPECT_TRUE(_accessibilityValueForKey(listView, kMarker).isNil());
    EXPECT_EQ(fHost, (std::vector<std::string>{"begin", "change budget", "end"}));
    EXPECT_EQ(events().notifications.size(), 3u) << "a layout change after each search-bar event";
  }
}

TEST_F(RemotefilesTest, AnotherPickerChildOrAFailingHostStillRefreshesAndMarksNothing) {
  Value other = make("VLViewController");
  Value nav = navigationOver(other);
  nav.send("searchBarTextDidBeginEditing:", Value());  // the host throws: swallowed
  EXPECT_EQ(fHost, std::vector<std::string>{"begin"});
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_FALSE(other.object()->hasStorage());

  // Without a child (or with one that is no view controller) nothing is marked.
  Value table = make("_VLDocumentPickerDocumentTableViewController");
  Value listView = vl::makeView("VLScrollView", makeRect(0, 0, 10, 10));
  table.send("setTableView:", listView);
  Value nav2 = navigationOver(table);
  fList.object()->variable("_containerViewController").object()->setVariable("_childViewController", Value());
  nav2.send("searchBarTextDidBeginEditing:", make("QNObject"));
  EXPECT_TRUE(_accessibilityValueForKey(listView, kMarker).isNil());
  EXPECT_EQ(events().notifications.size(), 2u);
}

TEST_F(RemotefilesTest, InformationRowsReadTheirNameAndSpeakPathSeparators) {
  struct Case {
    const char* value;
    const char* spoken;
  };
  for (const Case& k : std::vector<Case>{{"Drive \u25B8 Projects \u25B8 2026", "Drive , in , Projects , in , 2026"},
                                         {"\u25B8Root", ", in ,Root"},
                                         {"12 KB", "12 KB"},
                                         {"", ""}}) {
    SCOPED_TRACE(k.value);
    Value cell = alloc("FileInfoCell").send("initWithNameAndValue:value:maxLines:", "Where", k.value, int64_t{2});
    EXPECT_EQ(testkit::dumpElementTree(cell), std::string("FileInfoCell \"Where\"") +
                                                  (*k.spoken ? std::string(" value=\"") + k.spoken + "\"" : "") +
                                                  " traits=none frame={0, 0, 390, 44}\n");
    EXPECT_FALSE(cell.send("valueLabel").send("isAccessibilityElement").boolValue());
    EXPECT_FALSE(cell.send("nameLabel").send("isAccessibilityElement").boolValue());
  }
  // A value view that is no label gives no value.
  Value cell = alloc("FileInfoCell").send("initWithNameAndValue:value:maxLines:", "Size", "1 KB", int64_t{1});
  cell.send("setValueLabel:", vl::makeView("VLView", makeRect(0, 0, 1, 1)));
  EXPECT_TRUE(cell.send("accessibilityValue").isNil());
}

TEST_F(RemotefilesTest, ThumbnailsReadTheirDownloadStateAndDescribeTheirPicture) {
  Value view = vl::makeView("ThumbnailImageView", makeRect(10, 100, 120, 120));
  Value item = make("ZLItem");
  Value thumbnail = make("VLImage");
  Value bitmap = make("VJImage");
  bitmap.send("setAnalysisDescription:", "A mountain lake at sunset");
  thumbnail.send("setVJImage:", bitmap);
  item.send("setThumbnail:", thumbnail);
  view.send("setItem:", item);
  EXPECT_EQ(testkit::dumpElementTree(view),
            "ThumbnailImageView \"Thumbnail\" value=\"Downloading\" hint=\"A mountain lake at sunset\" "
            "traits=image,updatesFrequently frame={10, 100, 120, 120}\n");
  item.send("setDownloaded:", true);
  EXPECT_EQ(testkit::dumpElementTree(view), "ThumbnailImageView \"Thumbnail\" hint=\"A mountain lake at sunset\" "
                                            "traits=image frame={10, 100, 120, 120}\n");

  // An item whose thumbnail is no image clears the hint.
  Value other = make("ZLItem");
  other.send("setThumbnail:", bitmap);
  view.send("setItem:", other);
  EXPECT_TRUE(view.send("accessibilityHint").isNil());
  EXPECT_EQ(view.send("item"), other) << "the host's setter ran";
}

TEST_F(RemotefilesTest, PreviewDetailsSetupPassesThrough) {
  make("PreviewDetailsViewController").send("setupViewsAndConstraints");
  EXPECT_EQ(fHost, std::vector<std::string>{"setup"});
  EXPECT_TRUE(events().notifications.empty());
}

}  // namespace
