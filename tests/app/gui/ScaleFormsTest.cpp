#include "base/Clock.h"
#include "app/Startup.h"
#include "app/gui/StartupSequence.h"
#include "app/gui/TMainForm.h"
#include "compose/gui/TSelectForm.h"
#include "firmware/gui/TProgressForm.h"
#include "link/gui/TLumoKonfigurator2SetForm.h"
#include "support/ScriptedPrompter.h"
#include "tools/gui/TEncryptForm.h"
#include "tools/gui/THexDecForm.h"

#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using lumo::app::MulDiv;

QSize scaled(QSize s, int density)
{
    return {MulDiv(s.width(), 96, density), MulDiv(s.height(), 96, density)};
}

// Windows 2 to 6 are made on first use, after the option was read: 2 to 5 follow it all
// the same, the cipher window does not.
TEST(ScaleForms, DensityOptionRescalesWindowsOneToFiveOnly)
{
    if (lumo::app::screenDensity() != 96)
        GTEST_SKIP() << "needs a 96 dpi screen";
    struct Case {
        std::vector<std::string> args;
        int density; // the layouts' density; 96 leaves everything as designed
    };
    const Case cases[] = {
        {{}, 96},
        {{"-d", "120"}, 120},
        {{"--DPI=120"}, 120},
        {{"-d", "120", "--DPI=144"}, 120},
        {{"--simulate", "--DPI=144", "--port", "/dev/pts/3=Lumo"}, 144},
        {{"-d", "noset"}, 96},
        {{"--DPI=noset"}, 96},
        {{"-d", "47"}, 96},
        {{"-d", "601"}, 96},
        {{"-d", "abc"}, 96},
    };
    // Design sizes of windows 1 to 5 and of a control with a fixed size.
    const QSize designs[] = {{1020, 644}, {300, 360}, {380, 88}, {330, 210}, {552, 254}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no option") : c.args.back());
        lumo::base::VirtualClock clock;
        lumo::test::ScriptedPrompter prompter;
        auto form = lumo::app::startWindows(prompter, clock, {}, c.args);
        const auto& w = form->otherWindows();
        EXPECT_EQ(w.selectForm, nullptr);
        EXPECT_EQ(w.encryptForm, nullptr);
        const QWidget* windows[] = {form.get(), &form->selectForm(), &form->progressForm(), &form->settingsForm(),
                                    &form->hexDecForm()};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(windows[i]->size(), scaled(designs[i], c.density)) << "window " << i + 1;
        EXPECT_EQ(form->minimumSize(), scaled({1020, 400}, c.density));
        EXPECT_EQ(form->GoodImage->size(), scaled({22, 22}, c.density));
        EXPECT_EQ(form->encryptForm().size(), QSize(901, 311));
    }
}

TEST(ScaleForms, ScalesChildrenLimitsAndLayoutGaps)
{
    QWidget top;
    top.resize(400, 300);
    auto* placed = new QLabel(&top);
    placed->setGeometry(10, 20, 100, 50);
    auto* inner = new QWidget(&top);
    inner->setGeometry(150, 100, 200, 100);
    auto* fixed = new QLabel(inner);
    fixed->setGeometry(30, 40, 60, 60);
    auto* laidOut = new QWidget(&top);
    auto* row = new QHBoxLayout(laidOut);
    row->setContentsMargins(10, 20, 10, 20);
    row->setSpacing(5);
    row->addSpacing(30);
    auto* limited = new QLabel(laidOut);
    limited->setFixedSize(40, 30);
    row->addWidget(limited);

    // Layouts drawn for 120 dpi on a 96 x 144 dpi screen.
    lumo::app::scaleWidgetTree(&top, 96, 144, 120);

    EXPECT_EQ(top.size(), QSize(320, 360));
    EXPECT_EQ(placed->geometry(), QRect(8, 24, 80, 60));
    EXPECT_EQ(inner->geometry(), QRect(120, 120, 160, 120));
    EXPECT_EQ(fixed->geometry(), QRect(24, 48, 48, 72));
    EXPECT_EQ(limited->minimumSize(), QSize(32, 36));
    EXPECT_EQ(limited->maximumSize(), QSize(32, 36));
    EXPECT_EQ(row->contentsMargins(), QMargins(8, 24, 8, 24));
    EXPECT_EQ(row->spacing(), 4);
    EXPECT_EQ(row->itemAt(0)->spacerItem()->sizeHint().width(), 24);
    // Limits that were never set stay open for the layouts.
    EXPECT_EQ(inner->minimumSize(), QSize(0, 0));
    EXPECT_EQ(inner->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // Growing moves the upper limit first, so a fixed size can grow at all.
    lumo::app::scaleWidgetTree(limited, 144, 144, 96);
    EXPECT_EQ(limited->size(), QSize(48, 54));
}

} // namespace
