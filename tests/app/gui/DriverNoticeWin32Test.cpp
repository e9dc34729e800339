#include "app/gui/TMainForm.h"
#include "base/Clock.h"
#include "support/ScriptedPrompter.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using lumo::base::PromptKind;

// The test program starts without --simulate, as a user's window would: the first scan
// builds the device backend, and the vendor's library is not installed here.
TEST(DriverNoticeOnWindows, MissingLibraryIsShownInABoxOnce)
{
    lumo::base::VirtualClock clock;
    lumo::test::ScriptedPrompter prompter;
    lumo::app::TMainForm form{prompter, clock, {std::filesystem::path(LUMO_SOURCE_DIR) / "data"}};
    form.ProhledatButton->click();
    ASSERT_FALSE(prompter.records.empty());
    EXPECT_EQ(prompter.records[0].kind, PromptKind::Warning);
    EXPECT_EQ(prompter.records[0].text.rfind("USB driver library not loaded (", 0), 0u) << prompter.records[0].text;

    // Scanning again uses the same backend: the notice is not repeated.
    prompter.clear();
    form.ProhledatButton->click();
    for (const auto& r : prompter.records)
        EXPECT_EQ(r.text.find("USB driver library"), std::string::npos) << r.text;
}

} // namespace
