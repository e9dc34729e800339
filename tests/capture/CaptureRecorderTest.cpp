/*
 * Tests CaptureRecorder, which sits in front of a link::ReceiveLog: each receive-loop call is
 * passed to the inner log unchanged and, while a recording runs, is also written as a timestamped
 * line to one capture file or to a ring of rotating files. A VirtualClock with a fixed local base
 * makes every stamp predictable. RecordingLog keeps the calls that reach the inner log, so a test
 * can compare what was logged with what was written. The recorder tests share one fixture file
 * that is removed on teardown. The ring and CaptureWriter tests build their own clock and files,
 * and the last one checks a million-event round trip through bus::CaptureReader and
 * appendCaptureEvent.
 */
#include "capture/CaptureRecorder.h"
#include "capture/CaptureWriter.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/Utf8Path.h"
#include "bus/CaptureFile.h"
#include "support/FileSizeLimit.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;
using lumo::test::fileText;
using Bytes = std::vector<std::uint8_t>;

// Everything the receive loop hands on, in order.
struct RecordingLog final : link::ReceiveLog {
    // One entry per call, formatted so that a test can compare the whole sequence with a single
    // vector.
    std::vector<std::string> calls;
    void LogBusMessage(const std::uint8_t* bytes, std::size_t count, std::int32_t hwDelta) override
    {
        // Only the byte count, the first byte in decimal and hwDelta are kept. The 11-byte message
        // starting 0x01 with no time report becomes "msg 11 1 -1", and the 7-byte one starting
        // 0x0A becomes "msg 7 10 233".
        calls.push_back("msg " + std::to_string(count) + " " + std::to_string(bytes[0]) + " " +
                        std::to_string(hwDelta));
    }
    void AppendLogLine(std::string_view text) override { calls.push_back("line " + std::string(text)); }
    void ScrollToEnd() override { calls.push_back("scroll"); }
    void linkClosed(std::string_view text) override { calls.push_back("closed " + std::string(text)); }
};

class CaptureRecorderTest : public ::testing::Test {
protected:
    CaptureRecorderTest()
    {
        // The process id keeps parallel test runs from sharing one file.
        path = fs::temp_directory_path() / ("lumo_recorder_" + std::to_string(::getpid()) + ".lumocap");
        clock.setLocalBaseMs(1718028202'000); // 2024-06-10 14:03:22 UTC
    }
    ~CaptureRecorderTest() override
    {
        recorder.stop(); // closes the file: Windows removes no open file
        fs::remove(path);
    }

    // Two messages, a scroll and a status line, in the order a receive loop gives them. The clock
    // moves 512 345 µs before the first message and 20 001 µs before the second, so the status
    // line carries the second message's stamp.
    void traffic()
    {
        const Bytes config{0x01, 0xFE, 0x01, 0x0B, 0x00, 0x03, 0x10, 0x00, 0x01, 0x7F, 0x9E};
        const Bytes wait{0x0A, 0x01, 0x02, 0x07, 0x00, 0x32, 0x46};
        clock.advanceUs(512'345);
        // An hwDelta of -1 means no time report, so this file line has no hw= field, while the 233
        // below gives "hw=233".
        recorder.LogBusMessage(config.data(), config.size(), -1);
        recorder.ScrollToEnd();
        clock.advanceUs(20'001);
        recorder.LogBusMessage(wait.data(), wait.size(), 233);
        recorder.AppendLogLine("Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05");
    }

    base::VirtualClock clock{0}; // the stamps move only when the test says
    RecordingLog inner;
    CaptureRecorder recorder{inner, clock};
    fs::path path;
};

// Stamps are the local base plus the advanced microseconds: 1718028202.000000 + 0.512345 s, then +
// 0.020001 s gives .532346, and the loss one second later is 1718028203.532346. ScrollToEnd
// reaches the inner log but leaves no line in the file.
TEST_F(CaptureRecorderTest, WritesEveryEventWithItsTimeAndPassesItOnUnchanged)
{
    recorder.start(path.string());
    traffic();
    clock.advanceUs(1'000'000);
    recorder.linkClosed("Chyba FTDI");
    // stop returns the failure text, which is empty when every write succeeded.
    EXPECT_EQ(recorder.stop(), "");
    EXPECT_EQ(fileText(path), "lumo-capture 1 start=1718028202.000000\n"
                              "1718028202.512345 msg 01 FE 01 0B 00 03 10 00 01 7F 9E\n"
                              "1718028202.532346 msg hw=233 0A 01 02 07 00 32 46\n"
                              "1718028202.532346 link Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05\n"
                              "1718028203.532346 lost Chyba FTDI\n");
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"msg 11 1 -1", "scroll", "msg 7 10 233",
                                                     "line Kolize: Místo=01 Komu=02 Pocatek=03 Konec=04 Zprac=05",
                                                     "closed Chyba FTDI"}));

    // Not recording: passed on, nothing written.
    inner.calls.clear();
    traffic();
    // After stop, the two messages, the scroll and the status line still reach the inner log.
    EXPECT_EQ(inner.calls.size(), 4u);
    const std::string after = fileText(path);
    // The file still has five lines: the header and the four events of the first run.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 5);
}

// A crash loses at most what waited less than the flush interval; a link failure is on
// disk at once, so a recording cut by an unplug ends with it.
TEST_F(CaptureRecorderTest, EventsReachTheDiskWithinTheFlushIntervalAndALinkFailureAtOnce)
{
    // start writes the header at once, before any event.
    recorder.start(path.string());
    const std::string header = fileText(path);
    EXPECT_EQ(header, "lumo-capture 1 start=1718028202.000000\n");
    const Bytes b{0x05, 0xFE, 0x01, 0x06, 0x00, 0x00};
    recorder.LogBusMessage(b.data(), b.size(), -1);
    // The first message has waited one millisecond less than the interval, so nothing is due and
    // the file still holds only the header.
    clock.sleepMs(CaptureWriter::kFlushIntervalMs - 1);
    recorder.LogBusMessage(b.data(), b.size(), -1);
    recorder.flushIfDue();
    EXPECT_EQ(fileText(path), header);
    clock.sleepMs(1); // the first message has waited the whole interval
    // Now the flush is due, and both buffered messages go out together: header plus two lines.
    recorder.flushIfDue();
    const std::string flushed = fileText(path);
    EXPECT_EQ(std::count(flushed.begin(), flushed.end(), '\n'), 3);

    recorder.linkClosed("FT_Read - Device not found");
    // The link failure reaches the disk without a flushIfDue call. Its stamp .500000 is the base
    // plus the whole interval slept, so this expectation relies on kFlushIntervalMs being 500.
    EXPECT_EQ(fileText(path).substr(flushed.size()), "1718028202.500000 lost FT_Read - Device not found\n");
    EXPECT_TRUE(recorder.recording()) << "the recording goes on after a replug";
}

// The disk fills up in the middle of a recording (here: the file size limit).
TEST_F(CaptureRecorderTest, AWriteErrorStopsTheRecordingButNotTheLog)
{
    // The recording starts before the limit, so the header is written normally.
    recorder.start(path.string());
    {
        // The limit holds only inside this block. At 100 bytes the buffered traffic cannot all
        // fit, so the flush fails.
        test::FileSizeLimit limit(100);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        traffic();
        clock.sleepMs(CaptureWriter::kFlushIntervalMs);
        recorder.flushIfDue();
    }

    // The failed flush ends the recording and keeps a message that names the file.
    EXPECT_FALSE(recorder.recording());
    EXPECT_NE(recorder.failure().find(path.string()), std::string::npos) << recorder.failure();
    inner.calls.clear();
    traffic();
    EXPECT_EQ(inner.calls.size(), 4u) << "the log goes on";
    // After a failure, stop returns that same failure text.
    EXPECT_EQ(recorder.stop(), recorder.failure());

    // A file that takes not even the header is refused at the start.
    if (fs::exists("/dev/full")) {
        // /dev/full refuses every write, so the header write itself fails and start throws instead
        // of starting.
        EXPECT_THROW(recorder.start("/dev/full"), base::FileError);
    }
}

TEST_F(CaptureRecorderTest, AFileThatCannotBeMadeIsAFileError)
{
    // A missing parent folder makes the file impossible to create, so start throws and leaves the
    // recorder idle.
    EXPECT_THROW(recorder.start((path / "no" / "such.lumocap").string()), base::FileError);
    EXPECT_FALSE(recorder.recording());
}

// In each case the recorder rotates at fileBytes and keeps fileCount files, and expectFiles is how
// many survive 300 messages. At 10 000 000 bytes nothing rotates, so one file holds everything.
TEST(CaptureRing, KeepsTheNewestFilesEachACompleteCapture)
{
    // Messages numbered in their bytes, so that the kept files must hold the newest of
    // them without a gap; files of a few events each, or no rotation at all.
    struct Case {
        std::uint64_t fileBytes;
        std::size_t fileCount;
        std::size_t expectFiles;
    };
    const Case cases[] = {{600, 3, 3}, {200, 1, 1}, {10'000'000, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileBytes);
        // The folder has a non-ASCII name, which checks the UTF-8 path conversion. Its parent is
        // cleared first so that files from an earlier case don't count.
        const fs::path folder = fs::temp_directory_path() / ("lumo_ring_" + std::to_string(::getpid())) / base::pathFromUtf8("nový");
        fs::remove_all(folder.parent_path());
        base::VirtualClock clock{0};
        clock.setLocalBaseMs(1718028202'000); // 2024-06-10 14:03:22 UTC
        RecordingLog inner;
        CaptureRecorder recorder{inner, clock};
        int newFiles = 0;
        recorder.setOnNewFile([&] { ++newFiles; });
        CaptureRing ring;
        ring.folder = base::utf8FromPath(folder);
        ring.name = "dílna";
        ring.fileBytes = c.fileBytes;
        ring.fileCount = c.fileCount;
        recorder.startRing(ring);
        constexpr int kMessages = 300;
        for (int i = 0; i < kMessages; ++i) {
            clock.advanceUs(1'000'000);
            // Bytes 2 and 3 carry i as a big-endian 16-bit number. They are read back below to
            // check that the kept messages run without a gap.
            const Bytes m{0x0B, 0xFE, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0x00, 0x5A};
            recorder.LogBusMessage(m.data(), m.size(), -1);
            // At i = 50, 150 and 250 a status line is added, hence kMessages + 3 calls on the
            // inner log.
            if (i % 100 == 50)
                recorder.AppendLogLine("Buffer full");
        }
        EXPECT_EQ(inner.calls.size(), kMessages + 3u); // the log behind got everything
        ASSERT_EQ(recorder.stop(), "");

        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder))
            files.push_back(e.path());
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), c.expectFiles);
        // The callback fires on each rotation but not for the first file, so the files made number
        // newFiles + 1 in all.
        EXPECT_GE(newFiles + 1, static_cast<int>(files.size()));
        if (c.fileBytes < 1000) {
            EXPECT_GT(newFiles, 10); // it did go round
        }
        std::vector<std::string> kept(recorder.ringFiles().begin(), recorder.ringFiles().end());
        ASSERT_EQ(kept.size(), files.size());
        int expected = -1;
        for (std::size_t f = 0; f < files.size(); ++f) {
            EXPECT_EQ(base::utf8FromPath(files[f]), kept[f]);
            // "dílna-00007-2024-06-10-140622.lumocap": its number in the ring and its start.
            const std::string name = base::utf8FromPath(files[f].filename());
            // The newest kept file carries number newFiles + 1. For example, with newFiles 20 and
            // 3 files kept the numbers are 19, 20 and 21, each zero-padded to five digits.
            const std::string number = std::to_string(newFiles + 1 - files.size() + f + 1);
            EXPECT_TRUE(name.starts_with("dílna-" + std::string(5 - number.size(), '0') + number + "-2024-06-10-"))
                << name;
            EXPECT_TRUE(name.ends_with(".lumocap"));
            bus::CaptureReader reader(kept[f]);
            bus::CaptureEvent e;
            // Each file opens with its own Start event, so each is a complete capture on its own.
            ASSERT_TRUE(reader.next(e));
            EXPECT_EQ(e.kind, bus::CaptureEvent::Kind::Start);
            while (reader.next(e)) {
                if (e.kind != bus::CaptureEvent::Kind::Message)
                    continue;
                const int n = e.bytes[2] << 8 | e.bytes[3];
                // expected carries over between files, so the first message of a file must follow
                // the last message of the previous one.
                if (expected >= 0) {
                    EXPECT_EQ(n, expected);
                }
                expected = n + 1;
            }
            EXPECT_EQ(reader.problemCount(), 0u);
            EXPECT_FALSE(reader.cutShort());
            if (f + 1 < files.size()) {
                // A file is left only once it has reached fileBytes, so every file except the
                // newest is at least that size.
                EXPECT_GE(fs::file_size(files[f]), c.fileBytes);
            }
        }
        // The newest file must end with message 299.
        EXPECT_EQ(expected, kMessages);
        fs::remove_all(folder.parent_path());
    }
}

// A day of traffic: a million events written through the writer and read back, each
// the same, and the file the same byte for byte when written again from what was read.
TEST(CaptureWriter, AMillionMessagesReadBackExactly)
{
    const fs::path path = fs::temp_directory_path() / ("lumo_million_" + std::to_string(::getpid()) + ".lumocap");
    base::VirtualClock clock;
    // A fixed seed makes the same million events on each run. Every thousandth event is a status
    // line, alternating between two texts. Messages are 1 to 20 bytes long, or up to 255 bytes
    // every hundredth event, and every fourth message has no time report.
    std::mt19937_64 rng(2024);
    std::vector<bus::CaptureEvent> events;
    constexpr int kEvents = 1'000'000;
    events.reserve(kEvents);
    std::int64_t t = 1718028202'000000;
    {
        CaptureWriter writer(clock);
        writer.open(path.string(), t);
        for (int i = 0; i < kEvents; ++i) {
            bus::CaptureEvent e;
            // Gaps of 0 to 199 999 µs keep the times from ever going backwards.
            t += static_cast<std::int64_t>(rng() % 200'000);
            e.utcUs = t;
            if (i % 1000 == 999) {
                e.kind = bus::CaptureEvent::Kind::Status;
                e.text = i % 2000 == 999 ? "Buffer full" : "Neznámá odpověď:13";
                writer.text(e.kind, e.utcUs, e.text);
            } else {
                e.kind = bus::CaptureEvent::Kind::Message;
                e.bytes.resize(1 + rng() % (i % 100 == 0 ? 255 : 20));
                for (auto& b : e.bytes)
                    b = static_cast<std::uint8_t>(rng());
                e.hwDelta = i % 4 == 0 ? -1 : static_cast<std::int32_t>(rng() % 65536);
                writer.message(e.utcUs, e.bytes.data(), e.bytes.size(), e.hwDelta);
            }
            events.push_back(std::move(e));
            // The clock moves a full interval only every 4096 events, so flushIfDue writes in
            // batches rather than after each event.
            if (i % 4096 == 0)
                clock.sleepMs(CaptureWriter::kFlushIntervalMs);
            writer.flushIfDue();
        }
        writer.close();
        ASSERT_EQ(writer.error(), "");
    }

    std::string again;
    {
        bus::CaptureReader reader(path.string());
        bus::CaptureEvent e;
        ASSERT_TRUE(reader.next(e));
        // The Start event is serialised again too, so the rebuilt text includes the header line.
        bus::appendCaptureEvent(again, e);
        std::size_t n = 0;
        while (reader.next(e)) {
            ASSERT_LT(n, events.size());
            const auto& w = events[n++];
            ASSERT_TRUE(e.kind == w.kind && e.utcUs == w.utcUs && e.hwDelta == w.hwDelta && e.bytes == w.bytes &&
                        e.text == w.text)
                << "event " << n;
            bus::appendCaptureEvent(again, e);
        }
        EXPECT_EQ(n, events.size());
        EXPECT_EQ(reader.problemCount(), 0u);
        EXPECT_FALSE(reader.cutShort());
    } // closed: Windows removes no open file
    // Writing again from what was read gives the same bytes, so the text format loses nothing and
    // has one spelling for each event.
    EXPECT_TRUE(again == fileText(path));
    fs::remove(path);
}

} // namespace
} // namespace lumo::capture
