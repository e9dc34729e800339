#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumo::compose {

// Grid columns that every layout shares.
enum GridColumn : int {
    colKind = 0,  // "Typ": the kind name, fixed
    colKomu = 1,
    colOdkud = 2,
    colDelka = 3, // the message length as the grid holds it; sent as it stands
    colUid = 4,
    colParams = 5, // first parameter column; the last column holds the check sum
};

// The composer's one message as plain data: row 0 holds the column titles, row 1 the
// values, one column per field, as text. The grid widget only mirrors it.
//
// Reading a column outside the grid gives an empty text and writing one does nothing,
// so the layout rules need no bounds checks of their own.
class ParamGrid {
public:
    // Columns before the first layout: two empty rows.
    static constexpr int kStartColumns = 5;

    ParamGrid() : m_titles(kStartColumns), m_values(kStartColumns) {}

    int colCount() const { return static_cast<int>(m_values.size()); }
    int lastColumn() const { return colCount() - 1; }
    // Columns added come empty; columns dropped lose their texts.
    void setColCount(int count);

    const std::string& title(int column) const;
    const std::string& value(int column) const;
    void setTitle(int column, std::string_view text);
    void setValue(int column, std::string_view text);

    // The kind name of column 0.
    const std::string& kind() const { return value(colKind); }

    // Titles prefix + "0", prefix + "1", ... from `from` up to the second-to-last
    // column, and "CRC" on the last (the D-titles and P-titles of the layouts).
    void titleSequence(int from, std::string_view prefix);
    void titleCrc() { setTitle(lastColumn(), "CRC"); }

    const std::vector<std::string>& titles() const { return m_titles; }
    const std::vector<std::string>& values() const { return m_values; }

private:
    std::vector<std::string> m_titles;
    std::vector<std::string> m_values;
};

} // namespace lumo::compose
