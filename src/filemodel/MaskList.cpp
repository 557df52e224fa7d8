#include "filemodel/MaskList.h"

#include <algorithm>

#include "platform/CaseMap.h"

namespace {

const wxChar ExclusionMark = wxT('~');

inline wxChar FoldChar(wxChar c)
{
    if (c < 0x80)
        return (c >= wxT('a') && c <= wxT('z')) ? wxChar(c - 0x20) : c;
    return static_cast<wxChar>(ToUpperChar(static_cast<char32_t>(c)));
}

inline bool SameChar(wxChar a, wxChar b, bool caseSensitive)
{
    return a == b || (!caseSensitive && FoldChar(a) == FoldChar(b));
}

// Classic star backtracking: on a mismatch the last "*" takes one more character, so every
// split the star could make is tried in linear passes, never exponentially.
bool WildcardMatchRange(const wxChar* m, size_t mn, const wxChar* t, size_t tn, bool caseSensitive)
{
    size_t mi = 0, ti = 0;
    size_t starMask = wxString::npos, starText = 0;
    while (ti < tn) {
        if (mi < mn && m[mi] == wxT('*')) {
            starMask = ++mi;
            starText = ti;
        } else if (mi < mn && (m[mi] == wxT('?') || SameChar(m[mi], t[ti], caseSensitive))) {
            ++mi;
            ++ti;
        } else if (starMask != wxString::npos) {
            mi = starMask;
            ti = ++starText;
        } else {
            return false;
        }
    }
    while (mi < mn && m[mi] == wxT('*'))
        ++mi;
    return mi == mn;
}

bool MatchMaskAt(const wxString& name, const wxChar* fileMask, size_t fileMaskLength,
                 const wxString& relativeFolder, const wxString& dirMask, bool anyLevel)
{
    if (!WildcardMatchRange(fileMask, fileMaskLength, name.wx_str(), name.length(), false))
        return false;
    if (dirMask.empty())
        return true;
    const wxChar* folder = relativeFolder.wx_str();
    const size_t folderLength = relativeFolder.length();
    if (WildcardMatchRange(dirMask.wx_str(), dirMask.length(), folder, folderLength, false))
        return true;
    if (!anyLevel)
        return false;
    for (size_t pos = 1; pos < folderLength; ++pos) {
        if (folder[pos] == MaskFolderSeparator &&
            WildcardMatchRange(dirMask.wx_str(), dirMask.length(), folder + pos, folderLength - pos, false))
            return true;
    }
    return false;
}

// Turns the folder text of one mask into its folder part and level.
void AddFolderMask(wxString folder, wxArrayString& dirMasks, MaskLevelArray& levelFlags)
{
    uint16_t level = 0;
    if (folder.StartsWith(wxT("*/"))) {
        folder.erase(0, 2);
        level = 1;
    }
    bool withSubfolders = false;
    if (folder.EndsWith(wxT("/*/"))) {
        folder.erase(folder.length() - 2);
        withSubfolders = true;
    }
    if (!folder.empty()) {
        if (folder[0] != MaskFolderSeparator)
            folder.insert(0, 1, MaskFolderSeparator);
        if (folder.Last() != MaskFolderSeparator)
            folder += MaskFolderSeparator;
        if (withSubfolders)
            folder += wxT('*');
    }
    dirMasks.Add(folder);
    levelFlags.push_back(level);
}

void ParseOneMask(wxString piece, wxArrayString& fileMasks, wxArrayString& dirMasks,
                  MaskLevelArray& levelFlags)
{
    piece.Replace(wxT("\\"), wxT("/"));
    if (piece.find(MaskFolderSeparator) == wxString::npos) {
        AddFileMask(fileMasks, piece);
        dirMasks.Add(wxString());
        levelFlags.push_back(0);
        return;
    }
    const bool exclusion = !piece.empty() && piece[0] == ExclusionMark;
    if (exclusion)
        piece.erase(0, 1);
    if (!piece.empty() && piece[0] == MaskFolderSeparator)
        piece.erase(0, 1);
    const wxString prefix = exclusion ? wxString(ExclusionMark) : wxString();

    const size_t lastSep = piece.rfind(MaskFolderSeparator);
    wxString folder;
    if (piece.empty()) {
        fileMasks.Add(prefix + wxT("*"));
        folder = MaskFolderSeparator;
    } else if (piece.Last() == MaskFolderSeparator) {
        fileMasks.Add(prefix + wxT("*"));
        folder = piece;
    } else if (lastSep == wxString::npos) {
        fileMasks.Add(prefix + NormalizeFileMask(piece));
        folder = MaskFolderSeparator;
    } else {
        fileMasks.Add(prefix + NormalizeFileMask(piece.substr(lastSep + 1)));
        folder = piece.substr(0, lastSep + 1);
    }
    AddFolderMask(folder, dirMasks, levelFlags);
}

} // namespace

void ParseMaskList(const wxString& maskText, wxArrayString& fileMasks, wxArrayString& dirMasks,
                   MaskLevelArray& levelFlags)
{
    size_t start = 0;
    while (start < maskText.length()) {
        size_t end = maskText.find(wxT(';'), start);
        if (end == wxString::npos)
            end = maskText.length();
        ParseOneMask(maskText.substr(start, end - start), fileMasks, dirMasks, levelFlags);
        start = end + 1;
    }
}

wxString NormalizeFileMask(const wxString& mask)
{
    if (mask.find(wxT('.')) == wxString::npos && mask.find(wxT('*')) == wxString::npos)
        return mask + wxT(".");
    if (!mask.empty() && mask[0] == wxT('.'))
        return wxT("*") + mask;
    return mask;
}

void AddFileMask(wxArrayString& masks, const wxString& mask)
{
    masks.Add(NormalizeFileMask(mask));
}

bool MatchMaskList(const wxString& name, const wxString& relativeFolder, const wxArrayString& fileMasks,
                   const wxArrayString& dirMasks, const MaskLevelArray& levelFlags)
{
    bool selected = false;
    for (size_t k = 0; k < fileMasks.size(); ++k) {
        const wxString& fileMask = fileMasks[k];
        const bool exclusion = !fileMask.empty() && fileMask[0] == ExclusionMark;
        if (exclusion != selected)
            continue;
        const size_t skip = exclusion ? 1 : 0;
        if (MatchMaskAt(name, fileMask.wx_str() + skip, fileMask.length() - skip, relativeFolder, dirMasks[k],
                        levelFlags[k] != 0))
            selected = !selected;
    }
    return selected;
}

bool MatchMask(const wxString& name, const wxString& fileMask, const wxString& relativeFolder,
               const wxString& dirMask, bool anyLevel)
{
    return MatchMaskAt(name, fileMask.wx_str(), fileMask.length(), relativeFolder, dirMask, anyLevel);
}

bool WildcardMatch(const wxString& mask, const wxString& text, bool caseSensitive)
{
    return WildcardMatchRange(mask.wx_str(), mask.length(), text.wx_str(), text.length(), caseSensitive);
}

wxString MaskMatchName(const wxString& name)
{
    if (name.find(wxT('.')) == wxString::npos)
        return name + wxT(".");
    return name;
}

// Only the literal head of the mask, up to its first "*", can rule a folder out: everything
// after a star can be supplied by some deeper folder.
bool FolderMaskMayMatchWithin(const wxString& dirMask, const wxString& relativeFolder)
{
    const size_t star = dirMask.find(wxT('*'));
    const size_t head = star == wxString::npos ? dirMask.length() : star;
    if (relativeFolder.length() > head && star == wxString::npos)
        return false;
    const size_t compared = std::min(head, relativeFolder.length());
    for (size_t i = 0; i < compared; ++i) {
        if (dirMask[i] != wxT('?') && !SameChar(dirMask[i], relativeFolder[i], false))
            return false;
    }
    return true;
}
