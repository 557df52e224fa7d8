// Runs one search or replace over a folder the way the program's own run does (the real walk,
// the real run, a reporter whose window only counts) and prints what it found, so the run can be
// timed against other tools and its counts checked against theirs.
//
//   qmbench [-p] [-i] [-w] [-n] [-a] [-j THREADS] [-t] [-m MASKS] [-r REPLACE] FOLDER SEARCH
//
// Output, one line: "hits=N lines=N files=N replaced=N files_replaced=N searched=N errors=N".
// lines counts the distinct lines that hold a hit, as "grep -c" does. With -t a second line on
// standard error: the milliseconds of the walk, the sort and the run, the processor time of the
// run's own thread, and the run's threads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <time.h>

#include <wx/defs.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "filemodel/ArchiveData.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/FileFilter.h"
#include "run/ArchiveMembers.h"
#include "run/ContextHitInfo.h"
#include "run/HitRows.h"
#include "run/JxGuiInterface.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"

namespace {

// The window of the run, reduced to counters. Hit rows are one per hit (the program's default),
// so a line with several hits gives several rows in a row with the same path and line.
class CountingGui : public JxGuiInterface {
public:
    void BeginRun(bool) override {}
    void EndRun(bool) override {}
    void AddLine(const wxString& text, int level) override
    {
        if (level == 1 && text.StartsWith("Error")) ++errors;
    }
    void AddHitLine(const wxString&, CContextHitInfo* record, int) override
    {
        std::unique_ptr<CContextHitInfo> owned(record);
        ++rows;
        if (!record) return;
        // A hit without a line number (binary text) stands for a line of its own.
        if (record->line <= 0 || record->line != m_lastLine || record->path != m_lastPath) {
            ++lines;
            m_lastLine = record->line;
            m_lastPath = record->path;
        }
    }
    // Rows given at once are counted from their fields: a window that counts needs no text and
    // no record of its own.
    void AddHitLines(const CHitRows& hits, int) override
    {
        rows += (long long)hits.size();
        const CSharedPath& path = hits.Path();
        for (size_t i = 0; i < hits.size(); ++i) {
            const int64_t line = hits.Line(i);
            if (line <= 0 || line != m_lastLine || path != m_lastPath) {
                ++lines;
                m_lastLine = line;
                if (!m_lastPath.SharesTextWith(path))
                    m_lastPath = path;
            }
        }
    }
    void SetStatus(const wxString&, int) override {}

    long long rows = 0;
    long long lines = 0;
    long long errors = 0;

private:
    long long m_lastLine = 0;
    // Held as the records hold it: the same file's hits share one name, found equal at once.
    CSharedPath m_lastPath;
};

// A replace that never asks: every hit of every file is replaced.
class ReplaceEverything : public IRunPrompts {
public:
    int ConfirmHit(const wxString&, const wxString&, const wxString&) override { return wxID_YESTOALL; }
    int AskYesNoCancel(QuestionKind, const wxString&) override { return wxYES; }
    int AskAll(AllKind, const wxString&) override { return wxID_YESTOALL; }
    bool ErrorBox(const wxString&) override { return false; }
    void BeginBusy(bool) override {}
    void EndBusy() override {}
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: qmbench [-p] [-i] [-w] [-n] [-a] [-j THREADS] [-t] [-m MASKS] [-r REPLACE] FOLDER SEARCH\n"
                 "  -p  the search text is a pattern (default: literal)\n"
                 "  -i  case-insensitive\n"
                 "  -w  whole words only\n"
                 "  -n  this folder only, no subfolders\n"
                 "  -a  also search the members of zip, tar and gzip archives\n"
                 "  -j  scan on this many threads (default: as many as the machine gives)\n"
                 "  -t  print the times of the walk, the sort and the run to standard error\n"
                 "  -m  masks, ';'-separated (default *.*)\n"
                 "  -r  replace every hit with REPLACE (files are changed in place)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk()) {
        std::fprintf(stderr, "qmbench: the toolkit could not start\n");
        return 2;
    }
    wxLog::EnableLogging(false);

    auto pair = std::make_unique<CStringPair>();
    pair->caseSensitive = true;
    wxString masks = "*.*";
    bool recurse = true;
    bool replace = false;
    bool archives = false;
    bool times = false;
    int threads = 0;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '\0'; ++arg) {
        const char* a = argv[arg];
        if (std::strcmp(a, "--") == 0) {
            ++arg;
            break;
        } else if (std::strcmp(a, "-p") == 0) {
            pair->regularExpression = true;
        } else if (std::strcmp(a, "-i") == 0) {
            pair->caseSensitive = false;
        } else if (std::strcmp(a, "-w") == 0) {
            pair->wholeWord = true;
        } else if (std::strcmp(a, "-a") == 0) {
            archives = true;
        } else if (std::strcmp(a, "-t") == 0) {
            times = true;
        } else if (std::strcmp(a, "-j") == 0 && arg + 1 < argc) {
            threads = std::atoi(argv[++arg]);
            if (threads < 1) return Usage();
        } else if (std::strcmp(a, "-n") == 0) {
            recurse = false;
        } else if (std::strcmp(a, "-m") == 0 && arg + 1 < argc) {
            masks = wxString::FromUTF8(argv[++arg]);
        } else if (std::strcmp(a, "-r") == 0 && arg + 1 < argc) {
            pair->replaceText = wxString::FromUTF8(argv[++arg]);
            replace = true;
        } else {
            return Usage();
        }
    }
    if (argc - arg != 2) return Usage();
    wxString folder = wxString::FromUTF8(argv[arg]);
    pair->searchText = wxString::FromUTF8(argv[arg + 1]);
    if (pair->searchText.empty()) return Usage();

    CSearchOptions options;
    options.searchSubfolders = recurse;
    // A replace from the command line asks nothing and keeps no backups.
    options.promptMode = 2;
    options.backupFolder.clear();
    options.showProgressWindow = false;

    CountingGui gui;
    ReplaceEverything prompts;
    CRunReporter reporter;
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point from) {
        return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
    };
    const Clock::time_point walkStart = Clock::now();
    CFileArray files;
    {
        CDirFileDataTraverser walker(&files, masks, options.filter, recurse, nullptr, nullptr);
        if (archives)
            walker.SetArchiveMasks(GetZipMasks() + ArchiveStreamMasks, &reporter.GetArchives());
        walker.Traverse(folder);
    }
    const long long walkMs = msSince(walkStart);
    const Clock::time_point sortStart = Clock::now();
    SortFileArray(files, options.sortKey, options.sortAscending);
    uint64_t total = 0;
    for (const CFileData* f : files)
        if (f) total += f->size;
    // Members come after the sorted files, archive by archive, as in the program.
    if (archives)
        total += AddArchiveMembers(reporter, masks, files, &options.filter);

    const long long sortMs = msSince(sortStart);
    const Clock::time_point runStart = Clock::now();
    // The processor time of the run's own thread: what giving the lanes' records in order costs.
    auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
    };
    const long long runCpuStart = threadCpuMs();
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.SetPrompts(&prompts);
    reporter.Begin(&files, total, false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair.get());
    run.SetScanThreads(threads);
    run.Run(replace);
    reporter.End();
    if (times)
        std::fprintf(stderr, "walk_ms=%lld sort_ms=%lld run_ms=%lld run_thread_cpu_ms=%lld threads=%d\n",
                     walkMs, sortMs, msSince(runStart), threadCpuMs() - runCpuStart, run.GetThreadsUsed());

    std::printf("hits=%lld lines=%lld files=%lld replaced=%lld files_replaced=%lld searched=%lld errors=%lld\n",
                (long long)run.GetTotalHits(), gui.lines, (long long)run.GetFilesWithHits(),
                (long long)run.GetTotalReplacements(), (long long)run.GetFilesReplaced(),
                (long long)run.GetFilesSearched(), gui.errors);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Done: the list and the rest are not freed record by record (the program keeps them for its
    // window), so the time is the search's, as other tools end without freeing theirs.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
#endif
    return 0;
}
