// The composer driven from the input as a user drives it — kinds chosen, cells typed,
// pick lists answered or cancelled, texts and byte strings copied back — and the
// parsers beside it (the cell value syntax, series keys, plot requests):
//   - every encoding is hex tokens and markers with the check sum last; a good one has
//     no marker, and its last byte is the sum of the others;
//   - a text copied back and encoded again gives the same bytes, or shows as bad;
//   - a good message the composer made, whose "Delka" counts its bytes, copied back
//     into another composer encodes to the same bytes, good;
//   - each parser's answer reads back as itself when written out again.
#include "FuzzSupport.h"
#include "../support/ComposeSamples.h"

#include "base/HexText.h"
#include "base/NameTables.h"
#include "base/Prompter.h"
#include "bus/BusMessage.h"
#include "compose/Composer.h"
#include "compose/MessageText.h"
#include "compose/PickDialog.h"
#include "compose/ValueSyntax.h"
#include "overview/PlotRequest.h"
#include "overview/SeriesKey.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

using namespace lumo;

// Answers every box at once; modal dialogs (the pick list) say what the input chose.
class FuzzPrompter final : public base::Prompter {
public:
    base::PromptAnswer message(base::PromptKind, const std::string&, base::PromptButtons) override
    {
        return base::PromptAnswer::Ok;
    }
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> openFile(const base::FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const base::FileDialogSpec&) override { return std::nullopt; }
    int showModal(base::ModalDialog&) override { return accept ? 1 : 0; }
    bool accept = false;
};

// The pick list: selects the item the input names (-1: none).
class FuzzPick final : public compose::PickDialog {
public:
    std::string dialogName() const override { return "TSelectForm"; }
    int execModal() override { return 0; }
    void setItems(const std::vector<std::string>& items) override { count = static_cast<int>(items.size()); }
    int selectedIndex() const override { return choice < count ? choice : -1; }
    int choice = -1;
    int count = 0;
};

// Made-up tables with every value type and the odd parameter fields (widths, counts,
// a count from the message, a width that is no number, a huge count).
const base::NameTables& tables()
{
    static const base::NameTables t = [] {
        base::NameTables n;
        n.devTypes = test::sampleDevTypes();
        const std::pair<std::uint8_t, const char*> extended[] = {
            {0, "rezerva"},
            {3, "Stav relé;Relé"},
            {11, "Teplota;°C"},
            {13, "Čítač;Impulzy"},
            {13, "Hodiny;Sekundy(dec)"},
            {4, "Zápis;Adr(2);Hodnota"},
            {4, "Jméno;Znaky[]"},
            {4, "Pole;Pocet;Pole[4]"},
            {4, "Vadný;Pole(x)"},
            {4, "Obří;Znaky[FFFF]"},
            {4, "Dlouhý;Hodnota(4);Široký(9)"},
            {7, "Prázdný"},
            {3, "Stav relé;Dvojník"},
        };
        for (const auto& [type, description] : extended) {
            n.extendedTypes.push_back(type);
            n.extendedDescriptions.push_back(description);
        }
        return n;
    }();
    return t;
}

constexpr const char* kKinds[] = {"Config", "Accept", "Byte",  "Array",    "Question", "Answer",
                                  "ConfigAnswer", "BufferFull", "RepeatNA", "Wait", "Double", "Error",
                                  "Long", "Line", "Extended", "Text", "?(1F)", "Nic"};

std::string spaced(const bus::Bytes& bytes)
{
    std::string s;
    for (std::uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        base::appendHex2(s, b);
    }
    return s;
}

// What every encoding looks like.
void checkEncoding(const compose::Composer& c)
{
    const std::string& text = c.messageText;
    FUZZ_CHECK(text.size() >= 2);
    FUZZ_CHECK(base::hexDigitValue(text[text.size() - 1]) >= 0 && base::hexDigitValue(text[text.size() - 2]) >= 0);
    if (!c.good)
        return;
    FUZZ_CHECK(text.find('?') == std::string::npos);
    const bus::Bytes bytes = compose::sendBytes(text);
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += bytes[i];
    FUZZ_CHECK(!bytes.empty() && bytes.back() == (sum & 0xFF));
}

// Copy back of text, then encoding: the copied bytes again, or bad.
void copyBackAndEncode(compose::Composer& c, const std::string& text)
{
    c.messageText = text;
    const auto copied = compose::copyBackBytes(text);
    const bool read = c.CopyBackBtnClick();
    FUZZ_CHECK(read == (copied && copied->size() >= bus::kMinMessageLength));
    if (!read)
        return;
    c.EncodeMessage(0);
    checkEncoding(c);
    FUZZ_CHECK(!c.good || compose::sendBytes(c.messageText) == *copied);
}

// A good message of the composer, whose length byte counts its bytes, survives copy back
// into a fresh composer.
void checkRoundTrip(const compose::Composer& c, FuzzPrompter& prompter)
{
    if (!c.good)
        return;
    const bus::Bytes bytes = compose::sendBytes(c.messageText);
    if (bytes.size() < bus::kMinMessageLength || bytes[bus::posDelka] != bytes.size() || !bus::KindCode(c.grid().kind()))
        return;
    compose::Composer other(tables(), prompter);
    other.messageText = c.messageText;
    FUZZ_CHECK(other.CopyBackBtnClick());
    other.EncodeMessage(0);
    // The same bytes; how a field's bytes are grouped into tokens may differ (a text
    // cell's bytes are one token, typed bytes one each).
    const bool same = compose::sendBytes(other.messageText) == bytes;
    if (!same || !other.good)
        std::fprintf(stderr, "composed: %s\ncopied back and encoded: %s (%s)\n", c.messageText.c_str(),
                     other.messageText.c_str(), other.good ? "good" : "bad");
    FUZZ_CHECK(same);
    FUZZ_CHECK(other.good);
}

void checkValueSyntax(const std::string& t)
{
    if (const auto n = compose::cellNumber(t)) {
        const bool apostrophe = t.size() == 3 && t.front() == '\'' && t.back() == '\'';
        FUZZ_CHECK(apostrophe || base::parseHexDigits(t) == *n);
    }
    if (const auto r = compose::rewriteDecForm(t)) {
        FUZZ_CHECK(!r->empty() && r->size() <= 8);
        FUZZ_CHECK(base::parseHexDigits(*r).has_value());
    }
    if (const auto v = compose::parseDecimalInteger(t))
        FUZZ_CHECK(compose::parseDecimalInteger(std::to_string(*v)) == *v);
    if (const auto x = compose::parseDecimalReal(t)) {
        FUZZ_CHECK(!std::isnan(*x));
        std::array<char, 64> buffer{};
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *x);
        const std::string written(buffer.data(), end);
        // Beyond the range of double the text reads as infinity, which has no text.
        FUZZ_CHECK(error != std::errc() || std::isinf(*x) || compose::parseDecimalReal(written) == *x);
    }
    if (const auto inside = compose::floatFormArgument(t)) {
        FUZZ_CHECK(t.size() >= 3 && t.back() == ')');
        FUZZ_CHECK(inside->size() < t.size());
    }
    const std::string_view inside = compose::textInParentheses(t);
    FUZZ_CHECK(inside.empty() || (inside.data() >= t.data() && inside.data() + inside.size() <= t.data() + t.size()));
}

void checkParsers(const std::string& t)
{
    std::string error;
    if (const auto key = overview::parseSeriesSpec(t, &error)) {
        const std::string written = overview::formatSeriesSpec(*key);
        FUZZ_CHECK(overview::parseSeriesSpec(written) == key);
    } else {
        FUZZ_CHECK(!error.empty());
    }

    std::vector<std::string> args;
    for (std::size_t from = 0; from <= t.size();) {
        const auto space = std::min(t.find(' ', from), t.size());
        args.push_back(t.substr(from, space - from));
        from = space + 1;
    }
    error.clear();
    const auto request = overview::parsePlotRequest(args, error);
    if (!request) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(overview::wantsPlot(args));
    FUZZ_CHECK(!request->capturePath.empty() && !request->pngPath.empty() && !request->series.empty());
    FUZZ_CHECK(request->width >= 200 && request->width <= 10000 && request->height >= 200 && request->height <= 10000);
    // Written out again as arguments, it is the same request.
    std::vector<std::string> again{"--plot", request->capturePath, "--png", request->pngPath, "--size",
                                   std::to_string(request->width) + "x" + std::to_string(request->height), "--series"};
    for (const auto& key : request->series)
        again.push_back(overview::formatSeriesSpec(key));
    if (!request->csvPath.empty()) {
        again.push_back("--csv");
        again.push_back(request->csvPath);
    }
    const auto back = overview::parsePlotRequest(again, error);
    FUZZ_CHECK(back && back->capturePath == request->capturePath && back->pngPath == request->pngPath &&
               back->csvPath == request->csvPath && back->series == request->series &&
               back->width == request->width && back->height == request->height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    FuzzPrompter prompter;
    FuzzPick pick;
    compose::Composer composer(tables(), prompter);
    test::prepareComposer(composer);
    composer.setPickDialog(&pick);

    for (int op = 0; op < 48 && !in.empty(); ++op) {
        const std::uint8_t what = in.byte();
        const int columns = composer.grid().colCount();
        switch (what % 7) {
        case 0:
            composer.PrikazLBClick(kKinds[in.byte() % std::size(kKinds)]);
            continue;
        case 1: {
            // Typing into a cell of row 1 (column 0 is fixed).
            const int column = 1 + in.byte() % std::max(columns - 1, 1);
            composer.grid().setValue(column, in.part('\n'));
            composer.VstupSGSetEditText(column, 1);
            break;
        }
        case 2: {
            // A click: the pick list answered with an item, or cancelled.
            const int column = in.byte() % std::max(columns, 1);
            const std::uint8_t choice = in.byte();
            prompter.accept = choice != 0xFF;
            pick.choice = choice;
            composer.VstupSGClick(column, 1);
            break;
        }
        case 3:
            copyBackAndEncode(composer, in.part('\n'));
            continue;
        case 4: {
            // Bytes copied back as the log shows them, now and then behind a label.
            const bool label = in.byte() & 1;
            const bus::Bytes bytes = in.take(in.byte());
            copyBackAndEncode(composer, (label ? "Zpráva: " : "") + spaced(bytes));
            continue;
        }
        case 5:
            checkValueSyntax(in.part('\n'));
            continue;
        default:
            checkParsers(in.part('\n'));
            continue;
        }
        FUZZ_CHECK(composer.grid().titles().size() == composer.grid().values().size());
        checkEncoding(composer);
        checkRoundTrip(composer, prompter);
    }
    return 0;
}
