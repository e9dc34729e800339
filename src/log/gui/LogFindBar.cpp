/*
 * Builds the find bar's row of widgets and turns what the user does into the bar's three signals.
 * Any change to the text or to the case box emits patternChanged, the two arrow buttons and Enter
 * or Shift+Enter emit findRequested with a direction, and the close button or Esc hides the bar
 * and then emits closed. An event filter on the line edit catches those keys before the edit or
 * the window's shortcuts do. The log panel reads text() and matchCase() back after each signal and
 * reports its results through showCount, which only rewrites the count label.
 */
#include "log/gui/LogFindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace lumo::log {

namespace {

// Counts are grouped as the Czech locale groups digits, both for the selected match's number and
// for the total.
QString number(std::size_t n) { return QLocale(QLocale::Czech).toString(qulonglong(n)); }

// "1 shoda", "3 shody", "120 shod".
QString matchesText(std::size_t n)
{
    // The word form follows the count: 1 gives "shoda", 2 to 4 give "shody", and everything else,
    // 5 and up, gives "shod"; showCount never passes 0 here, because a total of 0 shows
    // "Nenalezeno".
    const char* word = n == 1 ? "shoda" : (n >= 2 && n <= 4) ? "shody" : "shod";
    return number(n) + QLatin1Char(' ') + QLatin1String(word);
}

} // namespace

LogFindBar::LogFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("HledatBar");
    // Zero margins keep the bar flush with what surrounds it; every widget gets this bar as its
    // parent, so Qt deletes them all with the bar.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("&Hledat:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("HledatEdit");
    m_edit->setPlaceholderText(QStringLiteral("text ve výpisu"));
    m_edit->setMinimumWidth(240);
    // The buddy makes the label's mnemonic (the & before H) move the keyboard focus into the edit.
    label->setBuddy(m_edit);
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        // NoFocus keeps the keyboard in the edit when a button is clicked, so Enter and Esc still
        // reach the event filter afterwards.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_previous = button("HledatPredchoziButton", QStringLiteral("▲ Předchozí"), QStringLiteral("Předchozí shoda (Shift+F3)"));
    m_next = button("HledatDalsiButton", QStringLiteral("▼ Další"), QStringLiteral("Další shoda (F3)"));
    m_matchCase = new QCheckBox(QStringLiteral("Rozlišovat &velikost písmen"), this);
    m_matchCase->setObjectName("HledatVelikostCheckBox");
    m_count = new QLabel(this);
    m_count->setObjectName("HledatPocetLabel");
    m_count->setMinimumWidth(110);
    m_close = button("HledatZavritButton", QStringLiteral("✕"), QStringLiteral("Zavřít hledání (Esc)"));
    m_close->setAutoRaise(true);

    row->addWidget(label);
    row->addWidget(m_edit);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addSpacing(8);
    row->addWidget(m_matchCase);
    row->addSpacing(8);
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(m_close);

    // Typing and ticking the case box are reported by the same signal; the panel reads both values
    // back when it gets it.
    connect(m_edit, &QLineEdit::textChanged, this, &LogFindBar::patternChanged);
    connect(m_matchCase, &QCheckBox::toggled, this, &LogFindBar::patternChanged);
    connect(m_previous, &QToolButton::clicked, this, [this] { emit findRequested(false); });
    connect(m_next, &QToolButton::clicked, this, [this] { emit findRequested(true); });
    // The close button does what Esc does in the filter: the bar is hidden before closed is
    // emitted, so a handler already sees isHidden() true.
    connect(m_close, &QToolButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    // The bar sees the edit's key events before the edit handles them; see eventFilter.
    m_edit->installEventFilter(this);
}

void LogFindBar::showEvent(QShowEvent* event)
{
    // The clear button's icon comes from the style, which loads image plugins for it: the
    // bar stays hidden for most of a session, so the button is made when it first shows.
    if (!m_edit->isClearButtonEnabled())
        m_edit->setClearButtonEnabled(true);
    QWidget::showEvent(event);
}

QString LogFindBar::text() const { return m_edit->text(); }
bool LogFindBar::matchCase() const { return m_matchCase->isChecked(); }

void LogFindBar::open()
{
    show();
    // Focus is given as a shortcut would give it, and the old text is selected so that typing
    // replaces it.
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void LogFindBar::showCount(std::optional<std::size_t> selected, std::size_t total)
{
    QString text;
    // Without a text the label is emptied whatever the counts are; selected counts from 0, so
    // selected 2 of a total of 120 shows "3 z 120".
    if (!m_edit->text().isEmpty()) {
        if (total == 0)
            text = QStringLiteral("Nenalezeno");
        else if (selected)
            text = number(*selected + 1) + QStringLiteral(" z ") + number(total);
        else
            text = matchesText(total);
    }
    m_count->setText(text);
}

bool LogFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride arrives before KeyPress and decides whether a window shortcut on the same
    // key fires; both kinds are looked at here.
    if (watched == m_edit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Escape:
            // Esc belongs to the bar here, not to the window's "Zastavit".
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the override keeps the shortcut from firing and lets Esc come back as
                // a KeyPress, which the next branch handles.
                event->accept();
                return true;
            }
            // The KeyPress itself hides the bar and reports it, as the close button does.
            hide();
            emit closed();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only the KeyPress acts, so one Enter finds once; Shift turns the direction
            // backwards.
            if (event->type() == QEvent::KeyPress) {
                emit findRequested(!shift);
                return true;
            }
            break;
        default: break;
        }
    }
    // Every other key and object goes to QWidget's default handling, so the edit still gets its
    // ordinary keys.
    return QWidget::eventFilter(watched, event);
}

} // namespace lumo::log
