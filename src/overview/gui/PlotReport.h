#pragma once
#include "overview/PlotRequest.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace lumo::base {
class Clock;
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

class SeriesStore;

// What a plot report did, in Czech lines to tell.
struct PlotReportResult {
    bool ok = false;
    std::vector<std::string> warnings; // series without a point
    std::vector<std::string> written;  // files written
    std::string error;                 // why it failed
};

// Draws the requested series of a store as the plot window does (the first series in
// the first colour of its palette, all points in view) into a PNG of the requested size,
// and writes their points as CSV when asked. title goes above the plot (empty: none).
// Needs a QApplication; shows no window. Fails when none of the series has a point or a
// file cannot be written.
PlotReportResult writePlotReport(const SeriesStore& store, const PlotRequest& request, const base::NameTables& tables,
                                 const std::string& title = {});

// lumo-tester --plot FILE --series KEY… --png OUT [--csv OUT] [--size WxH]: reads the
// capture's value series (times in the clock's zone), writes the picture (and the CSV),
// says what it wrote on out and what went wrong on err. Needs a QApplication; shows no
// window. Returns the exit status: 0 written, 1 the capture or a file failed, 2 the
// arguments are wrong.
int runPlotCommand(const std::vector<std::string>& args, const base::NameTables& tables, base::Clock& clock,
                   std::ostream& out, std::ostream& err);

} // namespace lumo::overview
