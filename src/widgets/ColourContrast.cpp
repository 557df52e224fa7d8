#include "widgets/ColourContrast.h"

#include <algorithm>
#include <cmath>

#include "widgets/ColorScheme.h"

namespace {

// The sRGB channel as light: the curve of the sRGB standard, undone.
double Linear(unsigned char channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Steps along the way from the wanted colour to the target: fine enough that the colour found is
// never much further from the wanted one than it needs to be.
constexpr int kSteps = 32;

} // namespace

double RelativeLuminance(const wxColour& colour)
{
    return 0.2126 * Linear(colour.Red()) + 0.7152 * Linear(colour.Green()) + 0.0722 * Linear(colour.Blue());
}

double ContrastRatio(const wxColour& a, const wxColour& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

wxColour ReadableColour(const wxColour& wanted, const wxColour& background, const wxColour& text,
                        double least)
{
    const wxColour opaque(wanted.Red(), wanted.Green(), wanted.Blue());
    if (ContrastRatio(opaque, background) >= least)
        return opaque;
    wxColour target(text.Red(), text.Green(), text.Blue());
    if (ContrastRatio(target, background) < least) {
        const wxColour black(0, 0, 0), white(255, 255, 255);
        target = ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
    }
    // The contrast along the way need not grow steadily (a colour a little darker than the background
    // on its way to a light text passes the background itself), so every step is tried in order.
    for (int step = 1; step < kSteps; ++step) {
        const wxColour blend = BlendColours(opaque, target, double(step) / kSteps);
        if (ContrastRatio(blend, background) >= least)
            return blend;
    }
    return target;
}
