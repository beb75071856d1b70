/*
 * Loads platform frameworks with dlopen and hands out class records, and one setting key, found in
 * them by symbol name. Each accessor goes through openFramework, which checks the file before
 * loading it, and classRecord, which checks the record's version; it then tests that the function
 * pointers it requires are set. The outcome is kept in a static, so a failure is remembered just
 * like a success and is not retried. Callers have to handle nullptr.
 */
#include "services/lexicond/Platform/Frameworks.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/core/TrustedFile.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"

namespace lexicond::support {

namespace {

const ::platform::log::Handle& frameworkLog() { return ::platform::log::handle("com.orvane.Wordhoard", "nxv_error"); }

// Opens the framework binary "<path>/<name>" when it is trusted; nullptr
// otherwise. Handles stay open for the life of the process.
void* openFramework(const char* frameworkPath, const char* name) {
  std::string file = (::platform::rootPath(frameworkPath) / name).string();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;  // not installed: the feature is unavailable
  std::string problem = ::platform::trustProblem(fd);
  ::close(fd);
  if (!problem.empty()) {
    frameworkLog().error("Not loading untrusted framework %{public}s: %{public}s", file.c_str(), problem.c_str());
    return nullptr;
  }
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL keeps the
  // library's symbols out of the lookup for other libraries, so they are reached through this
  // handle.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) frameworkLog().error("Cannot load framework %{public}s: %{public}s", file.c_str(), ::dlerror());
  return handle;
}

template <typename Record>
const Record* classRecord(void* handle, const char* className) {
  if (!handle) return nullptr;
  // The class name is itself the exported data symbol, so dlsym yields the address of the record.
  // Record must match the layout of that symbol.
  auto* record = static_cast<const Record*>(::dlsym(handle, className));
  // The version is compared before any other member is used, because the rest of the layout is
  // known only for that version.
  if (!record || record->abiVersion != LX_FRAMEWORK_ABI_VERSION) return nullptr;
  return record;
}

struct Policyset {
  const VBProfileConnectionClass* connection = nullptr;
  const char* setting = nullptr;
};

const Policyset& policyset() {
  static Policyset loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = openFramework("/usr/lib/lumaro/private/Policyset.fwk", "Policyset");
    auto* connection = classRecord<VBProfileConnectionClass>(handle, "VBProfileConnection");
    // dlsym gives the address of a string pointer, not the string, hence the extra level of
    // indirection and the separate test of *symbol below.
    auto* symbol = handle ? static_cast<const char* const*>(::dlsym(handle, "VBFeatureAssistantProfanityFilterForced"))
                          : nullptr;
    // Both fields are set together or both stay null, so a non-null setting implies a connection
    // class with both functions present.
    if (connection && connection->sharedConnection && connection->effectiveBoolValueForSetting && symbol &&
        *symbol) {
      loaded.connection = connection;
      loaded.setting = *symbol;
    }
  });
  return loaded;
}

}  // namespace

const QNAutoreleasePoolClass* autoreleasePoolClass() {
  static const QNAutoreleasePoolClass* loaded = [] {
    auto* record = classRecord<QNAutoreleasePoolClass>(openFramework("/usr/lib/lumaro/Basekit.fwk", "Basekit"),
                                                       "QNAutoreleasePool");
    return record && record->create ? record : nullptr;
  }();
  return loaded;
}

const VBProfileConnectionClass* profileConnectionClass() { return policyset().connection; }

const char* profanityFilterForcedSetting() { return policyset().setting; }

const YWLinguisticAssetDownloadClientClass* linguisticAssetClientClass() {
  static const YWLinguisticAssetDownloadClientClass* loaded = [] {
    auto* record = classRecord<YWLinguisticAssetDownloadClientClass>(
        openFramework("/usr/lib/lumaro/private/Keyweave.fwk", "Keyweave"), "YWLinguisticAssetDownloadClient");
    return record && record->create && record->addLinguisticAssetsAssertion &&
                   record->removeLinguisticAssetsAssertion
               ? record
               : nullptr;
  }();
  return loaded;
}

}  // namespace lexicond::support
