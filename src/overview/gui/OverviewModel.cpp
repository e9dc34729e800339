/*
 * Turns each statistics snapshot into table rows for a Qt view. setSnapshot keeps the rows in
 * first-seen order, remakes each row's texts and fade colour through makeRow, and when it can,
 * tells the view only about changed and inserted rows. display() makes the texts, sortKey() gives
 * the values behind SortRole, and data() serves the cached texts, so a repaint does no formatting.
 * The snapshot's line figures are kept without senders for lineSnapshot().
 */
#include "overview/gui/OverviewModel.h"

#include "base/HexText.h"
#include "bus/BusMessage.h"
#include "overview/SeriesCsv.h"
#include "overview/StatsReport.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>

namespace lumo::overview {

namespace {

// Converts as UTF-8 with an explicit length.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// How far a faded row goes towards the background: still readable when fully faded.
constexpr double kFadedShare = 0.65;

QColor mix(const QColor& a, const QColor& b, double share)
{
    // A linear blend per channel, rounded: mixing 0 with 200 at share 0.65 gives 130.5 before
    // truncation, which is 130.
    auto m = [share](int x, int y) { return static_cast<int>(x + (y - x) * share + 0.5); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

} // namespace

OverviewModel::OverviewModel(const base::NameTables& tables, QObject* parent)
    : QAbstractTableModel(parent), m_tables(tables)
{
}

OverviewModel::Row OverviewModel::makeRow(const SenderRow& r) const
{
    Row row;
    row.row = r;
    for (int c = 0; c < columnCount_; ++c)
        row.text[static_cast<std::size_t>(c)] = display(r, c);
    // An unfaded row leaves its foreground empty, so the palette's colour applies. With fade 1 the
    // text moves 65 % of the way to the background, and with fade 0.5 it moves 32.5 %.
    if (r.fade > 0) {
        const QPalette pal = QGuiApplication::palette();
        row.foreground = mix(pal.color(QPalette::Text), pal.color(QPalette::Base), kFadedShare * r.fade);
    }
    return row;
}

void OverviewModel::setSnapshot(const StatisticsSnapshot& s)
{
    // Rows stay in the order their senders first appeared; the sort proxy orders them.
    std::array<int, 256> newRowOf;
    // Maps each address, 0 to 255, to its index in the new snapshot; -1 means the address is
    // absent.
    newRowOf.fill(-1);
    for (std::size_t i = 0; i < s.senders.size(); ++i)
        newRowOf[s.senders[i].address] = static_cast<int>(i);
    // Rows are kept only if every shown sender is still in the snapshot. Rows 21, 5 with a
    // snapshot of 5, 21, 30 are kept, while a snapshot of 5, 30 lacks 21 and resets the model.
    const bool keepsRows = std::all_of(m_rows.begin(), m_rows.end(),
                                       [&newRowOf](const Row& r) { return newRowOf[r.row.address] >= 0; });
    // Keeps the line figures; the sender list lives in m_rows.
    m_load = s;
    m_load.senders.clear();
    // A reset rebuilds the rows in snapshot order, which from then on is the first-seen order.
    if (!keepsRows) {
        beginResetModel();
        m_rows.clear();
        for (const SenderRow& r : s.senders)
            m_rows.push_back(makeRow(r));
        endResetModel();
        return;
    }
    const int oldRows = static_cast<int>(m_rows.size());
    std::array<bool, 256> known{};
    // Each existing row keeps its position and takes the new figures for its address, and known
    // marks it so it is not appended again.
    for (Row& r : m_rows) {
        known[r.row.address] = true;
        r = makeRow(s.senders[static_cast<std::size_t>(newRowOf[r.row.address])]);
    }
    std::vector<Row> joining;
    for (const SenderRow& r : s.senders)
        if (!known[r.address])
            joining.push_back(makeRow(r));
    if (!joining.empty()) {
        // New senders are appended in snapshot order as one block: with 3 rows and 2 joining, rows
        // 3 to 4 are inserted.
        beginInsertRows({}, oldRows, oldRows + static_cast<int>(joining.size()) - 1);
        m_rows.insert(m_rows.end(), joining.begin(), joining.end());
        endInsertRows();
    }
    // Only the old rows need dataChanged, since inserted rows are new to the view; the dynamic
    // sort proxy reorders from these signals.
    if (oldRows > 0)
        emit dataChanged(index(0, 0), index(oldRows - 1, columnCount_ - 1));
}

int OverviewModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    static const char* const titles[columnCount_] = {
        "Adresa", "Typ zařízení", "Zpráv", "Zpráv/s", "Wait", "Error", "RepeatNA",
        "Kolize", "Vadné", "Naposledy", "Stáří", "Podle druhu",
    };
    static const char* const tips[columnCount_] = {
        "Adresa odesílatele (Odkud)",
        "Typ zařízení z poslední odpovědi cfgID",
        "Všechny zprávy od odesílatele",
        "Zpráv za sekundu za posledních 10 s",
        "Zprávy Wait",
        "Zprávy Error",
        "Zprávy RepeatNA",
        "Hlášení kolize s tímto místem",
        "Zprávy se špatným CRC nebo kratší, než udává jejich délka",
        "Čas poslední zprávy",
        "Jak dlouho odesílatel mlčí",
        "Zprávy podle druhu",
    };
    // An out-of-range section returns nothing instead of indexing the arrays.
    if (section < 0 || section >= columnCount_)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(titles[section]);
    if (role == Qt::ToolTipRole)
        return QString::fromUtf8(tips[section]);
    return {};
}

QString OverviewModel::display(const SenderRow& r, int column) const
{
    switch (column) {
    case colAddress: return qs(base::hex2(r.address));
    case colDevType: return qs(deviceTypeText(r, m_tables));
    case colMessages: return QString::number(r.messages);
    case colRate: return qs(fixedText(r.ratePerSecond, 2));
    case colWait: return QString::number(r.count(bus::kindWait));
    case colError: return QString::number(r.count(bus::kindError));
    case colRepeatNA: return QString::number(r.count(bus::kindRepeatNA));
    case colCollisions: return QString::number(r.collisions);
    case colDamaged: return QString::number(r.badMessages);
    // A wall time of 0 means no message yet; otherwise only the text from the twelfth character on
    // is shown.
    case colLastSeen: return r.lastSeenWallMs != 0 ? qs(formatWallTime(r.lastSeenWallMs).substr(11)) : QString("-");
    // An age means nothing before the first message, so "-" is shown.
    case colAge: return r.messages > 0 ? qs(secondsText(r.ageMs)) : QString("-");
    case colKinds: return qs(kindCountsText(r));
    default: return {};
    }
}

QVariant OverviewModel::sortKey(const SenderRow& r, int column) const
{
    switch (column) {
    case colAddress: return int(r.address);
    // The device type sorts by its shown text, which data() returns for SortRole.
    case colDevType: return {}; // by its text, see data()
    case colMessages: return qulonglong(r.messages);
    case colRate: return r.ratePerSecond;
    case colWait: return qulonglong(r.count(bus::kindWait));
    case colError: return qulonglong(r.count(bus::kindError));
    case colRepeatNA: return qulonglong(r.count(bus::kindRepeatNA));
    case colCollisions: return qulonglong(r.collisions);
    case colDamaged: return qulonglong(r.badMessages);
    case colLastSeen: return qlonglong(r.lastSeenWallMs);
    // A sender without messages sorts as the oldest: INT64_MAX puts it after every real age in
    // ascending order.
    case colAge: return qlonglong(r.messages > 0 ? r.ageMs : INT64_MAX);
    // The kinds column sorts by the total message count, since its text holds several numbers.
    case colKinds: return qulonglong(r.messages);
    default: return {};
    }
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const
{
    // Guards against an invalid index, or one beyond the current rows or columns.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount_)
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return row.text[static_cast<std::size_t>(c)];
    case SortRole: return c == colDevType ? QVariant(row.text[colDevType]) : sortKey(row.row, c);
    case Qt::TextAlignmentRole: {
        // Text columns align left and numbers right; the delegate reads this role to place the
        // text.
        const bool text = c == colAddress || c == colDevType || c == colLastSeen || c == colKinds;
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    }
    // An empty QVariant on unfaded rows lets the delegate keep the palette colour.
    case Qt::ForegroundRole: return row.foreground;
    // Only the kinds column has a tooltip, which shows its whole list when the column is too
    // narrow.
    case Qt::ToolTipRole: return c == colKinds ? QVariant(row.text[colKinds]) : QVariant();
    default: return {};
    }
}

} // namespace lumo::overview
