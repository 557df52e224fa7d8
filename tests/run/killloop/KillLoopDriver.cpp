// The process the kill loop kills: one replace run over a folder the way the program runs it (the
// real walk, the real run, every question answered Yes), or only the recovery a later process
// starts with. It prints the run's own rows, one a line, so the loop can see what was reported.
// A recovery with --die-before-report kills itself once it has finished the files, before it
// prints anything: the next recovery must report them all the same.
//
//   qm_kill_loop_driver replace [--named-temps] FOLDER SEARCH REPLACE
//   qm_kill_loop_driver recover [--die-before-report]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/defs.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "platform/RewriteRecovery.h"
#include "platform/SafeReplace.h"
#include "run/ContextHitInfo.h"
#include "run/JxGuiInterface.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"

namespace {

void PrintRow(const wxString& text)
{
    wxString line = text;
    line.Replace("\r\n", " | ");
    line.Replace("\n", " | ");
    std::printf("%s\n", line.utf8_str().data());
    std::fflush(stdout);
}

// Run-level rows and every error row; hits are of no interest here.
class PrintingGui : public JxGuiInterface {
public:
    void BeginRun(bool) override {}
    void EndRun(bool) override {}
    void AddLine(const wxString& text, int level) override
    {
        if (level == 0 || text.StartsWith("Error")) PrintRow(text);
    }
    void AddHitLine(const wxString&, CContextHitInfo* record, int) override { delete record; }
    void SetStatus(const wxString&, int) override {}
};

class YesToAll : public IRunPrompts {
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
    std::fprintf(stderr, "usage: qm_kill_loop_driver replace [--named-temps] FOLDER SEARCH REPLACE\n"
                         "       qm_kill_loop_driver recover [--die-before-report]\n");
    return 2;
}

int Replace(int argc, char** argv)
{
    int arg = 2;
    if (arg < argc && std::strcmp(argv[arg], "--named-temps") == 0) {
        SetNamedSiblingTempsOnly(true);
        ++arg;
    }
    if (argc - arg != 3) return Usage();
    const wxString folder = wxString::FromUTF8(argv[arg]);
    auto pair = std::make_unique<CStringPair>();
    pair->caseSensitive = true;
    pair->searchText = wxString::FromUTF8(argv[arg + 1]);
    pair->replaceText = wxString::FromUTF8(argv[arg + 2]);

    CSearchOptions options;
    options.searchSubfolders = true;
    options.promptMode = 2;
    options.backupFolder.clear();
    options.showProgressWindow = false;

    PrintingGui gui;
    YesToAll prompts;
    CRunReporter reporter;
    CFileArray files;
    {
        CDirFileDataTraverser walker(&files, "*", options.filter, true, nullptr, nullptr);
        walker.Traverse(folder);
    }
    SortFileArray(files, options.sortKey, options.sortAscending);
    uint64_t total = 0;
    for (const CFileData* f : files)
        if (f) total += f->size;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.SetPrompts(&prompts);
    reporter.Begin(&files, total, false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    run.AddPair(pair.get());
    run.Run(true);
    reporter.End();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk()) {
        std::fprintf(stderr, "qm_kill_loop_driver: the toolkit could not start\n");
        return 2;
    }
    wxLog::EnableLogging(false);
    if (argc >= 2 && std::strcmp(argv[1], "replace") == 0) return Replace(argc, argv);
    if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], "recover") == 0) {
        const bool die = argc == 3 && std::strcmp(argv[2], "--die-before-report") == 0;
        if (argc == 3 && !die)
            return Usage();
        const std::vector<RecoveredRewrite> items = RecoverUnfinishedRewrites();
        if (die)
            raise(SIGKILL);
        for (const RecoveredRewrite& item : items)
            PrintRow(DescribeRecoveredRewrite(item));
        ForgetReportedRecoveries();
        return 0;
    }
    return Usage();
}
