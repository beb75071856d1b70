// Install, uninstall, queries and removal of a provider's fonts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "fonts/glyphkeeper/FontRegistrationInfo.h"
#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "fonts/glyphkeeper/GlyphkeeperInternal.h"
#include "fonts/glyphkeeper/Shared/FontConstants.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/core/Text.h"
#include "platform/fontframework/CallerAccess.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/FontScanner.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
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

// Installs, enables, uninstalls, lists and removes a provider's fonts while keeping three things
// in agreement: the files in the provider's folder, that folder's registration record (UUID file
// name to font info) and the platform's user-font table. Install puts files down, registers them
// and then writes the record; uninstall writes the record first and unregisters after. Both take
// back or restore record entries when a step fails, and both answer with per-font errors carrying
// the client's parameter indexes plus a dictionary of changed paths. Public methods take the state
// lock; registeredFontsInfo() expects it held.
bool hasPathPrefix(const std::string& path, const std::string& folder) {
  // The added "/" keeps sibling folders apart: for folder "/f/ab", "/f/ab/x" matches, while
  // "/f/abc/x" and "/f/ab" itself do not.
  std::string prefix = folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

Array parameterIndexes(const Value& fontInfo) {
  const Value* indexes = fontInfo.find(kFontProviderInfoParameterIndexesKey);
  return indexes && indexes->isArray() ? indexes->arrayValue() : Array{};
}

void append(Array& to, const Array& more) { to.insert(to.end(), more.begin(), more.end()); }

Value providerError(int code, const Array& indexes, Dictionary more = {}) {
  FontError error;
  error.domain = FontProviderErrorDomain;
  error.code = code;
  error.description = "FontProviderErrorDomain error " + std::to_string(code);
  if (!indexes.empty()) error.userInfo.set(kFontProviderErrorUserInfoFontInfoParameterIndexesKey, Value(indexes));
  for (const auto& [k, v] : more) error.userInfo.set(k, v);
  return error.toValue();
}


// Writes `bytes` to `destination` without ever replacing an existing item and
// without leaving a partial file: the bytes go to a temporary file that is
// then linked into place.
std::optional<FontError> writeNewFile(const std::string& destination, const std::string& bytes) {
  // The temporary file sits beside the destination because link() works only within one file
  // system. Its ".partial." infix is what reconcileAtStart() goes by when a process ended in
  // mid-write.
  std::string temporary = destination + ".partial." + NewUUIDString();
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return FontError::posix(errno, "cannot create " + destination);
  size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  // Flushed before the link, so the final name does not appear ahead of its contents. link() fails
  // with EEXIST when the destination exists, where rename() would replace it. The temporary name
  // goes in either case; after success the file lives on under the destination.
  if (!failure && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (!failure && ::link(temporary.c_str(), destination.c_str()) != 0) failure = errno;
  ::unlink(temporary.c_str());
  if (failure) return FontError::posix(failure, "cannot write " + destination);
  return std::nullopt;
}

// Reads an install source with the rights of the client (`caller`): a
// regular file (never a FIFO, device or directory, nor a symbolic link) of
// at most the install cap that the client itself may read.
std::optional<FontError> readSource(const std::string& path, const platform::ipc::AuditToken& caller,
                                    std::string& bytes) {
  CallerOpen source = openForReadingAs(caller, path, true);
  std::string why;
  // Success is judged by an empty `why`, not by `code`; a reason that comes without an errno is
  // reported as EIO.
  int code = source.error;
  if (!source.fd) {
    why = code == ELOOP ? "a symbolic link" : std::strerror(code);
  } else {
    why = readRegularFile(source.fd.get(), Glyphkeeper::kMaxInstallFileBytes, bytes, &code);
  }
  if (why.empty()) return std::nullopt;
  FontError error = FontError::posix(code ? code : EIO, {});
  error.description = "cannot read " + path + ": " + why;
  return error;
}

// The error of a font whose request could not be recorded: the underlying
// error carries the errno of the failed write (ENOSPC for a full disk).
Value recordWriteError(int code, const std::string& why, int errorCode, const Array& indexes) {
  FontError underlying = FontError::posix(errorCode != 0 ? errorCode : EIO, {});
  underlying.description = "cannot write the registration record: " + why;
  Dictionary more;
  more.set(kQNUnderlyingErrorKey, underlying.toValue());
  return providerError(code, indexes, std::move(more));
}

// The change dictionary of an install: with enabling, the entries of the
// changed paths that are now active; with disabling, {} for every user font
// that is not a changed path still enabled.
Dictionary changeDictionary(const std::optional<Dictionary>& fresh, const std::set<std::string>& changed, bool enabled) {
  // An unreadable table gives an empty dictionary, not an unset one, so the client sees no changes
  // rather than a refusal.
  Dictionary changes;
  if (!fresh) return changes;
  if (enabled) {
    for (const auto& path : changed) {
      const Value* entry = fresh->find(path);
      if (entry && !(*entry)["disabled"].boolValue()) changes.set(path, *entry);
    }
  } else {
    // Example: `changed` holds A and D; the table has A disabled, B enabled and D enabled. The
    // result is {A: {}, B: {}}, since D is changed yet still enabled.
    for (const auto& [path, entry] : *fresh)
      if (!changed.count(path) || entry["disabled"].boolValue()) changes.set(path, Value::emptyDictionary());
  }
  return changes;
}

}  // namespace

// Turns one register or unregister result into a client error. Results 105 and 106 have codes of
// their own, others get the general registration code. The face lists are passed on under "failed"
// and "success", as a font file can register some of its faces and not others.
Value Glyphkeeper::errorForVJError(const Value& record, const Array& paramIndexes) const {
  int64_t result = record["result"].int64Value();
  int code = result == 105 ? kFontProviderErrorRegistration105
             : result == 106 ? kFontProviderErrorRegistration106
                             : kFontProviderErrorRegistration;
  Dictionary more;
  if (const Value* v = record.find("failedFaces")) more.set("failed", *v);
  if (const Value* v = record.find("faces")) more.set("success", *v);
  if (const Value* v = record.find("error")) more.set(kQNUnderlyingErrorKey, *v);
  return providerError(code, paramIndexes, std::move(more));
}

// Runs in phases: sort the requests into new fonts and enable changes, journal the new
// destinations, write the files, register them, switch the enable states, write the record, then
// build the reply from the table as it now stands. One font's failure is added to `errors` and the
// rest go on. A refused call leaves `changes` unset, which sets it apart from an accepted call
// that changed nothing.
FontChanges Glyphkeeper::installFonts(const Array& fontInfos, const std::optional<std::string>& identifier,
                                      bool enabled) {
  StateLock lock(stateMutex());
  FontChanges reply;
  if (!identifier || identifier->empty()) {
    OZLog_Error(kOZLogGlyphkeeper, "Fatal error - no identifier specified");
    return reply;
  }
  if (!mayActFor(*identifier)) {
    OZLog_Error(kOZLogGlyphkeeper, "installFonts refused access \"%@\"", identifier->c_str());
    return reply;
  }
  updateUserInstalledFonts([&] {
    recordLastAccessTime(*identifier);
    Array errors;
    std::vector<std::string> installed;      // destination paths
    std::vector<std::string> enableChanges;  // destination paths
    std::map<std::string, Array> indexesByURL;
    // This call also makes the identifier known, which is why an install that ends with an empty
    // record has to forget it again further down.
    std::string folder = FontProviderDirectoryURL(*identifier);
    FontRegistrationInfo record(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
      OZLog_Error(kOZLogGlyphkeeper, "Fatal error - couldn't create directory for \"%@\".", identifier->c_str());
      Array all;
      for (const auto& info : fontInfos) append(all, parameterIndexes(info));
      errors.push_back(providerError(kFontProviderErrorCreateDirectory, all));
      reply.errors = std::move(errors);
      reply.changes = changeDictionary(vjFontUserFontsCacheInfo(), {}, enabled);
      return;
    }
    // The table is read only once a known font turns up, and a failed read is tried again at the
    // next known font. While it is unread, no record entry is judged stale and a known font counts
    // as enabled.
    std::optional<Dictionary> cache;
    bool cacheRead = false;
    struct NewFont {
      const Value* info;
      const Value* url;
      std::string destination;
      std::string sourceName;
      Array indexes;
    };
    std::vector<NewFont> newFonts;
    std::vector<std::string> staleFiles;  // recorded, but not registered
    std::set<std::string> assigned;       // UUID names given out by this call
    for (const auto& info : fontInfos) {
      const Value* url = info.find(_kZHFontURLAttribute);
      if (!url || !url->isString()) continue;
      std::string sourceName = lastPathComponent(pathOfURL(*url).empty() ? url->stringValue() : pathOfURL(*url));
      Array indexes = parameterIndexes(info);
      std::optional<std::string> known;
      bool isKnown = record.isKnownSourceFileURL(url->stringValue(), &known) && known;
      if (isKnown && !cacheRead) {
        cache = vjFontUserFontsCacheInfo();
        cacheRead = cache.has_value();
        if (!cacheRead) OZLog_Error(kOZLogFontProviderLoader, "a font is known, but no font has been registerd.");
      }
      // A record entry whose file is not registered was left by a request
      // that failed half-way: the registrations are the truth, so the font
      // is installed anew and the stale file goes.
      while (isKnown && cache && !assigned.count(*known) && !cache->contains((fs::path(folder) / *known).string())) {
        // The record may name one source several times, so the lookup repeats until it finds a
        // registered file or none. Names in `assigned` are exempt: their files register later in
        // this call and are not in the table yet. So a URL given twice in one enabling request
        // installs once, and the second mention answers as a duplicate.
        staleFiles.push_back((fs::path(folder) / *known).string());
        record.removeUUIDName(*known);
        isKnown = record.isKnownSourceFileURL(url->stringValue(), &known) && known;
      }
      if (isKnown) {
        std::string destination = (fs::path(folder) / *known).string();
        const Value* entry = cache ? cache->find(destination) : nullptr;
        bool disabled = entry && (*entry)["disabled"].boolValue();
        // A disabled font asked to be enabled, or an enabled one asked to be disabled, becomes a
        // state change. When the stored and the requested state already agree, the request is a
        // duplicate.
        if ((disabled && enabled) || (!disabled && !enabled)) {
          enableChanges.push_back(destination);
          OZLog(kOZLogFontProviderLoader, "enable state changed for font file \"%@\"", sourceName.c_str());
        } else {
          OZLog_Error(kOZLogGlyphkeeper, "Duplicate File Error - %@", sourceName.c_str());
          errors.push_back(providerError(kFontProviderErrorDuplicate, indexes));
        }
        continue;
      }
      std::string name = record.uuidNameForFontInfo(info.dictionaryValue());
      std::string destination = (fs::path(folder) / name).string();
      // Keyed by URL string because registration results name their file by URL, and this is the
      // way back to the client's indexes.
      indexesByURL[fileURLString(destination)] = indexes;
      assigned.insert(name);
      newFonts.push_back({&info, url, destination, sourceName, indexes});
    }
    // Before the first file lands: a process ended before the record is
    // written leaves the journal, from which the next start undoes the files.
    std::vector<std::string> journal;
    for (const auto& f : newFonts) journal.push_back(f.destination);
    if (!journal.empty()) writeInstallJournal(journal);
    for (const auto& font : newFonts) {
      const std::string& destination = font.destination;
      std::optional<FontError> failure;
      const Value* data = font.info->find(kZHFontAssetDataAttribute);
      // Font data sent along with the request wins over the URL, whose file is then not opened.
      // Without data the source is read with the client's rights, not with those of this process.
      if (data && data->dataValue()) {
        const auto& b = *data->dataValue();
        failure = writeNewFile(destination, std::string(b.begin(), b.end()));
      } else {
        std::string source = pathOfURL(*font.url), bytes;
        failure = source.empty() ? std::optional<FontError>(FontError::posix(EINVAL, "not a file URL"))
                                 : readSource(source, fClient.auditToken, bytes);
        if (!failure) failure = writeNewFile(destination, bytes);
      }
      if (!failure) {
        installed.push_back(destination);
        OZLog(kOZLogFontProviderLoader, "installed font file \"%@\"", font.sourceName.c_str());
      } else {
        OZLog_Error(kOZLogGlyphkeeper, "File Error - %@", failure->description.c_str());
        // No entry for a file that is not there: a provider left with none
        // is forgotten below, its folder removed.
        record.removeUUIDName(lastPathComponent(destination));
        Dictionary more;
        more.set(kQNUnderlyingErrorKey, failure->toValue());
        errors.push_back(providerError(kFontProviderErrorFile, font.indexes, std::move(more)));
      }
    }
    if (!installed.empty()) {
      Array urls, results;
      for (const auto& p : installed) urls.push_back(fileURL(p));
      long registered = VJFontRegisterPersistentURLsWithEnableStatus2(0, urls, enabled, &results);
      for (const auto& result : results) {
        if (result["result"].int64Value() == 0) continue;
        const std::string& resultURL = result["url"].stringValue();
        errors.push_back(errorForVJError(result, indexesByURL[resultURL]));
        // Without a registered face, the file, its record entry and its `installed` entry go
        // together. With some faces registered, say two of three, the error is still reported but
        // the file stays and counts as installed.
        if (result["faces"].size() == 0) {
          std::string path = pathOfURL(result["url"]);
          fs::remove(path, ec);
          record.removeUUIDName(lastPathComponent(path));
          installed.erase(std::remove(installed.begin(), installed.end(), path), installed.end());
        }
      }
      OZLog(kOZLogGlyphkeeper, "numRegistered: %ld - %@", registered, platform::describe(Value(results)).c_str());
    }
    if (!enableChanges.empty()) {
      Array urls;
      for (const auto& p : enableChanges) urls.push_back(fileURL(p));
      std::optional<Array> failures;
      VJFontEnableOrDisablePersistentURLs2(0, urls, enabled, false, &failures);
      if (failures) {
        for (const auto& u : urls) {
          auto it = indexesByURL.find(u.stringValue());
          errors.push_back(providerError(kFontProviderErrorRegistration, it == indexesByURL.end() ? Array{} : it->second));
        }
      }
    }
    int recordErrno = 0;
    std::string recordError = record.update(&recordErrno);
    if (!recordError.empty()) {
      // What the record cannot name must not stay: this call's new files
      // are unregistered and deleted again, and each answers the failure.
      // (A file that will not unregister is swept at the next start.)
      if (!installed.empty()) {
        Array urls, results;
        for (const auto& p : installed) urls.push_back(fileURL(p));
        VJFontUnregisterUserFontsURLs(urls, &results);
        // A file that is still registered is kept on disk, since the table goes on pointing at it.
        // Each new font answers the error either way.
        for (const auto& result : results)
          if (result["result"].int64Value() == 0) fs::remove(pathOfURL(result["url"]), ec);
        for (const auto& p : installed) {
          record.removeUUIDName(lastPathComponent(p));
          errors.push_back(recordWriteError(kFontProviderErrorFile, recordError, recordErrno, indexesByURL[fileURLString(p)]));
        }
        // Emptied so that the change dictionary and the family count below leave these fonts out.
        installed.clear();
      }
    } else {
      // Stale files are handed over only after the record without them is on disk; until then the
      // stored record still names them. symlink_status() looks at the entry itself, so a dangling
      // link also counts as existing.
      std::vector<std::string> existing;
      for (const auto& p : staleFiles)
        if (fs::exists(fs::symlink_status(p, ec))) existing.push_back(p);
      recordPendingDeletions(existing);
    }
    // By now the files are either recorded or undone. Were the journal cleared before update(), an
    // interruption between the two would leave new files with neither a record entry nor a journal
    // entry.
    if (!journal.empty()) writeInstallJournal({});
    // Reached for example when a new provider's only font fails: its entry was taken out, the
    // count is zero and the new folder goes away again. The identifier is forgotten only once the
    // folder is gone.
    if (record.count() == 0) {
      fs::remove_all(folder, ec);
      if (!ec) {
        forgetFontProvider(*identifier);
      } else {
        OZLog_Error(kOZLogGlyphkeeper, "Failed to remove dierectory for \"%@\" - %@", identifier->c_str(),
                    ec.message().c_str());
      }
    }
    std::optional<Dictionary> fresh = vjFontUserFontsCacheInfo();
    std::set<std::string> q(installed.begin(), installed.end());
    q.insert(enableChanges.begin(), enableChanges.end());
    Dictionary changes = changeDictionary(fresh, q, enabled);
    reply.errors = std::move(errors);
    reply.changes = std::move(changes);
    if (fresh) {
      std::set<std::string> p(installed.begin(), installed.end());
      recordInstalledFontFamiliesCount(int64_t(familyNamesForFilePaths(p, *fresh).size()));
    }
  });
  return reply;
}

// Resolves the font infos to a list of target paths, takes the targets out of the record,
// unregisters them and restores the entries of those that stayed registered. Files are not deleted
// here: those that unregistered are entered as pending deletions. `changes` stays unset when the
// call is refused.
FontChanges Glyphkeeper::uninstallFonts(const Array& fontInfos, const std::optional<std::string>& identifier) {
  StateLock lock(stateMutex());
  FontChanges reply;
  if (!identifier || identifier->empty()) {
    OZLog_Error(kOZLogGlyphkeeper, "Fatal error - no identifier specified");
    return reply;
  }
  if (!mayActFor(*identifier)) {
    OZLog_Error(kOZLogGlyphkeeper, "uninstallFonts refused access \"%@\"", identifier->c_str());
    return reply;
  }
  updateUserInstalledFonts([&] {
    recordLastAccessTime(*identifier);
    Array errors;
    std::vector<std::string> targets;  // paths, in order of first mention
    std::map<std::string, Array> indexesByPath;
    // Several infos can resolve to one file; it is unregistered once and its error answers them
    // all. Infos with indexes [0] and [2] that both reach path P give one target P with [0, 2].
    auto addTarget = [&](const std::string& path, const Array& indexes) {
      if (!indexesByPath.count(path)) {
        targets.push_back(path);
        indexesByPath[path] = Array{};
      }
      append(indexesByPath[path], indexes);
    };
    std::string folder = FontProviderDirectoryURL(*identifier);
    FontRegistrationInfo record(folder);
    // The table as it was before the removal; the family count further down needs entries that may
    // be gone afterwards.
    Dictionary cache = vjFontUserFontsCacheInfo().value_or(Dictionary{});
    for (const auto& info : fontInfos) {
      Array indexes = parameterIndexes(info);
      const Value* actualPath = info.find("actualPath");
      const Value* fontName = info.find(_kZHFontNameAttribute);
      const Value* familyName = info.find(_kZHFontFamilyNameAttribute);
      const Value* userInfo = info.find(_kZHFontRegistrationUserInfo);
      const Value* url = info.find(_kZHFontURLAttribute);
      // A path, when present, decides; otherwise a font or family name, then user info, then the
      // URL. User info beside a name does not select by itself but narrows the matches. An info
      // with none of these is passed over.
      if (actualPath) {
        // Dots are resolved in the text before the folder check, without touching the disk. With
        // provider folder "/f/p", "/f/p/../q/x" becomes "/f/q/x", whose parent is not "/f/p", so
        // it answers not found. A relative path, an empty one or a non-string comes out empty and
        // is only logged.
        std::string path = actualPath->isString() && !actualPath->stringValue().empty() &&
                                   actualPath->stringValue().front() == '/'
                               ? fs::path(actualPath->stringValue()).lexically_normal().string()
                               : std::string();
        if (path.empty()) {
          OZLog_Error(kOZLogGlyphkeeper, "failed to create URL for path \"%@\".",
                      actualPath->isString() ? actualPath->stringValue().c_str() : "");
        } else if (deletingLastPathComponent(path) != folder) {
          // Only files of the caller's own provider folder can be named.
          errors.push_back(providerError(kFontProviderErrorNotFound, indexes));
        } else {
          addTarget(path, indexes);
        }
      } else if ((fontName && fontName->isString()) || (familyName && familyName->isString())) {
        bool taken = false;
        for (const auto& [path, entry] : cache) {
          if (!hasPathPrefix(path, folder)) continue;
          bool matches = fontName && fontName->isString() && fontNamesFromFontInfoDict(entry).count(fontName->stringValue());
          if (!matches && familyName && familyName->isString())
            matches = familyNamesFromFontInfoDict(entry).count(familyName->stringValue()) > 0;
          if (!matches) continue;
          if (userInfo) {
            // The user info is compared with the record's, so a match needs a record entry holding
            // the same string; a file without one is not selected.
            auto stored = record.fontInfoForUUID(lastPathComponent(path));
            const Value* storedUserInfo = stored ? stored->find(_kZHFontRegistrationUserInfo) : nullptr;
            if (!storedUserInfo || !storedUserInfo->isString() || !userInfo->isString() ||
                storedUserInfo->stringValue() != userInfo->stringValue())
              continue;
          }
          addTarget(path, indexes);
          taken = true;
        }
        if (!taken) errors.push_back(providerError(kFontProviderErrorNotFound, indexes));
      } else if (userInfo) {
        auto uuids = record.uuidsForUserInfo(userInfo->isString() ? std::optional<std::string>(userInfo->stringValue())
                                                                  : std::nullopt);
        if (!uuids || uuids->empty()) {
          errors.push_back(providerError(kFontProviderErrorNotFound, indexes));
        } else {
          for (const auto& uuid : *uuids) addTarget((fs::path(folder) / uuid).string(), indexes);
        }
      } else if (url && url->isString()) {
        std::optional<std::string> uuid;
        // The URL is tried first as the source the font was installed from, then as the installed
        // file itself.
        if (!(record.isKnownSourceFileURL(url->stringValue(), &uuid) && uuid))
          record.isKnownDestinationFileURL(url->stringValue(), &uuid);
        if (uuid) {
          addTarget((fs::path(folder) / *uuid).string(), indexes);
        } else {
          errors.push_back(providerError(kFontProviderErrorNotFound, indexes));
        }
      }
    }
    size_t removedFamilies = 0;
    if (!targets.empty()) {
      std::set<std::string> targetSet(targets.begin(), targets.end());
      removedFamilies = familyNamesForFilePaths(targetSet, cache).size();
      // The record is written first: when it cannot be, nothing is
      // unregistered and every target answers the failure.
      std::map<std::string, Value> taken;  // UUID name -> stored font info
      for (const auto& p : targets) {
        std::string name = lastPathComponent(p);
        // Copied out before the entry is removed, so that it can be put back unchanged if a later
        // step fails. A target without an entry, such as an unrecorded file named by path, stays a
        // target.
        if (const Value* stored = record.uuidToFontInfo().find(name)) {
          taken[name] = *stored;
          record.removeUUIDName(name);
        }
      }
      int recordErrno = 0;
      std::string recordError = taken.empty() ? std::string() : record.update(&recordErrno);
      if (!recordError.empty()) {
        // Restored in memory so that the count below does not reach zero and forget a provider
        // whose fonts were not unregistered.
        for (auto& [name, stored] : taken) record.restoreUUIDName(name, stored);
        for (const auto& p : targets)
          errors.push_back(recordWriteError(kFontProviderErrorRegistration, recordError, recordErrno, indexesByPath[p]));
      } else {
        Array urls, results;
        for (const auto& p : targets) urls.push_back(fileURL(p));
        long unregistered = VJFontUnregisterUserFontsURLs(urls, &results);
        std::vector<std::string> gone;
        bool restored = false;
        for (const auto& result : results) {
          std::string path = pathOfURL(result["url"]);
          std::string name = lastPathComponent(path);
          int64_t code = result["result"].int64Value();
          // A recorded file that is not registered (left so by a failure) is
          // as good as unregistered.
          if (code == 0 || (code == kVJFontResultNotRegistered && taken.count(name))) {
            gone.push_back(path);
            continue;
          }
          errors.push_back(errorForVJError(result, indexesByPath[path]));
          // A font that did not unregister gets its entry back, or the record would no longer name
          // a font still in the table.
          if (auto it = taken.find(name); it != taken.end()) {
            record.restoreUUIDName(name, it->second);
            restored = true;
          }
        }
        // Only files whose unregistration is stored go to glyphd. Should
        // the process end before this, the repair at start finds them
        // neither recorded nor registered and hands them over.
        recordPendingDeletions(gone);
        OZLog(kOZLogGlyphkeeper, "numUnregistered: %ld - %@", unregistered, platform::describe(Value(results)).c_str());
        // Should this write fail, the still registered files lack a record
        // entry and the next start unregisters them.
        if (restored) record.update();
      }
    }
    if (record.count() == 0) forgetFontProvider(*identifier);
    Dictionary changes;
    Dictionary fresh = vjFontUserFontsCacheInfo().value_or(Dictionary{});
    // Each target that is now missing or disabled is reported as {}. One that failed to unregister
    // and is still enabled is left out, so the client sees it only in `errors`.
    for (const auto& path : targets) {
      const Value* entry = fresh.find(path);
      if (!(entry && !(*entry)["disabled"].boolValue())) changes.set(path, Value::emptyDictionary());
    }
    reply.errors = std::move(errors);
    reply.changes = std::move(changes);
    recordUninstalledFontFamiliesCount(int64_t(removedFamilies));
  });
  return reply;
}

// The shared body of the three query methods, without a lock of its own; they take the state lock
// before calling. nullopt means access was refused, an empty array that no font matched.
std::optional<Array> Glyphkeeper::registeredFontsInfo(const std::optional<std::string>& identifier, bool enabled,
                                                      bool recordLastAccess) {
  std::string own;
  bool provider = currentConnectionHasFontProviderEntitlement(&own);
  std::optional<std::string> id = identifier;
  bool allowed = false;
  if (!id) {
    if (provider) {
      id = own;
      allowed = true;
    }
  } else {
    // Full access reaches only identifiers that are already known, because
    // FontProviderDirectoryURL() below would make an unknown one known by the mere question.
    allowed = (provider && *id == own) || (currentConnectionHasFullAccessEntitlement() && isKnownFontProvider(*id));
  }
  if (!allowed) {
    OZLog_Error(kOZLogGlyphkeeper, "registeredFontsInfoForIdentifier refused access \"%@\"",
                identifier ? identifier->c_str() : "");
    return std::nullopt;
  }
  Array records;
  updateUserInstalledFonts([&] {
    if (recordLastAccess) recordLastAccessTime(*id);
    std::string folder = FontProviderDirectoryURL(*id);
    FontRegistrationInfo record(folder);
    Dictionary cache = vjFontUserFontsCacheInfo().value_or(Dictionary{});
    for (const auto& [path, entry] : cache) {
      // Skips when `disabled` equals `enabled`: asking for enabled fonts (true) drops entries
      // whose disabled is true, asking for disabled ones (false) drops those whose disabled is
      // false.
      if (!hasPathPrefix(path, folder) || entry["disabled"].boolValue() == enabled) continue;
      Value r = entry.isDictionary() ? entry : Value::emptyDictionary();
      r.set("actualPath", path);
      if (auto owner = FontProviderIdentifierForDirectoryName(lastPathComponent(deletingLastPathComponent(path))))
        r.set("identifier", *owner);
      if (auto info = record.fontInfoForUUID(lastPathComponent(path))) {
        if (!info->contains(_kZHFontURLAttribute)) info->set(_kZHFontURLAttribute, fileURL(path));
        r.set("providedInfo", Value(std::move(*info)));
      }
      records.push_back(std::move(r));
    }
  });
  return records;
}

std::optional<Array> Glyphkeeper::registeredFontsInfoForIdentifier(const std::optional<std::string>& identifier,
                                                                   bool enabled) {
  StateLock lock(stateMutex());
  // This query updates the provider's last access time; the two name lists pass false and leave it
  // alone.
  return registeredFontsInfo(identifier, enabled, true);
}

namespace {
Array sortedArray(const std::set<std::string>& names) {
  Array out;
  for (const auto& n : names) out.push_back(Value(n));  // std::set sorts by plain comparison
  return out;
}
}  // namespace

Array Glyphkeeper::registeredFontsForIdentifier(const std::optional<std::string>& identifier, bool enabled) {
  StateLock lock(stateMutex());
  std::set<std::string> names;
  // A refused request ends up as an empty list here, the same as a provider without fonts. The set
  // merges a name that several files share.
  for (const auto& r : registeredFontsInfo(identifier, enabled, false).value_or(Array{})) {
    auto n = fontNamesFromFontInfoDict(r);
    names.insert(n.begin(), n.end());
  }
  return sortedArray(names);
}

Array Glyphkeeper::registeredFamiliesForIdentifier(const std::optional<std::string>& identifier, bool enabled) {
  StateLock lock(stateMutex());
  std::set<std::string> names;
  for (const auto& r : registeredFontsInfo(identifier, enabled, false).value_or(Array{})) {
    auto n = familyNamesFromFontInfoDict(r);
    names.insert(n.begin(), n.end());
  }
  return sortedArray(names);
}

// Removes a provider as a whole, working from the table, so registered files in its folder that
// the record does not name are covered too. An unknown identifier or a client without the right
// gets nullopt, as a completed removal does.
std::optional<FontError> Glyphkeeper::unregisterAndRemoveFontFilesForIdentifier(
    const std::optional<std::string>& identifier) {
  StateLock lock(stateMutex());
  OZLog_Debug(kOZLogGlyphkeeper, "unregistering font provider \"%@\"", identifier ? identifier->c_str() : "");
  if (!identifier || !isKnownFontProvider(*identifier) || !mayActFor(*identifier)) {
    OZLog_Debug(kOZLogGlyphkeeper, "tried to unregister unknown font provider %@", identifier ? identifier->c_str() : "");
    return std::nullopt;
  }
  std::string folder = FontProviderDirectoryURL(*identifier);
  std::string folderName = lastPathComponent(folder);
  std::optional<FontError> kept;
  updateUserInstalledFonts([&] {
    Array urls;
    for (const auto& [path, entry] : vjFontUserFontsCacheInfo().value_or(Dictionary{}))
      if (hasPathPrefix(path, folder)) urls.push_back(fileURL(path));
    OZLog_Debug(kOZLogGlyphkeeper, "directory %@ contains %d files.", folderName.c_str(), int(urls.size()));
    Array results;
    long unregistered = VJFontUnregisterUserFontsURLs(urls, &results);
    OZLog_Debug(kOZLogGlyphkeeper, "deleted %d files. (failed: %d)", int(unregistered), int(long(urls.size()) - unregistered));
    std::vector<std::string> deletions;
    // Counts down from all URLs instead of counting failures, so a URL that got no result is
    // outstanding too: of 5 URLs with 3 successes and 1 reported failure, 2 remain.
    size_t outstanding = urls.size();
    for (const auto& result : results) {
      if (result["result"].int64Value() == 0) {
        deletions.push_back(pathOfURL(result["url"]));
        --outstanding;
      } else if (!kept) {
        kept = FontError::fromValue(result["error"]);
      }
    }
    recordPendingDeletions(deletions);
    if (outstanding > 0 && !kept)
      kept = FontError::posix(EIO, std::to_string(outstanding) + " fonts could not be unregistered");
    if (outstanding > 0) {
      OZLog_Error(kOZLogGlyphkeeper, "failed to unregistered %d fonts at (%@) - %@", int(outstanding), folderName.c_str(),
                  kept ? kept->description.c_str() : "");
      // The provider stays known, so that a later removal can finish; its
      // record keeps only the fonts that are still registered.
      FontRegistrationInfo record(folder);
      for (const auto& p : deletions) record.removeUUIDName(lastPathComponent(p));
      if (!deletions.empty()) record.update();
    } else {
      forgetFontProvider(*identifier);
      OZLog_Debug(kOZLogGlyphkeeper, "successfully unregistered font provider %@", identifier->c_str());
      std::error_code ec;
      std::string recordFile = FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(folder);
      kept.reset();
      // remove() answers false without an error code when the record file did not exist, which is
      // no failure.
      if (!fs::remove(recordFile, ec) && ec) kept = FontError::posix(ec.value(), "cannot remove " + recordFile);
    }
  });
  return kept;
}

std::optional<Array> Glyphkeeper::enableOrDisablePersistentURLs(const Array& urls, bool enabled) {
  StateLock lock(stateMutex());
  // Stays nullopt unless the platform call fills it, so a set value is what tells the client of
  // failures.
  std::optional<Array> errors;
  VJFontEnableOrDisablePersistentURLs2(0, urls, enabled, false, &errors);
  return errors;
}

}  // namespace glyphkeeper
