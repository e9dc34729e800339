#pragma once
#include "base/Clock.h"
#include "base/NameTables.h"
#include "compose/ParamGrid.h"

#include <string_view>

namespace lumo::compose {

// Copy back: a message text (as the combo box holds it, label allowed) into the grid.
// Lays the grid out for the message's kind, sub-command, extended entry and counts,
// then fills each column with the bytes it encodes, read in that column's form (names,
// wide values, texts), so that encoding the grid again gives the same bytes. The grid
// is not encoded. A text that is not plain hex pairs and spaces, or holds fewer than 6
// bytes, changes nothing and gives false.
bool CopyBack(ParamGrid& grid, std::string_view text, const base::NameTables& tables, int devId,
              const base::LocalTime& today);

} // namespace lumo::compose
