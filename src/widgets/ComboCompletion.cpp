/*
 * Decides whether text typed into a history field grows into an earlier entry, without touching a
 * window. Equality, prefix test and completion share one character comparison, so they agree about
 * case.
 */
#include "widgets/ComboCompletion.h"

#include "widgets/TextFold.h"

namespace {

bool SameChar(wxUniChar a, wxUniChar b, bool caseSensitive)
{
    if (a == b)
        return true;
    return !caseSensitive && FoldCase(char32_t(a.GetValue())) == FoldCase(char32_t(b.GetValue()));
}

// Whether the first text.length() characters of s equal text.
bool PrefixEquals(const wxString& s, const wxString& text, bool caseSensitive)
{
    if (s.length() < text.length())
        return false;
    // The length check above keeps si inside s while ti runs through text.
    auto si = s.begin();
    for (auto ti = text.begin(); ti != text.end(); ++ti, ++si)
        if (!SameChar(*si, *ti, caseSensitive))
            return false;
    return true;
}

} // namespace

bool HistoryTextsEqual(const wxString& a, const wxString& b, bool caseSensitive)
{
    return a.length() == b.length() && PrefixEquals(a, b, caseSensitive);
}

bool HistoryEntryStartsWith(const wxString& entry, const wxString& text, bool caseSensitive)
{
    return PrefixEquals(entry, text, caseSensitive);
}

HistoryCompletion DecideHistoryCompletion(const std::vector<wxString>& entries, const wxString& text,
                                          const wxString& lastSeen, long from, long to, bool caseSensitive)
{
    HistoryCompletion result;
    const long length = long(text.length());
    const bool caretAtEnd = from == to && to == length;
    // Text shorter than before means a deletion; completing it would bring back at once what the
    // user had just removed.
    if (text.empty() || lastSeen.empty() || !caretAtEnd || HistoryTextsEqual(text, lastSeen, caseSensitive) ||
        text.length() < lastSeen.length())
        return result;
    for (const wxString& entry : entries) {
        if (!HistoryEntryStartsWith(entry, text, caseSensitive))
            continue;
        // With "ma" seen before, "mai" typed and the entries "make" and "main", the result is
        // "main" with [3, 4) selected.
        result.apply = true;
        result.text = entry;
        result.selFrom = length;
        result.selTo = long(entry.length());
        break;
    }
    return result;
}
