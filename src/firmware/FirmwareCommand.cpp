/*
 * Updates a configurator's firmware from a HEX file. The device kind is read from the start of the
 * discovery view's list text; it decides the image size and the type the bootloader must report.
 * The file is loaded into the image, the receive timer is stopped, FirmwareUpdate runs the
 * bootloader dialogue with progress over the link, and the image is freed on every path after
 * loading. MenuItem7Click wraps this with the file dialog, the result box and re-identification.
 */
#include "firmware/FirmwareCommand.h"

#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "link/ConfiguratorLink.h"
#include "link/Discovery.h"
#include "link/DiscoveryView.h"
#include "link/ReceiveTimer.h"

namespace lumo::firmware {

namespace {
// The length of "Lumo configurator v1", and likewise of v2.
constexpr std::size_t kKindChars = 20;
} // namespace

std::optional<DeviceKind> DeviceKindOf(const std::string& deviceListText)
{
    // Shorter list text gives a shorter head, which matches neither name.
    const std::string head = deviceListText.substr(0, kKindChars);
    if (head == "Lumo configurator v1")
        return DeviceKind{32768, "Lumo configurator v.1"};
    if (head == "Lumo configurator v2")
        return DeviceKind{65536, "Lumo configurator v.2"};
    return std::nullopt;
}

base::FileDialogSpec FirmwareFileDialog()
{
    // The filter is given as a label and a pattern split by "|".
    base::FileDialogSpec dialog;
    dialog.title = "Načíst firmware";
    dialog.defaultExtension = ".hex";
    dialog.filter = "Fimware|*.hex";
    return dialog;
}

UpdateResult FirmwareCommand::updateFromFile(const std::string& fileName, link::Discovery& discovery,
                                             link::ReceiveTimer& timer)
{
    // The kind is checked first, so an unknown device never has its file read.
    const std::optional<DeviceKind> kind = DeviceKindOf(discovery.view().listText());
    if (!kind)
        return {UpdateOutcome::UnknownDevice, kUnknownDeviceText};

    FirmwareImage image;
    // The image is sized from the kind before loading.
    image.ImageSize = kind->imageSize;
    const std::string loaded = LoadHexFile(image, fileName);
    // An empty string from LoadHexFile means success; otherwise it holds the text shown to the
    // user.
    if (!loaded.empty()) {
        FreeFirmwareImage(image);
        return {UpdateOutcome::LoadFailed, loaded};
    }

    // No other reader may take bytes from the link during the dialogue. Receiving stays
    // off afterwards.
    timer.setEnabled(false);
    FirmwareUpdate update(discovery.link(), m_progress);
    const std::string result = update.BootloaderUpdate(image, kind->expectedType);
    FreeFirmwareImage(image);
    // Progress is ended whether the update succeeded or not.
    m_progress.end();
    if (result.empty())
        return {UpdateOutcome::Done, kUpdateDoneText};
    return {UpdateOutcome::Failed, result};
}

void FirmwareCommand::MenuItem7Click(link::Discovery& discovery, link::ReceiveTimer& timer)
{
    base::Prompter& prompter = discovery.link().prompter();
    const std::optional<std::string> file = prompter.openFile(FirmwareFileDialog());
    // A cancelled dialog does nothing.
    if (!file)
        return;
    const UpdateResult r = updateFromFile(*file, discovery, timer);
    if (r.outcome != UpdateOutcome::Done) {
        prompter.message(base::PromptKind::Error, r.text, base::PromptButtons::Abort);
        return;
    }
    prompter.message(base::PromptKind::Information, r.text, base::PromptButtons::Ok);
    // Re-identification runs only after a success and after the box.
    discovery.identifyAfterRestart();
}

} // namespace lumo::firmware
