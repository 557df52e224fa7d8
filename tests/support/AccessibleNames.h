// What a screen reader is told about a control, read straight from GTK's accessibility objects (ATK),
// not through the program's own helpers.
#pragma once

#include <gtk/gtk.h>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <functional>
#include <iterator>
#include <string>

#include "support/GuiTestSupport.h"

namespace qmtest {

// The ATK name of a GTK widget; "<none>" when it has none.
inline std::string AtkName(GtkWidget* widget)
{
    AtkObject* object = widget ? gtk_widget_get_accessible(widget) : nullptr;
    const char* name = object ? atk_object_get_name(object) : nullptr;
    return name ? name : "<none>";
}

// The widget of the control's window that holds the keyboard focus once the control was given it: what
// a screen reader reads when the user reaches the control. The window must be shown.
inline GtkWidget* FocusWidgetOf(wxWindow* control)
{
    control->SetFocus();
    PumpFor(30);
    wxWindow* top = wxGetTopLevelParent(control);
    return top && top->m_widget ? gtk_window_get_focus(GTK_WINDOW(top->m_widget)) : nullptr;
}

inline std::string FocusedAccessibleName(wxWindow* control)
{
    GtkWidget* focus = FocusWidgetOf(control);
    return focus ? AtkName(focus) : "<no focus>";
}

// The ATK names of the labels the focused widget says it is labelled by, joined by "|".
inline std::string FocusedLabelledBy(wxWindow* control)
{
    GtkWidget* focus = FocusWidgetOf(control);
    if (!focus)
        return "<no focus>";
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(focus));
    std::string labels;
    if (AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY)) {
        GPtrArray* targets = atk_relation_get_target(relation);
        for (guint i = 0; i < targets->len; ++i) {
            const char* name = atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, i)));
            labels += (labels.empty() ? "" : "|") + std::string(name ? name : "<none>");
        }
    }
    g_object_unref(relations);
    return labels;
}

// Visits every window inside the window, depth first, leaving out windows of their own (dialogs).
inline void WalkChildren(wxWindow* window, const std::function<void(wxWindow*)>& visit)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        visit(child);
        WalkChildren(child, visit);
    }
}

// The text of the label that comes right after the control in its sizer: what a radio button without
// text of its own goes by.
inline wxString LabelAfter(wxWindow* control)
{
    wxSizer* sizer = control->GetContainingSizer();
    if (!sizer)
        return wxString();
    const wxSizerItemList& items = sizer->GetChildren();
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->GetWindow() == control && std::next(it) != items.end())
            if (auto* label = wxDynamicCast((*std::next(it))->GetWindow(), wxStaticText))
                return label->GetLabelText();
    return wxString();
}

} // namespace qmtest
