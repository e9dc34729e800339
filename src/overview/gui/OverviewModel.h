#pragma once
#include "overview/BusStatistics.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QVariant>

#include <array>

#include <cstdint>
#include <vector>

namespace lumo::base {
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

// One row per sender of a statistics snapshot, in the order the senders first appeared
// (a sort proxy orders them); new senders join at the end, and a snapshot that lacks a
// shown sender (the statistics were reset) resets the model. SortRole gives the value a
// column sorts by; a silent sender's text fades towards the background.
class OverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        colAddress,
        colDevType,
        colMessages,
        colRate,
        colWait,
        colError,
        colRepeatNA,
        colCollisions,
        colDamaged,
        colLastSeen,
        colAge,
        colKinds,
        columnCount_
    };
    static constexpr int SortRole = Qt::UserRole;

    explicit OverviewModel(const base::NameTables& tables, QObject* parent = nullptr);

    void setSnapshot(const StatisticsSnapshot& snapshot);
    // The line figures of the last snapshot (its senders are the rows).
    const StatisticsSnapshot& lineSnapshot() const { return m_load; }
    // The address shown in a row of this model.
    std::uint8_t addressAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)).row.address; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // A row with its texts made once per snapshot: the view asks for them many times.
    struct Row {
        SenderRow row;
        std::array<QString, columnCount_> text;
        QVariant foreground;
    };
    Row makeRow(const SenderRow& r) const;
    QString display(const SenderRow& r, int column) const;
    QVariant sortKey(const SenderRow& r, int column) const;

    const base::NameTables& m_tables;
    std::vector<Row> m_rows;
    StatisticsSnapshot m_load; // without senders
};

} // namespace lumo::overview
