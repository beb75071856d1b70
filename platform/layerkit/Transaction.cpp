/*
 * Keeps one flag per open transaction on a stack, innermost last.
 */
#include "platform/layerkit/Transaction.h"

#include <vector>

namespace zq {
namespace {
// Main thread only, as layers are.
std::vector<bool>& stack() {
  static std::vector<bool> s;
  return s;
}
}  // namespace

// Copying the current flag makes a nested transaction inherit the setting; popping it in commit
// brings the outer value back.
void ZQTransaction::begin() { stack().push_back(disableActions()); }

void ZQTransaction::commit() {
  if (!stack().empty()) stack().pop_back();
}

void ZQTransaction::setDisableActions(bool disable) {
  if (!stack().empty()) stack().back() = disable;
}

bool ZQTransaction::disableActions() { return !stack().empty() && stack().back(); }

int ZQTransaction::depth() { return static_cast<int>(stack().size()); }

}  // namespace zq
