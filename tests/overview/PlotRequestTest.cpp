/*
 * Checks how the command line asks for a plot drawn from a capture without a window. wantsPlot
 * only spots --plot among the program's other arguments. parsePlotRequest turns the whole list
 * into a request, or fills the error text and returns nothing. Several --series lists may follow
 * one another and a repeated spec is kept once. Without --csv and --size the CSV path stays empty
 * and the size is 1200 x 600.
 */
#include "overview/PlotRequest.h"

#include <gtest/gtest.h>

using namespace lumo::overview;

namespace {

TEST(PlotRequest, ReadsThePlotArgumentsAmongTheProgramsOwn)
{
    using Args = std::vector<std::string>;
    // Only --plot counts; other options such as --simulate, or -d with its value, do not ask for a
    // plot.
    EXPECT_FALSE(wantsPlot({"--simulate", "-d", "120"}));
    EXPECT_TRUE(wantsPlot({"-d", "120", "--plot", "a.lumocap"}));

    std::string error;
    auto r = parsePlotRequest(Args{"-d", "120", "--plot", "a.lumocap", "--series", "21:Double:01", "40:Extended:3",
                                   "--png", "g.png", "--series", "fe:Byte:1", "21:Double:01", "--csv", "h.csv",
                                   "--size", "800x400"},
                              error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->capturePath, "a.lumocap");
    // Four specs are given across two --series lists and 21:Double:01 appears in both, so three
    // remain, in the order they were first met.
    ASSERT_EQ(r->series.size(), 3u); // the repeated one once
    EXPECT_EQ(formatSeriesSpec(r->series[0]), "21:Double:01");
    EXPECT_EQ(formatSeriesSpec(r->series[1]), "40:Extended:0003");
    EXPECT_EQ(formatSeriesSpec(r->series[2]), "FE:Byte:01");
    EXPECT_EQ(r->pngPath, "g.png");
    EXPECT_EQ(r->csvPath, "h.csv");
    EXPECT_EQ(r->width, 800);
    EXPECT_EQ(r->height, 400);

    r = parsePlotRequest(Args{"--plot", "a", "--series", "21:Double:01", "--png", "g.png"}, error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->csvPath, "");
    EXPECT_EQ(r->width, 1200);
    EXPECT_EQ(r->height, 600);

    struct Bad {
        Args args;
        const char* says;
    };
    // Each bad list must fail, and its error must contain the named text: either the option that
    // is missing or lacks a value, or the offending argument itself. This covers a size without an
    // x, a width of 100 and a height of 40000.
    const std::vector<Bad> bad = {
        {{"--plot"}, "--plot"},
        {{"--plot", "--series", "21:Double:01", "--png", "g.png"}, "--plot"},
        {{"--plot", "a", "--png", "g.png"}, "--series"},
        {{"--plot", "a", "--series", "--png", "g.png"}, "--series"},
        {{"--plot", "a", "--series", "21:Wait:01", "--png", "g.png"}, "21:Wait:01"},
        {{"--plot", "a", "--series", "21:Double:01"}, "--png"},
        {{"--plot", "a", "--series", "21:Double:01", "--png"}, "--png"},
        {{"--plot", "a", "--series", "21:Double:01", "--png", "g.png", "--size", "800"}, "800"},
        {{"--plot", "a", "--series", "21:Double:01", "--png", "g.png", "--size", "100x400"}, "100x400"},
        {{"--plot", "a", "--series", "21:Double:01", "--png", "g.png", "--size", "800x40000"}, "800x40000"},
    };
    for (const Bad& b : bad) {
        // The error is cleared before each case, so a text left by an earlier failure cannot
        // satisfy the find below.
        error.clear();
        EXPECT_FALSE(parsePlotRequest(b.args, error)) << b.says;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

} // namespace
