#include "platform/effectkit/EffectHost.h"

#include <dlfcn.h>

namespace jb {

std::shared_ptr<EffectBundle> EffectBundle::load(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](std::string reason) -> std::shared_ptr<EffectBundle> {
    if (error) *error = std::move(reason);
    return nullptr;
  };
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail("cannot load " + path.string() + ": " + (why ? why : "unknown error"));
  }
  using Entry = const JBEffectBundleInfo* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kJBEffectBundleEntrySymbol));
  if (entry == nullptr) return fail(path.string() + " has no " + kJBEffectBundleEntrySymbol);
  const JBEffectBundleInfo* info = entry();
  if (info == nullptr || info->abiVersion != kJBEffectBundleABIVersion)
    return fail(path.string() + " is built for another effect interface");
  if (info->identifier == nullptr || info->identifier[0] == '\0' || info->makeEffect == nullptr)
    return fail(path.string() + " gives no identifier or no effect");
  auto bundle = std::make_shared<EffectBundle>();
  bundle->fHandle = handle;
  bundle->fInfo = info;
  bundle->fIdentifier = info->identifier;
  bundle->fPath = path;
  return bundle;
}

void* EffectBundle::symbol(const char* name) const { return dlsym(fHandle, name); }

std::unique_ptr<Presentation> present(std::unique_ptr<JBFullScreenEffect> effect, zq::Size screen,
                                      zq::Point focusPoint, int8_t orientation) {
  if (!effect) return nullptr;
  const EffectViewClass* cls = effect->effectViewClass();
  if (cls == nullptr || !cls->make) return nullptr;
  auto p = std::make_unique<Presentation>();
  p->screen = zq::ZQLayer::layer();
  p->screen->setBounds(zq::makeRect(0, 0, screen.width, screen.height));
  const auto zIndexes = cls->effectedZIndexes ? cls->effectedZIndexes() : std::set<int64_t>{0};
  const int64_t layers = effect->layerCount();
  for (int64_t z = 0; z < layers; ++z) {
    if (!zIndexes.count(z)) continue;
    auto view = cls->make();
    if (!view) continue;
    view->view().setBounds(zq::makeRect(0, 0, screen.width, screen.height));
    view->view().layer()->setPosition({screen.width / 2, screen.height / 2});
    p->screen->addSublayer(view->view().layer());
    view->setZIndex(z);
    view->setFocusPoint(focusPoint);
    view->setMessageOrientation(orientation);
    view->startAnimation();
    p->views.push_back(std::move(view));
  }
  p->effect = std::move(effect);
  return p;
}

}  // namespace jb
