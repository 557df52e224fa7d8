// The job's pair editors: the String Pairs dialog with a few pairs (one left out of runs) and the
// editor of one pair with a two-line search text, a regular expression and a comment.
#include "Screens.h"

#include "dialogs/ScriptDlg.h"
#include "dialogs/StringPairsDlg.h"

namespace {

std::unique_ptr<CStringPair> MakePair(const wxString& search, const wxString& replace, bool ignored)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->replaceText = replace;
    pair->ignored = ignored;
    return pair;
}

wxWindow* MakeStringPairs()
{
    CStringPairArray pairs;
    pairs.push_back(MakePair("colour", "color", false));
    pairs.push_back(MakePair("Copyright (c) 2023", "Copyright (c) 2024", false));
    pairs.push_back(MakePair("Smith & Sons", "Smith & Daughters", true));
    pairs.push_back(MakePair("#include \"old_api.h\"", "#include \"new_api.h\"", false));
    pairs.push_back(MakePair("TODO:", "NOTE:", false));
    auto* dlg = new ScriptDlg(nullptr);
    dlg->SetPairs(std::move(pairs));
    return dlg;
}

wxWindow* MakePairEditor()
{
    auto* dlg = new StringPairsDlg(nullptr);
    dlg->m_searchText = "version=\"1.?\"\r\nbuild=[0-9]+";
    dlg->m_replaceText = "version=\"2.0\"\r\nbuild=1";
    dlg->m_caseSensitive = true;
    dlg->m_regularExpression = true;
    dlg->m_comment = "Raise the version in every manifest";
    return dlg;
}

QM_SCREEN("string-pairs", MakeStringPairs, nullptr);
QM_SCREEN("pair-editor", MakePairEditor, nullptr);

} // namespace
