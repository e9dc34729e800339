#pragma once
#include "sequence/SequenceRunner.h"

#include <cstdint>
#include <string>
#include <vector>

// The texts a run is reported in, the same in the window and on the command line.
namespace lumo::sequence {

// "500 ms", "2 s", "1,5 s": a step's time as a reader writes it.
std::string timeText(std::int64_t ms);
// "0,512 s": how long something took.
std::string durationText(std::int64_t ms);
// Why an expect failed: "do 2 s nepřišel řádek, který by odpovídal výrazu ^Accept".
std::string timedOutText(const Step& step);
// A case's failure in one line: "řádek 6: expect 2s ^Byte…: do 2 s nepřišel …".
std::string failureLine(const CaseResult& result);
// The end of a run:
//   Případů prošlo: 2, selhalo: 1
//   then for each failure its file, line, case, step, what happened and the last lines
//   received (indented).
std::string summaryText(const std::vector<FileResult>& results);

} // namespace lumo::sequence
