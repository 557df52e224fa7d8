#pragma once
#include <wx/string.h>

class CContextHitInfo;
class CHitRows;

// What the run reporter needs of the window that shows the results. Every call is synchronous,
// copies the texts it is given and never calls back into the run.
class JxGuiInterface {
public:
    virtual ~JxGuiInterface() = default;

    virtual void BeginRun(bool replace) = 0;
    virtual void EndRun(bool replace) = 0;
    // level 0: run-level rows and file header rows; 1: rows under a file.
    virtual void AddLine(const wxString& text, int level) = 0;
    // The window takes over the record.
    virtual void AddHitLine(const wxString& text, CContextHitInfo* record, int level) = 0;
    // Several hit rows in a row, as AddHitLine would be given them one by one (which is what this
    // does unless a window takes them its own way).
    virtual void AddHitLines(const CHitRows& rows, int level);
    virtual void SetStatus(const wxString& text, int field) = 0;
};
