#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

class CSearcher;
class wxConfigBase;
class wxXmlNode;

// What a run does with a pair's replace text.
enum ReplaceOperation : int32_t {
    ReplaceHits = 0,      // replace every hit
    ReplaceAddAtTop = 1,  // put the replace text at the top of the file
    ReplaceAddAtBottom = 2, // put it at the bottom
};

// Configuration keys of the pair's switches (only the main window's own pair is stored).
namespace PairKeys {
constexpr const char* CaseSensitive = "Case_sensitive";
constexpr const char* WholeWord = "Whole Word";
constexpr const char* RegularExpression = "Regular Expression";
constexpr const char* IgnoreWhitespace = "Ignore Whitespace";
constexpr const char* HtmlMode = "HTML Mode";
}  // namespace PairKeys

// One search/replace pair: the texts as typed, the switches that say how to read them, the
// run's counters and the searchers compiled from the run's current texts.
class CStringPair {
public:
    CStringPair();
    ~CStringPair();
    // Copies every field but the searchers: no two pairs ever share one, and the source is
    // never changed. The target of an assignment drops the searchers it held; they are built
    // again from its new texts when asked for.
    CStringPair(const CStringPair& other);
    CStringPair& operator=(const CStringPair& other);

    // The search text, " | " and the replace text, every "&" doubled for a list or menu label.
    wxString GetDescription() const;

    void FreeSearchers();
    // The searcher for the text form (1, 2, 3, anything else: the 8-bit one), built from the
    // current search and replace bytes the first time it is asked for.
    CSearcher* GetSearcher(int form);
    CSearcher* BuildSearcher(int form);

    // Prepares the run's copies of the texts for one file: expands environment placeholders,
    // turns Ignore Whitespace and HTML mode into patterns, keeps placeholders from the
    // replacement-format parser, and decides whether the pattern engine matches this pair.
    void PreparePatterns(wxString& search, wxString& replace);
    // Each run of whitespace of the (escaped) search text becomes one-or-more of the whitespace
    // set; returns the number of runs. A text without whitespace is left as it was.
    int RewriteWhitespace(wxString& search) const;

    // The header of a run's results: date and time, the texts (CR, LF and tab escaped), path,
    // mask and the switches in force, each line ending CR LF.
    void GetReportHeader(wxString& out, const wxString& path, const wxString& mask, bool subfolders,
                         bool archives = false) const;

    // Reads (a missing key reads as off, "Case_sensitive" too) or writes the five switches.
    void TransferConfig(wxConfigBase* config, bool write);

    // The pair from and to its "vm_jx_info" element of a job file.
    bool ReadXml(const wxXmlNode* element);
    bool WriteXml(wxXmlNode* root) const;

    wxString replaceText;  // as typed; multi-line texts hold CR LF
    wxString searchText;
    bool caseSensitive = true;
    bool wholeWord = false;
    bool regularExpression = false;
    bool ignoreWhitespace = false;
    bool htmlMode = false;
    bool ignored = false;  // kept in its list but left out of runs
    int32_t operation = ReplaceHits;
    int32_t repeatCount = 1;
    wxString comment;
    // The run's counters.
    int64_t hitsInFile = 0;
    int64_t replacementsInFile = 0;
    int64_t hitsInRun = 0;
    int64_t replacementsInRun = 0;
    int64_t filesWithHits = 0;
    // What Ignore Whitespace treats as whitespace, in escaped form (blank, \t, \r, \n).
    wxString whitespaceSet = L" \\t\\r\\n";
    // The run's current texts in the current file's text form.
    std::string searchBytes;
    std::string replaceBytes;
    // Set by PreparePatterns: the run matches this pair with its searcher, not literally.
    bool usePatternEngine = false;

private:
    static int SlotOf(int form);
    std::unique_ptr<CSearcher> m_searchers[4];
};

// An owning list of pairs, in list order.
using CStringPairArray = std::vector<std::unique_ptr<CStringPair>>;
