#include "platform/prefs/Store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/PropertyList.h"
#include "platform/log/Log.h"
#include "platform/prefs/Conversions.h"
#include "platform/prefs/Domains.h"

namespace platform::prefs {
namespace {

const log::Handle& prefsLog() { return log::handle("com.lumaro.platform", "preferences"); }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Holds an exclusive advisory lock of a directory while alive.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::filesystem::path& directory)
      : fFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fFd < 0) return;
    while (::flock(fFd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fFd);
        fFd = -1;
        return;
      }
    }
  }
  ~DirectoryLock() {
    if (fFd >= 0) ::close(fFd);  // closing releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool locked() const { return fFd >= 0; }

 private:
  int fFd;
};

}  // namespace

bool Store::Stamp::operator==(const Stamp& other) const {
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

Store::Store(std::string applicationDomain, std::filesystem::path directory)
    : fApplicationDomain(std::move(applicationDomain)),
      fDirectory(directory.empty() ? preferencesDirectory() : std::move(directory)) {}

Store& Store::standard() {
  static Store* store = new Store(program_invocation_short_name);
  return *store;
}

void Store::addSuite(std::string domain) {
  if (!isValidDomainName(domain)) return;
  std::lock_guard lock(fMutex);
  if (domain == fApplicationDomain || domain == kGlobalDomain) return;
  for (const std::string& suite : fSuites) {
    if (suite == domain) return;
  }
  fSuites.push_back(std::move(domain));
}

std::vector<std::string> Store::searchList() const {
  std::lock_guard lock(fMutex);
  std::vector<std::string> list;
  if (isValidDomainName(fApplicationDomain)) list.push_back(fApplicationDomain);
  list.insert(list.end(), fSuites.begin(), fSuites.end());
  if (fApplicationDomain != kGlobalDomain) list.emplace_back(kGlobalDomain);
  return list;
}

void Store::registerDefaults(const Dictionary& defaults) {
  std::lock_guard lock(fMutex);
  for (const auto& [key, value] : defaults) fRegistered.set(key, value);
}

std::optional<Dictionary> Store::registerDefaultsFromFile(const std::filesystem::path& file) {
  PropertyListRead read = readPropertyList(file, FileTrustPolicy::RequireTrusted);
  if (read.status == ReadStatus::Missing) return std::nullopt;
  if (read.status == ReadStatus::Untrusted) return std::nullopt;  // logged by the trust check
  if (!read.ok()) {
    prefsLog().error("Ignoring preferences file %{public}s: %{public}s", file.c_str(), read.error.c_str());
    return std::nullopt;
  }
  if (!read.value.isDictionary()) {
    prefsLog().error("Ignoring preferences file %{public}s: not a dictionary", file.c_str());
    return std::nullopt;
  }
  Dictionary defaults = read.value.dictionaryValue();
  registerDefaults(defaults);
  return defaults;
}

Store::Stamp Store::stampOf(const std::filesystem::path& file) {
  Stamp stamp;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
  }
  return stamp;
}

// File times come from a coarse clock, so a file rewritten in place within
// one tick keeps its stamp. Only a rewrite in the tick of the stamp can hide
// so, and a stamp proves nothing only when that tick lies within a few
// seconds of the moment the file was read (or written): such a file is read
// again at each look until a reading long enough after its stamp. A time far
// from that moment, as a modification time set into the future, cannot hide
// a later rewrite (the rewrite takes the time of its own moment), so it
// counts as settled.
bool Store::isRacy(const Stamp& stamp, const timespec& seen) {
  if (!stamp.exists) return false;
  constexpr time_t kSettleSeconds = 2;
  auto near = [&](const timespec& time) {
    return time.tv_sec + kSettleSeconds >= seen.tv_sec && time.tv_sec <= seen.tv_sec + kSettleSeconds;
  };
  return near(stamp.modified) || near(stamp.changed);
}

namespace {
timespec now() {
  timespec time{};
  ::clock_gettime(CLOCK_REALTIME, &time);
  return time;
}
}  // namespace

Store::Domain& Store::refresh(const std::string& domain) const {
  Domain& cache = fDomains[domain];
  const std::filesystem::path file = domainFile(fDirectory, domain);
  const timespec seen = now();
  const Stamp stamp = stampOf(file);
  const bool changed = !cache.checked || !(cache.stamp == stamp);
  if (!changed && !cache.racy) return cache;
  cache.checked = true;
  cache.stamp = stamp;
  cache.racy = isRacy(stamp, seen);
  if (!stamp.exists) {
    cache.values.clear();
    cache.bytes.clear();
    cache.state = State::Empty;
    return cache;
  }

  // A file read again only because it is recent logs nothing new.
  FileRead read = readTrustedFile(file, kMaxPropertyListFileBytes, TrustFailureLog::Silent);
  if (read.ok() && cache.state == State::Loaded && read.bytes == cache.bytes) {
    prefsLog().debug("Read preferences domain %{public}s (%zu bytes, unchanged)", domain.c_str(), read.bytes.size());
    return cache;  // parsed already
  }
  cache.values.clear();
  cache.bytes.clear();
  cache.state = State::Empty;
  if (read.status == ReadStatus::Missing) return cache;  // removed since the stat
  if (read.status == ReadStatus::Untrusted) {
    cache.state = State::Ignored;
    if (changed) prefsLog().error("Ignoring untrusted file %{public}s: %{public}s", file.c_str(), read.error.c_str());
    return cache;
  }
  if (!read.ok()) {
    cache.state = State::Ignored;
    if (changed) {
      prefsLog().error("Ignoring preferences file %{public}s: %{public}s", file.c_str(), read.error.c_str());
    }
    return cache;
  }
  prefsLog().debug("Read preferences domain %{public}s (%zu bytes)", domain.c_str(), read.bytes.size());
  DecodeResult decoded = decodeJson(read.bytes);
  if (!decoded.ok()) {
    cache.state = State::Ignored;
    if (changed) {
      prefsLog().error("Ignoring preferences file %{public}s: %{public}s at offset %zu", file.c_str(),
                       decoded.error.c_str(), decoded.offset);
    }
  } else if (!decoded.value.isDictionary()) {
    cache.state = State::Ignored;
    if (changed) prefsLog().error("Ignoring preferences file %{public}s: not a dictionary", file.c_str());
  } else {
    cache.state = State::Loaded;
    cache.values = std::move(*decoded.value.mutableDictionary());
    cache.bytes = std::move(read.bytes);
  }
  return cache;
}

std::optional<Value> Store::lookup(std::string_view key) const {
  auto search = [&](const std::string& domain) -> const Value* {
    return isValidDomainName(domain) ? refresh(domain).values.find(key) : nullptr;
  };
  if (const Value* found = search(fApplicationDomain)) return *found;
  for (const std::string& suite : fSuites) {
    if (const Value* found = search(suite)) return *found;
  }
  if (fApplicationDomain != kGlobalDomain) {
    if (const Value* found = search(std::string(kGlobalDomain))) return *found;
  }
  if (const Value* found = fRegistered.find(key)) return *found;
  return std::nullopt;
}

std::optional<Value> Store::value(std::string_view key) const {
  std::lock_guard lock(fMutex);
  return lookup(key);
}

bool Store::boolValue(std::string_view key) const {
  std::optional<Value> found = value(key);
  return found && toBool(*found);
}

int64_t Store::integerValue(std::string_view key) const {
  std::optional<Value> found = value(key);
  return found ? toInteger(*found) : 0;
}

double Store::doubleValue(std::string_view key) const {
  std::optional<Value> found = value(key);
  return found ? toDouble(*found) : 0.0;
}

float Store::floatValue(std::string_view key) const { return static_cast<float>(doubleValue(key)); }

std::optional<std::string> Store::stringValue(std::string_view key) const {
  std::optional<Value> found = value(key);
  return found ? toString(*found) : std::nullopt;
}

Dictionary Store::dictionaryRepresentation() const {
  std::lock_guard lock(fMutex);
  Dictionary all = fRegistered;
  std::vector<std::string> order;
  if (isValidDomainName(fApplicationDomain)) order.push_back(fApplicationDomain);
  order.insert(order.end(), fSuites.begin(), fSuites.end());
  if (fApplicationDomain != kGlobalDomain) order.emplace_back(kGlobalDomain);
  // Last domain first, so that earlier domains overwrite later ones.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    for (const auto& [key, element] : refresh(*it).values) all.set(key, element);
  }
  return all;
}

bool Store::setValue(std::string_view key, Value value) {
  Dictionary change;
  change.set(std::string(key), std::move(value));
  return setValues(change);
}

bool Store::setValues(const Dictionary& changes) {
  if (!isValidDomainName(fApplicationDomain)) return false;
  std::lock_guard lock(fMutex);
  std::error_code error;
  std::filesystem::create_directories(fDirectory, error);
  DirectoryLock directoryLock(fDirectory);
  if (!directoryLock.locked()) {
    prefsLog().error("Cannot write preferences domain %{public}s: %{public}s", fApplicationDomain.c_str(),
                     std::strerror(errno));
    return false;
  }
  // Under the lock, so the keys of other writers are kept.
  Domain& domain = refresh(fApplicationDomain);
  if (domain.state == State::Ignored) {
    prefsLog().error("Not writing preferences domain %{public}s: its file is ignored",
                     fApplicationDomain.c_str());
    return false;
  }
  Dictionary updated = domain.values;
  bool modified = false;
  for (const auto& [key, value] : changes) {
    if (value.isNull()) {
      modified = updated.remove(key) || modified;
    } else {
      updated.set(key, value);
      modified = true;
    }
  }
  if (!modified) return true;
  EncodeResult encoded = encodeJson(Value(updated), JsonStyle{.pretty = true});
  const std::filesystem::path file = domainFile(fDirectory, fApplicationDomain);
  std::string failure = encoded.ok() ? writeFileAtomically(file, encoded.bytes, {.mode = 0600, .temporary = {}})
                                     : encoded.error;
  if (!failure.empty()) {
    prefsLog().error("Cannot write preferences domain %{public}s: %{public}s", fApplicationDomain.c_str(),
                     failure.c_str());
    return false;
  }
  prefsLog().debug("Wrote preferences domain %{public}s (%zu bytes)", fApplicationDomain.c_str(),
                   encoded.bytes.size());
  // The file is ours now; a stamp taken after the rename matches it unless
  // another process replaced it since, which the next read then sees. The
  // written bytes are kept with the values, so a read of the file while its
  // stamp is recent finds them unchanged and does not parse them again.
  const timespec seen = now();
  domain.stamp = stampOf(file);
  domain.racy = isRacy(domain.stamp, seen);
  domain.checked = true;
  domain.state = State::Loaded;
  domain.values = std::move(updated);
  domain.bytes = std::move(encoded.bytes);
  return true;
}

bool Store::synchronize() {
  if (!isValidDomainName(fApplicationDomain)) return false;
  std::lock_guard lock(fMutex);
  return refresh(fApplicationDomain).state != State::Ignored;
}

}  // namespace platform::prefs
