/*
 * Tests the POSIX tty backend in two parts. The first part covers port enumeration from a fake
 * sysfs tree and from --port options. The second uses a pseudo-terminal fixture: the test holds
 * the master side while the driver opens the slave as its serial port. Settings are checked by
 * reading termios back through the master, and bytes are moved by writing to and reading from the
 * master. The last test joins a ConfiguratorLink and the tty backend to a simulated configurator,
 * which a background thread serves on a real pty.
 */
#include "base/Clock.h"
#include "link/ConfiguratorLink.h"
#include "link/HostProtocol.h"
#include "link/TtyDriver.h"
#include "sim/PtyServer.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace lumo::link {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Fake sysfs tree shipped with the test data; enumeration runs against it instead of the machine's
// own /sys.
const std::string kSysfs = std::string(LUMO_TEST_DATA_DIR) + "/sysfs";

TEST(TtyEnumeration, FtdiPortsOfTheFakeSysfsInNumberOrder)
{
    // The second argument becomes the directory prefix of the listed paths, so none of them has to
    // exist. The order is numeric: ttyUSB10 comes after ttyUSB2, not between ttyUSB1 and ttyUSB2.
    const auto ports = EnumerateTtyPorts(kSysfs, "/devx");
    struct Expected {
        const char* path;
        const char* description;
        std::uint32_t location;
        const char* serial;
    };
    // ttyUSB1 belongs to another USB-serial driver and is left out.
    const std::vector<Expected> expected{
        {"/devx/ttyUSB0", "Lumo configurator v2", 0x01200000, "A5XK3RJT"}, // bus 1, port 2, interface 0
        {"/devx/ttyUSB2", "USB RFID Reader", 0x03140001, ""},              // bus 3, ports 1.4, interface 1
        {"/devx/ttyUSB10", "Lumo configurator", 0x01500000, ""},
    };
    ASSERT_EQ(ports.size(), expected.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].path, expected[i].path);
        EXPECT_EQ(ports[i].description, expected[i].description);
        EXPECT_EQ(ports[i].location, expected[i].location);
        EXPECT_EQ(ports[i].serial, expected[i].serial);
        EXPECT_FALSE(ports[i].sysfsDevice.empty());
    }
    // A missing sysfs root gives an empty list, not an error.
    EXPECT_TRUE(EnumerateTtyPorts("/nonexistent/sysfs").empty());

    // What finds a port again after an unplug: a listed port by its serial number, a
    // port named by --port by its path.
    TtyDriver driver(kSysfs, PortsFromOptions({"/dev/pts/7"}, kSysfs), "/devx");
    std::uint32_t count = 0;
    ASSERT_EQ(driver.listDeviceCount(count), ftOk);
    // Four ports: the three enumerated from sysfs plus the one named by --port.
    ASSERT_EQ(count, 4u);
    // The third field is false for the listed port, which is found again by serial, and true for
    // the --port one, which is found by path.
    EXPECT_EQ(driver.listPortInfo(0), (PortInfo{"/devx/ttyUSB0", "A5XK3RJT", false}));
    EXPECT_EQ(driver.listPortInfo(3), (PortInfo{"/dev/pts/7", "", true}));
    // An index past the end gives a default PortInfo rather than failing.
    EXPECT_EQ(driver.listPortInfo(4), PortInfo{});
}

TEST(TtyEnumeration, PortOptions)
{
    // Each option is a path, optionally followed by "=description" split at the first '=', so
    // "/x=a=b" keeps "a=b". Without a description, ttyUSB2 takes its name from sysfs, and
    // /dev/pts/8 is given "Lumo configurator v2".
    const auto ports = PortsFromOptions({"/dev/pts/7=My box", "/dev/ttyUSB2", "/dev/pts/8", "/x=a=b"}, kSysfs);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].path, "/dev/pts/7");
    EXPECT_EQ(ports[0].description, "My box");
    EXPECT_EQ(ports[1].description, "USB RFID Reader"); // from sysfs
    EXPECT_FALSE(ports[1].sysfsDevice.empty());
    EXPECT_EQ(ports[2].description, "Lumo configurator v2");
    EXPECT_EQ(ports[3].path, "/x");
    EXPECT_EQ(ports[3].description, "a=b");
    // Option ports get synthetic locations 0xFF000000 plus their index; for example, the fourth
    // gets 0xFF000003.
    for (std::size_t i = 0; i < ports.size(); ++i)
        EXPECT_EQ(ports[i].location, 0xFF000000u + i);
}

// A pseudo-terminal as the device: the test holds the master side.
class TtyPtyTest : public ::testing::Test {
protected:
    // -1 marks the master as already closed, so TearDown skips it; the hang-up test relies on
    // this.
    int master = -1;
    std::string slave;
    TtyDriver* driver = nullptr;
    std::unique_ptr<TtyDriver> owned;
    FtHandle handle = 0;

    void SetUp() override
    {
        // O_NOCTTY keeps the pty from becoming the test process's controlling terminal. grantpt
        // and unlockpt must come before the slave can be opened.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::ptsname(master);
        // Location 0x77 is arbitrary; the driver is listed with listDeviceCount before
        // openByLocation looks it up, as every driver in these tests is.
        owned = std::make_unique<TtyDriver>("", std::vector<TtyPort>{{slave, "Lumo configurator v2", 0x77, ""}});
        driver = owned.get();
        std::uint32_t count = 0;
        ASSERT_EQ(driver->listDeviceCount(count), ftOk);
        ASSERT_EQ(count, 1u);
        ASSERT_EQ(driver->openByLocation(0x77, handle), ftOk);
    }
    void TearDown() override
    {
        // The driver is destroyed before the master is closed, so its slave side goes first.
        owned.reset();
        if (master >= 0)
            ::close(master);
    }
    void masterWrite(const Bytes& b) { ASSERT_EQ(::write(master, b.data(), b.size()), ssize_t(b.size())); }
    // Collects up to n bytes, waiting at most 5 s per poll. It returns fewer on timeout, end of
    // file or error, and it never reads past n.
    Bytes masterRead(std::size_t n)
    {
        Bytes out;
        while (out.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            std::uint8_t buf[256];
            const ssize_t got = ::read(master, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0)
                break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // The kernel moves bytes from master to slave asynchronously: wait for them by event.
    std::uint32_t waitForRx(std::uint32_t n)
    {
        // Spins until the driver reports at least n queued bytes, 5 s pass, or getStatus fails. It
        // returns the last count seen.
        std::uint32_t rx = 0, tx = 0, ev = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (driver->getStatus(handle, rx, tx, ev) == ftOk && rx < n && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        return rx;
    }
    termios masterTermios()
    {
        termios t{};
        ::tcgetattr(master, &t); // a pty master reports its slave's settings
        return t;
    }
};

TEST_F(TtyPtyTest, ProfilesReadBackFromTheTerminal)
{
    base::VirtualClock clock;
    test::ScriptedPrompter prompter;
    ConfiguratorLink link(*driver, prompter, clock);
    ASSERT_EQ(link.GetFTDeviceCount(), ftOk);
    ASSERT_EQ(link.GetFTDeviceLocation(0), ftOk);
    // The fixture's handle is closed first, because a second open of the same location is refused
    // (see OpenFailures).
    driver->close(handle);
    ASSERT_EQ(link.Open_USB_Device_By_Device_Location(link.deviceLocation()), ftOk);

    EXPECT_EQ(link.applyPortProfile(PortProfile::Configurator), ftOk);
    termios t = masterTermios();
    // The configurator profile is 57600 baud, 8 data bits, no parity, one stop bit, no flow
    // control, and raw input and output.
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B57600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(driver->lastLatencyMethod(), "none"); // a pty has no latency timer
    EXPECT_TRUE(prompter.messages().empty());

    // Switching to the RFID reader profile on the same handle changes only what the assertion
    // checks here, the speed, to 9600.
    EXPECT_EQ(link.applyPortProfile(PortProfile::RfidReader), ftOk);
    t = masterTermios();
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B9600));
}

// A pty keeps 8 bits without parity whatever is asked (the kernel forces it), so only
// the stop bits, the flow control and the refusals can be seen there.
TEST_F(TtyPtyTest, DataCharacteristicsAndFlowControl)
{
    // Two stop bits set CSTOPB. The following 7-bit mark-parity request is accepted, but only the
    // cleared CSTOPB is observable.
    EXPECT_EQ(driver->setDataCharacteristics(handle, 8, kStopBits2, kParityNone), ftOk);
    EXPECT_NE(masterTermios().c_cflag & CSTOPB, 0u);
    EXPECT_EQ(driver->setDataCharacteristics(handle, 7, kStopBits1, kParityMark), ftOk);
    EXPECT_EQ(masterTermios().c_cflag & CSTOPB, 0u);
    struct Case {
        std::uint8_t bits, stop, parity;
    };
    // Each case is refused: 9 data bits, a stop value of 1 rather than the kStopBits1 constant,
    // and parity code 5.
    for (const auto& c : std::vector<Case>{{9, kStopBits1, kParityNone}, {8, 1, kParityNone}, {8, kStopBits1, 5}})
        EXPECT_EQ(driver->setDataCharacteristics(handle, c.bits, c.stop, c.parity), ftInvalidParameter);

    EXPECT_EQ(driver->setFlowControl(handle, kFlowRtsCts, 0x11, 0x13), ftOk);
    EXPECT_NE(masterTermios().c_cflag & CRTSCTS, 0u);
    // Moving from RTS/CTS to XON/XOFF must clear CRTSCTS as well as set IXON and IXOFF; the given
    // start character lands in VSTART.
    EXPECT_EQ(driver->setFlowControl(handle, kFlowXonXoff, 0x11, 0x13), ftOk);
    const termios t = masterTermios();
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    // DTR/DSR flow is refused on a tty, and a non-standard rate such as 12345 is refused as a baud
    // rate.
    EXPECT_EQ(driver->setFlowControl(handle, kFlowDtrDsr, 0x11, 0x13), ftInvalidParameter);
    EXPECT_EQ(driver->setBaudRate(handle, 12345), ftInvalidBaudRate);
}

TEST_F(TtyPtyTest, ReadsNonePartialAndFull)
{
    std::uint8_t buf[8] = {};
    std::uint32_t got = 99;
    ASSERT_EQ(driver->setTimeouts(handle, 1, 0), ftOk);
    // With nothing pending, a 1 ms timeout returns ftOk with got overwritten to 0. A timeout is
    // not an error.
    EXPECT_EQ(driver->read(handle, buf, 4, got), ftOk);
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(driver->setTimeouts(handle, 100, 0), ftOk);
    masterWrite({1, 2});
    // Six bytes are asked for but only two arrive; after the 100 ms timeout the partial read still
    // returns ftOk.
    EXPECT_EQ(driver->read(handle, buf, 6, got), ftOk);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{1, 2}));

    ASSERT_EQ(driver->setTimeouts(handle, 5000, 0), ftOk);
    masterWrite({3, 4, 5, 6, 7, 8});
    EXPECT_EQ(driver->read(handle, buf, 6, got), ftOk);
    EXPECT_EQ(Bytes(buf, buf + got), (Bytes{3, 4, 5, 6, 7, 8}));
}

TEST_F(TtyPtyTest, WriteQueueStatusAndPurge)
{
    const Bytes packet{0, 2};
    std::uint32_t written = 0;
    EXPECT_EQ(driver->write(handle, packet.data(), 2, written), ftOk);
    EXPECT_EQ(written, 2u);
    // Reading from the master confirms the bytes really left through the slave.
    EXPECT_EQ(masterRead(2), packet);

    masterWrite({9, 9, 9});
    // Waiting first ensures the purge acts on bytes already queued. rx starts at 1 so that the 0
    // after the purge proves it was written.
    EXPECT_EQ(waitForRx(3), 3u);
    EXPECT_EQ(driver->purge(handle, kPurgeRx | kPurgeTx), ftOk);
    std::uint32_t rx = 1, tx = 1, ev = 1;
    EXPECT_EQ(driver->getStatus(handle, rx, tx, ev), ftOk);
    EXPECT_EQ(rx, 0u);
}

TEST_F(TtyPtyTest, HangUpGivesIoErrorAndAClosedHandleIsInvalid)
{
    ::close(master);
    master = -1;
    std::uint32_t rx = 0, tx = 0, ev = 0, got = 0;
    std::uint8_t buf[4];
    EXPECT_EQ(driver->getStatus(handle, rx, tx, ev), ftIoError);
    EXPECT_EQ(driver->read(handle, buf, 4, got), ftIoError);

    // Close still succeeds on a hung-up port. Afterwards the handle is invalid for every call,
    // including a second close, and handle 0 is never valid.
    EXPECT_EQ(driver->close(handle), ftOk);
    EXPECT_EQ(driver->read(handle, buf, 4, got), ftInvalidHandle);
    EXPECT_EQ(driver->getStatus(handle, rx, tx, ev), ftInvalidHandle);
    EXPECT_EQ(driver->close(handle), ftInvalidHandle);
    EXPECT_EQ(driver->getStatus(0, rx, tx, ev), ftInvalidHandle);
}

TEST_F(TtyPtyTest, OpenFailures)
{
    FtHandle h = 0;
    EXPECT_EQ(driver->openByLocation(0x77, h), ftDeviceNotOpened) << "already open here";
    EXPECT_EQ(driver->openByLocation(0x78, h), ftDeviceNotFound);

    // A listed path that does not exist is only detected at open time, as ftDeviceNotFound.
    TtyDriver missing("", {{"/nonexistent/ttyUSB9", "x", 1, ""}});
    std::uint32_t n = 0;
    missing.listDeviceCount(n);
    EXPECT_EQ(missing.openByLocation(1, h), ftDeviceNotFound);

    // Another program (here another driver) is refused, the superuser too, and told who
    // holds the port.
    TtyDriver other("", {{slave, "x", 1, ""}});
    other.listDeviceCount(n);
    EXPECT_EQ(other.openByLocation(1, h), ftDeviceNotOpened);
    // The detail begins with the slave path and names this process's pid, since this process holds
    // the port through the fixture's driver.
    EXPECT_EQ(other.lastErrorDetail().rfind(slave + ": port je obsazen, používá ho ", 0), 0u) << other.lastErrorDetail();
    EXPECT_NE(other.lastErrorDetail().find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos)
        << other.lastErrorDetail();
    // Closing gives the exclusive flag back, so another program can open the port.
    driver->close(handle);
    TtyDriver next("", {{slave, "x", 1, ""}});
    next.listDeviceCount(n);
    EXPECT_EQ(next.openByLocation(1, h), ftOk);
}

TEST_F(TtyPtyTest, LatencyThroughSysfsWhenTheFileIsThere)
{
    // A per-process temporary directory stands in for the device's sysfs node, so concurrent runs
    // do not share the file.
    const auto dir = std::filesystem::temp_directory_path() / ("lumo-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "latency_timer") << "16\n";
    driver->close(handle);
    TtyDriver withSysfs("", {{slave, "x", 5, dir.string()}});
    std::uint32_t n = 0;
    withSysfs.listDeviceCount(n);
    // The fourth field of the port is the sysfs directory. With latency_timer present there,
    // setLatencyTimer writes the value and reports "sysfs", unlike "none" on the bare pty.
    ASSERT_EQ(withSysfs.openByLocation(5, handle), ftOk);
    EXPECT_EQ(withSysfs.setLatencyTimer(handle, 2), ftOk);
    EXPECT_EQ(withSysfs.lastLatencyMethod(), "sysfs");
    std::string value;
    std::ifstream(dir / "latency_timer") >> value;
    EXPECT_EQ(value, "2");
    std::filesystem::remove_all(dir);
}

// The whole road: link and tty backend on one side of a real pseudo-terminal, the
// simulated configurator on the other.
TEST(RequestsOverPty, ThroughTheTtyBackend)
{
    base::SystemClock clock;
    sim::SimulatedConfigurator device(clock);
    device.setLineLevels(100, 50, 60);
    sim::PtyServer server(device);
    std::string error;
    ASSERT_TRUE(server.open(error)) << error;
    std::atomic<bool> stop{false};
    // The simulated configurator is pumped in a loop on its own thread until stop is set. stop is
    // atomic because both threads touch it.
    std::thread serving([&] {
        while (!stop)
            server.pump(1);
    });

    TtyDriver driver("", PortsFromOptions({server.slavePath()}));
    test::ScriptedPrompter prompter;
    ConfiguratorLink link(driver, prompter, clock);
    ASSERT_EQ(link.GetFTDeviceCount(), ftOk);
    ASSERT_EQ(link.GetFTDeviceDescription(0), ftOk);
    EXPECT_EQ(link.deviceDescription(), "Lumo configurator v2");
    ASSERT_EQ(link.GetFTDeviceLocation(0), ftOk);
    ASSERT_EQ(link.Open_USB_Device_By_Device_Location(link.deviceLocation()), ftOk);
    link.applyPortProfile(PortProfile::Configurator);

    // Real time on a shared machine: a request may miss its budget once in a while, a
    // broken road misses it every time.
    auto thrice = [](const std::function<bool()>& request) {
        for (int i = 0; i < 3; ++i)
            if (request())
                return true;
        return false;
    };
    EXPECT_TRUE(thrice([&] { return Ping(link) == 0; }));
    LineLevels levels;
    EXPECT_TRUE(thrice([&] {
        // Messages are cleared before each attempt, so the emptiness check below sees only the
        // attempt that succeeded and the close.
        prompter.clear();
        return ReadLineLevels(link, levels);
    }));
    EXPECT_EQ(levels.first, 11.71875);
    CloseLink(link);
    EXPECT_TRUE(prompter.messages().empty());

    // The serving thread must be joined before the server and the device it pumps go out of scope.
    stop = true;
    serving.join();
}

} // namespace
} // namespace lumo::link
