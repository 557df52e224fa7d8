/*
 * Builds the button row from one table and keeps its buttons in step with a list's selection.
 * Create fills m_buttons in table order, and Enable and GetButton rely on that same order to find
 * a button again. ListButtonsFor works out the states from two numbers alone, so an owner can
 * compute them, compare them with the previous ones and pass them to Enable.
 */
#include "dialogs/ListButtonRow.h"

#include "art/Art.h"
#include "widgets/Accessible.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace {

struct ButtonInfo {
    int id;
    const char* image;
    // Only marked for translation in the table; Create looks up the translated text when the
    // buttons are made.
    const char* name;
};

// Left to right. The first five are the list's own operations, the last four the moves.
const ButtonInfo kButtons[] = {
    {wxID_ADD, "../wx/art/append.xpm", wxTRANSLATE("Add")},
    {wxID_INDENT, "../wx/art/insert.xpm", wxTRANSLATE("Insert")},
    {wxID_PROPERTIES, "../wx/art/edit.xpm", wxTRANSLATE("Edit")},
    {wxID_REMOVE, "../wx/art/remove.xpm", wxTRANSLATE("Remove")},
    {ID_REMOVE_ALL, "../wx/art/delete.xpm", wxTRANSLATE("Remove All")},
    {wxID_HOME, "../wx/art/home.xpm", wxTRANSLATE("Make First")},
    {wxID_UP, "../wx/art/prev.xpm", wxTRANSLATE("Move Up")},
    {wxID_DOWN, "../wx/art/next.xpm", wxTRANSLATE("Move Down")},
    {wxID_STOP, "../wx/art/end.xpm", wxTRANSLATE("Make Last")},
};
static_assert(WXSIZEOF(kButtons) == ListButtonRow::kCount, "one entry per button");
// Index of the Make First entry; it has to change if entries are added or removed before it.
constexpr int kFirstMove = 5;

} // namespace

// A new state has to be compared here too, or a change in it alone would go unnoticed.
bool ListButtonStates::operator==(const ListButtonStates& o) const
{
    return insert == o.insert && edit == o.edit && remove == o.remove && removeAll == o.removeAll &&
           makeFirst == o.makeFirst && moveUp == o.moveUp && moveDown == o.moveDown && makeLast == o.makeLast;
}

ListButtonStates ListButtonsFor(int selection, int count)
{
    // A selection of -1 or one equal to count fails this test, which turns off everything except
    // Remove All.
    const bool selected = selection >= 0 && selection < count;
    ListButtonStates states;
    states.insert = states.edit = states.remove = selected;
    states.removeAll = count > 0;
    // With three items, row 0 can only move down, row 2 can only move up and row 1 can do both; a
    // single item can do neither.
    states.makeFirst = states.moveUp = selected && selection > 0;
    states.moveDown = states.makeLast = selected && selection + 1 < count;
    return states;
}

void ListButtonRow::Create(wxWindow* parent, wxSizer* row, int border, int helpButtons)
{
    for (int i = 0; i < kCount; ++i) {
        const ButtonInfo& info = kButtons[i];
        auto* button = new wxBitmapButton(parent, info.id, GetArtBundle(info.image), wxDefaultPosition,
                                          wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "button");
        const wxString name = wxGetTranslation(info.name);
        button->SetToolTip(name);
        NameAfterToolTip(button);
        if (i < helpButtons)
            button->SetHelpText(name);
        // A wider gap before Make First parts the row into the list's operations and the moves.
        const int sides = wxRIGHT | wxTOP | wxBOTTOM | (i == 0 || i == kFirstMove ? wxLEFT : 0);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | sides, border);
        m_buttons[i] = button;
    }
}

void ListButtonRow::Enable(const ListButtonStates& states)
{
    // The order must match kButtons from its second entry on, because entry i here drives button i
    // + 1.
    const bool enable[] = {states.insert,    states.edit,   states.remove,   states.removeAll,
                           states.makeFirst, states.moveUp, states.moveDown, states.makeLast};
    // Add, the first, is never disabled.
    for (size_t i = 0; i < WXSIZEOF(enable); ++i) {
        // The pointers are null until Create has run, so an earlier call does nothing.
        if (m_buttons[i + 1])
            m_buttons[i + 1]->Enable(enable[i]);
    }
}

wxBitmapButton* ListButtonRow::GetButton(int id) const
{
    for (int i = 0; i < kCount; ++i) {
        if (kButtons[i].id == id)
            return m_buttons[i];
    }
    return nullptr;
}
