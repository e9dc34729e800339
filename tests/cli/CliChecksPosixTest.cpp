// lumo-cli's port messages for paths of a POSIX system (/dev/null, a folder that does
// not exist): the path and the system's reason.
#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

TEST(CliChecks, PortErrorsNameThePathAndTheSystemsReason)
{
    // /dev/null opens, but it is no terminal.
    const auto r = runProgram({kLumoCliPath, "--port", "/dev/null", "ping"}, {}, {}, 20);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "-1\n");
    EXPECT_NE(r.err.find("Open_USB_Device_By_Device_Location - Device not opened... (/dev/null: "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Inappropriate ioctl for device)"), std::string::npos) << r.err;
}

TEST(CliChecks, ListMarksAPortPathThatDoesNotExist)
{
    const auto r = runProgram({kLumoCliPath, "--port", "/nonexistent/ttyQ9", "--port", "/dev/null=Lumo configurator",
                               "list"},
                              {}, {}, 20);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\tLumo configurator v2\t0xFF000000\t(/nonexistent/ttyQ9 does not exist)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\tLumo configurator\t0xFF000001\n"), std::string::npos) << r.out;
}

} // namespace
