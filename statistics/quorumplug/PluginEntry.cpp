// The plug-in's entry point, which the evaluation host resolves by name.
#include "statistics/quorumplug/BHObrinRLDPlugin.h"

extern "C" __attribute__((visibility("default"))) spreadtally::KWXRecipeEvaluation* KWXCreatePrincipalObject() {
  return new quorumplug::BHObrinRLDPlugin;
}
