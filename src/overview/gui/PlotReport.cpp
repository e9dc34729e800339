/*
 * Draws the requested series of a store into an off-screen QCustomPlot and saves it as a PNG,
 * optionally with the values as CSV. runPlotCommand does this from the command line for a capture
 * file. writePlotReport gathers warnings, written files and an error in its result instead of
 * printing them. runPlotCommand prints these and returns 2 for bad arguments, 1 for a file or plot
 * failure and 0 on success.
 */
#include "overview/gui/PlotReport.h"

#include "base/FileError.h"
#include "overview/CaptureSeries.h"
#include "overview/SeriesCsv.h"
#include "overview/SeriesStore.h"
#include "overview/gui/SeriesPlotter.h"

#include <qcustomplot.h>

#include <filesystem>
#include <ostream>

namespace lumo::overview {

PlotReportResult writePlotReport(const SeriesStore& store, const PlotRequest& request, const base::NameTables& tables,
                                 const std::string& title)
{
    PlotReportResult result;
    QCustomPlot plot;
    plot.resize(request.width, request.height);
    SeriesPlotter plotter(&plot, store, tables);
    std::size_t drawn = 0;
    // A colour follows the series' index in the request, not the count drawn, so a skipped series
    // leaves its colour unused and the rest keep theirs.
    for (std::size_t i = 0; i < request.series.size(); ++i) {
        const SeriesKey& key = request.series[i];
        const Series* s = store.find(key);
        if (!s || s->values.empty()) {
            result.warnings.push_back("Řada " + formatSeriesSpec(key) + " v záznamu nemá žádnou hodnotu");
            continue;
        }
        plotter.show(key, SeriesPlotter::colourFor(i));
        ++drawn;
    }
    // Empty series only cause warnings; the report fails only when none of them could be drawn.
    if (drawn == 0) {
        result.error = "Žádná z řad nemá v záznamu hodnotu; graf nevznikl";
        return result;
    }
    if (!title.empty()) {
        // The title goes into a new top row of the layout, above the axes.
        plot.plotLayout()->insertRow(0);
        plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QString::fromStdString(title)));
    }
    // The ranges and the legend are settled for the request's width before saving at that size.
    plotter.fitAll();
    plotter.arrangeLegend(request.width);
    if (!plot.savePng(QString::fromStdString(request.pngPath), request.width, request.height)) {
        result.error = "Graf nelze uložit do souboru " + request.pngPath;
        return result;
    }
    result.written.push_back("Graf uložen do " + request.pngPath);
    // The CSV is written only after the PNG is saved, so a CSV failure leaves the PNG on disk
    // while ok stays false.
    if (!request.csvPath.empty()) {
        try {
            saveSeriesCsv(request.csvPath, store, request.series);
        } catch (const base::FileError& e) {
            result.error = e.what();
            return result;
        }
        result.written.push_back("Hodnoty uloženy do " + request.csvPath);
    }
    result.ok = true;
    return result;
}

int runPlotCommand(const std::vector<std::string>& args, const base::NameTables& tables, base::Clock& clock,
                   std::ostream& out, std::ostream& err)
{
    constexpr const char* who = "lumo-tester --plot: ";
    std::string error;
    const auto request = parsePlotRequest(args, error);
    if (!request) {
        err << who << error << '\n';
        return 2;
    }
    SeriesStore store(tables);
    CaptureSeriesLoad load;
    try {
        load = loadCaptureSeries(request->capturePath, store, clock);
    } catch (const base::FileError& e) {
        err << who << e.what() << '\n';
        return 1;
    }
    // A file that loads but is not a traffic capture is refused.
    if (!load.isCapture) {
        err << who << "Soubor " << request->capturePath << " není záznam provozu.\n";
        return 1;
    }
    if (const std::string said = describeCaptureLoad(load); !said.empty())
        err << who << said << '\n';

    std::string title = std::filesystem::path(request->capturePath).filename().string();
    // The title is the file name, then the first message's date and time to the second, then the
    // last message's time. substr(0, 19) and substr(11, 8) cut these parts from the formatWallTime
    // text.
    if (load.messages > 0)
        title += "   " + formatWallTime(load.firstLocalMs).substr(0, 19) + " – " +
                 formatWallTime(load.lastLocalMs).substr(11, 8);
    const PlotReportResult done = writePlotReport(store, *request, tables, title);
    for (const std::string& warning : done.warnings)
        err << who << warning << '\n';
    for (const std::string& file : done.written)
        out << file << '\n';
    if (!done.ok) {
        err << who << done.error << '\n';
        return 1;
    }
    return 0;
}

} // namespace lumo::overview
