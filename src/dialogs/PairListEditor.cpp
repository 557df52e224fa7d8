/*
 * Edits an ordered list of pairs in two layers: a model that changes the pairs and the selection,
 * and a window layer that repeats each change in a check list. Handlers that work on the selection
 * first copy it from the list into the model, let the model act, then patch the affected rows, so
 * that row i shows pair i. Only Fill rebuilds the whole list, and it has to follow SetPairs for
 * new pairs to appear. Create comes before Fill, since it supplies the list.
 */
#include "dialogs/PairListEditor.h"

#include "dialogs/StringPairsDlg.h"
#include "widgets/VmCheckList.h"

#include <wx/sizer.h>

// The array owns its pairs through unique_ptr, so each one is cloned with CStringPair's copy
// constructor. Elements are dereferenced unchecked and must not be null.
CStringPairArray CopyPairs(const CStringPairArray& pairs)
{
    CStringPairArray copies;
    copies.reserve(pairs.size());
    for (const auto& pair : pairs)
        copies.push_back(std::make_unique<CStringPair>(*pair));
    return copies;
}

namespace {

// Only the list's own operations carry context help; the moves explain themselves.
constexpr int kHelpButtons = 5;

} // namespace

// ---- the model

void PairListModel::SetPairs(CStringPairArray pairs)
{
    m_pairs = std::move(pairs);
    m_selection = -1;
}

CStringPairArray PairListModel::TakePairs()
{
    CStringPairArray taken;
    taken.swap(m_pairs);
    m_selection = -1;
    return taken;
}

void PairListModel::Select(int index)
{
    m_selection = IsValid(index) ? index : -1;
}

int PairListModel::Add(std::unique_ptr<CStringPair> pair)
{
    if (!pair)
        return -1;
    pair->ignored = false;
    m_pairs.push_back(std::move(pair));
    m_selection = GetCount() - 1;
    return m_selection;
}

int PairListModel::Insert(std::unique_ptr<CStringPair> pair)
{
    if (!pair || !HasSelection())
        return -1;
    pair->ignored = false;
    m_pairs.insert(m_pairs.begin() + m_selection, std::move(pair));
    // The index does not change, but it now names the new pair: X inserted at selection 1 of A, B,
    // C gives A, X, B, C, with B pushed to 2.
    return m_selection;
}

bool PairListModel::Remove()
{
    if (!HasSelection())
        return false;
    m_pairs.erase(m_pairs.begin() + m_selection);
    // Only removing the last row needs a correction: from three pairs with 2 selected, the count
    // drops to 2 and the selection to 1. Removing a sole pair gives 0 - 1 = -1, which means no
    // selection.
    if (m_selection >= GetCount())
        m_selection = GetCount() - 1;
    return true;
}

bool PairListModel::RemoveAll()
{
    if (m_pairs.empty())
        return false;
    m_pairs.clear();
    m_selection = -1;
    return true;
}

bool PairListModel::MakeFirst()
{
    // The button state is asked first, so a move is refused under the same rule that disables its
    // button.
    return GetButtonStates().makeFirst && Move(m_selection, 0);
}

bool PairListModel::MoveUp()
{
    return GetButtonStates().moveUp && Move(m_selection, m_selection - 1);
}

bool PairListModel::MoveDown()
{
    return GetButtonStates().moveDown && Move(m_selection, m_selection + 1);
}

bool PairListModel::MakeLast()
{
    return GetButtonStates().makeLast && Move(m_selection, GetCount() - 1);
}

bool PairListModel::Move(int from, int to)
{
    if (!IsValid(from) || !IsValid(to))
        return false;
    std::unique_ptr<CStringPair> moving = std::move(m_pairs[size_t(from)]);
    m_pairs.erase(m_pairs.begin() + from);
    // `to` is the final place, counted after the erase: moving 0 to 2 in A, B, C leaves B, C and
    // puts A at 2, giving B, C, A. One slot was freed, so the highest valid `to` is now the end
    // position.
    m_pairs.insert(m_pairs.begin() + to, std::move(moving));
    m_selection = to;
    return true;
}

bool PairListModel::SetIgnored(int index, bool ignored)
{
    if (!IsValid(index))
        return false;
    At(index).ignored = ignored;
    return true;
}

// ---- the window over it

PairListEditor::~PairListEditor()
{
    // The bindings on the parent hold a pointer to this editor, so they have to go before it does.
    // m_parent is null when Create never ran, and then nothing was bound.
    if (m_parent)
        Bind(false);
}

void PairListEditor::Create(wxWindow* parent, VmCheckList* list, wxSizer* row, bool buttonHelp)
{
    m_parent = parent;
    m_list = list;
    m_listId = list->GetId();
    const int border = parent->ConvertDialogToPixels(wxSize(5, 0)).x;
    m_buttons.Create(parent, row, border, buttonHelp ? kHelpButtons : 0);
    Bind(true);
}

// One table serves both directions, because Unbind finds a handler only when type, function,
// object and id are those given to Bind.
void PairListEditor::Bind(bool on)
{
    using Handler = void (PairListEditor::*)(wxCommandEvent&);
    const struct {
        wxEventType type;
        int id;
        Handler handler;
    } bindings[] = {
        {wxEVT_BUTTON, wxID_ADD, &PairListEditor::OnAdd},
        {wxEVT_BUTTON, wxID_INDENT, &PairListEditor::OnInsert},
        {wxEVT_BUTTON, wxID_PROPERTIES, &PairListEditor::OnEdit},
        {wxEVT_BUTTON, wxID_REMOVE, &PairListEditor::OnRemove},
        {wxEVT_BUTTON, ID_REMOVE_ALL, &PairListEditor::OnRemoveAll},
        {wxEVT_BUTTON, wxID_HOME, &PairListEditor::OnMakeFirst},
        {wxEVT_BUTTON, wxID_UP, &PairListEditor::OnMoveUp},
        {wxEVT_BUTTON, wxID_DOWN, &PairListEditor::OnMoveDown},
        {wxEVT_BUTTON, wxID_STOP, &PairListEditor::OnMakeLast},
        {wxEVT_LISTBOX, m_listId, &PairListEditor::OnListSelect},
        {wxEVT_LISTBOX_DCLICK, m_listId, &PairListEditor::OnListDClick},
        {wxEVT_CHECKLISTBOX, m_listId, &PairListEditor::OnListCheck},
    };
    for (const auto& b : bindings) {
        const wxEventTypeTag<wxCommandEvent> tag(b.type);
        if (on)
            m_parent->Bind(tag, b.handler, this, b.id);
        else
            m_parent->Unbind(tag, b.handler, this, b.id);
    }
}

CStringPairArray PairListEditor::TakePairs()
{
    if (m_list)
        m_list->Clear();
    return m_model.TakePairs();
}

// The model must already hold the pair at this index. The box shows the opposite of the ignored
// flag.
void PairListEditor::InsertRow(int index)
{
    m_list->Insert(m_model.At(index).GetDescription(), unsigned(index));
    m_list->Check(unsigned(index), !m_model.At(index).ignored);
}

void PairListEditor::Fill()
{
    m_list->Clear();
    for (int i = 0; i < m_model.GetCount(); ++i)
        InsertRow(i);
    m_model.Select(m_model.GetCount() > 0 ? 0 : -1);
    ShowSelection();
    UpdateListButtons(-1);
}

void PairListEditor::ShowSelection()
{
    m_list->SetSelection(m_model.GetSelection());
}

void PairListEditor::FollowListSelection()
{
    m_model.Select(m_list->GetSelection());
}

void PairListEditor::UpdateListButtons(int index)
{
    if (index == -1)
        index = m_list->GetSelection();
    m_buttons.Enable(ListButtonsFor(index, m_model.GetCount()));
}

// The model moves first, because InsertRow reads the text and check mark from the pair's new
// index. Deleting before inserting follows the model's own order, so `to` means the same place in
// both.
void PairListEditor::MovePair(int from, int to)
{
    if (!m_model.Move(from, to))
        return;
    m_list->Delete(unsigned(from));
    InsertRow(to);
    ShowSelection();
    UpdateListButtons(to);
}

void PairListEditor::OnAdd(wxCommandEvent&)
{
    FollowListSelection();
    std::unique_ptr<CStringPair> pair = AskNewPair(m_parent);
    if (!pair)
        return;
    const int index = m_model.Add(std::move(pair));
    InsertRow(index);
    ShowSelection();
    UpdateListButtons(index);
}

void PairListEditor::OnInsert(wxCommandEvent&)
{
    FollowListSelection();
    if (!m_model.HasSelection())
        return;
    std::unique_ptr<CStringPair> pair = AskNewPair(m_parent);
    if (!pair)
        return;
    const int index = m_model.Insert(std::move(pair));
    InsertRow(index);
    ShowSelection();
    UpdateListButtons(index);
}

void PairListEditor::OnEdit(wxCommandEvent&)
{
    FollowListSelection();
    const int index = m_model.GetSelection();
    if (index < 0)
        return;
    // The pair is edited in place, so the row keeps its position and only its text is renewed, and
    // that only on a true answer.
    if (AskEditPair(m_parent, m_model.At(index)))
        m_list->SetString(unsigned(index), m_model.At(index).GetDescription());
}

void PairListEditor::OnRemove(wxCommandEvent&)
{
    FollowListSelection();
    // Kept before Remove, which may move the selection; the list needs the old index to delete its
    // row.
    const int index = m_model.GetSelection();
    if (!m_model.Remove())
        return;
    m_list->Delete(unsigned(index));
    ShowSelection();
    UpdateListButtons(m_model.GetSelection());
}

void PairListEditor::OnRemoveAll(wxCommandEvent&)
{
    if (!m_model.RemoveAll())
        return;
    m_list->Clear();
    UpdateListButtons(-1);
}

void PairListEditor::OnMakeFirst(wxCommandEvent&)
{
    FollowListSelection();
    if (m_model.GetButtonStates().makeFirst)
        MovePair(m_model.GetSelection(), 0);
}

void PairListEditor::OnMoveUp(wxCommandEvent&)
{
    FollowListSelection();
    if (m_model.GetButtonStates().moveUp)
        MovePair(m_model.GetSelection(), m_model.GetSelection() - 1);
}

void PairListEditor::OnMoveDown(wxCommandEvent&)
{
    FollowListSelection();
    if (m_model.GetButtonStates().moveDown)
        MovePair(m_model.GetSelection(), m_model.GetSelection() + 1);
}

void PairListEditor::OnMakeLast(wxCommandEvent&)
{
    FollowListSelection();
    if (m_model.GetButtonStates().makeLast)
        MovePair(m_model.GetSelection(), m_model.GetCount() - 1);
}

void PairListEditor::OnListSelect(wxCommandEvent& event)
{
    m_model.Select(event.GetInt());
    UpdateListButtons(event.GetInt());
    // Skipped so that other handlers of the same event still get it.
    event.Skip();
}

void PairListEditor::OnListDClick(wxCommandEvent& event)
{
    OnEdit(event);
}

void PairListEditor::OnListCheck(wxCommandEvent& event)
{
    // The event comes after the box has changed, so the flag is taken from the box itself: the two
    // cannot drift apart even if a toggle were reported twice.
    const int index = event.GetInt();
    // A checked box means the pair takes part in runs, hence the negation.
    if (m_model.IsValid(index))
        m_model.SetIgnored(index, !m_list->IsChecked(unsigned(index)));
}
