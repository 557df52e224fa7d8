/*
 * Shows one file filter as editable controls and reads the edits back as a FilterPageResult. The
 * data takes two paths: pickers and attribute boxes are set and read directly, while the size
 * texts and the reverse switch live in bound members that reach the controls only through a window
 * transfer. ShowFilter therefore has to be followed by TransferDataToWindow, and ReadFilter
 * preceded by TransferDataFromWindow. The attribute methods share m_ignoreMask, which collects the
 * bits of the undetermined boxes during a read.
 */
#include "options/FilterPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include "filemodel/FileFilter.h"

namespace {

// One bit for each attribute box. Together they make 55, the starting value of m_ignoreMask.
constexpr uint32_t kReadOnly = 1, kHidden = 2, kSystem = 4, kDirectory = 16, kArchive = 32;

// Zero means no bound, so it shows as an empty field and not as "0".
wxString SizeText(uint64_t size)
{
    return size == 0 ? wxString() : wxString::Format("%llu", static_cast<unsigned long long>(size));
}

// A picker's day, or invalid when it holds none. The picker may carry a time of day; the filter
// counts in whole days.
wxDateTime PickedDay(const wxDatePickerCtrl* picker)
{
    const wxDateTime value = picker->GetValue();
    return value.IsValid() ? value.GetDateOnly() : wxDateTime();
}

void ShowDay(wxDatePickerCtrl* picker, const wxDateTime& day)
{
    // A picker is never left to its own start value: it would show today.
    picker->SetValue(day.IsValid() ? day.GetDateOnly() : wxDateTime());
}

} // namespace

wxDateTime LastPassingDay(const wxDateTime& beforeDate)
{
    // No date stays no date; the subtraction below needs a valid one.
    if (!beforeDate.IsValid())
        return beforeDate;
    // Steps back by a calendar day, not by 24 hours. If Sunday has 23 hours, Monday 00:00 less 24
    // hours is Saturday 23:00, one day too early; the date span gives Sunday. The outer
    // GetDateOnly drops any time of day left over.
    return (beforeDate.GetDateOnly() - wxDateSpan::Day()).GetDateOnly();
}

FilterPage::FilterPage(wxWindow* parent, wxWindowID id)
{
    // The size fields are children of the static box, not of the page itself, so validation and
    // transfers must go down through the nested windows to reach them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL);
    SetHelpText(_("132614"));
    CreateControls();
    // The page answers its own Reset, so each sheet that shows it need not.
    Bind(wxEVT_BUTTON, &FilterPage::OnReset, this, wxID_RESET);
}

void FilterPage::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* excludeSizer = new wxStaticBoxSizer(wxVERTICAL, this, _(" Exclude Files "));
    wxStaticBox* exclude = excludeSizer->GetStaticBox();
    top->Add(excludeSizer, 0, wxEXPAND | wxALL, 5);

    excludeSizer->Add(new wxStaticText(exclude, wxID_STATIC, _("Modified Date:")), 0, wxLEFT | wxTOP, 5);
    auto* dates = new wxFlexGridSizer(2, 5, 10);
    excludeSizer->Add(dates, 0, wxLEFT | wxBOTTOM, 15);
    // wxDP_ALLOWNONE lets a picker hold no date at all, which ShowDay and PickedDay rely on to
    // express "no bound".
    const long pickerStyle = wxDP_DROPDOWN | wxDP_ALLOWNONE | wxDP_SHOWCENTURY;
    dates->Add(new wxStaticText(exclude, wxID_STATIC, _("&Before date:")), 0, wxALIGN_CENTER_VERTICAL);
    // The box lists what to exclude, so the label and the member name look at the same day from
    // opposite sides: excluding files before 5 May makes 5 May the first day that passes.
    m_afterPicker = new wxDatePickerCtrl(exclude, ID_AFTER_DATE, wxDefaultDateTime, wxDefaultPosition,
                                         wxDefaultSize, pickerStyle);
    dates->Add(m_afterPicker, 0, wxALIGN_CENTER_VERTICAL);
    dates->Add(new wxStaticText(exclude, wxID_STATIC, _("A&fter date:")), 0, wxALIGN_CENTER_VERTICAL);
    m_beforePicker = new wxDatePickerCtrl(exclude, ID_BEFORE_DATE, wxDefaultDateTime, wxDefaultPosition,
                                          wxDefaultSize, pickerStyle);
    dates->Add(m_beforePicker, 0, wxALIGN_CENTER_VERTICAL);
    ShowDay(m_afterPicker, wxDateTime());
    ShowDay(m_beforePicker, wxDateTime());

    excludeSizer->Add(new wxStaticText(exclude, wxID_STATIC, _("Size in bytes:")), 0, wxLEFT, 5);
    auto* sizes = new wxFlexGridSizer(2, 5, 10);
    excludeSizer->Add(sizes, 0, wxLEFT | wxBOTTOM, 15);
    sizes->Add(new wxStaticText(exclude, wxID_STATIC, _("&Less than:")), 0, wxALIGN_CENTER_VERTICAL);
    // The validator keeps the address of m_minSizeText and filters no characters; the text becomes
    // a number only in ReadFilter.
    sizes->Add(new wxTextCtrl(exclude, ID_MIN_SIZE, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              wxTextValidator(wxFILTER_NONE, &m_minSizeText)),
               0, wxALIGN_CENTER_VERTICAL);
    sizes->Add(new wxStaticText(exclude, wxID_STATIC, _("&Greater than:")), 0, wxALIGN_CENTER_VERTICAL);
    sizes->Add(new wxTextCtrl(exclude, ID_MAX_SIZE, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              wxTextValidator(wxFILTER_NONE, &m_maxSizeText)),
               0, wxALIGN_CENTER_VERTICAL);

    auto* attributeSizer = new wxStaticBoxSizer(wxVERTICAL, exclude, _(" with attributes "));
    wxStaticBox* attributes = attributeSizer->GetStaticBox();
    excludeSizer->Add(attributeSizer, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxGridSizer(2, 3, 5, 10);
    attributeSizer->Add(grid, 0, wxALL, 5);
    // The user must be able to click back to the undetermined state, because it carries its own
    // meaning: the attribute goes into the ignored mask.
    const long boxStyle = wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER;
    auto box = [&](int id, const wxString& label) {
        auto* check = new wxCheckBox(attributes, id, label, wxDefaultPosition, wxDefaultSize, boxStyle);
        grid->Add(check, 0, wxALIGN_CENTER_VERTICAL);
        return check;
    };
    m_readOnlyBox = box(ID_READ_ONLY, _("&Read Only"));
    m_hiddenBox = box(ID_HIDDEN, _("&Hidden"));
    m_directoryBox = box(ID_DIRECTORY, _("&Directory"));
    m_archiveBox = box(ID_ARCHIVE, _("&Archive"));
    m_systemBox = box(ID_SYSTEM, _("&System"));

    top->Add(new wxCheckBox(this, ID_REVERSE, _("Re&verse Filters"), wxDefaultPosition, wxDefaultSize, 0,
                            wxGenericValidator(&m_reverse)),
             0, wxALL, 5);
    top->Add(new wxButton(this, wxID_RESET, _("Reset")), 0, wxALL, 5);
}

void FilterPage::ShowFilter(const CFileFilter& filter)
{
    ShowDay(m_afterPicker, filter.afterDate);
    // The filter stores the midnight after the last passing day. A stored 11 March 00:00 appears
    // in the picker as 10 March.
    ShowDay(m_beforePicker, LastPassingDay(filter.beforeDate));
    SetAttributeFilter(filter.skipBits, filter.ignoreBits);
    m_reverse = filter.reverse != 0;
    m_maxSizeText = SizeText(filter.maxSize);
    m_minSizeText = SizeText(filter.minSize);
}

FilterPageResult FilterPage::ReadFilter()
{
    FilterPageResult result;
    result.minSize = StringToULongLong(m_minSizeText);
    result.maxSize = StringToULongLong(m_maxSizeText);
    // Fills two fields in one call: the checked bits are returned, and the undetermined bits
    // arrive in result.ignored by reference.
    result.skip = GetAttributeFilter(result.ignored);
    result.after = PickedDay(m_afterPicker);
    // Stays the last passing day as picked; the step to the following midnight is not taken here.
    result.before = PickedDay(m_beforePicker);
    result.reverse = m_reverse;
    return result;
}

int FilterPage::GetAttributeBox(wxCheckBox* box, int bit)
{
    switch (box->Get3StateValue()) {
    case wxCHK_CHECKED:
        return bit;
    case wxCHK_UNDETERMINED:
        // Only ever adds bits, so a caller that wants a fresh mask has to clear m_ignoreMask
        // first, as GetAttributeFilter does.
        m_ignoreMask |= static_cast<uint32_t>(bit);
        return 0;
    default:
        return 0;
    }
}

uint32_t FilterPage::GetAttributeFilter(uint32_t& ignored)
{
    // Without this, a box that was undetermined at an earlier read would still count as ignored.
    // With Hidden checked, System undetermined and the rest unchecked, the call returns 2 and sets
    // ignored to 4.
    m_ignoreMask = 0;
    uint32_t skip = 0;
    skip |= GetAttributeBox(m_hiddenBox, kHidden);
    skip |= GetAttributeBox(m_directoryBox, kDirectory);
    skip |= GetAttributeBox(m_readOnlyBox, kReadOnly);
    skip |= GetAttributeBox(m_systemBox, kSystem);
    skip |= GetAttributeBox(m_archiveBox, kArchive);
    ignored = m_ignoreMask;
    return skip;
}

void FilterPage::SetAttributeFilter(uint32_t skip, uint32_t ignored)
{
    m_ignoreMask = ignored;
    const std::pair<wxCheckBox*, uint32_t> boxes[] = {{m_readOnlyBox, kReadOnly},
                                                      {m_hiddenBox, kHidden},
                                                      {m_systemBox, kSystem},
                                                      {m_directoryBox, kDirectory},
                                                      {m_archiveBox, kArchive}};
    for (const auto& [box, bit] : boxes) {
        // Ignored wins over skip when both hold the bit. With skip 3 and ignored 1, Read Only
        // becomes undetermined, Hidden checked and the others unchecked.
        if (ignored & bit)
            box->Set3StateValue(wxCHK_UNDETERMINED);
        else
            box->Set3StateValue((skip & bit) ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    }
}

// Works on the bound texts, not on the controls, so it must run before the transfer to the window
// to have a visible effect.
void FilterPage::EmptyZeroSizes()
{
    if (m_minSizeText == "0")
        m_minSizeText.clear();
    if (m_maxSizeText == "0")
        m_maxSizeText.clear();
}

void FilterPage::OnReset(wxCommandEvent&)
{
    // The event is not skipped, so the click ends here and does not travel on to the sheet.
    Reset();
}

void FilterPage::Reset()
{
    m_minSizeText.clear();
    m_maxSizeText.clear();
    m_reverse = false;
    ShowDay(m_afterPicker, wxDateTime());
    ShowDay(m_beforePicker, wxDateTime());
    // An empty skip mask with the tested bits ignored leaves the boxes for those bits
    // undetermined, which is the "no attribute bound" state and differs from unchecked.
    SetAttributeFilter(0, CFileFilter::TestedBits);
    // Only this page: edits made on the other pages of the sheet stay as the user left them.
    TransferDataToWindow();
}
