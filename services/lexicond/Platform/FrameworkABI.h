#pragma once

// The C entry points of the platform frameworks that lexicond loads by path
// at first use:
//   "/usr/lib/lumaro/Basekit.fwk/Basekit"                  class QNAutoreleasePool
//   "/usr/lib/lumaro/private/Policyset.fwk/Policyset"      class VBProfileConnection,
//                                    data VBFeatureAssistantProfanityFilterForced
//   "/usr/lib/lumaro/private/Keyweave.fwk/Keyweave"        class YWLinguisticAssetDownloadClient
// A class is a data symbol of the class's name holding its class record; a
// record whose abiVersion differs from kLXFrameworkABIVersion is not used.
//
// Runtime objects begin with their release function; whoever got an object
// from a "create" entry point releases it once. Objects that a class hands
// out as shared (sharedConnection) are never released.

#include <cstdint>

extern "C" {

#define LX_FRAMEWORK_ABI_VERSION 1u

typedef struct LXRuntimeObject LXRuntimeObject;
struct LXRuntimeObject {
  void (*release)(LXRuntimeObject* self);
};

// Basekit: autorelease pools.
typedef struct QNAutoreleasePoolClass {
  uint32_t abiVersion;
  LXRuntimeObject* (*create)(void);  // a new pool, drained when released
} QNAutoreleasePoolClass;

// Policyset: the device-management profile connection.
typedef struct VBProfileConnectionObserver VBProfileConnectionObserver;
struct VBProfileConnectionObserver {
  // profileConnectionDidReceiveEffectiveSettingsChangedNotification:userInfo:
  // on whatever thread the connection delivers it; userInfo is a JSON text
  // or NULL.
  void (*effectiveSettingsChanged)(VBProfileConnectionObserver* self, const char* userInfo);
};

// Answers of effectiveBoolValueForSetting.
#define VB_SETTING_UNSET 0
#define VB_SETTING_ON 1
#define VB_SETTING_OFF 2

typedef struct VBProfileConnectionClass {
  uint32_t abiVersion;
  LXRuntimeObject* (*sharedConnection)(void);
  int64_t (*effectiveBoolValueForSetting)(LXRuntimeObject* connection, const char* setting);
  // The connection keeps the observer pointer; the observer must outlive it.
  void (*addObserver)(LXRuntimeObject* connection, VBProfileConnectionObserver* observer);
} VBProfileConnectionClass;

// Keyweave: the input system's linguistic-asset client.
typedef struct YWRegion {
  const char* country;
  const char* province;
  const char* city;
} YWRegion;

typedef void (*YWAssertionHandler)(void* context, int success, const char* error);

typedef struct YWLinguisticAssetDownloadClientClass {
  uint32_t abiVersion;
  LXRuntimeObject* (*create)(void);
  // addLinguisticAssetsAssertionForLanguage:assertionID:region:clientID:withHandler:
  void (*addLinguisticAssetsAssertion)(LXRuntimeObject* client, const char* language, const char* assertionID,
                                       const YWRegion* region, const char* clientID, YWAssertionHandler handler,
                                       void* context);
  // removeLinguisticAssetsAssertionWithIdentifier:forClientID:withHandler:
  void (*removeLinguisticAssetsAssertion)(LXRuntimeObject* client, const char* assertionID,
                                          const char* clientID, YWAssertionHandler handler, void* context);
} YWLinguisticAssetDownloadClientClass;

}  // extern "C"
