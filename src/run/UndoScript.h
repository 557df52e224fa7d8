#pragma once
#include <string>

#include <wx/string.h>

// The name of the undo script in the backup folder.
constexpr const wxChar* UndoScriptName = wxT("JxUndo.sh");

// A POSIX sh script that copies each backup back over its file: one `cp -p -- 'BACKUP'
// 'ORIGINAL' || rc=1` line per backup, with the paths' raw bytes single-quoted, so no name can
// be read as an option, a variable, a command or a second word. Every line is written straight
// to the file, so a run cut short still leaves a script that works up to its last backup.
class CUndoScript {
public:
    CUndoScript() = default;
    ~CUndoScript();
    CUndoScript(const CUndoScript&) = delete;
    CUndoScript& operator=(const CUndoScript&) = delete;

    // Creates (or truncates) the script in folder, mode 0700, and writes its head.
    bool Open(const wxString& folder);
    bool IsOpen() const { return m_fd >= 0; }
    bool AddLine(const wxString& first, const wxString& second);
    // Writes the closing line and closes; false when anything failed.
    bool Close();

private:
    bool WriteAll(const std::string& text);

    int m_fd = -1;
};

// p as one sh word: in single quotes, each ' written as '\''.
std::string QuoteShellWord(const std::string& bytes);
