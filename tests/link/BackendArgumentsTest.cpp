/*
 * Checks that ParseBackendArguments finds the simulate flag and the port names in an argument list
 * that also holds other options, with ports kept in the order given.
 */
#include "link/BackendArguments.h"

#include <gtest/gtest.h>

namespace lumo::link {
namespace {

TEST(BackendArguments, SimulateAndPortsAmongOtherArguments)
{
    struct Case {
        std::vector<std::string> args;
        bool simulate;
        std::vector<std::string> ports;
    };
    // A port comes either as the argument after "--port" or as everything after the first "=" of
    // "--port=", so a name may itself hold "=".
    const std::vector<Case> cases = {
        {{}, false, {}},
        {{"-d", "120", "--simulate"}, true, {}},
        {{"--port", "/dev/ttyUSB3", "--port=/tmp/pty=Lumo configurator v2"},
         false,
         {"/dev/ttyUSB3", "/tmp/pty=Lumo configurator v2"}},
        // A trailing --port without its value and an empty --port= name nothing.
        {{"--DPI=96", "--port="}, false, {}},
        {{"--port"}, false, {}},
    };
    for (const auto& c : cases) {
        const BackendOptions o = ParseBackendArguments(c.args);
        EXPECT_EQ(o.simulate, c.simulate);
        EXPECT_EQ(o.ports, c.ports);
    }
}

} // namespace
} // namespace lumo::link
