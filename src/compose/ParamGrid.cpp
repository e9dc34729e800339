/*
 * Keeps the composer's titles and values in two parallel vectors that setColCount resizes
 * together, so one index addresses both rows. Each accessor checks its column and falls back on a
 * shared empty text or does nothing.
 */
#include "compose/ParamGrid.h"

namespace lumo::compose {

namespace {
// A static empty text, so the reference that title and value return for an outside column stays
// valid after the call.
const std::string kNoText;
}

void ParamGrid::setColCount(int count)
{
    // At least one column stays, so lastColumn is never negative and titleCrc always has a cell.
    if (count < 1)
        count = 1;
    m_titles.resize(static_cast<std::size_t>(count));
    m_values.resize(static_cast<std::size_t>(count));
}

const std::string& ParamGrid::title(int column) const
{
    return column >= 0 && column < colCount() ? m_titles[static_cast<std::size_t>(column)] : kNoText;
}

const std::string& ParamGrid::value(int column) const
{
    return column >= 0 && column < colCount() ? m_values[static_cast<std::size_t>(column)] : kNoText;
}

void ParamGrid::setTitle(int column, std::string_view text)
{
    if (column >= 0 && column < colCount())
        m_titles[static_cast<std::size_t>(column)] = text;
}

void ParamGrid::setValue(int column, std::string_view text)
{
    if (column >= 0 && column < colCount())
        m_values[static_cast<std::size_t>(column)] = text;
}

void ParamGrid::titleSequence(int from, std::string_view prefix)
{
    // With from = 5 on 9 columns, columns 5 to 7 get prefix0 to prefix2, and column 8 gets CRC.
    for (int c = from; c < lastColumn(); ++c)
        setTitle(c, std::string(prefix) + std::to_string(c - from));
    titleCrc();
}

} // namespace lumo::compose
