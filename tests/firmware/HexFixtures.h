#pragma once
// HEX files for the firmware tests: single records written by hand (with a correct check
// sum unless told otherwise), and whole files written by the standard tools (objcopy from
// binutils, srec_cat from srecord) from our own bytes.
#include "base/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumo::test {

using Bytes = std::vector<std::uint8_t>;

// One record line ":NNAAAATT<data>CC" (upper-case digits, no line end).
inline std::string hexRecord(std::uint8_t type, std::uint16_t address, const Bytes& data, int checkSumDelta = 0)
{
    Bytes r{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address), type};
    r.insert(r.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : r)
        sum += b;
    r.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF) + checkSumDelta));
    std::string line = ":";
    for (std::uint8_t b : r)
        base::appendHex2(line, b);
    return line;
}
inline std::string dataRecord(std::uint16_t address, const Bytes& data) { return hexRecord(0x00, address, data); }
inline std::string linearBase(std::uint16_t upper) { return hexRecord(0x04, 0, {std::uint8_t(upper >> 8), std::uint8_t(upper)}); }
inline std::string segmentBase(std::uint16_t segment)
{
    return hexRecord(0x02, 0, {std::uint8_t(segment >> 8), std::uint8_t(segment)});
}
inline const std::string kEofRecord = ":00000001FF";

// Firmware-like bytes of our own: a counter mixed with the address, never all 0xFF.
inline Bytes patternBytes(std::size_t n, std::uint8_t seed = 0x5A)
{
    Bytes b(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<std::uint8_t>((x >> 16) ^ i);
    }
    return b;
}

// A folder for the files of one test, removed with it.
class TempDir {
public:
    TempDir()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("lumo-firmware-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }
    std::string writeBytes(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }

private:
    std::filesystem::path m_path;
};

inline Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command; true when it exited with 0.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// `data` placed at `address` as an Intel HEX file written by objcopy (16 data bytes a
// record; above 64 KiB it uses extended segment addresses).
inline std::string objcopyHex(const TempDir& dir, const std::string& name, const Bytes& data, std::uint32_t address)
{
    const std::string bin = dir.writeBytes(name + ".bin", data);
    const std::string hex = dir.file(name + ".hex");
    EXPECT_TRUE(run("objcopy -I binary -O ihex --change-addresses " + std::to_string(address) + " " + bin + " " + hex))
        << "objcopy (binutils) is needed";
    return hex;
}

// The same written by srec_cat with extended linear addresses; `options` go to its output
// (e.g. "-obs=32", "-crlf").
inline std::string srecHex(const TempDir& dir, const std::string& name, const Bytes& data, std::uint32_t address,
                           const std::string& options = "")
{
    const std::string bin = dir.writeBytes(name + ".bin", data);
    const std::string hex = dir.file(name + ".hex");
    EXPECT_TRUE(run("srec_cat " + bin + " -binary -offset " + std::to_string(address) + " -o " + hex + " -intel " +
                    options))
        << "srec_cat (srecord) is needed";
    return hex;
}

} // namespace lumo::test
