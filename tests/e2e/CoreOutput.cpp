// Writes the output file of a search job the way the core alone makes it, for the end-to-end tests
// to compare with the one the program writes for the same command line:
//
//   qm_core_output [-d] [-i] [-w] -s TEXT -p PATH -o OUTPUT
//
// The job is the one a fresh configuration gives the main window: every run option at its default,
// archives searched, the report header copied to the output file, the path value split into folder
// and masks as the program's own path option splits it. Nothing is shown and nothing is asked: the
// rows go nowhere, and only the output file is left. Exit status 0 when the run took place (also
// when it found nothing), 1 when no file matched, so no output file was made, 2 for a bad command.
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/tokenzr.h>

#include "filemodel/ArchiveData.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "run/ArchiveMembers.h"
#include "run/ContextHitInfo.h"
#include "run/ExpandLocalDrives.h"
#include "run/JxGuiInterface.h"
#include "run/RunReporter.h"
#include "run/SearchOptions.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"

namespace {

// A window that shows nothing: the output file is what is compared.
class NoWindow : public JxGuiInterface {
public:
    void BeginRun(bool) override {}
    void EndRun(bool) override {}
    void AddLine(const wxString&, int) override {}
    void AddHitLine(const wxString&, CContextHitInfo* record, int) override { delete record; }
    void SetStatus(const wxString&, int) override {}
};

// The character locale the program runs under: the environment's (dates in the header follow it),
// with a UTF-8 character type, and numbers always with a ".".
void UseProgramLocale()
{
    std::setlocale(LC_ALL, "");
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
}

// The path text as the main window keeps it: one trailing separator fewer, except for the root.
wxString WithoutTrailingSeparator(const wxString& path)
{
    const size_t length = path.length();
    if (length < 2 || path[length - 1] != '/' || path[length - 2] == ';')
        return path;
    return path.Left(length - 1);
}

int Usage()
{
    std::fprintf(stderr, "usage: qm_core_output [-d] [-i] [-w] -s TEXT -p PATH -o OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    UseProgramLocale();
    wxInitializer init;
    if (!init.IsOk()) {
        std::fprintf(stderr, "qm_core_output: the toolkit could not start\n");
        return 2;
    }
    wxLog::EnableLogging(false);

    CStringPair pair;
    CSearchOptions options;
    // A command line's switches state the whole job: one not given is off, whatever the default.
    options.searchSubfolders = false;
    wxString pathValue, output;
    bool hasSearch = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "-d") == 0) {
            options.searchSubfolders = true;
        } else if (std::strcmp(a, "-i") == 0) {
            pair.caseSensitive = false;
        } else if (std::strcmp(a, "-w") == 0) {
            pair.wholeWord = true;
        } else if (std::strcmp(a, "-s") == 0 && hasValue) {
            pair.searchText = wxString::FromUTF8(argv[++i]);
            hasSearch = true;
        } else if (std::strcmp(a, "-p") == 0 && hasValue) {
            pathValue = wxString::FromUTF8(argv[++i]);
        } else if (std::strcmp(a, "-o") == 0 && hasValue) {
            output = wxString::FromUTF8(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (!hasSearch || pair.searchText.empty() || pathValue.empty() || output.empty())
        return Usage();
    options.outputFile = output;

    wxString mask;
    ExpandLocalDrives(pathValue, mask);
    const wxString path = WithoutTrailingSeparator(pathValue);

    CRunReporter reporter;
    CFileArray files;
    uint64_t total = 0;
    {
        std::atomic<bool> stop{false};
        // Archives are searched by default, their members by the same masks as the files.
        const wxString archiveMasks = GetZipMasks() + ArchiveStreamMasks;
        CDirFileDataTraverser walk(&files, mask, options.filter, options.searchSubfolders, nullptr, &stop);
        walk.SetArchiveMasks(archiveMasks, &reporter.GetArchives());
        wxStringTokenizer pieces(path, wxT(";"));
        while (pieces.HasMoreTokens())
            walk.Traverse(pieces.GetNextToken());
        total = walk.GetTotalSize();
    }
    SortFileArray(files, options.sortKey, options.sortAscending);
    if (!reporter.GetArchives().IsEmpty())
        total += AddArchiveMembers(reporter, mask, files, &options.filter);
    if (files.empty())
        return 1;

    wxString header;
    pair.GetReportHeader(header, path, mask, options.searchSubfolders, true);

    NoWindow window;
    reporter.SetInterface(&window);
    reporter.SetOptions(&options);
    reporter.Begin(&files, total, false);
    reporter.WriteOutputLine(header);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.AddPair(&pair);
    run.options.Assign(options);
    run.Run(false);
    reporter.End();
    return 0;
}
