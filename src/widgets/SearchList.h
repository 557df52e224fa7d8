// The results list of the main window (and of the replace confirmation): a tree list whose rows are
// the report of a run. File rows carry their file's path after a file marker, hit rows mark their
// hits; the list draws paths and hits in their own colours, shows rows with the hit markers the user
// chose, hands out the files behind its rows, writes the results as text or as an HTML page, drags
// files out to other programs, and owns the hit record of each hit row.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/font.h>
#include <wx/hashmap.h>
#include <wx/string.h>

#include "run/ContextHitInfo.h"
#include "widgets/HitRecords.h"
#include "widgets/TreeList.h"

class wxFileDataObject;
class wxListEvent;

class SearchList : public TreeList {
public:
    SearchList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0);
    ~SearchList() override;

    // Rows of level 0 are always shown, so with rows inserted hidden ("Load Tree Closed") only the
    // file rows show until one is expanded. Each row gets an empty hit-record slot.
    int64_t InsertItem(const TreeListItem& item, bool show = true) override;
    // The same for a row whose text comes as UTF-8 bytes in the list's own encoding (a run's batch);
    // a record given is moved into the list's pages as the row's.
    int64_t AppendRow(const char* bytes, uint32_t length, int level, bool show, CContextHitInfo* record);
    // Clears the rows, then deletes every hit record.
    void DeleteAllItems() override;
    // The row as it shows: file markers removed, hit markers replaced by the user's markers.
    wxString GetItemText(int64_t row, int column) const override;
    // Caption and text in the text colour, a file row's path in the file colour, hits in the hit
    // colour.
    void DrawItem(wxDC& dc, int64_t row, int column, int x, int y, bool selected) override;

    // The text put before the rows by the header copy and by ToHtml.
    void SetHeaderText(const wxString& text) { m_headerText = text; }
    const wxString& GetHeaderText() const { return m_headerText; }
    // What the hit markers become wherever a row's text is handed out ("<" and ">" at first).
    void SetHitMarkers(const wxString& before, const wxString& after);
    const wxString& GetBeforeHitMarker() const { return m_beforeHit; }
    const wxString& GetAfterHitMarker() const { return m_afterHit; }

    // Stores the record as the row's, which the list owns from then on (a record the row held
    // before is deleted). For a row that does not exist nothing is stored, false is returned and
    // the record stays the caller's.
    bool SetRowHitInfo(int64_t row, CContextHitInfo* record);
    // The row's record; null for a row without one or out of range. The list keeps it.
    CContextHitInfo* GetRowHitInfo(int64_t row) const;

    // The path of the file row a row belongs to; empty without one.
    wxString GetFilePathOfRow(int64_t row) const;
    // That file row; -1 out of range or without one.
    int64_t FindFileRow(int64_t row) const;
    // The file of the current row; empty without a current row.
    wxString GetRowFilePath() const;
    // The files of the shown selected rows, and of all shown file rows, each listed once in a row.
    wxArrayString GetSelectedFiles() const;
    wxArrayString GetListedFiles() const;
    // Puts the selected files on the clipboard, CR LF between them: mode 0 their names, 1 their
    // folders, 2 their paths.
    void CopyFileNames(int mode);

    // Bytes held for the rows, their texts and their records, for the benchmark's accounting.
    uint64_t ReservedBytes() const { return GetModel().ReservedBytes() + m_hitInfos.ReservedBytes(); }

    // The results as an HTML page (html true) or as plain text; empty without rows.
    wxString ToHtml(bool html) const;
    static wxString RowToHtml(const wxString& text);

    // What a drag out of the list carries: the selected file rows' paths, or all file rows' paths
    // when no file row is selected; null when there is none.
    std::unique_ptr<wxFileDataObject> MakeDragData() const;

protected:
    // Starts the drag of the data, copying only; the outcome is not used.
    virtual void StartFileDrag(wxFileDataObject& data);

private:
    void DeleteHitInfos();
    int SegmentWidth(wxDC& dc, const wxString& text);
    void OnBeginDrag(wxListEvent& event);
    void OnCopy(wxCommandEvent& event);

    wxString m_headerText;
    wxString m_beforeHit = "<";
    wxString m_afterHit = ">";
    HitRecords m_hitInfos;
    // Widths of the texts drawn on the window, for the font they were measured in.
    std::unordered_map<wxString, int, wxStringHash, wxStringEqual> m_segmentWidths;
    wxFont m_segmentFont;

    wxDECLARE_EVENT_TABLE();
};
