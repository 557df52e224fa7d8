// The row of nine picture buttons under an ordered list (Add, Insert, Edit, Remove, Remove All, Make
// First, Move Up, Move Down, Make Last) and the rule for which of them may be used. The pair list
// editor and the mask list editor both show it, so the two lists look and behave alike.
#pragma once

class wxBitmapButton;
class wxSizer;
class wxWindow;

constexpr int ID_REMOVE_ALL = 10119;

// Which buttons of the row may be used. Add always may, so it has no entry.
struct ListButtonStates {
    bool insert = false;
    bool edit = false;
    bool remove = false;
    bool removeAll = false;
    bool makeFirst = false;
    bool moveUp = false;
    bool moveDown = false;
    bool makeLast = false;

    bool operator==(const ListButtonStates& other) const;
    bool operator!=(const ListButtonStates& other) const { return !(*this == other); }
};

// The states for a list of `count` items whose row `selection` is selected (-1, or any index outside the
// list, for none).
ListButtonStates ListButtonsFor(int selection, int count);

class ListButtonRow {
public:
    // Adds the nine buttons to `row` as children of `parent`, each named by its tool tip, `border`
    // pixels apart. The first `helpButtons` of them also carry their names as context-help text.
    void Create(wxWindow* parent, wxSizer* row, int border, int helpButtons);

    // Enables each button but Add by its state.
    void Enable(const ListButtonStates& states);
    // The button with the identifier, or null.
    wxBitmapButton* GetButton(int id) const;

    static constexpr int kCount = 9;

private:
    // In the row's order, Add first.
    wxBitmapButton* m_buttons[kCount] = {};
};
