// The Intel HEX reader on a file made from the input, for program memories of several
// sizes: it answers with an image or one of its two error texts, naming the file; every
// byte it wrote lies between the lowest address and the end it reports, below the
// image's last byte; "no record" leaves the image erased; the same text with CR LF line
// ends reads the same; and an image that read without error, written back as HEX by
// this harness and read again, comes back unchanged.
#include "FuzzSupport.h"

#include "base/HexText.h"
#include "firmware/FirmwareImage.h"

#include <algorithm>
#include <sstream>

namespace {

using namespace lumo;
using firmware::FirmwareImage;

// Program memories of the configurators, the unrecognised device (0), and small ones
// whose bounds short records reach.
constexpr std::int32_t kImageSizes[] = {0, 1, 16, 256, 32768, 65536, 131072, 1000};

struct Loaded {
    std::string result;
    FirmwareImage image;
};

enum class Result { Loaded, FormatError, NoRecord, Other };
Result kindOf(const std::string& result)
{
    const std::string name = " fuzz.hex";
    if (result.empty())
        return Result::Loaded;
    if (result.rfind(firmware::kHexFormatErrorText + name + ", řádek ", 0) == 0)
        return Result::FormatError;
    if (result.rfind(firmware::kHexNoRecordText + name, 0) == 0)
        return Result::NoRecord;
    return Result::Other;
}

Loaded load(std::int32_t imageSize, const std::string& text)
{
    Loaded l;
    l.image.ImageSize = imageSize;
    std::istringstream in(text);
    l.result = firmware::LoadHexStream(l.image, in, "fuzz.hex");
    return l;
}

void appendRecord(std::string& out, std::uint8_t type, std::uint16_t address, const std::uint8_t* data, std::size_t n)
{
    const std::uint8_t head[] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address), type};
    unsigned sum = 0;
    out += ':';
    for (std::uint8_t b : head)
        base::appendHex2(out, b), sum += b;
    for (std::size_t i = 0; i < n; ++i)
        base::appendHex2(out, data[i]), sum += data[i];
    base::appendHex2(out, static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    out += '\n';
}

// A data record at a 32-bit address, preceded by an extended linear address record when
// the upper half differs from the one in force.
void appendData(std::string& out, std::uint32_t& upper, std::uint32_t address, const std::uint8_t* data, std::size_t n)
{
    if (address >> 16 != upper) {
        upper = address >> 16;
        const std::uint8_t base[] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
        appendRecord(out, 0x04, 0, base, 2);
    }
    appendRecord(out, 0x00, static_cast<std::uint16_t>(address), data, n);
}

// The image as a HEX file: empty records at the lowest address and at the end (they set
// both as the reader reports them), and every byte that is not erased, in records that
// neither cross a 64 KiB boundary nor hold more than 16 bytes.
std::string writeBack(const FirmwareImage& image)
{
    std::string out;
    std::uint32_t upper = 0;
    const auto lowest = static_cast<std::uint32_t>(image.LowestAddress);
    const auto end = static_cast<std::uint32_t>(image.EndAddress);
    appendData(out, upper, lowest, nullptr, 0);
    for (std::uint32_t a = lowest; a < end;) {
        if (image.bytes[a] == 0xFF) {
            ++a;
            continue;
        }
        std::uint32_t b = a;
        while (b < end && b - a < 16 && image.bytes[b] != 0xFF && (b == a || b % 0x10000 != 0))
            ++b;
        appendData(out, upper, a, image.bytes.data() + a, b - a);
        a = b;
    }
    appendData(out, upper, end, nullptr, 0);
    out += ":00000001FF\n";
    return out;
}

bool erased(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t b) { return b == 0xFF; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::int32_t imageSize = kImageSizes[in.byte() % std::size(kImageSizes)];
    const auto rest = in.rest();
    const std::string text(rest.begin(), rest.end());

    const Loaded l = load(imageSize, text);
    const FirmwareImage& image = l.image;
    FUZZ_CHECK(kindOf(l.result) != Result::Other);
    FUZZ_CHECK(image.bytes.size() == static_cast<std::size_t>(imageSize));
    FUZZ_CHECK(image.LowestAddress >= 0);
    FUZZ_CHECK(image.EndAddress >= 0 && image.EndAddress <= std::max(imageSize - 1, 0));
    if (kindOf(l.result) == Result::NoRecord)
        FUZZ_CHECK(erased(image.bytes, 0, image.bytes.size()));
    if (l.result.empty()) {
        const auto lowest = static_cast<std::size_t>(image.LowestAddress);
        const auto end = static_cast<std::size_t>(image.EndAddress);
        FUZZ_CHECK(lowest <= end);
        FUZZ_CHECK(end < image.bytes.size());
        FUZZ_CHECK(erased(image.bytes, 0, lowest));
        FUZZ_CHECK(erased(image.bytes, end, image.bytes.size()));
    }

    // Line ends do not matter: every LF as CR LF reads the same.
    std::string crlf;
    for (char c : text)
        c == '\n' ? (void)(crlf += "\r\n") : (void)(crlf += c);
    const Loaded l2 = load(imageSize, crlf);
    // The same answer; the line an error names may differ where a CR stood before an LF.
    FUZZ_CHECK(kindOf(l2.result) == kindOf(l.result));
    if (l.result.empty()) {
        FUZZ_CHECK(l2.image.bytes == image.bytes);
        FUZZ_CHECK(l2.image.LowestAddress == image.LowestAddress);
        FUZZ_CHECK(l2.image.EndAddress == image.EndAddress);

        const Loaded back = load(imageSize, writeBack(image));
        FUZZ_CHECK(back.result.empty());
        FUZZ_CHECK(back.image.bytes == image.bytes);
        FUZZ_CHECK(back.image.LowestAddress == image.LowestAddress);
        FUZZ_CHECK(back.image.EndAddress == image.EndAddress);
    }
    return 0;
}
