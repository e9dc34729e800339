/*
 * Tests the value plot window and the window-less plot report over a SeriesStore filled by the
 * fixture. The window checks cover which series the list offers, drawing the chosen ones,
 * following new points, hovering, saving PNG and CSV, step lines for states, where the legend
 * sits, letting go of dropped points and opening a capture. The report checks cover
 * writePlotReport's files, warnings and failures. File choices are queued in prompter.files before
 * each button that asks for a path, and the boxes shown are read back from prompter.messages. Each
 * test gets its own temporary folder, named with the process id, made in SetUp and removed in
 * TearDown.
 */
#include "../OverviewFixtures.h"

#include "base/Clock.h"
#include "bus/CaptureFile.h"
#include "overview/SeriesCsv.h"
#include "overview/SeriesStore.h"
#include "overview/gui/PlotReport.h"
#include "overview/gui/SeriesPlotter.h"
#include "overview/gui/ValuePlotWindow.h"
#include "support/ScriptedPrompter.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace lumo;
using namespace lumo::overview;
using overview::fixtures::Bytes;
using overview::fixtures::message;

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kT0 = 1'700'000'000'000;

// tables is declared before store, so it is built first and the store is made from it; the windows
// below are given the same tables.
struct PlotFixture : ::testing::Test {
    base::NameTables tables = fixtures::sampleTables();
    SeriesStore store{tables};
    lumo::test::ScriptedPrompter prompter;
    base::VirtualClock clock; // its zone is UTC: a capture's times stay as recorded
    fs::path dir = fs::temp_directory_path() / ("lumo_plot_" + std::to_string(::getpid()));

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // An ASSERT inside this void helper ends only the helper on failure, so each test goes on;
    // every message given here must make a point.
    void add(const Bytes& m, std::int64_t t) { ASSERT_TRUE(store.add(m.data(), m.size(), kT0 + t)); }
    // 21:Double:01 rising from 20 to 30 over n seconds, 22:Long:01 and an Extended alongside.
    void fill(int from, int to)
    {
        // For each second i in [from, to): a Double at i s holding 20 + 0.1 i, a Long at i + 0.5 s
        // holding i, and every tenth second the Extended entry 2 holding 21.5 at i + 0.7 s.
        // fill(0, 100) thus gives 100, 100 and 10 points.
        for (int i = from; i < to; ++i) {
            add(fixtures::doubleMessage(0x21, 1, 20.0f + 0.1f * static_cast<float>(i)), i * 1000);
            add(message(bus::kindLong, 0x22, {1, static_cast<std::uint8_t>(i), 0, 0, 0}), i * 1000 + 500);
            if (i % 10 == 0)
                add(message(bus::kindExtended, 0x40, {2, 0, 0, 0, 0xAC, 0x41}), i * 1000 + 700);
        }
    }
};

// Pixels of exactly one colour.
int pixelsOf(const QImage& image, const QColor& colour)
{
    int n = 0;
    const QRgb want = colour.rgb();
    // Only the RGB bits are compared, with alpha masked off on both sides.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    return n;
}

TEST_F(PlotFixture, ShowsChosenSeriesLiveAndSavesThemAsPngAndCsv)
{
    fill(0, 100);
    ValuePlotWindow window(store, tables, prompter, clock);
    window.resize(900, 500);
    window.show();
    QListWidget* list = window.seriesList();
    // Three series exist after fill; the Extended one is titled with its name and unit from the
    // tables.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "21:Double:01");
    EXPECT_EQ(list->item(2)->text(), "40:Extended:0002 Teplota [°C]");

    const SeriesKey temperature = *parseSeriesSpec("21:Double:01");
    // showSeries ticks the series in the list and adds one graph holding all 100 points.
    ASSERT_TRUE(window.showSeries(temperature));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    QCustomPlot* plot = window.plot();
    ASSERT_EQ(plot->graphCount(), 1);
    EXPECT_EQ(plot->graph(0)->data()->size(), 100);
    // The whole series in view: wall-clock seconds on the time axis.
    EXPECT_LE(plot->xAxis->range().lower, SeriesPlotter::keyOf(kT0));
    EXPECT_GE(plot->xAxis->range().upper, SeriesPlotter::keyOf(kT0 + 99'000));
    // Values run from 20 to about 29.9, so the value axis must reach a little beyond both ends.
    EXPECT_LT(plot->yAxis->range().lower, 20.0);
    EXPECT_GT(plot->yAxis->range().upper, 29.8);

    // New points arrive: taken in on the next refresh, the time axis follows them.
    window.findChild<QCheckBox*>("SledovatCheckBox")->setChecked(true);
    fill(100, 110);
    EXPECT_TRUE(window.refreshTimer()->isActive());
    window.refresh();
    EXPECT_EQ(plot->graph(0)->data()->size(), 110);
    EXPECT_GE(plot->xAxis->range().upper, SeriesPlotter::keyOf(kT0 + 109'000));

    // The mouse over a point shows its series, time and exact value.
    plot->replot();
    // Point 105 lies at kT0 + 105 s with value 20 + 0.1 × 105 = 30.5. The replot above makes the
    // pixel mapping match what is drawn.
    const double key = SeriesPlotter::keyOf(kT0 + 105'000);
    const QPoint onPoint(static_cast<int>(plot->xAxis->coordToPixel(key)),
                         static_cast<int>(plot->yAxis->coordToPixel(30.5)));
    window.hoverAt(onPoint);
    EXPECT_EQ(window.hoverLabel()->text().toStdString(),
              "21:Double:01   " + formatWallTime(kT0 + 105'000) + "   30.5");
    // 200 pixels below the point nothing is near, and the label falls back to a single space.
    window.hoverAt(onPoint + QPoint(0, 200));
    EXPECT_EQ(window.hoverLabel()->text(), " ");

    // PNG: the plot at 1200 x 600, drawn in the series' colour.
    const fs::path png = dir / "graf.png";
    // The prompter answers the next file question with this path. The PNG comes out at 1200 x 600
    // although the window is 900 x 500.
    prompter.files.push_back(png.string());
    window.findChild<QPushButton*>("UlozitPngButton")->click();
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1200, 600));
    EXPECT_GT(fs::file_size(png), 5000u);
    // colourFor(0) is the first shown series' colour, so over 500 pixels of it mean the curve was
    // drawn. The white bound shows the picture is not nearly blank.
    EXPECT_GT(pixelsOf(image, SeriesPlotter::colourFor(0)), 500);
    EXPECT_LT(pixelsOf(image, Qt::white), 1200 * 600 - 5000); // axes, ticks and legend too

    // CSV: every point of the shown series.
    const fs::path csv = dir / "hodnoty.csv";
    prompter.files.push_back(csv.string());
    window.findChild<QPushButton*>("UlozitCsvButton")->click();
    std::ifstream in(csv);
    std::stringstream text;
    text << in.rdbuf();
    std::ostringstream expected;
    writeSeriesCsv(expected, store, {temperature});
    const std::string written = text.str();
    EXPECT_EQ(written, expected.str());
    // 110 points plus the header line make 111 lines.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 111);

    // Hidden again: its colour is gone from the picture.
    list->item(0)->setCheckState(Qt::Unchecked);
    // Unchecking removes the graph at once, without a refresh.
    EXPECT_EQ(plot->graphCount(), 0);
    prompter.files.push_back(png.string());
    window.findChild<QPushButton*>("UlozitPngButton")->click();
    EXPECT_EQ(pixelsOf(QImage(QString::fromStdString(png.string())), SeriesPlotter::colourFor(0)), 0);

    // A file that cannot be written is said in a box.
    prompter.files.push_back((dir / "chybí" / "x.csv").string());
    window.findChild<QPushButton*>("UlozitCsvButton")->click();
    prompter.files.push_back((dir / "chybí" / "x.png").string());
    window.findChild<QPushButton*>("UlozitPngButton")->click();
    // Each failed save ends in one message box through the prompter; nothing escapes the click.
    ASSERT_EQ(prompter.messages().size(), 2u);

    window.close();
    EXPECT_FALSE(window.refreshTimer()->isActive());
}

TEST_F(PlotFixture, StatesAreStepsTheLegendCoversNoCurveAndNamesShowWhole)
{
    // Extended entry 1 holds a byte: a state, with a long name.
    tables.extendedDescriptions[1] = "Jas světel v obývacím pokoji u okna;Procenta";
    // Entry 1 of the sample tables is value type 3, one byte. Its description was replaced above,
    // before the window is built, so the list must show the long title.
    fill(0, 20);
    // Extended entry 1 and a Byte from 30 add two more series, both holding states, making five in
    // all.
    add(message(bus::kindExtended, 0x40, {1, 0, 0x64}), 20'000);
    add(message(bus::kindByte, 0x30, {1, 1}), 20'100);
    ValuePlotWindow window(store, tables, prompter, clock);
    // Wide enough that the plot's half leaves the list room for the longest name in any
    // test platform's default font (the offscreen one under Wine draws wider).
    window.resize(1000, 500);
    window.show();
    QListWidget* list = window.seriesList();
    ASSERT_EQ(list->count(), 5);
    // section(' ', 0, 0) keeps only the spec before the title's first space, so every listed item
    // is shown.
    for (int i = 0; i < list->count(); ++i)
        ASSERT_TRUE(window.showSeries(*parseSeriesSpec(list->item(i)->text().section(' ', 0, 0).toStdString())));
    QCustomPlot* plot = window.plot();
    plot->replot();

    ASSERT_EQ(plot->graphCount(), 5);
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QString name = plot->graph(i)->name();
        // The Double and the single-valued Extended entry 2 are drawn as lines; the Long, the Byte
        // and the byte-valued entry 1 are drawn as left steps.
        const bool measured = name.startsWith("21:Double") || name.startsWith("40:Extended:0002");
        EXPECT_EQ(plot->graph(i)->lineStyle(), measured ? QCPGraph::lsLine : QCPGraph::lsStepLeft) << name.toStdString();
    }

    // The legend lies outside the axes, whole, with every series.
    const QRect legend = plot->legend->outerRect();
    EXPECT_TRUE(plot->legend->visible());
    EXPECT_FALSE(legend.intersects(plot->axisRect()->rect())) << "legend over the curves";
    EXPECT_TRUE(plot->viewport().contains(legend));
    EXPECT_EQ(plot->legend->itemCount(), 5);

    // Every name fits the list, the longest too.
    EXPECT_EQ(list->item(3)->text(), "40:Extended:0001 Jas světel v obývacím pokoji u okna [Procenta]");
    // sizeHintForColumn(0) is the width the widest item asks for. The viewport must be at least
    // that and elision off, so no name is cut.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
}

TEST_F(PlotFixture, GraphsLetGoOfWhatTheStoreDropped)
{
    // A store of its own with a 50-point limit; the fixture's store plays no part here.
    SeriesStore small(tables, 50);
    auto put = [&small](int i) {
        const Bytes m = message(bus::kindByte, 0x21, {1, static_cast<std::uint8_t>(i)});
        small.add(m.data(), m.size(), kT0 + i * 1000);
    };
    // 40 points are added before the graph is made and 40 more after, 80 in all, so the store has
    // dropped some by the refresh.
    for (int i = 0; i < 40; ++i)
        put(i);
    ValuePlotWindow window(small, tables, prompter, clock);
    ASSERT_TRUE(window.showSeries(*parseSeriesSpec("21:Byte:01")));
    for (int i = 40; i < 80; ++i)
        put(i);
    window.refresh();
    const auto data = window.plot()->graph(0)->data();
    const Series& s = small.series()[0];
    // After refresh the graph holds exactly what the series still holds: the same count, the same
    // first time, and 79 last.
    EXPECT_EQ(static_cast<std::size_t>(data->size()), s.size());
    EXPECT_EQ(data->constBegin()->key, SeriesPlotter::keyOf(s.timesMs.front()));
    EXPECT_EQ((data->constEnd() - 1)->value, 79);
}

TEST_F(PlotFixture, ShowsACapturesSeriesAndGoesBackToLiveOnes)
{
    fill(0, 5);
    std::string text;
    // Capture times are microseconds. After a header at kT0 comes a Byte from 30 each second,
    // alternating 0 and 1, with -1 for no hardware time report.
    bus::appendCaptureHeader(text, kT0 * 1000);
    for (int i = 0; i < 30; ++i) {
        const Bytes m = message(bus::kindByte, 0x30, {1, static_cast<std::uint8_t>(i % 2)});
        bus::appendCaptureMessage(text, (kT0 + i * 1000) * 1000, m.data(), m.size(), -1);
    }
    text += "rozbitý řádek\n";
    std::ofstream(dir / "z.lumocap") << text;
    std::ofstream(dir / "jiny.txt") << "nic\n";

    ValuePlotWindow window(store, tables, prompter, clock);
    window.show();
    ASSERT_EQ(window.seriesList()->count(), 3);

    prompter.files.push_back((dir / "z.lumocap").string());
    window.findChild<QPushButton*>("OtevritZaznamButton")->click();
    EXPECT_TRUE(window.showsCapture());
    // The capture's own series replace the live list, and following is switched off.
    ASSERT_EQ(window.seriesList()->count(), 1);
    EXPECT_EQ(window.seriesList()->item(0)->text(), "30:Byte:01");
    EXPECT_TRUE(window.windowTitle().endsWith("z.lumocap"));
    EXPECT_FALSE(window.findChild<QCheckBox*>("SledovatCheckBox")->isChecked());
    ASSERT_EQ(prompter.messages().size(), 1u); // the broken line is said
    EXPECT_NE(prompter.messages()[0].find("řádek 32"), std::string::npos) << prompter.messages()[0];
    ASSERT_TRUE(window.showSeries(*parseSeriesSpec("30:Byte:01")));
    EXPECT_EQ(window.plot()->graph(0)->data()->size(), 30);
    EXPECT_EQ(window.plot()->graph(0)->data()->constBegin()->key, SeriesPlotter::keyOf(kT0));

    // Live points arriving meanwhile do not mix in; "Živě" shows the live series again.
    fill(5, 10);
    // Live points fill the store meanwhile, but refreshing leaves the capture's list alone.
    window.refresh();
    EXPECT_EQ(window.seriesList()->count(), 1);
    window.findChild<QPushButton*>("ZiveButton")->click();
    EXPECT_FALSE(window.showsCapture());
    EXPECT_EQ(window.seriesList()->count(), 3);
    // Back to live, the store's three series are listed again and none is shown.
    EXPECT_EQ(window.plot()->graphCount(), 0);

    // A file that is no capture changes nothing but is said.
    prompter.clear();
    prompter.files.push_back((dir / "jiny.txt").string());
    window.findChild<QPushButton*>("OtevritZaznamButton")->click();
    EXPECT_FALSE(window.showsCapture());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("není záznam provozu"), std::string::npos);
}

TEST_F(PlotFixture, ReportDrawsTheRequestedSeriesWithoutAWindow)
{
    fill(0, 50);
    PlotRequest request;
    // 77:Byte:01 has no points, so it brings a warning rather than a failure. It still keeps its
    // place in the colour order: 21:Double:01, third, gets the third colour, and the second colour
    // appears nowhere.
    request.series = {*parseSeriesSpec("22:Long:01"), *parseSeriesSpec("77:Byte:01"), *parseSeriesSpec("21:Double:01")};
    request.pngPath = (dir / "r.png").string();
    request.csvPath = (dir / "r.csv").string();
    request.width = 800;
    request.height = 400;
    const PlotReportResult done = writePlotReport(store, request, tables, "zaznam.lumocap");
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(done.warnings, std::vector<std::string>{"Řada 77:Byte:01 v záznamu nemá žádnou hodnotu"});
    // Two files are written, the PNG and the CSV.
    EXPECT_EQ(done.written.size(), 2u);

    // The first requested series in the first colour, the third in the third.
    const QImage image(QString::fromStdString(request.pngPath));
    EXPECT_EQ(image.size(), QSize(800, 400));
    EXPECT_GT(pixelsOf(image, SeriesPlotter::colourFor(0)), 300);
    EXPECT_GT(pixelsOf(image, SeriesPlotter::colourFor(2)), 300);
    EXPECT_EQ(pixelsOf(image, SeriesPlotter::colourFor(1)), 0);
    std::ifstream csv(request.csvPath);
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header, "čas,řada,hodnota");

    // Nothing to draw, or nowhere to write: a failure with its reason.
    request.series = {*parseSeriesSpec("77:Byte:01")};
    // With only a series without points there is nothing to draw, so the report fails.
    EXPECT_FALSE(writePlotReport(store, request, tables).ok);
    request.series = {*parseSeriesSpec("21:Double:01")};
    request.pngPath = (dir / "chybí" / "r.png").string();
    const PlotReportResult failed = writePlotReport(store, request, tables);
    EXPECT_FALSE(failed.ok);
    // A PNG path in a folder that does not exist fails, and the error names the file.
    EXPECT_NE(failed.error.find("r.png"), std::string::npos);
}

} // namespace
