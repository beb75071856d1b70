#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace glyphkeeper {

// The registration record of one provider folder: a binary property list
// "<user-fonts directory>/<folder name>.plist" that maps the UUID name of
// each installed font file to the font info the provider gave when it
// installed the file (internalized: the URL as its absolute string, or no
// URL, flag and file bytes when the URL's location is to be ignored).
//
// Read once at construction, changed in memory, written back by update().
// A record file that cannot be read or whose root is not a dictionary
// reads as an empty record that is not readable(): update() then refuses to
// replace it, so what could not be read is never overwritten with less.
//
// Threads: one object serves one operation on one thread.
class FontRegistrationInfo {
 public:
  // `targetDirectory` is the provider folder (absolute path, no trailing
  // slash needed).
  explicit FontRegistrationInfo(std::string targetDirectory);
  FontRegistrationInfo(const FontRegistrationInfo&) = delete;
  FontRegistrationInfo& operator=(const FontRegistrationInfo&) = delete;

  // The record file of a provider folder.
  static std::string dictionaryFileURLForTargetDirectoryURL(const std::string& targetDirectory);
  // The URL string with everything up to and including the first ".app/"
  // removed (the whole string when it has none).
  static std::string subpathForAppBundlePath(const std::string& urlString);

  // The UUID name of a font: the known one when its source URL is known,
  // else a new name stored with the internalized font info.
  std::string uuidNameForFontInfo(const platform::Dictionary& fontInfo);
  // UUID names whose stored font info carries an equal registration user
  // info; nullopt for no argument.
  std::optional<std::vector<std::string>> uuidsForUserInfo(const std::optional<std::string>& userInfo) const;
  bool isKnownSourceFileURL(const std::string& url, std::optional<std::string>* uuid = nullptr) const;
  bool isKnownDestinationFileURL(const std::string& url, std::optional<std::string>* uuid = nullptr) const;
  bool isKnownFontInfo(const platform::Dictionary& fontInfo) const;
  // The stored font info (URL as its string), or nullopt.
  std::optional<platform::Dictionary> fontInfoForUUID(const std::string& uuid) const;
  std::optional<std::string> souceFontFileURLStringForUUID(const std::string& uuid) const;
  void removeUUIDName(const std::string& uuid);
  // Puts back an entry taken out with removeUUIDName (stored form).
  void restoreUUIDName(const std::string& uuid, platform::Value storedInfo);
  // Entries in memory, also those whose file does not exist.
  size_t count() const { return fUuidToFontInfo.size(); }
  // Writes the record when modified: only entries whose file exists in the
  // folder, without "parameterIndexes"; removes the file when none remain.
  // "" when the record file now says what the map says (or nothing was
  // modified), else why not; the file is then as it was (it is replaced
  // atomically), and `errorCode`, when given, holds the errno of the
  // failure (EIO for a record that was not readable). The map and
  // `modified` stay as they are.
  std::string update(int* errorCode = nullptr);

  // False when a record file exists that could not be read (or whose root
  // is not a dictionary); true for a missing or a good one.
  bool readable() const { return fReadError.empty(); }
  // Why the record file could not be read ("" when readable).
  const std::string& readError() const { return fReadError; }

  bool modified() const { return fModified.load(); }
  void setModified(bool modified) { fModified.store(modified); }
  const std::string& sourceDictFileURL() const { return fSourceDictFileURL; }
  const std::string& targetDirectoryURL() const { return fTargetDirectoryURL; }
  const platform::Dictionary& uuidToFontInfo() const { return fUuidToFontInfo; }

  static platform::Dictionary internalizeFontInfo(const platform::Dictionary& fontInfo);
  static platform::Dictionary externalizeFontInfo(const platform::Dictionary& fontInfo);

 private:
  std::atomic<bool> fModified{false};
  std::string fSourceDictFileURL;
  std::string fTargetDirectoryURL;
  platform::Dictionary fUuidToFontInfo;
  std::string fReadError;
};

}  // namespace glyphkeeper
