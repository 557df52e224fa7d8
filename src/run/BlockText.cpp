/*
 * Sorts search and replace texts into those a one-line field can show and block texts, turns block
 * texts into one-line settings values and back, and picks the pairs a run works on. The encoder
 * and decoder mirror each other, so their replacement orders must change together.
 */
#include "run/BlockText.h"

#include <unicode/uchar.h>

namespace {

constexpr size_t MaxFieldChars = 100;

bool ShowsMarker(const wxString& field, const wxString& marker)
{
    return !marker.empty() && field == marker;
}

} // namespace

bool IsBlockText(const wxString& text)
{
    size_t count = 0;
    // Exactly 100 printable characters still pass; the 101st ends the loop, however long the text
    // is.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        // The C library's test depends on LC_CTYPE, which leaves every non-ASCII character
        // unprintable under "C"; the Unicode categories do not.
        if (++count > MaxFieldChars || !u_isprint(static_cast<UChar32>((*it).GetValue())))
            return true;
    }
    return false;
}

wxString EncodeBlockTextSetting(const wxString& text)
{
    if (!IsBlockText(text))
        return wxString();
    wxString value(text);
    // Goes first, or it would rewrite the "&" of the entities added below. A literal "&#10;"
    // becomes "&#38;#10;".
    value.Replace(wxT("&"), wxT("&#38;"));
    value.Replace(wxT("\r"), wxT("&#13;"));
    value.Replace(wxT("\n"), wxT("&#10;"));
    return value;
}

wxString DecodeBlockTextSetting(const wxString& value)
{
    wxString text(value);
    text.Replace(wxT("&#13;"), wxT("\r"));
    text.Replace(wxT("&#10;"), wxT("\n"));
    // Goes last: "&#38;#10;" must end as "&#10;", not as a line feed.
    text.Replace(wxT("&#38;"), wxT("&"));
    return text;
}

std::vector<CStringPair*> ChooseRunPairs(CStringPair& ownPair, const CStringPairArray& pairList,
                                         const wxString& searchField, const wxString& replaceField,
                                         const wxString& blockMarker, const wxString& batchMarker)
{
    std::vector<CStringPair*> pairs;
    if (ShowsMarker(searchField, batchMarker) && ShowsMarker(replaceField, batchMarker)) {
        // The result borrows the list's pairs and is empty when all are ignored.
        for (const auto& pair : pairList) {
            if (pair && !pair->ignored)
                pairs.push_back(pair.get());
        }
        return pairs;
    }
    if (!ShowsMarker(searchField, blockMarker))
        ownPair.searchText = searchField;
    if (!ShowsMarker(replaceField, blockMarker))
        ownPair.replaceText = replaceField;
    pairs.push_back(&ownPair);
    return pairs;
}
