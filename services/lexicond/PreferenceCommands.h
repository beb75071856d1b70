#pragma once

#include "platform/ipc/Message.h"

// The command handlers of the service. Each gets the request and its reply
// (nullptr when the sender expects none: the handler then only does its work)
// and returns whether the reply is to be sent. They keep no state and may run
// on any queue.

// "read_preference": "key" (UTF-8), "currentVersion", "checkVersion"; the
// reply gets "value" (binary property list) and, with "checkVersion",
// "savedVersion" 0. Always answers, with an empty reply when there is no value.
bool ReadSharedPreference(const platform::ipc::Message& request, platform::ipc::Message* reply);

// "update_preference": stores the property list in "value" under "key" when
// both are usable, and synchronises in every case. No reply.
bool UpdateSharedPreference(const platform::ipc::Message& request, platform::ipc::Message* reply);

// "sync_preference": synchronises the domain. No reply.
bool SynchronizeSharedPreference(const platform::ipc::Message& request, platform::ipc::Message* reply);
