// What the results list makes of its rows without drawing anything: the text a row shows once its
// in-band markers are replaced, the pieces a row is drawn in, the file a row belongs to, the files
// of the selected or listed rows, the lines a copy of file names puts on the clipboard, and the
// results as plain text or as an HTML page. Rows come from the tree list's model, so every rule is
// checked without a display.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

class TreeListModel;

namespace SearchListText {

// ---- the text a row shows

// Every file marker removed, every hit start replaced by before and every hit end by after.
wxString ReplaceMarkers(const wxString& text, const wxString& before, const wxString& after);
// The same over a stored row's UTF-8 bytes, decoded once.
wxString ReplaceMarkers(const char* bytes, size_t length, const wxString& before, const wxString& after);

// ---- drawing

enum class SegmentKind { Text, File, Hit };

// One piece of a row, drawn after the pieces before it and `gap` pixels further right.
struct DrawSegment {
    wxString text;
    SegmentKind kind = SegmentKind::Text;
    int gap = 0;
    bool operator==(const DrawSegment& o) const { return text == o.text && kind == o.kind && gap == o.gap; }
};

// The pieces of a row in drawing order. A row without markers is one piece with its CR LF pairs
// left out; a file row is its caption and its path; a hit row alternates text and hits, each hit one
// pixel right of the text before it. Empty pieces are left out.
std::vector<DrawSegment> SplitForDrawing(const wxString& text);

// ---- files of rows

// The path after the first file marker of a stored row's text; empty without one.
wxString PathAfterFileMarker(const char* bytes, size_t length);
bool HasFileMarker(const char* bytes, size_t length);

// The file row a row belongs to: a row of level 0 itself, a deeper row its parent; -1 out of
// range, or when that row is not of level 0 or has no file marker.
int64_t FindFileRow(const TreeListModel& model, int64_t row);
// The path of that file row; empty when there is none.
wxString FilePathOfRow(const TreeListModel& model, int64_t row);
// The files of the shown selected rows, in row order; a path equal to the one added last is not
// added again, rows without a file add nothing.
wxArrayString SelectedFiles(const TreeListModel& model);
// The same over every shown row of level 0.
wxArrayString ListedFiles(const TreeListModel& model);
// What a drag out carries: the paths of the shown, selected rows of level 0, or of every shown row
// of level 0 when that gives none.
wxArrayString DragFiles(const TreeListModel& model);

// The lines a copy of file names puts on the clipboard, CR LF between them: mode 0 the names with
// their extensions, 1 the folders without a trailing "/", 2 (and any other mode) the paths.
wxString FileNamesText(const wxArrayString& paths, int mode);

// ---- plain text and HTML

// Each character that is punctuation or a symbol of ASCII, code 127 or a code above 159 as "&#N;"
// with its code point (a surrogate pair as one); letters, digits, blanks, "!", the double quote and
// control characters stay.
wxString HtmlEscapeText(const wxString& text);
// One row of the page: a file row as its caption and its path linked as a file URL, any other row
// escaped with each of its hits in bold and the hit colour.
wxString RowToHtml(const wxString& text);
// The results: the header and the shown selected rows (every shown row when none is selected),
// each followed by CR LF, as plain text (rows as they show, markers replaced by before and after)
// or as an HTML page titled `title`. Empty when the list has no rows.
wxString ResultsText(const TreeListModel& model, const wxString& header, bool html, const wxString& title,
                     const wxString& before, const wxString& after);

} // namespace SearchListText
