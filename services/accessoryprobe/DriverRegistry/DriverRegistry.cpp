/*
 * Keeps driver entries in one shared list and answers lookups by matching dictionary, by property
 * and by walking the tree. A service handle is an entry's position plus one, which leaves 0 free
 * for "none". Methods that touch the list hold the mutex while they do, and return copies, so no
 * caller keeps a reference into it.
 */
#include "services/accessoryprobe/DriverRegistry/DriverRegistry.h"

#include <functional>

namespace drv {

Registry& Registry::shared() {
  static Registry registry;
  return registry;
}

Service Registry::add(Entry entry) {
  std::lock_guard lock(fMutex);
  fEntries.push_back(std::move(entry));
  // The size after the push is the new handle: the first entry gets 1 and sits at index 0.
  return static_cast<Service>(fEntries.size());
}

void Registry::clear() {
  std::lock_guard lock(fMutex);
  // Handles given out earlier lose their meaning here, as numbering starts again at 1 with the
  // next add.
  fEntries.clear();
}

std::vector<Service> Registry::matching(const platform::Dictionary& match) const {
  std::lock_guard lock(fMutex);
  std::vector<Service> out;
  for (size_t i = 0; i < fEntries.size(); ++i) {
    const Entry& e = fEntries[i];
    // A missing key sets no condition, so an empty dictionary matches every entry. A key whose
    // value has the wrong type matches none.
    if (const auto* c = match.find(kClassMatchKey); c && (!c->isString() || c->stringValue() != e.className)) continue;
    if (const auto* n = match.find(kNameMatchKey); n && (!n->isString() || n->stringValue() != e.name)) continue;
    if (const auto* p = match.find(kPropertyMatchKey)) {
      if (!p->isDictionary()) continue;
      bool all = true;
      for (const auto& [key, value] : p->dictionaryValue()) {
        const auto* have = e.properties.find(key);
        if (!have || !(*have == value)) all = false;
      }
      if (!all) continue;
    }
    out.push_back(static_cast<Service>(i + 1));
  }
  return out;
}

std::optional<platform::Value> Registry::property(Service service, const std::string& key) const {
  std::lock_guard lock(fMutex);
  // Zero must be caught before the subtraction below, where the unsigned handle would wrap around.
  if (service == kNoService || service > fEntries.size()) return std::nullopt;
  const Entry& e = fEntries[service - 1];
  // A stored property called "name" wins over the registry name.
  if (const auto* v = e.properties.find(key)) return *v;
  if (key == "name") return platform::Value(e.name);
  return std::nullopt;
}

bool Registry::knownPlane(const std::string& plane) const {
  return plane == kDefaultPlane || plane == "DrvService";
}

std::vector<Service> Registry::walk(const std::string& plane) const {
  std::vector<Service> out;
  if (!knownPlane(plane)) return out;
  // Locked once, outside the recursion, because std::mutex can't be locked again by the thread
  // that holds it.
  std::lock_guard lock(fMutex);
  std::function<void(Service)> visit = [&](Service parent) {
    for (size_t i = 0; i < fEntries.size(); ++i) {
      if (fEntries[i].parent != parent) continue;
      // A parent is listed before its children, and siblings keep the order they were added in. If
      // 1 and 2 are at the root and 3 is under 1, the result is 1, 3, 2.
      out.push_back(static_cast<Service>(i + 1));
      visit(static_cast<Service>(i + 1));
    }
  };
  visit(kNoService);
  return out;
}

std::optional<platform::Dictionary> serviceMatching(const std::string& className) {
  if (className.empty()) return std::nullopt;
  return platform::Dictionary{{kClassMatchKey, className}};
}

std::optional<platform::Dictionary> serviceNameMatching(const std::string& name) {
  if (name.empty()) return std::nullopt;
  return platform::Dictionary{{kNameMatchKey, name}};
}

}  // namespace drv
