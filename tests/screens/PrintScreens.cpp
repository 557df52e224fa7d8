// The print preview of a small results-style tree list, and the report-style list view as the file
// operation dialogs show it.
#include "Screens.h"

#include "widgets/TreeList.h"
#include "widgets/VmListView.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/sizer.h>

namespace {

// The result of PrintPreview is not used: the frame it opens is looked up among the top-level
// windows and returned hidden. The host frame is there only to hold the list, so it is destroyed
// after the preview, or at once when no preview frame is found.
wxWindow* MakePrintPreview()
{
    // The preview floats over its list; the list's own window stays hidden behind it.
    auto* host = new wxFrame(nullptr, wxID_ANY, "Results", wxDefaultPosition, wxSize(500, 300));
    auto* list = new TreeList(host, 10010);
    list->AddColumn("Search Results");
    const char* rows[][2] = {
        {"Processing file : /home/user/notes/todo.txt", "0"},
        {"3: buy a new <needle> for the sewing machine", "1"},
        {"17: the <needle> in the haystack", "1"},
        {"Processing file : /home/user/notes/garden.txt", "0"},
        {"8: pine <needle>s everywhere after the storm", "1"},
        {"Processing file : /home/user/letters/aunt.txt", "0"},
        {"2: thank you for the <needle> case", "1"},
        {"Searched 14 files, found 4 hits in 3 files.", "0"},
    };
    // The second string is a single digit turned into a number: '1' - '0' gives 1 for the hit
    // rows, and '0' - '0' gives 0 for the file and summary rows.
    for (const auto& row : rows)
        list->InsertItem(TreeListItem(row[0], row[1][0] - '0'));
    list->FlushPendingUpdate();
    list->PrintPreview();
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window)) {
            preview->Hide();
            // Destroy events of child windows travel up to the frame too, so only the preview's
            // own one counts. CallAfter puts off the host's end until this handler has returned,
            // and Skip lets other handlers see the event.
            preview->Bind(wxEVT_DESTROY, [host, preview](wxWindowDestroyEvent& event) {
                if (event.GetEventObject() == preview)
                    wxTheApp->CallAfter([host] { host->Destroy(); });
                event.Skip();
            });
            return preview;
        }
    host->Destroy();
    return nullptr;
}

QM_SCREEN("printpreview", MakePrintPreview, {});

wxWindow* MakeListView()
{
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "File Operation Preview", wxDefaultPosition, wxSize(620, 300));
    auto* list = new CVmListView(frame, 10018, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "listCtrl");
    list->InsertColumn(0, "From: /home/user/notes/", wxLIST_FORMAT_LEFT, 290);
    list->InsertColumn(1, "To: /media/backup/notes/", wxLIST_FORMAT_LEFT, 290);
    const char* rows[][2] = {
        {"todo.txt", "todo.txt"},
        {"garden.txt", "garden.txt"},
        {"letters/aunt.txt", "letters/aunt.txt"},
        {"letters/bank.txt", "letters/bank.txt"},
        {"recipes/bread.txt", "recipes/bread.txt"},
    };
    for (const auto& row : rows) {
        // Inserting at the current count appends the row; the index it returns is needed to fill
        // the second column.
        const long item = list->InsertItem(list->GetItemCount(), row[0]);
        list->SetItem(item, 1, row[1]);
    }
    // Without wxLC_SINGLE_SEL the second selection does not clear the first, so both rows under
    // letters/ stay selected (2 and 3, counted from 0).
    list->Select(2);
    list->Select(3);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 5);
    frame->SetSizer(sizer);
    frame->Layout();
    return frame;
}

QM_SCREEN("listview", MakeListView, [](wxWindow* window) {
    if (auto* list = dynamic_cast<CVmListView*>(window->FindWindow(10018)))
        list->SetFocus();
});

} // namespace
