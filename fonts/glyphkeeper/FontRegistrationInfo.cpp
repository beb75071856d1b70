#include "fonts/glyphkeeper/FontRegistrationInfo.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "fonts/glyphkeeper/Shared/FontConstants.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/PropertyListFile.h"

namespace fs = std::filesystem;
using namespace glyphcast;
using platform::Dictionary;
using platform::Value;
using platform::fonts::kOZLogGlyphkeeper;
using platform::fonts::OZLog_Error;

namespace glyphkeeper {
namespace {

bool truthy(const Value* v) {
  if (!v) return false;
  if (v->isBool()) return v->boolValue();
  if (v->isNumber()) return v->doubleValue() != 0;
  return false;
}

std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(const std::string& targetDirectory) {
  std::string d = trimmed(targetDirectory);
  std::string twoUp = platform::fonts::deletingLastPathComponent(platform::fonts::deletingLastPathComponent(d));
  if (twoUp.empty()) twoUp = "/";
  return (fs::path(twoUp) / (platform::fonts::lastPathComponent(d) + ".plist")).string();
}

std::string FontRegistrationInfo::subpathForAppBundlePath(const std::string& urlString) {
  size_t at = urlString.find(".app/");
  return at == std::string::npos ? urlString : urlString.substr(at + 5);
}

Dictionary FontRegistrationInfo::internalizeFontInfo(const Dictionary& fontInfo) {
  Dictionary info = fontInfo;
  if (truthy(info.find(_kZHFontIgnoreURLLocationAttribute))) {
    info.remove(_kZHFontIgnoreURLLocationAttribute);
    info.remove(_kZHFontURLAttribute);
    info.remove(kZHFontAssetDataAttribute);
  }
  // URLs already travel as their absolute strings.
  return info;
}

Dictionary FontRegistrationInfo::externalizeFontInfo(const Dictionary& fontInfo) { return fontInfo; }

FontRegistrationInfo::FontRegistrationInfo(std::string targetDirectory)
    : fSourceDictFileURL(dictionaryFileURLForTargetDirectoryURL(targetDirectory)),
      fTargetDirectoryURL(trimmed(std::move(targetDirectory))) {
  platform::fonts::PlistRead read = platform::fonts::readPlistFile(fSourceDictFileURL);
  if (!read.exists) return;
  if (read.error.empty() && !read.value.isDictionary()) read.error = "not a dictionary";
  if (!read.error.empty()) {
    OZLog_Error(kOZLogGlyphkeeper, "failed to read: %@ - %@", fSourceDictFileURL.c_str(), read.error.c_str());
    fReadError = std::move(read.error);
    return;
  }
  fUuidToFontInfo = read.value.dictionaryValue();
}

std::string FontRegistrationInfo::uuidNameForFontInfo(const Dictionary& fontInfo) {
  std::optional<std::string> known;
  const Value* url = fontInfo.find(_kZHFontURLAttribute);
  if (url && url->isString() && isKnownSourceFileURL(url->stringValue(), &known) && known) return *known;
  std::string name = NewUUIDString();
  fModified.store(true);
  fUuidToFontInfo.set(name, Value(internalizeFontInfo(fontInfo)));
  return name;
}

std::optional<std::vector<std::string>> FontRegistrationInfo::uuidsForUserInfo(
    const std::optional<std::string>& userInfo) const {
  if (!userInfo) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& [uuid, info] : fUuidToFontInfo) {
    const Value* stored = info.find(_kZHFontRegistrationUserInfo);
    if (stored && stored->isString() && stored->stringValue() == *userInfo) out.push_back(uuid);
  }
  return out;
}

bool FontRegistrationInfo::isKnownSourceFileURL(const std::string& url, std::optional<std::string>* uuid) const {
  std::string wanted = subpathForAppBundlePath(url);
  for (const auto& [name, info] : fUuidToFontInfo) {
    const Value* stored = info.find(_kZHFontURLAttribute);
    if (!stored || !stored->isString()) continue;
    if (subpathForAppBundlePath(stored->stringValue()) == wanted) {
      if (uuid) *uuid = name;
      return true;
    }
  }
  if (uuid) *uuid = std::nullopt;
  return false;
}

bool FontRegistrationInfo::isKnownDestinationFileURL(const std::string& url, std::optional<std::string>* uuid) const {
  std::optional<std::string> path = platform::fonts::pathFromFileURL(url);
  if (!path) return false;
  std::string normal = fs::path(*path).lexically_normal().string();
  if (platform::fonts::deletingLastPathComponent(normal) != fTargetDirectoryURL) return false;
  std::string name = platform::fonts::lastPathComponent(normal);
  bool known = fUuidToFontInfo.contains(name);
  if (uuid) *uuid = known ? std::optional<std::string>(name) : std::nullopt;
  return known;
}

bool FontRegistrationInfo::isKnownFontInfo(const Dictionary& fontInfo) const {
  const Value* url = fontInfo.find(_kZHFontURLAttribute);
  if (!url) return true;
  return isKnownSourceFileURL(url->stringValue());
}

std::optional<Dictionary> FontRegistrationInfo::fontInfoForUUID(const std::string& uuid) const {
  const Value* info = fUuidToFontInfo.find(uuid);
  if (!info || !info->isDictionary()) return std::nullopt;
  return externalizeFontInfo(info->dictionaryValue());
}

std::optional<std::string> FontRegistrationInfo::souceFontFileURLStringForUUID(const std::string& uuid) const {
  const Value* info = fUuidToFontInfo.find(uuid);
  if (!info) return std::nullopt;
  const Value* url = info->find(_kZHFontURLAttribute);
  if (!url || !url->isString()) return std::nullopt;
  return url->stringValue();
}

void FontRegistrationInfo::removeUUIDName(const std::string& uuid) {
  fUuidToFontInfo.remove(uuid);
  fModified.store(true);
}

void FontRegistrationInfo::restoreUUIDName(const std::string& uuid, Value storedInfo) {
  fUuidToFontInfo.set(uuid, std::move(storedInfo));
  fModified.store(true);
}

std::string FontRegistrationInfo::update(int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (!fModified.load()) return {};
  if (!readable()) {
    std::string error = "the record could not be read: " + fReadError;
    OZLog_Error(kOZLogGlyphkeeper, "failed to update: %@ - %@", fSourceDictFileURL.c_str(), error.c_str());
    if (errorCode) *errorCode = EIO;
    return error;
  }
  Dictionary kept;
  std::error_code ec;
  for (fs::directory_iterator it(fTargetDirectoryURL, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    const Value* info = fUuidToFontInfo.find(name);
    if (!info) continue;
    Value entry = info->isDictionary() ? *info : Value::emptyDictionary();
    if (auto* d = entry.mutableDictionary()) d->remove(kFontProviderInfoParameterIndexesKey);
    kept.set(name, std::move(entry));
  }
  std::string error;
  int code = 0;
  if (kept.empty()) {
    // A record left behind would still name the removed fonts.
    if (!fs::remove(fSourceDictFileURL, ec) && ec && ec != std::errc::no_such_file_or_directory) {
      error = "cannot remove: " + ec.message();
      code = ec.value();
    }
  } else {
    error = platform::fonts::writeBinaryPlistFile(fSourceDictFileURL, Value(std::move(kept)), &code);
  }
  if (errorCode) *errorCode = error.empty() ? 0 : (code != 0 ? code : EIO);
  if (!error.empty()) {
    OZLog_Error(kOZLogGlyphkeeper, "failed to update: %@ - %@", fSourceDictFileURL.c_str(), error.c_str());
    return error;
  }
  return {};
}

}  // namespace glyphkeeper
