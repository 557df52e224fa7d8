/*
 * Tells the user that a search found no files and lists likely reasons. The constructor creates
 * the window, lets CreateControls stack the paragraphs above a single OK button, then fits and
 * centres the result. No data goes in or out.
 */
#include "dialogs/NoFilesDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(NoFilesDlg, wxDialog);

// OK, Escape and the close box all end the notice the toolkit's own way.
wxBEGIN_EVENT_TABLE(NoFilesDlg, wxDialog)
wxEND_EVENT_TABLE()

NoFilesDlg::NoFilesDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
{
    // Keeps command events raised in the notice from reaching the parent window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style, "dialog");
    CreateControls();
    // The size comes from the wrapped paragraphs, so this has to follow CreateControls and precede
    // centring.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void NoFilesDlg::CreateControls()
{
    SetHelpText(_("131187"));
    SetToolTip(_("No Files Were Found"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Only the second paragraph has a border on all sides. Those after it leave out the top, so
    // the gap between reasons is 10 pixels rather than 20.
    const struct {
        wxString text;
        int sides;
        int border;
    } paragraphs[] = {
        {_("No files were found using the specified parameters.  This could be due to one of the following "
           "reasons:"),
         wxLEFT | wxRIGHT | wxTOP, 5},
        {_("- The path you entered may be invalid.  Please use the Browse (...) button next to the Path "
           "field to ensure the path is correct."),
         wxALL, 10},
        {_("- The file mask(s) you entered may be invalid.  You could try entering *.* to verify that.  "
           "Please note that the separator for multiple masks is ; and spaces are considered valid mask "
           "characters."),
         wxLEFT | wxRIGHT | wxBOTTOM, 10},
        {_("- The filters you used (in Options) excluded all files in the search path(s)."),
         wxLEFT | wxRIGHT | wxBOTTOM, 10},
        {_("- If you want to Search Subdirectories, check the box provided in the Main Window."),
         wxLEFT | wxRIGHT | wxBOTTOM, 10},
    };
    for (const auto& paragraph : paragraphs) {
        auto* text = new wxStaticText(this, wxID_STATIC, paragraph.text, wxDefaultPosition, wxDefaultSize, 0,
                                      "staticText");
        // Breaks the text into lines of at most 350 pixels; unwrapped, the longest paragraph would
        // set the dialog's width.
        text->Wrap(350);
        top->Add(text, 0, wxEXPAND | paragraph.sides, paragraph.border);
    }

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    // The button is not placed in the sizer until Realize is called.
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}
