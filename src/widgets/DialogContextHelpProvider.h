// The help provider the application installs: a window's help text that is a number opens the help
// book at that context number, any other text opens the section of that name; without a help book
// the text is shown in a tip window.
#pragma once

#include <wx/cshelp.h>

class wxHelpControllerBase;

class wxDialogContextHelpProvider : public wxSimpleHelpProvider {
public:
    explicit wxDialogContextHelpProvider(wxHelpControllerBase* controller = nullptr)
        : m_helpController(controller)
    {
    }

    // The controller is not owned; the application keeps it alive while the provider is installed.
    void SetHelpController(wxHelpControllerBase* controller) { m_helpController = controller; }
    wxHelpControllerBase* GetHelpController() const { return m_helpController; }

    bool ShowHelp(wxWindowBase* window) override;

private:
    wxHelpControllerBase* m_helpController;
};

// The context number a help text stands for: true when the whole text is a decimal number that
// fits an int.
bool ParseHelpContextNumber(const wxString& text, int& number);

// The page and anchor of the Welcome page's "A first search", where Help > Contents (F1 in the main
// window) opens the book.
constexpr const char* kFirstSearchHelpSection = "index.html#first-search";
