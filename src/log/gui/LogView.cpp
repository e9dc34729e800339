/*
 * Draws a LogDocument as rows of fixed-width columns in a scrolling viewport and lets the user
 * move a caret, select, search and edit it. Lines arrive through writeLine, which only counts them
 * and schedules a refresh, at most once a frame and less often during a flood. The refresh then
 * updates the scroll bars, follows the end when asked and repaints only what changed, judged by
 * the document's revision, its line count and an epoch raised whenever cached line indexes go
 * stale. Painting first tries placing glyphs straight from per-font tables and falls back to
 * shaped QStaticText runs cached per line. Following the end pauses while the user reads back, and
 * a floating button resumes it.
 */
#include "log/gui/LogView.h"

#include "base/Utf8Text.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace lumo::log {

namespace {

constexpr int kMargin = 2; // px left of the text
// Shaped lines kept; a screen holds some 60 to 80 lines, a selection pass paints each twice.
constexpr std::size_t kShapedLines = 256;

// A scroll bar that repaints only when what it shows changes: a long log growing by a
// few lines moves its range and value at every refresh while the handle stays on the
// same pixels. While held, changes are only noted: a refresh sets the range before the
// value, and the arrow at the end would be drawn enabled for the moment between.
class LogScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Holds nest: each hold needs its own release, and only the last release can repaint.
    void hold() { ++m_held; }
    void release()
    {
        // A change noted while held is applied once after the last release, as a value change, and
        // compared with what was last painted.
        if (m_held > 0 && --m_held == 0 && m_changed) {
            m_changed = false;
            repaintIfMoved(SliderValueChange);
        }
    }

protected:
    void sliderChange(SliderChange change) override
    {
        // Orientation changes are never held back and always reach QScrollBar, see repaintIfMoved.
        if (m_held > 0 && change != SliderOrientationChange) {
            m_changed = true;
            return;
        }
        repaintIfMoved(change);
    }
    void paintEvent(QPaintEvent* e) override
    {
        // What is painted is remembered, so later changes can be compared against it.
        m_shown = shown();
        QScrollBar::paintEvent(e);
    }

private:
    struct Shown {
        QRect handle;
        // Bit 1 means not at the minimum, bit 2 not at the maximum; -1 matches no computed value,
        // so the first change after construction always repaints.
        int ends = -1; // the arrows are drawn disabled at either end
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The handle's rectangle as the style lays it out for the current range and value.
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                (value() > minimum() ? 1 : 0) | (value() < maximum() ? 2 : 0)};
    }
    void repaintIfMoved(SliderChange change)
    {
        const Shown now = shown();
        // QScrollBar::sliderChange, which asks for the repaint, is called only when the handle's
        // rectangle or the end bits differ; a range growing from 0..10000 to 0..10001 with the
        // value following it usually leaves the handle on the same pixels and costs nothing.
        if (change == SliderOrientationChange || !(now == m_shown)) {
            m_shown = now;
            QScrollBar::sliderChange(change);
        }
    }

    Shown m_shown;
    int m_held = 0;
    bool m_changed = false;
};

QFont logFont()
{
    // The first of these a system has; the style hint decides only when none is there,
    // and on a system without fontconfig (Windows' offscreen platform) it may not
    // choose a fixed-pitch font.
    QFont f;
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                   QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas")});
    f.setPixelSize(16);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // When none of the families gives a fixed-pitch font, the platform's fixed font is used at the
    // same size, since every column is measured as one character width.
    if (!QFontInfo(f).fixedPitch()) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(16);
        f.setFixedPitch(true);
    }
    return f;
}

} // namespace

// The glyph index and advance of each character of one font, looked up when the
// character is first drawn. A character is placeable when drawing its glyph at the pen
// and moving the pen by its advance is all that shaping would do with it: the font has
// it (no fallback font), it is not a control or a mark that combines with its neighbour,
// and it goes left to right or takes the line's direction.
class LogView::GlyphTable {
public:
    // The vector starts with kLatin default Glyphs, all in state 0, indexed by code point.
    explicit GlyphTable(const QFont& font) : m_raw(QRawFont::fromFont(font)), m_latin(kLatin) {}

    struct Glyph {
        std::uint32_t index = 0;
        qreal advance = 0;
        std::int8_t state = 0; // 0: not looked up yet, 1: placeable, -1: not
    };
    const QRawFont& rawFont() const { return m_raw; }

    const Glyph& glyph(char32_t c)
    {
        // Code points below kLatin use the vector and are looked up at most once each.
        if (c < kLatin) {
            Glyph& g = m_latin[c];
            if (g.state == 0)
                g = lookUp(c);
            return g;
        }
        const auto it = m_other.find(c);
        if (it != m_other.end())
            return it->second;
        // Once the map holds kOtherMax characters, new ones are answered as not placeable without
        // being stored, so their lines take the shaped path.
        if (m_other.size() >= kOtherMax)
            return kNotPlaceable; // a log of many scripts: the rest are shaped
        return m_other.emplace(c, lookUp(c)).first->second;
    }

private:
    // Latin-1 and Latin Extended-A and B (Czech among them) by code, the rest in a map
    // that holds at most kOtherMax characters.
    static constexpr char32_t kLatin = 0x250;
    static constexpr std::size_t kOtherMax = 4096;
    static constexpr Glyph kNotPlaceable{0, 0, -1};

    Glyph lookUp(char32_t c) const
    {
        // C0 and C1 controls, DEL, characters outside the BMP and an invalid raw font are never
        // placeable; keeping to the BMP lets a single QChar hold the character.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFFFF || !m_raw.isValid())
            return kNotPlaceable;
        const QChar ch(static_cast<char16_t>(c));
        if (ch.isMark() || ch.isSurrogate() || ch.isNonCharacter())
            return kNotPlaceable;
        // Only left-to-right and the weak or neutral classes listed pass; right-to-left and every
        // other class is left to shaping.
        switch (ch.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON: break;
        default: return kNotPlaceable;
        }
        quint32 index = 0;
        int n = 1;
        // Glyph index 0 is the font's missing glyph, so a 0 means this font lacks the character
        // and shaping would pick another font.
        if (!m_raw.glyphIndexesForChars(&ch, 1, &index, &n) || n != 1 || index == 0)
            return kNotPlaceable;
        QPointF advance;
        // A vertical advance would move the pen off the line's single baseline.
        if (!m_raw.advancesForGlyphIndexes(&index, &advance, 1) || advance.y() != 0)
            return kNotPlaceable;
        return {index, advance.x(), 1};
    }

    QRawFont m_raw;
    std::vector<Glyph> m_latin;
    std::unordered_map<char32_t, Glyph> m_other;
};

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    const QFont base = logFont();
    // Four variants by index: bit 0 bold, bit 1 italic, the same bits that shaped and direct runs
    // store as their font.
    for (int i = 0; i < 4; ++i) {
        QFont f = base;
        f.setBold(i & 1);
        f.setItalic(i & 2);
        m_fonts[static_cast<std::size_t>(i)] = f;
        // Each variant's ascent lets paintLine place static text by its top corner on the common
        // baseline.
        m_fontAscent[static_cast<std::size_t>(i)] = QFontMetricsF(f).ascent();
        m_glyphTables[static_cast<std::size_t>(i)] = std::make_unique<GlyphTable>(f);
    }
    setFont(base);
    m_shapedCache.resize(kShapedLines);
    const QFontMetricsF fm(base);
    // Every column is one "M" advance wide: caret places, selection, search highlights and the
    // horizontal range are all character counts times m_charWidth, which is only right for a
    // fixed-pitch font.
    m_charWidth = fm.horizontalAdvance(QLatin1Char('M'));
    m_lineHeight = static_cast<int>(std::ceil(fm.height()));
    m_ascent = static_cast<int>(std::ceil(fm.ascent()));

    // These bars let refresh hold their repaints until the range and the value are both set.
    setVerticalScrollBar(new LogScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new LogScrollBar(Qt::Horizontal, this));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills every dirty rectangle white itself, so Qt need not erase the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollBars();
    // actionTriggered comes from the user's actions on the bar, not from setValue in code, so only
    // the user pauses or resumes following through it.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &LogView::onScrollAction);

    m_followButton = new QToolButton(this);
    m_followButton->setObjectName("SledovatKonecButton");
    m_followButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_followButton->setCursor(Qt::ArrowCursor);
    m_followButton->setFocusPolicy(Qt::NoFocus);
    m_followButton->setStyleSheet(QStringLiteral("QToolButton { background: #FFF4C2; color: #000000; border: 1px solid "
                                                 "#B8962E; border-radius: 4px; padding: 3px 10px; }"
                                                 "QToolButton:hover { background: #FFE98A; }"));
    m_followButton->setToolTip(QStringLiteral("Zpět na konec výpisu a sledovat nové řádky (End, Scroll Lock)"));
    m_followButton->hide();
    connect(m_followButton, &QToolButton::clicked, this, [this] { setFollowing(true); });
}

LogView::~LogView() = default;

void LogView::writeLine(const CutLine& line)
{
    m_doc.writeLine(line);
    // A changed shift means the document has dropped lines from its top; positions and the scroll
    // value must move up by as many lines before anything uses them.
    if (m_doc.shift() != m_shiftSeen)
        linesDropped();
    // Counted for the flood check in refresh and, while paused, for the "+N nových" text on the
    // follow button.
    ++m_linesSinceRefresh;
    if (!m_following)
        ++m_linesWhilePaused;
    scheduleRefresh();
}

void LogView::linesDropped()
{
    // If the seen shift was 1000 and the document's is now 1024, every stored position and the
    // scroll value move up 24 lines and are then clamped to the document.
    const std::uint64_t by = m_doc.shift() - m_shiftSeen;
    m_shiftSeen = m_doc.shift();
    for (TextPos* p : {&m_caret, &m_anchor, &m_selStart, &m_selEnd})
        *p = m_doc.clamp(LogDocument::movedUp(*p, by));
    QScrollBar* v = verticalScrollBar();
    v->setValue(static_cast<int>(LogDocument::movedUp({static_cast<std::size_t>(v->value()), 0}, by).line));
    ++m_epoch; // shaped lines are kept by their index
    updateAll();
}

void LogView::clearLog()
{
    m_doc.clearLog();
    // Reset together with the cleared document's shift.
    m_shiftSeen = 0;
    m_caret = m_anchor = m_selStart = m_selEnd = TextPos{};
    m_desiredChars = -1;
    // A clear always resumes following, even if the user had paused.
    setFollowing(true);
    refresh();
}

void LogView::scheduleRefresh()
{
    // Many lines arrive in one receive pass; the scroll range is brought up to date and
    // the view painted once, when the event loop runs again, and no more often than once
    // a frame: on a busy bus painting costs more than everything else together.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The wait is what is left of the current frame: a 16 ms frame with 10 ms gone since the last
    // refresh waits 6 ms; the first refresh, or one already late, waits nothing.
    const qint64 wait =
        m_sinceRefresh.isValid() ? std::max<qint64>(0, m_nextFrameMs - m_sinceRefresh.elapsed()) : 0;
    QTimer::singleShot(wait, this, [this] { refresh(); });
}

void LogView::refresh()
{
    m_refreshPending = false;
    const qint64 sinceLast = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : -1;
    // Lines times 1000 against the limit times the milliseconds compares lines per second without
    // dividing: 300 lines in 100 ms counts as 3000 per second; a zero frame never floods, and at
    // least 1 ms is assumed.
    const bool flood = m_frameMs > 0 && sinceLast >= 0 &&
                       m_linesSinceRefresh * 1000 > kFloodLinesPerSecond * std::max<qint64>(1, sinceLast);
    m_nextFrameMs = flood ? std::max(m_frameMs, kFloodFrameMs) : m_frameMs;
    m_linesSinceRefresh = 0;
    // Restarted here, so the next wait and the next flood check count from this refresh.
    m_sinceRefresh.start();
    // The scroll bars repaint once, for where this refresh leaves them.
    const std::array<LogScrollBar*, 2> bars{static_cast<LogScrollBar*>(verticalScrollBar()),
                                            static_cast<LogScrollBar*>(horizontalScrollBar())};
    for (LogScrollBar* b : bars)
        b->hold();
    updateScrollBars();
    // Set by followEnd, which moved the caret to the end while the ranges were stale; it is made
    // visible only after updateScrollBars.
    if (m_followCaret) {
        m_followCaret = false;
        ensureCaretVisible();
        restartBlink();
    }
    for (LogScrollBar* b : bars)
        b->release();
    // While paused, the button's count of new lines changes at each refresh.
    if (!m_following)
        updateFollowButton();
    // The search catches up with new lines before painting, and updateChanged asks for repaints
    // last, once the scroll value is final.
    syncSearch();
    updateChanged();
}

void LogView::updateChanged()
{
    const std::size_t n = m_doc.lineCount();
    if (m_doc.revision() != m_shownRevision || n < m_shownLines) {
        ++m_epoch;
        updateAll();
    } else if (n > m_shownLines) {
        // The line that was under construction got its text; the lines after it are new.
        updateLines(m_shownLines > 0 ? m_shownLines - 1 : 0, n - 1);
    }
    m_shownRevision = m_doc.revision();
    m_shownLines = n;
    // Both caret rectangles are repainted, the old to erase it and the new to draw it.
    if (m_caret != m_shownCaret) {
        viewport()->update(caretRect(m_shownCaret));
        viewport()->update(caretRect(m_caret));
        m_shownCaret = m_caret;
    }
}

void LogView::updateAll()
{
    viewport()->update();
    // A full repaint draws the caret where it is now, so no older caret needs erasing later.
    m_shownCaret = m_caret;
}

void LogView::updateLines(std::size_t first, std::size_t last)
{
    const std::size_t top = static_cast<std::size_t>(firstVisibleLine());
    // The extra row covers one partly visible at the bottom.
    const std::size_t rows = static_cast<std::size_t>(viewport()->height() / m_lineHeight + 1);
    if (last < top || first > top + rows)
        return;
    const std::size_t a = std::max(first, top) - top;
    const std::size_t b = std::min(last, top + rows) - top;
    viewport()->update(QRect(0, static_cast<int>(a) * m_lineHeight, viewport()->width(),
                             static_cast<int>(b - a + 1) * m_lineHeight));
}

QRect LogView::caretRect(TextPos pos) const
{
    // Rows off the viewport give an empty rectangle, which update ignores.
    const long row = static_cast<long>(pos.line) - firstVisibleLine();
    if (row < 0 || row > viewport()->height() / m_lineHeight + 1)
        return {};
    const int x = static_cast<int>(std::floor(xOfColumn(pos.line, pos.column)));
    // Four pixels wide from one pixel left of x, enough to cover the 2 px caret paintEvent draws
    // after rounding.
    return {x - 1, static_cast<int>(row) * m_lineHeight, 4, m_lineHeight};
}

void LogView::syncSearch()
{
    // Without a pattern, refreshes do no search work.
    if (m_search.pattern().empty())
        return;
    m_search.update(m_doc);
    // searchUpdated is emitted only when the count changed, so the bar's label is not rewritten at
    // every refresh.
    if (m_search.count() != m_reportedMatches) {
        m_reportedMatches = m_search.count();
        emit searchUpdated();
    }
}

void LogView::setSearchPattern(const std::string& text, bool matchCase)
{
    // An unchanged pattern and case return early, so the panel may apply its search as often as it
    // likes.
    if (text == m_search.pattern() && matchCase == m_search.matchCase())
        return;
    m_search.setPattern(text, matchCase);
    m_search.update(m_doc);
    m_reportedMatches = m_search.count();
    updateAll();
    emit searchUpdated();
}

std::optional<std::size_t> LogView::selectedMatch() const
{
    if (!hasSelection() || m_search.pattern().empty())
        return std::nullopt;
    // A match counts as selected only when the selection starts at it and spans exactly the
    // pattern's byte length; a selection one byte longer leaves the bar showing the total.
    const auto i = m_search.at(m_selStart);
    if (i && m_selEnd == TextPos{m_selStart.line, m_selStart.column + m_search.pattern().size()})
        return i;
    return std::nullopt;
}

bool LogView::findNext(bool forward, bool fromSelectionStart)
{
    syncSearch();
    // Forward goes from the selection's end so the current match is passed over, backward from its
    // start; with fromSelectionStart a forward search starts at the selection's start, so while
    // typing a match that still fits stays selected.
    const TextPos from = hasSelection() ? (forward && !fromSelectionStart ? m_selEnd : m_selStart) : m_caret;
    const auto i = m_search.next(from, forward);
    if (!i)
        return false;
    // Jumping to a match stops following, so new lines do not scroll it away.
    setFollowing(false);
    const SearchMatch& m = m_search.match(*i);
    const TextPos start{m.line, m.column};
    const TextPos end{m.line, m.column + m_search.pattern().size()};
    // The start first and then the end into view, so that a long line shows the match.
    m_caret = start;
    ensureCaretVisible();
    setSelection(start, end);
    m_desiredChars = -1;
    // setSelection left the caret at the match's end, so this second call scrolls only as far
    // right as the end needs after the start was brought into view.
    ensureCaretVisible();
    restartBlink();
    emit searchUpdated();
    return true;
}

// At least 1, so page steps and the scroll range stay sensible in a tiny viewport.
int LogView::visibleLines() const { return std::max(1, viewport()->height() / m_lineHeight); }

int LogView::firstVisibleLine() const { return verticalScrollBar()->value(); }

void LogView::updateScrollBars()
{
    const int rows = visibleLines();
    const auto n = static_cast<long long>(m_doc.lineCount());
    // The largest first line puts the last line on the bottom row: 500 lines in 40 rows gives 0 to
    // 460; the count is clamped to int for very long logs.
    const int maxFirst = static_cast<int>(std::clamp<long long>(n - rows, 0, INT_MAX));
    verticalScrollBar()->setRange(0, maxFirst);
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    // The widest line's character count plus one column for a caret after it, plus both margins:
    // 120 characters at 9.6 px give 121 × 9.6 + 4 = 1165.6 px of content.
    const double content = (static_cast<double>(m_doc.maxLineChars()) + 1) * m_charWidth + 2 * kMargin;
    const int maxX = static_cast<int>(std::clamp(content - viewport()->width(), 0.0, double(INT_MAX)));
    horizontalScrollBar()->setRange(0, maxX);
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(m_charWidth));
}

void LogView::scrollContentsBy(int dx, int dy)
{
    // The pixels that stay on the screen move; only what comes into view is painted.
    // dy is in lines, dx in pixels.
    if (dx == 0 && std::abs(dy) <= visibleLines())
        viewport()->scroll(0, dy * m_lineHeight);
    else if (dy == 0 && std::abs(dx) < viewport()->width())
        viewport()->scroll(dx, 0);
    else
        updateAll();
}

void LogView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
    updateFollowButton();
}

void LogView::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    updateScrollBars();
}

qreal LogView::xOfColumn(std::size_t line, std::size_t column) const
{
    const qreal x0 = kMargin - horizontalScrollBar()->value();
    if (line >= m_doc.lineCount())
        return x0;
    const std::string_view t = m_doc.lineText(line);
    // Columns are byte offsets, and x is the count of characters before the column times the fixed
    // width, so a two-byte "č" takes one column; a column past the end counts as the end.
    return x0 + static_cast<qreal>(base::utf8Length(t.substr(0, std::min(column, t.size())))) * m_charWidth;
}

TextPos LogView::posAt(const QPoint& pt) const
{
    const std::size_t n = m_doc.lineCount();
    if (n == 0)
        return {};
    // While dragging, points above or below the viewport give rows off its edges, which clamp to
    // the first or the last line.
    const long row = static_cast<long>(std::floor(static_cast<double>(pt.y()) / m_lineHeight));
    const long line = std::clamp<long>(firstVisibleLine() + row, 0, static_cast<long>(n) - 1);
    const double x = pt.x() - kMargin + horizontalScrollBar()->value();
    // lround picks the nearer character boundary, so clicking the right half of a character puts
    // the caret after it.
    const long chars = std::max<long>(0, std::lround(x / m_charWidth));
    const std::string_view t = m_doc.lineText(static_cast<std::size_t>(line));
    return {static_cast<std::size_t>(line), base::utf8ColumnOfChar(t, static_cast<std::size_t>(chars))};
}

const LogView::ShapedLine& LogView::shaped(std::size_t line)
{
    // The line under construction changes as it is written: shaped into a scratch slot.
    const bool last = line + 1 >= m_doc.lineCount();
    ShapedLine& slot = last ? m_shapedLast : m_shapedCache[line % m_shapedCache.size()];
    // A slot is reused only when its line, epoch and revision all match; the epoch rises when
    // lines are dropped and on every full repaint from a document change.
    if (!last && slot.line == line && slot.epoch == m_epoch && slot.revision == m_doc.revision())
        return slot;
    // SIZE_MAX makes the scratch slot never match, so the line under construction is shaped afresh
    // each time.
    slot.line = last ? SIZE_MAX : line;
    slot.epoch = m_epoch;
    slot.revision = m_doc.revision();
    slot.runs.clear();
    const std::string_view text = m_doc.lineText(line);
    const auto entries = m_doc.lineEntries(line);
    std::size_t chars = 0;
    auto add = [&](std::size_t a, std::size_t b, Attr attr) {
        if (b <= a)
            return;
        const std::string_view seg = text.substr(a, b - a);
        const AttrStyle& s = styleOf(attr);
        ShapedRun run;
        run.chars = chars;
        run.width = base::utf8Length(seg);
        // The font index uses the same bits as m_fonts: 1 for bold, 2 for italic.
        run.font = static_cast<std::uint8_t>((s.bold ? 1 : 0) | (s.italic ? 2 : 0));
        run.colour = 0xFF000000u | s.rgb;
        run.text.setText(QString::fromUtf8(seg.data(), static_cast<qsizetype>(seg.size())));
        run.text.setTextFormat(Qt::PlainText);
        // Laid out once for that font here, so drawStaticText reuses the layout on every paint.
        run.text.prepare(QTransform(), m_fonts[run.font]);
        chars += run.width;
        slot.runs.push_back(std::move(run));
    };
    std::size_t from = 0;
    for (auto e : entries) {
        // An entry's end beyond the text is cut to it, and from never moves back, so an entry
        // ending before the previous one adds no run.
        const std::size_t end = std::min<std::size_t>(LogDocument::endOf(e), text.size());
        add(from, end, LogDocument::attrOf(e));
        from = std::max(from, end);
    }
    // Text after the last entry is drawn as Plain.
    add(from, text.size(), Attr::Plain);
    return slot;
}

void LogView::setDirectGlyphs(bool on)
{
    m_directGlyphs = on;
    // Every line switches its drawing path, so the whole viewport repaints.
    updateAll();
}

bool LogView::paintLineDirect(QPainter& p, std::size_t line, qreal y, qreal x0, bool selectedPass)
{
    const std::string_view text = m_doc.lineText(line);
    const auto entries = m_doc.lineEntries(line);
    const qreal right = viewport()->width();
    const qreal baseline = y + m_ascent;
    m_directRuns.clear();
    m_directGlyphIndexes.clear();
    m_directPositions.clear();
    // Laid out as the shaped path places its runs: each at its column, its glyphs one
    // advance after another (a run is shaped alone: nothing kerns across runs). A run is
    // checked whole even where it leaves the viewport: one character could reorder it.
    enum class Laid { Next, Last, Shape };
    std::size_t chars = 0;
    auto add = [&](std::size_t a, std::size_t b, Attr attr) {
        if (b <= a)
            return Laid::Next;
        // A run starts at its character count times the fixed width, as in the shaped path, so
        // both paths agree on columns.
        const qreal start = x0 + static_cast<qreal>(chars) * m_charWidth;
        // A run starting past the right edge ends the line, since nothing after it can be visible.
        if (start >= right)
            return Laid::Last;
        const AttrStyle& s = styleOf(attr);
        const std::uint8_t font = static_cast<std::uint8_t>((s.bold ? 1 : 0) | (s.italic ? 2 : 0));
        GlyphTable& table = *m_glyphTables[font];
        // first records where this run's glyphs begin in the shared vectors; its count is filled
        // in once the run is laid.
        const DirectRun run{m_directGlyphIndexes.size(), 0, font, 0xFF000000u | s.rgb};
        const std::size_t runChars = chars;
        qreal x = start;
        for (std::size_t i = a; i < b;) {
            // An ASCII byte is one character; any other lead byte gives its sequence length, 0
            // when the bytes are not well-formed.
            const std::size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : base::utf8SequenceLength(text, i);
            if (n == 0 || n > b - i)
                return Laid::Shape; // not well-formed, or cut by the run's end
            const GlyphTable::Glyph& g = table.glyph(base::utf8CodePoint(text, i, n));
            if (g.state < 0)
                return Laid::Shape;
            // Glyphs more than one character past the right edge are still checked but not stored.
            if (x < right + m_charWidth) {
                m_directGlyphIndexes.push_back(g.index);
                m_directPositions.emplace_back(x, baseline);
            }
            x += g.advance;
            ++chars;
            i += n;
        }
        // The run's end is reckoned from its character count, not from the summed advances; a run
        // ending left of 0 gives its glyphs back.
        if (start + static_cast<qreal>(chars - runChars) * m_charWidth < 0) {
            m_directGlyphIndexes.resize(run.first); // wholly left of the viewport
            m_directPositions.resize(run.first);
        } else {
            m_directRuns.push_back(run);
            m_directRuns.back().count = m_directGlyphIndexes.size() - run.first;
        }
        return Laid::Next;
    };
    std::size_t from = 0;
    Laid laid = Laid::Next;
    for (auto e : entries) {
        const std::size_t end = std::min<std::size_t>(LogDocument::endOf(e), text.size());
        laid = add(from, end, LogDocument::attrOf(e));
        // Last means the rest of the line is off to the right; Shape sends the whole line to the
        // shaped path.
        if (laid != Laid::Next)
            break;
        from = std::max(from, end);
    }
    if (laid == Laid::Next)
        laid = add(from, text.size(), Attr::Plain);
    // Nothing has been drawn yet, so paintLine can shape and draw the line from scratch.
    if (laid == Laid::Shape)
        return false;

    // In the selection pass every run is drawn in the highlighted text colour instead of its own.
    const QRgb selectedColour = palette().color(QPalette::HighlightedText).rgb();
    QRgb pen = 0;
    bool penSet = false;
    QGlyphRun glyphs;
    for (const DirectRun& run : m_directRuns) {
        const QRgb colour = selectedPass ? selectedColour : run.colour;
        // The pen changes only when the colour differs from the previous run's.
        if (!penSet || colour != pen) {
            p.setPen(QColor::fromRgb(colour));
            pen = colour;
            penSet = true;
        }
        glyphs.setRawFont(m_glyphTables[run.font]->rawFont());
        glyphs.setRawData(m_directGlyphIndexes.data() + run.first, m_directPositions.data() + run.first,
                          static_cast<int>(run.count));
        // The positions already hold absolute x and baseline, so the run is drawn at the origin.
        p.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    return true;
}

void LogView::paintLine(QPainter& p, std::size_t line, qreal y, qreal x0, bool selectedPass)
{
    // The direct path is tried first; false means the line needs shaping.
    if (m_directGlyphs && paintLineDirect(p, line, y, x0, selectedPass))
        return;
    // Counts the lines that went through shaping.
    ++m_shapedLinePaints;
    const qreal right = viewport()->width();
    const QRgb selectedColour = palette().color(QPalette::HighlightedText).rgb();
    const qreal baseline = y + m_ascent;
    int font = -1;
    QRgb pen = 0;
    bool penSet = false;
    for (const ShapedRun& run : shaped(line).runs) {
        const qreal x = x0 + static_cast<qreal>(run.chars) * m_charWidth;
        if (x >= right)
            return;
        // Runs wholly left of the viewport are skipped, and the first run past the right edge ends
        // the loop above.
        if (x + static_cast<qreal>(run.width) * m_charWidth < 0)
            continue;
        if (run.font != font) {
            p.setFont(m_fonts[run.font]);
            font = run.font;
        }
        const QRgb colour = selectedPass ? selectedColour : run.colour;
        if (!penSet || colour != pen) {
            p.setPen(QColor::fromRgb(colour));
            pen = colour;
            penSet = true;
        }
        // Placed by its top left corner: the baseline less the font's ascent.
        p.drawStaticText(QPointF(x, baseline - m_fontAscent[run.font]), run.text);
    }
}

void LogView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    const QRect dirty = e->rect() & r;
    // The dirty area is cleared here, as the viewport is marked opaque in the constructor.
    p.fillRect(dirty, Qt::white);
    const std::size_t n = m_doc.lineCount();
    const std::size_t first = static_cast<std::size_t>(firstVisibleLine());
    const qreal x0 = kMargin - horizontalScrollBar()->value();
    // Only the rows the paint event asks for.
    const std::size_t fromRow = static_cast<std::size_t>(std::max(0, dirty.top()) / m_lineHeight);
    // The row of the dirty area's bottom pixel, inclusive: a dirty area from y 0 to 39 with 20 px
    // lines paints rows 0 and 1.
    const std::size_t rows = static_cast<std::size_t>(std::max(0, dirty.bottom()) / m_lineHeight);
    const QColor highlight = palette().color(QPalette::Highlight);
    const bool searching = !m_search.pattern().empty();
    // Matches are brought up to date before their backgrounds are drawn.
    if (searching)
        syncSearch();
    const QColor matchColour(0xFF, 0xE0, 0x4D); // behind every match
    for (std::size_t row = fromRow; row <= rows && first + row < n; ++row) {
        const std::size_t line = first + row;
        const qreal y = static_cast<qreal>(row * static_cast<std::size_t>(m_lineHeight));
        if (searching) {
            // The range [a, b) of match indexes that lie on this line.
            const auto [a, b] = m_search.inLine(line);
            for (std::size_t i = a; i < b; ++i) {
                const SearchMatch& m = m_search.match(i);
                const qreal xa = xOfColumn(line, m.column);
                const qreal xb = xOfColumn(line, m.column + m_search.pattern().size());
                // Match backgrounds go under the text, which paintLine draws next.
                if (xb >= 0 && xa <= r.width())
                    p.fillRect(QRectF(xa, y, xb - xa, m_lineHeight), matchColour);
            }
        }
        paintLine(p, line, y, x0, false);
        // The selection is a second pass: the highlight fill and the line again in the highlighted
        // colour, clipped to the selected span.
        if (hasSelection() && line >= m_selStart.line && line <= m_selEnd.line) {
            const qreal xa = line == m_selStart.line ? xOfColumn(line, m_selStart.column) : x0;
            // On lines the selection runs through, it reaches one character width past the text,
            // covering the line break.
            const qreal xb = line == m_selEnd.line ? xOfColumn(line, m_selEnd.column)
                                                   : xOfColumn(line, m_doc.lineText(line).size()) + m_charWidth;
            if (xb > xa) {
                const QRectF sel(xa, y, xb - xa, m_lineHeight);
                p.save();
                p.setClipRect(sel);
                p.fillRect(sel, highlight);
                paintLine(p, line, y, x0, true);
                p.restore();
            }
        }
    }
    // The caret is drawn only with focus, in the on phase of the blink, and only on a row this
    // event repaints.
    if (hasFocus() && m_caretOn) {
        const std::size_t cl = m_caret.line;
        if (cl >= first + fromRow && cl <= first + rows) {
            const qreal x = xOfColumn(cl, m_caret.column);
            p.fillRect(QRectF(x, static_cast<qreal>((cl - first) * static_cast<std::size_t>(m_lineHeight)), 2,
                              m_lineHeight),
                       Qt::black);
        }
    }
}

void LogView::ensureCaretVisible()
{
    // The ranges first, so the values set below are not clamped to stale maximums.
    updateScrollBars();
    const int rows = visibleLines();
    const long line = static_cast<long>(m_caret.line);
    QScrollBar* v = verticalScrollBar();
    // Scrolls as little as possible: the caret's line becomes the top row when above, the bottom
    // row when below.
    if (line < v->value())
        v->setValue(static_cast<int>(line));
    else if (line >= v->value() + rows)
        v->setValue(static_cast<int>(line - rows + 1));
    QScrollBar* h = horizontalScrollBar();
    // x in content coordinates, the scroll value added back; a character's width of room is kept
    // to the caret's right.
    const qreal x = xOfColumn(m_caret.line, m_caret.column) + h->value();
    if (x < h->value() + kMargin)
        h->setValue(static_cast<int>(x - kMargin));
    else if (x + m_charWidth > h->value() + viewport()->width())
        h->setValue(static_cast<int>(x + m_charWidth - viewport()->width()));
}

void LogView::setCaret(TextPos pos, bool keepSelection)
{
    m_caret = m_doc.clamp(pos);
    if (!keepSelection)
        clearSelection();
    m_desiredChars = -1;
    ensureCaretVisible();
    restartBlink();
    updateAll();
}

void LogView::moveCaretToEnd() { setCaret(m_doc.endPos(), true); }

void LogView::setPausable(bool on)
{
    m_pausable = on;
    if (!on)
        setFollowing(true);
}

void LogView::setFollowing(bool on)
{
    // A view that is not pausable always follows.
    on = on || !m_pausable;
    if (on == m_following)
        return;
    m_following = on;
    // The count of lines that came while paused starts over at each change of state.
    m_linesWhilePaused = 0;
    if (on) {
        // Resuming puts the caret at the end and scrolls to it; pausing leaves the view where it
        // is.
        m_caret = m_doc.endPos();
        m_desiredChars = -1;
        ensureCaretVisible();
        restartBlink();
        updateAll();
    }
    updateFollowButton();
    emit followingChanged(on);
}

void LogView::updateFollowButton()
{
    if (m_following) {
        m_followButton->hide();
        return;
    }
    QString text = QStringLiteral("Sledovat konec");
    // The count of new lines is grouped as the Czech locale groups digits.
    if (m_linesWhilePaused > 0)
        text += QStringLiteral(" · +%1 nových").arg(QLocale(QLocale::Czech).toString(qulonglong(m_linesWhilePaused)));
    // The button is resized only when its text changes, so a refresh without new lines does not
    // lay it out again.
    if (m_followButton->text() != text) {
        m_followButton->setText(text);
        m_followButton->adjustSize();
    }
    // In the viewport's lower right corner, clear of the scroll bars.
    const QRect area = viewport()->geometry();
    const QSize size = m_followButton->size();
    // 8 px in from the viewport's lower right corner; the viewport's geometry excludes the scroll
    // bars.
    m_followButton->move(area.right() - size.width() - 8, area.bottom() - size.height() - 8);
    m_followButton->show();
    m_followButton->raise();
}

void LogView::onScrollAction(int action)
{
    if (!m_pausable)
        return;
    // Any action that leaves the handle above the maximum pauses; reaching the maximum by a step
    // or page down, SliderToMaximum or a drag resumes following.
    const QScrollBar* v = verticalScrollBar();
    // sliderPosition is where the action is taking the view.
    if (v->sliderPosition() < v->maximum())
        setFollowing(false);
    else if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd ||
             action == QAbstractSlider::SliderToMaximum || action == QAbstractSlider::SliderMove)
        setFollowing(true);
}

void LogView::followEnd()
{
    // Does nothing while paused, so new lines never pull a reading user down.
    if (!m_following)
        return;
    m_caret = m_doc.endPos();
    m_desiredChars = -1;
    // The caret is made visible at the next refresh, once the scroll ranges include the new lines.
    m_followCaret = true;
    scheduleRefresh();
}

void LogView::setSelection(TextPos anchor, TextPos caret)
{
    anchor = m_doc.clamp(anchor);
    caret = m_doc.clamp(caret);
    m_anchor = anchor;
    m_caret = caret;
    // Start and end are ordered whichever way the drag went, while the anchor keeps the fixed end.
    m_selStart = std::min(anchor, caret);
    m_selEnd = std::max(anchor, caret);
    updateAll();
}

void LogView::selectAll() { setSelection({}, m_doc.endPos()); }

void LogView::clearSelection()
{
    if (hasSelection())
        updateAll();
    // Collapses the selection onto the caret; a repaint is asked for only when there was a
    // selection.
    m_selStart = m_selEnd = m_anchor = m_caret;
}

QString LogView::selectedText() const
{
    if (!hasSelection())
        return {};
    // The text between the two positions as the document joins it, line breaks included.
    const std::string s = m_doc.text(m_selStart, m_selEnd);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void LogView::copySelection() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

TextPos LogView::nextCharPos(TextPos pos) const
{
    const std::size_t n = m_doc.lineCount();
    if (n == 0)
        return pos;
    const std::string_view t = m_doc.lineText(pos.line);
    // One whole UTF-8 character forward; at a line's end the next line's start, and at the
    // document's end the position stays.
    if (pos.column < t.size())
        return {pos.line, pos.column + base::utf8ColumnOfChar(t.substr(pos.column), 1)};
    if (pos.line + 1 < n)
        return {pos.line + 1, 0};
    return pos;
}

TextPos LogView::prevCharPos(TextPos pos) const
{
    if (m_doc.lineCount() == 0)
        return pos;
    if (pos.column > 0) {
        const std::string_view t = m_doc.lineText(pos.line);
        // Backs up from the byte before the caret to the start of its character, so a two-byte "č"
        // is crossed in one step; at column 0 the previous line's end.
        return {pos.line, base::utf8CharStart(t, pos.column - 1)};
    }
    if (pos.line > 0)
        return {pos.line - 1, m_doc.lineText(pos.line - 1).size()};
    return pos;
}

TextPos LogView::verticalMove(TextPos pos, long lines) const
{
    const std::size_t n = m_doc.lineCount();
    if (n == 0)
        return pos;
    const long target = std::clamp<long>(static_cast<long>(pos.line) + lines, 0, static_cast<long>(n) - 1);
    // A remembered character column wins over the current one, so after passing through a shorter
    // line the caret returns to its earlier column on a longer one.
    const std::size_t chars = m_desiredChars >= 0
                                  ? static_cast<std::size_t>(m_desiredChars)
                                  : base::utf8Length(m_doc.lineText(pos.line).substr(0, pos.column));
    const std::string_view t = m_doc.lineText(static_cast<std::size_t>(target));
    return {static_cast<std::size_t>(target), base::utf8ColumnOfChar(t, chars)};
}

void LogView::moveTo(TextPos pos, bool extend)
{
    pos = m_doc.clamp(pos);
    m_desiredChars = -1;
    if (extend) {
        // Extending keeps the selection's far end fixed: with the caret at one end the other end
        // is the anchor; without a selection the caret's old place is.
        TextPos anchor = m_caret;
        if (hasSelection() && m_caret == m_selEnd)
            anchor = m_selStart;
        else if (hasSelection() && m_caret == m_selStart)
            anchor = m_selEnd;
        setSelection(anchor, pos);
    } else {
        m_caret = pos;
        clearSelection();
    }
    ensureCaretVisible();
    restartBlink();
    updateAll();
}

bool LogView::deleteSelection()
{
    if (!hasSelection())
        return false;
    const TextPos start = m_selStart;
    // The document loses the selected text and the caret goes to where the selection began.
    m_doc.removeText(m_selStart, m_selEnd);
    m_caret = start;
    clearSelection();
    return true;
}

void LogView::insertAtCaret(const std::string& text)
{
    // Typing or pasting over a selection replaces it.
    deleteSelection();
    // insertText gives the position after the inserted text, which becomes the caret.
    m_caret = m_doc.insertText(m_caret, text);
    clearSelection();
    m_desiredChars = -1;
    ensureCaretVisible();
    restartBlink();
    updateAll();
}

void LogView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_C && e->modifiers() == Qt::ControlModifier)
        emit copyLogRequested();
    // Copy, Cut, Paste and Select All go by the platform's key bindings.
    if (e->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        copySelection();
        if (deleteSelection())
            refresh();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        QString s = QGuiApplication::clipboard()->text();
        // Clipboard line ends all become "\n"; CR LF pairs are replaced first so that each gives
        // one break, not two.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!s.isEmpty())
            insertAtCaret(s.toStdString());
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const long page = visibleLines();
    // Keys that move back pause following and then go on to move the caret; End without Shift
    // resumes when paused or with Ctrl; Scroll Lock toggles.
    if (m_pausable) {
        switch (e->key()) {
        case Qt::Key_ScrollLock: setFollowing(!m_following); return;
        case Qt::Key_End:
            if (!shift && (ctrl || !m_following)) {
                setFollowing(true);
                moveTo(m_doc.endPos(), false);
                return;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_Left: setFollowing(false); break;
        default: break;
        }
    }
    switch (e->key()) {
    case Qt::Key_Left: moveTo(prevCharPos(m_caret), shift); return;
    case Qt::Key_Right: moveTo(nextCharPos(m_caret), shift); return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Up and Down move one line, PageUp and PageDown as many lines as the viewport shows.
        const long delta = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1
                           : e->key() == Qt::Key_PageUp ? -page : page;
        // The column to keep is read before moveTo, which clears m_desiredChars, and put back
        // after it, so repeated Up or Down keep aiming at the first line's column.
        const long keep = m_desiredChars >= 0 ? m_desiredChars
                                              : static_cast<long>(base::utf8Length(
                                                    m_doc.lineCount() ? m_doc.lineText(m_caret.line).substr(0, m_caret.column)
                                                                      : std::string_view()));
        moveTo(verticalMove(m_caret, delta), shift);
        m_desiredChars = keep;
        return;
    }
    case Qt::Key_Home: moveTo(ctrl ? TextPos{} : TextPos{m_caret.line, 0}, shift); return;
    case Qt::Key_End:
        moveTo(ctrl ? m_doc.endPos() : TextPos{m_caret.line, m_doc.lineCount() ? m_doc.lineText(m_caret.line).size() : 0},
               shift);
        return;
    case Qt::Key_Backspace:
        // Without a selection, Backspace removes the character before the caret; at column 0 the
        // range reaches back to the end of the line above.
        if (!deleteSelection()) {
            const TextPos prev = prevCharPos(m_caret);
            if (prev != m_caret) {
                m_doc.removeText(prev, m_caret);
                m_caret = prev;
                clearSelection();
            }
        }
        m_desiredChars = -1;
        ensureCaretVisible();
        updateAll();
        return;
    case Qt::Key_Delete:
        if (!deleteSelection()) {
            const TextPos next = nextCharPos(m_caret);
            if (next != m_caret)
                m_doc.removeText(m_caret, next);
        }
        m_desiredChars = -1;
        ensureCaretVisible();
        updateAll();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: insertAtCaret("\n"); return;
    default: break;
    }
    // Ctrl with a letter is a command, not text; Ctrl+Alt is AltGr on some systems.
    const bool command = ctrl && !(e->modifiers() & Qt::AltModifier);
    const QString text = e->text();
    bool printable = !text.isEmpty() && !command;
    // Every character must be printable, so keys that give control characters, such as Tab, go to
    // the base class.
    for (QChar c : text)
        printable = printable && c.isPrint();
    if (printable) {
        insertAtCaret(text.toStdString());
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void LogView::mousePressEvent(QMouseEvent* e)
{
    setFollowing(false); // a click into the log is for reading what is there
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Shift+click extends from the current selection; a plain click sets a new anchor for the
    // drag.
    moveTo(posAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
    if (!(e->modifiers() & Qt::ShiftModifier))
        m_anchor = m_caret;
    m_dragging = true;
}

void LogView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint pt = e->position().toPoint();
    QScrollBar* v = verticalScrollBar();
    // Dragging above or below the viewport scrolls one line per move event, so the selection can
    // reach lines off the screen.
    if (pt.y() < 0)
        v->setValue(v->value() - 1);
    else if (pt.y() > viewport()->height())
        v->setValue(v->value() + 1);
    setSelection(m_anchor, posAt(pt));
    ensureCaretVisible();
}

void LogView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_doc.lineCount() == 0)
        return;
    const TextPos at = posAt(e->position().toPoint());
    const std::string_view t = m_doc.lineText(at.line);
    std::size_t a = at.column, b = at.column;
    // Selects the bytes around the click up to the nearest spaces on each side; the runs of a
    // message line are separated by single spaces, so this picks one run.
    while (a > 0 && t[a - 1] != ' ')
        --a;
    while (b < t.size() && t[b] != ' ')
        ++b;
    setSelection({at.line, a}, {at.line, b});
    // Ends the drag begun by the press, so moving afterwards does not change this selection.
    m_dragging = false;
}

void LogView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
    updateAll();
}

void LogView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // The blink timer stops with the focus; paintEvent draws no caret without focus.
    if (m_blinkTimer) {
        killTimer(m_blinkTimer);
        m_blinkTimer = 0;
    }
    updateAll();
}

void LogView::restartBlink()
{
    // The caret shows at once after each move, and the timer starts over so it stays on for a full
    // phase.
    m_caretOn = true;
    if (m_blinkTimer) {
        killTimer(m_blinkTimer);
        m_blinkTimer = 0;
    }
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blinkTimer = startTimer(flash / 2);
}

void LogView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_blinkTimer) {
        m_caretOn = !m_caretOn;
        // Only the caret rectangles, old and new, are repainted.
        viewport()->update(caretRect(m_shownCaret));
        viewport()->update(caretRect(m_caret));
        m_shownCaret = m_caret;
        return;
    }
    QAbstractScrollArea::timerEvent(e);
}

} // namespace lumo::log
