/*
 * Finds the program's SVG images by name and hands them out as bundles, bitmaps, icons and menu
 * pictures. FindByName reduces a requested name to a stem and looks it up in a map built from the
 * compiled-in table on first use. GetArtBundle builds on that lookup, and the bitmap, icon and
 * menu functions build on GetArtBundle. An unknown name gives an empty result at each level, not
 * an error.
 */
#include "art/Art.h"

#include <wx/menu.h>

#include "art/ArtData.h"

#include <wx/icon.h>

#include <algorithm>
#include <map>

namespace {

const char kLongPrefix[] = "../wx/art/";
const char kShortPrefix[] = "art/";
const char kSuffix[] = ".xpm";
// The program icon is drawn in quillmark.svg (the name the desktop knows it by) and asked for as "jxico.xpm".
const char kIconStem[] = "quillmark";
const char kIconName[] = "jxico.xpm";
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

using EntryMap = std::map<wxString, const qmart::ArtEntry*>;

// The map holds pointers into the static table, not copies. If a stem occurred twice, emplace
// would keep the first entry.
const EntryMap& EntriesByStem()
{
    static const EntryMap entries = [] {
        EntryMap map;
        for (std::size_t i = 0; i < qmart::kArtEntryCount; ++i)
            map.emplace(wxString::FromUTF8(qmart::kArtEntries[i].stem), &qmart::kArtEntries[i]);
        return map;
    }();
    return entries;
}

const qmart::ArtEntry* FindEntry(const wxString& stem)
{
    const EntryMap& entries = EntriesByStem();
    auto it = entries.find(stem);
    return it == entries.end() ? nullptr : it->second;
}

// Names are compared exactly: a window that misspells one gets no picture rather than a wrong one.
const qmart::ArtEntry* FindByName(const wxString& name)
{
    if (name == kIconName)
        return FindEntry(kIconStem);
    wxString rest, stem;
    if (!name.StartsWith(kLongPrefix, &rest) && !name.StartsWith(kShortPrefix, &rest))
        return nullptr;
    // "../wx/art/open.xpm" leaves "open.xpm" after the prefix and "open" after the suffix. The
    // icon's own stem is refused here, so "art/quillmark.xpm" finds nothing and the icon has just
    // one name.
    if (!rest.EndsWith(kSuffix, &stem) || stem == kIconStem)
        return nullptr;
    return FindEntry(stem);
}

} // namespace

wxBitmapBundle GetArtBundle(const wxString& name, const wxSize& size)
{
    const qmart::ArtEntry* entry = FindByName(name);
    if (!entry)
        return wxBitmapBundle();
    // Both sides must be positive for the caller's size to count: with an entry of size 16, a
    // request for (32, -1) gives 16 by 16.
    const wxSize sizeDef = size.x > 0 && size.y > 0 ? size : wxSize(entry->size, entry->size);
    return wxBitmapBundle::FromSVG(entry->svg, sizeDef);
}

wxBitmap GetArtBitmap(const wxString& name, const wxSize& size)
{
    wxBitmapBundle bundle = GetArtBundle(name, size);
    // wxDefaultSize here asks for the bundle's default size, which GetArtBundle has already set
    // from the size argument.
    return bundle.IsOk() ? bundle.GetBitmap(wxDefaultSize) : wxNullBitmap;
}

bool HasArt(const wxString& name)
{
    return FindByName(name) != nullptr;
}

const std::vector<wxString>& ArtNames()
{
    static const std::vector<wxString> names = [] {
        std::vector<wxString> list;
        for (const auto& entry : EntriesByStem())
            list.push_back(entry.first == kIconStem ? wxString(kIconName)
                                                    : kLongPrefix + entry.first + kSuffix);
        // The map is ordered by stem, but the icon is listed under another name, so its place has
        // to be found again.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return names;
}

wxIconBundle GetProgramIconBundle()
{
    wxIconBundle icons;
    wxBitmapBundle bundle = GetArtBundle(kIconName);
    if (!bundle.IsOk())
        return icons;
    for (int side : kIconSizes) {
        wxIcon icon;
        // Each size is drawn from the SVG separately instead of being scaled from another bitmap.
        icon.CopyFromBitmap(bundle.GetBitmap(wxSize(side, side)));
        icons.AddIcon(icon);
    }
    return icons;
}

wxMenuItem* AppendMenuItemWithImage(wxMenu* menu, int id, const wxString& label, const wxString& help,
                                    const wxString& image)
{
    auto* item = new wxMenuItem(menu, id, label, help);
    const wxBitmapBundle bundle = GetArtBundle(image);
    // The picture is set before the item is appended; without one the item is still added, as
    // plain text. The menu owns the item after Append.
    if (bundle.IsOk())
        item->SetBitmap(bundle);
    return menu->Append(item);
}
