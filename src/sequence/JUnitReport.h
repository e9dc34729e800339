#pragma once
#include "sequence/SequenceRunner.h"

#include <string>
#include <vector>

namespace lumo::sequence {

// A run as a JUnit XML report, as CI systems read it: one testsuite per file, one
// testcase per case; a failed case holds a failure whose message names the step's line
// and whose text adds the step and the last lines received; a stopped case is skipped.
// Times in seconds with a decimal point. Text that is not valid UTF-8 or that XML
// cannot carry (control characters) is replaced, so the report always parses.
std::string junitXml(const std::vector<FileResult>& results);

} // namespace lumo::sequence
