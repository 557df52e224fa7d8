// Contrast as the accessibility guidelines measure it, and the colour chosen to keep enough of it: a
// colour that reads well stays, one that does not moves towards the theme's text (or black or white)
// just far enough, and keeps its hue where it can.
#include "widgets/ColourContrast.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Gives the colour as "#RRGGBB" in capitals, for messages and for comparing. Alpha is not part of
// this form, so tests that care about it check it separately.
std::string Text(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
}

// The sum of the channel differences, from 0 for equal colours to 765 between black and white. It
// only tells whether a colour came nearer to another; it does not measure how different they look.
int Distance(const wxColour& a, const wxColour& b)
{
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

} // namespace

// The ratio is the lighter luminance plus 0.05 over the darker plus 0.05, so white and black give
// 1.05 / 0.05 = 21. The first two rows show that the order does not matter, and a colour on itself
// gives 1.
TEST(ColourContrast, RatiosOfKnownPairs)
{
    struct Case {
        wxColour a, b;
        double ratio;
    } cases[] = {
        {wxColour(0, 0, 0), wxColour(255, 255, 255), 21.0},
        {wxColour(255, 255, 255), wxColour(0, 0, 0), 21.0},
        {wxColour(90, 90, 90), wxColour(90, 90, 90), 1.0},
        {wxColour(255, 0, 0), wxColour(255, 255, 255), 4.0},
        {wxColour(0, 0, 255), wxColour(255, 255, 255), 8.59},
        {wxColour(0, 0, 255), wxColour(0x2d, 0x2d, 0x2d), 1.6},
        {wxColour(0x77, 0x77, 0x77), wxColour(255, 255, 255), 4.48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.a) + " on " + Text(c.b));
        // The expected ratios are written with two decimals at most, hence the tolerance.
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01);
    }
    EXPECT_DOUBLE_EQ(RelativeLuminance(wxColour(0, 0, 0)), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(wxColour(255, 255, 255)), 1.0);
}

TEST(ColourContrast, AColourThatDoesNotReadWellMovesJustFarEnough)
{
    const wxColour white(255, 255, 255), black(0, 0, 0);
    // Which end the colour has to move to. The theme's text comes first; black or white is taken
    // where the text itself stands out too little.
    enum class Goes { Nowhere, ToText, ToBlack, ToWhite };
    // On the light selection white text reaches only about 3.8 while black reaches about 5.6, so
    // the grey has to go to black. The dark grey on mid grey starts darker than its background and
    // has to cross it: its contrast sinks from about 2.2 to 1 before it grows, so a search must
    // not give up when the first steps make things worse.
    struct Case {
        const char* what;
        wxColour wanted, background, text;
        Goes goes;
    } cases[] = {
        {"blue file names on white", wxColour(0, 0, 255), white, black, Goes::Nowhere},
        {"red hits on white, a little short", wxColour(255, 0, 0), white, black, Goes::ToText},
        {"blue file names on a dark theme", wxColour(0, 0, 255), wxColour(0x2d, 0x2d, 0x2d),
         wxColour(0xee, 0xee, 0xec), Goes::ToText},
        {"red hits on a dark theme", wxColour(255, 0, 0), wxColour(0x2d, 0x2d, 0x2d),
         wxColour(0xee, 0xee, 0xec), Goes::ToText},
        {"a grey hit on a dark selection", wxColour(192, 192, 192), wxColour(0x15, 0x53, 0x9e), white,
         Goes::ToText},
        {"a grey hit on a light selection whose own text is short of it", wxColour(192, 192, 192),
         wxColour(0x35, 0x84, 0xe4), white, Goes::ToBlack},
        {"a dark colour on a mid grey on its way to a light text", wxColour(60, 60, 60),
         wxColour(110, 110, 110), wxColour(230, 230, 230), Goes::ToText},
        {"a text colour as dark as the background", wxColour(0, 0, 255), wxColour(20, 20, 20),
         wxColour(30, 30, 30), Goes::ToWhite},
        {"the background's own colour", wxColour(255, 255, 255), white, black, Goes::ToText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxColour chosen = ReadableColour(c.wanted, c.background, c.text);
        EXPECT_GE(ContrastRatio(chosen, c.background), kReadableContrast) << Text(chosen);
        EXPECT_EQ(chosen.Alpha(), wxALPHA_OPAQUE);
        // A colour that already reads well must come back exactly as it was, not merely close to
        // it.
        if (c.goes == Goes::Nowhere) {
            EXPECT_EQ(Text(chosen), Text(c.wanted));
            continue;
        }
        // Nowhere has been dealt with above, so what is left at the end is ToWhite.
        const wxColour target = c.goes == Goes::ToText ? c.text : c.goes == Goes::ToBlack ? black : white;
        EXPECT_LT(Distance(chosen, target), Distance(c.wanted, target))
            << Text(chosen) << " moved towards " << Text(target);
        // Arriving at the target would also give enough contrast but would lose the colour, so it
        // has to stop short of it.
        EXPECT_GT(Distance(chosen, target), 0) << "no further than it needs: " << Text(chosen);
    }
}

TEST(ColourContrast, AColourKeepsItsHueWhereItCan)
{
    const wxColour dark(0x2d, 0x2d, 0x2d), light(0xee, 0xee, 0xec);
    const wxColour blue = ReadableColour(wxColour(0, 0, 255), dark, light);
    // Ending at the light text, (238, 238, 236), would leave blue two below red, so a lead of 60
    // shows that the result is still plainly blue. The red below is tested in the same way.
    EXPECT_GT(blue.Blue(), blue.Red() + 60) << Text(blue);
    EXPECT_GT(blue.Blue(), blue.Green() + 60) << Text(blue);
    const wxColour red = ReadableColour(wxColour(255, 0, 0), dark, light);
    EXPECT_GT(red.Red(), red.Green() + 60) << Text(red);
    EXPECT_GT(red.Red(), red.Blue() + 60) << Text(red);
}

TEST(ColourContrast, AnotherLeastContrastAndATransparentColour)
{
    const wxColour white(255, 255, 255), black(0, 0, 0);
    // Red on white reaches 3 as it is, 7 only once much darker.
    EXPECT_EQ(Text(ReadableColour(wxColour(255, 0, 0), white, black, 3.0)), "#FF0000");
    // Contrast 7 on white needs a luminance of 0.1 or less, which pure red meets at about 182.
    // That is why red is expected below 200.
    const wxColour darker = ReadableColour(wxColour(255, 0, 0), white, black, 7.0);
    EXPECT_GE(ContrastRatio(darker, white), 7.0);
    EXPECT_LT(darker.Red(), 200);
    // The alpha of the wanted colour is no part of what is drawn.
    const wxColour seeThrough(0, 0, 255, 40);
    EXPECT_EQ(ReadableColour(seeThrough, white, black).Alpha(), wxALPHA_OPAQUE);
    // Blue on white has a contrast of 8.59, so only the alpha may change here and not the colour.
    EXPECT_EQ(Text(ReadableColour(seeThrough, white, black)), "#0000FF");
}
