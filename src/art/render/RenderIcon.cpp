// Build-time tool: draws an SVG at the given pixel sizes into the icon-theme layout
// (<root>/<n>x<n>/apps/<name>.png), with the same renderer the program uses for its images.
// It needs no display, so it runs in any build.
#include <wx/bmpbndl.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SVG ROOT NAME SIZE...\n", argv[0]);
        return 2;
    }
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fprintf(stderr, "%s: the toolkit did not start\n", argv[0]);
        return 1;
    }
    wxImage::AddHandler(new wxPNGHandler);

    const wxString svg = wxString::FromUTF8(argv[1]);
    const wxString root = wxString::FromUTF8(argv[2]);
    const wxString name = wxString::FromUTF8(argv[3]);
    wxBitmapBundle bundle = wxBitmapBundle::FromSVGFile(svg, wxSize(16, 16));
    if (!bundle.IsOk()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side <= 0 || side > 1024) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
            return 2;
        }
        const wxString folder = wxString::Format("%s/%dx%d/apps", root, side, side);
        const wxString path = folder + "/" + name + ".png";
        wxImage image = bundle.GetBitmap(wxSize(side, side)).ConvertToImage();
        if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) || !image.IsOk() ||
            !image.SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], static_cast<const char*>(path.utf8_str()));
            return 1;
        }
    }
    return 0;
}
