// The editor of an ordered list of search/replace pairs: a check list with one row per pair (checked
// while the pair takes part in runs) and the row of nine buttons under it (Add, Insert, Edit, Remove,
// Remove All, Make First, Move Up, Move Down, Make Last). PairListModel holds the pairs, the selection
// and the rules, with no window at all; PairListEditor shows a model in a VmCheckList and its buttons.
//
// Ownership: the model owns its pairs outright. They come in whole (SetPairs) and go out whole
// (TakePairs), a removed pair is deleted at once, and whatever is still held dies with the model.
#pragma once

#include "dialogs/ListButtonRow.h"
#include "run/StringPair.h"

#include <memory>

class VmCheckList;
class wxBitmapButton;
class wxCommandEvent;
class wxSizer;
class wxWindow;

// Copies of the pairs, in order, with every field the user sees or the run keeps but without searchers.
CStringPairArray CopyPairs(const CStringPairArray& pairs);

class PairListModel {
public:
    PairListModel() = default;
    PairListModel(const PairListModel&) = delete;
    PairListModel& operator=(const PairListModel&) = delete;

    // Takes the pairs over in their order, dropping any held before; nothing is selected.
    void SetPairs(CStringPairArray pairs);
    // Hands every pair over in order; the model is then empty with nothing selected.
    CStringPairArray TakePairs();
    const CStringPairArray& Pairs() const { return m_pairs; }

    int GetCount() const { return int(m_pairs.size()); }
    bool IsValid(int index) const { return index >= 0 && index < GetCount(); }
    CStringPair& At(int index) { return *m_pairs.at(size_t(index)); }
    const CStringPair& At(int index) const { return *m_pairs.at(size_t(index)); }

    // The selected row, -1 for none. Selecting an index outside the list selects nothing.
    int GetSelection() const { return m_selection; }
    bool HasSelection() const { return m_selection >= 0; }
    void Select(int index);
    ListButtonStates GetButtonStates() const { return ListButtonsFor(m_selection, GetCount()); }

    // Each operation below does nothing and returns false (or -1) when its condition does not hold.

    // Appends the pair, in use, and selects it; its index.
    int Add(std::unique_ptr<CStringPair> pair);
    // Puts the pair, in use, before the selected one and selects it; its index.
    int Insert(std::unique_ptr<CStringPair> pair);
    // Deletes the selected pair. The row now at its place is selected, or the new last row, or none
    // when the list is empty.
    bool Remove();
    // Deletes every pair; nothing is selected.
    bool RemoveAll();
    bool MakeFirst();
    bool MoveUp();
    bool MoveDown();
    bool MakeLast();
    // Moves the pair at `from` to `to` (both in the list) and selects it there; the pair keeps its
    // ignored flag.
    bool Move(int from, int to);
    // Sets whether the pair at `index` is left out of runs.
    bool SetIgnored(int index, bool ignored);

private:
    CStringPairArray m_pairs;
    int m_selection = -1;
};

// Shows a PairListModel in a check list with the button row, and runs the buttons, the list's
// selection, double click and check box. The pair editor opens with the window given to Create as its
// parent. Lives as long as the window it was created in (a member of it).
class PairListEditor {
public:
    PairListEditor() = default;
    ~PairListEditor();
    PairListEditor(const PairListEditor&) = delete;
    PairListEditor& operator=(const PairListEditor&) = delete;

    // Adds the nine buttons to `row` as children of `parent`, and binds the buttons' and the list's
    // events on `parent`. With `buttonHelp`, the first five buttons also carry their names as
    // context-help text.
    void Create(wxWindow* parent, VmCheckList* list, wxSizer* row, bool buttonHelp);

    // Pairs in and out as the model takes them; the list shows them after Fill().
    void SetPairs(CStringPairArray pairs) { m_model.SetPairs(std::move(pairs)); }
    CStringPairArray TakePairs();
    const PairListModel& Model() const { return m_model; }

    // One row per pair, checked unless ignored; the first row selected; the buttons set.
    void Fill();
    // Enables the buttons for `index`; -1 stands for the list's own selection.
    void UpdateListButtons(int index);
    // Moves a pair with its row and check mark, and selects it.
    void MovePair(int from, int to);

    wxBitmapButton* GetButton(int id) const { return m_buttons.GetButton(id); }
    VmCheckList* GetList() const { return m_list; }

    void OnAdd(wxCommandEvent& event);
    void OnInsert(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnRemoveAll(wxCommandEvent& event);
    void OnMakeFirst(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnMakeLast(wxCommandEvent& event);
    void OnListSelect(wxCommandEvent& event);
    void OnListDClick(wxCommandEvent& event);
    void OnListCheck(wxCommandEvent& event);

private:
    // The list's selection is the user's; the model follows it before every operation.
    void FollowListSelection();
    void ShowSelection();
    void InsertRow(int index);
    void Bind(bool on);

    PairListModel m_model;
    wxWindow* m_parent = nullptr;
    VmCheckList* m_list = nullptr;
    int m_listId = 0; // the list may be gone when the bindings are undone
    ListButtonRow m_buttons;
};
