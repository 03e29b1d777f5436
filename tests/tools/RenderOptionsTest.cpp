#include "tools/plotvia/RenderOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderOptions, ReadsEveryOption) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"data.csv", "-o", "c.png", "--size", "1024x300", "--tags", "TI101,,PI201",
                         "--from", "2026-03-02T06:00:00", "--to", "2026-03-02", "--stepped",
                         "--markers", "empty-circle", "--line-width", "2", "--look", "system"},
                        error))
        << error;
    EXPECT_EQ(o.dataPath, "data.csv");
    EXPECT_EQ(o.outputPath, "c.png");
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 300);
    EXPECT_EQ(o.tags, (std::vector<std::string>{"TI101", "PI201"}));
    EXPECT_EQ(o.from, "2026-03-02T06:00:00");
    EXPECT_EQ(o.to, "2026-03-02");
    EXPECT_TRUE(o.stepped);
    EXPECT_EQ(o.markerStyle, 10);
    EXPECT_EQ(o.lineWidth, 2);
    EXPECT_EQ(o.look, 3402);
}

TEST(RenderOptions, DefaultsDrawNoMarkersAt800x600) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"-o", "c.png", "d.csv"}, error));
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.markerStyle, 0);
    EXPECT_FALSE(o.look.has_value());
    EXPECT_TRUE(o.tags.empty());
}

TEST(RenderOptions, RejectsBadArgumentsWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "c.png"},                              // no data file
        {"d.csv"},                                    // no output
        {"d.csv", "e.csv", "-o", "c.png"},            // two data files
        {"d.csv", "-o"},                              // option without its value
        {"d.csv", "-o", "c.png", "--size", "800"},    // size without height
        {"d.csv", "-o", "c.png", "--size", "0x600"},  //
        {"d.csv", "-o", "c.png", "--size", "8x6y"},   //
        {"d.csv", "-o", "c.png", "--markers", "14"},  // beyond the last style
        {"d.csv", "-o", "c.png", "--markers", "dot"}, //
        {"d.csv", "-o", "c.png", "--line-width", "-1"},
        {"d.csv", "-o", "c.png", "--look", "dark"},
        {"d.csv", "-o", "c.png", "--tags", ","},
        {"d.csv", "-o", "c.png", "--colour"},
    };
    for (const auto& args : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(o.Parse(args, error)) << args.back();
        EXPECT_FALSE(error.empty()) << args.back();
    }
}

TEST(RenderOptions, HelpNeedsNoFiles) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"--help"}, error));
    EXPECT_TRUE(o.help);
}

TEST(RenderOptions, MarkerStylesByNameAndNumber) {
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("none"), 0);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("square"), 1);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("star"), 13);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("7"), 7);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("-1"), -1);
}

} // namespace
