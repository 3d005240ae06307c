/*
 * Turns sRGB channels into relative luminance and two luminances into a contrast ratio.
 * MarkColourOn keeps the preferred colour when the ratio reaches kLeastForMarks, else picks black
 * or white.
 */
#include "core/ui/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace ColourContrast {

namespace {

// The channel's share of light: sRGB's curve undone.
double LinearChannel(unsigned char value)
{
    const double share = value / 255.0;
    // Dark values take the straight part of the curve: value 10 gives 10/255 ≈ 0.0392, then /
    // 12.92 ≈ 0.00304.
    return share <= 0.04045 ? share / 12.92 : std::pow((share + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(Rgb colour)
{
    return 0.2126 * LinearChannel(colour.red) + 0.7152 * LinearChannel(colour.green) +
           0.0722 * LinearChannel(colour.blue);
}

double Ratio(Rgb first, Rgb second)
{
    const double one = RelativeLuminance(first);
    const double other = RelativeLuminance(second);
    // The 0.05 keeps black from dividing by zero: black on white gives 1.05 / 0.05 = 21.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

Rgb MarkColourOn(Rgb background, Rgb preferred)
{
    if (Ratio(background, preferred) >= kLeastForMarks)
        return preferred;
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    // When black and white stand out equally, black wins.
    return Ratio(background, black) >= Ratio(background, white) ? black : white;
}

}  // namespace ColourContrast
