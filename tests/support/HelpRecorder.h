// A help book stand-in that records what it was asked to show, installed together with the
// program's help provider for the life of the object.
#pragma once

#include "widgets/DialogContextHelpProvider.h"

#include <wx/helpbase.h>

#include <string>
#include <vector>

class RecordingHelpController : public wxHelpControllerBase {
public:
    std::vector<std::string> calls;
    bool sectionByNameFound = true;

    bool Initialize(const wxString&) override { return true; }
    bool LoadFile(const wxString&) override { return true; }
    bool DisplayContents() override
    {
        calls.push_back("contents");
        return true;
    }
    bool DisplaySection(int section) override
    {
        calls.push_back("section " + std::to_string(section));
        return true;
    }
    bool DisplaySection(const wxString& section) override
    {
        calls.push_back("section \"" + section.ToStdString(wxConvUTF8) + "\"");
        return sectionByNameFound;
    }
    bool DisplayBlock(long block) override
    {
        calls.push_back("block " + std::to_string(block));
        return true;
    }
    bool KeywordSearch(const wxString& keyword, wxHelpSearchMode) override
    {
        calls.push_back("keyword \"" + keyword.ToStdString(wxConvUTF8) + "\"");
        return true;
    }
    bool Quit() override { return true; }
};

// Help texts live in the provider, so it must be installed before the windows under test set them.
class ScopedHelp {
public:
    ScopedHelp() : provider(new wxDialogContextHelpProvider(&controller))
    {
        m_previous = wxHelpProvider::Set(provider);
    }
    ~ScopedHelp() { delete wxHelpProvider::Set(m_previous); }
    ScopedHelp(const ScopedHelp&) = delete;
    ScopedHelp& operator=(const ScopedHelp&) = delete;

    RecordingHelpController controller;
    wxDialogContextHelpProvider* provider; // owned while installed

private:
    wxHelpProvider* m_previous;
};
