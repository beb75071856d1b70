#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// Stand-ins of the Basekit and interface toolkit pieces the broadcast
// picker uses: objects, errors, images, item providers and extension items,
// view controllers, alerts and the activity sheet. Presenting records what
// would be shown in the process-wide Presenter, where a test finds it and
// taps its buttons. Every type is safe to use from any thread.
namespace streamsheet {

// The base of everything that travels in an item list.
class QNObject {
 public:
  virtual ~QNObject();
};
using ObjectPtr = std::shared_ptr<QNObject>;

// Boxed values of an item list.
class QNString final : public QNObject {
 public:
  explicit QNString(std::string v) : value(std::move(v)) {}
  std::string value;
};
class QNData final : public QNObject {
 public:
  explicit QNData(platform::Bytes v) : value(std::move(v)) {}
  platform::Bytes value;
};
class QNArray final : public QNObject {
 public:
  std::vector<ObjectPtr> value;
};

struct QNError {
  std::string domain;
  int64_t code = 0;
};

// A decoded picture (8-bit RGBA).
class VLImage final : public QNObject {
 public:
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
  // The PNG it came from, for re-encoding as the host information's icon.
  platform::Bytes pngData;
};
// Largest width and height accepted by decodePNG.
inline constexpr uint32_t kMaxImageDimension = 4096;
// Decodes PNG data (libpng); null for anything that is not a well-formed PNG
// or whose sides are 0 or larger than kMaxImageDimension.
std::shared_ptr<VLImage> decodePNG(const platform::Bytes& data);

// The generic data type identifier.
inline constexpr const char* kTypeIdentifierData = "lumaro.data";

// One attachment of an extension item: values by type identifier, each a
// value or an error. Loads complete on a global queue, as the platform's do.
class QNItemProvider {
 public:
  using Completion = std::function<void(std::optional<platform::Value> item, std::optional<QNError> error)>;

  void registerItem(std::string typeIdentifier, platform::Value value);
  void registerError(std::string typeIdentifier, QNError error);

  bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
  // Calls `completion` once, later, on a global queue. An unknown type
  // completes with the error "com.lumaro.itemprovider" 1.
  void loadItemForTypeIdentifier(const std::string& typeIdentifier, Completion completion) const;

 private:
  struct Entry {
    std::string type;
    std::optional<platform::Value> value;
    std::optional<QNError> error;
  };
  mutable std::mutex fMutex;
  std::vector<Entry> fEntries;
};

struct QNExtensionItem {
  std::string attributedTitle;  // the attributed title's string
  std::vector<std::shared_ptr<QNItemProvider>> attachments;
};
using ExtensionItems = std::vector<QNExtensionItem>;

// An item whose first attachment holds `value` as kTypeIdentifierData.
QNExtensionItem makeDataItem(std::string title, platform::Value value);

// The keyed archiver: a dictionary as bytes (the binary value encoding).
platform::Bytes archivedDataWithRootObject(const platform::Dictionary& root);
std::optional<platform::Dictionary> unarchiveDictionary(const platform::Bytes& data);

// Modal presentation styles and popover arrows used here.
inline constexpr int64_t VLPresentationStyleSheet = 2;
inline constexpr int64_t VLPresentationStylePopover = 7;
inline constexpr uint64_t VLArrowDirectionsAll = 15;

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// A view controller as far as presenting goes. Presenting and dismissing
// are recorded in the Presenter; call them on the main queue.
class VLViewController : public QNObject {
 public:
  ~VLViewController() override;
  virtual void loadView() {}
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}

  void presentViewController(std::shared_ptr<VLViewController> controller, bool animated);
  void dismissViewControllerAnimated(bool animated);

  int64_t modalPresentationStyle = 0;
  bool backgroundClear = false;       // the view's background colour is clear
  std::string name;                   // what a test knows it by
  // Popover settings (meaningful in style 7).
  uint64_t permittedArrowDirections = 0;
  const VLViewController* popoverSourceView = nullptr;
  Rect popoverSourceRect;
  std::weak_ptr<VLViewController> presented;
};
using ViewControllerPtr = std::shared_ptr<VLViewController>;

enum class AlertActionStyle : int64_t { kDefault = 0, kCancel = 1 };
inline constexpr int64_t VLAlertStyleAlert = 1;

struct VLAlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::kDefault;
  std::function<void()> handler;
};

class VLAlertController final : public VLViewController {
 public:
  std::string title;
  std::string message;
  int64_t preferredStyle = VLAlertStyleAlert;
  std::vector<VLAlertAction> actions;
  // Runs the handler of the button with this title as a tap would (the alert
  // is dismissed first). Returns false when there is no such button.
  bool tap(const std::string& buttonTitle);
};

// An activity of the share sheet.
class VLActivity : public QNObject {
 public:
  virtual std::string activityType() const = 0;
  virtual std::string activityTitle() const = 0;
  virtual std::shared_ptr<VLImage> activityImage() const = 0;
  virtual int64_t activityCategory() const = 0;
  virtual bool canPerformWithActivityItems(const std::vector<ObjectPtr>& items) const = 0;
  virtual void prepareWithActivityItems(std::vector<ObjectPtr> items) { preparedItems = std::move(items); }
  std::vector<ObjectPtr> preparedItems;
};

// The nearby-sharing activity type.
inline constexpr const char* VLActivityTypeBeamtoss = "com.orvane.Viewloom.activity.Beamtoss";

// The share sheet. A test ends it with complete().
class VLActivityViewController final : public VLViewController {
 public:
  using CompletionHandler = std::function<void(std::string activityType, bool completed,
                                               ExtensionItems returnedItems, std::optional<QNError> error)>;
  VLActivityViewController(std::vector<ObjectPtr> items, std::vector<std::shared_ptr<VLActivity>> activities)
      : activityItems(std::move(items)), applicationActivities(std::move(activities)) {}
  std::vector<ObjectPtr> activityItems;
  std::vector<std::shared_ptr<VLActivity>> applicationActivities;
  uint64_t excludedActivityCategories = 0;
  std::vector<std::string> excludedActivityTypes;
  std::vector<std::string> includedActivityTypes;
  CompletionHandler completionWithItemsHandler;
  // Dismisses the sheet and runs its completion handler.
  void complete(std::string activityType, bool completed, ExtensionItems items, std::optional<QNError> error);
};

// What was presented and dismissed in this process, in order.
class Presenter {
 public:
  static Presenter& shared();
  struct Event {
    enum Kind { kPresent, kDismiss } kind;
    ViewControllerPtr controller;  // present: the presented; dismiss: the presenter
    bool animated = false;
  };
  void record(Event event);
  std::vector<Event> events() const;
  // The presented controllers of a class, in order.
  template <class T>
  std::vector<std::shared_ptr<T>> presented() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& e : events())
      if (e.kind == Event::kPresent)
        if (auto c = std::dynamic_pointer_cast<T>(e.controller)) out.push_back(c);
    return out;
  }
  size_t dismissals() const;
  // Waits (up to `timeoutMs`) until `predicate` holds after a new event.
  bool waitFor(const std::function<bool()>& predicate, int timeoutMs = 10000) const;
  void notify();
  void clear();

 private:
  mutable std::mutex fMutex;
  mutable std::condition_variable fChanged;
  std::vector<Event> fEvents;
};

}  // namespace streamsheet
