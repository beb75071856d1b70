#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <string_view>

// Safe access to host state. The safe key-value readers are members of
// Value (safeValueForKey ...). Their rules:
// - a key names a method without arguments (key, then isKey), which is run,
//   or an instance variable (_key, _isKey, key, isKey); a dictionary answers
//   its entry; a key path applies its dotted keys one after the other;
// - nil, a missing member or a method that throws (anything) answers nil; the typed
//   readers answer 0, NO or an empty record when the value has another type
//   (a string where a number is expected, a number where a string is ...).
// Nothing here throws, also in strict mode. No shared state: any thread,
// for the objects that thread uses (Runtime.h).
namespace ax {

// The class of that name, or nil.
AX_EXPORT Value AXSafeClassFromString(std::string_view className);

// Checked casts: the object when it is of the expected kind, else nil.
AX_EXPORT Value __VLAccessibilityCastAsClass(std::string_view className, const Value& object);
// The same for a class that may be absent from the host (looked up by name
// at run time).
AX_EXPORT Value __VLAccessibilitySafeClass(std::string_view className, const Value& object);
// The object when it is of the target class of the named safe category.
AX_EXPORT Value __VLAccessibilityCastAsSafeCategory(std::string_view categoryName, const Value& object);
AX_EXPORT Value __VLAccessibilityCastAsProtocol(std::string_view protocolName, const Value& object);

// Runs the block; an exception raised inside, of any type (a host method
// that fails, an unknown selector in strict mode), is logged and stays
// inside. Answers whether the block ran to its end.
AX_EXPORT bool AXPerformSafeBlock(const std::function<void()>& block);

}  // namespace ax
