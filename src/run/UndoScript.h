#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

// The name of the undo script in the backup folder.
constexpr const wxChar* UndoScriptName = wxT("JxUndo.sh");

// One line of the undo script: copy backup over file (raw path bytes).
struct UndoLine {
    std::string backup;
    std::string file;
};

// A POSIX sh script that copies each backup back over its file: one `cp -p -- 'BACKUP'
// 'ORIGINAL' || rc=1` line per backup, with the paths' raw bytes single-quoted, so no name can
// be read as an option, a variable, a command or a second word. Every line is written straight
// to the file and synced, so a run cut short still leaves a script that works up to its last
// backup.
//
// The script belongs to the backup folder, not to one run: a later run reads what an earlier
// one left and adds its lines behind them, so that the script keeps restoring the oldest
// backups. Only a script made wholly of the lines written here is extended; any other is left
// as it is.
class CUndoScript {
public:
    enum class Found {
        None,    // no script in the folder
        Ours,    // read, and may be extended
        Foreign, // there, but not read or not made of our lines: left alone
    };

    CUndoScript() = default;
    ~CUndoScript();
    CUndoScript(const CUndoScript&) = delete;
    CUndoScript& operator=(const CUndoScript&) = delete;

    // Reads the script an earlier run left in folder, if any, for its lines. Once per run,
    // before the run's first backup.
    void Load(const wxString& folder);
    bool IsLoaded() const { return m_loaded; }
    Found GetFound() const { return m_found; }
    // The script's path; empty before Load.
    const wxString& GetPath() const { return m_path; }

    // The line whose backup still stands for this file (the same path, or the same file under
    // another name), or null.
    const UndoLine* LiveBackupOf(const std::string& file, uint64_t dev, uint64_t ino) const;
    // Whether a line names path, as backup or as file (the same path, or the same file system
    // entry under another name).
    bool Names(const std::string& path) const;
    // Whether the line "copy backup over file" is there already.
    bool HasLine(const std::string& backup, const std::string& file) const;

    // Makes the script writable: a new one is created with its head, an earlier one of ours is
    // extended (its closing line gives way to this run's lines). False for a foreign script, and
    // for the rest of the run once writing failed.
    bool Open();
    bool AddLine(const wxString& first, const wxString& second);
    // Takes the line just added out again (its backup could not be made).
    bool WithdrawLine();
    // Writes the closing line when this run wrote any, and closes; false when anything failed.
    // The script is then forgotten: the next run reads it afresh.
    bool Close();

private:
    bool WriteAll(const std::string& text);
    // Writes text at the end; on a failure part way, cuts it off again so that no broken line
    // is left for sh or for the next run to read.
    bool Append(const std::string& text);
    void Remember(const UndoLine& line);
    void Forget(size_t index);
    void Reset();

    bool m_loaded = false;
    Found m_found = Found::None;
    wxString m_path;
    int m_fd = -1;
    bool m_wrote = false;
    bool m_broken = false;
    uint64_t m_end = 0;       // where this run's text goes
    uint64_t m_lineStart = 0; // of the last line added
    bool m_lineWithdrawable = false;
    using Identity = std::pair<uint64_t, uint64_t>; // device, inode
    struct Known {
        UndoLine line;
        // Read when the line became known, so that the same entries are known by other names.
        std::vector<Identity> fileIdentity;    // of the file a copy over the file's path reaches
        std::vector<Identity> namedIdentities; // of the entries the two paths name
    };
    std::vector<Known> m_lines;
    std::multimap<std::string, size_t> m_byFile;
    std::multimap<Identity, size_t> m_byFileIdentity;
    std::multiset<std::string> m_named;
    std::multiset<Identity> m_namedIdentities;
};

// p as one sh word: in single quotes, each ' written as '\''.
std::string QuoteShellWord(const std::string& bytes);

// Reads a script written by CUndoScript: its lines, and where text added to it goes (the
// offset of the closing line, or the end when there is none). False when the text holds
// anything else, a line cut short included.
bool ParseUndoScript(const std::string& text, std::vector<UndoLine>& lines, size_t& appendAt);
