/*
 * Loads and saves a favorite's pairs and file set together, and shifts the before date by one day
 * between filter and editor.
 */
#include "run/FavoriteEdit.h"

#include "run/ScriptFile.h"

bool CFavoriteEdit::Load(const wxString& path)
{
    // Locals keep the current edits intact when loading fails.
    CStringPairArray loaded;
    CFileListInfo set;
    if (!LoadScript(path, loaded, &set))
        return false;
    pairs = std::move(loaded);
    fileSet = set;
    return true;
}

bool CFavoriteEdit::Save(const wxString& path) const
{
    return SaveScript(path, pairs, &fileSet);
}

wxDateTime CFavoriteEdit::GetShownBeforeDate() const
{
    const wxDateTime& stored = fileSet.filter.beforeDate;
    if (!stored.IsValid())
        return wxDateTime();
    // A calendar day, so a day that has 23 or 25 hours keeps its midnight.
    return stored - wxDateSpan::Day();
}

void CFavoriteEdit::SetShownBeforeDate(const wxDateTime& shown)
{
    // Showing 31 March stores 1 April; an invalid date clears the limit.
    fileSet.filter.beforeDate = shown.IsValid() ? shown + wxDateSpan::Day() : wxDateTime();
}
