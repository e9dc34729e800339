#pragma once
#include "base/Clock.h"
#include "base/NameTables.h"
#include "bus/BusMessage.h"
#include "compose/ParamGrid.h"

#include <optional>
#include <string_view>

namespace lumo::base {
class Prompter;
}

// The column layouts of the parameter grid: what choosing a kind, a sub-command or an
// extended entry installs, and how columns grow and shrink as lengths, counts, names and
// the shorthand data forms are typed.
namespace lumo::compose {

// Largest data count of an Array (7 + 248 = 255 bytes).
constexpr int kMaxArrayCount = 248;

// Columns of the counted data: an Array's first data column; an Extended's count of a
// type-4 entry ("Delka", after the EID's one column) and its first data column.
constexpr int colArrayData = colParams + 1;
constexpr int colExtendedCount = colParams + 1;
constexpr int colExtendedData = colParams + 2;
// The value column of an Extended entry of value type 3, 11 or 13.
constexpr int colExtendedValue = colParams + 1;

// Installs the layout of a kind: titles, column count and the values the kind fixes.
// "Odkud" becomes devId as two hex digits; cells the layout does not set keep their
// text. A name that is no kind keeps the column count and only sets the common part
// (only copy back gives one, "?(1F)").
void LayoutKind(ParamGrid& grid, std::string_view kindName, int devId);

// Installs the parameter columns of a Config or ConfigAnswer sub-command given by its
// position in bus::SubCommandNames() and returns the message length of the layout, to
// be written into "Delka". 0 when nothing changed: positions without a layout of their
// own (cfgData, cfgFileInfo) and outside 0..49; the caller then writes the column
// count. cfgVersion takes today's date.
int LayoutSubCommand(ParamGrid& grid, int index, const base::LocalTime& today);
// LayoutSubCommand, then "Delka" = its result, or the column count when it is 0.
void applySubCommand(ParamGrid& grid, int index, const base::LocalTime& today);

// The extended-entry layout for the entry that column 5 names: titles from column 6 by
// the entry's value type and "Delka". For an entry with parameter fields, a width in
// parentheses that is not a number is reported as "Chyba v <field>" through prompter
// (null: not reported). Returns the length written into "Delka", or nothing when
// column 5 names no entry and the grid is unchanged.
std::optional<int> LayoutExtendedEntry(ParamGrid& grid, const base::NameTables& tables, base::Prompter* prompter);

// The re-shaping of the grid after a cell of row 1 changed: lengths, counts and texts
// that set the column count or "Delka", the extended-entry layout for column 5 of an
// Extended, and the quoted-text and float forms in the data cells of Array and
// Extended. Values that are refused leave the grid as it was.
void reshapeOnEdit(ParamGrid& grid, int column, const base::NameTables& tables, base::Prompter* prompter);

// The Array and Extended data count as the grid holds it, when the kind has one.
int dataCount(const ParamGrid& grid);
// Resizes an Array or Extended to `count` data cells from its first data column with
// D-titles, and writes the count and "Delka" to match.
void setDataCount(ParamGrid& grid, int count);
// First data column of an Array (6) or Extended (7); 0 for other kinds.
int firstDataColumn(const ParamGrid& grid);

// The count field of a sub-command whose data bytes follow their count (the memory and
// file writes); nullptr for the others. The count and its data stand in the columns of
// their byte positions.
const bus::FieldSpec* countedDataField(const bus::SubCommandInfo& sub);
// Most data bytes such a count may announce.
int mostCountedData(const bus::SubCommandInfo& sub);

// Lengths go into the grid as at least two hex digits ("0A", "12C" for a length no
// message can have, which the encoder then marks).
std::string lengthText(int length);

} // namespace lumo::compose
