#include <gtest/gtest.h>

#include <array>

#include "core/ui/ColourContrast.h"

using ColourContrast::Rgb;

namespace {

// The info bar's colour under the jobs list.
constexpr Rgb kBar{0x56, 0xBE, 0xAA};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

}  // namespace

// Each channel weighs as the eye sees it, after sRGB's curve is undone
// (mid grey gives far less than half the light of white).
TEST(ColourContrastTest, RelativeLuminanceWeighsTheChannelsAfterTheirCurve)
{
    const struct {
        Rgb colour;
        double luminance;
    } cases[] = {
        {kBlack, 0.0},           {kWhite, 1.0},
        {{255, 0, 0}, 0.2126},   {{0, 255, 0}, 0.7152},
        {{0, 0, 255}, 0.0722},   {{128, 128, 128}, 0.2159},
        {{10, 10, 10}, 0.00304},  // on the curve's straight start
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << int(each.colour.red) << "," << int(each.colour.green) << ","
                                        << int(each.colour.blue));
        EXPECT_NEAR(ColourContrast::RelativeLuminance(each.colour), each.luminance, 0.0001);
    }
}

// The ratios the guidelines give, in either order: the dotted focus line
// the toolkit draws on the bar is well under 3:1, black on it well over.
TEST(ColourContrastTest, RatioOfTwoColoursInEitherOrder)
{
    const struct {
        Rgb one;
        Rgb other;
        double ratio;
    } cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kWhite, 1.0},
        {{0x76, 0x76, 0x76}, kWhite, 4.54},
        {{0x49, 0x94, 0x87}, kBar, 1.59},
        {kBlack, kBar, 9.34},
        {kWhite, kBar, 2.25},
    };
    for (const auto& each : cases) {
        EXPECT_NEAR(ColourContrast::Ratio(each.one, each.other), each.ratio, 0.01);
        EXPECT_NEAR(ColourContrast::Ratio(each.other, each.one), each.ratio, 0.01);
    }
}

// The colour wanted for a mark is kept when it can be seen; otherwise the
// one of black and white that stands out more.
TEST(ColourContrastTest, AMarkTakesThePreferredColourOnlyWhenItCanBeSeen)
{
    const Rgb nearBlack{0x1A, 0x1A, 0x1A};
    const Rgb navy{0x1F, 0x2A, 0x44};
    const Rgb grey{0x80, 0x80, 0x80};
    const struct {
        Rgb background;
        Rgb preferred;
        Rgb mark;
    } cases[] = {
        {kBar, kWhite, kBlack},        {kBar, nearBlack, nearBlack}, {kBar, grey, kBlack},
        {navy, kWhite, kWhite},        {navy, nearBlack, kWhite},
    };
    for (const auto& each : cases) {
        const Rgb mark = ColourContrast::MarkColourOn(each.background, each.preferred);
        EXPECT_EQ((std::array<int, 3>{mark.red, mark.green, mark.blue}),
                  (std::array<int, 3>{each.mark.red, each.mark.green, each.mark.blue}));
        EXPECT_GE(ColourContrast::Ratio(mark, each.background), ColourContrast::kLeastForMarks);
    }
}
