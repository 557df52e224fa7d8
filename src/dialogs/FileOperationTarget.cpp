/*
 * Builds target paths from text alone, without looking at the disk. PreservedTargetPath tries the
 * roots in the order SplitSearchRoots gives them, so an earlier root wins over a deeper later one.
 * Trailing slashes come off the target first, which is why a target of "/" still gives "/name".
 */
#include "dialogs/FileOperationTarget.h"

namespace {

wxString WithoutTrailingSlashes(wxString path)
{
    while (!path.empty() && path.Last() == '/')
        path.RemoveLast();
    return path;
}

} // namespace

wxArrayString SplitSearchRoots(const wxString& roots)
{
    wxArrayString pieces;
    wxString piece;
    for (wxUniChar c : roots) {
        if (c == ';') {
            pieces.Add(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.Add(piece);
    return pieces;
}

wxString PreservedTargetPath(const wxString& source, const wxArrayString& roots, const wxString& target)
{
    const int slash = source.Find('/', true);
    const wxString folder = slash == wxNOT_FOUND ? wxString() : source.Left(size_t(slash));
    wxString remainder;
    for (const wxString& given : roots) {
        if (given.empty())
            continue; // an empty piece names no folder
        const wxString root = WithoutTrailingSlashes(given);
        // root is empty only for "/" itself, which holds every absolute folder.
        if (folder == root || folder.StartsWith(root + "/")) {
            // For root "/data" and source "/data/a/b.txt" the folder is "/data/a" and the
            // remainder "/a", so the target "/out" gives "/out/a/b.txt".
            remainder = folder.Mid(root.length());
            break;
        }
    }
    return WithoutTrailingSlashes(target) + remainder + "/" + source.AfterLast('/');
}

wxString FlatTargetPath(const wxString& source, const wxString& target)
{
    return WithoutTrailingSlashes(target) + "/" + source.AfterLast('/');
}
