/*
 * Tests loading the D2xx library driver by name, then drives a ConfiguratorLink through it using a
 * fake library whose path the build supplies as LUMO_FAKE_D2XX. load tries the given names in
 * order and reports each failure as text instead of failing hard. The fixture puts a tty port and
 * the library's devices into one CompositeDriver, so link indexes span both drivers. It reads the
 * port settings the fake recorded back through the fake's FakeD2xx_Probe function.
 */
#include "base/Clock.h"
#include "link/CompositeDriver.h"
#include "link/ConfiguratorLink.h"
#include "link/D2xxDriver.h"
#include "link/HostProtocol.h"
#include "link/TtyDriver.h"
#include "support/LoadedLibrary.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace lumo::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(D2xxLoader, MissingLibraryOrFunctionIsReportedNotFatal)
{
    std::string error;
    // A library that cannot be loaded gives a null driver, and the error text names the path that
    // was tried.
    EXPECT_EQ(D2xxDriver::load({"/nonexistent/libftd2xx.so"}, error), nullptr);
    EXPECT_NE(error.find("/nonexistent/libftd2xx.so"), std::string::npos) << error;

    // A library that loads but lacks one required function is also rejected, and the text names
    // that function.
    EXPECT_EQ(D2xxDriver::load({LUMO_FAKE_D2XX_INCOMPLETE}, error), nullptr);
    EXPECT_NE(error.find("FT_SetLatencyTimer is missing"), std::string::npos) << error;

    // The next name is tried after a failing one.
    auto driver = D2xxDriver::load({"/nonexistent/libftd2xx.so", LUMO_FAKE_D2XX}, error);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->libraryName(), LUMO_FAKE_D2XX);
}

class D2xxLinkTest : public ::testing::Test {
protected:
    base::VirtualClock clock;
    test::ScriptedPrompter prompter;
    CompositeDriver driver;
    std::unique_ptr<ConfiguratorLink> link;
    using Probe = unsigned long (*)(const char*);
    Probe probe = nullptr;

    void SetUp() override
    {
        // Both the tty port and the library's two devices, as one list.
        driver.add(std::make_unique<TtyDriver>("", PortsFromOptions({"/nonexistent/tty=Port"}, ""), "/dev"));
        std::string error;
        auto d2xx = D2xxDriver::load({LUMO_FAKE_D2XX}, error);
        // A fatal failure here ends SetUp, and gtest then skips the test body, so link and probe
        // are never used unset.
        ASSERT_NE(d2xx, nullptr) << error;
        driver.add(std::move(d2xx));
        link = std::make_unique<ConfiguratorLink>(driver, prompter, clock);
        // The probe reads the fake library's recorded state by key, such as the last baud rate
        // set, so the test sees what the link asked the library for.
        probe = reinterpret_cast<Probe>(test::loadedLibraryFunction(LUMO_FAKE_D2XX, "FakeD2xx_Probe"));
        ASSERT_NE(probe, nullptr);
    }
};

TEST_F(D2xxLinkTest, ListsOpensAndConfiguresThroughTheLibrary)
{
    ASSERT_EQ(link->GetFTDeviceCount(), ftOk);
    ASSERT_EQ(link->deviceCount(), 3u);
    ASSERT_EQ(link->GetFTDeviceDescription(0), ftOk);
    EXPECT_EQ(link->deviceDescription(), "Port");
    ASSERT_EQ(link->GetFTDeviceDescription(1), ftOk);
    EXPECT_EQ(link->deviceDescription(), "Lumo configurator v2");
    ASSERT_EQ(link->GetFTDeviceDescription(2), ftOk);
    // The fake's third listed device has a 63-character description; the check shows it arrives
    // whole through the link.
    EXPECT_EQ(link->deviceDescription(), std::string(63, 'A'));
    ASSERT_EQ(link->GetFTDeviceLocation(1), ftOk);
    EXPECT_EQ(link->deviceLocation(), 0x2111u);

    ASSERT_EQ(link->Open_USB_Device_By_Device_Location(0x2111), ftOk);
    // The configurator profile is checked through the values the fake recorded: 57600 baud, 8 data
    // bits, no flow control, the XON/XOFF characters, 2 ms latency and a 1 ms read timeout.
    EXPECT_EQ(link->applyPortProfile(PortProfile::Configurator), ftOk);
    EXPECT_EQ(probe("baud"), 57600u);
    EXPECT_EQ(probe("bits"), 8u);
    EXPECT_EQ(probe("flow"), 0u);
    EXPECT_EQ(probe("xon"), 0x11u);
    EXPECT_EQ(probe("xoff"), 0x13u);
    EXPECT_EQ(probe("latency"), 2u);
    EXPECT_EQ(probe("readTimeout"), 1u);
    EXPECT_EQ(probe("writeTimeout"), 0u);

    // The fake loops written bytes back.
    EXPECT_EQ(SendBytes(*link, {0x12, 0x34, 0x56}), 3);
    EXPECT_EQ(link->BytesWaiting(), 3u);
    std::uint8_t in[3] = {};
    EXPECT_EQ(link->ReadBytes(in, 3), 3);
    EXPECT_EQ(Bytes(in, in + 3), (Bytes{0x12, 0x34, 0x56}));
    PurgeLink(*link);
    EXPECT_EQ(probe("purges"), 3u);

    CloseLink(*link);
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(D2xxLinkTest, LibraryStatusesReachTheErrorTexts)
{
    // With reporting off, a failure shows no box, but LastErrorText still gets the call name
    // followed by the status text.
    link->ReportDriverErrors = false;
    link->GetFTDeviceCount();
    EXPECT_EQ(link->Open_USB_Device_By_Device_Location(0x9999), ftDeviceNotFound);
    EXPECT_EQ(link->LastErrorText, "Open_USB_Device_By_Device_Location - Device not found...");

    // A handle the library has closed: its own answer, 1.
    std::string error;
    auto direct = D2xxDriver::load({LUMO_FAKE_D2XX}, error);
    ASSERT_NE(direct, nullptr);
    FtHandle h = 0;
    // The fake is opened directly, outside the link, so the status of a write on a closed handle
    // comes straight from the library.
    ASSERT_EQ(direct->openByLocation(0x2112, h), ftOk);
    ASSERT_EQ(direct->close(h), ftOk);
    const std::uint8_t b[] = {0, 2};
    std::uint32_t written = 0;
    EXPECT_EQ(direct->write(h, b, 2, written), ftInvalidHandle);
}

} // namespace
} // namespace lumo::link
