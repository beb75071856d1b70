#pragma once

#include "platform/axruntime/Value.h"

// The plug-in's localizer: the texts live in the settings framework's
// accessibility bundle ("PreferencesFramework.axbundle" in the runtime's
// accessibility-bundles directory), table "Accessibility", which is opened
// anew on each call; nil when that bundle is not there. Main thread.
extern "C" AX_EXPORT ax::Value accessibilityPreferencesFrameworkBundleLocalizedString(const ax::Value& key);
