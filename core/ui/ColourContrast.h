#pragma once

// How far apart two colours are to the eye, as the accessibility guidelines
// measure it: the ratio of their relative luminances, from 1:1 (the same
// colour) to 21:1 (black on white). A focus ring, a control's edge or an
// icon needs at least 3:1 against what surrounds it to be seen.

namespace ColourContrast {

// A colour of the display, 0 to 255 per channel (sRGB).
struct Rgb {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// What a mark that is not text needs against its background.
constexpr double kLeastForMarks = 3.0;

// The colour's light to the eye, 0 for black to 1 for white.
double RelativeLuminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05): the same whichever is given first.
double Ratio(Rgb first, Rgb second);

// `preferred` when it stands out from `background` by kLeastForMarks,
// otherwise black or white, whichever stands out more.
Rgb MarkColourOn(Rgb background, Rgb preferred);

}  // namespace ColourContrast
