#pragma once
#include <QByteArray>
#include <QGroupBox>
#include <QString>

#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace lumo::controls {

class HexLineEdit;

// A byte string shown twice in a group box: as hex pairs ("41 00 42 ") in a blue line
// and as characters ("A.B") in a purple line, with the cursor and the selection kept in
// step. Both lines are read-only edits; the control itself turns keys into edits of the
// bytes: hex digits in the hex line (two digits make a byte), characters in the text
// line, Backspace and Delete, cut, copy and paste, Up and Down between the lines.
//
// Characters: the text line decodes the bytes as UTF-8, bytes below 0x20 shown as ".",
// each byte that is not part of a valid UTF-8 sequence as U+FFFD. One character of the
// text line thus covers one to four bytes. Its cursor and selection always stand on
// whole characters: a byte position inside a character shows at that character's start,
// a selection that ends inside one takes the whole character. Typing, pasting and
// copying in the text line use UTF-8 (typing "č" inserts C4 8D); Backspace and Delete
// there remove whole characters, in the hex line exactly the bytes selected there.
class THexLine : public QGroupBox {
    Q_OBJECT
public:
    static constexpr char kReplacementCharacter = '.';

    explicit THexLine(QWidget* parent = nullptr);
    ~THexLine() override;

    // The bytes shown.
    const QByteArray& Text() const { return m_data; }
    // New bytes: cursor to the start of both lines, no selection.
    void SetText(const QByteArray& value);
    // Redraws both lines from the bytes, the cursor at the cursor position.
    void RefreshLines();

    // Index of the byte at the cursor.
    int cursorPosition() const { return m_cursor; }
    QLineEdit* hexLine() const;
    QLineEdit* textLine() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class HexLineEdit;

    // Handlers of the two lines; true when the key is consumed.
    bool hexKeyPress(QKeyEvent* e);
    bool textKeyPress(QKeyEvent* e);
    void hexKeyUp(QKeyEvent* e);
    void textKeyUp(QKeyEvent* e);
    void hexMouseUp();
    void textMouseUp();
    void lineEntered();

    void typeHexDigit(int value);
    void typeText(const QString& text);
    bool hexBackspace();
    bool hexDelete();
    bool textBackspace();
    bool textDelete();
    // The clipboard, on bytes [start, start + length).
    void copyBytes(int start, int length) const;
    void cutBytes(int start, int length);
    void pasteBytes(int start, int length);

    // Removes up to `count` bytes from `at` (both clamped to the data).
    void removeBytes(int at, int count);
    void setCursor(int byteIndex);
    // Mirrors a byte selection into the text line, rounded out to whole characters.
    void selectInTextLine(int startByte, int length);
    void selectInHexLine(int startByte, int length);
    // The text line's selection (or its caret, length 0) in bytes.
    void textSelection(int& startByte, int& length) const;
    int hexSelectionStart() const;
    int hexSelectionLength() const;
    void layoutChildren();

    QByteArray m_data;
    int m_cursor = 0;
    // The text line's selection length in bytes, as the last handler mirrored it.
    int m_selLength = 0;

    // The text line's characters: UTF-16 index of the character each byte belongs to
    // (one more entry for the end), and the first byte of the character at each UTF-16
    // index (one more entry for the end).
    std::vector<int> m_unitOfByte;
    std::vector<int> m_byteOfUnit;

    QLabel* m_hexLabel = nullptr;
    HexLineEdit* m_hexLine = nullptr;
    QLabel* m_textLabel = nullptr;
    HexLineEdit* m_textLine = nullptr;
};

} // namespace lumo::controls
