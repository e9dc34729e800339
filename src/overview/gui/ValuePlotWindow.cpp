/*
 * Builds the value plot window: a checkable series list beside a QCustomPlot, drawn by a
 * SeriesPlotter from m_source, which is either the live store or a store loaded from a capture. A
 * timer that runs only while the window is shown calls refresh. refresh appends list items for new
 * series and lets the plotter sync, then fits, follows or just replots. Ticking an item shows its
 * series through itemChanged in the colour of its list row, so list icons and curves match.
 * setSource swaps stores by emptying the list and replacing the plotter; openCapture and liveClick
 * both go through it.
 */
#include "overview/gui/ValuePlotWindow.h"

#include "base/FileError.h"
#include "base/Prompter.h"
#include "overview/CaptureSeries.h"
#include "overview/SeriesCsv.h"
#include "overview/SeriesStore.h"
#include "overview/gui/SeriesPlotter.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace lumo::overview {

namespace {

// Size of a saved PNG in pixels, whatever the window's size.
constexpr int kSizeWidth = 1200;
constexpr int kSizeHeight = 600;
// Hovering picks only points within this many pixels of the mouse.
constexpr double kHoverReachPx = 14.0;

QIcon colourIcon(const QColor& colour)
{
    QPixmap p(12, 12);
    p.fill(colour);
    return QIcon(p);
}

// Reads the key from the item's Qt::UserRole data as bits 24–31, 16–23 and 0–15, the layout
// refresh stores there from SeriesKey::packed.
SeriesKey keyOfItem(const QListWidgetItem* item)
{
    const auto packed = item->data(Qt::UserRole).toUInt();
    return SeriesKey{static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
                     static_cast<std::uint16_t>(packed)};
}

} // namespace

ValuePlotWindow::ValuePlotWindow(const SeriesStore& store, const base::NameTables& tables, base::Prompter& prompter,
                                 base::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), m_live(store), m_source(&store), m_tables(tables), m_prompter(prompter),
      m_clock(clock)
{
    setObjectName("GrafForm");
    setWindowTitle("Graf hodnot");
    resize(1140, 600);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_fit = new QPushButton("Celý rozsah", this);
    m_fit->setObjectName("CelyRozsahButton");
    m_fit->setToolTip("Obě osy na všechna data zobrazených řad");
    m_follow = new QCheckBox("Sledovat", this);
    m_follow->setObjectName("SledovatCheckBox");
    m_follow->setToolTip("Časová osa se posouvá s nejnovějšími hodnotami");
    m_follow->setChecked(true);
    m_savePng = new QPushButton("Uložit PNG…", this);
    m_savePng->setObjectName("UlozitPngButton");
    m_saveCsv = new QPushButton("Uložit CSV…", this);
    m_saveCsv->setObjectName("UlozitCsvButton");
    m_saveCsv->setToolTip("Všechny body zobrazených řad");
    m_open = new QPushButton("Otevřít záznam…", this);
    m_open->setObjectName("OtevritZaznamButton");
    m_open->setToolTip("Řady ze souboru se záznamem provozu místo živých");
    m_liveButton = new QPushButton("Živě", this);
    m_liveButton->setObjectName("ZiveButton");
    m_liveButton->setToolTip("Zpět na živé řady");
    m_liveButton->setEnabled(false);
    // Keeps each of these buttons from becoming a default button that Enter would press.
    for (QPushButton* b : {m_fit, m_savePng, m_saveCsv, m_open, m_liveButton})
        b->setAutoDefault(false);
    buttons->addWidget(m_open);
    buttons->addWidget(m_liveButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_fit);
    buttons->addWidget(m_follow);
    buttons->addStretch(1);
    auto* hint = new QLabel("Kolečko: čas, Ctrl+kolečko: hodnoty, tažení: posun", this);
    hint->setEnabled(false);
    buttons->addWidget(hint);
    buttons->addStretch(1);
    buttons->addWidget(m_savePng);
    buttons->addWidget(m_saveCsv);

    auto* splitter = new QSplitter(this);
    m_splitter = splitter;
    layout->addWidget(splitter, 1);
    m_list = new QListWidget(splitter);
    m_list->setObjectName("RadyLB");
    m_list->setToolTip("Zaškrtnuté řady se kreslí (ODKUD:DRUH:ID)");
    // A name cut short with "…" could be any of several entries of a table.
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_plot = new QCustomPlot(splitter);
    m_plot->setObjectName("GrafPlot");
    m_plot->setMinimumSize(400, 250);
    // Dragging pans both axes, while the wheel zooms only time until the mouseWheel handler
    // switches it to values for Ctrl.
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setMouseTracking(true); // hover values without a button held
    splitter->addWidget(m_list);
    splitter->addWidget(m_plot);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 800});

    m_hover = new QLabel(" ", this);
    m_hover->setObjectName("HodnotaLabel");
    m_hover->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_hover);

    // The plotter holds a reference to *m_source, so setSource builds a new one whenever the
    // source changes.
    m_plotter = std::make_unique<SeriesPlotter>(m_plot, *m_source, m_tables);
    m_emptyHint = new QCPItemText(m_plot);
    m_emptyHint->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_emptyHint->position->setCoords(0.5, 0.5);
    m_emptyHint->setText("Zaškrtněte vlevo řady, které chcete vidět");
    m_emptyHint->setColor(QColor(0x80, 0x80, 0x80));

    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { itemChanged(item); });
    connect(m_fit, &QPushButton::clicked, this, [this] {
        // Following is switched off first, or the next refresh would move the fitted time axis
        // away again.
        m_follow->setChecked(false);
        m_plotter->fitAll();
        m_plot->replot();
    });
    connect(m_follow, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            m_plotter->follow();
            m_plot->replot();
        }
    });
    connect(m_savePng, &QPushButton::clicked, this, [this] { savePngClick(); });
    connect(m_saveCsv, &QPushButton::clicked, this, [this] { saveCsvClick(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openCaptureClick(); });
    connect(m_liveButton, &QPushButton::clicked, this, [this] { liveClick(); });
    connect(m_plot, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) {
        // Picks the zoom axis for this wheel turn; zooming time stops following so the view stays
        // where it was put, zooming values with Ctrl leaves following on.
        m_plot->axisRect()->setRangeZoom(e->modifiers() & Qt::ControlModifier ? Qt::Vertical : Qt::Horizontal);
        if (!(e->modifiers() & Qt::ControlModifier))
            m_follow->setChecked(false);
    });
    // Any press, such as the start of a drag, stops following.
    connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent*) { m_follow->setChecked(false); });
    connect(m_plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { hoverAt(e->pos()); });

    // Created stopped; showEvent starts it and hideEvent stops it.
    m_timer = new QTimer(this);
    m_timer->setObjectName("GrafTimer");
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

ValuePlotWindow::~ValuePlotWindow() = default;

// Returns right after the hook unless the source's revision has changed. A list longer than the
// store means it was cleared: all graphs are hidden, the list is emptied and the next changed sync
// fits the ranges. New items get the colour of their index, the same colour itemChanged later
// gives the curve from the item's row.
void ValuePlotWindow::refresh()
{
    if (m_beforeRefresh)
        m_beforeRefresh();
    if (m_source->revision() == m_seenRevision)
        return;
    m_seenRevision = m_source->revision();
    const auto& all = m_source->series();
    // The store only grows until it is cleared; the list mirrors it in the same order.
    if (static_cast<std::size_t>(m_list->count()) > all.size()) {
        for (const SeriesKey& key : m_plotter->shownKeys())
            m_plotter->hide(key);
        m_list->clear();
        m_fitPending = true;
    }
    // Keeps the new items' initial Unchecked state from reaching itemChanged.
    const QSignalBlocker block(m_list);
    const bool added = static_cast<std::size_t>(m_list->count()) < all.size();
    for (std::size_t i = static_cast<std::size_t>(m_list->count()); i < all.size(); ++i) {
        const QString title = QString::fromStdString(seriesTitle(all[i].key, m_tables));
        auto* item = new QListWidgetItem(title, m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(all[i].key.packed()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setIcon(colourIcon(SeriesPlotter::colourFor(i)));
        item->setToolTip(title);
    }
    // The splitter is resized only when rows were added, not on every tick.
    if (added)
        fitListWidth();
    // Replots only when sync changed a graph; a pending fit goes before following.
    if (m_plotter->sync()) {
        if (m_fitPending) {
            m_plotter->fitAll();
            m_fitPending = false;
        } else if (m_follow->isChecked()) {
            m_plotter->follow();
        }
        m_plot->replot();
    }
}

bool ValuePlotWindow::showSeries(const SeriesKey& key, bool on)
{
    // Refreshes first so a series that arrived since the last tick is already in the list; setting
    // the check state then emits itemChanged, which shows or hides the series.
    refresh();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (keyOfItem(item) == key) {
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

void ValuePlotWindow::itemChanged(QListWidgetItem* item)
{
    const SeriesKey key = keyOfItem(item);
    if (item->checkState() == Qt::Checked) {
        m_plotter->show(key, SeriesPlotter::colourFor(static_cast<std::size_t>(m_list->row(item))));
        // The first ticked series, or the first after a source change, sets both axes.
        if (m_fitPending || m_plotter->shownKeys().size() == 1) {
            m_plotter->fitAll();
            m_fitPending = false;
        } else {
            // Another series joins: the values axis takes it in, time stays.
            const QCPRange time = m_plot->xAxis->range();
            m_plotter->fitAll();
            // When not following, the earlier time view is restored so only the values axis
            // changes.
            if (!m_follow->isChecked())
                m_plot->xAxis->setRange(time);
        }
    } else {
        m_plotter->hide(key);
    }
    m_emptyHint->setVisible(m_plotter->shownKeys().empty());
    m_plot->replot();
}

// For example, a name column of 250, frame 1 and scroll bar 17 need 273; with the splitter at 200
// and 800 the list grows to 273 and the plot gets 727. The list never grows past half the total
// and is never shrunk.
void ValuePlotWindow::fitListWidth()
{
    // The check box, the colour, the longest name, the frame and a vertical scroll bar;
    // the plot keeps at least half the room. Beyond that the list scrolls sideways.
    const int needed = m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() +
                       m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2 || sizes[0] >= needed)
        return;
    const int total = sizes[0] + sizes[1];
    const int width = std::min(needed, total / 2);
    if (width > sizes[0])
        m_splitter->setSizes({width, total - width});
}

void ValuePlotWindow::hoverAt(const QPoint& pixel)
{
    const auto hit = m_plotter->nearest(pixel, kHoverReachPx);
    if (!hit) {
        m_hover->setText(" ");
        QToolTip::hideText();
        return;
    }
    // The value is formatted by the series' form while the source still has that series, otherwise
    // as Single.
    const Series* s = m_source->find(hit->key);
    const std::string text = formatSeriesSpec(hit->key) + "   " + formatWallTime(hit->timeMs) + "   " +
                             formatSeriesValue(hit->value, s ? s->form : bus::ValueForm::Single);
    m_hover->setText(QString::fromStdString(text));
    // The tooltip appears only with the mouse over the plot, so calls from code update just the
    // label.
    if (m_plot->underMouse())
        QToolTip::showText(m_plot->mapToGlobal(pixel), m_hover->text(), m_plot);
}

void ValuePlotWindow::savePngClick()
{
    base::FileDialogSpec request;
    request.title = "Uložit graf";
    request.filter = "Obrázky PNG|*.png";
    request.defaultExtension = ".png";
    request.askOverwrite = true;
    const auto path = m_prompter.saveFile(request);
    if (!path)
        return;
    // The legend is laid out for the picture's width before saving; the replot afterwards lets the
    // beforeReplot hook lay it out for the window again.
    m_plotter->arrangeLegend(kSizeWidth);
    const bool saved = m_plot->savePng(QString::fromStdString(*path), kSizeWidth, kSizeHeight);
    m_plot->replot(); // the legend as the window is wide again
    if (!saved)
        m_prompter.message(base::PromptKind::Error, "Graf nelze uložit do souboru " + *path,
                           base::PromptButtons::Ok);
}

void ValuePlotWindow::saveCsvClick()
{
    base::FileDialogSpec request;
    request.title = "Uložit hodnoty";
    request.filter = "Soubory CSV|*.csv";
    request.defaultExtension = ".csv";
    request.askOverwrite = true;
    const auto path = m_prompter.saveFile(request);
    if (!path)
        return;
    try {
        // Only the shown series are written; a failed write is shown in an error box rather than
        // passed on.
        saveSeriesCsv(*path, *m_source, m_plotter->shownKeys());
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
    }
}

void ValuePlotWindow::setSource(const SeriesStore* store)
{
    // Graphs are hidden while the old plotter still tracks them. The all-ones revision makes the
    // following refresh rebuild the list, and following is on and enabled only for live data.
    for (const SeriesKey& key : m_plotter->shownKeys())
        m_plotter->hide(key);
    m_list->clear();
    m_source = store;
    m_plotter = std::make_unique<SeriesPlotter>(m_plot, *m_source, m_tables);
    m_seenRevision = ~std::uint64_t{0};
    m_fitPending = true;
    m_follow->setChecked(!showsCapture());
    m_follow->setEnabled(!showsCapture());
    m_liveButton->setEnabled(showsCapture());
    m_emptyHint->setVisible(true);
    m_hover->setText(" ");
    refresh();
    m_plot->replot();
}

bool ValuePlotWindow::openCapture(const std::string& path)
{
    // The file is loaded into a fresh store, so a failing or non-capture file leaves the current
    // source as it was.
    auto store = std::make_unique<SeriesStore>(m_tables);
    CaptureSeriesLoad load;
    try {
        load = loadCaptureSeries(path, *store, m_clock);
    } catch (const base::FileError& e) {
        m_prompter.message(base::PromptKind::Error, e.what(), base::PromptButtons::Ok);
        return false;
    }
    const std::string said = describeCaptureLoad(load);
    // A file that is not a capture is refused with the loader's description added; a capture with
    // remarks is still shown, after a warning.
    if (!load.isCapture) {
        m_prompter.message(base::PromptKind::Error,
                           "Soubor " + path + " není záznam provozu." + (said.empty() ? "" : "\n" + said),
                           base::PromptButtons::Ok);
        return false;
    }
    if (!said.empty())
        m_prompter.message(base::PromptKind::Warning, said, base::PromptButtons::Ok);
    m_capture = std::move(store);
    setSource(m_capture.get());
    setWindowTitle(QString::fromUtf8("Graf hodnot – záznam ") +
                   QString::fromStdString(std::filesystem::path(path).filename().string()));
    return true;
}

void ValuePlotWindow::openCaptureClick()
{
    base::FileDialogSpec request;
    request.title = "Otevřít záznam";
    request.filter = "Záznamy provozu|*.lumocap|Všechny soubory|*";
    if (const auto path = m_prompter.openFile(request))
        openCapture(*path);
}

void ValuePlotWindow::liveClick()
{
    // The capture store is released only after the plotter has moved to the live store, since the
    // old plotter refers to it.
    setSource(&m_live);
    m_capture.reset();
    setWindowTitle("Graf hodnot");
}

void ValuePlotWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up at once on showing instead of waiting for the first tick.
    refresh();
    m_timer->start();
}

void ValuePlotWindow::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace lumo::overview
