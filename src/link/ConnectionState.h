#pragma once
#include "link/FtDriver.h"

#include <cstdint>
#include <string>

namespace lumo::link {

// The device discovery opened last, as the listing gave it: enough to tell the user which
// port it was and to find the same configurator again after it was unplugged, in the
// same socket or another.
struct DeviceIdentity {
    std::string description; // the device list's text ("Lumo configurator v2")
    std::uint32_t location = 0;
    PortInfo port;

    // The port as the user knows it: its path, else its serial number; empty when the
    // listing gives neither.
    std::string portName() const
    {
        if (!port.path.empty())
            return port.path;
        if (!port.serial.empty())
            return "sériové číslo " + port.serial;
        return {};
    }

    // Whether a listed device is this one: the same USB serial number when this one has
    // one; else the same path when the user named the path; else the same description.
    bool matches(const std::string& listedDescription, const PortInfo& listed) const
    {
        if (!port.serial.empty())
            return listed.serial == port.serial;
        if (port.namedByPath)
            return listed.namedByPath && listed.path == port.path;
        return listedDescription == description;
    }

    bool operator==(const DeviceIdentity&) const = default;
};

// The device the user worked with last (remembered between runs by the window): its
// description and, where the listing gives them, its USB serial number and port path.
struct PreferredDevice {
    std::string description;
    std::string serial;
    std::string path;

    // Whether a listed device is this one: the same serial number when this one has one;
    // else the same description and, when this one has a path, the same path.
    bool matches(const std::string& listedDescription, const PortInfo& listed) const
    {
        if (!serial.empty())
            return listed.serial == serial;
        return listedDescription == description && (path.empty() || listed.path == path);
    }
};

// The connection as the user should see it (a status bar, the command line): kept by the
// receive loop, which tells its listener whenever any of it changes.
struct ConnectionState {
    bool connected = false;  // a device is open
    bool receiving = false;  // "Přijímat" is on and the device is open
    bool lost = false;       // the configurator went away while receiving; looked for every second
    std::string port;        // the open or lost device's port (DeviceIdentity::portName)
    std::string description; // the open or lost device's description; empty when none

    bool operator==(const ConnectionState&) const = default;
};

} // namespace lumo::link
