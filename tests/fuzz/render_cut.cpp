// The renderer and the run cutter: received messages (against name tables made from the
// input too) and free log lines become cut lines whose runs are ordered, end inside the
// text on character boundaries, and whose text is well-formed UTF-8 without markers.
#include "FuzzSupport.h"

#include "base/Clock.h"
#include "base/NameTables.h"
#include "log/LogSink.h"
#include "log/LogWriter.h"
#include "log/MessageRenderer.h"
#include "log/RunCutter.h"

#include <memory>

namespace {

using namespace lumo;

class CheckingSink final : public log::LogSink {
public:
    void writeLine(const log::CutLine& line) override
    {
        FUZZ_CHECK(!line.text.empty());
        FUZZ_CHECK(!line.entries.empty());
        FUZZ_CHECK(fuzz::isUtf8(line.text));
        FUZZ_CHECK(line.text.find(log::TextMarker) == std::string::npos);
        FUZZ_CHECK(line.text.find('\n') == std::string::npos);
        std::uint32_t previous = 0;
        for (const auto& e : line.entries) {
            FUZZ_CHECK(e.end > previous);
            FUZZ_CHECK(e.end <= line.text.size());
            FUZZ_CHECK(fuzz::atCharBoundary(line.text, e.end));
            FUZZ_CHECK(static_cast<std::size_t>(e.attr) < log::kAttrCount);
            previous = e.end;
        }
        ++lines;
    }
    void clearLog() override {}
    long lines = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();

    // Name tables: descriptions and names end at a line feed, as in a file.
    base::NameTables tables;
    std::size_t tableText = 0;
    for (int i = 0, n = in.byte() % 8; i < n; ++i) {
        tables.extendedTypes.push_back(in.byte());
        tables.extendedDescriptions.push_back(in.part('\n'));
        tableText += tables.extendedDescriptions.back().size();
    }
    for (int i = 0, n = in.byte() % 4; i < n; ++i) {
        const int code = in.byte() | in.byte() << 8;
        tables.devTypes.push_back({code, in.part('\n')});
        tableText += tables.devTypes.back().name.size();
    }

    base::VirtualClock clock;
    log::LogWriter writer(clock, tables);
    writer.renderer().setShowTimes(flags & 1);
    writer.renderer().setShowAccepts(flags & 2);
    CheckingSink sink;
    writer.setLogSink(&sink);

    // A free line, as a status line or anything else the log is given.
    writer.AppendLogLine(in.part('\n'));

    // Up to four messages: a count, then that many bytes, then a time report.
    for (int m = 0; m < 4 && !in.empty(); ++m) {
        const std::size_t count = in.byte();
        const auto bytes = in.take(count);
        const std::int32_t hwDelta = (flags & 4) ? in.byte() | in.byte() << 8 : log::kNoHwDelta;
        // Exactly the bytes received: a read past them is a read past the allocation.
        auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const std::string line = log::renderMessageLine(exact.get(), bytes.size(), tables);
        // Every byte shows in at most four characters, every table text at most once.
        FUZZ_CHECK(line.size() <= 2048 + tableText);
        writer.LogBusMessage(exact.get(), bytes.size(), hwDelta);
    }
    return 0;
}
