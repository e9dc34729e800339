#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;
class QTimer;

namespace lumo::base {
class Clock;
struct NameTables;
} // namespace lumo::base

namespace lumo::overview {

class BusStatistics;
class OverviewModel;

// "Přehled sběrnice": who is on the bus and how busy it is. A sortable table of the
// senders over the statistics and a line with the line's load. It reads the statistics
// at most four times a second, and only while it is shown.
class BusOverviewWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 250;

    BusOverviewWindow(BusStatistics& statistics, base::Clock& clock, const base::NameTables& tables,
                      QWidget* parent = nullptr);

    // Called with the address of a row that is double-clicked.
    void setOnAddressActivated(std::function<void(std::uint8_t)> f) { m_onAddress = std::move(f); }

    // Reads the statistics now (the timer does this while the window is shown).
    void refresh();

    OverviewModel& model() { return *m_model; }
    QTableView* table() const { return m_table; }
    QTimer* refreshTimer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void vynulovatClick();

    BusStatistics& m_statistics;
    base::Clock& m_clock;
    OverviewModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QSpinBox* m_fadeAfter = nullptr;
    QPushButton* m_reset = nullptr;
    QTimer* m_timer = nullptr;
    std::function<void(std::uint8_t)> m_onAddress;
};

} // namespace lumo::overview
