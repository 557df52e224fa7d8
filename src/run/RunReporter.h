#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "filemodel/FileArray.h"
#include "run/ContextHitInfo.h"
#include "run/FileRecord.h"
#include "run/RowHold.h"
#include "run/UndoScript.h"

class CEncodedFileWriter;
class CFileArray;
class CFileData;
class CHitLocation;
class CRowText;
class CFileFilter;
class CSearchOptions;
class wxArchiveInputStream;
class IRunHost;
class IRunProgress;
class IRunPrompts;
class JxGuiInterface;

// A message as one row of the results and one line of the output file: each line break, with the
// blanks around it, becomes one blank, and none is left at either end.
wxString OneRowMessage(const wxString& text);

// The sink of a run: rows to the window (directly, or as thread events from the worker), the
// same rows to the output file, progress, and hits merged per line. The main window owns one
// and wires it once; it serves every run.
class CRunReporter {
public:
    CRunReporter();
    ~CRunReporter();
    CRunReporter(const CRunReporter&) = delete;
    CRunReporter& operator=(const CRunReporter&) = delete;

    // Wiring. Null interface: no rows are shown. Null host: no thread events, no quiet mode.
    void SetInterface(JxGuiInterface* gui) { m_gui = gui; }
    void SetOptions(const CSearchOptions* options) { m_options = options; }
    void SetHost(IRunHost* host) { m_host = host; }
    void SetProgress(IRunProgress* progress) { m_progress = progress; }
    void SetPrompts(IRunPrompts* prompts) { m_prompts = prompts; }
    IRunHost* GetHost() const { return m_host; }
    IRunPrompts* GetPrompts() const { return m_prompts; }
    const CSearchOptions* GetOptions() const { return m_options; }

    void Begin(const CFileArray* files, uint64_t total, bool threaded);
    void End();
    // False when the user cancelled in the progress window.
    bool Progress(int64_t steps);
    // A new file, or a new pair on the same file.
    bool BeginFile(const wxString& name);
    uint64_t GetPercent() const;
    // The status of a file being begun: the percent done and its name.
    void FileStatus(const wxString& name);
    // The busy cursor around a file's passes, for a run on the GUI thread that may ask.
    void BeginBusy(bool replace);
    void EndBusy();
    // The file's header rows, once per file.
    void FileHeader(const CFileData* file, bool flush);
    void AddHit(const wxString& row, const CHitLocation& location, const wxString& displayName, int64_t maxDisplayChars);
    // The same for a row in pieces and a name already shared (from SharedName).
    void AddHit(const CRowText& row, const CHitLocation& location, const CSharedPath& name, int64_t maxDisplayChars);
    // The shared form of a file's display name: the one the last hits used when the text is the
    // same, so that every record of a file refers to one name.
    const CSharedPath& SharedName(const wxString& displayName);
    void FlushHitLine();
    // level 1 rows belong to file and come after its header.
    void AddMessage(const wxString& text, int level, const CFileData* file);
    // A row that tells of a failure: added as AddMessage adds it, then handed to the problem sink,
    // on the thread that reports it; a file scanned on a lane of a parallel run keeps it in its
    // record, and the sink is handed it when the record is given. A job nobody watches tells its
    // failures this way.
    void AddProblem(const wxString& text, int level, const CFileData* file);
    using ProblemSink = std::function<void(const wxString& row)>;
    void SetProblemSink(ProblemSink sink) { m_problemSink = std::move(sink); }
    void SetStatus(const wxString& text, int field);
    void ShowProgressDialog(bool show);
    void WriteOutputLine(const wxString& text);

    // Rows kept back while earlier files wait for their commit (CRowHold). HoldRows(file): from
    // now on rows to the window and the output file are kept, as file's (a file after those kept
    // so far). A row of a kept file that is not the last one goes after that file's rows.
    // ReleaseRows(file) sends the rows of every file up to and including file; ReleaseRows()
    // sends every kept row, and rows go out at once again.
    void HoldRows(const CFileData* file);
    void ReleaseRows(const CFileData* upTo = nullptr);
    bool IsHoldingRows() const { return m_hold.IsHolding(); }
    // Called between two blocks of a file when the kept rows take more than limit bytes; the
    // handler is to release them.
    void SetHoldLimit(size_t limit, std::function<void()> handler);

    // What FileDone could not do (bits): the member's new content could not be kept, or its
    // archive could not be written.
    enum FileDoneFailure { FileDoneMemberLost = 1, FileDoneArchiveFailed = 2 };
    // The file is done with: its content is released (kept from resultPath, else from the file's
    // own path, when it had replacements); after the last member of an archive the archive is
    // written back, to the backup folder with "Write to Backup Dir". Returns FileDoneFailure bits.
    int FileDone(CFileData* file, bool lastMemberOfArchive, int64_t sizeChange, int64_t replacements,
                 const wxString& resultPath = wxString());
    // The stream a member is extracted from: the archive is opened once and read on for its
    // following members; fresh opens it again. Null for a plain file. The reporter owns it.
    wxArchiveInputStream* OpenArchiveMember(CFileData* file, bool fresh = false);
    // Writes back the archive whose members were begun when its last member was never done
    // with (the run stopped); FileDoneFailure bits.
    int FinishArchive();
    bool HasPendingArchive() const { return !m_currentArchivePath.empty(); }
    // The archives the walk found; AddArchiveMembers takes their members from here.
    CFileArray& GetArchives() { return m_archives; }

    // Backups. The window resets the search root before each replace run.
    void ResetBackupRoot();
    void SetCurrentDirectory(const wxString& root);
    // The file's backup (a member's: its whole archive, once per run); with "Write to Backup
    // Dir" the changed text from tempPath goes there instead (a member's goes in with its
    // archive, written after the archive's last member). False when it could not be made. A
    // backup or undo line an earlier run left is never overwritten: a file it already backed
    // up keeps that backup, and a target the undo script names is refused.
    bool BackupFile(const CFileData* file, const wxString& tempPath);
    // False when the line could not be written (reported once per run).
    bool AddUndoLine(const wxString& first, const wxString& second);
    // The undo script that restores this run's backups; empty when the run made none or the
    // script could not be written.
    wxString GetUndoScriptOfRun() const;
    const wxString& GetBackupFolder() const { return m_backupFolder; }

    // "Page Prefix", "Line Prefix" or "Binary Prefix" formatted for the hit.
    wxString FormatPrefix(const CHitLocation& location) const;

    // Parallel runs. Capture(source): this reporter (a lane's, not the run's own one, source)
    // keeps what a file's pass reports in the record set (SetCaptureRecord, per file), with
    // source's options and outputs, so that source can be given it later (Replay). Replay gives
    // one op of file's record (name: its display name); false when the user cancelled meanwhile.
    void Capture(const CRunReporter& source);
    void SetCaptureRecord(CFileRecord* record);
    bool Replay(const CFileRecord::Op& op, const CFileRecord::Piece& piece, const CFileData* file,
                const wxString& name);
    // Gives count HitLine ops in a row, to a window that is called directly in one call.
    void ReplayHits(const CFileRecord::Op* ops, size_t count, const CFileRecord::Piece& piece);

    bool IsThreaded() const { return m_threaded; }
    uint64_t GetFilesListed() const { return m_filesListed; }
    // The results were cleared: no file row is listed any more.
    void ClearFilesListed() { m_filesListed = 0; }
    int32_t GetDivisor() const { return m_divisor; }
    bool HasOutputFile() const { return m_outputFile != nullptr; }

private:
    void QueueEvent(int id, int value, const wxString& text, CContextHitInfo* record = nullptr);
    // These three keep the row instead while rows are held.
    void SendLine(const wxString& text, int level);
    // record: owned from here on.
    void SendHitLine(const wxString& text, CContextHitInfo* record);
    void WriteOutput(const wxString& text);
    // Writes a line to the output file; the first write that fails is reported as a problem.
    void WriteOutputNow(const wxString& text);
    void SendLineNow(const wxString& text, int level);
    void SendHitLineNow(const wxString& text, CContextHitInfo* record);
    // A row of a kept file that is no longer the last one: it goes after that file's rows.
    void AddEarlierFileMessage(const wxString& text, int level, const CFileData* file);
    void WriteHitRow(const wxString& row);
    int ScaledPosition() const;
    // Whether rows go to a window, and to an output file (also while they are captured).
    bool ShowsRows() const { return m_gui || m_captureRows; }
    bool WritesOutput() const { return m_outputFile || m_captureOutput; }
    // The hit's prefix; valid until the next call.
    const std::wstring& PrefixText(const CHitLocation& location) const;
    wxString BackupTargetOf(const wxString& relativePath) const;
    bool MakeBackup(const CFileData* file, const wxString& tempPath);
    // Whether a copy may be written at target without overwriting what the undo script needs.
    bool TargetFree(const std::string& target) const;
    wxString UndoFolder() const;
    void CloseArchiveStream();

    std::unique_ptr<CEncodedFileWriter> m_outputFile;
    bool m_outputWriteFailed = false;
    ProblemSink m_problemSink;
    bool m_progressOpen = false;
    uint64_t m_position = 0;
    uint64_t m_total = 0;
    int32_t m_divisor = 1;
    CContextHitInfo m_pendingRecord;
    // The display name the hit records of the current file share.
    CSharedPath m_hitPath;
    wxString m_pendingRow;
    wxString m_hitText;  // the row being built; the window copies what it is given
    std::vector<wchar_t> m_rowBuffer;  // where it is put together
    int64_t m_pendingLine = 0;
    int64_t m_mergedHits = 0;
    int64_t m_pendingLineOffset = 0;
    int64_t m_fileRows = 0;
    const CSearchOptions* m_options = nullptr;
    struct CheckedPrefix {
        bool ready = false;
        wxString setting;
        std::string format;  // UTF-8, for snprintf
        bool ascii = true;
        // An ASCII format whose conversion has no flags but '-' and '0' and no precision is
        // formatted by hand: head, the number, tail.
        bool simple = false;
        std::wstring head, tail;
        bool leftAlign = false, zeroPad = false;
        int width = 0;
        char conversion = 'd';
        // The prefix last made from this format: hits on one line share their number.
        bool lastReady = false;
        long lastValue = 0;
        std::wstring lastPrefix;
    };
    mutable CheckedPrefix m_prefixes[3];
    // The prefix setting checked once and kept while the setting stays the same; the default
    // when the setting is no format of one integer.
    CheckedPrefix& CheckPrefix(int which, const wxString& setting, const wchar_t* fallback) const;
    JxGuiInterface* m_gui = nullptr;
    IRunHost* m_host = nullptr;
    IRunProgress* m_progress = nullptr;
    IRunPrompts* m_prompts = nullptr;
    uint64_t m_filesListed = 0;
    bool m_threaded = false;
    wxString m_currentFileName;
    wxString m_statusText; // the last file status, made in place
    wxString m_replayText; // the text of the op last given, made in place

    // Archive members.
    CFileArray m_archives;
    wxString m_currentArchivePath;
    wxString m_currentArchiveRelative;  // the archive's path behind its search root
    CFileDataArray m_archiveMembers;    // not owned: the records belong to the file list
    CFileData* m_lastMemberDone = nullptr;
    std::unique_ptr<wxArchiveInputStream> m_archiveStream;
    wxString m_streamArchivePath;

    // While capturing: where the file's reports go, and the options and outputs of the reporter
    // they are for.
    CFileRecord* m_record = nullptr;
    std::unique_ptr<CSearchOptions> m_captureOptions;
    bool m_captureRows = false;
    bool m_captureOutput = false;

    // Rows kept back; while a row of an earlier file is added, the file it goes to.
    CRowHold m_hold;
    const CFileData* m_holdTarget = nullptr;
    size_t m_holdLimit = 0;
    std::function<void()> m_holdFull;

    // Backups.
    wxString m_currentSearchRoot;
    uint32_t m_pathNumber = 0;
    wxString m_backupFolder;
    wxString m_lastBackedUpArchive;
    bool m_lastArchiveBackedUp = false;
    std::set<std::string> m_backupTargets;  // written in this run: two files never share one
    CUndoScript m_undo;
    bool m_undoFailureReported = false;
    bool m_undoUsed = false; // a backup of this run is restored by the script
};
