#include "overview/gui/PlotReport.h"

#include "base/FileError.h"
#include "overview/SeriesCsv.h"
#include "overview/SeriesStore.h"
#include "overview/gui/SeriesPlotter.h"

#include <qcustomplot.h>

namespace lumo::overview {

PlotReportResult writePlotReport(const SeriesStore& store, const PlotRequest& request, const base::NameTables& tables,
                                 const std::string& title)
{
    PlotReportResult result;
    QCustomPlot plot;
    plot.resize(request.width, request.height);
    SeriesPlotter plotter(&plot, store, tables);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < request.series.size(); ++i) {
        const SeriesKey& key = request.series[i];
        const Series* s = store.find(key);
        if (!s || s->values.empty()) {
            result.notes.push_back("Řada " + formatSeriesSpec(key) + " v záznamu nemá žádnou hodnotu");
            continue;
        }
        plotter.show(key, SeriesPlotter::colourFor(i));
        ++drawn;
    }
    if (drawn == 0) {
        result.error = "Žádná z řad nemá v záznamu hodnotu; graf nevznikl";
        return result;
    }
    if (!title.empty()) {
        plot.plotLayout()->insertRow(0);
        plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QString::fromStdString(title)));
    }
    plotter.fitAll();
    if (!plot.savePng(QString::fromStdString(request.pngPath), request.width, request.height)) {
        result.error = "Graf nelze uložit do souboru " + request.pngPath;
        return result;
    }
    result.notes.push_back("Graf uložen do " + request.pngPath);
    if (!request.csvPath.empty()) {
        try {
            saveSeriesCsv(request.csvPath, store, request.series);
        } catch (const base::FileError& e) {
            result.error = e.what();
            return result;
        }
        result.notes.push_back("Hodnoty uloženy do " + request.csvPath);
    }
    result.ok = true;
    return result;
}

} // namespace lumo::overview
