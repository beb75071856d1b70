#pragma once

#include <optional>

#include "platform/effectkit/Bundle.h"

// The bundle that holds the effect's classes: the loaded module's own, or in
// test builds the module named by STAGERAYS_BUNDLE_PATH.
std::optional<jb::Bundle> StageRaysBundle();
