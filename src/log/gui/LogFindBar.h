#pragma once
#include <QWidget>

#include <cstddef>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lumo::log {

// The find bar under the log: the searched text, "Předchozí" and "Další", whether letter
// case counts, and how many matches there are. Enter in the text finds the next match,
// Shift+Enter the previous one, Esc closes the bar. It only collects what the user asks
// for; the log panel does the searching.
class LogFindBar : public QWidget {
    Q_OBJECT
public:
    explicit LogFindBar(QWidget* parent = nullptr);

    QString text() const;
    bool matchCase() const;
    QLineEdit* edit() const { return m_edit; }

    // Shows the bar with its text selected and the keyboard in it.
    void open();
    // "3 z 120" (the selected match, from 1), "120 shod" with none selected, "Nenalezeno"
    // when a text finds nothing, empty without a text.
    void showCount(std::optional<std::size_t> selected, std::size_t total);

signals:
    // The text or the letter-case choice changed.
    void patternChanged();
    void findRequested(bool forward);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_previous;
    QToolButton* m_next;
    QCheckBox* m_matchCase;
    QLabel* m_count;
    QToolButton* m_close;
};

} // namespace lumo::log
