/*
 * Turns the stored text of tree-list rows into what is shown, drawn, copied, dragged or exported.
 * A row is UTF-8 bytes held by the model, with two-character markers inside: a lead of code 1,
 * then 1 before a file path, 2 at a hit's start or 3 at its end. The functions that take a model
 * walk its shown rows by display position, reach a row's file through its level and parent, and
 * cut the path out after the marker. The others work on the text they are given. Models come in as
 * const, and what stays between calls is scratch buffers of the calling thread.
 */
#include "widgets/SearchListText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/filename.h>

#include "platform/Utf.h"
#include "run/HitLocation.h"
#include "widgets/TreeListModel.h"

namespace SearchListText {

namespace {

// A lead counts as a marker only together with the code after it. Followed by another character,
// or standing last in the text, it is ordinary text and is kept.
constexpr wchar_t kMarkerLead = 1;
constexpr wchar_t kFileCode = 1;
constexpr wchar_t kStartCode = 2;
constexpr wchar_t kEndCode = 3;

const wxString kHitOpen = "<B><FONT COLOR=\"#dc3403\">";
const wxString kHitClose = "</FONT></B>";
// Closes one unbroken line and opens the next, so it may stand only inside text that is already
// wrapped in such a pair.
const wxString kLineBreak = "</NOBR><BR><NOBR>";

// Copies character by character and swaps each marker pair for its replacement. With "<" and ">",
// the text a, 1, 2, b, 1, 3 becomes "a<b>", and a file marker (1, 1) vanishes. The result is a
// fresh string, so the buffer may be reused at once by the next call on the thread.
wxString ReplaceMarkerChars(const wchar_t* chars, size_t n, const wxString& before, const wxString& after)
{
    // Kept between calls: Find and copies ask for every row in turn.
    thread_local std::wstring out;
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = chars[i];
        if (c == kMarkerLead && i + 1 < n) {
            const wchar_t code = chars[i + 1];
            if (code == kFileCode) {
                ++i;
                continue;
            }
            if (code == kStartCode || code == kEndCode) {
                const wxString& marker = code == kStartCode ? before : after;
                out.append(marker.wc_str(), marker.length());
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return wxString(out.data(), out.size());
}

// Gathers the pieces of a row: an empty piece draws nothing, and its gap moves to the next one.
class SegmentList {
public:
    void Add(const wxString& text, SegmentKind kind, int gap)
    {
        // The gap is added before the empty test on purpose: an empty hit with gap 1 followed by
        // text with gap 0 stores one segment, the text, with gap 1. Returning first would lose
        // that pixel.
        m_gap += gap;
        if (text.empty())
            return;
        m_segments.push_back(DrawSegment{text, kind, m_gap});
        m_gap = 0;
    }
    std::vector<DrawSegment> Take() { return std::move(m_segments); }

private:
    std::vector<DrawSegment> m_segments;
    int m_gap = 0;
};

// Searches bytes without decoding them: in UTF-8 a byte below 0x80 is never part of a longer
// sequence, so a byte 1 is the character 1.
const char* FindFileMarkerBytes(const char* bytes, size_t length)
{
    const char* p = bytes;
    const char* end = bytes + length;
    while (p + 1 < end) {
        // The search stops one byte short of the end, so p[1] can be read for whatever it finds.
        p = static_cast<const char*>(std::memchr(p, '\x01', size_t(end - p - 1)));
        if (!p)
            return nullptr;
        if (p[1] == '\x01')
            return p;
        ++p;
    }
    return nullptr;
}

// Goes by display position, not by row number, so rows hidden under a closed parent are not
// visited even when they are selected.
template <class Visit> void ForEachFileOfShownRows(const TreeListModel& model, bool selectedOnly, Visit visit)
{
    for (int64_t position = 0; position < model.GetShownCount(); ++position) {
        const int64_t row = model.RowAtPosition(position);
        if (selectedOnly && !model.GetRow(row).selected)
            continue;
        visit(row);
    }
}

// Adds the path of a file row unless it is empty or the path added last; rows of the file row
// seen last add nothing, without decoding its path again.
class FileCollector {
public:
    void AddFileRow(const TreeListModel& model, int64_t fileRow)
    {
        // A row without a file arrives here as -1 and adds nothing.
        if (fileRow < 0 || fileRow == m_lastFileRow)
            return;
        // Noted before the path is looked at, so a file row with an empty path is not decoded
        // again for its other rows either. Only neighbours are compared: paths A, A, B, A give A,
        // B, A.
        m_lastFileRow = fileRow;
        uint32_t length = 0;
        const char* bytes = model.GetTextBytes(fileRow, &length);
        const wxString path = PathAfterFileMarker(bytes, length);
        if (path.empty() || (!m_files.empty() && m_files.Last() == path))
            return;
        m_files.Add(path);
    }
    wxArrayString Take() { return std::move(m_files); }

private:
    wxArrayString m_files;
    int64_t m_lastFileRow = -1;
};

bool AnyShownSelected(const TreeListModel& model)
{
    // The count is a shortcut for the usual case without a selection. A count above zero proves
    // nothing here, since the selected rows may be hidden, so the shown rows are searched.
    if (model.GetSelectedCount() == 0)
        return false;
    for (int64_t position = 0; position < model.GetShownCount(); ++position)
        if (model.GetRow(model.RowAtPosition(position)).selected)
            return true;
    return false;
}

wxString Escaped(const wxString& text, size_t from, size_t to)
{
    return HtmlEscapeText(text.substr(from, to - from));
}

// An escaped text in a double-quoted attribute: the quote itself is the one character the text
// escaping leaves that an attribute cannot hold.
wxString AttributeText(const wxString& text)
{
    wxString out = HtmlEscapeText(text);
    out.Replace("\"", "&#34;");
    return out;
}

} // namespace

// ---- the text a row shows

wxString ReplaceMarkers(const wxString& text, const wxString& before, const wxString& after)
{
    return ReplaceMarkerChars(text.wc_str(), text.length(), before, after);
}

wxString ReplaceMarkers(const char* bytes, size_t length, const wxString& before, const wxString& after)
{
    if (length == 0)
        return wxString();
    // Decoded and replaced in one pass into a buffer kept between calls: Find asks for every row.
    const size_t longest = std::max(before.length(), after.length());
    // Room for the worst case, so the loop below need not check. A byte gives at most one
    // character, and a marker uses two bytes and gives at most `longest` characters. For 10 bytes
    // and markers of up to 4 characters that is 10 + 6 * 4 = 34.
    const size_t room = length + (length / 2 + 1) * longest;
    thread_local std::vector<wchar_t> buffer;
    if (buffer.size() < room)
        buffer.resize(room);
    wchar_t* const out = buffer.data();
    size_t n = 0;
    for (size_t i = 0; i < length;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80) {
            size_t used = 1;
            out[n++] = wchar_t(DecodeUtf8Char(bytes + i, length - i, &used));
            i += used;
            continue;
        }
        // Markers are plain ASCII, so they are recognised on the bytes, after the longer sequences
        // have been dealt with above.
        if (b == kMarkerLead && i + 1 < length) {
            const wchar_t code = wchar_t(static_cast<unsigned char>(bytes[i + 1]));
            if (code == kFileCode) {
                i += 2;
                continue;
            }
            if (code == kStartCode || code == kEndCode) {
                const wxString& marker = code == kStartCode ? before : after;
                const wxStringCharType* chars = marker.wx_str();
                // std::copy returns the end of what it wrote. The distance from the buffer's start
                // is the new count, unchanged when the marker is empty.
                n = size_t(std::copy(chars, chars + marker.length(), out + n) - out);
                i += 2;
                continue;
            }
        }
        out[n++] = wchar_t(b);
        ++i;
    }
    return wxString(out, n);
}

// ---- drawing

std::vector<DrawSegment> SplitForDrawing(const wxString& text)
{
    // Cuts the row at its markers from left to right. The text ab, start, cd, end, ef gives Text
    // "ab", Hit "cd" with gap 1 and Text "ef".
    SegmentList segments;
    const size_t file = text.find(kFileRowMarker);
    // A file marker takes precedence: once there is one, hit markers are not looked for and
    // everything after it is the path.
    const size_t start = file == wxString::npos ? text.find(kHitStartMarker) : wxString::npos;
    if (file == wxString::npos && start == wxString::npos) {
        wxString plain = text;
        // A line break would draw a second line over the next row.
        plain.Replace("\r\n", wxEmptyString);
        segments.Add(plain, SegmentKind::Text, 0);
        return segments.Take();
    }
    const size_t at = file != wxString::npos ? file : start;
    segments.Add(text.substr(0, at), SegmentKind::Text, 0);
    wxString rest = text.substr(at + 2);
    if (file != wxString::npos) {
        segments.Add(rest, SegmentKind::File, 0);
        return segments.Take();
    }
    wxString hit;
    // At the top of each round `rest` begins just behind a hit start. A round takes the hit up to
    // its end, then the text up to the next start. Without a next start, `rest` is the tail of the
    // row and is added after the loop.
    for (;;) {
        const size_t end = rest.find(kHitEndMarker);
        if (end == wxString::npos)
            break;
        hit = rest.substr(0, end);
        rest = rest.substr(end + 2);
        const size_t next = rest.find(kHitStartMarker);
        if (next == wxString::npos) {
            segments.Add(hit, SegmentKind::Hit, 1);
            hit.clear();
            break;
        }
        segments.Add(hit, SegmentKind::Hit, 1);
        hit.clear();
        segments.Add(rest.substr(0, next), SegmentKind::Text, 0);
        rest = rest.substr(next + 2);
    }
    // A hit start without its end: what follows is drawn as plain text.
    segments.Add(rest, SegmentKind::Text, 0);
    return segments.Take();
}

// ---- files of rows

bool HasFileMarker(const char* bytes, size_t length)
{
    return FindFileMarkerBytes(bytes, length) != nullptr;
}

// Takes everything from behind the first file marker to the end of the row, so a row has to end
// with its path.
wxString PathAfterFileMarker(const char* bytes, size_t length)
{
    const char* marker = FindFileMarkerBytes(bytes, length);
    if (!marker)
        return wxString();
    const char* path = marker + 2;
    return Utf8ToWx(path, size_t(bytes + length - path));
}

int64_t FindFileRow(const TreeListModel& model, int64_t row)
{
    if (!model.IsRow(row))
        return -1;
    int64_t fileRow = row;
    if (model.GetRow(row).level > 0) {
        // One step up is enough for a hit directly under its file. A row two levels down gets a
        // parent of level 1, which the level check below turns into -1.
        fileRow = model.ParentRow(row);
        if (!model.IsRow(fileRow))
            return -1;
    }
    if (model.GetRow(fileRow).level != 0)
        return -1;
    uint32_t length = 0;
    const char* bytes = model.GetTextBytes(fileRow, &length);
    return HasFileMarker(bytes, length) ? fileRow : -1;
}

wxString FilePathOfRow(const TreeListModel& model, int64_t row)
{
    const int64_t fileRow = FindFileRow(model, row);
    if (fileRow < 0)
        return wxString();
    uint32_t length = 0;
    const char* bytes = model.GetTextBytes(fileRow, &length);
    return PathAfterFileMarker(bytes, length);
}

wxArrayString SelectedFiles(const TreeListModel& model)
{
    FileCollector files;
    // Spares the walk over all shown rows when nothing is selected. Otherwise a selected hit row
    // counts through its file, so two selected hits of one file give its path once.
    if (model.GetSelectedCount() == 0)
        return files.Take();
    ForEachFileOfShownRows(model, true,
                           [&](int64_t row) { files.AddFileRow(model, FindFileRow(model, row)); });
    return files.Take();
}

wxArrayString ListedFiles(const TreeListModel& model)
{
    FileCollector files;
    ForEachFileOfShownRows(model, false, [&](int64_t row) {
        // Hit rows are passed over before their parent is looked up. Their file row is of level 0
        // and is visited itself if it is shown.
        if (model.GetRow(row).level == 0)
            files.AddFileRow(model, FindFileRow(model, row));
    });
    return files.Take();
}

wxArrayString DragFiles(const TreeListModel& model)
{
    wxArrayString files;
    // The first pass takes selected rows, the second all shown ones, and the first to give a path
    // ends the loop. With only hit rows selected the first pass finds no file row, so all shown
    // files are taken. Equal paths are kept here, unlike in the two lists above.
    for (bool selectedOnly : {true, false}) {
        if (selectedOnly && model.GetSelectedCount() == 0)
            continue;
        ForEachFileOfShownRows(model, selectedOnly, [&](int64_t row) {
            if (model.GetRow(row).level != 0)
                return;
            uint32_t length = 0;
            const char* bytes = model.GetTextBytes(row, &length);
            const wxString path = PathAfterFileMarker(bytes, length);
            if (!path.empty())
                files.Add(path);
        });
        if (!files.empty())
            break;
    }
    return files;
}

wxString FileNamesText(const wxArrayString& paths, int mode)
{
    wxString out;
    for (size_t i = 0; i < paths.size(); ++i) {
        const wxString& path = paths[i];
        // For "/a/b.txt" the last slash is at 2: mode 0 gives "b.txt", mode 1 "/a". A path without
        // a slash is its own name and has an empty folder, which still takes up a line of its own.
        const size_t slash = path.rfind('/');
        wxString line;
        if (mode == 0) {
            line = slash == wxString::npos ? path : path.substr(slash + 1);
        } else if (mode == 1) {
            // The root keeps its "/": it is the folder, not a separator after one.
            line = slash == wxString::npos ? wxString() : slash == 0 ? wxString("/") : path.substr(0, slash);
        } else {
            line = path;
        }
        if (i > 0)
            out += "\r\n";
        out += line;
    }
    return out;
}

// ---- plain text and HTML

wxString HtmlEscapeText(const wxString& text)
{
    // Control characters are left out of the set, and RowToHtml and ResultsText depend on it: they
    // look for hit markers and line breaks after the text has been escaped.
    static const char kEscaped[] = "#$%&'()*+,-./:;<=>?[\\]^_`{|}~@";
    wxString out;
    out.reserve(text.length());
    const wxStringCharType* chars = text.wx_str();
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i) {
        char32_t c = char32_t(chars[i]);
        // Where a text still holds a character as a UTF-16 pair, the pair is one character.
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(char32_t(chars[i + 1]))) {
            // The pair D83D, DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
            // "&#128512;".
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(chars[i + 1]) - 0xDC00);
            ++i;
        }
        // Code 0 is ruled out first because strchr finds the terminating zero of the set. Codes
        // 128 to 159 pass through unchanged.
        const bool escape = c == 127 || c > 159 || (c < 128 && c != 0 && std::strchr(kEscaped, int(c)));
        if (escape)
            out << "&#" << unsigned(c) << ";";
        else
            out.append(1, wxUniChar(c));
    }
    return out;
}

wxString RowToHtml(const wxString& text)
{
    const size_t marker = text.find(kFileRowMarker);
    // A row that begins with its file marker has no caption, and its path is written without a
    // link.
    if (marker == 0)
        return "<BR><NOBR><B><FONT COLOR=\"#0000ff\">" + Escaped(text, 2, text.length()) +
               "</FONT></B></NOBR><BR>";
    if (marker != wxString::npos) {
        const wxString caption = Escaped(text, 0, marker);
        const wxString path = text.substr(marker + 2);
        if (path.empty())
            return "<BR><NOBR>" + caption + "</NOBR><BR>";
        const wxString url = wxFileName::FileNameToURL(wxFileName(path));
        return "<BR><NOBR>" + caption + "<A HREF=\"" + AttributeText(url) + "\"><B><FONT COLOR=\"#0000ff\">" +
               HtmlEscapeText(path) + "</FONT></B></A></NOBR><BR>";
    }

    // Every hit of the row is marked (a row may hold several); a start without an end, or an end
    // without a start, is left out rather than written as a control character.
    const wxString escaped = HtmlEscapeText(text);
    const wxStringCharType* chars = escaped.wx_str();
    const size_t n = escaped.length();
    wxString out = "<NOBR>";
    out.reserve(n + 16);
    bool inHit = false;
    for (size_t i = 0; i < n; ++i) {
        if (chars[i] == kMarkerLead && i + 1 < n &&
            (chars[i + 1] == kStartCode || chars[i + 1] == kEndCode)) {
            if (chars[i + 1] == kStartCode) {
                // A hit is opened only when an end follows somewhere, and a second start inside an
                // open hit is skipped. So each opened hit is closed before the row ends.
                if (!inHit && escaped.find(kHitEndMarker, i + 2) != wxString::npos) {
                    out += kHitOpen;
                    inHit = true;
                }
            } else if (inHit) {
                out += kHitClose;
                inHit = false;
            }
            ++i;
            continue;
        }
        out.append(1, chars[i]);
    }
    out += "</NOBR><BR>";
    return out;
}

wxString ResultsText(const TreeListModel& model, const wxString& header, bool html, const wxString& title,
                     const wxString& before, const wxString& after)
{
    if (model.GetRowCount() == 0)
        return wxString();
    if (!html) {
        wxString text;
        // The model chooses the rows and joins the lines; the callback gives each row's text with
        // the user's markers in place.
        model.CopyText(
            header,
            [&](int64_t row) {
                uint32_t length = 0;
                const char* bytes = model.GetTextBytes(row, &length);
                return ReplaceMarkers(bytes, length, before, after);
            },
            &text);
        return text;
    }

    wxString page =
        "<html>\r\n<head><title>" + HtmlEscapeText(title) + "</title></head>\r\n<body vlink=\"#ff0080\">\r\n";
    if (!header.empty()) {
        // Escaped before the breaks go in, or their own tags would be escaped too. The pair CR LF
        // is replaced first, since the single replacements would turn it into two breaks.
        wxString lines = HtmlEscapeText(header);
        lines.Replace("\r\n", kLineBreak);
        lines.Replace("\r", kLineBreak);
        lines.Replace("\n", kLineBreak);
        // Opened and closed around the whole header, so each break closes a line it opened.
        page << "<NOBR>" << lines << "</NOBR>";
    }
    // Decided over the shown rows, so a selection that is wholly hidden writes all shown rows and
    // not an empty page.
    const bool selectedOnly = AnyShownSelected(model);
    ForEachFileOfShownRows(model, selectedOnly,
                           [&](int64_t row) { page << RowToHtml(model.GetText(row)) << "\r\n"; });
    page << "</body></html>";
    return page;
}

} // namespace SearchListText
