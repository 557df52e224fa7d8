// The results list after a search: the run's header row, files with their hits (one file
// collapsed, two hits on one row, a selected hit), and a message row of the run.
#include "Screens.h"

#include "run/HitLocation.h"
#include "widgets/SearchList.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <vector>

namespace {

const wxString F(kFileRowMarker);
const wxString S(kHitStartMarker);
const wxString E(kHitEndMarker);

void AddFile(SearchList* list, const wxString& path, const std::vector<wxString>& hits)
{
    list->InsertItem(TreeListItem("Processing file : " + F + path, 0));
    const CSharedPath name(path);
    int64_t line = 0;
    for (const wxString& hit : hits) {
        const int64_t row = list->InsertItem(TreeListItem(hit, 1));
        auto* record = new CContextHitInfo;
        record->path = name;
        record->line = ++line;
        record->matchLength = 6;
        list->SetRowHitInfo(row, record);
    }
}

wxWindow* MakeResults()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Results list", wxDefaultPosition,
                              qmscreens::ScreenSized(wxSize(720, 420)));
    auto* list = new SearchList(frame, 10010);
    list->AddColumn("Search Results");
    list->InsertItem(TreeListItem("Search String: colour", 0));
    AddFile(list, "/home/ann/project/src/palette.cpp",
            {"Line  12 - const int " + S + "colour" + E + "Count = 16;",
             "Line  40 - return " + S + "colour" + E + "s[index] ^ " + S + "colour" + E + "Mask;",
             "Line 118 - // the " + S + "colour" + E + " of a selected row"});
    AddFile(list, "/home/ann/project/docs/readme #1 & notes.txt",
            {"Line   3 - Pick a " + S + "colour" + E + " scheme in the options."});
    AddFile(list, "/home/ann/project/src/theme.h",
            {"Line   7 - struct " + S + "colour" + E + "Pair {", "Line   9 - Rgb " + S + "colour" + E + ";"});
    AddFile(list, wxString::FromUTF8("/home/ann/project/po/fr \xc3\xa9t\xc3\xa9.po"),
            {wxString::FromUTF8("Line  55 - msgid \"") + S + "colour" + E +
             wxString::FromUTF8("\" \xe2\x86\x92 couleur")});
    list->InsertItem(TreeListItem("Error reading file /home/ann/project/locked.txt", 0));
    list->SetExpanded(7, false);
    list->SetSelected(3, true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    return frame;
}

// Made current once the list knows its page, so it stays where it is rather than scrolling to the top.
void FocusSelectedHit(wxWindow* window)
{
    auto* list = static_cast<SearchList*>(window->FindWindow(10010));
    list->ScrollTo(0);
    list->SetCurrentRow(3);
}

QM_SCREEN("results", MakeResults, FocusSelectedHit);

} // namespace
