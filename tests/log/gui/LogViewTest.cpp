#include "log/RunCutter.h"
#include "log/gui/LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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
