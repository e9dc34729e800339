#pragma once
#include "bus/CaptureFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::base {
class Clock;
} // namespace lumo::base

namespace lumo::overview {

class BusStatistics;
class SeriesStore;

// What reading a capture gave.
struct CaptureSeriesLoad {
    bool isCapture = false;         // a header of a version this program reads was found
    std::uint64_t messages = 0;     // bus messages read
    std::uint64_t points = 0;       // of them, points added to the series
    std::int64_t firstLocalMs = 0;  // local times of the first and the last message
    std::int64_t lastLocalMs = 0;
    std::vector<bus::CaptureProblem> problems; // lines skipped (the first ones)
    std::uint64_t problemCount = 0;
    bool cutShort = false;          // the file ends inside a line, left out
};

// The bus messages of a capture into a series store, at the local wall-clock time of
// their recording (the zone as the clock tells it) spread by the configurator's time
// reports as SampleTimes spreads a live read, and, when statistics are given, its
// messages and status lines into them too, with the recorded times as their time line.
// Throws base::FileError when the file cannot be read.
CaptureSeriesLoad loadCaptureSeries(const std::string& path, SeriesStore& store, base::Clock& clock,
                                    BusStatistics* statistics = nullptr);

// What a person should hear about a load (lines skipped, a cut last line), in the words
// "Otevřít záznam…" uses; "" when nothing. Whether the file was a capture at all is the
// caller's to say.
std::string describeCaptureLoad(const CaptureSeriesLoad& load, std::size_t maxProblems = 10);

} // namespace lumo::overview
