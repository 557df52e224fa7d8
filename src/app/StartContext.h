// What the program's start hands to the main window while the window builds itself: the command line
// it was given, its instance number and whether the update check can run. Set once before the main
// window is made; tests set it around the frames they build.
#pragma once

class CCommandLine;

struct CStartContext {
    const CCommandLine* commandLine = nullptr; // null without arguments, or when they did not parse
    int instanceNumber = 0;                    // 0: the title carries no number
    bool updateCheckAvailable = false;         // the update-check library was found at start
};

CStartContext& GetStartContext();
