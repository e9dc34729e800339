// A command file made from the input, loaded into a history that held something else:
// the history becomes one entry per line, each entry its line's text (nothing from the
// line ends, the byte-order mark or another line); saved, the file is the entries with
// CR LF and loads back to the same entries; every entry is known to the history whatever
// its ASCII letter case; and the bytes of every entry read the same however the hex is
// spaced or labelled.
#include "FuzzSupport.h"

#include "base/HexText.h"
#include "compose/CommandHistory.h"
#include "compose/MessageText.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace lumo;
namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

const fs::path& folder() { return fuzz::ownFolder("commands"); }

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t hexDigits(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += base::hexDigitValue(c) >= 0;
    return n;
}

std::string upperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The message text checks of one entry.
void checkMessageText(const std::string& entry)
{
    const std::string_view hex = compose::withoutLabel(entry);
    FUZZ_CHECK(entry.size() >= hex.size() && entry.compare(entry.size() - hex.size(), hex.size(), hex) == 0);
    FUZZ_CHECK(hex.size() == entry.size() || entry[entry.size() - hex.size() - 1] == ':');

    // Every byte takes one or two digits, and only digits make bytes.
    const bus::Bytes bytes = compose::sendBytes(entry);
    const std::size_t digits = hexDigits(hex);
    FUZZ_CHECK(bytes.size() <= digits && 2 * bytes.size() >= digits);
    // The stricter reading agrees wherever it reads at all.
    if (const auto strict = compose::copyBackBytes(entry))
        FUZZ_CHECK(*strict == bytes);
    // The bytes written as the program writes them, under a label of their own, read back
    // the same both ways.
    std::string spaced = "label:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            spaced += ' ';
        base::appendHex2(spaced, bytes[i]);
    }
    FUZZ_CHECK(compose::sendBytes(spaced) == bytes);
    const auto strict = compose::copyBackBytes(spaced);
    FUZZ_CHECK(strict && *strict == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fs::path file = folder() / "commands.txt";
    const fs::path saved = folder() / "saved.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    compose::CommandHistory history;
    history.add("before the load");
    history.load(file);
    const std::vector<std::string> entries = history.items();

    // Each entry is its line of the text, in order: after it comes its line end (CR LF,
    // CR or LF) or the end of the text; nothing else is left over. A leading byte-order
    // mark is no part of the first line.
    std::string_view body = text;
    if (body.substr(0, kBom.size()) == kBom)
        body.remove_prefix(kBom.size());
    std::size_t at = 0;
    for (const auto& e : entries) {
        FUZZ_CHECK(e.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(body.compare(at, e.size(), e) == 0);
        at += e.size();
        FUZZ_CHECK(at <= body.size());
        if (at < body.size()) {
            FUZZ_CHECK(body[at] == '\r' || body[at] == '\n');
            at += body.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        }
    }
    FUZZ_CHECK(at == body.size());

    // Saved: the entries with CR LF; loaded again: the same entries.
    history.save(saved);
    // A first entry that begins with a byte-order mark is saved behind one more (the
    // reader skips one).
    std::string expected = !entries.empty() && entries[0].rfind(kBom, 0) == 0 ? std::string(kBom) : "";
    for (const auto& e : entries)
        expected += e + "\r\n";
    FUZZ_CHECK(readFile(saved) == expected);
    compose::CommandHistory again;
    again.load(saved);
    FUZZ_CHECK(again.items() == entries);

    // Every entry is known, in any ASCII letter case (the first ones: a check of all
    // would take a file of empty lines quadratic time); a new text joins once.
    for (std::size_t i = 0; i < entries.size() && i < 32; ++i) {
        FUZZ_CHECK(!history.add(entries[i]));
        FUZZ_CHECK(!history.add(upperAscii(entries[i])));
    }
    FUZZ_CHECK(history.items() == entries);
    const std::string fresh = "\x01 not in a file";
    FUZZ_CHECK(history.add(fresh) && !history.add(fresh));
    FUZZ_CHECK(history.items().size() == entries.size() + 1);

    for (const auto& e : entries)
        checkMessageText(e);
    return 0;
}
