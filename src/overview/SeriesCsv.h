#pragma once
#include "overview/SeriesStore.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace lumo::overview {

// The points of the chosen series as CSV text, UTF-8, LF line ends:
//
//   čas,řada,hodnota
//   2026-12-14 09:05:03.042,21:Double:01,21.5
//
// one line per point, all series merged in time order (points of equal time in the
// order the series are given). "čas" is local wall-clock time with milliseconds,
// "řada" the series key, "hodnota" the value with a full stop: a Byte or Long as a
// whole number, a Double as the shortest text that reads back as the same single.
// fromMs/toMs (inclusive) limit the time; series that are not in the store are left out.
void writeSeriesCsv(std::ostream& out, const SeriesStore& store, const std::vector<SeriesKey>& keys,
                    std::int64_t fromMs = INT64_MIN, std::int64_t toMs = INT64_MAX);

// The same into a file. Throws base::FileError when it cannot be written.
void saveSeriesCsv(const std::filesystem::path& path, const SeriesStore& store, const std::vector<SeriesKey>& keys,
                   std::int64_t fromMs = INT64_MIN, std::int64_t toMs = INT64_MAX);

// "2026-12-14 09:05:03.042" for local ms (see base::splitLocalMs).
std::string formatWallTime(std::int64_t localMs);

// One value as the CSV and the hover show it.
std::string formatSeriesValue(double value, bus::ValueForm form);

} // namespace lumo::overview
