// The program's own input controls in use: a history field completing a typed text, a check list with
// checked rows and a selection, and a text view with a found text and a hit marker.
#include "Screens.h"

#include "widgets/VmCheckList.h"
#include "widgets/VmComboBox.h"
#include "widgets/VmStc.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

// Fills the three controls and stacks them in one frame, leaving them unused until TypeAndFind
// runs on the same window. The two functions meet only through the text view's id 10047 and the
// name "history", which replaces the combo box's constructor name, so a change to either must be
// made in both places.
wxWindow* MakeGallery()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Own controls", wxDefaultPosition,
                              qmscreens::ScreenSized(wxSize(640, 560)));
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    sizer->Add(
        new wxStaticText(panel, wxID_STATIC, "History field (typed \"alp\", completed from its history):"), 0,
        wxLEFT | wxRIGHT | wxTOP, 8);
    auto* combo = new VmComboBox(panel, 10013, wxString(), wxDefaultPosition, wxDefaultSize, wxArrayString(),
                                 wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
    for (const char* entry : {"beta release", "alpine meadow", "alphabet soup", "gamma ray burst"})
        combo->AddToHistory(wxString::FromUTF8(entry));
    combo->SetName("history");
    sizer->Add(combo, 0, wxEXPAND | wxALL, 8);

    sizer->Add(new wxStaticText(panel, wxID_STATIC, "Check list (two rows checked, the third selected):"), 0,
               wxLEFT | wxRIGHT | wxTOP, 8);
    auto* list = new VmCheckList(panel, 10117, wxDefaultPosition, wxSize(-1, 120), 0, nullptr, wxLB_SINGLE,
                                 wxDefaultValidator, "listBox");
    list->Append("colour | color");
    list->Append("Smith && Sons | Smith & Daughters");
    list->Append(wxString::FromUTF8("caf\xc3\xa9 | coffee"));
    list->Append("\\d+ px | \\1 pt");
    // Rows count from 0, so the first and third are checked, and the third is also the selected
    // one: it shows both states at once.
    list->Check(0);
    list->Check(2);
    list->SetSelection(2);
    sizer->Add(list, 0, wxEXPAND | wxALL, 8);

    sizer->Add(new wxStaticText(panel, wxID_STATIC, "Text view (hit marker on line 3, \"needle\" found):"), 0,
               wxLEFT | wxRIGHT | wxTOP, 8);
    auto* stc =
        new VmStc(panel, 10047, wxDefaultPosition, wxSize(-1, 180), wxVSCROLL | wxBORDER_SUNKEN, "stcwindow");
    stc->SetText(wxString::FromUTF8("First line of the file\n"
                                    "Second line, nothing here\n"
                                    "Third line holds the needle we looked for\n"
                                    "Fourth line: \xc3\xa9t\xc3\xa9, caf\xc3\xa9\n"
                                    "Fifth line\n"));
    stc->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    // Room for two digits and a space in the line number style, enough for the few lines of this
    // text.
    stc->SetMarginWidth(0, stc->TextWidth(wxSTC_STYLE_LINENUMBER, "99 "));
    // Lines count from 0 here: 2 is the third line, the one that holds the needle, and 4 is the
    // marker number.
    stc->MarkerAdd(2, 4);
    stc->EmptyUndoBuffer();
    sizer->Add(stc, 1, wxEXPAND | wxALL, 8);

    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(frameSizer);
    frame->Layout();
    return frame;
}

void TypeAndFind(wxWindow* window)
{
    auto* stc = static_cast<VmStc*>(window->FindWindow(10047));
    // The find goes straight to the control as the event a find dialog would send, so no dialog
    // has to open. wxFR_DOWN alone asks for neither matching case nor whole words.
    wxFindDialogEvent find(wxEVT_FIND, stc->GetId());
    find.SetFindString("needle");
    find.SetFlags(wxFR_DOWN);
    stc->DoFind(find);

    // Typed as a user types it: the second and third keys complete from the history.
    auto* combo = static_cast<VmComboBox*>(window->FindWindow("history"));
    // Simulated keys go to whatever has the focus, so the field takes it and events are pumped
    // before the first key. The pump after each key lets it be handled before the next one
    // arrives.
    combo->SetFocus();
    qmscreens::PumpFor(100);
    wxUIActionSimulator keys;
    for (char key : {'a', 'l', 'p'}) {
        keys.Char(key);
        qmscreens::PumpFor(50);
    }
}

QM_SCREEN("gallery", MakeGallery, TypeAndFind);

} // namespace
