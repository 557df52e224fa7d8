// How well one colour reads on another, measured as the accessibility guidelines measure it, and the
// choice of a colour that reads well on a given background while staying as close as it can to the
// colour wanted.
#pragma once

#include <wx/colour.h>

// The least contrast text needs against its background to read well (the guidelines' level for text).
constexpr double kReadableContrast = 4.5;

// The relative luminance of the colour's red, green and blue: 0 for black, 1 for white.
double RelativeLuminance(const wxColour& colour);

// (the lighter luminance + 0.05) / (the darker + 0.05): 1 for two equal colours, 21 for black and white.
double ContrastRatio(const wxColour& a, const wxColour& b);

// The wanted colour when it has at least `least` contrast on the background. Otherwise the wanted colour
// moved just far enough towards the theme's text colour, which keeps as much of its hue as it can; when
// the text colour itself does not reach that contrast, towards black or white, whichever stands out more
// on the background. Always opaque.
wxColour ReadableColour(const wxColour& wanted, const wxColour& background, const wxColour& text,
                        double least = kReadableContrast);
