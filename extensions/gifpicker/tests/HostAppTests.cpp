// The host app's controller: the same search, with picks copied to the
// pasteboard.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "extensions/gifpicker/FindsendController.h"
#include "extensions/gifpicker/tests/TestSupport.h"

using namespace findsend;
using namespace gifpicker_test;

namespace {

constexpr const char* kDomain = "com.orvane.ovessa.farscope.gifpickerhost";

// Waits (generously) until the pasteboard has changed `count` times.
bool waitForPasteboardChanges(int count) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (VLPasteboard::generalPasteboard().changeCount() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class HostAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal::shared().clear();
    controller->awakeFromNib();
    show();
  }
  void show() {
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
  }

  TemporaryRoot root;
  std::shared_ptr<ManualScheduler> main = std::make_shared<ManualScheduler>();
  std::shared_ptr<FindsendAppViewController> controller = std::make_shared<FindsendAppViewController>(main, kDomain);
};

TEST_F(HostAppTest, AppearanceBuildsTheSearchAndPinsTheZKWPicker) {
  EXPECT_EQ(Journal::shared().count("zkwPicker.performZKWSearchQuery"), 1u);
  EXPECT_EQ(Journal::shared().count("searchBrowser.fetchCategories"), 1u);
  EXPECT_EQ(Journal::shared().count("feedback.appear:7"), 1u);
  EXPECT_EQ(Journal::shared().count("header.becomeFirstResponder"), 1u);
  EXPECT_EQ(controller->rootView()->contentView, controller->zkwPicker()->view());
  ASSERT_EQ(controller->constraints().size(), 4u);
  EXPECT_EQ(controller->constraints()[0]->item, controller->zkwPicker()->view());
  EXPECT_EQ(controller->zkwSearchModel()->conversationID, "");
  EXPECT_EQ(controller->zkwPicker()->pickerView.bottomInset, 44);
  EXPECT_EQ(controller->presentationStyle(), 0);
  EXPECT_FALSE(controller->browserIsPresentedFullscreen(nullptr));
  EXPECT_TRUE(controller->searchBrowserRootViewControllerSearchBarShouldBeginEditing(controller->searchBrowser().get()));
  bool ran = false;
  controller->requestExpandedPresentationStyleForBrowser(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);

  // Hiding and showing again builds a new session.
  auto session = controller->zkwSearchModel()->farscopeSession;
  controller->viewDidDisappear(false);
  EXPECT_EQ(Journal::shared().count("feedback.disappear"), 1u);
  show();
  EXPECT_NE(controller->zkwSearchModel()->farscopeSession, session);
}

TEST_F(HostAppTest, EachAppearanceKeepsOnePickerAndTrimsTheStoredRecents) {
  platform::Array records;
  for (const char* id : {"e", "d", "c", "b"})
    records.emplace_back(*FindsendAppViewController::dictForSearchResult(imageResult(id)));
  platform::prefs::Store(kDomain).setValue("ZCVRecentResults1", platform::Value(records));
  for (int i = 0; i < 3; ++i) {
    controller->viewDidDisappear(false);
    show();
  }
  ASSERT_EQ(controller->childViewControllers().size(), 1u);
  EXPECT_EQ(controller->childViewControllers()[0], controller->zkwPicker());
  ASSERT_EQ(controller->recentResults().size(), 3u);
  EXPECT_EQ(controller->recentResults()[0]->identifier, "e");
}

TEST_F(HostAppTest, ImagePickPutsOneFileURLItemOnThePasteboard) {
  int before = VLPasteboard::generalPasteboard().changeCount();
  VLPasteboard::generalPasteboard().setItems({{{"lumaro.text", "earlier"}}, {{"lumaro.text", "content"}}});
  // A video first: it writes nothing, so only the image changes the pasteboard.
  controller->browserDidSelectResult(controller->zkwPicker().get(), imageResult("v"), {"", "https://video.example/v"});
  controller->browserDidSelectResult(controller->zkwPicker().get(), imageResult("i"), imagePayload("i"));
  ASSERT_TRUE(waitForPasteboardChanges(before + 2));
  auto items = VLPasteboard::generalPasteboard().items();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].size(), 1u);
  EXPECT_EQ(items[0].at(kTypeIdentifierFileURL), "https://img.example/i.gif");
  EXPECT_EQ(storedRecentIds(kDomain), std::vector<std::string>{"i"});
  EXPECT_TRUE(controller->updateRecents());
  // No expansion, reset or engagement report in the app.
  main->advance(2'000'000'000);
  EXPECT_EQ(Journal::shared().count("zkwPicker.resetContent"), 0u);
  EXPECT_EQ(Journal::shared().count("feedback.engage:i"), 0u);
  EXPECT_EQ(VLPasteboard::generalPasteboard().changeCount(), before + 2);
}

TEST_F(HostAppTest, EmptyRecentsChangeKeepsTheStoredList) {
  for (const char* id : {"a", "b"}) controller->browserDidSelectResult(controller->zkwPicker().get(), imageResult(id), imagePayload(id));
  controller->updateRecentResults({});
  EXPECT_TRUE(controller->recentResults().empty());
  EXPECT_EQ(storedRecentIds(kDomain), (std::vector<std::string>{"b", "a"}));
  show();
  ASSERT_EQ(controller->zkwSearchModel()->recentResults.size(), 2u);
  EXPECT_EQ(controller->zkwSearchModel()->recentResults[0]->identifier, "b");
}

TEST_F(HostAppTest, SearchBarButtonOpensTheSearchBrowserWithoutExpanding) {
  Journal::shared().clear();
  controller->browserSearchBarButtonClicked(controller->zkwPicker().get());
  std::vector<std::string> expected = {"zkwPicker.cancelImageDownloads", "searchBrowser.showCategories",
                                       "feedback.appear:21", "searchBar.becomeFirstResponder",
                                       "searchBrowser.setPresentationStyle:1"};
  long at = -1;
  for (const auto& e : expected) {
    long next = Journal::shared().indexOf(e, size_t(at + 1));
    EXPECT_GT(next, at) << e;
    at = next;
  }
  EXPECT_EQ(controller->rootView()->contentView, controller->searchBrowser()->view());
  controller->searchBrowserRootViewControllerDidSelectCancel(controller->searchBrowser().get());
  EXPECT_EQ(controller->searchBrowser()->presentationStyle, 0);
  EXPECT_EQ(controller->rootView()->contentView, controller->zkwPicker()->view());
}

}  // namespace
