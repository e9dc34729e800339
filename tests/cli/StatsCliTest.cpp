#include "support/LumoSimProcess.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

namespace {

using lumo::test::kLumoCliPath;
using lumo::test::runProgram;

// The simulated installation for a moment: its senders, as a table and as JSON.
TEST(CliStats, PrintsTheSendersOfTheSimulatedInstallation)
{
    const auto json = runProgram({kLumoCliPath, "--simulate", "stats", "--seconds", "2", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\n  \"seconds\": ", 0), 0u) << json.out;
    // The thermostat at 21 reports its temperature every second.
    EXPECT_NE(json.out.find("{\"address\": \"21\", "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"Double\": "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"load\": {\"percent1s\": "), std::string::npos) << json.out;
    // Nothing of the log itself on stdout.
    EXPECT_EQ(json.out.find("Komu="), std::string::npos) << json.out;

    const auto table = runProgram({kLumoCliPath, "--simulate", "stats", "--seconds", "1.5"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.out.rfind("Adresa  Typ zařízení", 0), 0u) << table.out;
    EXPECT_NE(table.out.find("\n21 "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nZatížení linky "), std::string::npos) << table.out;
}

} // namespace
