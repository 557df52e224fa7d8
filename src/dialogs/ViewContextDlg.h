// The file of a result row shown and edited at its hit: the match selected, the hit line and the
// file's other hits marked, Next and Previous through every hit of the results, and the edits
// saved back to the file, or into the archive its member came from.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/intl.h>

#include "dialogs/ContextText.h"
#include "widgets/DialogEx.h"

class VmStc;
class wxBitmapButton;
class wxStaticText;

constexpr int ID_VIEW_CONTEXT_DLG = 10044;
constexpr int ID_VIEW_CONTEXT_PREVIOUS = 10045;
constexpr int ID_VIEW_CONTEXT_NEXT = 10046;
constexpr int ID_VIEW_CONTEXT_STC = 10047;

constexpr int kViewContextHitMarker = 4;
constexpr int kViewContextOtherHitMarker = 5;
// The setting that holds the text views' font, a native font description.
constexpr const char* kViewContextFontKey = "View context font";

class ViewContextDlg : public wxDialogEx {
public:
    ViewContextDlg();
    ViewContextDlg(wxWindow* parent, wxWindowID id = ID_VIEW_CONTEXT_DLG, const wxString& caption = _("View Context"),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id = ID_VIEW_CONTEXT_DLG, const wxString& caption = _("View Context"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    static wxBitmap GetBitmapResource(const wxString& name);

    // Filled by the opener before the dialog is shown.
    wxString m_filePath;         // the row's file; "archive | member" for a member until extracted
    wxString m_extractionFolder; // "Unzip Dir"; empty for the program's private folder
    const ContextHitList* m_hits = nullptr;
    int64_t m_currentRow = -1;

    // Loads the file (extracting a member first) and marks line (from 1) and the run's other hits.
    void ShowFile(uint64_t line);
    // Shows the hit of row, loading its file when needed, after asking about unsaved edits.
    void GoToHit(int64_t row, bool load);
    void SelectHit(const CContextHitInfo& hit);
    // wxYES: nothing changed, or saved; wxNO: drop the edits; wxCANCEL: keep the dialog as it is.
    int AskSaveChanges();

    VmStc* GetEditor() const { return m_editor; }
    wxStaticText* GetFileLabel() const { return m_fileLabel; }
    wxBitmapButton* GetPreviousButton() const { return m_previous; }
    wxBitmapButton* GetNextButton() const { return m_next; }
    const ContextText& GetLoaded() const { return m_loaded; }
    const wxString& GetArchivePath() const { return m_archivePath; }
    const wxString& GetMemberName() const { return m_memberName; }
    const wxFont& GetEditorFont() const { return m_font; }

    // For tests: the window size and block size of loads and saves.
    void SetWindowSize(size_t windowSize, size_t blockSize)
    {
        m_windowSize = windowSize;
        m_blockSize = blockSize;
    }

private:
    void Init();
    void CreateControls();
    void ReadSettings();
    void ApplyFont();
    void SetupMarkers();
    bool LoadText(uint64_t line, bool mayAsk);
    void ShowLoaded();
    void ClearEditor();
    void ShowFileLabel();
    int SaveFile();
    void MarkOtherHits(uint64_t line);
    void UpdateButtons();

    void OnInitDialog(wxInitDialogEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnOkButton(wxCommandEvent& event);
    void OnOptions(wxCommandEvent& event);
    void OnSelectedHit(wxCommandEvent& event);
    void OnPrevious(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void CloseAsked();

    wxStaticText* m_fileLabel = nullptr;
    wxBitmapButton* m_previous = nullptr;
    wxBitmapButton* m_next = nullptr;
    VmStc* m_editor = nullptr;
    wxString m_archivePath;
    wxString m_memberName;
    wxString m_extractedCopy; // the member's copy the view shows, while it shows one
    wxFont m_font;
    ContextText m_loaded;
    size_t m_windowSize = kContextWindowSize;
    size_t m_blockSize = kContextBlockSize;

    wxDECLARE_DYNAMIC_CLASS(ViewContextDlg);
    wxDECLARE_EVENT_TABLE();
};
