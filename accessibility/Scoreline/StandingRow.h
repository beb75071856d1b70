#pragma once

#include "platform/axruntime/Object.h"

// The label of a standings row (team and athlete rows): the entity's name,
// then each column paired with the header of the same position. When the
// counts differ, a team row reads its headers after its name and an
// athlete row its name alone. Main thread.
namespace scoreline {

enum class RowKind { Team, Athlete };
ax::Value standingRowLabel(const ax::Value& row, RowKind kind);

}  // namespace scoreline
