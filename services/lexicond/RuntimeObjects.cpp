/*
 * Reaches runtime objects through function pointers; create goes unchecked because
 * autoreleasePoolClass rejects records that lack it.
 */
#include "services/lexicond/RuntimeObjects.h"

#include "services/lexicond/Platform/Frameworks.h"

LXRuntimeObject* NewAutoReleasePool() {
  const QNAutoreleasePoolClass* pools = lexicond::support::autoreleasePoolClass();
  return pools ? pools->create() : nullptr;
}

void ReleaseRuntimeObject(LXRuntimeObject* object) {
  if (object && object->release) object->release(object);
}
