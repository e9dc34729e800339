#pragma once
#include "overview/PlotRequest.h"

#include <string>
#include <vector>

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

class SeriesStore;

// What a plot report did: the Czech lines to tell (series without points, files
// written), and whether it failed.
struct PlotReportResult {
    bool ok = false;
    std::vector<std::string> notes;
    std::string error;
};

// Draws the requested series of a store as the plot window does (the first series in
// the first colour of its palette, all points in view) into a PNG of the requested size,
// and writes their points as CSV when asked. title goes above the plot (empty: none).
// Needs a QApplication; shows no window. Fails when none of the series has a point or a
// file cannot be written.
PlotReportResult writePlotReport(const SeriesStore& store, const PlotRequest& request, const base::NameTables& tables,
                                 const std::string& title = {});

} // namespace lumo::overview
