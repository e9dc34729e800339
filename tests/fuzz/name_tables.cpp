// The name-table reader on files made from the input, then the renderer on the tables
// it read: every entry is a line of the file split as written, and rendering every
// extended identifier and device type stays inside its message.
#include "FuzzSupport.h"

#include "base/NameTables.h"
#include "log/MessageRenderer.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace lumo;
namespace fs = std::filesystem;

const fs::path& folder() { return fuzz::ownFolder("tables"); }

std::size_t lineCount(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    // DevTypes.txt up to the first zero byte, Extended.txt after it.
    const std::string devTypes = in.part(0);
    const auto rest = in.rest();
    const std::string extended(rest.begin(), rest.end());
    std::ofstream(folder() / "DevTypes.txt", std::ios::binary) << devTypes;
    std::ofstream(folder() / "Extended.txt", std::ios::binary) << extended;

    const base::NameTables t = base::LoadNameTables({folder()});
    FUZZ_CHECK(t.devTypes.size() <= lineCount(devTypes));
    FUZZ_CHECK(t.extendedTypes.size() <= lineCount(extended));
    FUZZ_CHECK(t.extendedTypes.size() == t.extendedDescriptions.size());
    // A text is what follows the first "=" up to the next one, within its line (a line
    // without "=" gives an entry without text).
    for (const auto& e : t.devTypes) {
        FUZZ_CHECK(e.name.find('=') == std::string::npos);
        FUZZ_CHECK(e.name.find('\n') == std::string::npos);
        FUZZ_CHECK(e.name.empty() || devTypes.find("=" + e.name) != std::string::npos);
    }
    for (const auto& d : t.extendedDescriptions) {
        FUZZ_CHECK(d.find('=') == std::string::npos);
        FUZZ_CHECK(d.find('\n') == std::string::npos);
        FUZZ_CHECK(d.empty() || extended.find("=" + d) != std::string::npos);
    }

    // The first extended identifiers of the table (and one past its end) in a message of
    // the type-4 shape, and the device-type answer for the first codes of the table.
    std::uint8_t message[] = {15, 0xFE, 1, 14, 0, 0, 0, 5, 0x12, 0x34, 0x41, 0x42, 0x00, 0x5A};
    for (std::size_t eid = 0; eid <= t.extendedTypes.size() && eid < 16; ++eid) {
        message[5] = static_cast<std::uint8_t>(eid);
        message[6] = static_cast<std::uint8_t>(eid >> 8);
        const std::string line = log::renderMessageLine(message, sizeof message, t);
        FUZZ_CHECK(line.rfind("Extended Komu=FE", 0) == 0);
    }
    std::uint8_t answer[] = {7, 0xFE, 1, 13, 0, 10, 0, 0, 1, 2, 3, 4, 0x5A};
    for (std::size_t i = 0; i < t.devTypes.size() && i < 16; ++i) {
        const auto& e = t.devTypes[i];
        answer[6] = static_cast<std::uint8_t>(e.code);
        answer[7] = static_cast<std::uint8_t>(e.code >> 8);
        const std::string line = log::renderMessageLine(answer, sizeof answer, t);
        FUZZ_CHECK(line.find(" ID DevType=") != std::string::npos);
    }
    return 0;
}
