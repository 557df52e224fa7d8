// The program's images: every name the windows ask for has a drawing of its own, each drawing renders at the
// sizes tool bars and buttons use and stays visible on light and dark themes, and the build makes the
// icon-theme files and the .desktop entry.
#include "art/Art.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Every image the windows use, by art name.
const char* const kWindowArt[] = {
    // main window menus and tool bar, and the Search/Replace tool while a run is active
    "search_jx", "replace", "fileoperations", "quit", "copy", "print", "printpreview", "filesaveas", "find",
    "viewhtml", "eraser", "viewctxt", "options", "pairs", "about", "stop",
    // flag items and tools: unchecked, checked
    "casesens", "sel_casesens", "subdirs", "sel_subdirs", "wholeword", "sel_wholeword", "regexp",
    "sel_regexp", "archive", "sel_archive", "ignwhsp", "sel_ignwhsp", "htmlmode", "sel_htmlmode",
    // list editor buttons
    "append", "insert", "edit", "remove", "delete", "home", "prev", "next", "end",
    // dialog icons, the paste button, the view-context buttons
    "script", "paste", "options_big", "curhit", "prev_hit", "next_hit"};
// The art names whose own size is 24 by 24 pixels. Each one also stands in kWindowArt; the size
// test expects 16 by 16 for a name of that table that is missing here.
const char* const kBigArt[] = {"options_big", "curhit", "prev_hit", "next_hit"};
// Sides in pixels of the program icon. The icon bundle must hold as many icons as this array has
// entries, and the build must have written one PNG for each, so a change here has to go along with
// both.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Turns "copy" into "../wx/art/copy.xpm", the spelling under which ArtNames lists an image.
wxString LongName(const wxString& art)
{
    return "../wx/art/" + art + ".xpm";
}
// The second accepted spelling, "art/copy.xpm" for "copy". HasArt knows it, but ArtNames does not
// list it.
wxString ShortName(const wxString& art)
{
    return "art/" + art + ".xpm";
}

// Counts the pixels at least as opaque as the threshold. An image without an alpha channel counts
// as fully opaque, so all its pixels pass for a threshold up to 255 and none above that.
int CountAlphaAtLeast(const wxImage& image, int alpha)
{
    // This has to come before the loop, since single alpha values may be read only from an image
    // that has an alpha channel.
    if (!image.HasAlpha())
        return alpha <= 255 ? image.GetWidth() * image.GetHeight() : 0;
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += image.GetAlpha(x, y) >= alpha;
    return count;
}

// Brightness from 0 to 255. The weights add up to 1000, so a grey keeps its own value: 0x2d in all
// three channels gives 45, while full green alone gives 149.
int Luma(int r, int g, int b)
{
    return (299 * r + 587 * g + 114 * b) / 1000;
}

// Pixels that stand out from the background once the image is laid over it, as a tool bar shows it.
int ContrastingPixels(const wxImage& image, const wxColour& bg)
{
    // The background is reduced to one number once; 0xf6, 0xf5, 0xf4 comes to 245.
    const int bgLuma = Luma(bg.Red(), bg.Green(), bg.Blue());
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int a = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
            // Mixes image and background by opacity; the two weights add up to 255, so the result
            // stays in range. Black at alpha 128 over 245 gives 245 * 127 / 255 = 122.
            auto over = [&](int fg, int back) { return (fg * a + back * (255 - a)) / 255; };
            const int luma = Luma(over(image.GetRed(x, y), bg.Red()), over(image.GetGreen(x, y), bg.Green()),
                                  over(image.GetBlue(x, y), bg.Blue()));
            // A difference of 48 is the least that counts, in either direction. The half-opaque
            // black pixel from above differs from 245 by 123 and counts; over a background of 45
            // it becomes 22, differs by 23 and does not.
            count += std::abs(luma - bgLuma) >= 48;
        }
    return count;
}

// Byte-for-byte equality, colour and alpha. Colour bytes take part even where a pixel is fully
// transparent.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    // Both lengths below are taken from the first image alone, so size and the presence of alpha
    // must agree before any memory is compared.
    if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    // The cast makes the multiplication run in size_t. Colour takes three bytes a pixel and alpha
    // one byte in a separate block, so 16 by 16 compares 768 and then 256 bytes.
    const size_t n = size_t(a.GetWidth()) * a.GetHeight();
    return std::memcmp(a.GetData(), b.GetData(), n * 3) == 0 &&
           (!a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), n) == 0);
}

// Renders the art as a square and hands it over as an image, because single pixels can be read
// from an image but not from a bitmap.
wxImage Draw(const wxString& name, int side)
{
    return GetArtBitmap(name, wxSize(side, side)).ConvertToImage();
}

// The test program starts the toolkit without the program's image handlers.
void NeedPng()
{
    // Asking first keeps the handler from being added twice, as more than one test calls this and
    // each must also work when run alone. The toolkit takes ownership of the new handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

// Joins a relative path to the folder named by the QM_BINARY_DIR macro, whose bytes are read as
// UTF-8.
wxString BuildPath(const wxString& relative)
{
    return wxString::FromUTF8(QM_BINARY_DIR) + "/" + relative;
}

} // namespace

TEST(Art, EveryImageTheWindowsUseIsThereAndNoOther)
{
    std::vector<wxString> expected;
    for (const char* art : kWindowArt) {
        expected.push_back(LongName(art));
        EXPECT_TRUE(HasArt(LongName(art))) << art;
        EXPECT_TRUE(HasArt(ShortName(art))) << art;
    }
    // The program icon is listed under its bare name, without a folder in front, so neither helper
    // can build it.
    expected.push_back("jxico.xpm");
    // The vectors are compared element by element, so ArtNames has to return its names in sorted
    // order. A missing, additional or repeated name fails the comparison as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ArtNames(), expected);
}

TEST(Art, EachImageDrawsAtToolBarSizesAndIsNotEmpty)
{
    for (const wxString& name : ArtNames())
        for (int side : {16, 24, 32}) {
            SCOPED_TRACE(name + wxString::Format(" at %d", side));
            wxBitmapBundle bundle = GetArtBundle(name, wxSize(side, side));
            // Later steps use the bundle and the bitmap, so an invalid one ends the test here
            // instead of being passed on.
            ASSERT_TRUE(bundle.IsOk());
            // The size asked for must also become the default size, in place of the size the image
            // has by itself.
            EXPECT_EQ(bundle.GetDefaultSize(), wxSize(side, side));
            wxBitmap bitmap = bundle.GetBitmap(wxSize(side, side));
            ASSERT_TRUE(bitmap.IsOk());
            EXPECT_EQ(bitmap.GetSize(), wxSize(side, side));
            wxImage image = bitmap.ConvertToImage();
            ASSERT_TRUE(image.HasAlpha()) << "drawn without a transparent background";
            // An eighth of the square must be at least half opaque: 32 of 256 pixels at side 16,
            // and 128 of 1024 at side 32.
            EXPECT_GE(CountAlphaAtLeast(image, 128), side * side / 8) << "hardly anything drawn";
            // At least one pixel must have an alpha below 64. Pixels from 64 to 127 help neither
            // this check nor the one before.
            EXPECT_GT(side * side - CountAlphaAtLeast(image, 64), 0)
                << "no transparent pixel: a filled square";
        }
}

TEST(Art, ImagesStandOutOnLightAndDarkThemes)
{
    const wxColour backgrounds[] = {wxColour(0xf6, 0xf5, 0xf4), wxColour(0xff, 0xff, 0xff),
                                    wxColour(0x2d, 0x2d, 0x2d), wxColour(0x35, 0x35, 0x35)};
    for (const wxString& name : ArtNames()) {
        // One rendering is held against all four backgrounds, so the same drawing must work on
        // light and dark. Solid black differs from 0x2d by only 45, under the limit of 48, so an
        // all-black drawing fails there.
        wxImage image = Draw(name, 16);
        for (const wxColour& bg : backgrounds)
            EXPECT_GE(ContrastingPixels(image, bg), 16 * 16 / 8)
                << name << " on " << bg.GetAsString(wxC2S_HTML_SYNTAX);
    }
}

TEST(Art, EachImageIsADrawingOfItsOwn)
{
    const std::vector<wxString>& names = ArtNames();
    // Each image is drawn once and kept, since the loops below need it again for every pair.
    std::vector<wxImage> images;
    for (const wxString& name : names)
        images.push_back(Draw(name, 16));
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_FALSE(SamePixels(images[i], images[j])) << names[i] << " and " << names[j];
}

TEST(Art, LongAndShortNamesGiveTheSameImage)
{
    for (const char* art : kWindowArt)
        EXPECT_TRUE(SamePixels(Draw(LongName(art), 16), Draw(ShortName(art), 16))) << art;
}

TEST(Art, OtherNamesGiveNoImage)
{
    // Names are matched exactly: letter case, blanks, folder and extension all count, and a detour
    // through ".." is not resolved. The program icon is known only without a folder, so both of
    // its prefixed forms are refused too.
    const char* const names[] = {"",
                                 "copy",
                                 "copy.xpm",
                                 "wx/art/copy.xpm",
                                 "/wx/art/copy.xpm",
                                 " ../wx/art/copy.xpm",
                                 "../wx/art/copy",
                                 "../wx/art/copy.png",
                                 "../wx/art/copy.xpm ",
                                 "../wx/art/Copy.xpm",
                                 "../wx/art/copy.XPM",
                                 "../wx/art/.xpm",
                                 "../wx/art/nothing.xpm",
                                 "../wx/art/../wx/art/copy.xpm",
                                 "art/art/copy.xpm",
                                 "../wx/art/quillmark.xpm",
                                 "art/quillmark.xpm",
                                 "art/jxico.xpm",
                                 "../wx/art/jxico.xpm"};
    for (const char* name : names) {
        EXPECT_FALSE(HasArt(name)) << name;
        EXPECT_FALSE(GetArtBundle(name).IsOk()) << name;
        // Giving a size must not turn an unknown name into an empty picture of that size.
        EXPECT_FALSE(GetArtBundle(name, wxSize(24, 24)).IsOk()) << name;
        EXPECT_FALSE(GetArtBitmap(name).IsOk()) << name;
    }
}

TEST(Art, ImagesHaveTheirOwnSizeUnlessAskedForAnother)
{
    for (const char* art : kWindowArt) {
        // The two tables hold separate pointers, so the characters are compared rather than the
        // addresses.
        const bool big = std::find_if(std::begin(kBigArt), std::end(kBigArt), [&](const char* b) {
                             return std::strcmp(b, art) == 0;
                         }) != std::end(kBigArt);
        const wxSize own = big ? wxSize(24, 24) : wxSize(16, 16);
        EXPECT_EQ(GetArtBundle(LongName(art)).GetDefaultSize(), own) << art;
        EXPECT_EQ(GetArtBitmap(LongName(art)).GetSize(), own) << art;
        // 20 is neither of the two own sizes, so this can pass only if the requested size is used.
        EXPECT_EQ(GetArtBitmap(LongName(art), wxSize(20, 20)).GetSize(), wxSize(20, 20)) << art;
    }
    // A size with an unset side counts as no size asked for.
    EXPECT_EQ(GetArtBundle(LongName("copy"), wxSize(-1, 16)).GetDefaultSize(), wxSize(16, 16));
}

TEST(Art, ProgramIconComesInTheDesktopSizes)
{
    wxBitmapBundle icon = GetArtBundle("jxico.xpm");
    ASSERT_TRUE(icon.IsOk());
    wxIconBundle icons = GetProgramIconBundle();
    // Equal counts, together with the exact lookup of every side below, leave no room for an icon
    // of another size.
    ASSERT_EQ(icons.GetIconCount(), sizeof(kIconSizes) / sizeof(kIconSizes[0]));
    for (int side : kIconSizes) {
        // Without a fallback, a missing size gives an invalid icon; otherwise another size could
        // be handed back in its place.
        wxIcon one = icons.GetIcon(wxSize(side, side), wxIconBundle::FALLBACK_NONE);
        ASSERT_TRUE(one.IsOk()) << side;
        EXPECT_EQ(one.GetSize(), wxSize(side, side));
        EXPECT_GE(CountAlphaAtLeast(one.ConvertToImage(), 128), side * side / 4) << side;
    }
}

TEST(Art, BuildMakesTheIconThemeFilesAndDesktopEntry)
{
    NeedPng();
    for (int side : kIconSizes) {
        const wxString path =
            BuildPath(wxString::Format("share/icons/hicolor/%dx%d/apps/quillmark.png", side, side));
        wxImage png;
        // Checked before loading, so that a missing file is told apart from one that cannot be
        // read as PNG.
        ASSERT_TRUE(wxFileName::FileExists(path)) << path;
        ASSERT_TRUE(png.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
        EXPECT_EQ(png.GetSize(), wxSize(side, side)) << path;
        ASSERT_TRUE(png.HasAlpha()) << path;
        EXPECT_GE(CountAlphaAtLeast(png, 128), side * side / 4) << path;
        // PNG loses nothing, so the file must match the bitmap drawn in memory in every byte,
        // alpha included.
        EXPECT_TRUE(SamePixels(png, GetArtBitmap("jxico.xpm", wxSize(side, side)).ConvertToImage())) << path;
    }
    const wxString scalable = BuildPath("share/icons/hicolor/scalable/apps/quillmark.svg");
    // A scalable drawing has no fixed size to compare; 48 only serves as the default size while
    // the file is parsed.
    EXPECT_TRUE(wxBitmapBundle::FromSVGFile(scalable, wxSize(48, 48)).IsOk()) << scalable;

    wxString entry;
    ASSERT_TRUE(wxFFile(BuildPath("share/applications/quillmark.desktop")).ReadAll(&entry));
    EXPECT_TRUE(entry.StartsWith("[Desktop Entry]\n"));
    // The search includes the line break on both sides, so only a whole line matches:
    // "Name=Quillmark64" would not pass for "Name=Quillmark".
    for (const char* line : {"Type=Application", "Name=Quillmark", "Exec=Quillmark64", "Icon=quillmark",
                             "Categories=Utility;TextTools;"})
        EXPECT_NE(entry.Find(wxString("\n") + line + "\n"), wxNOT_FOUND) << line;
}

// Lays every image out at 16 and 32 pixels on a light and a dark background, each 16-pixel one also blown up,
// into art-sheet.png in the build folder, for a person to judge the set by eye; checks the sheet was written.
TEST(Art, ContactSheetForReview)
{
    const std::vector<wxString>& names = ArtNames();
    const int cols = 4, cellW = 300, cellH = 96, zoom = 4;
    // Rounds up so that a partly filled last row still gets space: 46 names in 4 columns give 49 /
    // 4 = 12 rows.
    const int rows = int(names.size() + cols - 1) / cols;
    wxBitmap sheet(cols * cellW, rows * cellH, 24);
    {
        // The inner block ends the device context before the sheet is converted, as a bitmap
        // should not be read while it is still selected into one.
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetTextForeground(*wxBLACK);
        for (size_t i = 0; i < names.size(); ++i) {
            // Cells fill row by row: index 5 is column 1 of row 1, which starts at (300, 96).
            const int x0 = int(i % cols) * cellW, y0 = int(i / cols) * cellH;
            dc.DrawText(names[i], x0 + 4, y0 + 2);
            int x = x0 + 4;
            // Each background takes a strip 126 pixels wide, and the next starts 140 further on.
            // The second one ends at x0 + 270, inside the 300-pixel cell.
            for (const wxColour& bg : {wxColour(0xf6, 0xf5, 0xf4), wxColour(0x2d, 0x2d, 0x2d)}) {
                dc.SetBrush(wxBrush(bg));
                dc.DrawRectangle(x, y0 + 22, 56, 70);
                dc.DrawBitmap(GetArtBitmap(names[i], wxSize(16, 16)), x + 4, y0 + 26, true);
                dc.DrawBitmap(GetArtBitmap(names[i], wxSize(32, 32)), x + 4, y0 + 50, true);
                // Nearest-neighbour scaling keeps every source pixel a hard 4 by 4 block. The
                // result is 64 pixels wide and sits in the 70-pixel box with a margin of 3.
                wxImage big = Draw(names[i], 16).Scale(16 * zoom, 16 * zoom, wxIMAGE_QUALITY_NEAREST);
                dc.DrawRectangle(x + 56, y0 + 22, 70, 70);
                dc.DrawBitmap(wxBitmap(big), x + 59, y0 + 25, true);
                x += 140;
            }
        }
    }
    NeedPng();
    const wxString path = BuildPath("art-sheet.png");
    ASSERT_TRUE(sheet.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}
