#pragma once
#include "base/Prompter.h"
#include "firmware/UpdateProgress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumo::link {
class Discovery;
class ReceiveTimer;
} // namespace lumo::link

namespace lumo::firmware {

inline constexpr const char* kUnknownDeviceText = "Neznámé zařízení. Neumím provést update firmwaru";
inline constexpr const char* kUpdateDoneText = "Firmware update proveden";

// A configurator kind that can be updated, known by the first 20 characters of the
// device list text.
struct DeviceKind {
    std::int32_t imageSize = 0;
    std::string expectedType; // what its bootloader reports
};
// "Lumo configurator v1..." -> 32768 bytes, "Lumo configurator v.1"; "Lumo configurator
// v2..." -> 65536 bytes, "Lumo configurator v.2"; nothing for anything else.
std::optional<DeviceKind> DeviceKindOf(const std::string& deviceListText);

// The file dialog OpenDialog2 of "Nahrát firmware".
base::FileDialogSpec FirmwareFileDialog();

enum class UpdateOutcome {
    UnknownDevice, // the device list names no configurator kind that can be updated
    LoadFailed,    // the HEX file is malformed or holds no data for the device
    Failed,        // the bootloader dialogue failed or was stopped
    Done,
};
struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::Failed;
    std::string text; // what the user is told
};

// "Hardware" -> "Nahrát firmware": the HEX file, the device kind from the device list,
// the receive timer stopped, the bootloader update with progress, the result in a box and
// the device identified afresh once it has restarted after a success. Boxes go through the link's prompter.
class FirmwareCommand {
public:
    explicit FirmwareCommand(UpdateProgress& progress) : m_progress(progress) {}

    void MenuItem7Click(link::Discovery& discovery, link::ReceiveTimer& timer);
    // Everything after the file dialog but the boxes and the re-identification (the
    // window and lumo-cli share it). Throws base::FileError when the file cannot be read;
    // nothing has been sent then and the timer still runs.
    UpdateResult updateFromFile(const std::string& fileName, link::Discovery& discovery, link::ReceiveTimer& timer);

private:
    UpdateProgress& m_progress;
};

} // namespace lumo::firmware
