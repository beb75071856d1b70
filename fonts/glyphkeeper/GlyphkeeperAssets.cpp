// Font-asset synchronization and the removals of all user fonts.
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "fonts/glyphkeeper/GlyphkeeperInternal.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/PropertyListFile.h"
#include "platform/fontframework/VJFont.h"

namespace fs = std::filesystem;
using namespace glyphcast;
using namespace platform::fonts;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace glyphkeeper {

using internal::fileURL;
using internal::pathOfURL;
using internal::StateLock;
using internal::stateMutex;

namespace {

bool hidden(const fs::path& p) {
  std::string name = p.filename().string();
  return !name.empty() && name.front() == '.';
}

// Visible entries of a folder; `error` receives a listing failure.
std::vector<fs::directory_entry> visibleEntries(const fs::path& folder, std::error_code& error) {
  std::vector<fs::directory_entry> out;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (!hidden(it->path())) out.push_back(*it);
  return out;
}

}  // namespace

bool Glyphkeeper::synchronizeFontAssets() {
  StateLock lock(stateMutex());
  OZLog_Debug(kOZLogGlyphkeeper, "synchronizeFontAssets got called.");
  updateUserInstalledFonts([&] {
    std::map<std::string, std::string> registered;  // asset name -> one path
    for (const auto& [path, entry] : vjFontUserFontsCacheInfo().value_or(Dictionary{}))
      if (IsPathRegisteredFontAssetFontFile(path)) registered[lastPathComponent(deletingLastPathComponent(path))] = path;

    std::set<std::string> available;
    std::map<std::string, std::vector<fs::path>> fresh;  // new assets and their files
    std::error_code ec;
    std::vector<fs::directory_entry> assets = visibleEntries(FontAssetDirectoryPath(), ec);
    if (ec) {
      OZLog_Error(kOZLogGlyphkeeper, "error when accessing FontAssets - %@", ec.message().c_str());
      assets.clear();
    }
    for (const auto& asset : assets) {
      std::error_code dirError;
      if (!asset.is_directory(dirError)) continue;
      std::error_code listError;
      auto files = visibleEntries(asset.path() / "AssetData", listError);
      if (listError) {
        OZLog_Error(kOZLogGlyphkeeper, "error when accessing a font asset - %@", listError.message().c_str());
        continue;
      }
      if (files.empty()) continue;
      std::string name = asset.path().filename().string();
      available.insert(name);
      if (!registered.count(name)) {
        auto& list = fresh[name];
        for (const auto& f : files) list.push_back(f.path());
      }
    }
    std::vector<std::string> stale;
    for (const auto& [name, path] : registered)
      if (!available.count(name)) stale.push_back(path);

    Array copies;
    std::string target = RegisteredFontAssetFileDirectoryPath();
    for (const auto& [name, files] : fresh) {
      fs::path folder = fs::path(target) / name;
      std::error_code mk;
      fs::create_directories(folder, mk);
      if (mk) {
        OZLog_Error(kOZLogGlyphkeeper, "failed to create a directory for %@ - %@", name.c_str(), mk.message().c_str());
        continue;
      }
      for (const auto& file : files) {
        fs::path destination = folder / file.filename();
        std::error_code ignored, copyError;
        fs::remove_all(destination, ignored);
        if (!fs::is_regular_file(file, copyError) || copyError) {
          if (!copyError) copyError = std::make_error_code(std::errc::invalid_argument);
        } else {
          fs::copy_file(file, destination, copyError);
        }
        if (copyError) {
          OZLog_Error(kOZLogGlyphkeeper, "failed to copy asset %@ - %@", file.filename().c_str(), copyError.message().c_str());
        } else {
          copies.push_back(fileURL(destination.string()));
        }
      }
    }
    if (!copies.empty()) {
      Array results;
      VJFontRegisterPersistentURLsWithEnableStatus2(0, copies, true, &results);
      for (const auto& r : results)
        if (r["result"].int64Value() != 0)
          OZLog_Debug(kOZLogGlyphkeeper, "failed to register font asset (%d) - %@", int(r["result"].int64Value()),
                      lastPathComponent(pathOfURL(r["url"])).c_str());
    }
    if (!stale.empty()) {
      Array urls, results;
      for (const auto& p : stale) urls.push_back(fileURL(p));
      VJFontUnregisterUserFontsURLs(urls, &results);
      Array deletions;
      for (const auto& r : results) {
        if (r["result"].int64Value() != 0) {
          OZLog_Debug(kOZLogGlyphkeeper, "failed to unregister font asset (%d) - %@", int(r["result"].int64Value()),
                      lastPathComponent(pathOfURL(r["url"])).c_str());
        } else {
          deletions.push_back(Value(pathOfURL(r["url"])));
        }
      }
      if (!deletions.empty()) GlyphcastDaemonManager::sharedManager().scheduleFontFilesDeletion(deletions);
    }
  });
  return true;
}

bool Glyphkeeper::synchronizeProfileFonts() {
  StateLock lock(stateMutex());
  bool result = false;
  updateUserInstalledFonts([&] { result = VJFontSynchronizeProfileFonts(); });
  return result;
}

void Glyphkeeper::reset() {
  StateLock lock(stateMutex());
  std::string directory = VJFontCopyUserFontsDirectoryURL();
  std::error_code ec;
  if (directory.empty() || !fs::is_directory(directory, ec)) return;
  std::vector<fs::path> items;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) items.push_back(it->path());
  if (ec) return;
  for (const auto& item : items) {
    std::error_code ignored;
    fs::remove_all(item, ignored);
  }
}

void Glyphkeeper::removeAllUserFonts() {
  StateLock lock(stateMutex());
  updateUserInstalledFonts([&] {
    std::optional<Dictionary> cache = vjFontUserFontsCacheInfo();
    if (!cache) return;
    std::string prefix = (fs::path(VJFontCopyUserFontsDirectoryURL()) / "FontFiles").string();
    Dictionary kept;
    for (const auto& [path, entry] : *cache)
      if (path.compare(0, prefix.size(), prefix) != 0) kept.set(path, entry);
    std::string error = VJFontWriteUserFontsCacheInfo(kept);
    if (!error.empty())
      OZLog(kOZLogGlyphkeeper, "_removeAllUserFonts error while updating AddedFontCache.plist - %@", error.c_str());
  });
}

}  // namespace glyphkeeper
