// What the program's start hands to the main window while the window builds itself: the command line
// it was given, its instance number, whether the update check can run, and what a quiet job's start
// had to tell. Set once before the main window is made; tests set it around the frames they build.
#pragma once

#include <vector>

#include <wx/string.h>

class CCommandLine;

struct CStartContext {
    const CCommandLine* commandLine = nullptr; // null without arguments, or when they did not parse
    int instanceNumber = 0;                    // 0: the title carries no number
    bool updateCheckAvailable = false;         // the update-check library was found at start
    // Under the quiet switch, what the start would have shown in a box (the interrupted replaces
    // it finished): the first run puts these rows at the top of its results and output file.
    std::vector<wxString> startRows;
};

CStartContext& GetStartContext();
