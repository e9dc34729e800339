/*
 * Checks how a composed message text becomes bytes, how those bytes are framed into a send packet
 * and sent through MessageSender to a simulated configurator, and how the sender keeps its history
 * of texts. A packet starts with 11, the packet length, the repeat count and 00, and the message
 * follows. SenderTest connects a simulated device through the discovery scan and hands the sender
 * the link, the discovery and a receive timer on each send. The sender reports through the
 * scripted prompter, whose records the tests inspect. CommandFileTest saves and loads the history
 * as text files in a temporary folder, and the last tests cover the naming of unfilled markers and
 * the echo of sent bytes.
 */
#include "ComposeFixture.h"
#include "link/ConnectFixture.h"

#include "base/FileError.h"
#include "compose/MessageSender.h"
#include "compose/MessageText.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace lumo;

namespace {

using test::Bytes;

TEST(MessageText, SendBytesSkipTheLabelAndReadHexPairs)
{
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // Only the text after the first colon is read. Hex digits pair up, a digit standing alone is
    // one byte, and any other character separates, so 012 gives 01 02 and Ahoj gives only 0A.
    const Case cases[] = {
        {"Reset zone 2:01 00 FE 07 00 0B 11", {0x01, 0x00, 0xFE, 0x07, 0x00, 0x0B, 0x11}},
        {"ab:0A", {0x0A}},
        {"a:b:0A", {0x0B, 0x0A}}, // only up to the first colon is a label
        {"1 2 3", {0x01, 0x02, 0x03}},
        {"0 1 2", {0x00, 0x01, 0x02}},
        {"0102", {0x01, 0x02}},
        {"012", {0x01, 0x02}},
        {"x1y2", {0x01, 0x02}},
        {"0f 0A fe", {0x0F, 0x0A, 0xFE}},
        {"01 ?? 02", {0x01, 0x02}}, // a marker sends nothing
        {"01 ???????? 02 ?", {0x01, 0x02}},
        {"Ahoj", {0x0A}},           // "A" alone, the rest separates
        {"", {}},
        {"zzz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compose::sendBytes(c.text), c.bytes) << c.text;
}

TEST(MessageText, SendPacketCountsItsHeaderAndRefusesWhatItCannotCount)
{
    const Bytes seven{0x01, 0x00, 0xFE, 0x07, 0x00, 0x09, 0x0F};
    // 0B counts the four header bytes plus the seven message bytes, 05 is the repeat count, and 00
    // closes the header.
    Bytes expected{0x11, 0x0B, 0x05, 0x00};
    expected.insert(expected.end(), seven.begin(), seven.end());
    EXPECT_EQ(compose::BuildSendPacket(seven, 5), expected);
    // An empty message still gets its header, counted as 04, and the repeat count 19 is written
    // 13.
    EXPECT_EQ(compose::BuildSendPacket({}, 19), (Bytes{0x11, 0x04, 0x13, 0x00}));
    // 251 message bytes make a 255-byte packet, which its length byte can still count. 252 bytes
    // would need 256, so no packet is built.
    EXPECT_EQ(compose::BuildSendPacket(Bytes(251, 0xAA), 1)->at(1), 0xFF);
    EXPECT_FALSE(compose::BuildSendPacket(Bytes(252, 0xAA), 1));
}

// The sender over a link to the simulated configurator, with the receive timer.
class SenderTest : public test::ConnectFixture {
public:
    // Bundles what each send needs: the link, the discovery that can open it, and the receive
    // timer.
    compose::SendLink parts() { return {&link, &discovery, &timer}; }
    compose::SendResult send(const std::string& text) { return sender.VysliButtonClick(text, parts()); }
    // Adds the simulated device and scans, so the link is open. Then it clears the device's
    // records and the prompter, so a test sees only what its own send produces.
    sim::SimulatedConfigurator& connected()
    {
        auto& device = addDevice();
        discovery.ProhledatButtonClick();
        device.clearRecords();
        prompter.clear();
        return device;
    }

    compose::MessageSender sender{prompter};
};

TEST_F(SenderTest, TheConfiguratorReceivesExactlyThePacketTheTextDescribes)
{
    auto& device = connected();
    // Composed as a technician would: Config cfgInitConfig to the configurable device.
    test::ScriptedPrompter boxes;
    base::NameTables tables;
    compose::Composer composer(tables, boxes);
    test::NamePick pick;
    composer.setPickDialog(&pick);
    composer.PrikazLBClick("Config");
    composer.grid().setValue(1, "42");
    pick.choice = "cfgInitConfig";
    boxes.modalResults.push_back(1);
    // The click on column 5 takes cfgInitConfig from the pick dialog, and the queued result 1
    // answers the prompter.
    composer.VstupSGClick(5, 1);
    ASSERT_EQ(composer.messageText, "01 42 FE 09 00 01 4C 55 EC");

    // The label before the colon is not sent. The packet's 0D counts four header bytes plus nine
    // message bytes, and 05 is the repeat count the sender starts with.
    EXPECT_EQ(send("Init:" + composer.messageText), compose::SendResult::Sent);
    const Bytes message{0x01, 0x42, 0xFE, 0x09, 0x00, 0x01, 0x4C, 0x55, 0xEC};
    Bytes packet{0x11, 0x0D, 0x05, 0x00};
    packet.insert(packet.end(), message.begin(), message.end());
    EXPECT_EQ(device.hostPackets(), std::vector<Bytes>{packet});
    EXPECT_EQ(device.sentMessages(), std::vector<Bytes>{message});
    // The history keeps the text as it was sent, label included.
    EXPECT_EQ(sender.history().items(), std::vector<std::string>{"Init:01 42 FE 09 00 01 4C 55 EC"});
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(SenderTest, NothingOpenRunsTheScanFirst)
{
    auto& device = addDevice();
    ASSERT_FALSE(link::LinkIsOpen(link));
    // With the link closed, the send runs the scan, which opens it, before writing.
    EXPECT_EQ(send("01 00 FE 07 00 09 0F"), compose::SendResult::Sent);
    EXPECT_TRUE(link::LinkIsOpen(link));
    EXPECT_EQ(device.sentMessages(), std::vector<Bytes>{Bytes({0x01, 0x00, 0xFE, 0x07, 0x00, 0x09, 0x0F})});
}

TEST_F(SenderTest, NoConfiguratorSendsNothingAndKeepsTheHistory)
{
    // With no configurator found, nothing is written and nothing is added to the history.
    EXPECT_EQ(send("01 00 FE 07 00 09 0F"), compose::SendResult::NoDevice);
    EXPECT_TRUE(sender.history().items().empty());
    EXPECT_FALSE(prompter.messages().empty()); // the scan said so
}

// A timer that notes how many packets the device had received whenever it is switched.
class NotingTimer final : public link::ReceiveTimer {
public:
    explicit NotingTimer(sim::SimulatedConfigurator& device) : m_device(device) {}
    // Notes each switch together with how many packets the device had received at that moment, so
    // a test can tell whether the timer went off before the write and came back on after it.
    void setEnabled(bool on) override
    {
        m_enabled = on;
        notes.push_back({on, m_device.hostPackets().size()});
    }
    bool enabled() const override { return m_enabled; }
    std::vector<std::pair<bool, std::size_t>> notes;
    bool m_enabled = false;

private:
    sim::SimulatedConfigurator& m_device;
};

TEST_F(SenderTest, ReceivingIsHeldOffForTheWriteAndRestored)
{
    auto& device = connected();
    NotingTimer receiving(device);
    receiving.m_enabled = true;
    // The timer goes off before the write, when no packet has arrived yet, and back on once the
    // one packet has arrived.
    sender.VysliButtonClick("01", {&link, &discovery, &receiving});
    using Note = std::pair<bool, std::size_t>;
    EXPECT_EQ(receiving.notes, (std::vector<Note>{{false, 0}, {true, 1}}));

    // Not receiving before: not receiving after, also when the send fails.
    receiving.m_enabled = false;
    receiving.notes.clear();
    // Six hundred ones read as 300 bytes, more than the 251 a packet can count, so nothing is
    // written. The timer is switched off and then set back to its earlier off state, never on.
    sender.VysliButtonClick(std::string(600, '1'), {&link, &discovery, &receiving});
    EXPECT_EQ(receiving.notes, (std::vector<Note>{{false, 1}, {false, 1}}));
}

TEST_F(SenderTest, MessagesLongerThanThePacketCanCountAreRefused)
{
    auto& device = connected();
    std::string text;
    // 252 bytes is one more than a packet's length byte can count.
    for (int i = 0; i < 252; ++i)
        text += "AA ";
    EXPECT_EQ(send(text), compose::SendResult::TooLong);
    EXPECT_TRUE(device.hostPackets().empty());
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].kind, base::PromptKind::Error);
    EXPECT_EQ(prompter.records[0].text, "Zprávu nelze vyslat: má 252 bajtů, konfigurátor přenese nejvýše 251 bajtů.");
    // A refused text still goes into the history.
    EXPECT_EQ(sender.history().items(), std::vector<std::string>{text});

    // Dropping the last AA leaves 251 bytes, which make a 255-byte packet with FF as its length.
    text.resize(text.size() - 3);
    EXPECT_EQ(send(text), compose::SendResult::Sent);
    ASSERT_EQ(device.hostPackets().size(), 1u);
    EXPECT_EQ(device.hostPackets()[0].size(), 255u);
    EXPECT_EQ(device.hostPackets()[0][1], 0xFF);
}

TEST_F(SenderTest, AFailedWriteIsShownClearedAndTheTextStaysInTheHistory)
{
    connected();
    link.ReportDriverErrors = false; // as while receiving: only the sender shows it
    driver.failNextCall("write", 4);
    EXPECT_EQ(send("01 02"), compose::SendResult::DriverError);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.records[0].kind, base::PromptKind::Error);
    // The sender's error message starts with the name of the failed FT_Write call.
    EXPECT_EQ(prompter.messages()[0].rfind("FT_Write", 0), 0u) << prompter.messages()[0];
    // The sender clears the link's error text after showing it, so the text cannot be taken for a
    // later failure.
    EXPECT_TRUE(link.LastErrorText.empty());
    EXPECT_EQ(sender.history().items(), std::vector<std::string>{"01 02"});

    // A stale error from before is no failure of this send.
    link.LastErrorText = "earlier";
    prompter.clear();
    EXPECT_EQ(send("01 03"), compose::SendResult::Sent);
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(SenderTest, HistoryKeepsEachTextOnceWhateverItsCase)
{
    connected();
    // Texts are compared without regard to case, and the first spelling stays. 01 0a and AB:0a are
    // dropped as repeats, a trailing space makes 01 0A a new text, and the empty text is kept
    // once.
    for (const char* text : {"01 0A", "01 0a", "ab:0A", "AB:0a", "", "01 0A ", ""})
        send(text);
    EXPECT_EQ(sender.history().items(), (std::vector<std::string>{"01 0A", "ab:0A", "", "01 0A "}));
}

TEST_F(SenderTest, RepeatCountTravelsWithEveryMessage)
{
    auto& device = connected();
    EXPECT_EQ(sender.menuOpakovatCaption(), "Opakovat = 5");
    struct Case {
        std::optional<std::string> answer;
        int count;
    };
    // An answer that is not taken keeps the count already set. After 19, the answers 20, 0, -1,
    // abc, an empty answer and a cancelled box all leave 19, while 1 and 7 are taken.
    const Case cases[] = {{"19", 19}, {"20", 19}, {"0", 19}, {"-1", 19}, {"abc", 19}, {"", 19},
                          {std::nullopt, 19}, {"1", 1}, {"7", 7}};
    for (const auto& c : cases) {
        prompter.inputs.push_back(c.answer);
        sender.MenuOpakovatClick();
        EXPECT_EQ(sender.RepeatCount(), c.count) << c.answer.value_or("(cancelled)");
    }
    EXPECT_EQ(sender.menuOpakovatCaption(), "Opakovat = 7");
    EXPECT_EQ(prompter.records.back().text, "Kolikrám opakovat vysílání zprávy? (DEF=5)");
    send("01");
    // The packet's repeat byte is 07, the count set last.
    EXPECT_EQ(device.hostPackets().back(), (Bytes{0x11, 0x05, 0x07, 0x00, 0x01}));
}

// Command files, in a folder of their own.
class CommandFileTest : public ::testing::Test {
public:
    CommandFileTest()
    {
        // The fixture object's address makes the folder name differ between fixture instances. The
        // destructor removes the folder with everything in it.
        dir = std::filesystem::temp_directory_path() /
              ("lumo_commands_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    ~CommandFileTest() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& bytes)
    {
        // Binary mode writes line ends and bytes exactly as given, so the loader sees them
        // unchanged.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name)
    {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path(const std::string& name) { return (dir / name).string(); }

    std::filesystem::path dir;
    test::ScriptedPrompter prompter;
    compose::MessageSender sender{prompter};
};

TEST_F(CommandFileTest, SavedWithCrLfAndNoByteOrderMark)
{
    for (const char* text : {"Init:01 42 FE 09 00 01 4C 55 EC", "01 00 FE 07 00 09 0F", "Světlo:10 05"})
        sender.history().add(text);
    // The name is given without an extension, and the saved file gets .txt added.
    prompter.files.push_back(path("prikazy"));
    sender.SaveBtnClick();
    // Every line, the last included, ends with CR LF, and the Czech text is written as plain UTF-8
    // with no byte-order mark in front.
    EXPECT_EQ(read("prikazy.txt"), "Init:01 42 FE 09 00 01 4C 55 EC\r\n01 00 FE 07 00 09 0F\r\nSvětlo:10 05\r\n");
    EXPECT_EQ(prompter.records.back().what, "save");
    EXPECT_EQ(prompter.records.back().text, "Textové soubory|*.txt");

    // Loading it back gives the same list.
    compose::MessageSender other(prompter);
    prompter.files.push_back(path("prikazy.txt"));
    other.OpenBtnClick();
    EXPECT_EQ(other.history().items(), sender.history().items());
    EXPECT_EQ(prompter.records.back().text, "Textové soubory|*.txt|Všechny soubory|*.*");
}

TEST_F(CommandFileTest, LoadingReadsAnyLineEndAndReplacesTheHistory)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CR LF counts as a single line end, so the mixed case yields exactly one empty line. A last
    // line with no end is still read.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"LF, no end on the last", "a\nb\nc", {"a", "b", "c"}},
        {"CR", "a\rb\rc\r", {"a", "b", "c"}},
        {"mixed, empty line kept", "a\r\n\nb\rc", {"a", "", "b", "c"}},
        {"byte-order mark skipped", "\xEF\xBB\xBF" "a\r\nb", {"a", "b"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        // Filling the history before each load shows that a load replaces it. The empty file
        // leaves the history empty.
        sender.history().add("earlier");
        sender.history().add("earlier 2");
        write("f.txt", c.bytes);
        prompter.files.push_back(path("f.txt"));
        sender.OpenBtnClick();
        EXPECT_EQ(sender.history().items(), c.lines) << c.what;
    }
}

TEST_F(CommandFileTest, FilesThatCannotBeReadOrWrittenAreReportedAndChangeNothing)
{
    sender.history().add("01 02");
    prompter.files.push_back(path("missing.txt"));
    sender.OpenBtnClick();
    prompter.files.push_back(path("no/such/folder/x.txt"));
    sender.SaveBtnClick();
    // A folder named like a text file cannot be read as one, which gives the third error.
    std::filesystem::create_directories(dir / "folder.txt");
    prompter.files.push_back(path("folder.txt"));
    sender.OpenBtnClick();

    const auto boxes = prompter.messages();
    // Each failure shows one error box, and the first two name the file that failed.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("missing.txt"), std::string::npos);
    EXPECT_NE(boxes[1].find("x.txt"), std::string::npos);
    for (const auto& r : prompter.records) {
        if (r.what == "message") {
            EXPECT_EQ(r.kind, base::PromptKind::Error);
        }
    }
    EXPECT_EQ(sender.history().items(), std::vector<std::string>{"01 02"});

    // Cancelled dialogs do nothing.
    prompter.clear();
    // After clear, no file name is queued, so both dialogs return cancelled.
    sender.OpenBtnClick();
    sender.SaveBtnClick();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(sender.history().items(), std::vector<std::string>{"01 02"});
}

} // namespace

// Markers are named by the grid's titles when the text is the grid's own, by position
// otherwise; a text without markers names none.
TEST(MessageText, UnfilledFieldsAreNamed)
{
    base::NameTables tables;
    test::ScriptedPrompter boxes;
    compose::Composer composer(tables, boxes);
    composer.PrikazLBClick("Config");
    composer.grid().setValue(1, "");
    composer.grid().setValue(4, "");
    composer.VstupSGSetEditText(1, 1);
    const std::string text = composer.messageText;
    ASSERT_NE(text.find("??"), std::string::npos) << text;
    // Given the grid, the two markers take its titles.
    EXPECT_EQ(compose::unfilledFields(text, &composer.grid()), (std::vector<std::string>{"Komu", "UID"}));
    EXPECT_EQ(compose::unfilledFieldsQuestion({"Komu", "UID"}),
              "Zpráva obsahuje nevyplněná pole (Komu, UID) a odešla by zkrácená. Přesto vyslat?");

    struct Case {
        const char* text;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"01 42 FE 07 00 09 51", {}},
        {"", {}},
        {"x:01 ?? FE 07 ?? 09 51", {"Komu", "UID"}},           // a label is no field
        {"01  ??  FE", {"Komu"}},                              // runs of spaces separate once
        {"01 42 FE 0B 00 03 ???? 01 ? 7F", {"pole 6", "pole 8"}}, // wide and counted markers
    };
    for (const auto& c : cases)
        EXPECT_EQ(compose::unfilledFields(c.text, nullptr), c.fields) << c.text;
}

TEST_F(SenderTest, WhatWentOutIsEchoedAsWrittenWithItsRepeatCount)
{
    connected();
    std::vector<std::pair<Bytes, int>> echoed;
    // The echo gets the bytes as they were written, without the label or the marker, together with
    // the repeat count in force.
    sender.setSentEcho([&](const Bytes& b, int repeat) { echoed.emplace_back(b, repeat); });
    sender.setRepeatCount(3);
    EXPECT_EQ(send("Get:01 42 ?? FE 07 00 09 51"), compose::SendResult::Sent);
    driver.failNextCall("write", 4);
    link.ReportDriverErrors = false;
    EXPECT_EQ(send("01 02"), compose::SendResult::DriverError);
    EXPECT_EQ(send(std::string(252 * 3, 'A')), compose::SendResult::TooLong);
    // Only the send that went out is echoed; neither the failed write nor the refused, too-long
    // text is.
    EXPECT_EQ(echoed, (std::vector<std::pair<Bytes, int>>{{{0x01, 0x42, 0xFE, 0x07, 0x00, 0x09, 0x51}, 3}}));
}
