#pragma once
#include "log/LogDocument.h"
#include "log/LogSearch.h"
#include "log/LogSink.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPointF>
#include <QStaticText>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QToolButton;

namespace lumo::log {

// One of the two log views of the main window (Vypis, Filtred): an editable text view
// that stores its lines and coloured runs compactly (LogDocument) and paints only the
// visible lines. As a LogSink it receives the lines AppendLogLine routes to it.
//
// A growing log is painted by what changed: the viewport's pixels are scrolled by the
// lines the view moved, and only the rows that are new (the lines appended, the caret's
// old and new place) are drawn. A line is drawn glyph by glyph from per-font tables of
// the characters seen (the log's font is monospaced and its text mostly Latin), with no
// shaping; a line with a character the tables cannot place is shaped as text, its runs
// kept in a small cache, so that a full repaint (scrolling back, a selection) does not
// shape them again.
// Anything but appending (an edit, a clear, dropped lines) changes the document's
// revision() or shortens it, and the whole view is painted anew.
//
// Editing: click, drag, Shift+arrows and double-click select; typing, Enter, Backspace,
// Delete, Ctrl+X/Ctrl+V edit; Ctrl+A selects all. Ctrl+C (exactly Ctrl) first emits
// copyLogRequested and then, as for any copy key, copies the selection when there is
// one: the key is not consumed by the log copy.
class LogView : public QAbstractScrollArea, public LogSink {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    const LogDocument& document() const { return m_doc; }
    // The log's ceiling of lines (0: none) and where dropped lines are (see LogDocument).
    // Across a drop the caret, the selection, the matches and the lines in view stay on
    // their lines; what was on a dropped line goes to the top.
    void setMaxLines(std::size_t lines) { m_doc.setMaxLines(lines); }
    void setDroppedPlace(std::string place) { m_doc.setDroppedPlace(std::move(place)); }

    // LogSink
    void writeLine(const CutLine& line) override;
    void clearLog() override;

    TextPos caret() const { return m_caret; }
    // Moves the caret; with keepSelection the selection stays where it is.
    void setCaret(TextPos p, bool keepSelection = false);
    // The caret onto the line after the last one (the empty line under construction),
    // scrolled into view; the selection stays.
    void moveCaretToEnd();
    // The same for a log that grows while receiving: the caret moves at once, the view
    // follows it at its next refresh. Nothing while the view is paused (see below).
    void followEnd();

    // Pausing. A view that follows a growing log (setPausable) stops following when the
    // user reads back: scrolls up (wheel, scroll bar), moves the caret up or left (Up,
    // Page Up, Home, Left) or clicks into it. While paused, followEnd does nothing, new
    // lines are still written and counted, and the button "Sledovat konec" in the view's
    // lower right corner shows how many came. The button, End, Ctrl+End and Scroll Lock
    // resume following (Scroll Lock also pauses); a clear resumes too.
    void setPausable(bool on);
    bool pausable() const { return m_pausable; }
    bool following() const { return m_following; }
    // Resuming puts the caret onto the end (the selection stays) and the end into view.
    void setFollowing(bool on);
    // Lines written since the view was paused.
    std::uint64_t linesWhilePaused() const { return m_linesWhilePaused; }

    // Searching. Every match of the pattern is highlighted; the matches follow the log as
    // it grows. An empty pattern ends the search.
    void setSearchPattern(const std::string& text, bool matchCase);
    const LogSearch& search() const { return m_search; }
    // Selects the next (or previous) match after the selection or the caret, wrapping
    // round, and scrolls it into view; a view that follows the end is paused, so that the
    // next message does not take the match away. False when nothing matches. With
    // fromSelectionStart a forward search may find the selected match again (the text
    // grew while being typed).
    bool findNext(bool forward, bool fromSelectionStart = false);
    // The index of the match that is selected, if the selection is exactly one.
    std::optional<std::size_t> selectedMatch() const;

    bool hasSelection() const { return m_selStart != m_selEnd; }
    void setSelection(TextPos anchor, TextPos caret);
    void selectAll();
    void clearSelection();
    // The selected text, lines joined by '\n' (read by the tools).
    QString selectedText() const;
    // Copies the selection to the clipboard as plain text; nothing without a selection.
    void copySelection() const;

    // A growing log is refreshed (scroll range, painting) at most once in this many
    // milliseconds; 0: at every turn of the event loop. A flood (lines arriving faster
    // than kFloodLinesPerSecond since the last refresh) is refreshed at most once in
    // kFloodFrameMs: it cannot be read as it runs, looks the same at 10 frames a second,
    // and painting it is most of what receiving a busy bus costs. A bus of a few devices
    // talking steadily (tens of lines a second) is such a flood; a line now and then
    // shows within kDefaultFrameMs.
    static constexpr int kDefaultFrameMs = 40;
    static constexpr int kFloodFrameMs = 100;
    static constexpr int kFloodLinesPerSecond = 20;
    void setFrameInterval(int ms) { m_frameMs = m_nextFrameMs = ms; }

    // Lines of characters the log's font has, left to right, are drawn glyph by glyph at
    // advances looked up once per character (the default); off, every line is shaped as
    // text. The two draw the same pixels.
    void setDirectGlyphs(bool on);
    // Lines painted shaped as text since the view was made (each paint of one counts).
    std::uint64_t shapedLinePaints() const { return m_shapedLinePaints; }

    int firstVisibleLine() const;
    int lineHeight() const { return m_lineHeight; }
    qreal charWidth() const { return m_charWidth; }

signals:
    // Ctrl+C with exactly the Ctrl modifier, before the view's own copy.
    void copyLogRequested();
    void followingChanged(bool following);
    // The number of matches or the selected match changed.
    void searchUpdated();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    void scheduleRefresh();
    void updateScrollBars();
    void ensureCaretVisible();
    int visibleLines() const;
    TextPos posAt(const QPoint& viewportPoint) const;
    qreal xOfColumn(std::size_t line, std::size_t column) const;
    TextPos nextCharPos(TextPos p) const;
    TextPos prevCharPos(TextPos p) const;
    TextPos verticalMove(TextPos p, long lines) const;
    void moveTo(TextPos p, bool extend);
    void insertAtCaret(const std::string& text);
    bool deleteSelection();
    void restartBlink();
    // A line's runs, shaped: where each starts (in characters from the line's start), how
    // wide it is (in characters), its font (index into m_fonts) and colour.
    struct ShapedRun {
        std::size_t chars = 0;
        std::size_t width = 0;
        std::uint8_t font = 0;
        QRgb colour = 0;
        QStaticText text;
    };
    struct ShapedLine {
        std::size_t line = SIZE_MAX; // SIZE_MAX: empty slot
        std::uint64_t epoch = 0;
        std::uint64_t revision = 0; // the document's
        std::vector<ShapedRun> runs;
    };
    const ShapedLine& shaped(std::size_t line);
    void paintLine(QPainter& p, std::size_t line, qreal y, qreal x0, bool selectedPass);
    // Draws the line from the glyph tables; false (nothing drawn) when one of its
    // characters is not in them.
    bool paintLineDirect(QPainter& p, std::size_t line, qreal y, qreal x0, bool selectedPass);
    // Schedules painting of the whole viewport.
    void updateAll();
    // Schedules painting of document lines [first, last] where they are on the viewport.
    void updateLines(std::size_t first, std::size_t last);
    QRect caretRect(TextPos pos) const;
    // After a refresh: what changed since the last one is scheduled for painting.
    void updateChanged();
    void onScrollAction(int action);
    void updateFollowButton();
    void syncSearch();
    void linesDropped();

    LogDocument m_doc;
    std::uint64_t m_shiftSeen = 0; // m_doc.shift() that the positions below are for
    TextPos m_caret;
    TextPos m_anchor;   // the fixed end of a selection being made
    TextPos m_selStart; // selection [start, end), empty when equal
    TextPos m_selEnd;
    long m_desiredChars = -1; // column kept by Up/Down, in characters
    bool m_dragging = false;

    std::array<QFont, 4> m_fonts; // plain, bold, italic, bold italic
    std::array<qreal, 4> m_fontAscent{};
    qreal m_charWidth = 8;
    int m_lineHeight = 16;
    int m_ascent = 12;

    bool m_refreshPending = false;
    // The caret moved to the end; the next refresh scrolls it into view.
    bool m_followCaret = false;
    // Since the last refresh; refreshes of a growing log come at most every m_frameMs.
    QElapsedTimer m_sinceRefresh;
    int m_frameMs = kDefaultFrameMs;
    // The interval the next refresh keeps, and the lines written since the last one.
    int m_nextFrameMs = kDefaultFrameMs;
    long m_linesSinceRefresh = 0;
    int m_blinkTimer = 0;
    bool m_caretOn = true;

    bool m_pausable = false;
    bool m_following = true;
    std::uint64_t m_linesWhilePaused = 0;
    QToolButton* m_followButton = nullptr; // "Sledovat konec", shown while paused

    LogSearch m_search;
    std::size_t m_reportedMatches = 0;

    // What the last refresh left on the screen: the document's line count and revision,
    // and where the caret is drawn by the paint that is due (a refresh or a blink asks
    // for its old and new place, updateAll for everything; the caret moves elsewhere only
    // with one of them, or by followEnd before a refresh). Shaped lines hold for one
    // revision of the document and one m_epoch, which moves when it got shorter.
    std::size_t m_shownLines = 0;
    std::uint64_t m_shownRevision = 0;
    TextPos m_shownCaret;
    std::uint64_t m_epoch = 0;
    // Shaped lines, by line index modulo its size; the line under construction (the
    // last) is never kept.
    std::vector<ShapedLine> m_shapedCache;
    ShapedLine m_shapedLast;

    // Glyphs and advances of the characters seen, per font (see setDirectGlyphs), and the
    // scratch a line is laid out in before it is drawn.
    class GlyphTable;
    std::array<std::unique_ptr<GlyphTable>, 4> m_glyphTables;
    bool m_directGlyphs = true;
    std::uint64_t m_shapedLinePaints = 0;
    struct DirectRun {
        std::size_t first = 0; // into m_directGlyphIndexes
        std::size_t count = 0;
        std::uint8_t font = 0;
        QRgb colour = 0;
    };
    std::vector<DirectRun> m_directRuns;
    std::vector<std::uint32_t> m_directGlyphIndexes;
    std::vector<QPointF> m_directPositions;
};

} // namespace lumo::log
