/*
 * Runs an image picker made of two child screens, the zkw picker shown first and a search browser
 * it fades to, in an extension build and a host-app build chosen by GIFPICKER_HOST_APP. _setup
 * creates both screens, their models and the session they share, and must run before the picker
 * callbacks. In the extension, callbacks that need room request the expanded style and park their
 * remaining work until didTransitionToPresentationStyle runs it. Picked images are delivered, then
 * put at the front of a short recents list saved in the defaults; the zkw model gets that list on
 * cancel.
 */
#include "extensions/gifpicker/FindsendController.h"

#include <stdexcept>
#include <strings.h>

#include "platform/dispatch/Queue.h"
#include "platform/log/Log.h"

using namespace findsend;

namespace {

constexpr const char* kSessionIdentifier = "Messages-findsend-session";
constexpr const char* kUserAgent = "Messages/1.0";
constexpr const char* kSectionBundleIdentifier = "com.orvane.farscope.image_search.msgs-zkw";
constexpr const char* kRecentsKey = "ZCVRecentResults1";
constexpr const char* kOldRecentsKey = "ZCVRecentResults";
// One second in nanoseconds.
constexpr uint64_t kEngagementDelayNs = 1'000'000'000;
constexpr double kPickerBottomInset = 44;
constexpr double kTransitionDuration = 0.25;
constexpr size_t kMaxRecents = 3;

// Image search with the messages app's section; these event numbers are the
// feedback reporter's.
constexpr int kEventActivated = 7;
constexpr int kEventTypedSearch = 20;
constexpr int kEventSearchBarButton = 21;
constexpr int kRequestTypeSuggestion = 3;
constexpr int kRequestTypeCategory = 5;

const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

// A missing key and a value of another type both read as an empty string, so a damaged record
// cannot throw here.
std::string text(const platform::Dictionary& record, const char* key) {
  const auto* v = record.find(key);
  return v && v->isString() ? v->stringValue() : std::string();
}

// Percent-encodes everything except the unreserved characters, so a query
// can add no parameter or fragment of its own.
std::string percentEncodeQueryValue(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so bytes above 127 give table indexes from 0 to 15 and not negative ones. Encoding
  // goes byte by byte: "a&b" becomes "a%26b", and a two-byte UTF-8 character becomes two escapes.
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool isWebAddress(const std::string& url) {
  return strncasecmp(url.c_str(), "https://", 8) == 0 || strncasecmp(url.c_str(), "http://", 7) == 0;
}

// Gives a result the same type and section that searchResultForDict sets on loaded ones, and
// clears its fbr. It changes the object itself, so everyone who shares the pointer sees the
// change.
void mark(QJSearchResult& result) {
  result.type = 2;
  result.fbr = "";
  result.sectionBundleIdentifier = kSectionBundleIdentifier;
}

#if !GIFPICKER_HOST_APP
// An empty identifier gives no number at all, which is different from 0: "42x" gives 42 and "abc"
// gives 0.
std::optional<int64_t> storeNumber(const std::string& storeIdentifier) {
  if (storeIdentifier.empty()) return std::nullopt;
  // As a string's integer value: leading digits, 0 when there are none.
  return std::strtoll(storeIdentifier.c_str(), nullptr, 10);
}
#endif

}  // namespace

const char* const ZCV_CONTROLLER::kWebImageSearchPage = "https://www.lumaro-search.example/images/search";

ZCV_CONTROLLER::ZCV_CONTROLLER(std::shared_ptr<MainScheduler> main, std::string defaultsDomain)
    : ZCV_CONTROLLER_BASE("controller"), fMain(std::move(main)), fDefaults(std::move(defaultsDomain)) {}

void ZCV_CONTROLLER::awakeFromNib() {
  ZCV_CONTROLLER_BASE::awakeFromNib();
  _recentResults.clear();
  _updateRecents = false;
}

#if !GIFPICKER_HOST_APP
void ZCV_CONTROLLER::viewDidLoad() { fRootView.setNeedsLayout(); }

// Sets the picker's inset only if a picker exists already; willBecomeActiveWithConversation is
// what creates one in this build.
void ZCV_CONTROLLER::viewWillAppear(bool animated) {
  ZCV_CONTROLLER_BASE::viewWillAppear(animated);
  _updatePickerBottomInset();
}

void ZCV_CONTROLLER::viewDidAppear(bool animated) {
  ZCV_CONTROLLER_BASE::viewDidAppear(animated);
  if (VLScribbleInteraction::isPencilInputExpected()) {
    defaultLog().notice("Launching app to expanded presentation because the user is expected to use handwriting");
    requestPresentationStyle(XQPresentationExpanded);
  }
  // Drops feedback still waiting from an earlier selection; the timer in browserDidSelectResult
  // finds the block empty and reports nothing.
  engagementFeedbackBlock = nullptr;
}

void ZCV_CONTROLLER::viewDidDisappear(bool animated) {
  ZCV_CONTROLLER_BASE::viewDidDisappear(animated);
  engagementFeedbackBlock = nullptr;
}
#else
// This build has no conversation callbacks, so each appearance does the set-up and first queries
// that willBecomeActiveWithConversation does in the extension.
void ZCV_CONTROLLER::viewWillAppear(bool animated) {
  ZCV_CONTROLLER_BASE::viewWillAppear(animated);
  _setup();
  _updatePickerBottomInset();
  _zkwPicker->performZKWSearchQuery();
  _searchBrowserRootViewController->fetchCategories();
  ZCVFeedbackReporter::sharedInstance().searchViewDidAppearWithEvent(kEventActivated);
}

void ZCV_CONTROLLER::viewDidAppear(bool animated) {
  ZCV_CONTROLLER_BASE::viewDidAppear(animated);
  if (_zkwHeaderView) _zkwHeaderView->becomeFirstResponder();
  engagementFeedbackBlock = nullptr;
}

void ZCV_CONTROLLER::viewDidDisappear(bool animated) {
  ZCV_CONTROLLER_BASE::viewDidDisappear(animated);
  engagementFeedbackBlock = nullptr;
  ZCVFeedbackReporter::sharedInstance().searchViewDidDisappear();
}
#endif

// Passes the root view's margins on to both screens. This replaces the fixed bottom inset that
// _updatePickerBottomInset gave the zkw picker.
void ZCV_CONTROLLER::viewDidLayoutSubviews() {
  ZCV_CONTROLLER_BASE::viewDidLayoutSubviews();
  const Insets margins = fRootView.layoutMargins;
  if (_zkwPicker) {
    _zkwPicker->pickerView.topInset = margins.top;
    _zkwPicker->pickerView.bottomInset = margins.bottom;
  }
  if (_searchBrowserRootViewController) {
    _searchBrowserRootViewController->topInset = margins.top;
    _searchBrowserRootViewController->bottomInset = margins.bottom;
  }
}

#if !GIFPICKER_HOST_APP
void ZCV_CONTROLLER::willBecomeActiveWithConversation(const ConversationPtr& conversation) {
  _currentConversation = conversation;
  // Must come before the lines below: it creates the models that take the conversation identifier,
  // which is empty when there is no conversation, and the screens that are queried.
  _setup();
  const std::string id = conversation ? conversation->conversationIdentifier() : std::string();
  _searchBrowserSearchModel->conversationID = id;
  _zkwSearchModel->conversationID = id;
  _zkwPicker->performZKWSearchQuery();
  _searchBrowserRootViewController->fetchCategories();
  ZCVFeedbackReporter::sharedInstance().searchViewDidAppearWithEvent(kEventActivated);
}

void ZCV_CONTROLLER::willResignActiveWithConversation(const ConversationPtr&) {
  if (_zkwPicker) _zkwPicker->willResignActiveWithConversation();
  if (_searchBrowserRootViewController) _searchBrowserRootViewController->pickerViewController->willResignActiveWithConversation();
  ZCVFeedbackReporter::sharedInstance().searchViewDidDisappear();
}

// Only shrinking to compact matters here. If the search browser is on screen but shows no picker,
// its results are reset and the zkw picker takes its place; otherwise the visible screen stays and
// both pickers are told of the new style.
void ZCV_CONTROLLER::willTransitionToPresentationStyle(int64_t style) {
  if (style != XQPresentationCompact || !_searchBrowserRootViewController) return;
  auto resultPicker = _searchBrowserRootViewController->pickerViewController;
  if (_searchBrowserRootViewController->parentViewController() && !_searchBrowserRootViewController->isPickerVisible()) {
    resultPicker->willTransitionToPresentationStyle(XQPresentationCompact);
    resultPicker->resetContent();
    _transitionContentFromViewController(_searchBrowserRootViewController, _zkwPicker,
                                         [this] { updateConstraintsForZKWBrowser(); }, nullptr);
  } else {
    _zkwPicker->willTransitionToPresentationStyle(XQPresentationCompact);
    resultPicker->willTransitionToPresentationStyle(XQPresentationCompact);
  }
}

void ZCV_CONTROLLER::didTransitionToPresentationStyle(int64_t style) {
  if (!_searchBrowserRootViewController) return;
  _searchBrowserRootViewController->setPresentationStyle(style);
  // Taken out of the member before it runs, so the block can park a new one without losing it. It
  // is discarded when the new style is not expanded, and so cannot fire on some later expansion.
  auto pending = std::move(requestExpandedCompletion);
  requestExpandedCompletion = nullptr;
  if (style == XQPresentationExpanded && pending) pending();
  if (_searchBrowserRootViewController->parentViewController())
    _searchBrowserRootViewController->sendVisibleResultsFeedback();
  else
    _zkwPicker->sendVisibleResultsFeedback();
}

void ZCV_CONTROLLER::updateSnapshotWithCompletionBlock(const std::function<void(std::string)>& completion) {
  // The completion is called even without a picker, with an empty string, so the caller is not
  // left waiting.
  if (completion) completion(_zkwPicker ? _zkwPicker->snapshotImage() : std::string());
}
#endif

// Rebuilds the screens, models and session from scratch, shows the zkw picker and loads the saved
// recents. The controller must already be owned by a shared_ptr, since shared_from_this is used at
// once and the new objects receive self as their delegate.
void ZCV_CONTROLLER::_setup() {
  auto self = std::static_pointer_cast<ZCV_CONTROLLER>(shared_from_this());
  // Every activation builds a fresh picker and browser: the previous ones
  // leave, with their constraints, so children do not pile up.
  for (const ViewControllerPtr& previous :
       {ViewControllerPtr(_zkwPicker), ViewControllerPtr(_searchBrowserRootViewController)}) {
    // A screen that is not on display has no parent here, so there is nothing to detach.
    if (!previous || previous->parentViewController().get() != this) continue;
    previous->willMoveToParentViewController(nullptr);
    previous->removeFromParentViewController();
  }
  deactivate(_constraints);
#if !GIFPICKER_HOST_APP
  deactivate(fParentConstraints);
  fParentConstraints.clear();
#endif

  FSXSessionConfiguration configuration(kSessionIdentifier, kUserAgent);
  configuration.dontPreloadImages = true;
  // The session gets its delegate weakly, so it does not keep this controller alive.
  fSession = FSXSession::sessionWithConfiguration(configuration, std::weak_ptr<FSXSessionDelegate>(self), true);

  _searchBrowserSearchModel = std::make_shared<ZCVSearchModel>("searchBrowserModel");
  _searchBrowserSearchModel->farscopeSession = fSession;
  _searchBrowserRootViewController = std::make_shared<ZCVSearchBrowserRootViewController>(_searchBrowserSearchModel);
  _searchBrowserRootViewController->selectionDelegate = self;
  _searchBrowserRootViewController->setPickerSelectionDelegate(self);

  // A separate model from the search browser's, on the same session; this is the one that shows
  // recents and reports changes to them through updateRecentResults.
  _zkwSearchModel = std::make_shared<ZCVSearchModel>("zkwModel");
  _zkwSearchModel->farscopeSession = fSession;
  _zkwSearchModel->recentsDelegate = self;
  _zkwPicker = std::make_shared<ZCVPicker>("zkwPicker", _zkwSearchModel, true);
  _zkwPicker->selectionDelegate = self;

#if !GIFPICKER_HOST_APP
  if (auto parent = hostParent.lock()) {
    fParentConstraints = pinEdges(view(), parent->view());
    Journal::shared().add("pinToParent");
  }
#endif

  _zkwHeaderView = std::make_shared<ZCVZKWBrowserHeaderView>();
  _zkwPicker->pickerView.headerView = "zkwHeaderView";
  _zkwHeaderView->delegate = _zkwPicker;

  ZCVFeedbackReporter::sharedInstance().setFarscopeSession(fSession);
  // The old constraints were deactivated above; the list is emptied so that the first pinning of
  // the new picker does not deactivate them again.
  _constraints.clear();

#if !GIFPICKER_HOST_APP
  _transitionContentFromViewController(nullptr, _zkwPicker, nullptr, [this] { updateConstraintsForZKWBrowser(); });
#else
  // With no screen to leave, the animations argument is not run, so in this build the constraints
  // are pinned by the call at the end of _setup.
  _transitionContentFromViewController(nullptr, _zkwPicker, [this] { updateConstraintsForZKWBrowser(); }, nullptr);
#endif

  // Loading is all or nothing: a stored value that is not a list, or one element that is not a
  // dictionary, throws before anything is assigned, so _recentResults keeps what it had and the
  // picker still works.
  try {
    // The value under the old key is deleted without being read.
    fDefaults.removeValue(kOldRecentsKey);
    std::vector<ResultPtr> loaded;
    if (auto stored = fDefaults.value(kRecentsKey)) {
      if (!stored->isArray()) throw std::runtime_error("stored recents are not a list");
      for (const auto& element : stored->arrayValue()) {
        if (!element.isDictionary()) throw std::runtime_error("a stored recent is not a dictionary");
        if (auto result = searchResultForDict(element.dictionaryValue())) loaded.push_back(std::move(result));
      }
    }
    // A longer list (another build, another writer) shrinks back to the newest.
    if (loaded.size() > kMaxRecents) loaded.resize(kMaxRecents);
    _recentResults = loaded;
    _zkwSearchModel->setRecentResults(std::move(loaded));
  } catch (const std::exception& exception) {
    defaultLog().error("Error loading recents %@", exception.what());
  }
#if GIFPICKER_HOST_APP
  updateConstraintsForZKWBrowser();
#endif
}

// Makes one screen the content in place of another. Without a screen to leave it installs the new
// one at once, ignores the animations and runs the completion before returning; otherwise it
// crossfades, and the swap is finished in the transition's callback.
void ZCV_CONTROLLER::_transitionContentFromViewController(const ViewControllerPtr& from, const ViewControllerPtr& to,
                                                          std::function<void()> animations,
                                                          std::function<void()> completion) {
  auto self = shared_from_this();
  addChildViewController(to);
  if (!from) {
    fRootView.contentView = to->view();
    to->didMoveToParentViewController(self);
    if (completion) completion();
    return;
  }
  // The transition works between two children, so a screen that was not attached is added first.
  if (!from->parentViewController()) addChildViewController(from);
  from->willMoveToParentViewController(nullptr);
  // With nothing to animate, the duration is zero.
  const double duration = animations ? kTransitionDuration : 0;
  // The callback holds self and both screens strongly, so none of them can be destroyed while the
  // transition runs.
  transitionFromViewController(from, to, duration, VLTransitionCrossDissolve, std::move(animations),
                               [this, self, from, to, completion = std::move(completion)](bool) {
                                 from->removeFromParentViewController();
                                 fRootView.contentView = to->view();
                                 to->didMoveToParentViewController(self);
                                 if (completion) completion();
                               });
}

// Deactivates the previous set first: _constraints holds the pins of whichever screen is shown,
// and both screens' pins must not be active together.
void ZCV_CONTROLLER::updateConstraintsForZKWBrowser() {
  deactivate(_constraints);
  _constraints = pinEdges(_zkwPicker->view(), view());
}

void ZCV_CONTROLLER::updateConstraintsForSearchBrowser() {
  deactivate(_constraints);
  _constraints = pinEdges(_searchBrowserRootViewController->view(), view());
}

void ZCV_CONTROLLER::_updatePickerBottomInset() {
  if (_zkwPicker) _zkwPicker->pickerView.bottomInset = kPickerBottomInset;
}

// Delivers a picked result. The host app copies the image's URL to the pasteboard; the extension
// inserts the image as an attachment or, when there is only a video URL, inserts that as text. An
// image URL wins over a video URL, and only images go to the recents.
void ZCV_CONTROLLER::browserDidSelectResult(const ZCVPicker* browser, const ResultPtr& result,
                                            const ZCVPayload& payload) {
  if (!result) return;
#if GIFPICKER_HOST_APP
  (void)browser;
  // The task holds its own copy of the payload until it has run.
  platform::dispatch::Queue::global(platform::dispatch::Qos::kBackground).async([payload] {
    if (!payload.imageURL.empty())
      VLPasteboard::generalPasteboard().setItems({{{kTypeIdentifierFileURL, payload.imageURL}}});
  });
  if (!payload.imageURL.empty()) {
    _addResultToRecents(result);
    _updateRecents = true;
  }
#else
  // A copy taken now, because _addResultToRecents later changes the shared result's type, fbr and
  // section, and the feedback has to report the result as it was picked.
  auto engaged = std::make_shared<QJSearchResult>(*result);
  std::weak_ptr<VLViewController> weak = weak_from_this();
  // The callbacks below may run after the controller is gone, so they lock a weak pointer and do
  // nothing when it is empty.
  auto selfOf = [weak] { return std::static_pointer_cast<ZCV_CONTROLLER>(weak.lock()); };
  if (!payload.imageURL.empty()) {
    // A pick made in the search browser's picker also resets the zkw picker.
    if (browser != _zkwPicker.get()) _zkwPicker->resetContent();
    if (_currentConversation)
      _currentConversation->insertAttachment(
          payload.imageURL, storeNumber(result->storeIdentifier), result->zcv_appProviderName(),
          [selfOf, result](std::optional<std::string> error) {
            auto self = selfOf();
            if (!self) return;
            if (error) defaultLog().notice("Error inserting attachment to current coversation %@", error->c_str());
            self->requestPresentationStyle(XQPresentationCompact);
            self->_addResultToRecents(result);
            // The zkw model is not told yet; this flag makes the next cancel of the search browser
            // hand it the new list.
            self->_updateRecents = true;
          });
  } else if (!payload.videoURL.empty()) {
    if (_currentConversation)
      _currentConversation->insertText(payload.videoURL, [selfOf](std::optional<std::string>) {
        if (auto self = selfOf()) self->requestPresentationStyle(XQPresentationCompact);
      });
  } else {
    // Nothing to insert, so the app only shrinks.
    requestPresentationStyle(XQPresentationCompact);
  }
  engagementFeedbackBlock = [engaged] { ZCVFeedbackReporter::sharedInstance().didEngageResult(*engaged); };
  // The timer reads the member when it fires, not a captured block, so appearing or disappearing
  // within that second cancels the report.
  fMain->after(kEngagementDelayNs, [selfOf] {
    auto self = selfOf();
    if (self && self->engagementFeedbackBlock) self->engagementFeedbackBlock();
  });
#endif
}

void ZCV_CONTROLLER::browserDidSelectProviderLink(const ZCVPicker*, const ResultPtr& result) {
  if (result) openOutside(result->zcv_providerHostPageURL());
}

void ZCV_CONTROLLER::browserDidSelectCategoryResult(const ZCVPicker* browser, const ResultPtr& result) {
  browserCategoryButtonClicked(browser, result);
}

// The completion runs once the search browser is in place, which is why callers leave focus and
// layout work to it.
void ZCV_CONTROLLER::switchToSearchBrowser(std::function<void()> completion) {
  _transitionContentFromViewController(_zkwPicker, _searchBrowserRootViewController,
                                       [this] { updateConstraintsForSearchBrowser(); }, std::move(completion));
}

void ZCV_CONTROLLER::switchBackToZKW() {
  _transitionContentFromViewController(_searchBrowserRootViewController, _zkwPicker,
                                       [this] { updateConstraintsForZKWBrowser(); },
                                       [this] {
                                         // Cleared only after the fade, when the zkw picker is the
                                         // content again.
                                         _zkwHeaderView->clear();
                                         _zkwHeaderView->enableSearchButton();
                                       });
}

// Starts the category's query at once, so results can load while the app is still expanding; the
// switch of screens and the engagement feedback wait for the expanded style.
void ZCV_CONTROLLER::browserCategoryButtonClicked(const ZCVPicker*, const ResultPtr& result) {
  if (!result) return;
  _zkwPicker->cancelImageDownloads();
  _searchBrowserRootViewController->showPickerAndPerformQuery(result->secondaryTitle, kRequestTypeCategory);
  requestExpandedPresentationStyleForBrowser(_zkwPicker.get(), [this, result] {
    switchToSearchBrowser([this] { _searchBrowserRootViewController->pickerViewController->view()->setNeedsLayout(); });
    ZCVFeedbackReporter::sharedInstance().didEngageResult(*result);
  });
}

// Works like the category button, but the query is the suggestion's own and the feedback names the
// suggestion.
void ZCV_CONTROLLER::browserSuggestionButtonClicked(const ZCVPicker*, const QJSearchSuggestion& suggestion) {
  _zkwPicker->cancelImageDownloads();
  _searchBrowserRootViewController->showPickerAndPerformQuery(suggestion.query, kRequestTypeSuggestion);
  requestExpandedPresentationStyleForBrowser(_zkwPicker.get(), [this, suggestion] {
    switchToSearchBrowser([this] { _searchBrowserRootViewController->pickerViewController->view()->setNeedsLayout(); });
    ZCVFeedbackReporter::sharedInstance().didSearchWithSuggestedQuery(suggestion);
  });
}

void ZCV_CONTROLLER::browserDidSearchFor(const ZCVPicker*, const std::string& query) {
  _zkwPicker->cancelImageDownloads();
  requestExpandedPresentationStyleForBrowser(_zkwPicker.get(), [this, query] {
    // Only fills in the typed text and focuses the bar once the browser is shown; unlike the
    // category and suggestion paths, no query is started here.
    _searchBrowserRootViewController->searchHeaderView.searchBar.text = query;
    switchToSearchBrowser([this] {
      ZCVFeedbackReporter::sharedInstance().searchViewDidAppearWithEvent(kEventTypedSearch);
      _searchBrowserRootViewController->searchHeaderView.searchBar.becomeFirstResponder();
    });
  });
}

void ZCV_CONTROLLER::browserSearchBarButtonClicked(const ZCVPicker*) {
  _zkwPicker->cancelImageDownloads();
#if GIFPICKER_HOST_APP
  _searchBrowserRootViewController->searchHeaderView.searchBar.text.clear();
  _searchBrowserRootViewController->showCategories();
  switchToSearchBrowser([this] {
    ZCVFeedbackReporter::sharedInstance().searchViewDidAppearWithEvent(kEventSearchBarButton);
    _searchBrowserRootViewController->searchHeaderView.searchBar.becomeFirstResponder();
    // This build has no presentation callbacks, so the browser is told of its style directly;
    // searchBrowserRootViewControllerDidSelectCancel sets it back to compact.
    _searchBrowserRootViewController->setPresentationStyle(XQPresentationExpanded);
  });
#else
  requestExpandedPresentationStyleForBrowser(_zkwPicker.get(), [this] {
    _searchBrowserRootViewController->searchHeaderView.searchBar.text.clear();
    _searchBrowserRootViewController->showCategories();
    switchToSearchBrowser([this] {
      _searchBrowserRootViewController->searchHeaderView.invalidateIntrinsicContentSize();
      _searchBrowserRootViewController->view()->setNeedsLayout();
      ZCVFeedbackReporter::sharedInstance().searchViewDidAppearWithEvent(kEventSearchBarButton);
      _searchBrowserRootViewController->searchHeaderView.searchBar.becomeFirstResponder();
    });
  });
#endif
}

bool ZCV_CONTROLLER::browserIsPresentedFullscreen(const ZCVPicker*) {
  return presentationStyle() == XQPresentationExpanded;
}

// Runs the completion with the app expanded. When it is expanded already, or in the host app, that
// happens before this returns; otherwise the block is parked for didTransitionToPresentationStyle,
// replacing one still waiting. Parked blocks belong to this controller, so callers capture a plain
// this: a shared pointer would make it own itself.
void ZCV_CONTROLLER::requestExpandedPresentationStyleForBrowser(const ZCVPicker*, std::function<void()> completion) {
#if GIFPICKER_HOST_APP
  if (completion) completion();
#else
  if (presentationStyle() != XQPresentationExpanded) {
    requestExpandedCompletion = std::move(completion);
    requestPresentationStyle(XQPresentationExpanded);
  } else if (completion) {
    completion();
  }
#endif
}

void ZCV_CONTROLLER::browserDidTapLogo(const ZCVPicker*) {
  ZCVFeedbackReporter::sharedInstance().didEngageProviderLogo();
  std::string url = kWebImageSearchPage;
  // The query is added only while the search browser is on display: "red panda" in its bar gives
  // "?q=red%20panda". From the zkw picker the plain page opens.
  if (_searchBrowserRootViewController && _searchBrowserRootViewController->parentViewController())
    url += "?q=" + percentEncodeQueryValue(_searchBrowserRootViewController->searchHeaderView.searchBar.text);
  openOutside(url);
}

void ZCV_CONTROLLER::openOutside(const std::string& url) {
  // Addresses come from search results: only web pages are opened.
  if (!isWebAddress(url)) return;
  extensionContext()->openURL(url);
}

#if !GIFPICKER_HOST_APP
bool ZCV_CONTROLLER::searchBrowserRootViewControllerSearchBarShouldBeginEditing(
    const ZCVSearchBrowserRootViewController*) {
  // In compact style editing is refused for now: the app expands first, and the bar is focused
  // from a later main-queue task. That focus finds the style expanded, so this check then lets
  // editing begin.
  if (presentationStyle() != XQPresentationCompact) return true;
  std::weak_ptr<VLViewController> weak = weak_from_this();
  requestExpandedPresentationStyleForBrowser(_zkwPicker.get(), [this, weak] {
    fMain->async([weak] {
      auto self = std::static_pointer_cast<ZCV_CONTROLLER>(weak.lock());
      if (!self || !self->_searchBrowserRootViewController) return;
      auto& bar = self->_searchBrowserRootViewController->searchHeaderView.searchBar;
      // The user may have focused the bar again in the meantime.
      if (!bar.firstResponder) bar.becomeFirstResponder();
    });
  });
  return false;
}
#else
bool ZCV_CONTROLLER::searchBrowserRootViewControllerSearchBarShouldBeginEditing(
    const ZCVSearchBrowserRootViewController*) {
  return true;
}
#endif

void ZCV_CONTROLLER::searchBrowserRootViewControllerDidSelectCancel(const ZCVSearchBrowserRootViewController*) {
  // When a pick changed the recents, the zkw picker is refreshed before it is shown, and the
  // switch waits for that query; otherwise it happens immediately. The flag is cleared first, so
  // one change causes one refresh.
  if (_updateRecents) {
    _updateRecents = false;
    _zkwSearchModel->setRecentResults(_recentResults);
    // The query may answer late: after the controller is gone, or after a
    // new set-up replaced the search browser, there is nothing to switch back from.
    std::weak_ptr<VLViewController> weak = weak_from_this();
    std::weak_ptr<ZCVSearchBrowserRootViewController> browser = _searchBrowserRootViewController;
    _zkwSearchModel->performZKWSearchQueryWithCompletion([weak, browser](bool, std::optional<std::string>) {
      auto self = std::static_pointer_cast<ZCV_CONTROLLER>(weak.lock());
      auto current = browser.lock();
      if (!self || !current || self->_searchBrowserRootViewController != current) return;
      self->switchBackToZKW();
    });
  } else {
    switchBackToZKW();
  }
#if GIFPICKER_HOST_APP
  _searchBrowserRootViewController->setPresentationStyle(XQPresentationCompact);
#endif
}

// The zkw model's way to replace the list. It is saved as given, without reordering or trimming;
// null entries are logged as empty text and left out when saving.
void ZCV_CONTROLLER::updateRecentResults(const std::vector<ResultPtr>& results) {
#if !GIFPICKER_HOST_APP
  std::string described = "(";
  for (size_t i = 0; i < results.size(); ++i) described += (i ? ", " : "") + (results[i] ? results[i]->identifier : "");
  described += ")";
  defaultLog().notice("updating recent results: %@", described.c_str());
#endif
  _recentResults = results;
  saveRecents();
}

void ZCV_CONTROLLER::sessionBagDidLoadWithError(const FSXSession& session, std::optional<std::string> error) {
  std::string described = "FSXSession#" + std::to_string(session.serial);
  if (error)
    defaultLog().notice("session %@ farscope bag failed to load", described.c_str());
  else
    defaultLog().notice("session %@ farscope bag loaded", described.c_str());
}

// Moves a picked image to the front of the recents and saves them. With A, B, C stored, picking D
// gives D, A, B, while picking C gives C, A, B. Identifiers are compared without regard to case,
// and results that are not images are ignored.
void ZCV_CONTROLLER::_addResultToRecents(const ResultPtr& result) {
  if (!result || result->resultType != ZCVSearchModelResultTypeImage) return;
  auto found = _recentResults.end();
  for (auto it = _recentResults.begin(); it != _recentResults.end(); ++it)
    if (*it && strcasecmp((*it)->identifier.c_str(), result->identifier.c_str()) == 0) {
      found = it;
      break;
    }
  if (found == _recentResults.end()) {
    mark(*result);
    _recentResults.insert(_recentResults.begin(), result);
    if (_recentResults.size() > kMaxRecents) _recentResults.pop_back();
  } else {
    // Copied before the erase, which invalidates the iterator. The entry already stored is kept,
    // not the newly picked object.
    ResultPtr stored = *found;
    mark(*stored);
    _recentResults.erase(found);
    _recentResults.insert(_recentResults.begin(), stored);
  }
  saveRecents();
}

// Writes the whole list each time. An empty list overwrites the stored one in the extension, but
// not in the host app.
void ZCV_CONTROLLER::saveRecents() {
  platform::Array records;
  for (const auto& result : _recentResults)
    if (auto record = dictForSearchResult(result)) records.emplace_back(std::move(*record));
#if GIFPICKER_HOST_APP
  if (records.empty()) return;  // the stored recents stay as they were
#endif
  fDefaults.setValue(kRecentsKey, platform::Value(std::move(records)));
  fDefaults.synchronize();
}

// The keys must match those read in searchResultForDict. The type is written as image without
// looking at the result, and a missing thumbnail is stored as an empty string.
std::optional<platform::Dictionary> ZCV_CONTROLLER::dictForSearchResult(const ResultPtr& result) {
  if (!result) return std::nullopt;
  return platform::Dictionary{
      {"result-type", platform::Value(ZCVSearchModelResultTypeImage)},
      {"url", platform::Value(result->url)},
      {"id", platform::Value(result->identifier)},
      {"store-identifier", platform::Value(result->storeIdentifier)},
      {"app-provider-name", platform::Value(result->zcv_appProviderName())},
      {"desc-provider-name", platform::Value(result->zcv_providerName())},
      {"thumbnail-url", platform::Value(result->thumbnail ? result->thumbnail->urlValue : std::string())},
      {"meta-hostpage-url", platform::Value(result->zcv_providerHostPageURL())},
  };
}

// Rebuilds a result from a stored record, putting the provider names and host page back into the
// punchout and card. Missing text becomes an empty string, a record without a type counts as an
// image, and an empty thumbnail address leaves the thumbnail unset.
ResultPtr ZCV_CONTROLLER::searchResultForDict(const platform::Dictionary& record) {
  auto result = std::make_shared<QJSearchResult>();
  result->resultType = record.contains("result-type") ? text(record, "result-type") : ZCVSearchModelResultTypeImage;
  result->url = text(record, "url");
  result->identifier = text(record, "id");
  result->storeIdentifier = text(record, "store-identifier");
  result->punchout = QJPunchout{text(record, "app-provider-name")};
  QJCard card;
  card.description = QJDescriptionCardSection{text(record, "desc-provider-name")};
  card.metaInfo = QJMetaInfoCardSection{text(record, "meta-hostpage-url")};
  if (auto thumbnail = text(record, "thumbnail-url"); !thumbnail.empty()) result->thumbnail = QJURLImage{thumbnail};
  result->type = 2;
  result->sectionBundleIdentifier = kSectionBundleIdentifier;
  result->inlineCard = std::move(card);
  return result;
}

#if !GIFPICKER_HOST_APP
void ZCVMailComposeViewController::viewDidLayoutSubviews() {
  // Closes the mail sheet without animation once it is shorter than half the screen: on a screen
  // 800 high, 399 closes it and 400 does not.
  if (viewHeight < mainScreenHeight() / 2) {
    dismissViewControllerAnimated(false);
    dismissed = true;
  }
}
#endif
