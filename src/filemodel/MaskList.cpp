#include "filemodel/MaskList.h"

#include <algorithm>

#include "platform/CaseMap.h"

namespace {

const wxChar ExclusionMark = wxT('~');
const wxChar ListSeparator = wxT(';');
const wxChar NameQuote = wxT('"');

// The end of a quoted name that opens at `open` (the position just past its closing quote), or npos
// when no closing quote follows; a doubled quote inside stands for one.
size_t QuotedNameEnd(const wxString& text, size_t open)
{
    size_t at = open + 1;
    while (at < text.length()) {
        if (text[at] != NameQuote) {
            ++at;
            continue;
        }
        if (at + 1 < text.length() && text[at + 1] == NameQuote) {
            at += 2;
            continue;
        }
        return at + 1;
    }
    return wxString::npos;
}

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
        level = kMaskAnyLevel;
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
    const bool excluded = !piece.empty() && piece[0] == ExclusionMark;
    wxString name;
    if (ReadQuotedMaskName(excluded ? piece.substr(1) : piece, name)) {
        // Held as the walk hands names to the matcher, so the comparison is one of equal texts, behind
        // a mark that is "~" for an exclusion and a quote otherwise: a name may begin with "~" itself.
        fileMasks.Add(wxString(excluded ? ExclusionMark : NameQuote) + MaskMatchName(name));
        dirMasks.Add(wxString());
        levelFlags.push_back(kMaskQuotedName);
        return;
    }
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

wxArrayString SplitMaskPieces(const wxString& maskText)
{
    wxArrayString pieces;
    size_t start = 0;
    for (;;) {
        const size_t open = start < maskText.length() && maskText[start] == ExclusionMark ? start + 1 : start;
        size_t end = wxString::npos;
        if (open < maskText.length() && maskText[open] == NameQuote) {
            // A quoted name keeps its ";" only when the piece ends right after it; otherwise the
            // quote is an ordinary character and the piece ends at the next ";", as it always did.
            const size_t close = QuotedNameEnd(maskText, open);
            if (close != wxString::npos && (close == maskText.length() || maskText[close] == ListSeparator))
                end = close;
        }
        if (end == wxString::npos)
            end = maskText.find(ListSeparator, start);
        if (end == wxString::npos || end >= maskText.length()) {
            pieces.Add(maskText.substr(start));
            return pieces;
        }
        pieces.Add(maskText.substr(start, end - start));
        start = end + 1;
    }
}

bool ReadQuotedMaskName(const wxString& piece, wxString& name)
{
    if (piece.empty() || piece[0] != NameQuote || QuotedNameEnd(piece, 0) != piece.length())
        return false;
    name = piece.substr(1, piece.length() - 2);
    name.Replace(wxT("\"\""), wxT("\""));
    return true;
}

wxString QuoteMaskName(const wxString& name)
{
    wxString quoted = name;
    quoted.Replace(wxT("\""), wxT("\"\""));
    return NameQuote + quoted + NameQuote;
}

void ParseMaskList(const wxString& maskText, wxArrayString& fileMasks, wxArrayString& dirMasks,
                   MaskLevelArray& levelFlags)
{
    const wxArrayString pieces = SplitMaskPieces(maskText);
    // A trailing separator adds nothing; an empty piece before it adds a mask that matches nothing.
    const size_t count = pieces.Last().empty() ? pieces.size() - 1 : pieces.size();
    for (size_t i = 0; i < count; ++i)
        ParseOneMask(pieces[i], fileMasks, dirMasks, levelFlags);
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
        const bool quoted = (levelFlags[k] & kMaskQuotedName) != 0;
        const size_t skip = exclusion || quoted ? 1 : 0;
        // A quoted name is compared whole and case for case: it names one file.
        const bool matched =
            quoted ? name.length() + skip == fileMask.length() &&
                         fileMask.compare(skip, wxString::npos, name) == 0
                   : MatchMaskAt(name, fileMask.wx_str() + skip, fileMask.length() - skip, relativeFolder,
                                 dirMasks[k], (levelFlags[k] & kMaskAnyLevel) != 0);
        if (matched)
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
