#include "controls/THexLine.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo::controls {
namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

std::string hexOf(const QByteArray& data) { return data.toHex(' ').toUpper().toStdString(); }

class HexLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 200);
        line = new THexLine(&window);
        line->resize(580, line->sizeHint().height());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        hex = line->hexLine();
        text = line->textLine();
    }

    // Keys typed into a line: printable characters as they are, "\b" Backspace,
    // "\x7F" Delete, "<" Left, ">" Right, "^" Up, "v" Down.
    void type(QLineEdit* edit, const std::string& keys)
    {
        edit->setFocus();
        for (char k : keys) {
            switch (k) {
            case '\b': QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); break;
            case '\x7F': QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); break;
            case '<': QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left); break;
            case '>': QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); break;
            case '^': QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); break;
            case 'v': QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); break;
            default: QTest::keyClicks(QApplication::focusWidget(), QString(QChar(k))); break;
            }
        }
    }

    // A selection made with the mouse: the edit's selection, then the button's release.
    void mouseSelect(QLineEdit* edit, int start, int length)
    {
        edit->setFocus();
        edit->setSelection(start, length);
        QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
    }

    QWidget window;
    THexLine* line = nullptr;
    QLineEdit* hex = nullptr;
    QLineEdit* text = nullptr;
};

TEST_F(HexLineTest, ShowsBytesTwiceAndResetsTheCursorOnNewText)
{
    line->SetText(bytes({0x41, 0x00, 0x42}));
    EXPECT_EQ(hex->text(), "41 00 42 ");
    EXPECT_EQ(text->text(), "A.B");
    type(hex, ">>>>");
    EXPECT_EQ(line->cursorPosition(), 1);
    line->SetText(bytes({0x7A, 0x0D, 0x0A, 0x20}));
    EXPECT_EQ(text->text(), "z.. ");
    EXPECT_EQ(line->cursorPosition(), 0);
    EXPECT_EQ(hex->cursorPosition(), 0);
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_FALSE(hex->hasSelectedText());
    EXPECT_FALSE(text->hasSelectedText());
}

TEST_F(HexLineTest, TypingDigitsInTheHexLine)
{
    struct Case {
        QByteArray start;
        int caret; // in the hex line
        std::string keys;
        std::string result;
    };
    const Case cases[] = {
        {{}, 0, "AB", "AB"},
        {{}, 0, "AB1", "AB 10"},   // a further digit starts the next byte
        {{}, 0, "ab", "AB"},
        {bytes({0x41}), 1, "7", "47"}, // after the first digit: the low nibble
        {bytes({0x41, 0x42}), 3, "0F", "41 0F 42"},
        {bytes({0x41, 0x42}), 2, "C", "41 C0 42"}, // after a byte's second digit
        {bytes({0x41}), 0, "G", "41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        line->SetText(c.start);
        hex->setFocus();
        hex->setCursorPosition(c.caret);
        for (char k : c.keys)
            QTest::keyClicks(hex, QString(QChar(k)));
        EXPECT_EQ(hexOf(line->Text()), c.result);
    }
}

TEST_F(HexLineTest, BackspaceAndDelete)
{
    struct Case {
        const char* what;
        bool inHex;
        int caret; // in that line
        std::string keys;
        std::string result;
        int cursor;
    };
    const Case cases[] = {
        {"hex Backspace at the start", true, 0, "\b", "41 42 43", 0},
        {"hex Backspace after a byte", true, 3, "\b", "42 43", 0},
        {"hex Backspace mid-byte", true, 4, "\b", "41 43", 1},
        {"hex Delete at a byte", true, 3, "\x7F", "41 43", 1},
        {"hex Delete at the end", true, 9, "\x7F", "41 42 43", 3},
        {"text Backspace", false, 2, "\b", "41 43", 1},
        {"text Backspace at the start", false, 0, "\b", "41 42 43", 0},
        {"text Delete", false, 0, "\x7F\x7F", "43", 0},
        {"text Delete at the end", false, 3, "\x7F", "41 42 43", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->SetText("ABC");
        QLineEdit* edit = c.inHex ? hex : text;
        edit->setFocus();
        edit->setCursorPosition(c.caret);
        // The cursor position follows a click.
        QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
        edit->setCursorPosition(c.caret);
        type(edit, c.keys);
        EXPECT_EQ(hexOf(line->Text()), c.result);
        EXPECT_EQ(line->cursorPosition(), c.cursor);
    }
}

TEST_F(HexLineTest, MouseSelectionMirrorsAndDeletesExactlyThoseBytes)
{
    line->SetText("ABCDE");
    mouseSelect(hex, 3, 5); // "42 43"
    EXPECT_EQ(line->cursorPosition(), 1);
    EXPECT_EQ(text->selectionStart(), 1);
    EXPECT_EQ(text->selectedText(), "BC");
    QTest::keyClick(hex, Qt::Key_Delete);
    EXPECT_EQ(line->Text(), "ADE");

    mouseSelect(text, 1, 2); // "DE"
    EXPECT_EQ(hex->selectionStart(), 3);
    EXPECT_EQ(hex->selectedText(), "44 45 ");
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(line->Text(), "A");
    EXPECT_EQ(line->cursorPosition(), 1);
}

TEST_F(HexLineTest, KeyboardSelectionMirrors)
{
    line->SetText("ABCD");
    hex->setFocus();
    hex->setCursorPosition(3);
    QTest::keyClick(hex, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(text->selectedText(), "B"); // one hex character selects its byte
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(hex, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(text->selectedText(), "BC");

    text->setFocus();
    text->setCursorPosition(0);
    QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(hex->selectedText(), "41 42 ");
    QTest::keyClicks(text, "z"); // typing replaces the selection
    EXPECT_EQ(line->Text(), "zCD");
}

TEST_F(HexLineTest, UpAndDownBetweenTheLines)
{
    line->SetText("ABCD");
    struct Case {
        int cursor;
        int hexCaret;
    };
    for (const Case c : {Case{0, 0}, Case{2, 5}, Case{4, 11}}) {
        text->setFocus();
        text->setCursorPosition(c.cursor);
        QTest::keyRelease(text, Qt::Key_Right); // the cursor position follows navigation
        ASSERT_EQ(line->cursorPosition(), c.cursor);
        QTest::keyClick(text, Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), hex);
        EXPECT_EQ(hex->cursorPosition(), c.hexCaret) << c.cursor;
        EXPECT_FALSE(hex->hasSelectedText());
    }
    hex->setCursorPosition(6);
    QTest::keyClick(hex, Qt::Key_Left); // caret 5: byte 2
    QTest::keyClick(hex, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), text);
    EXPECT_EQ(text->cursorPosition(), 2);
    // Up in the hex line and Down in the text line stay where they are.
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), text);
}

TEST_F(HexLineTest, ClipboardCopyCutPaste)
{
    QClipboard* clip = QApplication::clipboard();
    line->SetText("Hello");
    mouseSelect(hex, 3, 6); // "65 6C "
    QTest::keyClick(hex, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), "el");
    QTest::keyClick(hex, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(line->Text(), "Hlo");
    EXPECT_EQ(line->cursorPosition(), 1);

    clip->setText(QString::fromUtf8("x\xC4\x8D"));
    text->setFocus();
    text->setCursorPosition(3);
    QTest::keyRelease(text, Qt::Key_End);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->Text(), QByteArray("Hlox\xC4\x8D"));
    EXPECT_EQ(line->cursorPosition(), 6);

    mouseSelect(text, 0, 2); // "Hl" replaced by the paste
    clip->setText("ab");
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->Text(), QByteArray("abox\xC4\x8D"));

    clip->clear();
    mouseSelect(hex, 0, 0);
    QTest::keyClick(hex, Qt::Key_C, Qt::ControlModifier); // nothing selected: no copy
    EXPECT_EQ(clip->text(), "");
}

// Multi-byte characters: one character of the text line for each UTF-8 sequence, one
// replacement character for each byte that belongs to none.
TEST_F(HexLineTest, Utf8CharactersInTheTextLine)
{
    const QByteArray data("A\xC4\x8D" "B\xFF\xF0\x9F\x98\x80" "C\xC4");
    line->SetText(data);
    EXPECT_EQ(text->text(), QString::fromUtf8("A\xC4\x8D" "B") + QChar(0xFFFD) +
                                QString::fromUtf8("\xF0\x9F\x98\x80" "C") + QChar(0xFFFD));

    // A byte inside a character selects the whole character in the text line.
    mouseSelect(hex, 6, 2); // the second byte of "č"
    EXPECT_EQ(text->selectedText(), QString::fromUtf8("\xC4\x8D"));
    mouseSelect(hex, 9, 3); // "B"
    EXPECT_EQ(text->selectedText(), "B");

    // Positions in the text line map to the bytes of whole characters.
    mouseSelect(text, 4, 2); // the emoji, two UTF-16 units
    EXPECT_EQ(line->cursorPosition(), 5);
    EXPECT_EQ(hex->selectedText(), "F0 9F 98 80 ");

    // Backspace and Delete in the text line take whole characters.
    text->setCursorPosition(2);
    QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, QPoint(5, text->height() / 2));
    text->setCursorPosition(2);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(line->Text(), QByteArray("AB\xFF\xF0\x9F\x98\x80" "C\xC4"));
    text->setCursorPosition(3);
    QTest::keyClick(text, Qt::Key_Delete);
    EXPECT_EQ(line->Text(), QByteArray("AB\xFF" "C\xC4"));

    // Typing a letter beyond ASCII inserts its UTF-8 bytes.
    text->setCursorPosition(0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xC5\x99"));
    QApplication::sendEvent(text, &press);
    EXPECT_EQ(hexOf(line->Text().left(3)), "C5 99 41");
    EXPECT_EQ(line->cursorPosition(), 2);
}

TEST_F(HexLineTest, EnteringALineClearsBothSelectionsAndWidthFollows)
{
    line->SetText("ABC");
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    QTest::keyClick(&other, Qt::Key_Tab); // a tab into an edit would select all of it
    hex->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(hex->hasSelectedText());
    EXPECT_FALSE(text->hasSelectedText());

    line->resize(400, line->height());
    EXPECT_EQ(hex->width(), 380);
    EXPECT_EQ(text->width(), 380);
}

} // namespace
} // namespace lumo::controls
