#pragma once

#include <functional>

// The device-management setting that forces the profanity filter, through the
// profile connection of the platform's policy framework (loaded by path on
// first use; without it the setting reads false and no callback is made).

// True exactly when the effective value of the setting is explicitly on.
// Any thread.
bool IsManagedConfigProfanityFilterForced();

// Makes (once per process) the observer of effective-settings changes and
// gives it `callback`, replacing an earlier one; an empty callback stops the
// calls. The callback runs, without arguments, on whatever thread the
// profile connection delivers its notification. Any thread.
void SetManagedConfigChangedCallback(std::function<void()> callback);
