/*
 * Turns a list of paths into one copy, move or delete job. Create builds the controls; the init
 * handler later fills the list from m_files with the rows selected, so the paths have to be set
 * before the dialog is shown. From then on the list is what counts: dragging and OK both act on
 * the rows selected at that moment, read back through SelectedRows. Validators tie the target
 * field and the check box to m_target and m_preserve, and the handlers pull the values across
 * before they use them.
 */
#include "dialogs/FileOperations.h"

#include "art/Art.h"
#include "dialogs/FileOperationJob.h"
#include "dialogs/FileOperationTarget.h"
#include "widgets/Accessible.h"
#include "widgets/VmListView.h"
#include "widgets/WindowUtils.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(FileOperations, wxDialogEx);

// clang-format off
wxBEGIN_EVENT_TABLE(FileOperations, wxDialogEx)
    EVT_INIT_DIALOG(FileOperations::OnInitDialog)
    EVT_LIST_BEGIN_DRAG(FileOperations::kListId, FileOperations::OnBeginDrag)
    EVT_BUTTON(wxID_MORE, FileOperations::OnBrowse)
    EVT_BUTTON(wxID_OK, FileOperations::OnOk)
wxEND_EVENT_TABLE()
// clang-format on

FileOperations::FileOperations(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool FileOperations::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    // Command events of the controls stop at this dialog instead of travelling on to the handlers
    // of the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The controls need an existing parent window, so a failed creation returns before
    // CreateControls and leaves the control pointers null.
    if (!wxDialogEx::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    CreateControls();
    const wxBitmapBundle art = GetArtBundle("../wx/art/fileoperations.xpm");
    if (art.IsOk()) {
        wxIconBundle icons;
        // One icon for each size goes into the bundle, so the system can take the nearest fit for
        // a title bar or a task switcher rather than scale a single one.
        for (int side : {16, 32, 48})
            icons.AddIcon(art.GetIcon(wxSize(side, side)));
        SetIcons(icons);
    }
    // Fits the dialog to its contents and makes that its least size; centring comes after, because
    // it depends on the final size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void FileOperations::CreateControls()
{
    SetHelpText(_("131196"));
    SetToolTip(_("File Operations"));

    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    // Only the height is asked for, 150 dialog units turned into pixels; -1 leaves the width to
    // the control and the sizer.
    m_list =
        new CVmListView(this, kListId, wxDefaultPosition, wxSize(-1, ConvertDialogToPixels(wxSize(0, 150)).y),
                        wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "listCtrl");
    main->Add(m_list, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(5, 0)).x);

    const int five = ConvertDialogToPixels(wxSize(5, 0)).x;
    const int three = ConvertDialogToPixels(wxSize(3, 0)).x;
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    // Column 1 holds the target field and the check box, so widening the dialog lengthens the path
    // field and not the columns of the radio buttons or the browse button.
    grid->AddGrowableCol(1);
    main->Add(grid, 0, wxEXPAND, 0);

    auto* radios = new wxFlexGridSizer(2, 0, 0);
    grid->Add(radios, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 0);
    // The button gets an empty label and its caption is a static text in the next grid cell;
    // NameAfterLabel is given both, since the button has no text of its own to be known by.
    auto addRadio = [&](wxWindowID id, const wxString& label, long style) {
        auto* radio = new wxRadioButton(this, id, wxString(), wxDefaultPosition, wxDefaultSize, style,
                                        wxDefaultValidator, "radioButton");
        radios->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxALL, five);
        auto* text =
            new wxStaticText(this, wxID_STATIC, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
        radios->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, three);
        NameAfterLabel(radio, text);
        return radio;
    };
    // wxRB_GROUP starts a group and the two buttons made next with style 0 join it, so the three
    // exclude each other. Another radio button put between them would join too.
    m_copyButton = addRadio(kCopyId, _("Copy to:"), wxRB_GROUP);
    m_moveButton = addRadio(kMoveId, _("Move to:"), 0);
    m_deleteButton = addRadio(kDeleteId, _("Delete"), 0);
    m_copyButton->SetValue(true);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    grid->Add(middle, 0, wxEXPAND, 0);
    // The control keeps its own clone of the validator, but the clone still points at m_target, so
    // transfers reach the member of this dialog.
    m_targetField = new wxTextCtrl(this, kTargetId, wxString(), wxDefaultPosition,
                                   wxSize(ConvertDialogToPixels(wxSize(180, 0)).x, -1), 0,
                                   wxTextValidator(wxFILTER_NONE, &m_target), "text");
    middle->Add(m_targetField, 0, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, five);
    m_preserveBox = new wxCheckBox(this, kPreserveId, _("&Preserve directory structure"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxGenericValidator(&m_preserve), "check");
    // Ticked here to match the initial true of m_preserve: OnInitDialog handles its event without
    // Skip, so it is not passed on to the stock handler that copies members into controls.
    m_preserveBox->SetValue(true);
    middle->Add(m_preserveBox, 0, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, five);

    // At 13 dialog units the "..." of GTK's button padding would be cut; the button keeps its least size.
    auto* browse = new wxButton(this, wxID_MORE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                wxDefaultValidator, "button");
    grid->Add(browse, 0, wxALIGN_CENTER_HORIZONTAL | wxRIGHT | wxTOP | wxBOTTOM, five);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->AddButton(new wxButton(this, wxID_HELP, _("&Help"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->Realize();
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, five);

    // Size events do not travel up to the parent, so the handler is bound to the list itself and
    // not put in the dialog's event table.
    m_list->Bind(wxEVT_SIZE, &FileOperations::OnListSize, this);
}

void FileOperations::OnInitDialog(wxInitDialogEvent&)
{
    // Drops the column as well as the rows, so initialising the dialog again does not add them
    // twice.
    m_list->ClearAll();
    m_list->InsertColumn(0, _("Selected files will be processed"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    for (size_t i = 0; i < m_files.size(); ++i) {
        const long row = m_list->InsertItem(long(i), m_files[i]);
        m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    FitListCtrlColumn(m_list);
}

void FileOperations::OnListSize(wxSizeEvent& event)
{
    // Lets the list do its own layout for the new size too.
    event.Skip();
    // The column is inserted only in OnInitDialog, while size events can come as soon as the
    // layout first runs.
    if (m_list->GetColumnCount() > 0) {
        // Leaves room for a vertical scroll bar: a client width of 400 with a bar of 17 gives a
        // column of 383.
        const int width =
            m_list->GetClientSize().GetWidth() - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list);
        // Very narrow lists would give a negative width, and -1 and -2 are the list's codes for
        // automatic sizing, so the least width is 0.
        m_list->SetColumnWidth(0, std::max(width, 0));
    }
}

// Starts the search before the first row with -1, then goes on from the last hit until -1 comes
// back. The result is in list order and empty when nothing is selected.
wxArrayString FileOperations::SelectedRows() const
{
    wxArrayString rows;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.Add(m_list->GetItemText(row));
    return rows;
}

// DoDragDrop returns only when the drag has ended, so the data object and the drop source can live
// on the stack. The drag offers copying only, so a drop target is not offered a move of the files.
void FileOperations::OnBeginDrag(wxListEvent&)
{
    wxFileDataObject data;
    for (const wxString& path : SelectedRows())
        data.AddFile(path);
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_CopyOnly);
}

void FileOperations::OnBrowse(wxCommandEvent&)
{
    // Takes over a path typed but not yet transferred, so that the folder dialog opens there.
    // Cancelling it leaves the field as it was.
    m_targetField->GetValidator()->TransferFromWindow();
    wxDirDialog dialog(this, _("Select Directory"), m_target, wxDD_DEFAULT_STYLE, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    if (dialog.ShowModal() == wxID_OK) {
        m_target = dialog.GetPath();
        m_targetField->GetValidator()->TransferToWindow();
    }
}

wxString FileOperations::GetTargetPath(const wxString& source, const wxArrayString& roots,
                                       const wxString& target)
{
    return PreservedTargetPath(source, roots, target);
}

// Replaces the stock OK handling, so this method itself must transfer the data and end the dialog.
// Each early return leaves the dialog open for another try.
void FileOperations::OnOk(wxCommandEvent&)
{
    TransferDataFromWindow();
    const int operation = m_deleteButton->GetValue() ? CFileOperationJob::kDelete
                          : m_moveButton->GetValue() ? CFileOperationJob::kMove
                                                     : CFileOperationJob::kCopy;
    const wxString caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
    // A delete has no target, so an empty field matters only for copy and move.
    if (operation != CFileOperationJob::kDelete && m_target.empty()) {
        wxMessageBox(_("Please enter a valid path!"), caption, wxOK | wxCENTRE);
        m_targetField->SetFocus();
        return;
    }
    wxArrayString roots;
    // The roots stay empty for a delete or a flat copy, neither of which reads them.
    if (operation != CFileOperationJob::kDelete && m_preserve)
        roots = SplitSearchRoots(m_searchRoots);

    CFileOperationJob job;
    job.SetShowProgress(false);
    for (const wxString& source : SelectedRows()) {
        if (operation == CFileOperationJob::kDelete) {
            // Deleting passes a null target, and the flat or preserved path is not worked out.
            job.AddFile(source.wc_str(), nullptr);
            continue;
        }
        const wxString target =
            m_preserve ? GetTargetPath(source, roots, m_target) : FlatTargetPath(source, m_target);
        job.AddFile(source.wc_str(), target.wc_str());
    }
    // Tested after the loop, so an empty selection ends in this message and no job is run.
    if (job.GetSources().empty()) {
        wxMessageBox(_("No files were selected!"), caption, wxOK | wxCENTRE);
        return;
    }
    // A failed or aborted run keeps the dialog open, with the rows, target and options still
    // there.
    if (job.Run(operation, nullptr, true, true) && !job.WasAborted())
        EndModal(wxID_OK);
}
