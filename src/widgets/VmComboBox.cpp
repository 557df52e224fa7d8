/*
 * Uses a combo box's drop-down entries as a history and completes typed text from them. Texts
 * enter through Commit, SetValue or LoadHistory; OnText passes the entries, the field's text and
 * m_lastSeen to the completion decision and then remembers what was typed. Leaving the field can
 * commit its text, and saving does so before it writes. The group and entry name given to a load
 * or save are remembered, so later calls may omit them.
 */
#include "widgets/VmComboBox.h"

#include <algorithm>

#include <wx/config.h>

#include "widgets/ComboCompletion.h"

namespace {

// One completion at a time in the whole program: the text event that putting the completed text into
// a field sends must not start another completion.
bool g_completing = false;

// Longer entries count with their first 40 characters only, so one long command line does not
// stretch the field to its full length.
constexpr size_t kBestSizeChars = 40;
constexpr int kWidthWithoutEntries = 100;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VmComboBox, wxComboBox);

// clang-format off
wxBEGIN_EVENT_TABLE(VmComboBox, wxComboBox)
    EVT_TEXT(wxID_ANY, VmComboBox::OnText)
    EVT_KILL_FOCUS(VmComboBox::OnKillFocus)
wxEND_EVENT_TABLE()
// clang-format on

VmComboBox::VmComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                       const wxSize& size, const wxArrayString& choices, long style,
                       const wxValidator& validator, const wxString& name)
{
    // The settings have no initialisers of their own, so they are set before Create: an event
    // handler that runs during creation then finds them valid.
    Init();
    Create(parent, id, value, pos, size, choices, style, validator, name);
}

void VmComboBox::Init()
{
    m_lastSeen.clear();
    m_group.clear();
    m_entryName.clear();
    m_completeWhileTyping = true;
    m_commitOnLeaving = true;
    m_caseSensitive = true;
    m_historyLength = 10;
}

void VmComboBox::Setup(int historyLength, bool completeWhileTyping, bool commitOnLeaving, bool caseSensitive)
{
    m_historyLength = historyLength;
    m_completeWhileTyping = completeWhileTyping;
    m_commitOnLeaving = commitOnLeaving;
    m_caseSensitive = caseSensitive;
}

std::vector<wxString> VmComboBox::Entries() const
{
    std::vector<wxString> entries;
    const unsigned count = GetCount();
    entries.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        entries.push_back(GetString(i));
    return entries;
}

// An entry that already exists is selected where it stands, not moved up: with "b" and "a" listed,
// adding "a" keeps that order and selects row 1. The list is not trimmed here; m_historyLength
// applies when loading and saving.
bool VmComboBox::AddToHistory(const wxString& text)
{
    if (text.empty())
        return false;
    int found = wxNOT_FOUND;
    const unsigned count = GetCount();
    for (unsigned i = 0; i < count && found == wxNOT_FOUND; ++i)
        if (GetString(i) == text)
            found = int(i);
    if (found == wxNOT_FOUND) {
        found = Insert(text, 0);
        InvalidateBestSize();
    }
    wxComboBox::SetSelection(found);
    return true;
}

void VmComboBox::Commit()
{
    const wxString text = GetValue();
    AddToHistory(text);
    m_lastSeen = text;
}

void VmComboBox::SetValue(const wxString& text)
{
    AddToHistory(text);
    // AddToHistory does nothing with an empty text, so this call is what empties the field in that
    // case.
    wxComboBox::SetValue(text);
}

void VmComboBox::LoadHistory(const wxString& group, const wxString& entryName, wxString* text)
{
    if (!group.empty())
        m_group = group;
    if (!entryName.empty())
        m_entryName = entryName;
    if (m_group.empty() || m_entryName.empty())
        return;
    // With false no configuration object is created on demand; when there is none, the entries and
    // the text stay as they were.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config)
        return;

    Clear();
    // ChangeValue sends no text event, so emptying the field this way does not start OnText.
    ChangeValue(wxString());
    const wxString key = m_group + "_" + m_entryName;
    for (int n = 1; n <= m_historyLength; ++n) {
        const wxString entry = config->Read(key + wxString::Format("%d", n), wxString());
        if (!entry.empty())
            Append(entry);
    }
    const wxString current = config->Read(key, wxString());
    if (!current.empty()) {
        int found = wxNOT_FOUND;
        const unsigned count = GetCount();
        for (unsigned i = 0; i < count && found == wxNOT_FOUND; ++i)
            if (HistoryTextsEqual(GetString(i), current, false))
                found = int(i);
        // A current text that is not among the numbered entries goes on top, so the list can hold
        // one entry more than m_historyLength.
        if (found == wxNOT_FOUND)
            found = Insert(current, 0);
        wxComboBox::SetSelection(found);
        if (text && text->empty())
            *text = current;
    }
    InvalidateBestSize();
}

void VmComboBox::SaveHistory(const wxString& group, const wxString& entryName)
{
    if (!group.empty())
        m_group = group;
    if (!entryName.empty())
        m_entryName = entryName;
    // This comes before the names are checked, so the text joins the history even when nothing can
    // be stored. A new text lands in row 0 and is thus the first one written.
    Commit();
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config || m_group.empty() || m_entryName.empty())
        return;
    const wxString key = m_group + "_" + m_entryName;
    // Keys count from 1 and rows from 0: with a length of 10 and three entries, rows 0 to 2 go to
    // keys 1 to 3.
    const int n = std::min(m_historyLength, int(GetCount()));
    for (int i = 1; i <= n; ++i)
        config->Write(key + wxString::Format("%d", i), GetString(unsigned(i - 1)));
    config->Write(key, GetValue());
    config->Flush();
}

void VmComboBox::OnText(wxCommandEvent& event)
{
    event.Skip();
    if (!m_completeWhileTyping || g_completing)
        return;
    const wxString text = GetValue();
    long from = 0, to = 0;
    GetSelection(&from, &to);
    const HistoryCompletion completion =
        DecideHistoryCompletion(Entries(), text, m_lastSeen, from, to, m_caseSensitive);
    if (completion.apply) {
        g_completing = true;
        // The base's SetValue is used because our own would put the proposed completion into the
        // history.
        wxComboBox::SetValue(completion.text);
        SetSelection(completion.selFrom, completion.selTo);
        g_completing = false;
    }
    // The typed text is kept, not the completed one: if "ma" was completed to "make", the next
    // change is compared with "ma".
    m_lastSeen = text;
}

void VmComboBox::OnKillFocus(wxFocusEvent& event)
{
    // The focus may leave for another program, which the toolkit reports without a window.
    wxWindow* next = event.GetWindow();
    if (m_commitOnLeaving && next && next != this)
        Commit();
    event.Skip();
}

wxSize VmComboBox::DoGetBestSize() const
{
    int textWidth = 0;
    const unsigned count = GetCount();
    for (unsigned i = 0; i < count; ++i)
        textWidth = std::max(textWidth, GetTextExtent(GetString(i).Left(kBestSizeChars)).x);
    if (textWidth == 0)
        textWidth = kWidthWithoutEntries;
    // Five characters of slack: a widest entry of 200 pixels with 7-pixel characters gives 235,
    // and a list without entries gives 135.
    textWidth += 5 * GetCharWidth();
    // The text needs its width; the drop-down button and the frame around the text come on top of it, and
    // the theme's least height for a combo box is more than a line of text.
    const wxSize framed = GetSizeFromTextSize(textWidth);
    const int themeHeight = std::max(framed.y, wxComboBox::DoGetBestSize().y);
    const wxSize best(std::max(framed.x, textWidth), std::max(GetCharHeight() + 8, themeHeight));
    // The cached size stays in use until InvalidateBestSize, which is why AddToHistory and
    // LoadHistory call that after changing the entries.
    CacheBestSize(best);
    return best;
}
