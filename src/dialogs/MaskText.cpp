#include "dialogs/MaskText.h"

#include "filemodel/MaskList.h"

namespace {

const wxChar ListSeparator = wxT(';');
const wxChar ExclusionMark = wxT('~');
// Between two separators: "any depth" at the start of a folder part, "and below" at its end.
const wxString LevelMark = wxT("/*/");

// A "\" means the same as "/" to the mask parser; turning it into one at once keeps the rules
// below to a single separator and never doubles one the user typed the other way.
wxString WithFolderSeparators(wxString text)
{
    text.Replace(wxT("\\"), wxString(MaskFolderSeparator));
    return text;
}

} // namespace

wxArrayString SplitMaskList(const wxString& maskText)
{
    // The parser's own pieces, so a quoted name with a ";" in it stays one row.
    wxArrayString rows = SplitMaskPieces(maskText);
    if (rows.Last().empty())
        rows.RemoveAt(rows.size() - 1);
    return rows;
}

wxString JoinMaskList(const wxArrayString& rows)
{
    wxString joined;
    for (const wxString& row : rows) {
        if (row.empty())
            continue;
        if (!joined.empty())
            joined += ListSeparator;
        joined += row;
    }
    return joined;
}

MaskParts SplitMask(const wxString& mask)
{
    MaskParts parts;
    wxString rest = mask;
    if (!rest.empty() && rest[0] == ExclusionMark) {
        parts.exclude = true;
        rest.erase(0, 1);
    }
    // A quoted name is a file name as it stands: a "\" or "/" in it is no folder separator.
    wxString name;
    if (ReadQuotedMaskName(rest, name)) {
        parts.fileText = rest;
        return parts;
    }
    rest = WithFolderSeparators(rest);
    const size_t lastSep = rest.rfind(MaskFolderSeparator);
    if (lastSep == wxString::npos) {
        parts.fileText = rest;
        return parts;
    }
    parts.fileText = rest.substr(lastSep + 1);
    wxString folder = rest.substr(0, lastSep + 1);
    // A part no longer than the mark stays whole, so "/*/" comes back as it was typed rather than
    // as an empty folder with a switch that would compose to the file text alone.
    if (folder.length() > LevelMark.length() && folder.StartsWith(LevelMark)) {
        folder.erase(0, LevelMark.length());
        parts.anyLevel = true;
    }
    if (folder.length() > LevelMark.length() && folder.EndsWith(LevelMark)) {
        folder.erase(folder.length() - LevelMark.length());
        parts.subfolders = true;
    }
    parts.folderText = folder;
    return parts;
}

wxString ComposeMask(const MaskParts& parts, bool useFolder)
{
    wxString name;
    const wxString fileText =
        ReadQuotedMaskName(parts.fileText, name) ? parts.fileText : WithFolderSeparators(parts.fileText);
    const wxString folder = WithFolderSeparators(parts.folderText);
    wxString mask;
    if (useFolder && !folder.empty()) {
        if (parts.anyLevel)
            mask << MaskFolderSeparator << wxT('*');
        if (folder[0] != MaskFolderSeparator)
            mask << MaskFolderSeparator;
        mask << folder;
        if (folder.Last() != MaskFolderSeparator)
            mask << MaskFolderSeparator;
        if (parts.subfolders)
            mask << wxT('*') << MaskFolderSeparator;
        mask << (fileText.empty() ? wxString(wxT("*")) : fileText);
    } else {
        mask = fileText;
    }
    if (!mask.empty() && parts.exclude)
        mask.insert(0, 1, ExclusionMark);
    return mask;
}
