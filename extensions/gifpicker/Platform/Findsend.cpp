/*
 * Models the toolkit's view controllers, search model, conversation and pasteboard in memory, so
 * that what the controller does can be read back afterwards. Calls that matter for ordering append
 * a text entry to the one shared Journal, and others leave their trace in plain state such as
 * constraint flags, insertions or a change count. Transitions call back before they return,
 * conversation inserts answer through the main scheduler, and searches answer at once or wait for
 * answerHeld. The journal, reporter and pasteboard are process-wide and lock around their data.
 */
#include "extensions/gifpicker/Platform/Findsend.h"

#include <algorithm>
#include <atomic>

#include "platform/dispatch/Queue.h"

namespace findsend {

// Allocated once and never destroyed, so entries can still be added while other statics are being
// torn down at exit.
Journal& Journal::shared() {
  static auto* journal = new Journal;
  return *journal;
}
void Journal::add(std::string entry) {
  std::lock_guard lock(fMutex);
  fEntries.push_back(std::move(entry));
}
// Returns a copy, so the caller can walk it while other threads go on adding.
std::vector<std::string> Journal::entries() const {
  std::lock_guard lock(fMutex);
  return fEntries;
}
size_t Journal::count(const std::string& entry) const {
  std::lock_guard lock(fMutex);
  return size_t(std::count(fEntries.begin(), fEntries.end(), entry));
}
// Searches from index `from` onwards, which lets a caller check order by passing the position
// after an earlier hit. With entries a, b, a, looking for a from 1 gives 2. A start past the end
// gives -1, the same as no match.
long Journal::indexOf(const std::string& entry, size_t from) const {
  std::lock_guard lock(fMutex);
  for (size_t i = from; i < fEntries.size(); ++i)
    if (fEntries[i] == entry) return long(i);
  return -1;
}
void Journal::clear() {
  std::lock_guard lock(fMutex);
  fEntries.clear();
}

MainScheduler::~MainScheduler() = default;
FSXSessionDelegate::~FSXSessionDelegate() = default;
ZCVRecentsDelegate::~ZCVRecentsDelegate() = default;
ZCVPickerSelectionDelegate::~ZCVPickerSelectionDelegate() = default;
ZCVSearchBrowserRootViewControllerDelegate::~ZCVSearchBrowserRootViewControllerDelegate() = default;

namespace {
class PlatformMain final : public MainScheduler {
 public:
  void async(std::function<void()> task) override { platform::dispatch::Queue::main().async(std::move(task)); }
  void after(uint64_t delayNs, std::function<void()> task) override {
    platform::dispatch::Queue::main().after(delayNs, std::move(task));
  }
};
}  // namespace

// Callers share one scheduler, which forwards to the platform's main queue.
std::shared_ptr<MainScheduler> MainScheduler::platformMain() {
  static auto main = std::make_shared<PlatformMain>();
  return main;
}

// Yields four constraints, already active, in the order top, bottom, leading, trailing.
std::vector<ConstraintPtr> pinEdges(const VLView* view, const VLView* to) {
  std::vector<ConstraintPtr> out;
  for (Edge edge : {Edge::kTop, Edge::kBottom, Edge::kLeading, Edge::kTrailing})
    out.push_back(std::make_shared<VLLayoutConstraint>(VLLayoutConstraint{edge, view, to, true}));
  return out;
}

// Clears the flag on the shared objects, so other holders of the same constraints see them
// inactive too. The vector itself keeps its elements.
void deactivate(const std::vector<ConstraintPtr>& constraints) {
  for (const auto& c : constraints) c->active = false;
}

// fName takes a copy because the view's initialiser moves from the parameter. A controller named
// "searchBrowser" gets a view named "searchBrowser.view".
VLViewController::VLViewController(std::string name) : fName(name), fView(std::move(name) + ".view") {}
VLViewController::~VLViewController() = default;

// Adding a child to the parent it already has does nothing and leaves no journal entry. A child of
// another parent is detached first, so its removeFromParent entry comes before addChild and it
// never sits in two child lists. This controller must be owned by a shared_ptr, since the child's
// parent link comes from weak_from_this.
void VLViewController::addChildViewController(const std::shared_ptr<VLViewController>& child) {
  if (child->fParent.lock().get() == this) return;
  child->removeFromParentViewController();
  child->fParent = weak_from_this();
  fChildren.push_back(child);
  Journal::shared().add("addChild:" + child->name());
}

void VLViewController::removeFromParentViewController() {
  auto parent = fParent.lock();
  // Without a living parent nothing changes and nothing is journaled.
  if (!parent) return;
  auto& siblings = parent->fChildren;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; }),
                 siblings.end());
  fParent.reset();
  Journal::shared().add("removeFromParent:" + name());
}

void VLViewController::willMoveToParentViewController(const std::shared_ptr<VLViewController>& parent) {
  Journal::shared().add("willMove:" + name() + ":" + (parent ? parent->name() : "none"));
}

void VLViewController::didMoveToParentViewController(const std::shared_ptr<VLViewController>& parent) {
  Journal::shared().add("didMove:" + name() + ":" + (parent ? parent->name() : "none"));
}

// Runs synchronously: the journal entry, then the animations, then the completion with true, all
// before returning. Duration and options are only recorded; a duration of 0.25 appears as
// 0.250000, the format of std::to_string. Both controllers must be non-null, while either callback
// may be empty.
void VLViewController::transitionFromViewController(const std::shared_ptr<VLViewController>& from,
                                                    const std::shared_ptr<VLViewController>& to, double duration,
                                                    uint64_t options, std::function<void()> animations,
                                                    std::function<void(bool)> completion) {
  Journal::shared().add("transition:" + from->name() + "->" + to->name() + ":" + std::to_string(duration) + ":" +
                        std::to_string(options));
  if (animations) animations();
  if (completion) completion(true);
}

void VLViewController::dismissViewControllerAnimated(bool animated) {
  Journal::shared().add(name() + ".dismiss:" + (animated ? "animated" : "plain"));
}

// Falls back to an empty string when the card or its description is missing, so callers needn't
// check the chain themselves.
std::string QJSearchResult::zcv_providerName() const {
  return inlineCard && inlineCard->description ? inlineCard->description->title : "";
}

std::string QJSearchResult::zcv_providerHostPageURL() const {
  return inlineCard && inlineCard->metaInfo ? inlineCard->metaInfo->hostPageURL : "";
}

// Serials start at 1 and rise by one per session, so the journal tells a recreated session from
// the earlier one. The delegate is held weakly, and startImmediately is merely stored in the
// session here.
std::shared_ptr<FSXSession> FSXSession::sessionWithConfiguration(FSXSessionConfiguration configuration,
                                                                 std::weak_ptr<FSXSessionDelegate> delegate,
                                                                 bool startImmediately) {
  static std::atomic<int> serials{0};
  auto session = std::make_shared<FSXSession>(std::move(configuration));
  session->delegate = std::move(delegate);
  session->started = startImmediately;
  session->serial = ++serials;
  Journal::shared().add("session:" + std::to_string(session->serial));
  return session;
}

void ZCVSearchModel::setRecentResults(std::vector<ResultPtr> results) {
  recentResults = std::move(results);
  // Tells an empty list that was handed over from no list at all.
  recentsSet = true;
  Journal::shared().add(name + ".setRecentResults:" + std::to_string(recentResults.size()));
}

// With holdCompletions set, the callback is kept until answerHeld, which leaves the search pending
// for as long as the caller wants. Otherwise it reports success before this call returns.
void ZCVSearchModel::performZKWSearchQueryWithCompletion(
    const std::function<void(bool, std::optional<std::string>)>& completion) {
  Journal::shared().add(name + ".performZKWSearchQueryWithCompletion");
  if (holdCompletions) {
    fHeld.push_back(completion);
    return;
  }
  if (completion) completion(true, std::nullopt);
}

void ZCVSearchModel::answerHeld() {
  // The list is taken out before any callback runs. A callback that starts another held search
  // then appends to the emptied fHeld, not to the vector being walked, and that search waits for
  // the next answerHeld.
  auto held = std::move(fHeld);
  fHeld.clear();
  for (auto& completion : held)
    if (completion) completion(true, std::nullopt);
}

// The picker is built from the member `model`, because the parameter `m` has been moved from by
// then. Browser and picker therefore share one model.
ZCVSearchBrowserRootViewController::ZCVSearchBrowserRootViewController(ModelPtr m)
    : VLViewController("searchBrowser"), model(std::move(m)),
      pickerViewController(std::make_shared<ZCVPicker>("resultPicker", model, false)) {}

ZCVFeedbackReporter& ZCVFeedbackReporter::sharedInstance() {
  static auto* reporter = new ZCVFeedbackReporter;
  return *reporter;
}
void ZCVFeedbackReporter::setFarscopeSession(SessionPtr session) {
  std::lock_guard lock(fMutex);
  fSession = std::move(session);
}
// Hands out a shared pointer of its own, so the session stays alive for the caller even if another
// is set meanwhile.
SessionPtr ZCVFeedbackReporter::farscopeSession() const {
  std::lock_guard lock(fMutex);
  return fSession;
}

// The insertion is recorded at once, but the completion arrives later through the scheduler.
// insertionError is copied at the time of the call, so changing it afterwards doesn't alter the
// answer to an insert already made.
void XQConversation::insertAttachment(const std::string& url, std::optional<int64_t> storeNumber,
                                      const std::string& appName,
                                      std::function<void(std::optional<std::string>)> completion) {
  insertions.push_back({"attachment", url, storeNumber, appName});
  Journal::shared().add("conversation.insertAttachment:" + url);
  fMain->async([completion = std::move(completion), error = insertionError] {
    if (completion) completion(error);
  });
}

void XQConversation::insertText(const std::string& text, std::function<void(std::optional<std::string>)> completion) {
  insertions.push_back({"text", text, std::nullopt, ""});
  Journal::shared().add("conversation.insertText:" + text);
  fMain->async([completion = std::move(completion), error = insertionError] {
    if (completion) completion(error);
  });
}

namespace {
// Atomic, so the flag can be set and read from different threads without a lock.
std::atomic<bool> gPencilExpected{false};
}
bool VLScribbleInteraction::isPencilInputExpected() { return gPencilExpected.load(); }
void VLScribbleInteraction::setPencilInputExpected(bool expected) { gPencilExpected.store(expected); }

VLPasteboard& VLPasteboard::generalPasteboard() {
  static auto* pasteboard = new VLPasteboard;
  return *pasteboard;
}
// Replaces the whole content and raises the change count by one, even when the new items equal the
// old ones. Both happen under the lock because the host app writes from a background queue.
void VLPasteboard::setItems(std::vector<Item> items) {
  std::lock_guard lock(fMutex);
  fItems = std::move(items);
  ++fChangeCount;
}
std::vector<VLPasteboard::Item> VLPasteboard::items() const {
  std::lock_guard lock(fMutex);
  return fItems;
}
int VLPasteboard::changeCount() const {
  std::lock_guard lock(fMutex);
  return fChangeCount;
}

// A fixed height, which puts half the screen at 400.
double mainScreenHeight() { return 800.0; }

}  // namespace findsend
