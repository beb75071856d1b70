/*
 * Decodes PNG pictures, holds typed attachment values, turns dictionaries into bytes and back, and
 * records what view controllers present and dismiss. Presenting and dismissing append events to
 * one process-wide Presenter, and waiters watch that list and their own conditions. Item loads
 * look up the entry under the provider's mutex, then complete later on a global queue with copies.
 * Picture decoding keeps every object in the outer function, because libpng leaves the inner one
 * by longjmp on an error.
 */
#include "extensions/streamsheet/Platform/Toolkit.h"

#include <png.h>

#include <chrono>
#include <cstring>

#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"

namespace streamsheet {

QNObject::~QNObject() = default;
VLViewController::~VLViewController() = default;

namespace {
struct PngReader {
  const platform::Bytes* data;
  size_t offset = 0;
};
// Runs whenever libpng wants input. The offset never passes the data size, so the subtraction
// cannot wrap. png_error does not return; it jumps back to the setjmp in readPngInto.
void readPng(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (reader->data->size() - reader->offset < length) png_error(png, "truncated");
  std::memcpy(out, reader->data->data() + reader->offset, length);
  reader->offset += length;
}
}  // namespace

namespace {
// The libpng part of decodePNG. Only pointers live across setjmp, so a
// longjmp from libpng clobbers nothing; the caller owns every object.
bool readPngInto(png_structp png, png_infop info, PngReader* reader, VLImage* image, std::vector<png_bytep>* rows) {
  // Errors raised by the libpng calls below land here, so the caller sees false and destroys the
  // structs.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, readPng);
  // libpng refuses larger images before allocating anything for them.
  png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > kMaxImageDimension || height > kMaxImageDimension) return false;
  // These transformations bring the colour types to 8-bit RGBA: palettes and low-bit greys are
  // expanded, 16-bit samples are cut to 8, and pictures without alpha become opaque.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Must follow the transformations, since the row size checked next is that of the converted
  // rows: a picture 4 wide needs 16 bytes.
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;
  image->width = width;
  image->height = height;
  image->rgba.resize(size_t(width) * height * 4);
  rows->resize(height);
  // The row pointers lead into the pixel buffer, so it must have its final size before this loop
  // and keep it until reading ends.
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = image->rgba.data() + size_t(y) * width * 4;
  png_read_image(png, rows->data());
  // Reads on to the closing chunk, so data cut off after the last row is refused too.
  png_read_end(png, nullptr);
  return true;
}
}  // namespace

std::shared_ptr<VLImage> decodePNG(const platform::Bytes& data) {
  // The length is tested first because the signature comparison reads eight bytes.
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  auto image = std::make_shared<VLImage>();
  PngReader reader{&data};
  std::vector<png_bytep> rows;
  const bool ok = readPngInto(png, info, &reader, image.get(), &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return nullptr;
  image->pngData = data;
  return image;
}

void QNItemProvider::registerItem(std::string typeIdentifier, platform::Value value) {
  std::lock_guard lock(fMutex);
  fEntries.push_back({std::move(typeIdentifier), std::move(value), std::nullopt});
}

void QNItemProvider::registerError(std::string typeIdentifier, QNError error) {
  std::lock_guard lock(fMutex);
  fEntries.push_back({std::move(typeIdentifier), std::nullopt, std::move(error)});
}

// Types are compared for equality only; a more general type identifier does not match.
bool QNItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
  std::lock_guard lock(fMutex);
  for (const auto& e : fEntries)
    if (e.type == typeIdentifier) return true;
  return false;
}

void QNItemProvider::loadItemForTypeIdentifier(const std::string& typeIdentifier, Completion completion) const {
  std::optional<platform::Value> value;
  // Starts as the answer for an unknown type. The first matching entry replaces both variables, so
  // a repeated registration of a type is never reached.
  std::optional<QNError> error = QNError{"com.lumaro.itemprovider", 1};
  {
    std::lock_guard lock(fMutex);
    for (const auto& e : fEntries)
      if (e.type == typeIdentifier) {
        value = e.value;
        error = e.error;
        break;
      }
  }
  platform::dispatch::Queue::global().async(
      [completion = std::move(completion), value = std::move(value), error = std::move(error)] {
        completion(value, error);
      });
}

QNExtensionItem makeDataItem(std::string title, platform::Value value) {
  auto provider = std::make_shared<QNItemProvider>();
  provider->registerItem(kTypeIdentifierData, std::move(value));
  return QNExtensionItem{std::move(title), {provider}};
}

platform::Bytes archivedDataWithRootObject(const platform::Dictionary& root) {
  auto encoded = platform::encodeBinary(platform::Value(root));
  return platform::Bytes(encoded.bytes.begin(), encoded.bytes.end());
}

std::optional<platform::Dictionary> unarchiveDictionary(const platform::Bytes& data) {
  auto decoded = platform::decodeBinary(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!decoded.ok() || !decoded.value.isDictionary()) return std::nullopt;
  return decoded.value.dictionaryValue();
}

void VLViewController::presentViewController(std::shared_ptr<VLViewController> controller, bool animated) {
  // Copied before the move below. The member is weak; the recorded event is what holds the
  // controller, until the events are cleared.
  presented = controller;
  Presenter::shared().record({Presenter::Event::kPresent, std::move(controller), animated});
}

void VLViewController::dismissViewControllerAnimated(bool animated) {
  presented.reset();
  Presenter::shared().record({Presenter::Event::kDismiss, nullptr, animated});
}

bool VLAlertController::tap(const std::string& buttonTitle) {
  for (const auto& action : actions)
    if (action.title == buttonTitle) {
      // Recorded before the handler runs, so whatever the handler causes comes after the dismissal
      // in the list.
      Presenter::shared().record({Presenter::Event::kDismiss, nullptr, true});
      if (action.handler) action.handler();
      return true;
    }
  return false;
}

void VLActivityViewController::complete(std::string activityType, bool completed, ExtensionItems items,
                                        std::optional<QNError> error) {
  Presenter::shared().record({Presenter::Event::kDismiss, nullptr, true});
  if (completionWithItemsHandler) completionWithItemsHandler(std::move(activityType), completed, std::move(items), error);
}

// Never deleted, so threads still running at exit can go on using it.
Presenter& Presenter::shared() {
  static auto* presenter = new Presenter;
  return *presenter;
}

void Presenter::record(Event event) {
  {
    std::lock_guard lock(fMutex);
    fEvents.push_back(std::move(event));
  }
  fChanged.notify_all();
}

std::vector<Presenter::Event> Presenter::events() const {
  std::lock_guard lock(fMutex);
  return fEvents;
}

size_t Presenter::dismissals() const {
  size_t n = 0;
  for (const auto& e : events()) n += e.kind == Event::kDismiss;
  return n;
}

bool Presenter::waitFor(const std::function<bool()>& predicate, int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(fMutex);
  while (true) {
    // The predicate runs unlocked because it usually calls events(), which takes this same
    // non-recursive mutex.
    lock.unlock();
    bool ok = predicate();
    lock.lock();
    if (ok) return true;
    // Short slices: the predicate may depend on things other than events.
    if (fChanged.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline) {
      // One last look at the deadline, for a condition that came true during the final slice.
      lock.unlock();
      return predicate();
    }
  }
}

void Presenter::notify() { fChanged.notify_all(); }

void Presenter::clear() {
  std::lock_guard lock(fMutex);
  fEvents.clear();
}

}  // namespace streamsheet
