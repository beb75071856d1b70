#include "extensions/StageBeam/StageBeam.h"

#include <mutex>

#include "extensions/StageBeam/StageBeamBundle.h"
#include "extensions/StageBeam/StageBeamView.h"

StageBeam::StageBeam() {
  auto filter = jb::JBFullscreenEffectMessageFilter::filter();
  filter->setType(2);
  filter->setContentAlpha(0.3);
  _filters = {filter};
}

jb::URL StageBeam::soundEffectFileURL() {
  static std::once_flag once;
  static jb::URL url;
  std::call_once(once, [] {
    if (auto bundle = StageBeamBundle()) url = bundle->URLForResource("Spotlight", "m4r");
  });
  return url;
}

const jb::EffectViewClass* StageBeam::effectViewClass() { return &StageBeamView::viewClass(); }
