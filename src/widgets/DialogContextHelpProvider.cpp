/*
 * Turns a window's help text into a help book page or a tip window, trying the number, then the
 * section name, then the tip.
 */
#include "widgets/DialogContextHelpProvider.h"

#include <wx/helpbase.h>

#include <climits>

bool ParseHelpContextNumber(const wxString& text, int& number)
{
    if (text.empty())
        return false;
    long long value = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c.GetValue() - '0');
        // Checked after each digit, so value cannot overflow however long the text is. On failure
        // number stays untouched.
        if (value > INT_MAX)
            return false;
    }
    number = static_cast<int>(value);
    return true;
}

bool wxDialogContextHelpProvider::ShowHelp(wxWindowBase* window)
{
    const wxString text = GetHelpTextMaybeAtPoint(window);
    if (text.empty())
        return false;
    if (!m_helpController)
        return wxSimpleHelpProvider::ShowHelp(window);
    int context = 0;
    // A number's result is final, without a tip window; "12a" is treated as a section name.
    if (ParseHelpContextNumber(text, context))
        return m_helpController->DisplaySection(context);
    if (m_helpController->DisplaySection(text))
        return true;
    return wxSimpleHelpProvider::ShowHelp(window);
}
