#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Value.h"

// The shared preferences of the dictionary framework: the preference domain
// "com.orvane.Wordhoard" of the current user, read and written through the
// platform preference store. Values are property-list values.
//
// Every function may be called from any thread; the store serialises access
// itself (also across processes).

inline constexpr std::string_view kNXVSharedPreferenceDomain = "com.orvane.Wordhoard";

// Sets *savedVersion to 0 when given and returns the stored value of `key`
// (a copy the caller owns), or nullopt when there is none or no key is given.
// `currentVersion` is accepted for callers and not used.
std::optional<platform::Value> NXVCopySharedPreferenceValue(std::optional<std::string_view> key,
                                                            uint64_t currentVersion,
                                                            uint64_t* savedVersion);

// Stores `value` under `key` when both are given (nothing is ever removed),
// then synchronises the domain. Returns whether the value was stored (when
// one was given) and synchronising succeeded.
bool NXVUpdateSharedPreferenceValue(std::optional<std::string_view> key,
                                    const std::optional<platform::Value>& value);

// Synchronises the domain; returns whether it succeeded.
bool NXVSynchronizeSharedPreference();

// The update of the service's one-way command: the same as
// NXVUpdateSharedPreferenceValue, but queued. Updates queued before a flush
// are written together, one write for the lot (a later value of a key
// replaces an earlier one), on a queue of their own and soon; every call of
// the three functions above first writes what is queued, so each sees the
// updates queued before it. A failed write is logged by the store, and its
// updates are lost as a failed update would be.
void QueueSharedPreferenceUpdate(std::optional<std::string_view> key, const std::optional<platform::Value>& value);
