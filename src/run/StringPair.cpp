#include "run/StringPair.h"

#include <wx/config.h>

#include "filemodel/Escapes.h"
#include "filemodel/StringHelpers.h"
#include "run/Placeholders.h"
#include "search/AsciiSearcher.h"
#include "search/Searcher.h"
#include "search/UnicodeSearcher.h"

namespace {

// The 8-bit searchers take their texts up to the first NUL byte.
std::string UpToNul(const std::string& bytes) { return std::string(bytes.c_str()); }

// The one place that knows which searcher serves which text form.
std::unique_ptr<CSearcher> CompileSearcher(int form, const std::string& search, const std::string& replace)
{
    switch (form) {
    case TextFormUtf16LE:
        return std::make_unique<CUnicodeSearcher>(&search, &replace);
    case TextFormUtf16BE: {
        // Compiled from little-endian copies and then turned into a big-endian searcher, so it
        // matches big-endian bytes as they stand in the buffer.
        std::string s = search, r = replace;
        SwapBytes16(s);
        SwapBytes16(r);
        auto searcher = std::make_unique<CUnicodeSearcher>(&s, &r);
        searcher->SwapNodeBytes();
        return searcher;
    }
    default: {
        const std::string s = UpToNul(search), r = UpToNul(replace);
        return std::make_unique<CAsciiSearcher>(&s, &r, form == TextFormUtf8);
    }
    }
}

}  // namespace

CStringPair::CStringPair() = default;

CStringPair::~CStringPair() = default;

CStringPair::CStringPair(const CStringPair& other) { *this = other; }

CStringPair& CStringPair::operator=(const CStringPair& other)
{
    if (this == &other) return *this;
    FreeSearchers();
    replaceText = other.replaceText;
    searchText = other.searchText;
    caseSensitive = other.caseSensitive;
    wholeWord = other.wholeWord;
    regularExpression = other.regularExpression;
    ignoreWhitespace = other.ignoreWhitespace;
    htmlMode = other.htmlMode;
    ignored = other.ignored;
    operation = other.operation;
    repeatCount = other.repeatCount;
    comment = other.comment;
    hitsInFile = other.hitsInFile;
    replacementsInFile = other.replacementsInFile;
    hitsInRun = other.hitsInRun;
    replacementsInRun = other.replacementsInRun;
    filesWithHits = other.filesWithHits;
    whitespaceSet = other.whitespaceSet;
    searchBytes = other.searchBytes;
    replaceBytes = other.replaceBytes;
    usePatternEngine = other.usePatternEngine;
    return *this;
}

wxString CStringPair::GetDescription() const
{
    wxString text = searchText + " | " + replaceText;
    text.Replace("&", "&&");
    return text;
}

void CStringPair::FreeSearchers()
{
    for (auto& searcher : m_searchers) searcher.reset();
}

int CStringPair::SlotOf(int form)
{
    return form == TextFormUtf16LE || form == TextFormUtf16BE || form == TextFormUtf8 ? form : 0;
}

CSearcher* CStringPair::GetSearcher(int form)
{
    CSearcher* searcher = m_searchers[SlotOf(form)].get();
    return searcher ? searcher : BuildSearcher(form);
}

CSearcher* CStringPair::BuildSearcher(int form)
{
    std::unique_ptr<CSearcher>& slot = m_searchers[SlotOf(form)];
    if (!slot) slot = CompileSearcher(form, searchBytes, replaceBytes);
    return slot.get();
}

void CStringPair::PreparePatterns(wxString& search, wxString& replace)
{
    const wxString searchSet = kSearchEscapeSet;
    const wxString replaceSet = kReplaceEscapeSet;
    if (regularExpression && !ignoreWhitespace && !htmlMode) {
        usePatternEngine = true;
        ExpandEnvVarPlaceholders(search, &searchSet);
        ExpandEnvVarPlaceholders(replace, &replaceSet);
        ProtectPlaceholders(replace);
        return;
    }

    usePatternEngine = false;
    ExpandEnvVarPlaceholders(search);
    ExpandEnvVarPlaceholders(replace);
    bool rewritten = false;
    if (ignoreWhitespace) {
        rewritten = RewriteWhitespace(search) > 0;
    } else if (htmlMode) {
        rewritten = MakeHtmlSearchPattern(search) > 0;
        MakeHtmlReplaceText(replace);
    }
    if (rewritten) {
        EscapeCharacters(replace, replaceSet);
        usePatternEngine = true;
    }
}

int CStringPair::RewriteWhitespace(wxString& search) const
{
    wxString set = whitespaceSet;
    DecodeEscapesWide(set);
    wxString text = search;
    EscapeCharacters(text, kSearchEscapeSet);
    if (set.empty() || text.find_first_of(set) == wxString::npos) return 0;

    wxString result;
    int runs = 0;
    size_t pos = 0;
    for (;;) {
        const size_t start = text.find_first_of(set, pos);
        if (start == wxString::npos) break;
        result += text.substr(pos, start - pos);
        size_t end = text.find_first_not_of(set, start);
        if (end == wxString::npos) end = text.length();
        result += "+[" + whitespaceSet + "]";
        ++runs;
        pos = end;
    }
    result += text.substr(pos);
    search = result;
    return runs;
}

void CStringPair::TransferConfig(wxConfigBase* config, bool write)
{
    struct Switch {
        const char* key;
        bool& value;
    } switches[] = {
        {PairKeys::CaseSensitive, caseSensitive},
        {PairKeys::WholeWord, wholeWord},
        {PairKeys::RegularExpression, regularExpression},
        {PairKeys::IgnoreWhitespace, ignoreWhitespace},
        {PairKeys::HtmlMode, htmlMode},
    };
    for (Switch& s : switches) {
        if (write) {
            config->Write(s.key, s.value);
        } else {
            s.value = config->ReadBool(s.key, false);
        }
    }
}
