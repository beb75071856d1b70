#pragma once

// The image-search controller, one source for two products: built as
// ZCVMessagesAppViewController, the messages extension's principal class,
// and with GIFPICKER_HOST_APP as FindsendAppViewController, the host app's
// full-screen controller (no conversation: a pick goes to the pasteboard).
//
// Threads: every method runs on the main thread, where the platform calls
// the controller. Deferred work (the engagement report a second after a
// pick, focusing the search bar after an expansion) is queued on the main
// scheduler; the host app's pasteboard write runs on a background queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/gifpicker/Platform/Findsend.h"
#include "platform/core/Value.h"
#include "platform/prefs/Store.h"
#if !GIFPICKER_HOST_APP
#include "platform/extensionhost/ExtensionContext.h"
#endif

#if GIFPICKER_HOST_APP
#define ZCV_CONTROLLER FindsendAppViewController
#define ZCV_CONTROLLER_BASE findsend::VLViewController
#else
#define ZCV_CONTROLLER ZCVMessagesAppViewController
#define ZCV_CONTROLLER_BASE findsend::XQMessagesAppViewController
#endif

class ZCV_CONTROLLER final : public ZCV_CONTROLLER_BASE,
#if !GIFPICKER_HOST_APP
                             public platform::extensionhost::PrincipalObject,
#endif
                             public findsend::ZCVPickerSelectionDelegate,
                             public findsend::ZCVSearchBrowserRootViewControllerDelegate,
                             public findsend::FSXSessionDelegate,
                             public findsend::ZCVRecentsDelegate {
 public:
  // `main` runs deferred main-thread work; `defaultsDomain` names the
  // process's standard user defaults (where the recents live).
  ZCV_CONTROLLER(std::shared_ptr<findsend::MainScheduler> main, std::string defaultsDomain);

  // Search page of the outside web image search (its host is a setting).
  static const char* const kWebImageSearchPage;

  // View life cycle.
  void awakeFromNib() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
#if !GIFPICKER_HOST_APP
  void viewDidLoad() override;
  // Messages-extension interface.
  void willBecomeActiveWithConversation(const findsend::ConversationPtr& conversation) override;
  void willResignActiveWithConversation(const findsend::ConversationPtr& conversation) override;
  void willTransitionToPresentationStyle(int64_t style) override;
  void didTransitionToPresentationStyle(int64_t style) override;
  void updateSnapshotWithCompletionBlock(const std::function<void(std::string)>& completion);
#else
  // Nothing assigns it: the app is always compact.
  int64_t presentationStyle() const { return _presentationStyle; }
  // What the app opened outside itself.
  findsend::QNExtensionContext* extensionContext() { return &fOpener; }
#endif

  // Picker selection delegate.
  void browserDidSelectResult(const findsend::ZCVPicker* browser, const findsend::ResultPtr& result,
                              const findsend::ZCVPayload& payload) override;
  void browserDidSelectProviderLink(const findsend::ZCVPicker* browser, const findsend::ResultPtr& result) override;
  void browserDidSelectCategoryResult(const findsend::ZCVPicker* browser, const findsend::ResultPtr& result) override;
  void browserCategoryButtonClicked(const findsend::ZCVPicker* browser, const findsend::ResultPtr& result) override;
  void browserSuggestionButtonClicked(const findsend::ZCVPicker* browser,
                                      const findsend::QJSearchSuggestion& suggestion) override;
  void browserDidSearchFor(const findsend::ZCVPicker* browser, const std::string& query) override;
  void browserSearchBarButtonClicked(const findsend::ZCVPicker* browser) override;
  bool browserIsPresentedFullscreen(const findsend::ZCVPicker* browser) override;
  void requestExpandedPresentationStyleForBrowser(const findsend::ZCVPicker* browser,
                                                  std::function<void()> completion) override;
  void browserDidTapLogo(const findsend::ZCVPicker* browser) override;

  // Search-browser delegate.
  bool searchBrowserRootViewControllerSearchBarShouldBeginEditing(
      const findsend::ZCVSearchBrowserRootViewController* browser) override;
  void searchBrowserRootViewControllerDidSelectCancel(
      const findsend::ZCVSearchBrowserRootViewController* browser) override;

  // Recents delegate and session delegate.
  void updateRecentResults(const std::vector<findsend::ResultPtr>& results) override;
  void sessionBagDidLoadWithError(const findsend::FSXSession& session, std::optional<std::string> error) override;

  // The class's own operations.
  void _setup();
  void _transitionContentFromViewController(const findsend::ViewControllerPtr& from,
                                            const findsend::ViewControllerPtr& to, std::function<void()> animations,
                                            std::function<void()> completion);
  void updateConstraintsForZKWBrowser();
  void updateConstraintsForSearchBrowser();
  void _updatePickerBottomInset();
  void _addResultToRecents(const findsend::ResultPtr& result);
  void saveRecents();
  static std::optional<platform::Dictionary> dictForSearchResult(const findsend::ResultPtr& result);
  static findsend::ResultPtr searchResultForDict(const platform::Dictionary& record);

  // State, for the host and tests.
  findsend::ZCVRootView* rootView() { return &fRootView; }
  const findsend::PickerPtr& zkwPicker() const { return _zkwPicker; }
  const findsend::SearchBrowserPtr& searchBrowser() const { return _searchBrowserRootViewController; }
  const findsend::ModelPtr& zkwSearchModel() const { return _zkwSearchModel; }
  const findsend::ModelPtr& searchBrowserSearchModel() const { return _searchBrowserSearchModel; }
  const std::shared_ptr<findsend::ZCVZKWBrowserHeaderView>& zkwHeaderView() const { return _zkwHeaderView; }
  const std::vector<findsend::ResultPtr>& recentResults() const { return _recentResults; }
  bool updateRecents() const { return _updateRecents; }
  const std::vector<findsend::ConstraintPtr>& constraints() const { return _constraints; }
  std::function<void()> requestExpandedCompletion;
  std::function<void()> engagementFeedbackBlock;
#if !GIFPICKER_HOST_APP
  // The view controller that contains this one, as the messages app sets it.
  std::weak_ptr<findsend::VLViewController> hostParent;
  const std::vector<findsend::ConstraintPtr>& parentConstraints() const { return fParentConstraints; }
#endif

 private:
  void openOutside(const std::string& url);
  void switchToSearchBrowser(std::function<void()> completion);
  void switchBackToZKW();

  std::shared_ptr<findsend::MainScheduler> fMain;
  platform::prefs::Store fDefaults;
  findsend::ZCVRootView fRootView;
#if !GIFPICKER_HOST_APP
  findsend::ConversationPtr _currentConversation;
#endif
  findsend::PickerPtr _zkwPicker;
  std::shared_ptr<findsend::ZCVZKWBrowserHeaderView> _zkwHeaderView;
  findsend::SearchBrowserPtr _searchBrowserRootViewController;
  findsend::ModelPtr _zkwSearchModel;
  findsend::ModelPtr _searchBrowserSearchModel;
  std::vector<findsend::ResultPtr> _recentResults;
  bool _updateRecents = false;
  std::vector<findsend::ConstraintPtr> _constraints;
#if GIFPICKER_HOST_APP
  int64_t _presentationStyle = 0;
  findsend::QNExtensionContext fOpener;
#else
  std::vector<findsend::ConstraintPtr> fParentConstraints;
#endif
  findsend::SessionPtr fSession;
};

#if !GIFPICKER_HOST_APP
// The mail composer: dismisses itself when laid out below half the screen.
class ZCVMailComposeViewController final : public findsend::NVMailComposeViewController {
 public:
  void viewDidLayoutSubviews() override;
};
#endif
