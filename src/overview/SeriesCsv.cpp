/*
 * Turns the points of chosen series into CSV text. formatWallTime and formatSeriesValue make each
 * line's time and value text. writeSeriesCsv keeps one cursor per series found in the store and
 * merges the cursors through a heap, earliest point first, writing only points inside the time
 * range. saveSeriesCsv runs it into a truncated file and turns a failed open or write into
 * base::FileError.
 */
#include "overview/SeriesCsv.h"

#include "base/Clock.h"
#include "base/FileError.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <ostream>
#include <queue>

namespace lumo::overview {

namespace {

// Appends exactly two digits, with the tens taken modulo 10: 7 gives "07" and 123 gives "23".
void put2(std::string& o, int v)
{
    o += static_cast<char>('0' + v / 10 % 10);
    o += static_cast<char>('0' + v % 10);
}

} // namespace

std::string formatWallTime(std::int64_t localMs)
{
    const base::LocalTime t = base::splitLocalMs(localMs);
    std::string o = std::to_string(t.year);
    o += '-';
    put2(o, t.month);
    o += '-';
    put2(o, t.day);
    o += ' ';
    put2(o, t.hour);
    o += ':';
    put2(o, t.minute);
    o += ':';
    put2(o, t.second);
    o += '.';
    // Milliseconds take three digits: the hundreds digit here and the rest from put2, so 42 gives
    // "0" and then "42".
    o += static_cast<char>('0' + t.millisecond / 100);
    put2(o, t.millisecond % 100);
    return o;
}

std::string formatSeriesValue(double value, bus::ValueForm form)
{
    char buf[64];
    std::to_chars_result r{};
    // A Single goes through float, so the text is the shortest that reads back as that single
    // (21.5 stays "21.5"). Every other form is cut to a 64-bit integer.
    if (form == bus::ValueForm::Single)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    else
        r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value));
    return std::string(buf, r.ptr);
}

void writeSeriesCsv(std::ostream& out, const SeriesStore& store, const std::vector<SeriesKey>& keys,
                    std::int64_t fromMs, std::int64_t toMs)
{
    out << "čas,řada,hodnota\n";
    struct Cursor {
        const Series* series;
        std::string name;
        std::size_t next;
    };
    std::vector<Cursor> cursors;
    for (const SeriesKey& key : keys)
        if (const Series* s = store.find(key))
            cursors.push_back({s, formatSeriesSpec(key), 0});

    // Merge by time; each series is in arrival order, which is time order unless the
    // clock was set back, and then its points still come out in arrival order.
    auto later = [&cursors](std::size_t a, std::size_t b) {
        const Cursor& ca = cursors[a];
        const Cursor& cb = cursors[b];
        const std::int64_t ta = ca.series->timesMs[ca.next];
        const std::int64_t tb = cb.series->timesMs[cb.next];
        return ta != tb ? ta > tb : a > b;
    };
    // The comparator calls a later when its next point is later, so the max-heap's top is the
    // earliest point. On equal times the lower index wins, which is the order the keys were given.
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
    for (std::size_t i = 0; i < cursors.size(); ++i)
        if (!cursors[i].series->timesMs.empty())
            heap.push(i);
    std::string line;
    while (!heap.empty()) {
        const std::size_t i = heap.top();
        heap.pop();
        Cursor& c = cursors[i];
        const std::int64_t t = c.series->timesMs[c.next];
        // A point outside the range is not written, but its cursor still advances.
        if (t >= fromMs && t <= toMs) {
            line = formatWallTime(t);
            line += ',';
            line += c.name;
            line += ',';
            line += formatSeriesValue(c.series->values[c.next], c.series->form);
            line += '\n';
            out << line;
        }
        // The cursor is off the heap while next changes, so the heap's order, which is read live
        // from next, never goes stale. A cursor is pushed back only while it has points left.
        if (++c.next < c.series->size())
            heap.push(i);
    }
}

void saveSeriesCsv(const std::filesystem::path& path, const SeriesStore& store, const std::vector<SeriesKey>& keys,
                   std::int64_t fromMs, std::int64_t toMs)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw base::FileError(path.string() + ": " + std::strerror(errno));
    writeSeriesCsv(out, store, keys, fromMs, toMs);
    out.flush();
    // Write failures show up after the flush. An errno of 0 becomes EIO, so the message always
    // names an error.
    if (!out)
        throw base::FileError(path.string() + ": " + std::strerror(errno ? errno : EIO));
}

} // namespace lumo::overview
