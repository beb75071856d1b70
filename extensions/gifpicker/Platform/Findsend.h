#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// Stand-ins of what the image search runs on: the toolkit's view
// controllers with containment, transitions and layout constraints; the
// search-result model (QJ), the search session (FSX), the Findsend pickers,
// search browser, models, header view and feedback reporter (ZCV); the
// messages-extension interface and conversation (XQ); the pasteboard and the
// handwriting query. They record what the controller asked in one Journal,
// in order, so tests read the sequence of calls. Main thread, except the
// pasteboard and the Journal, which are safe from any thread.
namespace findsend {

// The calls seen, in order ("zkwPicker.resetContent", ...).
class Journal {
 public:
  static Journal& shared();
  void add(std::string entry);
  std::vector<std::string> entries() const;
  size_t count(const std::string& entry) const;
  // Index of the first entry equal to `entry` at or after `from`; -1 if none.
  long indexOf(const std::string& entry, size_t from = 0) const;
  void clear();

 private:
  mutable std::mutex fMutex;
  std::vector<std::string> fEntries;
};

// The main queue as the controller sees it: tasks now, and tasks after a
// delay. The platform's main queue in the products; a manual one in tests.
class MainScheduler {
 public:
  virtual ~MainScheduler();
  virtual void async(std::function<void()> task) = 0;
  virtual void after(uint64_t delayNs, std::function<void()> task) = 0;
  // The process's main queue.
  static std::shared_ptr<MainScheduler> platformMain();
};

struct Insets {
  double top = 0, bottom = 0;
};

class VLView {
 public:
  explicit VLView(std::string name) : name(std::move(name)) {}
  std::string name;
  Insets layoutMargins;
  int layoutRequests = 0;  // setNeedsLayout calls
  void setNeedsLayout() {
    ++layoutRequests;
    Journal::shared().add(name + ".setNeedsLayout");
  }
};

enum class Edge { kTop, kBottom, kLeading, kTrailing };
struct VLLayoutConstraint {
  Edge edge;
  const VLView* item;
  const VLView* toItem;
  bool active = false;
};
using ConstraintPtr = std::shared_ptr<VLLayoutConstraint>;
// Four active constraints pinning `view`'s edges to `to`'s.
std::vector<ConstraintPtr> pinEdges(const VLView* view, const VLView* to);
void deactivate(const std::vector<ConstraintPtr>& constraints);

// View controller containment as far as the controller uses it.
class VLViewController : public std::enable_shared_from_this<VLViewController> {
 public:
  explicit VLViewController(std::string name);
  virtual ~VLViewController();
  const std::string& name() const { return fName; }
  VLView* view() { return &fView; }
  std::shared_ptr<VLViewController> parentViewController() const { return fParent.lock(); }
  const std::vector<std::shared_ptr<VLViewController>>& childViewControllers() const { return fChildren; }

  void addChildViewController(const std::shared_ptr<VLViewController>& child);
  void removeFromParentViewController();
  void willMoveToParentViewController(const std::shared_ptr<VLViewController>& parent);
  void didMoveToParentViewController(const std::shared_ptr<VLViewController>& parent);
  // Runs `animations`, then `completion(true)`; records duration and options.
  void transitionFromViewController(const std::shared_ptr<VLViewController>& from,
                                    const std::shared_ptr<VLViewController>& to, double duration, uint64_t options,
                                    std::function<void()> animations, std::function<void(bool)> completion);
  void dismissViewControllerAnimated(bool animated);

  virtual void awakeFromNib() {}
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewDidDisappear(bool) {}
  virtual void viewDidLayoutSubviews() {}

 private:
  std::string fName;
  VLView fView;
  std::weak_ptr<VLViewController> fParent;
  std::vector<std::shared_ptr<VLViewController>> fChildren;
};
using ViewControllerPtr = std::shared_ptr<VLViewController>;

// The cross-dissolve transition option.
inline constexpr uint64_t VLTransitionCrossDissolve = 1;

// The root view: shows one child's view through its content view.
class ZCVRootView : public VLView {
 public:
  ZCVRootView() : VLView("rootView") {}
  const VLView* contentView = nullptr;
};

// --- Search results (Findstone) ---
struct QJURLImage {
  std::string urlValue;
};
struct QJPunchout {
  std::string label;
};
struct QJDescriptionCardSection {
  std::string title;
};
struct QJMetaInfoCardSection {
  std::string hostPageURL;
};
struct QJCard {
  std::optional<QJDescriptionCardSection> description;  // first section
  std::optional<QJMetaInfoCardSection> metaInfo;        // second section
};

// A search result. Copyable (the copy is a new, independent result).
class QJSearchResult {
 public:
  std::string resultType;
  std::string url;  // "" for none
  std::string identifier;
  std::string storeIdentifier;  // "" for none
  std::string secondaryTitle;
  std::optional<QJURLImage> thumbnail;
  std::optional<QJPunchout> punchout;
  std::optional<QJCard> inlineCard;
  int type = 0;
  std::string fbr;
  std::string sectionBundleIdentifier;

  std::string zcv_appProviderName() const { return punchout ? punchout->label : ""; }
  std::string zcv_providerName() const;
  std::string zcv_providerHostPageURL() const;
};
using ResultPtr = std::shared_ptr<QJSearchResult>;

struct QJSearchSuggestion {
  std::string query;
};

struct ZCVPayload {
  std::string imageURL;  // "" for none
  std::string videoURL;  // "" for none
};

// The image result type of the search model.
inline constexpr const char* ZCVSearchModelResultTypeImage = "image_search";

// --- Search session (Farscope) ---
struct FSXSessionConfiguration {
  FSXSessionConfiguration(std::string identifier, std::string userAgent)
      : identifier(std::move(identifier)), userAgent(std::move(userAgent)) {}
  std::string identifier;
  std::string userAgent;
  bool dontPreloadImages = false;
};
class FSXSession;
class FSXSessionDelegate {
 public:
  virtual ~FSXSessionDelegate();
  virtual void sessionBagDidLoadWithError(const FSXSession& session, std::optional<std::string> error) = 0;
};
class FSXSession {
 public:
  static std::shared_ptr<FSXSession> sessionWithConfiguration(FSXSessionConfiguration configuration,
                                                               std::weak_ptr<FSXSessionDelegate> delegate,
                                                               bool startImmediately);
  FSXSessionConfiguration configuration;
  bool started = false;
  int serial = 0;  // 1 for the first session of the process, and so on
  std::weak_ptr<FSXSessionDelegate> delegate;
  explicit FSXSession(FSXSessionConfiguration c) : configuration(std::move(c)) {}
};
using SessionPtr = std::shared_ptr<FSXSession>;

// --- Findsend ---
class ZCVRecentsDelegate {
 public:
  virtual ~ZCVRecentsDelegate();
  virtual void updateRecentResults(const std::vector<ResultPtr>& results) = 0;
};

class ZCVSearchModel {
 public:
  explicit ZCVSearchModel(std::string name) : name(std::move(name)) {}
  std::string name;
  SessionPtr farscopeSession;
  std::string conversationID;
  std::weak_ptr<ZCVRecentsDelegate> recentsDelegate;
  std::vector<ResultPtr> recentResults;
  bool recentsSet = false;
  void setRecentResults(std::vector<ResultPtr> results);
  // Records the query and completes it at once, or, while holdCompletions
  // is set, keeps the completion for the test to run later (answerHeld).
  void performZKWSearchQueryWithCompletion(const std::function<void(bool, std::optional<std::string>)>& completion);
  bool holdCompletions = false;
  void answerHeld();

 private:
  std::vector<std::function<void(bool, std::optional<std::string>)>> fHeld;
};
using ModelPtr = std::shared_ptr<ZCVSearchModel>;

class ZCVPicker;
class ZCVPickerSelectionDelegate;

struct ZCVPickerView {
  std::string headerView;  // name of the header view set, "" for none
  double topInset = 0;
  double bottomInset = 0;
};

class ZCVPicker final : public VLViewController {
 public:
  ZCVPicker(std::string name, ModelPtr model, bool showSuggestions)
      : VLViewController(std::move(name)), model(std::move(model)), showSuggestions(showSuggestions) {}
  ModelPtr model;
  bool showSuggestions;
  std::weak_ptr<ZCVPickerSelectionDelegate> selectionDelegate;
  ZCVPickerView pickerView;
  void performZKWSearchQuery() { Journal::shared().add(name() + ".performZKWSearchQuery"); }
  void cancelImageDownloads() { Journal::shared().add(name() + ".cancelImageDownloads"); }
  void resetContent() { Journal::shared().add(name() + ".resetContent"); }
  void willResignActiveWithConversation() { Journal::shared().add(name() + ".willResignActive"); }
  void willTransitionToPresentationStyle(int64_t style) {
    Journal::shared().add(name() + ".willTransitionToPresentationStyle:" + std::to_string(style));
  }
  std::string snapshotImage() const { return "snapshot:" + name(); }
  void sendVisibleResultsFeedback() { Journal::shared().add(name() + ".sendVisibleResultsFeedback"); }
};
using PickerPtr = std::shared_ptr<ZCVPicker>;

class ZCVPickerSelectionDelegate {
 public:
  virtual ~ZCVPickerSelectionDelegate();
  virtual void browserDidSelectResult(const ZCVPicker* browser, const ResultPtr& result, const ZCVPayload& payload) = 0;
  virtual void browserDidSelectProviderLink(const ZCVPicker* browser, const ResultPtr& result) = 0;
  virtual void browserDidSelectCategoryResult(const ZCVPicker* browser, const ResultPtr& result) = 0;
  virtual void browserCategoryButtonClicked(const ZCVPicker* browser, const ResultPtr& result) = 0;
  virtual void browserSuggestionButtonClicked(const ZCVPicker* browser, const QJSearchSuggestion& suggestion) = 0;
  virtual void browserDidSearchFor(const ZCVPicker* browser, const std::string& query) = 0;
  virtual void browserSearchBarButtonClicked(const ZCVPicker* browser) = 0;
  virtual bool browserIsPresentedFullscreen(const ZCVPicker* browser) = 0;
  virtual void requestExpandedPresentationStyleForBrowser(const ZCVPicker* browser,
                                                          std::function<void()> completion) = 0;
  virtual void browserDidTapLogo(const ZCVPicker* browser) = 0;
};

struct VLSearchBar {
  std::string text;
  bool firstResponder = false;
  void becomeFirstResponder() {
    firstResponder = true;
    Journal::shared().add("searchBar.becomeFirstResponder");
  }
};
struct ZCVSearchHeaderView {
  VLSearchBar searchBar;
  void invalidateIntrinsicContentSize() { Journal::shared().add("searchHeader.invalidateIntrinsicContentSize"); }
};

class ZCVSearchBrowserRootViewController;
class ZCVSearchBrowserRootViewControllerDelegate {
 public:
  virtual ~ZCVSearchBrowserRootViewControllerDelegate();
  virtual bool searchBrowserRootViewControllerSearchBarShouldBeginEditing(
      const ZCVSearchBrowserRootViewController* browser) = 0;
  virtual void searchBrowserRootViewControllerDidSelectCancel(const ZCVSearchBrowserRootViewController* browser) = 0;
};

class ZCVSearchBrowserRootViewController final : public VLViewController {
 public:
  explicit ZCVSearchBrowserRootViewController(ModelPtr model);
  ModelPtr model;
  std::weak_ptr<ZCVSearchBrowserRootViewControllerDelegate> selectionDelegate;
  void setPickerSelectionDelegate(std::weak_ptr<ZCVPickerSelectionDelegate> delegate) {
    pickerViewController->selectionDelegate = std::move(delegate);
  }
  ZCVSearchHeaderView searchHeaderView;
  PickerPtr pickerViewController;
  bool pickerVisible = false;
  int64_t presentationStyle = 0;
  double topInset = 0, bottomInset = 0;
  void fetchCategories() { Journal::shared().add("searchBrowser.fetchCategories"); }
  void showCategories() { Journal::shared().add("searchBrowser.showCategories"); }
  void showPickerAndPerformQuery(const std::string& query, int requestType) {
    Journal::shared().add("searchBrowser.showPickerAndPerformQuery:" + query + ":" + std::to_string(requestType));
  }
  bool isPickerVisible() const { return pickerVisible; }
  void sendVisibleResultsFeedback() { Journal::shared().add("searchBrowser.sendVisibleResultsFeedback"); }
  void setPresentationStyle(int64_t style) {
    presentationStyle = style;
    Journal::shared().add("searchBrowser.setPresentationStyle:" + std::to_string(style));
  }
};
using SearchBrowserPtr = std::shared_ptr<ZCVSearchBrowserRootViewController>;

class ZCVZKWBrowserHeaderView {
 public:
  std::weak_ptr<ZCVPicker> delegate;
  void clear() { Journal::shared().add("header.clear"); }
  void enableSearchButton() { Journal::shared().add("header.enableSearchButton"); }
  void becomeFirstResponder() { Journal::shared().add("header.becomeFirstResponder"); }
};

class ZCVFeedbackReporter {
 public:
  static ZCVFeedbackReporter& sharedInstance();
  void setFarscopeSession(SessionPtr session);
  SessionPtr farscopeSession() const;
  void searchViewDidAppearWithEvent(int event) { Journal::shared().add("feedback.appear:" + std::to_string(event)); }
  void searchViewDidDisappear() { Journal::shared().add("feedback.disappear"); }
  void didEngageResult(const QJSearchResult& result) { Journal::shared().add("feedback.engage:" + result.identifier); }
  void didSearchWithSuggestedQuery(const QJSearchSuggestion& s) { Journal::shared().add("feedback.suggested:" + s.query); }
  void didEngageProviderLogo() { Journal::shared().add("feedback.logo"); }

 private:
  mutable std::mutex fMutex;
  SessionPtr fSession;
};

// --- Messages-extension interface ---
class XQConversation {
 public:
  explicit XQConversation(std::string identifier, std::shared_ptr<MainScheduler> main)
      : fIdentifier(std::move(identifier)), fMain(std::move(main)) {}
  const std::string& conversationIdentifier() const { return fIdentifier; }
  struct Insertion {
    std::string kind;  // "attachment" or "text"
    std::string value;
    std::optional<int64_t> storeNumber;
    std::string appName;
  };
  // Record the insertion; the completion runs on the main queue with
  // `insertionError`.
  void insertAttachment(const std::string& url, std::optional<int64_t> storeNumber, const std::string& appName,
                        std::function<void(std::optional<std::string>)> completion);
  void insertText(const std::string& text, std::function<void(std::optional<std::string>)> completion);
  std::vector<Insertion> insertions;
  std::optional<std::string> insertionError;

 private:
  std::string fIdentifier;
  std::shared_ptr<MainScheduler> fMain;
};
using ConversationPtr = std::shared_ptr<XQConversation>;

// Presentation styles.
inline constexpr int64_t XQPresentationCompact = 0;
inline constexpr int64_t XQPresentationExpanded = 1;

// What the extension context opened outside the extension.
class QNExtensionContext {
 public:
  void openURL(const std::string& url) {
    opened.push_back(url);
    Journal::shared().add("openURL:" + url);
  }
  std::vector<std::string> opened;
};

// The messages app's side of the extension's controller.
class XQMessagesAppViewController : public VLViewController {
 public:
  using VLViewController::VLViewController;
  int64_t presentationStyle() const { return fPresentationStyle; }
  // Records the request; the host then calls the transitions (tests do).
  void requestPresentationStyle(int64_t style) {
    requestedStyles.push_back(style);
    Journal::shared().add("requestPresentationStyle:" + std::to_string(style));
  }
  // Host side: the style changes (between will- and didTransition).
  void setPresentationStyleFromHost(int64_t style) { fPresentationStyle = style; }
  QNExtensionContext* extensionContext() { return &fContext; }
  std::vector<int64_t> requestedStyles;

  virtual void willBecomeActiveWithConversation(const ConversationPtr&) {}
  virtual void willResignActiveWithConversation(const ConversationPtr&) {}
  virtual void willTransitionToPresentationStyle(int64_t) {}
  virtual void didTransitionToPresentationStyle(int64_t) {}

 private:
  int64_t fPresentationStyle = XQPresentationCompact;
  QNExtensionContext fContext;
};

// Whether the user is expected to write by hand (set by tests).
struct VLScribbleInteraction {
  static bool isPencilInputExpected();
  static void setPencilInputExpected(bool expected);
};

// The general pasteboard: a list of items, each type identifier -> text.
class VLPasteboard {
 public:
  using Item = std::map<std::string, std::string>;
  static VLPasteboard& generalPasteboard();
  void setItems(std::vector<Item> items);
  std::vector<Item> items() const;
  int changeCount() const;

 private:
  mutable std::mutex fMutex;
  std::vector<Item> fItems;
  int fChangeCount = 0;
};

// The type identifier of a file URL.
inline constexpr const char* kTypeIdentifierFileURL = "lumaro.file-url";

// The screen's bounds height (for the mail composer's rule).
double mainScreenHeight();

// The platform's mail composer.
class NVMailComposeViewController : public VLViewController {
 public:
  NVMailComposeViewController() : VLViewController("mailComposer") {}
  double viewHeight = 0;
  bool dismissed = false;
};

}  // namespace findsend
