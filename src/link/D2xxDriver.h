#pragma once
#include "link/FtDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace lumo::link {

// The library names tried in order: ftd2xx64.dll, ftd2xx.dll on 64-bit Windows (the
// second only on 32-bit); libftd2xx.so elsewhere.
std::vector<std::string> DefaultD2xxLibraryNames();

// The vendor's USB driver library, loaded at run time with the program's own
// declarations of the dozen functions it uses. Nothing is linked at build time.
class D2xxDriver final : public FtDriver {
public:
    // Tries the names (or paths) in order. Null when none loads or a function is
    // missing; error then says why (one line).
    static std::unique_ptr<D2xxDriver> load(const std::vector<std::string>& names, std::string& error);
    ~D2xxDriver() override;

    FtStatus listDeviceCount(std::uint32_t& count) override;
    FtStatus listDescription(std::uint32_t index, char* buffer) override;
    FtStatus listLocation(std::uint32_t index, std::uint32_t& location) override;
    // The serial number the library lists; no path (the library opens by location).
    PortInfo listPortInfo(std::uint32_t index) override;
    FtStatus openByLocation(std::uint32_t location, FtHandle& handle) override;
    FtStatus close(FtHandle handle) override;
    FtStatus read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& bytesRead) override;
    FtStatus write(FtHandle handle, const std::uint8_t* buffer, std::uint32_t count,
                   std::uint32_t& bytesWritten) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                       std::uint32_t& eventStatus) override;
    FtStatus setLatencyTimer(FtHandle handle, std::uint8_t ms) override;

    // The name or path that was loaded.
    const std::string& libraryName() const { return m_libraryName; }

    struct Functions; // the resolved entry points
private:
    D2xxDriver() = default;
    void* m_library = nullptr;
    std::string m_libraryName;
    std::unique_ptr<Functions> m_fn;
};

} // namespace lumo::link
