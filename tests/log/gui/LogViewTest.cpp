#include "log/RunCutter.h"
#include "log/gui/LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace lumo::log;

namespace {

QString allText(const LogView& v)
{
    const auto& d = v.document();
    return QString::fromStdString(d.text({}, d.endPos()));
}

void append(LogView& v, const char* line)
{
    v.writeLine(RunCutter().cut(line));
}

void mouse(LogView& v, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), v.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &e);
}

// Viewport point of a character cell.
QPoint cell(const LogView& v, int line, int chars)
{
    return {2 + static_cast<int>(chars * v.charWidth()) + 1, line * v.lineHeight() + v.lineHeight() / 2};
}

} // namespace

TEST(LogView, TypingAndDeleting)
{
    LogView v;
    QTest::keyClicks(&v, "Komu=05");
    QTest::keyClick(&v, Qt::Key_Left);
    QTest::keyClick(&v, Qt::Key_Backspace);
    QTest::keyClick(&v, Qt::Key_Return);
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("č"));
    QApplication::sendEvent(&v, &typed);
    EXPECT_EQ(allText(v), QString::fromUtf8("Komu=\nč5"));
    QTest::keyClick(&v, Qt::Key_Up);
    QTest::keyClick(&v, Qt::Key_End);
    QTest::keyClick(&v, Qt::Key_Delete); // joins the lines
    EXPECT_EQ(allText(v), QString::fromUtf8("Komu=č5"));
    EXPECT_EQ(v.caret(), (TextPos{0, 5}));
}

TEST(LogView, KeyboardSelectionAndTheCopyKey)
{
    LogView v;
    append(v, "Reset");
    append(v, "Config Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A");
    QSignalSpy copyLog(&v, &LogView::copyLogRequested);

    QGuiApplication::clipboard()->setText("before");
    v.setCaret({1, 0});
    QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier); // nothing selected: the clipboard stays
    EXPECT_EQ(copyLog.count(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    QTest::keyClick(&v, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&v, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(v.selectedText(), "Config Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A");
    QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(copyLog.count(), 1);
    QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copyLog.count(), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), v.selectedText());

    QTest::keyClick(&v, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(v.selectedText(), "Reset\nConfig Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A \n");
    QTest::keyClicks(&v, "x"); // replaces the selection
    EXPECT_EQ(allText(v), "x");
}

TEST(LogView, MouseSelection)
{
    LogView v;
    v.resize(600, 200);
    append(v, "Wait Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A");
    append(v, "Reset");
    mouse(v, QEvent::MouseButtonPress, cell(v, 0, 5), Qt::LeftButton);
    EXPECT_EQ(v.caret(), (TextPos{0, 5}));
    mouse(v, QEvent::MouseMove, cell(v, 1, 3), Qt::LeftButton);
    mouse(v, QEvent::MouseButtonRelease, cell(v, 1, 3), Qt::NoButton);
    EXPECT_EQ(v.selectedText(), "Komu=FE Odkud=01 Delka=07 UID=00 Time=200ms CRC=5A \nRes");

    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(cell(v, 0, 8)), QPointF(cell(v, 0, 8)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.viewport(), &dbl);
    EXPECT_EQ(v.selectedText(), "Komu=FE");
}

TEST(LogView, PaintsRunsInTheirColours)
{
    LogView v;
    v.resize(700, 120);
    append(v, "Config Komu=FE Odkud=01 Delka=07 UID=00 StopConfig CRC=5A");
    const QImage img = v.viewport()->grab().toImage();
    // Counts pixels close to a colour in the character cells [from, to) of line 0.
    auto count = [&](int from, int to, QColor c) {
        int n = 0;
        for (int x = 2 + static_cast<int>(from * v.charWidth()); x < 2 + to * v.charWidth(); ++x)
            for (int y = 0; y < v.lineHeight(); ++y) {
                const QColor p = img.pixelColor(x, y);
                n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 90;
            }
        return n;
    };
    EXPECT_GT(count(0, 6, QColor(0xFF, 0, 0)), 10);    // "Config", fmtPrikaz
    EXPECT_EQ(count(0, 6, QColor(0, 0x80, 0)), 0);
    EXPECT_GT(count(7, 14, QColor(0, 0, 0xFF)), 10);   // "Komu=FE", fmtID
    EXPECT_GT(count(52, 58, QColor(0, 0x80, 0)), 10);  // "CRC=5A", fmtCRC
}

TEST(LogView, FollowsTheEndOnlyWhenAsked)
{
    LogView v;
    v.resize(400, 10 * v.lineHeight() + 30);
    for (int i = 0; i < 500; ++i)
        append(v, "Reset");
    QApplication::processEvents();
    EXPECT_EQ(v.firstVisibleLine(), 0);
    v.setSelection({3, 0}, {3, 5});
    v.moveCaretToEnd();
    EXPECT_EQ(v.caret(), (TextPos{500, 0}));
    EXPECT_EQ(v.firstVisibleLine(), v.verticalScrollBar()->maximum());
    EXPECT_GT(v.firstVisibleLine(), 0);
    EXPECT_GE(v.firstVisibleLine() + v.viewport()->height() / v.lineHeight(), 501);
    EXPECT_EQ(v.selectedText(), "Reset"); // the selection stays for the tools

    v.clearLog();
    EXPECT_EQ(v.document().lineCount(), 0u);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(v.hasSelection());
}

namespace {

// A pausable view of 10 rows holding 100 lines, following the end.
struct FollowingView {
    LogView v;
    QToolButton* button = v.findChild<QToolButton*>("SledovatKonecButton");

    FollowingView()
    {
        v.setFrameInterval(0);
        v.setPausable(true);
        v.resize(400, 10 * v.lineHeight() + 30);
        receive(100);
    }
    // Lines as the receive loop writes them: each followed by the move to the end.
    void receive(int lines)
    {
        for (int i = 0; i < lines; ++i) {
            append(v, "Reset");
            v.followEnd();
        }
        QApplication::processEvents();
    }
    bool atEnd() const { return v.firstVisibleLine() == v.verticalScrollBar()->maximum() && v.caret() == v.document().endPos(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&v, k, m); }
};

} // namespace

TEST(LogView, ReadingBackPausesAndTheButtonResumes)
{
    FollowingView f;
    ASSERT_NE(f.button, nullptr);
    EXPECT_TRUE(f.v.following());
    EXPECT_TRUE(f.button->isHidden());
    EXPECT_TRUE(f.atEnd());

    QWheelEvent up(QPointF(50, 50), f.v.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.v.viewport(), &up);
    EXPECT_FALSE(f.v.following());
    const int first = f.v.firstVisibleLine();
    EXPECT_LT(first, f.v.verticalScrollBar()->maximum());
    const TextPos caret = f.v.caret();

    // Still received and counted, but the view stays where the reader is.
    f.receive(3);
    EXPECT_EQ(f.v.document().lineCount(), 104u);
    EXPECT_EQ(f.v.firstVisibleLine(), first);
    EXPECT_EQ(f.v.caret(), caret);
    EXPECT_EQ(f.v.linesWhilePaused(), 3u);
    EXPECT_FALSE(f.button->isHidden());
    EXPECT_EQ(f.button->text(), QString::fromUtf8("Sledovat konec · +3 nových"));
    f.receive(1231);
    EXPECT_EQ(f.button->text(), QString::fromUtf8("Sledovat konec · +1\u00A0234 nových"));

    f.button->click();
    EXPECT_TRUE(f.v.following());
    EXPECT_TRUE(f.button->isHidden());
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(f.v.linesWhilePaused(), 0u);
    f.receive(5);
    EXPECT_TRUE(f.atEnd());
}

TEST(LogView, WhatPausesAndWhatResumes)
{
    using Act = std::function<void(FollowingView&)>;
    auto scrollBar = [](QAbstractSlider::SliderAction a) {
        return [a](FollowingView& f) { f.v.verticalScrollBar()->triggerAction(a); };
    };
    const std::pair<const char*, Act> pausers[] = {
        {"Page Up", [](FollowingView& f) { f.key(Qt::Key_PageUp); }},
        {"Up", [](FollowingView& f) { f.key(Qt::Key_Up); }},
        {"Ctrl+Home", [](FollowingView& f) { f.key(Qt::Key_Home, Qt::ControlModifier); }},
        {"click", [](FollowingView& f) {
             mouse(f.v, QEvent::MouseButtonPress, cell(f.v, 2, 1), Qt::LeftButton);
             mouse(f.v, QEvent::MouseButtonRelease, cell(f.v, 2, 1), Qt::NoButton);
         }},
        {"scroll bar up", scrollBar(QAbstractSlider::SliderPageStepSub)},
        {"Scroll Lock", [](FollowingView& f) { f.key(Qt::Key_ScrollLock); }},
    };
    const std::pair<const char*, Act> resumers[] = {
        {"End", [](FollowingView& f) { f.key(Qt::Key_End); }},
        {"Ctrl+End", [](FollowingView& f) { f.key(Qt::Key_End, Qt::ControlModifier); }},
        {"Scroll Lock", [](FollowingView& f) { f.key(Qt::Key_ScrollLock); }},
        {"scroll bar to the end", scrollBar(QAbstractSlider::SliderToMaximum)},
        {"clear", [](FollowingView& f) { f.v.clearLog(); }},
    };
    for (const auto& [pauseName, pause] : pausers)
        for (const auto& [resumeName, resume] : resumers) {
            FollowingView f;
            pause(f);
            EXPECT_FALSE(f.v.following()) << pauseName;
            f.receive(2);
            EXPECT_FALSE(f.atEnd()) << pauseName;
            resume(f);
            EXPECT_TRUE(f.v.following()) << pauseName << ", then " << resumeName;
            f.receive(2);
            EXPECT_TRUE(f.atEnd()) << pauseName << ", then " << resumeName;
        }

    // A view that is not pausable (the filtered one) keeps following through all of it.
    FollowingView f;
    f.v.setPausable(false);
    for (const auto& [name, pause] : pausers) {
        pause(f);
        EXPECT_TRUE(f.v.following()) << name;
    }
}

TEST(LogView, ADropOfTheOldestLinesKeepsWhatTheReaderSeesSelectsAndFinds)
{
    FollowingView f;
    f.v.clearLog();
    f.v.setMaxLines(64); // drops blocks of 4
    for (int i = 0; i < 60; ++i) {
        append(f.v, ("Byte n=" + std::to_string(i)).c_str());
        f.v.followEnd();
    }
    f.v.setSearchPattern("n=3", true);
    QApplication::processEvents();
    // Reading back: line 30 at the top, lines 31 to 33 partly selected.
    f.v.setFollowing(false);
    f.v.verticalScrollBar()->setValue(30);
    f.v.setSelection({31, 5}, {33, 3});
    const QString selected = f.v.selectedText();

    f.receive(0);
    for (int i = 60; i < 80; ++i)
        append(f.v, ("Byte n=" + std::to_string(i)).c_str());
    QApplication::processEvents();
    const LogDocument& d = f.v.document();
    ASSERT_GT(d.droppedLines(), 12u);
    EXPECT_TRUE(d.lineText(0).starts_with("… vypuštěno ")) << d.lineText(0);
    // The cutter ends a line of runs with a space.
    EXPECT_EQ(d.lineText(static_cast<std::size_t>(f.v.firstVisibleLine())), "Byte n=30 ");
    EXPECT_EQ(f.v.selectedText(), selected);
    EXPECT_EQ(d.lineText(f.v.caret().line), "Byte n=33 ");
    LogSearch fresh;
    fresh.setPattern("n=3", true);
    fresh.update(d);
    EXPECT_EQ(f.v.search().count(), fresh.count());
    EXPECT_TRUE(f.v.findNext(true));
    EXPECT_EQ(f.v.selectedText(), "n=3");

    // Lines dropped under the reader: the view goes to the top, the note.
    f.v.setSelection({5, 0}, {6, 2});
    for (int i = 80; i < 200; ++i)
        append(f.v, ("Byte n=" + std::to_string(i)).c_str());
    QApplication::processEvents();
    EXPECT_FALSE(f.v.hasSelection());
    EXPECT_EQ(f.v.caret(), (TextPos{}));
    EXPECT_EQ(f.v.firstVisibleLine(), 0);

    // A view following the end keeps following it.
    f.v.setFollowing(true);
    f.receive(100);
    EXPECT_TRUE(f.atEnd());
    EXPECT_LE(d.lineCount(), 64u);
}

// The view paints only what changed (scrolled pixels, new lines, the caret's old and new
// place, a scroll bar whose handle or arrows moved) and keeps shaped lines: after each
// step, what is on the screen must equal what a full paint of the same state draws;
// where marked, that full paint must also equal the paint of a view that never painted
// before and holds the same lines (a shaped line kept too long shows its old text). Every full paint must also equal the same view's
// paint with every line shaped as text instead of drawn from the glyph tables.
TEST(LogView, TheScreenMatchesAFullPaintWhateverChanged)
{
    QApplication::setCursorFlashTime(0); // the caret stays on
    QWidget window;
    window.resize(520, 300);
    LogView v(&window);
    v.setGeometry(0, 0, 520, 8 * v.lineHeight() + 40);
    v.setFrameInterval(0);
    v.setPausable(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    v.setFocus();
    // Lines of every kind of text in turn: the first three are drawn from the glyph
    // tables, the others hold characters that need shaping (a combining mark, a script
    // the font lacks, right to left, a tab).
    const char* const texts[] = {
        "",
        " Jméno=Příliš žluťoučký kůň úpěl ďábelské ódy",
        " Jméno=… 25 °C ± 0,5 % [§ 3] \"ß\"",
        " Jméno=Cafe\u0301",
        " Jméno=\u4E2D\u6587",
        " Jméno=\u05E9\u05DC\u05D5\u05DD",
        " Jméno=a\tb",
    };
    int serial = 0;
    auto receive = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            const std::string line = "Long Komu=FE Odkud=01 Delka=0B UID=00 ID=02 Value=" + std::to_string(serial) +
                                     texts[serial % std::size(texts)] + " CRC=5A";
            ++serial;
            append(v, line.c_str());
            v.followEnd();
        }
    };
    // The button "Sledovat konec" lies over the viewport on the screen only: left out.
    auto withoutButton = [&](QImage image) {
        image = image.convertToFormat(QImage::Format_RGB32);
        const QWidget* button = v.findChild<QToolButton*>("SledovatKonecButton");
        if (button->isVisible()) {
            QPainter p(&image);
            p.fillRect(QRect(v.viewport()->mapFrom(&v, button->pos()), button->size()), Qt::black);
        }
        return image;
    };
    auto onScreen = [&] {
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        return withoutButton(shown.copy(QRect(v.viewport()->mapTo(&window, QPoint(0, 0)), v.viewport()->size())));
    };
    auto fullPaint = [&] { return withoutButton(v.viewport()->grab().toImage()); };
    // The vertical scroll bar as on the screen and as it paints itself.
    auto barOnScreen = [&] {
        const QWidget* bar = v.verticalScrollBar();
        if (!bar->isVisible())
            return QImage();
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        return shown.copy(QRect(bar->mapTo(&window, QPoint(0, 0)), bar->size())).convertToFormat(QImage::Format_RGB32);
    };
    auto barPainted = [&] {
        QWidget* bar = v.verticalScrollBar();
        return bar->isVisible() ? bar->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    };
    auto freshPaint = [&] {
        LogView twin;
        twin.setFocusPolicy(Qt::NoFocus); // no caret
        twin.resize(v.size());
        twin.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&twin));
        const LogDocument& d = v.document();
        for (std::size_t i = 0; i + 1 < d.lineCount(); ++i) {
            CutLine l;
            l.text = d.lineText(i);
            for (auto e : d.lineEntries(i))
                l.entries.push_back({LogDocument::endOf(e), LogDocument::attrOf(e)});
            twin.writeLine(l);
        }
        QApplication::processEvents();
        QApplication::processEvents(); // the scroll bars shown take room from the viewport
        twin.verticalScrollBar()->setValue(v.verticalScrollBar()->value());
        twin.horizontalScrollBar()->setValue(v.horizontalScrollBar()->value());
        return withoutButton(twin.viewport()->grab().toImage());
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        // Compared with a view that never painted: it holds whole lines and no selection.
        bool fresh;
    };
    const Step steps[] = {
        {"three lines", [&] { receive(3); }, true},
        {"lines that scroll the view", [&] { receive(20); }, true},
        {"one more line", [&] { receive(1); }, true},
        {"a page at once", [&] { receive(12); }, true},
        {"read back with the scroll bar",
         [&] { v.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); }, true},
        {"lines while paused", [&] { receive(5); }, true},
        {"typing into a line on the screen", [&] {
             mouse(v, QEvent::MouseButtonPress, cell(v, 2, 5), Qt::LeftButton);
             mouse(v, QEvent::MouseButtonRelease, cell(v, 2, 5), Qt::NoButton);
             QTest::keyClicks(&v, "xy");
         }, true},
        {"back to the end", [&] { QTest::keyClick(&v, Qt::Key_End); }, true},
        {"typing into the last line", [&] { QTest::keyClicks(&v, "ab"); }, false},
        {"lines after the edit", [&] { receive(2); }, true},
        {"scrolled right", [&] { v.horizontalScrollBar()->setValue(40); }, true},
        {"lines while scrolled right", [&] { receive(2); }, true},
        {"a selection", [&] { v.setSelection({5, 3}, {v.document().lineCount() - 2, 8}); }, false},
        {"cleared", [&] { v.clearLog(); }, true},
        {"lines after the clear", [&] { receive(4); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        // Pending paints reach the screen within a few turns of the event loop.
        QApplication::processEvents();
        (void)QTest::qWaitFor([&] { return onScreen() == fullPaint() && barOnScreen() == barPainted(); }, 2000);
        EXPECT_EQ(onScreen(), fullPaint()) << "after " << step.name;
        EXPECT_EQ(barOnScreen(), barPainted()) << "the scroll bar, after " << step.name;
        // Drawn from the glyph tables and shaped as text, the screen is the same.
        const std::uint64_t shapedBefore = v.shapedLinePaints();
        const QImage direct = fullPaint();
        if (&step == &steps[0]) {
            EXPECT_EQ(v.shapedLinePaints(), shapedBefore) << "every line drawn from the glyph tables";
        }
        v.setDirectGlyphs(false);
        EXPECT_EQ(fullPaint(), direct) << "shaped as text, after " << step.name;
        v.setDirectGlyphs(true);
        if (step.fresh) {
            v.clearFocus(); // no caret, as in the twin
            EXPECT_EQ(fullPaint(), freshPaint()) << "after " << step.name;
            window.activateWindow(); // the twin's window took it
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            v.setFocus();
        }
    }
    EXPECT_TRUE(v.hasFocus()); // so the caret was drawn and moved in every step
    EXPECT_GT(v.shapedLinePaints(), 0u); // the lines that need shaping were shaped
}
