// The "Filter" page: one CFileFilter shown as two day pickers, two size fields, five three-state
// attribute boxes and the reverse switch. The options sheet and the favorite sheet both use it.
#pragma once

#include <cstdint>

#include <wx/datetime.h>
#include <wx/panel.h>
#include <wx/string.h>

class CFileFilter;
class wxCheckBox;
class wxDatePickerCtrl;

// What the page holds after OK, in the form CFileFilter::Update takes it.
struct FilterPageResult {
    wxDateTime after;  // first day that passes; invalid for none
    wxDateTime before; // last day that passes; invalid for none
    uint32_t skip = 0;
    uint32_t ignored = 0;
    bool reverse = false;
    uint64_t minSize = 0;
    uint64_t maxSize = 0;
};

// The day a before-date (the midnight after the last passing day) stands for, as a calendar day:
// on a day the clocks change, a day of 23 or 25 hours is still one day.
wxDateTime LastPassingDay(const wxDateTime& beforeDate);

class FilterPage : public wxPanel {
public:
    enum {
        ID_PAGE = 10017,
        ID_AFTER_DATE = 10018,
        ID_BEFORE_DATE = 10019,
        ID_MIN_SIZE = 10020,
        ID_MAX_SIZE = 10021,
        ID_READ_ONLY = 10022,
        ID_HIDDEN = 10023,
        ID_DIRECTORY = 10024,
        ID_ARCHIVE = 10025,
        ID_SYSTEM = 10026,
        ID_REVERSE = 10027
    };

    explicit FilterPage(wxWindow* parent, wxWindowID id = ID_PAGE);

    // Puts the filter on the page: pickers and boxes at once, the bound values for the next transfer.
    void ShowFilter(const CFileFilter& filter);
    // The page as the filter takes it; the bound values must have been transferred from the controls.
    FilterPageResult ReadFilter();

    // The bit when the box is checked; 0 otherwise, and an undetermined box adds its bit to the
    // ignored mask.
    int GetAttributeBox(wxCheckBox* box, int bit);
    // The bits of the checked boxes; ignored receives the bits of the undetermined ones.
    uint32_t GetAttributeFilter(uint32_t& ignored);
    void SetAttributeFilter(uint32_t skip, uint32_t ignored);

    // A size text of exactly "0" becomes empty: zero is no bound.
    void EmptyZeroSizes();
    // Clears every bound of the page and shows it; the filter itself changes only at OK. The page's
    // Reset button runs it.
    void Reset();

    wxString m_minSizeText;
    wxString m_maxSizeText;
    bool m_reverse = false;
    uint32_t m_ignoreMask = 55;

    wxDatePickerCtrl* m_afterPicker = nullptr;  // "&Before date:"
    wxDatePickerCtrl* m_beforePicker = nullptr; // "A&fter date:"
    wxCheckBox* m_readOnlyBox = nullptr;
    wxCheckBox* m_hiddenBox = nullptr;
    wxCheckBox* m_directoryBox = nullptr;
    wxCheckBox* m_archiveBox = nullptr;
    wxCheckBox* m_systemBox = nullptr;

private:
    void CreateControls();
    void OnReset(wxCommandEvent& event);
};
