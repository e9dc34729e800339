/*
 * Renders a StatisticsSnapshot as an aligned text table or as JSON. Both walk snap.senders in
 * their given order and share the same helpers. deviceTypeText names a device type or falls back
 * to its hex code, kindLabel names a kind slot, fixedText prints fixed decimals and formatWallTime
 * gives the last-seen time. The table measures each cell in UTF-8 characters before padding and
 * ends with the bus load summary line. The JSON is assembled by hand, and jsonString escapes its
 * strings.
 */
#include "overview/StatsReport.h"

#include "base/HexText.h"
#include "base/NameTables.h"
#include "base/Utf8Text.h"
#include "bus/BusMessage.h"
#include "bus/MessageValues.h"
#include "overview/SeriesCsv.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace lumo::overview {

namespace {

void jsonString(std::string& o, const std::string& s)
{
    o += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) {
                o += "\\u00";
                base::appendHex2(o, c);
            } else {
                o += ch;
            }
        }
    }
    o += '"';
}

std::string kindLabel(std::size_t slot)
{
    return slot == 0 ? std::string("???") : bus::KindName(static_cast<std::uint8_t>(slot));
}

} // namespace

// Returns empty text when there is no device type. An unnamed code becomes four hex digits in
// parentheses, high byte first: 0x0102 gives "(0102)".
std::string deviceTypeText(const SenderRow& row, const base::NameTables& tables)
{
    if (!row.devType)
        return {};
    if (const std::string* name = bus::devTypeName(tables, *row.devType))
        return *name;
    std::string s = "(";
    base::appendHex2(s, static_cast<std::uint8_t>(*row.devType >> 8));
    base::appendHex2(s, static_cast<std::uint8_t>(*row.devType));
    s += ')';
    return s;
}

std::string kindCountsText(const SenderRow& row)
{
    // Orders the slots by count, largest first. stable_sort keeps equal counts in slot order, and
    // zeros sort last, so the loop can stop at the first zero.
    std::vector<std::size_t> order(kKindSlots);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&row](std::size_t a, std::size_t b) { return row.byKind[a] > row.byKind[b]; });
    std::string s;
    for (std::size_t slot : order) {
        if (row.byKind[slot] == 0)
            break;
        if (!s.empty())
            s += ", ";
        s += kindLabel(slot);
        s += ' ';
        s += std::to_string(row.byKind[slot]);
    }
    return s;
}

std::string fixedText(double value, int decimals)
{
    char buf[64];
    // Fixed notation never uses an exponent: 12.345 with 1 decimal gives "12.3".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// Converts milliseconds to seconds: 1540 gives "1.5 s".
std::string secondsText(std::int64_t ms) { return fixedText(static_cast<double>(ms) / 1000.0, 1) + " s"; }

std::string loadSummaryText(const BusLoad& load)
{
    std::string s = "Zatížení linky ";
    s += fixedText(load.loadShort, 1);
    s += " % (1 s), ";
    s += fixedText(load.loadLong, 1);
    s += " % (10 s) · ";
    s += fixedText(load.bytesPerSecondShort, 0);
    s += " B/s · zpráv ";
    s += std::to_string(load.messages);
    s += " · Buffer full ";
    s += std::to_string(load.bufferFull);
    s += " · Kolize ";
    s += std::to_string(load.collisions);
    // Short circuits and read errors appear only when nonzero, while Buffer full and collisions
    // always appear.
    if (load.shortCircuits > 0) {
        s += " · Zkrat ";
        s += std::to_string(load.shortCircuits);
    }
    if (load.readErrors > 0) {
        s += " · Chyba čtení ";
        s += std::to_string(load.readErrors);
    }
    return s;
}

std::string senderFilterText(std::uint8_t address)
{
    // As the log's message line spells the sender: " Odkud=21 ".
    std::string s = "Odkud=";
    base::appendHex2(s, address);
    return s;
}

std::string formatStatsTable(const StatisticsSnapshot& snap, const base::NameTables& tables)
{
    enum Align { Left, Right };
    struct Column {
        const char* title;
        Align align;
    };
    // Rows are filled by position, so each row's cells must follow this column order. n comes from
    // this table, so adding a column changes every row's array size.
    static const Column columns[] = {
        {"Adresa", Left}, {"Typ zařízení", Left}, {"Zpráv", Right},    {"Zpráv/s", Right},
        {"Wait", Right},  {"Error", Right},       {"RepeatNA", Right}, {"Kolize", Right},
        {"Vadné", Right}, {"Naposledy", Left},    {"Stáří", Right},    {"Podle druhu", Left},
    };
    constexpr std::size_t n = std::size(columns);
    std::vector<std::array<std::string, n>> cells;
    std::array<std::string, n> header;
    for (std::size_t c = 0; c < n; ++c)
        header[c] = columns[c].title;
    cells.push_back(header);
    for (const SenderRow& r : snap.senders) {
        // Last seen keeps only the time of day: substr(11) drops the date and the space after it.
        // A zero time prints "-", and so does the age when the sender has no messages.
        cells.push_back({
            base::hex2(r.address),
            deviceTypeText(r, tables),
            std::to_string(r.messages),
            fixedText(r.ratePerSecond, 2),
            std::to_string(r.count(bus::kindWait)),
            std::to_string(r.count(bus::kindError)),
            std::to_string(r.count(bus::kindRepeatNA)),
            std::to_string(r.collisions),
            std::to_string(r.badMessages),
            r.lastSeenWallMs != 0 ? formatWallTime(r.lastSeenWallMs).substr(11) : std::string("-"),
            r.messages > 0 ? secondsText(r.ageMs) : std::string("-"),
            kindCountsText(r),
        });
    }
    // Widths count UTF-8 characters, not bytes: "Zpráv" is 5 characters but 6 bytes.
    std::array<std::size_t, n> width{};
    for (const auto& row : cells)
        for (std::size_t c = 0; c < n; ++c)
            width[c] = std::max(width[c], base::utf8Length(row[c]));

    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < n; ++c) {
            // pad cannot go below zero, because width holds the maximum over every row, this one
            // included.
            const std::size_t pad = width[c] - base::utf8Length(row[c]);
            if (c > 0)
                line += "  ";
            if (columns[c].align == Right)
                line.append(pad, ' ');
            line += row[c];
            if (columns[c].align == Left && c + 1 < n)
                line.append(pad, ' ');
        }
        // Removes trailing spaces, for example the separator left before an empty last column.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line;
        out += '\n';
    }
    out += loadSummaryText(snap.load);
    out += '\n';
    return out;
}

std::string formatStatsJson(const StatisticsSnapshot& snap, const base::NameTables& tables)
{
    std::string o = "{\n  \"seconds\": ";
    // Seconds covered, from sinceMs to nowMs, with 3 decimals.
    o += fixedText(static_cast<double>(snap.nowMs - snap.sinceMs) / 1000.0, 3);
    o += ",\n  \"devices\": [";
    bool firstRow = true;
    for (const SenderRow& r : snap.senders) {
        // Each row except the first is preceded by a comma. firstRow also decides how the array
        // closes below: with no devices it becomes "[]".
        o += firstRow ? "\n    {" : ",\n    {";
        firstRow = false;
        o += "\"address\": ";
        jsonString(o, base::hex2(r.address));
        o += ", \"deviceType\": ";
        // Without a device type, both fields are null; otherwise the code is written as a decimal
        // number.
        if (r.devType) {
            jsonString(o, deviceTypeText(r, tables));
            o += ", \"deviceTypeCode\": ";
            o += std::to_string(*r.devType);
        } else {
            o += "null, \"deviceTypeCode\": null";
        }
        o += ", \"messages\": " + std::to_string(r.messages);
        o += ", \"byKind\": {";
        bool firstKind = true;
        // Only nonzero slots are listed, in slot order rather than the table's count order.
        for (std::size_t slot = 0; slot < kKindSlots; ++slot) {
            if (r.byKind[slot] == 0)
                continue;
            if (!firstKind)
                o += ", ";
            firstKind = false;
            jsonString(o, kindLabel(slot));
            o += ": " + std::to_string(r.byKind[slot]);
        }
        o += "}";
        o += ", \"wait\": " + std::to_string(r.count(bus::kindWait));
        o += ", \"error\": " + std::to_string(r.count(bus::kindError));
        o += ", \"repeatNA\": " + std::to_string(r.count(bus::kindRepeatNA));
        o += ", \"collisions\": " + std::to_string(r.collisions);
        o += ", \"damaged\": " + std::to_string(r.badMessages);
        o += ", \"ratePerSecond\": " + fixedText(r.ratePerSecond, 3);
        o += ", \"lastSeen\": ";
        // A zero last-seen time gives null and no messages gives a null age, matching the table's
        // "-".
        if (r.lastSeenWallMs != 0)
            jsonString(o, formatWallTime(r.lastSeenWallMs));
        else
            o += "null";
        o += ", \"ageSeconds\": ";
        o += r.messages > 0 ? fixedText(static_cast<double>(r.ageMs) / 1000.0, 3) : std::string("null");
        o += "}";
    }
    o += firstRow ? "],\n" : "\n  ],\n";
    const BusLoad& l = snap.load;
    o += "  \"load\": {";
    o += "\"percent1s\": " + fixedText(l.loadShort, 2);
    o += ", \"percent10s\": " + fixedText(l.loadLong, 2);
    o += ", \"bytesPerSecond1s\": " + fixedText(l.bytesPerSecondShort, 1);
    o += ", \"bytesPerSecond10s\": " + fixedText(l.bytesPerSecondLong, 1);
    o += ", \"messagesPerSecond10s\": " + fixedText(l.messagesPerSecondLong, 2);
    o += ", \"messages\": " + std::to_string(l.messages);
    o += ", \"bytes\": " + std::to_string(l.bytes);
    o += ", \"bufferFull\": " + std::to_string(l.bufferFull);
    o += ", \"collisions\": " + std::to_string(l.collisions);
    o += ", \"shortCircuits\": " + std::to_string(l.shortCircuits);
    o += ", \"readErrors\": " + std::to_string(l.readErrors);
    // The line baud constant is written as a plain integer beside the load figures.
    o += ", \"lineBaud\": " + std::to_string(kLineBaud);
    o += "}\n}\n";
    return o;
}

} // namespace lumo::overview
