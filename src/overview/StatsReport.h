#pragma once
#include "overview/BusStatistics.h"

#include <string>

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

// Texts of the overview, shared by the window and lumo-cli stats.

// The device type as the log names it: the table's name, "(0010)" when the table has
// none, empty when the sender has not told it.
std::string deviceTypeText(const SenderRow& row, const base::NameTables& tables);

// Counts by kind with the kind's name, the most frequent first: "Double 120, Byte 3".
std::string kindCountsText(const SenderRow& row);

// "4.2 s": an age or a span.
std::string secondsText(std::int64_t ms);

// A number with the given decimals and a full stop.
std::string fixedText(double value, int decimals);

// "Zatížení linky 12.3 % (1 s), 10.1 % (10 s) · 523 B/s · Buffer full 0 · Kolize 0"
std::string loadSummaryText(const BusLoad& load);

// The filter text of the log that shows what an address sends: "Odkud=21".
std::string senderFilterText(std::uint8_t address);

// The whole table as aligned plain text (header, one line per sender, then the load
// summary), UTF-8, LF line ends.
std::string formatStatsTable(const StatisticsSnapshot& s, const base::NameTables& tables);

// The same for scripts: {"seconds": .., "devices": [{"address": "21", "deviceType": ..,
// "deviceTypeCode": .., "messages": .., "byKind": {"Double": ..}, "wait": .., "error":
// .., "repeatNA": .., "collisions": .., "damaged": .., "ratePerSecond": ..,
// "lastSeen": "2026-12-14 09:05:03.042", "ageSeconds": ..}], "load": {...}}.
std::string formatStatsJson(const StatisticsSnapshot& s, const base::NameTables& tables);

} // namespace lumo::overview
