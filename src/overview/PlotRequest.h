#pragma once
#include "overview/SeriesKey.h"

#include <optional>
#include <string>
#include <vector>

namespace lumo::overview {

// A plot of a capture rendered without a window:
//   lumo-tester --plot FILE --series KEY [KEY...] --png OUT [--csv OUT] [--size WxH]
// --series may be given more than once; each takes the arguments after it up to the
// next option.
struct PlotRequest {
    std::string capturePath;
    std::vector<SeriesKey> series;
    std::string pngPath;
    std::string csvPath; // empty: no CSV
    int width = 1200;
    int height = 600;
};

// Whether the program's arguments (without the program name) ask for a plot.
bool wantsPlot(const std::vector<std::string>& args);

// The request in the arguments; nothing, and a Czech reason in error, when they do not
// make one. Arguments that belong to the rest of the program (-d, --simulate, ...) are
// left alone.
std::optional<PlotRequest> parsePlotRequest(const std::vector<std::string>& args, std::string& error);

} // namespace lumo::overview
