#pragma once
// What every fuzz harness shares: checks that stop the run with a message, and a reader
// that takes the fuzzer's bytes apart. A harness is one file, tests/fuzz/<name>.cpp,
// defining LLVMFuzzerTestOneInput; its seeds and past findings are the files of
// tests/fuzz/corpus/<name>/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

// An invariant of the code under test; a broken one ends the run (a finding).
#define FUZZ_CHECK(cond)                                                                                         \
    do {                                                                                                         \
        if (!(cond)) {                                                                                           \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond);                   \
            std::abort();                                                                                        \
        }                                                                                                        \
    } while (0)

namespace lumo::fuzz {

// The fuzzer's bytes, taken from the front; past the end everything reads as zero.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_p(data), m_n(size) {}
    bool empty() const { return m_n == 0; }
    std::size_t left() const { return m_n; }
    std::uint8_t byte()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    // Up to n bytes.
    std::vector<std::uint8_t> take(std::size_t n)
    {
        n = n < m_n ? n : m_n;
        std::vector<std::uint8_t> out(m_p, m_p + n);
        m_p += n;
        m_n -= n;
        return out;
    }
    // The bytes up to the next separator (or the end), without it.
    std::string part(std::uint8_t separator)
    {
        std::string out;
        while (m_n > 0) {
            const std::uint8_t c = byte();
            if (c == separator)
                break;
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    std::vector<std::uint8_t> rest() { return take(m_n); }

private:
    const std::uint8_t* m_p;
    std::size_t m_n;
};

// A folder for the files a harness writes: in memory where the system has such a
// folder (a file written to disk for every input would make the fuzzing crawl).
inline std::filesystem::path scratchFolder()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec))
        return "/dev/shm";
    return std::filesystem::temp_directory_path(ec);
}

// The harness's own folder under scratchFolder() ("lumo_fuzz_TAG_PID"), made at the first
// call and removed with everything in it when the process ends. One per process: the
// first call's tag names it.
inline const std::filesystem::path& ownFolder(const char* tag)
{
    struct Folder {
        std::filesystem::path path;
        explicit Folder(const char* t)
            : path(scratchFolder() / ("lumo_fuzz_" + std::string(t) + "_" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder(tag);
    return folder.path;
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
inline bool isUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = 1;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

// Whether column is at the start of a character (or the end) of UTF-8 text.
inline bool atCharBoundary(std::string_view s, std::size_t column)
{
    return column >= s.size() || (static_cast<unsigned char>(s[column]) & 0xC0) != 0x80;
}

} // namespace lumo::fuzz
