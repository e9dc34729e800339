/*
 * Keeps a byte array and shows it in two read-only line edits, one as hex pairs and one as decoded
 * characters. HexLineEdit hands key presses, key releases, left mouse releases and focus-in to the
 * owning control. The press handlers edit the bytes and call RefreshLines, which rebuilds both
 * texts and two index maps between bytes and UTF-16 units. The release handlers read the edit's
 * own caret or selection, turn it into the byte cursor and selection length, and mirror that into
 * the other line. In the hex line byte i takes characters 3i to 3i + 2, its two digits and a
 * space.
 */
#include "controls/THexLine.h"

#include "base/HexText.h"
#include "base/Utf8Text.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <string>
#include <string_view>

namespace lumo::controls {

namespace {

// The left and right inset of the labels and the lines in layoutChildren.
constexpr int kMargin = 10;

// After these keys the cursor is taken from the line even when nothing is selected.
bool isNavigationKey(int key)
{
    return key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Right;
}

// Used in event() so that copy, cut and paste reach keyPressEvent rather than the edit's
// shortcuts.
bool isClipboardKey(QKeyEvent* e)
{
    return e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste);
}

// A fixed-pitch font in 12 points; the first family found among the three is used.
QFont lineFont()
{
    QFont f;
    f.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSize(12);
    return f;
}

} // namespace

// One of the two lines: a read-only edit whose keys, mouse releases and focus go to the
// control first.
class HexLineEdit final : public QLineEdit {
public:
    // m_hex chooses which set of owner handlers this edit calls.
    HexLineEdit(THexLine* owner, bool hex) : QLineEdit(owner), m_owner(owner), m_hex(hex) {}

protected:
    // Accepting ShortcutOverride makes Qt deliver the key as an ordinary key press, so
    // keyPressEvent sees it.
    bool event(QEvent* e) override
    {
        // Read-only edits let cut and paste go to shortcuts; here the control takes them.
        if (e->type() == QEvent::ShortcutOverride && isClipboardKey(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
    // The owner goes first; when it consumes the key the base edit never sees it, otherwise the
    // base edit moves its caret and selection.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_hex ? m_owner->hexKeyPress(e) : m_owner->textKeyPress(e)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    // The base edit runs first, so the owner reads the caret and selection this key produced.
    void keyReleaseEvent(QKeyEvent* e) override
    {
        QLineEdit::keyReleaseEvent(e);
        m_hex ? m_owner->hexKeyUp(e) : m_owner->textKeyUp(e);
    }
    // Runs after the base edit has finished a drag selection; only the left button is mirrored.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton)
            m_hex ? m_owner->hexMouseUp() : m_owner->textMouseUp();
    }
    // Entering either line drops both selections through lineEntered.
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        m_owner->lineEntered();
    }

private:
    THexLine* m_owner;
    bool m_hex;
};

THexLine::THexLine(QWidget* parent) : QGroupBox(parent)
{
    // The group box takes no focus, so focus goes to the two lines.
    setFocusPolicy(Qt::NoFocus);
    resize(200, 150);

    m_hexLabel = new QLabel(QStringLiteral("Hex"), this);
    m_hexLabel->setObjectName("HexLabel");
    m_hexLine = new HexLineEdit(this, true);
    m_hexLine->setObjectName("HexLine");
    m_textLabel = new QLabel(QStringLiteral("Text"), this);
    m_textLabel->setObjectName("TextLabel");
    m_textLine = new HexLineEdit(this, false);
    m_textLine->setObjectName("TextLine");

    const QFont font = lineFont();
    // Blue text for the hex line, purple for the text line; both stay read-only, so every change
    // goes through the handlers.
    for (auto [line, colour] : {std::pair{m_hexLine, QColor(0x00, 0x00, 0xFF)}, std::pair{m_textLine, QColor(0x80, 0x00, 0x80)}}) {
        line->setFont(font);
        line->setReadOnly(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Text, colour);
        line->setPalette(pal);
    }
    layoutChildren();
    // Only the height follows sizeHint; the width stays the 200 set above.
    resize(width(), sizeHint().height());
    // Even with no bytes this fills both maps with their end entries, which textSelection indexes.
    RefreshLines();
}

THexLine::~THexLine() = default;

QLineEdit* THexLine::hexLine() const { return m_hexLine; }
QLineEdit* THexLine::textLine() const { return m_textLine; }

QSize THexLine::sizeHint() const
{
    const int labelHeight = m_hexLabel->sizeHint().height();
    const int lineHeight = m_hexLine->sizeHint().height();
    const int textTop = (labelHeight + 10) + lineHeight + 10 + labelHeight + 5;
    return {200, textTop + lineHeight + 30};
}

// The minimum keeps the full height but lets the width shrink to 60.
QSize THexLine::minimumSizeHint() const { return {60, sizeHint().height()}; }

void THexLine::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // The lines are laid out again so they follow the new width.
    layoutChildren();
}

void THexLine::layoutChildren()
{
    const int labelHeight = m_hexLabel->sizeHint().height();
    const int lineHeight = m_hexLine->sizeHint().height();
    // Both lines span the width less both margins, never below zero.
    const int lineWidth = std::max(0, width() - 2 * kMargin);
    m_hexLabel->setGeometry(kMargin, 5, m_hexLabel->sizeHint().width(), labelHeight);
    const int hexTop = labelHeight + 10;
    m_hexLine->setGeometry(kMargin, hexTop, lineWidth, lineHeight);
    const int textLabelTop = hexTop + lineHeight + 10;
    m_textLabel->setGeometry(kMargin, textLabelTop, m_textLabel->sizeHint().width(), labelHeight);
    m_textLine->setGeometry(kMargin, textLabelTop + labelHeight + 5, lineWidth, lineHeight);
}

void THexLine::SetText(const QByteArray& value)
{
    m_data = value;
    // Resetting the cursor here puts the caret at the start of both lines.
    m_cursor = 0;
    RefreshLines();
}

void THexLine::RefreshLines()
{
    // Callers may have removed bytes after the cursor was set, so it is clamped again.
    m_cursor = std::clamp(m_cursor, 0, static_cast<int>(m_data.size()));
    std::string hex;
    // Each byte gives three characters: two digits and a trailing space.
    hex.reserve(static_cast<std::size_t>(m_data.size()) * 3);
    for (char b : m_data) {
        base::appendHex2(hex, static_cast<std::uint8_t>(b));
        hex.push_back(' ');
    }
    m_hexLine->setText(QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size())));
    m_hexLine->setCursorPosition(3 * m_cursor);

    const int n = static_cast<int>(m_data.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_data.constData());
    const std::string_view data(m_data.constData(), static_cast<std::size_t>(n));
    QString text;
    // For bytes 41 C4 8D 42 the loop shows "AčB" and builds m_unitOfByte [0,1,1,2,3] and
    // m_byteOfUnit [0,1,3,4].
    m_unitOfByte.assign(static_cast<std::size_t>(n) + 1, 0);
    m_byteOfUnit.clear();
    for (int b = 0; b < n;) {
        char32_t cp = bytes[b];
        int length = 1;
        // Bytes below 0x20 take one byte and show the replacement character; bytes 0x20 to 0x7F
        // show as themselves.
        if (bytes[b] < 0x20) {
            cp = static_cast<unsigned char>(kReplacementCharacter);
        } else if (bytes[b] >= 0x80) {
            length = static_cast<int>(base::utf8SequenceLength(data, static_cast<std::size_t>(b)));
            // A length of zero marks a byte that starts no valid sequence; only that one byte
            // becomes U+FFFD.
            if (length == 0) {
                length = 1;
                cp = 0xFFFD;
            } else {
                cp = base::utf8CodePoint(data, static_cast<std::size_t>(b), static_cast<std::size_t>(length));
            }
        }
        // The unit index is read before appending, so it is where this character starts.
        const int unit = static_cast<int>(text.size());
        if (QChar::requiresSurrogates(cp)) {
            text.append(QChar(QChar::highSurrogate(cp)));
            text.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            text.append(QChar(static_cast<char16_t>(cp)));
        }
        for (int k = 0; k < length; ++k)
            m_unitOfByte[static_cast<std::size_t>(b + k)] = unit;
        // A surrogate pair adds two units, and both map to the character's first byte.
        while (static_cast<int>(m_byteOfUnit.size()) < text.size())
            m_byteOfUnit.push_back(b);
        b += length;
    }
    // The end entries let a caret after the last character map to n and back.
    m_unitOfByte[static_cast<std::size_t>(n)] = static_cast<int>(text.size());
    m_byteOfUnit.push_back(n);
    m_textLine->setText(text);
    // The text caret stands at the start of the character holding the cursor byte.
    m_textLine->setCursorPosition(m_unitOfByte[static_cast<std::size_t>(m_cursor)]);
    // setText has just replaced both texts, so no selection is left to mirror.
    m_selLength = 0;
}

// --- positions ---

int THexLine::hexSelectionStart() const
{
    // With no selection the caret stands in for the start, both counted in hex-line characters.
    return m_hexLine->hasSelectedText() ? m_hexLine->selectionStart() : m_hexLine->cursorPosition();
}

int THexLine::hexSelectionLength() const { return m_hexLine->selectionLength(); }

void THexLine::textSelection(int& startByte, int& length) const
{
    // units is the text length in UTF-16 units; the last entry of m_byteOfUnit belongs to the end
    // position.
    const int units = static_cast<int>(m_byteOfUnit.size()) - 1;
    const bool any = m_textLine->hasSelectedText();
    const int start = std::clamp(any ? m_textLine->selectionStart() : m_textLine->cursorPosition(), 0, units);
    const int end = any ? std::clamp(m_textLine->selectionEnd(), start, units) : start;
    // Example with "AčB": units 1..2 selected give startByte 1 and length 3 - 1 = 2.
    startByte = m_byteOfUnit[static_cast<std::size_t>(start)];
    length = m_byteOfUnit[static_cast<std::size_t>(end)] - startByte;
}

// A start byte inside a character rounds down to that character's first unit.
void THexLine::selectInTextLine(int startByte, int length)
{
    const int n = static_cast<int>(m_data.size());
    startByte = std::clamp(startByte, 0, n);
    int endByte = std::clamp(startByte + std::max(0, length), startByte, n);
    const int startUnit = m_unitOfByte[static_cast<std::size_t>(startByte)];
    // A selection ending inside a character takes the whole character.
    while (endByte < n && endByte > 0 &&
           m_unitOfByte[static_cast<std::size_t>(endByte)] == m_unitOfByte[static_cast<std::size_t>(endByte - 1)])
        ++endByte;
    const int endUnit = m_unitOfByte[static_cast<std::size_t>(endByte)];
    if (endUnit > startUnit)
        m_textLine->setSelection(startUnit, endUnit - startUnit);
    else
        m_textLine->setCursorPosition(startUnit);
}

// Three characters per byte, so a selection covers whole pairs and their spaces.
void THexLine::selectInHexLine(int startByte, int length)
{
    const int n = static_cast<int>(m_data.size());
    startByte = std::clamp(startByte, 0, n);
    length = std::clamp(length, 0, n - startByte);
    if (length > 0)
        m_hexLine->setSelection(3 * startByte, 3 * length);
    else
        m_hexLine->setCursorPosition(3 * startByte);
}

void THexLine::setCursor(int byteIndex) { m_cursor = std::clamp(byteIndex, 0, static_cast<int>(m_data.size())); }

// Clamping lets callers pass a stale or oversized count.
void THexLine::removeBytes(int at, int count)
{
    const int n = static_cast<int>(m_data.size());
    at = std::clamp(at, 0, n);
    count = std::clamp(count, 0, n - at);
    m_data.remove(at, count);
}

// --- the hex line ---

bool THexLine::hexKeyPress(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return hexBackspace();
    case Qt::Key_Delete: return hexDelete();
    // Up is consumed and does nothing, as the hex line is the upper line.
    case Qt::Key_Up: return true;
    case Qt::Key_Down:
        // When the text line gains focus, lineEntered drops both selections before the caret is
        // placed on the character of the cursor byte.
        m_textLine->setFocus();
        m_textLine->setCursorPosition(m_unitOfByte[static_cast<std::size_t>(m_cursor)]);
        return true;
    default: break;
    }
    // Copy, cut and paste use the byte selection last mirrored, not the hex line's selection.
    if (e->matches(QKeySequence::Copy)) {
        copyBytes(m_cursor, m_selLength);
        return true;
    }
    if (e->matches(QKeySequence::Cut)) {
        cutBytes(m_cursor, m_selLength);
        return true;
    }
    if (e->matches(QKeySequence::Paste)) {
        pasteBytes(m_cursor, m_selLength);
        return true;
    }
    // Only a single unmodified hex digit is typed; any other key returns false and goes to the
    // base edit.
    const QString t = e->text();
    if (t.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int v = t[0].unicode() < 0x80 ? base::hexDigitValue(static_cast<char>(t[0].unicode())) : -1;
        if (v >= 0) {
            typeHexDigit(v);
            return true;
        }
    }
    return false;
}

// Caret positions map to bytes by (s + 1) / 3: 0 and 1 give byte 0, 2 and 3 give byte 1. Lengths
// round up, so 4 selected characters ("41 0") give 2 bytes.
void THexLine::hexKeyUp(QKeyEvent* e)
{
    const int length = hexSelectionLength();
    // A key that selects without moving (Ctrl+A) also makes the selection's first byte
    // the cursor position. Any other key only clears the text line's selection.
    if (isNavigationKey(e->key()) || length > 0) {
        // A key that neither navigates nor selects keeps the old cursor.
        setCursor((hexSelectionStart() + 1) / 3);
        m_selLength = (length + 2) / 3;
        selectInTextLine(m_cursor, m_selLength);
    } else {
        m_selLength = 0;
        m_textLine->deselect();
    }
}

// Lengths here round by (length + 1) / 3: 4 characters give 1 byte, 5 give 2.
void THexLine::hexMouseUp()
{
    setCursor((hexSelectionStart() + 1) / 3);
    m_selLength = (hexSelectionLength() + 1) / 3;
    selectInTextLine(m_cursor, m_selLength);
}

// Typing A at byte c inserts A0 and puts the caret between its digits at 3c + 1; typing 5 then
// finds s % 3 == 1, makes the byte A5 and moves the cursor to c + 1.
void THexLine::typeHexDigit(int value)
{
    const int s = hexSelectionStart();
    setCursor((s + 1) / 3);
    if (m_selLength > 0)
        removeBytes(m_cursor, m_selLength);
    // After the first digit of a byte the digit completes that byte.
    if (s % 3 == 1 && m_cursor < m_data.size()) {
        auto& b = reinterpret_cast<unsigned char&>(m_data[m_cursor]);
        b = static_cast<unsigned char>((b & 0xF0) | value);
        ++m_cursor;
        RefreshLines();
        return;
    }
    m_data.insert(m_cursor, static_cast<char>(value * 16));
    RefreshLines();
    // Set after RefreshLines, which placed the caret at 3 x m_cursor.
    m_hexLine->setCursorPosition(3 * m_cursor + 1);
}

bool THexLine::hexBackspace()
{
    if (m_data.isEmpty() || (m_cursor <= 0 && m_selLength <= 0))
        return false;
    // The caret rounds up: positions 1, 2 and 3 all give 1, so the key removes byte 0.
    const int at = std::min((hexSelectionStart() + 2) / 3, static_cast<int>(m_data.size()));
    if (m_selLength > 0) {
        removeBytes(at, m_selLength);
        setCursor(at);
    } else {
        if (at == 0)
            return false;
        removeBytes(at - 1, 1);
        setCursor(at - 1);
    }
    RefreshLines();
    return true;
}

bool THexLine::hexDelete()
{
    // With the cursor at the end there is nothing to delete; the key goes to the base edit.
    if (m_cursor >= m_data.size())
        return false;
    // The caret rounds to the nearest byte start: 1 gives byte 0, 2 gives byte 1.
    const int at = (hexSelectionStart() + 1) / 3;
    if (at >= m_data.size())
        return false;
    removeBytes(at, m_selLength > 0 ? m_selLength : 1);
    setCursor(at);
    RefreshLines();
    return true;
}

// --- the text line ---

bool THexLine::textKeyPress(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return textBackspace();
    case Qt::Key_Delete: return textDelete();
    case Qt::Key_Up:
        m_hexLine->setFocus();
        // The caret goes after the second digit of the byte before the cursor, a position that
        // maps back to the same byte; at byte 0 it goes to 0.
        m_hexLine->setCursorPosition(m_cursor > 0 ? 3 * m_cursor - 1 : 0);
        return true;
    case Qt::Key_Down: return true;
    default: break;
    }
    // Unlike the hex line, the text line reads its selection afresh for each key.
    int start = 0;
    int length = 0;
    textSelection(start, length);
    if (e->matches(QKeySequence::Copy)) {
        copyBytes(start, length);
        return true;
    }
    if (e->matches(QKeySequence::Cut)) {
        cutBytes(start, length);
        return true;
    }
    if (e->matches(QKeySequence::Paste)) {
        pasteBytes(start, length);
        return true;
    }
    // Any printable, non-DEL text without Ctrl, Alt or Meta is typed as UTF-8.
    const QString t = e->text();
    if (!t.isEmpty() && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        typeText(t);
        return true;
    }
    return false;
}

// m_selLength is updated on every release; a key that neither navigates nor selects only clears
// the hex selection.
void THexLine::textKeyUp(QKeyEvent* e)
{
    int start = 0;
    int length = 0;
    textSelection(start, length);
    m_selLength = length;
    if (isNavigationKey(e->key()) || length > 0) {
        setCursor(start);
        selectInHexLine(m_cursor, m_selLength);
    } else {
        m_hexLine->deselect();
    }
}

void THexLine::textMouseUp()
{
    int start = 0;
    int length = 0;
    textSelection(start, length);
    setCursor(start);
    m_selLength = length;
    selectInHexLine(m_cursor, m_selLength);
}

// Example with "AčB" and č selected: typing A removes bytes 1 and 2, inserts 41 and leaves the
// cursor at byte 2.
void THexLine::typeText(const QString& text)
{
    int start = 0;
    int length = 0;
    textSelection(start, length);
    setCursor(start);
    if (length > 0)
        removeBytes(start, length);
    const QByteArray bytes = text.toUtf8();
    m_data.insert(m_cursor, bytes);
    m_cursor += static_cast<int>(bytes.size());
    RefreshLines();
}

// start always comes from m_byteOfUnit, so it is the first byte of a character.
bool THexLine::textBackspace()
{
    int start = 0;
    int length = 0;
    textSelection(start, length);
    if (m_data.isEmpty() || (start == 0 && length == 0))
        return false;
    if (length > 0) {
        removeBytes(start, length);
        setCursor(start);
    } else {
        // The whole character before the cursor.
        const int unit = m_unitOfByte[static_cast<std::size_t>(start)];
        const int previous = m_byteOfUnit[static_cast<std::size_t>(unit - 1)];
        removeBytes(previous, start - previous);
        setCursor(previous);
    }
    RefreshLines();
    return true;
}

bool THexLine::textDelete()
{
    int start = 0;
    int length = 0;
    textSelection(start, length);
    const int n = static_cast<int>(m_data.size());
    if (start >= n)
        return false;
    if (length == 0) {
        // The whole character at the cursor.
        int end = start + 1;
        while (end < n && m_unitOfByte[static_cast<std::size_t>(end)] == m_unitOfByte[static_cast<std::size_t>(start)])
            ++end;
        length = end - start;
    }
    removeBytes(start, length);
    setCursor(start);
    RefreshLines();
    return true;
}

// --- clipboard ---

void THexLine::copyBytes(int start, int length) const
{
    const int n = static_cast<int>(m_data.size());
    start = std::clamp(start, 0, n);
    length = std::clamp(length, 0, n - start);
    if (length == 0)
        return;
    // The bytes go to the clipboard decoded as UTF-8 text, not as hex.
    QApplication::clipboard()->setText(QString::fromUtf8(m_data.mid(start, length)));
}

void THexLine::cutBytes(int start, int length)
{
    copyBytes(start, length);
    removeBytes(start, length);
    // The cursor moves to start and both lines are redrawn even when nothing was copied.
    setCursor(start);
    RefreshLines();
}

void THexLine::pasteBytes(int start, int length)
{
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard leaves the bytes, the cursor and the selection as they were.
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    if (length > 0)
        removeBytes(start, length);
    setCursor(start);
    // The pasted text is inserted as UTF-8 in place of the selection, and the cursor ends after
    // it.
    m_data.insert(m_cursor, bytes);
    m_cursor += static_cast<int>(bytes.size());
    RefreshLines();
}

void THexLine::lineEntered()
{
    m_hexLine->deselect();
    m_textLine->deselect();
    // This keeps a stale byte selection from reaching the hex line's copy, cut and paste.
    m_selLength = 0;
}

} // namespace lumo::controls
