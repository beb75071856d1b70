// The messages extension's controller on the recording stand-ins.
#include <gtest/gtest.h>

#include "extensions/gifpicker/FindsendController.h"
#include "extensions/gifpicker/tests/TestSupport.h"
#include "platform/extensionhost/ExtensionHost.h"
#include "platform/log/Log.h"

using namespace findsend;
using namespace gifpicker_test;

namespace {

constexpr const char* kDomain = "com.orvane.ovessa.farscope.gifpickerhost.gifpickerplug";
constexpr uint64_t kSecond = 1'000'000'000;

class MessagesExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal::shared().clear();
    VLScribbleInteraction::setPencilInputExpected(false);
    controller = makeController();
    activate();
  }

  std::shared_ptr<ZCVMessagesAppViewController> makeController() {
    auto c = std::make_shared<ZCVMessagesAppViewController>(main, kDomain);
    c->awakeFromNib();
    c->hostParent = parent;
    return c;
  }
  void activate() {
    controller->willBecomeActiveWithConversation(conversation);
    controller->viewDidLoad();
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
  }
  // The messages app performs a requested style change.
  void transition(int64_t style) {
    controller->willTransitionToPresentationStyle(style);
    controller->setPresentationStyleFromHost(style);
    controller->didTransitionToPresentationStyle(style);
  }
  void pick(const ZCVPicker* browser, const ResultPtr& result, const ZCVPayload& payload) {
    controller->browserDidSelectResult(browser, result, payload);
    main->runPending();
  }
  const ZCVPicker* resultPicker() { return controller->searchBrowser()->pickerViewController.get(); }
  bool searchBrowserShown() { return controller->searchBrowser()->parentViewController() != nullptr; }

  TemporaryRoot root;
  std::shared_ptr<ManualScheduler> main = std::make_shared<ManualScheduler>();
  std::shared_ptr<VLViewController> parent = std::make_shared<VLViewController>("messagesApp");
  ConversationPtr conversation = std::make_shared<XQConversation>("conversation-1", main);
  std::shared_ptr<ZCVMessagesAppViewController> controller;
};

TEST_F(MessagesExtensionTest, ActivationBuildsEverythingAndShowsTheZKWPicker) {
  auto session = controller->zkwSearchModel()->farscopeSession;
  ASSERT_TRUE(session);
  EXPECT_EQ(session->configuration.identifier, "Messages-findsend-session");
  EXPECT_EQ(session->configuration.userAgent, "Messages/1.0");
  EXPECT_TRUE(session->configuration.dontPreloadImages);
  EXPECT_TRUE(session->started);
  EXPECT_EQ(controller->searchBrowserSearchModel()->farscopeSession, session);
  EXPECT_EQ(ZCVFeedbackReporter::sharedInstance().farscopeSession(), session);
  EXPECT_EQ(controller->zkwSearchModel()->conversationID, "conversation-1");
  EXPECT_EQ(controller->searchBrowserSearchModel()->conversationID, "conversation-1");
  EXPECT_TRUE(controller->zkwPicker()->showSuggestions);
  EXPECT_EQ(controller->zkwPicker()->pickerView.headerView, "zkwHeaderView");
  EXPECT_EQ(controller->zkwPicker()->pickerView.bottomInset, 44);
  EXPECT_EQ(controller->zkwHeaderView()->delegate.lock(), controller->zkwPicker());
  EXPECT_EQ(controller->rootView()->contentView, controller->zkwPicker()->view());
  ASSERT_EQ(controller->constraints().size(), 4u);
  EXPECT_EQ(controller->constraints()[0]->item, controller->zkwPicker()->view());
  ASSERT_EQ(controller->parentConstraints().size(), 4u);
  EXPECT_EQ(controller->parentConstraints()[0]->toItem, parent->view());
  for (const char* entry : {"zkwPicker.performZKWSearchQuery", "searchBrowser.fetchCategories", "feedback.appear:7",
                            "rootView.setNeedsLayout", "zkwModel.setRecentResults:0"})
    EXPECT_EQ(Journal::shared().count(entry), 1u) << entry;
  EXPECT_FALSE(controller->browserIsPresentedFullscreen(nullptr));

  std::string snapshot;
  controller->updateSnapshotWithCompletionBlock([&](std::string s) { snapshot = s; });
  EXPECT_EQ(snapshot, "snapshot:zkwPicker");

  controller->rootView()->layoutMargins = {20, 34};
  controller->viewDidLayoutSubviews();
  EXPECT_EQ(controller->zkwPicker()->pickerView.topInset, 20);
  EXPECT_EQ(controller->zkwPicker()->pickerView.bottomInset, 34);
  EXPECT_EQ(controller->searchBrowser()->bottomInset, 34);

  controller->willResignActiveWithConversation(conversation);
  EXPECT_EQ(Journal::shared().count("zkwPicker.willResignActive"), 1u);
  EXPECT_EQ(Journal::shared().count("resultPicker.willResignActive"), 1u);
  EXPECT_EQ(Journal::shared().count("feedback.disappear"), 1u);
}

TEST_F(MessagesExtensionTest, RecentsKeepThreeNewestFirstAndARepeatedPickMovesFirst) {
  for (const char* id : {"a", "b", "c", "d"}) pick(controller->zkwPicker().get(), imageResult(id), imagePayload(id));
  EXPECT_EQ(storedRecentIds(kDomain), (std::vector<std::string>{"d", "c", "b"}));

  // The same image in other letter case: the stored entry is kept and moved.
  auto again = imageResult("B");
  again->url = "https://elsewhere.example/B.gif";
  pick(controller->zkwPicker().get(), again, imagePayload("B"));
  EXPECT_EQ(storedRecentIds(kDomain), (std::vector<std::string>{"b", "d", "c"}));
  ASSERT_EQ(controller->recentResults().size(), 3u);
  EXPECT_EQ(controller->recentResults()[0]->url, "https://img.example/b.gif");
  EXPECT_EQ(controller->recentResults()[0]->type, 2);
  EXPECT_EQ(controller->recentResults()[0]->sectionBundleIdentifier, "com.orvane.farscope.image_search.msgs-zkw");

  // A result that is no image never enters the recents.
  auto web = imageResult("w");
  web->resultType = "web";
  controller->_addResultToRecents(web);
  EXPECT_EQ(storedRecentIds(kDomain).size(), 3u);

  // The next activation (and another process) reads them back; the old key goes.
  platform::prefs::Store(kDomain).setValue("ZCVRecentResults", platform::Value("old"));
  controller = makeController();
  activate();
  EXPECT_FALSE(platform::prefs::Store(kDomain).value("ZCVRecentResults"));
  ASSERT_EQ(controller->zkwSearchModel()->recentResults.size(), 3u);
  auto first = controller->zkwSearchModel()->recentResults[0];
  EXPECT_EQ(first->identifier, "b");
  EXPECT_EQ(first->zcv_providerHostPageURL(), "https://provider.example/b");
}

TEST_F(MessagesExtensionTest, EachActivationKeepsOnePickerAndOneSetOfConstraints) {
  // The search browser was shown when the extension resigned.
  transition(XQPresentationExpanded);
  controller->browserSearchBarButtonClicked(controller->zkwPicker().get());
  ASSERT_TRUE(searchBrowserShown());
  auto oldPicker = controller->zkwPicker();
  auto oldBrowser = controller->searchBrowser();
  auto oldConstraints = controller->constraints();
  auto oldParentConstraints = controller->parentConstraints();
  for (int i = 0; i < 3; ++i) {
    controller->willResignActiveWithConversation(conversation);
    activate();
  }
  ASSERT_EQ(controller->childViewControllers().size(), 1u);
  EXPECT_EQ(controller->childViewControllers()[0], controller->zkwPicker());
  EXPECT_FALSE(oldPicker->parentViewController());
  EXPECT_FALSE(oldBrowser->parentViewController());
  for (const auto& c : oldConstraints) EXPECT_FALSE(c->active);
  for (const auto& c : oldParentConstraints) EXPECT_FALSE(c->active);
  EXPECT_EQ(controller->parentConstraints().size(), 4u);
}

TEST_F(MessagesExtensionTest, ALongerStoredRecentsListIsTrimmedToTheNewestThree) {
  platform::Array records;
  for (const char* id : {"e", "d", "c", "b", "a"})
    records.emplace_back(*ZCVMessagesAppViewController::dictForSearchResult(imageResult(id)));
  platform::prefs::Store(kDomain).setValue("ZCVRecentResults1", platform::Value(records));
  activate();
  ASSERT_EQ(controller->recentResults().size(), 3u);
  EXPECT_EQ(controller->zkwSearchModel()->recentResults.size(), 3u);
  pick(controller->zkwPicker().get(), imageResult("f"), imagePayload("f"));
  EXPECT_EQ(storedRecentIds(kDomain), (std::vector<std::string>{"f", "e", "d"}));
}

TEST_F(MessagesExtensionTest, RecordsConvertBothWays) {
  auto result = imageResult("x", "987");
  auto record = ZCVMessagesAppViewController::dictForSearchResult(result);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size(), 8u);
  platform::Value v(*record);
  EXPECT_EQ(v["result-type"].stringValue(), "image_search");
  EXPECT_EQ(v["url"].stringValue(), "https://img.example/x.gif");
  EXPECT_EQ(v["store-identifier"].stringValue(), "987");
  EXPECT_EQ(v["app-provider-name"].stringValue(), "Provider App");
  EXPECT_EQ(v["desc-provider-name"].stringValue(), "Provider");
  EXPECT_EQ(v["thumbnail-url"].stringValue(), "https://img.example/x-thumb.gif");
  EXPECT_EQ(v["meta-hostpage-url"].stringValue(), "https://provider.example/x");
  auto back = ZCVMessagesAppViewController::searchResultForDict(*record);
  EXPECT_EQ(ZCVMessagesAppViewController::dictForSearchResult(back), record);
  EXPECT_EQ(back->type, 2);

  auto bare = std::make_shared<QJSearchResult>();
  auto bareRecord = ZCVMessagesAppViewController::dictForSearchResult(bare);
  EXPECT_EQ(platform::Value(*bareRecord)["thumbnail-url"].stringValue(), "");
  EXPECT_FALSE(ZCVMessagesAppViewController::dictForSearchResult(nullptr));

  auto sparse = ZCVMessagesAppViewController::searchResultForDict(platform::Dictionary{{"id", platform::Value("s")}});
  EXPECT_EQ(sparse->resultType, "image_search");
  EXPECT_EQ(sparse->url, "");
  EXPECT_FALSE(sparse->thumbnail);
  EXPECT_EQ(sparse->zcv_appProviderName(), "");
}

TEST_F(MessagesExtensionTest, UnreadableRecentsAreLoggedAndTheEarlierListKept) {
  pick(controller->zkwPicker().get(), imageResult("a"), imagePayload("a"));
  struct Case {
    const char* name;
    platform::Value stored;
  };
  std::vector<Case> cases = {{"not a list", platform::Value("garbage")},
                             {"an element that is no dictionary", platform::Value(platform::Array{platform::Value(3)})}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    platform::prefs::Store(kDomain).setValue("ZCVRecentResults1", test.stored);
    platform::log::Capture logs;
    Journal::shared().clear();
    activate();
    EXPECT_TRUE(logs.contains("Error loading recents"));
    EXPECT_FALSE(controller->zkwSearchModel()->recentsSet);
    ASSERT_EQ(controller->recentResults().size(), 1u);
  }
}

TEST_F(MessagesExtensionTest, ImagePicksInsertTheAttachment) {
  struct Case {
    const char* name;
    bool fromResultPicker;
    std::optional<std::string> insertionError;
  };
  std::vector<Case> cases = {{"from the ZKW picker", false, std::nullopt},
                             {"from the search browser", true, std::nullopt},
                             {"insertion fails", false, "no conversation"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetUp();
    conversation->insertions.clear();
    conversation->insertionError = test.insertionError;
    platform::log::Capture logs;
    const ZCVPicker* browser = test.fromResultPicker ? resultPicker() : controller->zkwPicker().get();
    controller->browserDidSelectResult(browser, imageResult("p", "12345"), imagePayload("p"));
    EXPECT_EQ(Journal::shared().count("zkwPicker.resetContent"), test.fromResultPicker ? 1u : 0u);
    if (test.fromResultPicker) {
      EXPECT_LT(Journal::shared().indexOf("zkwPicker.resetContent"),
                Journal::shared().indexOf("conversation.insertAttachment:https://img.example/p.gif"));
    }
    EXPECT_FALSE(controller->updateRecents());  // only once the insertion completes
    main->runPending();
    ASSERT_EQ(conversation->insertions.size(), 1u);
    EXPECT_EQ(conversation->insertions[0].kind, "attachment");
    EXPECT_EQ(conversation->insertions[0].storeNumber, 12345);
    EXPECT_EQ(conversation->insertions[0].appName, "Provider App");
    EXPECT_EQ(controller->requestedStyles, std::vector<int64_t>{0});
    EXPECT_TRUE(controller->updateRecents());
    EXPECT_EQ(storedRecentIds(kDomain).front(), "p");
    EXPECT_EQ(logs.contains("Error inserting attachment to current coversation"), test.insertionError.has_value());
  }
}

TEST_F(MessagesExtensionTest, VideoAndEmptyPicksLeaveTheRecentsAlone) {
  pick(controller->zkwPicker().get(), imageResult("v"), {"", "https://video.example/v.mp4"});
  ASSERT_EQ(conversation->insertions.size(), 1u);
  EXPECT_EQ(conversation->insertions[0].kind, "text");
  EXPECT_EQ(conversation->insertions[0].value, "https://video.example/v.mp4");
  EXPECT_EQ(controller->requestedStyles, std::vector<int64_t>{0});
  EXPECT_FALSE(controller->updateRecents());
  EXPECT_TRUE(storedRecentIds(kDomain).empty());

  controller->browserDidSelectResult(controller->zkwPicker().get(), imageResult("n"), {});
  EXPECT_EQ(controller->requestedStyles, (std::vector<int64_t>{0, 0}));  // at once
  EXPECT_EQ(conversation->insertions.size(), 1u);
  main->advance(kSecond);
  EXPECT_EQ(Journal::shared().count("feedback.engage:n"), 2u);  // both picks' runs find the newer block
}

TEST_F(MessagesExtensionTest, EngagementIsReportedOneSecondLaterUnlessTheViewChanged) {
  pick(controller->zkwPicker().get(), imageResult("e"), imagePayload("e"));
  main->advance(kSecond - 1);
  EXPECT_EQ(Journal::shared().count("feedback.engage:e"), 0u);
  main->advance(1);
  EXPECT_EQ(Journal::shared().count("feedback.engage:e"), 1u);

  pick(controller->zkwPicker().get(), imageResult("f"), imagePayload("f"));
  controller->viewDidDisappear(false);
  main->advance(kSecond);
  EXPECT_EQ(Journal::shared().count("feedback.engage:f"), 0u);

  // A controller that is gone by then reports nothing.
  pick(controller->zkwPicker().get(), imageResult("g"), imagePayload("g"));
  controller.reset();
  main->advance(kSecond);
  EXPECT_EQ(Journal::shared().count("feedback.engage:g"), 0u);
}

TEST_F(MessagesExtensionTest, CancelRefreshesRecentsAfterAPickBeforeSwitchingBack) {
  for (bool picked : {true, false}) {
    SCOPED_TRACE(picked ? "after a pick" : "without a pick");
    SetUp();
    controller->browserDidSearchFor(controller->zkwPicker().get(), "cats");
    transition(1);
    ASSERT_TRUE(searchBrowserShown());
    if (picked) pick(resultPicker(), imageResult("r"), imagePayload("r"));
    transition(1);
    Journal::shared().clear();
    controller->searchBrowserRootViewControllerDidSelectCancel(controller->searchBrowser().get());
    long back = Journal::shared().indexOf("transition:searchBrowser->zkwPicker:0.250000:1");
    ASSERT_GE(back, 0);
    if (picked) {
      EXPECT_LT(Journal::shared().indexOf("zkwModel.setRecentResults:1"), back);
      EXPECT_LT(Journal::shared().indexOf("zkwModel.performZKWSearchQueryWithCompletion"), back);
    } else {
      EXPECT_EQ(Journal::shared().count("zkwModel.performZKWSearchQueryWithCompletion"), 0u);
    }
    EXPECT_GT(Journal::shared().indexOf("header.clear", size_t(back)), back);
    EXPECT_GT(Journal::shared().indexOf("header.enableSearchButton", size_t(back)), back);
    EXPECT_FALSE(controller->updateRecents());
    EXPECT_EQ(controller->rootView()->contentView, controller->zkwPicker()->view());
  }
}

TEST_F(MessagesExtensionTest, ALateCancelRefreshDoesNothingAfterANewSetUpOrWithoutTheController) {
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "controller gone" : "new set-up");
    SetUp();
    controller->browserDidSearchFor(controller->zkwPicker().get(), "cats");
    transition(1);
    pick(resultPicker(), imageResult("r"), imagePayload("r"));
    transition(1);
    ModelPtr model = controller->zkwSearchModel();
    model->holdCompletions = true;
    controller->searchBrowserRootViewControllerDidSelectCancel(controller->searchBrowser().get());
    if (gone) {
      controller.reset();
    } else {
      activate();  // a new set-up: a new search browser
      controller->browserDidSearchFor(controller->zkwPicker().get(), "dogs");
      transition(1);
      ASSERT_TRUE(searchBrowserShown());
    }
    Journal::shared().clear();
    model->answerHeld();
    EXPECT_EQ(Journal::shared().count("transition:searchBrowser->zkwPicker:0.250000:1"), 0u);
    if (!gone) EXPECT_TRUE(searchBrowserShown());
  }
}

TEST_F(MessagesExtensionTest, SearchFlowsWaitForTheExpandedStyle) {
  struct Case {
    const char* name;
    std::function<void(ZCVMessagesAppViewController&)> start;
    std::vector<std::string> before;  // journal entries before the expansion
    std::vector<std::string> after;   // after it
  };
  std::vector<Case> cases = {
      {"search-bar button", [](auto& c) { c.browserSearchBarButtonClicked(c.zkwPicker().get()); }, {},
       {"searchBrowser.showCategories", "searchHeader.invalidateIntrinsicContentSize", "feedback.appear:21",
        "searchBar.becomeFirstResponder"}},
      {"typed search", [](auto& c) { c.browserDidSearchFor(c.zkwPicker().get(), "dogs"); }, {},
       {"feedback.appear:20", "searchBar.becomeFirstResponder"}},
      {"category", [](auto& c) { c.browserCategoryButtonClicked(c.zkwPicker().get(), imageResult("k")); },
       {"searchBrowser.showPickerAndPerformQuery:category k:5"},
       {"resultPicker.view.setNeedsLayout", "feedback.engage:k"}},
      {"suggestion", [](auto& c) { c.browserSuggestionButtonClicked(c.zkwPicker().get(), {"owls"}); },
       {"searchBrowser.showPickerAndPerformQuery:owls:3"},
       {"resultPicker.view.setNeedsLayout", "feedback.suggested:owls"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetUp();
    Journal::shared().clear();
    test.start(*controller);
    EXPECT_EQ(Journal::shared().indexOf("zkwPicker.cancelImageDownloads"), 0);
    EXPECT_EQ(controller->requestedStyles, std::vector<int64_t>{1});
    for (const auto& e : test.before) EXPECT_EQ(Journal::shared().count(e), 1u) << e;
    for (const auto& e : test.after) EXPECT_EQ(Journal::shared().count(e), 0u) << e;
    EXPECT_FALSE(searchBrowserShown());
    transition(1);
    for (const auto& e : test.after) EXPECT_EQ(Journal::shared().count(e), 1u) << e;
    EXPECT_TRUE(searchBrowserShown());
    EXPECT_EQ(controller->rootView()->contentView, controller->searchBrowser()->view());
    EXPECT_EQ(controller->constraints()[0]->item, controller->searchBrowser()->view());
    EXPECT_EQ(Journal::shared().count("searchBrowser.sendVisibleResultsFeedback"), 1u);
    EXPECT_FALSE(controller->requestExpandedCompletion);
  }
  // A transition to compact drops a pending expansion unrun.
  SetUp();
  controller->browserSearchBarButtonClicked(controller->zkwPicker().get());
  transition(0);
  EXPECT_FALSE(controller->requestExpandedCompletion);
  transition(1);
  EXPECT_FALSE(searchBrowserShown());
}

TEST_F(MessagesExtensionTest, GoingCompactLeavesShownResultsButNotCategories) {
  for (bool resultsVisible : {false, true}) {
    SCOPED_TRACE(resultsVisible ? "results" : "categories");
    SetUp();
    controller->browserSearchBarButtonClicked(controller->zkwPicker().get());
    transition(1);
    controller->searchBrowser()->pickerVisible = resultsVisible;
    Journal::shared().clear();
    transition(0);
    EXPECT_EQ(searchBrowserShown(), resultsVisible);
    EXPECT_EQ(Journal::shared().count("resultPicker.willTransitionToPresentationStyle:0"), 1u);
    EXPECT_EQ(Journal::shared().count("resultPicker.resetContent"), resultsVisible ? 0u : 1u);
    EXPECT_EQ(Journal::shared().count("zkwPicker.willTransitionToPresentationStyle:0"), resultsVisible ? 1u : 0u);
    EXPECT_EQ(Journal::shared().count("searchBrowser.setPresentationStyle:0"), 1u);
  }
}

TEST_F(MessagesExtensionTest, EditingTheSearchBarInCompactExpandsFirst) {
  EXPECT_FALSE(controller->searchBrowserRootViewControllerSearchBarShouldBeginEditing(controller->searchBrowser().get()));
  EXPECT_EQ(controller->requestedStyles, std::vector<int64_t>{1});
  transition(1);
  EXPECT_FALSE(controller->searchBrowser()->searchHeaderView.searchBar.firstResponder);  // queued
  main->runPending();
  EXPECT_TRUE(controller->searchBrowser()->searchHeaderView.searchBar.firstResponder);

  EXPECT_TRUE(controller->browserIsPresentedFullscreen(nullptr));
  EXPECT_TRUE(controller->searchBrowserRootViewControllerSearchBarShouldBeginEditing(controller->searchBrowser().get()));
  EXPECT_EQ(controller->requestedStyles.size(), 1u);
  bool ran = false;
  controller->requestExpandedPresentationStyleForBrowser(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(MessagesExtensionTest, LogoAndProviderLinksOpenOnlyWebPagesWithAStrictQuery) {
  const std::string page = ZCVMessagesAppViewController::kWebImageSearchPage;
  EXPECT_EQ(page.substr(page.find("/images/search")), "/images/search");
  controller->browserDidTapLogo(controller->zkwPicker().get());
  controller->browserDidSearchFor(controller->zkwPicker().get(), "");
  transition(1);
  controller->browserDidTapLogo(resultPicker());
  controller->searchBrowser()->searchHeaderView.searchBar.text = "cats & dogs=1#x/é";
  controller->browserDidTapLogo(resultPicker());
  EXPECT_EQ(controller->extensionContext()->opened,
            (std::vector<std::string>{page, page + "?q=", page + "?q=cats%20%26%20dogs%3D1%23x%2F%C3%A9"}));
  EXPECT_EQ(Journal::shared().count("feedback.logo"), 3u);

  struct Case {
    const char* link;
    bool opened;
  };
  std::vector<Case> cases = {{"https://provider.example/p", true}, {"HTTP://provider.example/p", true},
                             {"javascript:alert(1)", false},      {"file:///etc/passwd", false},
                             {"", false}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.link);
    auto result = imageResult("l");
    result->inlineCard->metaInfo->hostPageURL = test.link;
    auto before = controller->extensionContext()->opened.size();
    controller->browserDidSelectProviderLink(resultPicker(), result);
    EXPECT_EQ(controller->extensionContext()->opened.size(), before + (test.opened ? 1 : 0));
  }
  auto before = controller->extensionContext()->opened.size();
  controller->browserDidSelectProviderLink(resultPicker(), nullptr);
  EXPECT_EQ(controller->extensionContext()->opened.size(), before);
}

TEST_F(MessagesExtensionTest, HandwritingOpensExpanded) {
  platform::log::Capture logs;
  VLScribbleInteraction::setPencilInputExpected(true);
  controller->viewDidAppear(false);
  EXPECT_EQ(controller->requestedStyles, std::vector<int64_t>{1});
  EXPECT_TRUE(logs.contains("Launching app to expanded presentation because the user is expected to use handwriting"));
}

TEST_F(MessagesExtensionTest, RecentsDelegateChangesAreStoredEvenWhenEmpty) {
  pick(controller->zkwPicker().get(), imageResult("a"), imagePayload("a"));
  platform::log::Capture logs;
  controller->updateRecentResults({});
  EXPECT_TRUE(logs.contains("updating recent results"));
  auto stored = platform::prefs::Store(kDomain).value("ZCVRecentResults1");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isArray());
  EXPECT_EQ(stored->size(), 0u);
}

TEST_F(MessagesExtensionTest, SessionBagOutcomeIsLogged) {
  platform::log::Capture logs;
  auto session = controller->zkwSearchModel()->farscopeSession;
  controller->sessionBagDidLoadWithError(*session, std::nullopt);
  controller->sessionBagDidLoadWithError(*session, "offline");
  EXPECT_TRUE(logs.contains("farscope bag loaded"));
  EXPECT_TRUE(logs.contains("farscope bag failed to load"));
}

TEST(MailComposer, DismissesItselfBelowHalfTheScreen) {
  struct Case {
    double fraction;
    bool dismissed;
  };
  for (const auto& test : std::vector<Case>{{0.4, true}, {0.5, false}, {0.9, false}}) {
    SCOPED_TRACE(test.fraction);
    ZCVMailComposeViewController composer;
    composer.viewHeight = mainScreenHeight() * test.fraction;
    composer.viewDidLayoutSubviews();
    EXPECT_EQ(composer.dismissed, test.dismissed);
  }
}

TEST(GifpickerplugModule, LoadsAsAnExtensionWithItsPrincipal) {
  TemporaryRoot root;
  std::string error;
  auto extension = platform::extensionhost::Extension::load(
      {GIFPICKERPLUG_MODULE, "com.orvane.ovessa.farscope.gifpickerhost.gifpickerplug", "com.orvane.message-payload-provider"},
      platform::dispatch::Queue::serial("test.main"), &error);
  ASSERT_TRUE(extension) << error;
  auto principal = extension->makePrincipalAs<ZCVPickerSelectionDelegate>();
  ASSERT_TRUE(principal);
  EXPECT_FALSE(principal->browserIsPresentedFullscreen(nullptr));
}

}  // namespace
