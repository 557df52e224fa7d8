// The editor of a search or replace text that may span several lines, opened by the "..." buttons
// beside the main window's search and replace fields. In search mode it also offers the pair's
// operation; in replace mode it is titled "Replace Block" and leaves the operation alone.
#pragma once

#include "widgets/DialogEx.h"

#include <cstdint>

#include <wx/intl.h>

class wxChoice;
class wxStaticText;
class wxTextCtrl;

constexpr int ID_MULTIPLE_LINES_DLG = 10083;
constexpr int ID_MULTIPLE_LINES_TEXT = 10084;
constexpr int ID_MULTIPLE_LINES_PASTE = 10085;
constexpr int ID_MULTIPLE_LINES_OPERATION = 10086;

class MultipleLines : public wxDialogEx {
public:
    MultipleLines() = default;
    MultipleLines(wxWindow* parent, wxWindowID id = ID_MULTIPLE_LINES_DLG,
                  const wxString& caption = _("Multiple Lines"), const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize,
                  long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    // Filled by the opener before ShowModal; after wxID_OK the text has CR LF line ends.
    bool m_replaceMode = false;
    wxString m_text;
    int m_operation = 0;

    wxStaticText* m_blockLabel = nullptr;
    wxTextCtrl* m_textCtrl = nullptr;
    wxStaticText* m_operationLabel = nullptr;
    wxChoice* m_operationChoice = nullptr;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnOperationChoice(wxCommandEvent& event);
    void OnTextKey(wxKeyEvent& event);
    void OnOk(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(MultipleLines);
    wxDECLARE_EVENT_TABLE();
};

// Shows the editor over parent with text and operation; on OK both take the dialog's values (the
// text with CR LF line ends) and the result is true. In replace mode the operation is shown to
// nobody and comes back as it went in.
bool EditBlockText(wxWindow* parent, bool replaceMode, wxString& text, int& operation);

// What a field shows for a text of the window's own pair: the text itself when the one-line field
// can show it, else the block marker. An empty marker would make the next run take the emptied
// field for the text, so without one the field shows the text itself.
wxString BlockFieldText(const wxString& text, const wxString& blockMarker);

// The whole of a "..." button beside the search or replace field. fieldText is what the field
// shows; a text that is neither marker first becomes the pair's text (pairText), whatever the
// dialog's answer, as a run would take it. The dialog edits pairText and, in search mode, the
// operation; on OK fieldText becomes BlockFieldText of the new text and the result is true.
bool EditBlockField(wxWindow* parent, bool replaceMode, wxString& fieldText, wxString& pairText,
                    int32_t& operation, const wxString& blockMarker, const wxString& batchMarker);
