#pragma once

// Groups layer changes. Within a transaction whose actions are disabled,
// changes to layers start no implicit animation. Transactions nest; a
// setting made in an inner one ends with it. Main thread only.
namespace zq {

class ZQTransaction {
 public:
  static void begin();
  // Ends the innermost transaction; does nothing when none is open.
  static void commit();
  // Applies to the innermost open transaction; ignored when none is open.
  static void setDisableActions(bool disable);
  // Whether the innermost open transaction (or an enclosing one) disabled
  // actions.
  static bool disableActions();
  // Number of open transactions.
  static int depth();
};

}  // namespace zq
