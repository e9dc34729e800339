#include "capture/PcapngFile.h"

#include "base/Clock.h"
#include "base/FileError.h"
#include "base/HexText.h"
#include "bus/CaptureFile.h"
#include "capture/CaptureWriter.h"
#include "support/PcapngRead.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumo::capture {
namespace {

namespace fs = std::filesystem;
using lumo::test::fileText;
using Bytes = std::vector<std::uint8_t>;
using Kind = bus::CaptureEvent::Kind;

std::string hexOf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (!out.empty())
            out += ' ';
        base::appendHex2(out, static_cast<std::uint8_t>(c));
    }
    return out;
}

test::PcapngContent readBack(const std::string& bytes)
{
    std::string error;
    auto content = test::readPcapng(bytes, error);
    EXPECT_TRUE(content) << error;
    return content ? *content : test::PcapngContent{};
}

// The section header and the two interfaces, byte for byte where a reader depends on
// it: block type, lengths, the little-endian magic, version 1.0, no section length.
TEST(PcapngFile, HeaderDescribesTheSectionAndBothInterfaces)
{
    std::string out;
    appendPcapngHeader(out, "lumo-cli 1.2", "Lumo konfigurátor v2");
    EXPECT_EQ(hexOf(out.substr(0, 24)), "0A 0D 0D 0A 30 00 00 00 4D 3C 2B 1A 01 00 00 00 FF FF FF FF FF FF FF FF");

    const auto c = readBack(out);
    EXPECT_EQ(c.blockTypes, (std::vector<std::uint32_t>{kPcapngSectionHeader, 1, 1}));
    EXPECT_EQ(test::pcapngOption(c.sectionOptions, 4), "lumo-cli 1.2");
    ASSERT_EQ(c.interfaces.size(), 2u);
    EXPECT_EQ(c.interfaces[kPcapngBusInterface].linkType, 147);
    EXPECT_EQ(test::pcapngOption(c.interfaces[0].options, 2), "lumo");
    EXPECT_EQ(test::pcapngOption(c.interfaces[0].options, 3), "Lumo konfigurátor v2");
    EXPECT_EQ(test::pcapngOption(c.interfaces[0].options, 9), std::string(1, '\x06')); // microseconds
    EXPECT_EQ(c.interfaces[kPcapngEventInterface].linkType, 148);
    EXPECT_EQ(test::pcapngOption(c.interfaces[1].options, 9), std::string(1, '\x06'));

    // No configurator named: no description at all rather than an empty one.
    std::string bare;
    appendPcapngHeader(bare, "", "");
    const auto b = readBack(bare);
    ASSERT_EQ(b.interfaces.size(), 2u);
    for (const auto& o : b.interfaces[0].options)
        EXPECT_NE(o.code, 3);
}

// One packet block byte for byte: a 3-byte message padded to 4, the time split into
// its high and low words, both lengths, the comment with its own padding.
TEST(PcapngFile, MessageBlockLayout)
{
    std::string out;
    const Bytes m{0x01, 0xFE, 0x01};
    appendPcapngMessage(out, 0x0000000112345678LL, m.data(), m.size(), 18);
    EXPECT_EQ(hexOf(out), "06 00 00 00 38 00 00 00 "  // EPB, 56 bytes
                          "00 00 00 00 "              // interface 0
                          "01 00 00 00 78 56 34 12 "  // time: high, low
                          "03 00 00 00 03 00 00 00 "  // captured, original
                          "01 FE 01 00 "              // data + padding
                          "01 00 0A 00 48 57 44 65 6C 74 61 3D 31 38 00 00 " // comment "HWDelta=18"
                          "00 00 00 00 "              // end of options
                          "38 00 00 00");
}

// Lengths, padding and times over the sizes where padding changes, a message longer
// than a message can be, no time report and both ends of a report's range.
TEST(PcapngFile, MessagesKeepBytesTimesAndTimeReports)
{
    struct Case {
        std::size_t size;
        std::int64_t utcUs;
        std::int32_t hw;
        std::size_t kept;
        std::uint64_t time;
        std::string comment;
    };
    const Case cases[] = {
        {1, 1718028202512000, -1, 1, 1718028202512000, ""},
        {2, 1718028202512001, 0, 2, 1718028202512001, "HWDelta=0"},
        {4, 5, 65535, 4, 5, "HWDelta=65535"},
        {5, 0, 65536, 5, 0, ""},
        {11, -7, 18, 11, 0, "HWDelta=18"},   // before 1970: written as 0
        {255, 1, -1, 255, 1, ""},
        {300, 2, -1, 255, 2, ""},            // cut to the largest message
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes m(c.size);
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = static_cast<std::uint8_t>(i * 7 + 1);
        std::string out;
        appendPcapngHeader(out, "t", "");
        appendPcapngMessage(out, c.utcUs, m.data(), m.size(), c.hw);
        const auto r = readBack(out);
        ASSERT_EQ(r.packets.size(), 1u);
        const auto& p = r.packets[0];
        EXPECT_EQ(p.interface, kPcapngBusInterface);
        EXPECT_EQ(p.timestamp, c.time);
        EXPECT_EQ(p.capturedLength, c.kept);
        EXPECT_EQ(p.originalLength, c.kept);
        EXPECT_EQ(p.data, Bytes(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(c.kept)));
        EXPECT_EQ(test::pcapngOption(p.options, kPcapngOptComment), c.comment);
    }
    std::string none;
    appendPcapngMessage(none, 1, nullptr, 0, 5);
    EXPECT_EQ(none, "");
}

TEST(PcapngFile, StatusLinesAndLinkFailuresArePacketsOfTheEventInterface)
{
    std::string out;
    appendPcapngHeader(out, "t", "");
    appendPcapngText(out, Kind::Status, 10, "Buffer full");
    appendPcapngText(out, Kind::LinkLost, 11, "Chyba FTDI");
    appendPcapngText(out, Kind::Status, 12, "");
    appendPcapngEvent(out, bus::CaptureEvent{Kind::Start, 13, -1, {}, {}});
    const auto r = readBack(out);
    ASSERT_EQ(r.packets.size(), 2u);
    EXPECT_EQ(r.packets[0].interface, kPcapngEventInterface);
    EXPECT_EQ(std::string(r.packets[0].data.begin(), r.packets[0].data.end()), "link Buffer full");
    EXPECT_EQ(r.packets[0].timestamp, 10u);
    EXPECT_EQ(std::string(r.packets[1].data.begin(), r.packets[1].data.end()), "lost Chyba FTDI");
    EXPECT_TRUE(r.packets[1].options.empty());
}

class PcapngExportTest : public ::testing::Test {
protected:
    PcapngExportTest()
    {
        const std::string stem = "lumo_pcapng_" + std::to_string(::getpid());
        in = fs::temp_directory_path() / (stem + ".lumocap");
        out = fs::temp_directory_path() / (stem + ".pcapng");
    }
    ~PcapngExportTest() override
    {
        fs::remove(in);
        fs::remove(out);
    }
    void writeIn(const std::string& text)
    {
        std::ofstream f(in, std::ios::binary);
        f << text;
    }
    fs::path in, out;
};

// Every event of a capture comes back from the pcapng file in order with its time to
// the microsecond: a damaged and a cut message as received, time reports, status lines,
// a link failure, and the events of a second recording joined with cat.
TEST_F(PcapngExportTest, RoundTripKeepsEveryMessageAndTime)
{
    writeIn("lumo-capture 1 start=1718028202.000042\n"
            "1718028202.512000 msg 01 FE 01 0B 00 03 10 00 01 7F 9E\n"
            "1718028202.530001 msg hw=18 0A 01 02 07 00 32 46\n"
            "# a note by hand\n"
            "1718028202.600000 msg 0A 01 02 07 00 32 47\n"        // damaged: check sum off
            "1718028202.700000 msg 0A 01 02 20 00\n"              // cut: length says more
            "1718028202.800000 link Buffer full\n"
            "1718028209.001000 lost Chyba FTDI\n"
            "1718028209.001000 link Spojení s konfigurátorem přerušeno: chyba přenosu (/dev/ttyUSB0) v 16:03:29\n"
            "lumo-capture 1 start=1718030000.000000\n"
            "1718030000.000001 msg hw=65535 05\n");
    const PcapngExport r = exportPcapng(in.string(), out.string(), "test", "Lumo konfigurátor v2");
    EXPECT_TRUE(r.isCapture);
    EXPECT_EQ(r.messages, 5u);
    EXPECT_EQ(r.events, 3u);
    EXPECT_EQ(r.problemCount, 0u);

    const auto c = readBack(fileText(out));
    bus::CaptureReader reader(in.string());
    bus::CaptureEvent e;
    std::size_t i = 0;
    while (reader.next(e)) {
        if (e.kind == Kind::Start)
            continue;
        SCOPED_TRACE(i);
        ASSERT_LT(i, c.packets.size());
        const auto& p = c.packets[i++];
        EXPECT_EQ(p.timestamp, static_cast<std::uint64_t>(e.utcUs));
        if (e.kind == Kind::Message) {
            EXPECT_EQ(p.interface, kPcapngBusInterface);
            EXPECT_EQ(p.data, e.bytes);
            EXPECT_EQ(test::pcapngOption(p.options, kPcapngOptComment),
                      e.hwDelta < 0 ? "" : "HWDelta=" + std::to_string(e.hwDelta));
        } else {
            EXPECT_EQ(p.interface, kPcapngEventInterface);
            EXPECT_EQ(std::string(p.data.begin(), p.data.end()),
                      (e.kind == Kind::LinkLost ? "lost " : "link ") + e.text);
        }
    }
    EXPECT_EQ(i, c.packets.size());
    EXPECT_EQ(i, 8u);
}

TEST_F(PcapngExportTest, ReportsWhatItCouldNotRead)
{
    writeIn("1718028202.512000 msg 01\n");
    const PcapngExport noHeader = exportPcapng(in.string(), out.string(), "test", "");
    EXPECT_FALSE(noHeader.isCapture);
    EXPECT_EQ(noHeader.messages, 0u);

    writeIn("lumo-capture 1 start=1.000000\n1.5 msg 01\n2.000000 msg 02\n3.000000 msg 03");
    const PcapngExport bad = exportPcapng(in.string(), out.string(), "test", "");
    EXPECT_TRUE(bad.isCapture);
    EXPECT_EQ(bad.problemCount, 1u);
    EXPECT_TRUE(bad.cutShort);
    EXPECT_EQ(readBack(fileText(out)).packets.size(), 1u);

    fs::remove(in);
    EXPECT_THROW(exportPcapng(in.string(), out.string(), "test", ""), base::FileError);
    writeIn("lumo-capture 1 start=1.000000\n");
    EXPECT_THROW(exportPcapng(in.string(), (out / "no" / "such").string(), "test", ""), base::FileError);
}

// The streaming writer (monitor --pcapng) in pcapng: the same blocks, and a file that
// reads whole after each flush, as a reader would see it while recording goes on.
TEST_F(PcapngExportTest, StreamingWriterWritesPcapng)
{
    base::VirtualClock clock;
    CaptureWriter writer(clock);
    writer.setFormat(CaptureFormat::Pcapng, "test", "SIM");
    writer.open(out.string(), 1000);
    const Bytes m{0x0A, 0x01, 0x02, 0x07, 0x00, 0x32, 0x46};
    writer.message(2000, m.data(), m.size(), 3);
    writer.flush();
    auto c = readBack(fileText(out));
    ASSERT_EQ(c.packets.size(), 1u);
    EXPECT_EQ(test::pcapngOption(c.interfaces[0].options, 3), "SIM");
    writer.text(Kind::Status, 3000, "Reset");
    writer.close();
    EXPECT_EQ(writer.error(), "");
    c = readBack(fileText(out));
    ASSERT_EQ(c.packets.size(), 2u);
    EXPECT_EQ(c.packets[0].data, m);
    EXPECT_EQ(c.packets[1].timestamp, 3000u);
}

} // namespace
} // namespace lumo::capture
