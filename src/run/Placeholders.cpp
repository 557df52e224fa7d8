/*
 * Expands the "%%JX...%%" keywords in a text, or escapes them so that a later parser leaves them
 * alone. Both expanders cut the text into pieces, swap each keyword for an inserted piece and join
 * the pieces only when something was replaced. ExpandPlaceholders handles the values that depend
 * on the file and the clock, ExpandFoundPlaceholder those that depend on the hit.
 * ProtectPlaceholders works on the string itself and must run before the format parser, with
 * expansion after it. No state is kept between calls.
 */
#include "run/Placeholders.h"

#include <functional>
#include <string>
#include <vector>

#include "filemodel/Escapes.h"
#include "filemodel/FileData.h"
#include "filemodel/StringHelpers.h"

namespace {

// Keywords must be written in upper case, because MatchesAt folds only the text. The closing "%%"
// is part of the keyword, so "%%JXFILE%%" is not found inside "%%JXFILEDATE%%".
const wchar_t kPath[] = L"%%JXPATH%%";
const wchar_t kFile[] = L"%%JXFILE%%";
const wchar_t kFileDate[] = L"%%JXFILEDATE%%";
const wchar_t kFileTime[] = L"%%JXFILETIME%%";
const wchar_t kFileSize[] = L"%%JXFILESIZE%%";
const wchar_t kDate[] = L"%%JXDATE%%";
const wchar_t kTime[] = L"%%JXTIME%%";
const wchar_t kFound[] = L"%%JXFOUND%%";
// Deliberately without a closing "%%": what follows it, up to the next "%%", is the set of
// characters to remove.
const wchar_t kFoundKeyword[] = L"%%JXFOUND";
const wchar_t kClose[] = L"%%";

// The keywords are ASCII, so they are matched by ASCII folding alone: a locale's or Unicode's
// folding could let letters such as U+0131 stand in for "I".
bool MatchesAt(const wxString& text, size_t pos, const wchar_t* keyword)
{
    for (size_t i = 0; keyword[i]; ++i, ++pos) {
        if (pos >= text.length()) return false;
        wxUniChar c = text[pos];
        wchar_t u = wchar_t(c.GetValue());
        if (u >= L'a' && u <= L'z') u = wchar_t(u - L'a' + L'A');
        if (u != keyword[i]) return false;
    }
    return true;
}

size_t FindNoCase(const wxString& text, const wchar_t* keyword, size_t from)
{
    const size_t n = wcslen(keyword);
    // Written as a sum because the lengths are unsigned: text.length() - n would wrap round for a
    // text shorter than the keyword.
    for (size_t pos = from; pos + n <= text.length(); ++pos)
        if (MatchesAt(text, pos, keyword)) return pos;
    return wxString::npos;
}

// The text being expanded, as runs of the caller's text and of values put in. Only the caller's
// runs are searched, so a value is never expanded a second time.
struct Piece {
    wxString text;
    bool inserted;
};
using Pieces = std::vector<Piece>;

wxString Join(const Pieces& pieces)
{
    wxString out;
    for (const Piece& p : pieces) out += p.text;
    return out;
}

// Replaces every occurrence of keyword in the caller's runs by value(), asked for once at the
// first occurrence.
int ReplaceKeyword(Pieces& pieces, const wchar_t* keyword, const std::function<wxString()>& value)
{
    // Each run is cut at its hits: "a%%JXFILE%%b" becomes "a", the inserted name and "b". Empty
    // runs are not kept, so a text that is just the keyword ends as a single inserted piece.
    const size_t n = wcslen(keyword);
    int count = 0;
    wxString cached;
    Pieces out;
    for (Piece& p : pieces) {
        if (p.inserted) {
            out.push_back(std::move(p));
            continue;
        }
        size_t start = 0;
        for (size_t pos = FindNoCase(p.text, keyword, 0); pos != wxString::npos;
             pos = FindNoCase(p.text, keyword, start)) {
            // value() may read the disk or the clock, so it is not called for a keyword that does
            // not occur.
            if (count++ == 0) cached = value();
            if (pos > start) out.push_back({p.text.substr(start, pos - start), false});
            out.push_back({cached, true});
            // The search goes on behind the keyword in the caller's run, so the "%%" that closed
            // one keyword cannot also open the next.
            start = pos + n;
        }
        if (start < p.text.length()) out.push_back({p.text.substr(start), false});
    }
    pieces.swap(out);
    return count;
}

struct FileGroup {
    bool read = false;
    wxString date, time, size;
};

void ReadFileGroup(FileGroup& group, const wxString& path)
{
    // Date, time and size share one lookup, whichever is asked for first. The flag is set before
    // the read, so a file that fails is not tried again for the next keyword.
    if (group.read) return;
    group.read = true;
    CFileData record;
    if (!record.SetFromPath(path)) return;
    group.size = wxString(std::to_string(record.size));
    // Without a valid write time, date and time stay empty while the size is still given.
    if (record.lastWriteTime.IsValid()) {
        group.date = FormatFileDate(record.lastWriteTime);
        group.time = FormatFileTime(record.lastWriteTime);
    }
}

}  // namespace

bool ExpandPlaceholders(wxString& text, const wxString& path)
{
    // Every keyword holds "%%", so a text without it needs no further work.
    if (text.find(kClose) == wxString::npos) return false;

    const size_t sep = path.rfind(FilePathSeparator);
    // The folder keeps its trailing separator: "/tmp/a.txt" gives "/tmp/" and "a.txt", and the two
    // put together give the path again. A path without a separator is all name, with an empty
    // folder.
    const wxString folder = sep == wxString::npos ? wxString() : path.substr(0, sep + 1);
    const wxString name = sep == wxString::npos ? path : path.substr(sep + 1);

    FileGroup group;
    bool nowTaken = false;
    wxString today, now;
    // Date and time come from a single clock reading, so a text that uses both cannot pair one
    // day's date with the next day's time around midnight.
    auto takeNow = [&] {
        if (nowTaken) return;
        nowTaken = true;
        const wxDateTime t = wxDateTime::Now();
        today = FormatFileDate(t);
        now = FormatFileTime(t);
    };

    Pieces pieces{{text, false}};
    int found = 0;
    found += ReplaceKeyword(pieces, kPath, [&] { return folder; });
    found += ReplaceKeyword(pieces, kFile, [&] { return name; });
    found += ReplaceKeyword(pieces, kFileDate, [&] { ReadFileGroup(group, path); return group.date; });
    found += ReplaceKeyword(pieces, kFileTime, [&] { ReadFileGroup(group, path); return group.time; });
    found += ReplaceKeyword(pieces, kFileSize, [&] { ReadFileGroup(group, path); return group.size; });
    found += ReplaceKeyword(pieces, kDate, [&] { takeNow(); return today; });
    found += ReplaceKeyword(pieces, kTime, [&] { takeNow(); return now; });
    if (found == 0) return false;
    text = Join(pieces);
    return true;
}

int ExpandFoundPlaceholder(wxString& text, const char* found, int64_t count, int32_t form)
{
    // Leaves before the found bytes are converted, which spares that work for each hit when the
    // text has no placeholder.
    if (text.find(kClose) == wxString::npos) return 0;
    wxString foundText;
    BytesToWide(found, count, foundText, form);

    Pieces pieces{{text, false}};
    // The whole-text form goes first. What the shorter keyword finds afterwards in the caller's
    // runs is therefore a removal-set form.
    int n = ReplaceKeyword(pieces, kFound, [&] { return foundText; });

    const size_t keywordLength = wcslen(kFoundKeyword);
    Pieces out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        if (p.inserted) {
            out.push_back(std::move(p));
            continue;
        }
        size_t start = 0;
        bool restTaken = false;
        for (size_t pos = FindNoCase(p.text, kFoundKeyword, 0); pos != wxString::npos;
             pos = FindNoCase(p.text, kFoundKeyword, start)) {
            if (pos > start) out.push_back({p.text.substr(start, pos - start), false});
            const size_t setStart = pos + keywordLength;
            // With the found text "cabbage", "%%JXFOUNDab%%" has the set "ab" and gives "cge". The
            // set itself is taken as typed; only the keyword ignores case.
            const size_t close = p.text.find(kClose, setStart);
            wxString set;
            if (close == wxString::npos) {
                // No closing "%%": the whole rest of the text is the set and nothing follows.
                set = p.text.substr(setStart);
                // Later pieces may already hold inserted found text, and that text then counts as
                // part of the set too.
                for (size_t j = i + 1; j < pieces.size(); ++j) set += pieces[j].text;
                restTaken = true;
            } else {
                set = p.text.substr(setStart, close - setStart);
            }
            wxString value;
            RemoveCharacters(value, foundText, -1, set);
            out.push_back({value, true});
            ++n;
            if (restTaken) break;
            start = close + wcslen(kClose);
        }
        // The later pieces were used up as the set, so the outer loop must end as well; going on
        // would also write them out as text.
        if (restTaken) break;
        if (start < p.text.length()) out.push_back({p.text.substr(start), false});
    }
    // The pieces may have been moved from by now, but text itself is still untouched when nothing
    // was replaced.
    if (n > 0) text = Join(out);
    return n;
}

// Complete keywords are escaped first, then the removal-set form. An escaped keyword has a
// backslash before each percent sign and so no "%%" left, which keeps the second loop from
// matching it again.
int ProtectPlaceholders(wxString& text)
{
    static const wchar_t* const names[] = {kFile, kPath, kFileDate, kFileTime, kFileSize, kDate, kTime, kFound};
    int count = 0;
    for (const wchar_t* name : names) {
        wxString escaped = name;
        escaped.Replace(L"%", L"\\%");
        const size_t n = wcslen(name);
        for (size_t pos = FindNoCase(text, name, 0); pos != wxString::npos; pos = FindNoCase(text, name, pos)) {
            text.replace(pos, n, escaped);
            // Steps over the longer escaped form: "%%JXDATE%%" has 10 characters and its
            // replacement 14. The keyword comes out in upper case however it was typed, which the
            // later expansion does not mind.
            pos += escaped.length();
            ++count;
        }
    }
    // The removal-set form: its keyword, the set and the closing "%%" reach the parser as
    // literal text, the set exactly as typed.
    const size_t keywordLength = wcslen(kFoundKeyword);
    size_t pos = 0;
    while ((pos = FindNoCase(text, kFoundKeyword, pos)) != wxString::npos) {
        const size_t setStart = pos + keywordLength;
        const size_t close = text.find(kClose, setStart);
        wxString set = close == wxString::npos ? text.substr(setStart) : text.substr(setStart, close - setStart);
        // The set is escaped apart from its delimiters: "%%JXFOUNDa%b%%" becomes
        // "\%\%JXFOUNDa\%b\%\%".
        EscapeCharacters(set, L"\\%");
        wxString replacement = L"\\%\\%JXFOUND" + set;
        if (close != wxString::npos) replacement += L"\\%\\%";
        // An unclosed form reaches to the end of the text and gets no closing signs, so the later
        // expansion still sees it as unclosed.
        const size_t end = close == wxString::npos ? text.length() : close + wcslen(kClose);
        text.replace(pos, end - pos, replacement);
        pos += replacement.length();
        ++count;
    }
    return count;
}
