/*
 * Builds a window that reads a statistics snapshot and feeds it to OverviewModel behind a sort
 * proxy, with the line load in a bold label above. A timer calls refresh() every kRefreshMs while
 * the window is shown: showEvent refreshes and starts it, and hideEvent stops it, so a hidden
 * window does not read the statistics. The spin box sets how many seconds of silence make a row
 * fade. A double-click maps the proxy row back to the model and reports its address.
 */
#include "overview/gui/BusOverviewWindow.h"

#include "base/Clock.h"
#include "overview/BusStatistics.h"
#include "overview/StatsReport.h"
#include "overview/gui/OverviewModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace lumo::overview {

namespace {

// Cells are plain text; painting them directly (selection, colour, alignment, clipped
// to the cell) costs a fraction of the styled item path, which lays out every text
// anew. The table is repainted four times a second while the bus is busy.
class PlainTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Fills the highlight first when the cell is selected, then draws the display text itself; an
    // empty cell stops after the fill.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        // The model's foreground, the fade colour, is used only on unselected rows, so selected
        // text keeps the highlight's contrast.
        QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (!selected) {
            const QVariant fg = index.data(Qt::ForegroundRole);
            if (fg.canConvert<QColor>())
                colour = fg.value<QColor>();
        }
        const QRect area = option.rect.adjusted(kPadding, 0, -kPadding, 0);
        const QFontMetrics& fm = option.fontMetrics;
        const auto align = Qt::Alignment::fromInt(index.data(Qt::TextAlignmentRole).toInt());
        // Right-aligned text ends at the padded right edge. For a 100 px cell at x 0, the area's
        // right is 95, so a 30 px wide text starts at 95 + 1 - 30 = 66.
        const int x = align & Qt::AlignRight ? area.right() + 1 - fm.horizontalAdvance(text) : area.left();
        // Places the baseline so the box from ascent to descent sits centred in the cell's height.
        const int y = area.top() + (area.height() + fm.ascent() - fm.descent()) / 2;
        painter->save();
        // Clipping keeps a long text inside its padded cell instead of spilling into the next
        // column.
        painter->setClipRect(area);
        painter->setPen(colour);
        painter->drawText(QPoint(x, y), text);
        painter->restore();
    }

private:
    static constexpr int kPadding = 4;
};

} // namespace

BusOverviewWindow::BusOverviewWindow(BusStatistics& statistics, base::Clock& clock, const base::NameTables& tables,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), m_statistics(statistics), m_clock(clock)
{
    setObjectName("PrehledForm");
    setWindowTitle("Přehled sběrnice");
    resize(1180, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    m_summary = new QLabel(this);
    m_summary->setObjectName("ZatizeniLabel");
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    layout->addWidget(m_summary);

    m_model = new OverviewModel(tables, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(OverviewModel::SortRole);
    m_proxy->setDynamicSortFilter(true);

    m_table = new QTableView(this);
    m_table->setObjectName("PrehledTV");
    m_table->setModel(m_proxy);
    m_table->setItemDelegate(new PlainTextDelegate(m_table));
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(OverviewModel::colAddress, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    // The row height follows the font, plus 6 px of room.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setToolTip("Dvojklik nastaví filtr výpisu na zprávy od této adresy");
    // Pixel widths in the order of OverviewModel::Column; the last column stretches anyway.
    const int widths[OverviewModel::columnCount_] = {70, 180, 60, 64, 48, 48, 76, 56, 56, 96, 64, 240};
    for (int c = 0; c < OverviewModel::columnCount_; ++c)
        m_table->setColumnWidth(c, widths[c]);
    layout->addWidget(m_table, 1);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The view's index belongs to the proxy, and mapToSource gives the model row that
        // addressAt expects, whatever the current sort.
        const QModelIndex source = m_proxy->mapToSource(index);
        if (source.isValid() && m_onAddress)
            m_onAddress(m_model->addressAt(source.row()));
    });

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    auto* fadeLabel = new QLabel("Zešednout po", this);
    bottom->addWidget(fadeLabel);
    m_fadeAfter = new QSpinBox(this);
    m_fadeAfter->setObjectName("ZesednoutSE");
    m_fadeAfter->setRange(1, 3600);
    // The spin box counts seconds, and the default is kept in milliseconds, hence the division by
    // 1000.
    m_fadeAfter->setValue(static_cast<int>(kDefaultFadeAfterMs / 1000));
    m_fadeAfter->setSuffix(" s");
    m_fadeAfter->setToolTip("Řádek odesílatele, který tak dlouho mlčí, zešedne");
    fadeLabel->setBuddy(m_fadeAfter);
    bottom->addWidget(m_fadeAfter);
    bottom->addStretch(1);
    m_reset = new QPushButton("Vynulovat", this);
    m_reset->setObjectName("VynulovatButton");
    m_reset->setToolTip("Zahodit napočítané a začít počítat znovu");
    m_reset->setAutoDefault(false);
    bottom->addWidget(m_reset);
    connect(m_reset, &QPushButton::clicked, this, [this] { vynulovatClick(); });
    // A new fade limit is applied at once instead of at the next timer tick.
    connect(m_fadeAfter, &QSpinBox::valueChanged, this, [this] { refresh(); });

    m_timer = new QTimer(this);
    m_timer->setObjectName("PrehledTimer");
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    // Fills the table once while it is being built, before the window is first shown.
    refresh();
}

void BusOverviewWindow::refresh()
{
    // The fade limit goes to the snapshot in milliseconds: 5 s in the spin box becomes 5000.
    const StatisticsSnapshot s =
        m_statistics.snapshot(m_clock.tickMs(), static_cast<std::int64_t>(m_fadeAfter->value()) * 1000);
    m_model->setSnapshot(s);
    m_summary->setText(QString::fromStdString(loadSummaryText(s.load)));
}

void BusOverviewWindow::vynulovatClick()
{
    // Resets the counts at the current tick, then refreshes so that the table shows the reset
    // figures at once.
    m_statistics.reset(m_clock.tickMs());
    refresh();
}

void BusOverviewWindow::showEvent(QShowEvent* event)
{
    // Refreshes before starting the timer, so a reopened window does not show the figures from
    // when it was hidden.
    QWidget::showEvent(event);
    refresh();
    m_timer->start();
}

void BusOverviewWindow::hideEvent(QHideEvent* event)
{
    // With the timer stopped, a closed window reads nothing per tick.
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace lumo::overview
