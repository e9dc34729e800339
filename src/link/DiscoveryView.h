#pragma once
#include "base/HexText.h"
#include "bus/DeviceConstants.h"

#include <string>
#include <vector>

namespace lumo::link {

// The controls discovery works with: the device list SeznamZarizeni, FirmwareLabel,
// the mode group RadioGroup1 and IDEdit. The window implements it over its widgets;
// MemoryDiscoveryView keeps the same state as plain data.
class DiscoveryView {
public:
    virtual ~DiscoveryView() = default;

    // Device list. Selecting from here must not count as the user's choice (no
    // SeznamZarizeniChange).
    virtual void clearDevices() = 0;
    virtual void addDevice(const std::string& text) = 0;
    virtual int deviceCount() const = 0;
    virtual std::string deviceText(int index) const = 0;
    virtual int selectedDevice() const = 0; // -1 = none
    virtual void selectDevice(int index) = 0;
    // The list's text: the selected item's text, empty when none is selected.
    virtual std::string listText() const = 0;

    virtual void setFirmwareLabel(const std::string& text) = 0;
    // 0 "Debug", 1 "Config".
    virtual int modeIndex() const = 0;

    virtual std::string idEditText() const = 0;
    virtual void setIdEditText(const std::string& text) = 0;
};

// The view as plain data (tests, the CLI).
class MemoryDiscoveryView final : public DiscoveryView {
public:
    void clearDevices() override
    {
        devices.clear();
        selected = -1;
    }
    void addDevice(const std::string& text) override { devices.push_back(text); }
    int deviceCount() const override { return static_cast<int>(devices.size()); }
    std::string deviceText(int index) const override
    {
        return index >= 0 && index < deviceCount() ? devices[static_cast<std::size_t>(index)] : std::string();
    }
    int selectedDevice() const override { return selected; }
    void selectDevice(int index) override { selected = index >= 0 && index < deviceCount() ? index : -1; }
    std::string listText() const override { return deviceText(selected); }
    void setFirmwareLabel(const std::string& text) override { firmwareLabel = text; }
    int modeIndex() const override { return mode; }
    std::string idEditText() const override { return idEdit; }
    void setIdEditText(const std::string& text) override { idEdit = text; }

    std::vector<std::string> devices;
    int selected = -1;
    std::string firmwareLabel = "Konfigurátor";
    int mode = 0;
    std::string idEdit = base::hex2(bus::kDefaultDevId);
};

} // namespace lumo::link
