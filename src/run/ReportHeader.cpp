/*
 * Builds the text block that opens a run's report: date and time, the two strings, path and mask,
 * then a row naming the switches that are on. GetReportHeader replaces what out held before, and
 * the two strings pass through EscapeBreaks so that a line break in them cannot split their row.
 */
#include <wx/datetime.h>
#include <wx/intl.h>

#include "filemodel/FileData.h"
#include "run/StringPair.h"

namespace {

// A backslash already in the text stays single, so the result is for reading and not for parsing
// back.
wxString EscapeBreaks(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void CStringPair::GetReportHeader(wxString& out, const wxString& path, const wxString& mask, bool subfolders,
                                  bool archives) const
{
    const wxString eol = "\r\n";
    const wxDateTime now = wxDateTime::Now();
    out = FormatFileDate(now) + " " + FormatFileTime(now) + eol;
    out += _("Search String") + ": " + EscapeBreaks(searchText) + eol;
    out += _("Replace String") + ": " + EscapeBreaks(replaceText) + eol;
    out += _("Path") + ": " + path + eol;
    out += _("File Mask") + ": " + mask + eol;
    const struct {
        bool set;
        const char* name;
    } switches[] = {
        {subfolders, "Search Subdirectories"}, {archives, "Search ZIP Files"},
        {caseSensitive, "Case Sensitive"},     {wholeWord, "Whole Word Match"},
        {regularExpression, "Regular Expression"}, {ignoreWhitespace, "Ignore Whitespace"},
    };
    wxString names;
    for (const auto& s : switches) {
        if (!s.set) continue;
        if (!names.empty()) names += ", ";
        names += wxGetTranslation(s.name);
    }
    // With no switch set this still adds an empty row.
    out += names + eol;
}
