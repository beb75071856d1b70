#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

// The preferences store.
//
// A Store reads a search list of preference domains, then an in-process
// registration layer:
//   1. the application domain (the process's own settings; writes go here),
//   2. the domains added with addSuite, in the order added,
//   3. the global domain (Domains.h),
//   4. the registered defaults (registerDefaults, registerDefaultsFromFile).
// A read answers from the first domain that holds the key, else from the
// registered defaults, else the empty value of the read (false, 0, no
// string). A value in any domain therefore beats every registered default,
// including those of a managed-preferences file.
//
// Reads are live: each read looks at the domain files as they are now. A
// file is re-read only when its identity, size or times changed, or when it
// had been modified within a few seconds of the time it was last read or
// written (file times are coarse, so a change in the same tick keeps the
// stamp); a read usually costs a stat per domain. A file read again whose
// bytes are those last read or written keeps its parsed values, so neither
// a recent file nor the store's own write is parsed again. A domain file that fails the trust check
// (TrustedFile.h), or that does not hold a JSON dictionary, is ignored (read
// as empty) with an error log line, once per change of the file.
//
// Writes (setValue, setValues, removeValue) go through to the application
// domain's file at once, atomically, under an advisory lock of the
// preferences directory so that writers in other processes do not lose each
// other's keys. Each read and write of a domain file logs a debug line.
//
// Thread safety: every method may be called from any thread at any time;
// one mutex guards the caches and the registration layer.
namespace platform::prefs {

class Store {
 public:
  // A store whose application domain is `applicationDomain`, with its domain
  // files in `directory` (empty: preferencesDirectory() at construction).
  explicit Store(std::string applicationDomain, std::filesystem::path directory = {});
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The process's standard store, created on first use: its application
  // domain is the program's name. Lives as long as the process.
  static Store& standard();

  const std::string& applicationDomain() const { return fApplicationDomain; }
  const std::filesystem::path& directory() const { return fDirectory; }

  // Adds `domain` to the search list after the domains already there and
  // before the global domain. A domain already in the list, or an invalid
  // name, changes nothing.
  void addSuite(std::string domain);
  std::vector<std::string> searchList() const;

  // Registers defaults: each key of `defaults` replaces an earlier
  // registered value of that key; other registered keys stay.
  void registerDefaults(const Dictionary& defaults);
  // Reads a managed-preferences file (it must pass the trust check) and
  // registers its dictionary whole, over earlier registered defaults.
  // Returns the dictionary, or nullopt (nothing registered) when the file is
  // missing, untrusted, malformed or not a dictionary; only the missing case
  // is silent, the others log at error level.
  std::optional<Dictionary> registerDefaultsFromFile(const std::filesystem::path& file);

  // The value of `key` by the search order, or nullopt.
  std::optional<Value> value(std::string_view key) const;
  // Typed reads with the conversions of Conversions.h; a missing key reads
  // false, 0, 0.0 or no string.
  bool boolValue(std::string_view key) const;
  int64_t integerValue(std::string_view key) const;
  double doubleValue(std::string_view key) const;
  float floatValue(std::string_view key) const;
  std::optional<std::string> stringValue(std::string_view key) const;

  // Every key the store can see, with the value a read would give: the
  // registered defaults in their order, then keys only in domains.
  Dictionary dictionaryRepresentation() const;

  // Sets `key` in the application domain; a null value removes the key.
  // Returns false, changing nothing, when the value has no JSON form or the
  // domain file cannot be read safely (untrusted or malformed: it is left
  // alone) or written.
  bool setValue(std::string_view key, Value value);
  bool removeValue(std::string_view key) { return setValue(key, Value()); }
  // Sets every key of `changes` as setValue would, in their order, with one
  // write of the domain file: all are stored, or none.
  bool setValues(const Dictionary& changes);
  // Writes are immediate, so this only checks that the application domain
  // is in a readable, trusted state (missing counts as fine) and refreshes
  // the caches. Returns false otherwise.
  bool synchronize();

 private:
  // What a stat said about a domain file; equal stamps mean unchanged.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  enum class State { Empty, Loaded, Ignored };
  struct Domain {
    bool checked = false;
    Stamp stamp;
    bool racy = false;  // modified too close to its reading for the stamp to prove anything
    State state = State::Empty;
    Dictionary values;
    std::string bytes;  // the file's content that `values` came from (Loaded)
  };

  static Stamp stampOf(const std::filesystem::path& file);
  // Whether `stamp`'s times lie so close to `seen`, the time the file was
  // read or written, that a change within the same tick would not show.
  static bool isRacy(const Stamp& stamp, const timespec& seen);
  // Brings the cache of `domain` up to date with its file. Needs fMutex.
  Domain& refresh(const std::string& domain) const;
  std::optional<Value> lookup(std::string_view key) const;

  const std::string fApplicationDomain;
  const std::filesystem::path fDirectory;
  mutable std::mutex fMutex;
  std::vector<std::string> fSuites;              // guarded by fMutex
  Dictionary fRegistered;                         // guarded by fMutex
  mutable std::map<std::string, Domain> fDomains; // guarded by fMutex
};

}  // namespace platform::prefs
