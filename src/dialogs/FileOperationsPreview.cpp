#include "dialogs/FileOperationsPreview.h"

#include "dialogs/CommonPathPrefix.h"
#include "dialogs/EndModalHandlers.h"
#include "widgets/VmListView.h"
#include "widgets/WindowGeometry.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valgen.h>

#include <algorithm>
#include <vector>

wxIMPLEMENT_DYNAMIC_CLASS(FileOperationsPreview, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(FileOperationsPreview, wxDialogEx)
    EVT_INIT_DIALOG(FileOperationsPreview::OnInitDialog)
wxEND_EVENT_TABLE()
// clang-format on

FileOperationsPreview::FileOperationsPreview(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool FileOperationsPreview::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void FileOperationsPreview::CreateControls()
{
    SetHelpText(_("131228"));
    SetToolTip(_("File Operation Preview"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);

    m_messageText =
        new wxStaticText(this, wxID_STATIC, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_messageText->SetValidator(wxGenericValidator(&m_message));
    sizer->Add(m_messageText, 0, wxEXPAND | wxALL, 5);

    m_list = new CVmListView(this, kListId, wxDefaultPosition, ConvertDialogToPixels(wxSize(300, 200)),
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "listCtrl");
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);

    // Bound here rather than in the table: the same free-standing handler serves other dialogs' buttons.
    Bind(wxEVT_BUTTON, &FileOperationsPreview::OnOk, wxID_OK);
}

void FileOperationsPreview::OnOk(wxCommandEvent& event)
{
    EndModalOk(event);
}

void FileOperationsPreview::OnInitDialog(wxInitDialogEvent&)
{
    // A message is shown as written: an "&" in a file name is no mnemonic.
    m_messageText->SetLabelText(m_message);

    const bool secondColumn = !m_toList.empty() || !m_errorList.empty();
    int width = m_list->GetClientSize().GetWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list);
    if (secondColumn)
        width /= 2;
    // Negative widths ask the list to size the column itself.
    width = std::max(width, 0);

    m_list->ClearAll();
    const wxString fromFolder = CommonPathPrefix(m_fromList);
    m_list->InsertColumn(0, _("From: ") + fromFolder, wxLIST_FORMAT_LEFT, width);
    wxString toFolder;
    if (!m_toList.empty()) {
        toFolder = CommonPathPrefix(m_toList);
        m_list->InsertColumn(1, _("To: ") + toFolder, wxLIST_FORMAT_LEFT, width);
    } else if (!m_errorList.empty()) {
        m_list->InsertColumn(1, _("Error"), wxLIST_FORMAT_LEFT, width);
    }

    for (size_t i = 0; i < m_fromList.size(); ++i) {
        const long row = m_list->InsertItem(long(i), m_fromList[i].substr(fromFolder.length()));
        // The lists beside the sources may be shorter (a job that stopped early records fewer
        // result lines); a row without its entry keeps an empty cell.
        if (!m_toList.empty()) {
            if (i < m_toList.size())
                m_list->SetItem(row, 1, m_toList[i].substr(toFolder.length()));
        } else if (i < m_errorList.size()) {
            m_list->SetItem(row, 1, m_errorList[i]);
        }
    }
    FitColumns();
    Layout();
}

void FileOperationsPreview::FitColumns()
{
    const int columns = m_list->GetColumnCount();
    // A column is never narrower than its widest text, its header included: no error text and no
    // folder in a header is cut off.
    std::vector<int> widths;
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        const int given = m_list->GetColumnWidth(column);
        m_list->SetColumnWidth(column, wxLIST_AUTOSIZE);
        int width = std::max(given, m_list->GetColumnWidth(column));
        m_list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        width = std::max(width, m_list->GetColumnWidth(column));
        widths.push_back(width);
        total += width;
    }
    // The dialog grows to show the columns whole, as far as the work area lets it; beyond that the
    // list scrolls sideways.
    const int room =
        m_list->GetClientSize().GetWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list);
    if (total > room) {
        const wxRect area = GetWorkAreaOf(this);
        const wxRect before = GetRect();
        wxRect rect = before;
        rect.width = std::min(before.width + total - room, area.width);
        rect.x -= (rect.width - before.width) / 2;
        SetSize(FitRectInside(rect, area));
        Layout();
    }
    for (int column = 0; column < columns; ++column)
        m_list->SetColumnWidth(column, widths[size_t(column)]);
}
