/*
 * Puts names on the ATK objects of the GTK widgets beneath wxWidgets controls. FocusWidget finds
 * the widget that takes the focus, and all naming ends in SetAccessibleName, which names that
 * widget and the control's outer one. FollowCurrentItem composes a row's text and relies on
 * FollowCurrentRow to keep the name up to date from an idle handler. A null control is accepted
 * and changes nothing.
 */
#include "widgets/Accessible.h"

#include <algorithm>
#include <memory>

#include <gtk/gtk.h>

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/window.h>

namespace {

// The GTK widget that holds the keyboard focus while the control has it.
GtkWidget* FocusWidget(wxWindow* control)
{
    // The generic list control draws its rows in a child window of its own, which takes the focus.
    if (wxDynamicCast(control, wxListCtrl)) {
        for (wxWindow* child : control->GetChildren())
            if (!child->IsTopLevel() && child->AcceptsFocus())
                return child->GetConnectWidget();
    }
    // A window that wxWidgets draws itself has its drawing area here, and m_widget can be just the
    // container around it.
    if (control->m_wxwindow)
        return control->m_wxwindow;
    GtkWidget* widget = control->m_widget;
    // The entry is the combo box's child widget and takes the typing, so it needs the name.
    if (widget && GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
        return gtk_bin_get_child(GTK_BIN(widget));
    return widget;
}

AtkObject* Accessible(GtkWidget* widget)
{
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

} // namespace

void SetAccessibleName(wxWindow* control, const wxString& name)
{
    if (!control)
        return;
    // Held in a variable so that the UTF-8 text lives through the loop.
    const wxScopedCharBuffer utf8 = name.utf8_str();
    // For a simple control both are the same widget, and the second pass repeats the first.
    for (GtkWidget* widget : {control->m_widget, FocusWidget(control)})
        if (AtkObject* object = Accessible(widget))
            atk_object_set_name(object, utf8.data());
}

wxString GetAccessibleName(wxWindow* control)
{
    AtkObject* object = control ? Accessible(FocusWidget(control)) : nullptr;
    const char* name = object ? atk_object_get_name(object) : nullptr;
    return name ? wxString::FromUTF8(name) : wxString();
}

void NameAfterLabel(wxWindow* control, wxStaticText* label)
{
    if (!control || !label)
        return;
    SetAccessibleName(control, label->GetLabelText());
    AtkObject* labelObject = Accessible(label->m_widget);
    AtkObject* controlObject = Accessible(FocusWidget(control));
    if (labelObject && controlObject) {
        // An ATK relation points one way, so both are added to let a screen reader go from either
        // object to the other.
        atk_object_add_relationship(controlObject, ATK_RELATION_LABELLED_BY, labelObject);
        atk_object_add_relationship(labelObject, ATK_RELATION_LABEL_FOR, controlObject);
    }
}

void NameAfterToolTip(wxWindow* control)
{
    if (control && control->GetToolTip())
        SetAccessibleName(control, control->GetToolTip()->GetTip());
}

// currentText runs at each idle event of the list, so it should be quick, and what it captures
// must live as long as the list.
void FollowCurrentRow(wxWindow* list, std::function<wxString()> currentText)
{
    if (!list || !currentText)
        return;
    // What the list was last named; the handler lives as long as the list.
    struct Named {
        // Lets the first idle event set the name even if the text is empty and so equals the
        // initial text.
        bool once = false;
        wxString text;
    };
    // The handler's copies share this state, and a lambda that is not mutable can still change it
    // through the pointer.
    auto named = std::make_shared<Named>();
    auto* window = list;
    list->Bind(wxEVT_IDLE, [window, named, currentText](wxIdleEvent& event) {
        // Lets other idle handlers run as well, including the toolkit's own.
        event.Skip();
        const wxString text = currentText();
        if (named->once && text == named->text)
            return;
        named->once = true;
        named->text = text;
        SetAccessibleName(window, text);
    });
}

void FollowCurrentItem(wxWindow* listCtrl)
{
    auto* list = wxDynamicCast(listCtrl, wxListCtrl);
    if (!list)
        return;
    FollowCurrentRow(list, [list] {
        // -1 starts the search before the first row. The focused row is wanted, not the selected
        // ones, because it is where the keyboard is.
        const long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        // Without columns one pass is still made, which reads the item's own label.
        const int columns = std::max(1, list->GetColumnCount());
        if (item < 0 || item >= list->GetItemCount()) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            return list->GetColumnCount() > 0 && list->GetColumn(0, column) ? column.GetText() : wxString();
        }
        wxString text;
        for (int c = 0; c < columns; ++c) {
            const wxString cell = list->GetItemText(item, c);
            // An empty cell adds no separator: "a", "" and "c" give "a, c".
            if (cell.empty())
                continue;
            if (!text.empty())
                text += ", ";
            text += cell;
        }
        return text;
    });
}
