/*
 * Reads the extended-message table, where a description's fields are separated by ";" and its
 * first field is the entry's name. extendedEid turns a column-5 cell into an EID: first by an
 * exact name match in table order, then as hex digits. extendedEntry keeps only EIDs from 1 up to
 * the size of the shorter of the type and description tables. The pick list gives the names from
 * position 1 on.
 */
#include "compose/ExtendedEntries.h"

#include "base/HexText.h"

#include <algorithm>

namespace lumo::compose {

std::vector<std::string_view> descriptionFields(std::string_view description)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // A description with no ";" gives one field. A trailing ";" gives a final empty field, so "A;"
    // yields "A" and "".
    while (true) {
        const auto semicolon = description.find(';', start);
        fields.push_back(description.substr(start, semicolon == std::string_view::npos ? std::string_view::npos
                                                                                       : semicolon - start));
        if (semicolon == std::string_view::npos)
            break;
        start = semicolon + 1;
    }
    return fields;
}

std::string_view extendedEntryName(std::string_view description)
{
    // With no ";", find gives npos and the whole description is the name.
    return description.substr(0, description.find(';'));
}

std::optional<std::uint32_t> extendedEid(const base::NameTables& tables, std::string_view text)
{
    // A name first, as the pick list writes names; numbers for entries without one.
    for (std::size_t i = 0; i < tables.extendedDescriptions.size(); ++i)
        if (extendedEntryName(tables.extendedDescriptions[i]) == text)
            return static_cast<std::uint32_t>(i);
    return base::parseHexDigits(text);
}

std::optional<int> extendedEntry(const base::NameTables& tables, std::string_view text)
{
    const auto eid = extendedEid(tables, text);
    // Bounding by the shorter table lets the result index both extendedTypes and
    // extendedDescriptions.
    const auto entries = std::min(tables.extendedTypes.size(), tables.extendedDescriptions.size());
    if (!eid || *eid < 1 || *eid >= entries)
        return std::nullopt;
    return static_cast<int>(*eid);
}

std::vector<std::string> extendedPickList(const base::NameTables& tables)
{
    std::vector<std::string> names;
    for (std::size_t i = 1; i < tables.extendedDescriptions.size(); ++i)
        names.emplace_back(extendedEntryName(tables.extendedDescriptions[i]));
    return names;
}

} // namespace lumo::compose
