// A replace that dies part way through a rewrite in place, as a killed run leaves it: the new
// content and its record are in the replace journal, and the file is not finished. The next start
// of the program finds the record and finishes the file.
//
//   qm_leave_record FILE NEW_CONTENT
//
// FILE must be rewritten in place (give it a second hard link). The process kills itself at the
// first step after its record is in the journal; it exits 1 when no such step came.
#include <dirent.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <wx/init.h>
#include <wx/string.h>

#include "platform/FileInfo.h"
#include "platform/ReplaceJournal.h"
#include "platform/SafeReplace.h"

namespace {

bool JournalHoldsRecord()
{
    const std::string dir = GetReplaceJournalDir(false);
    DIR* folder = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        const size_t n = std::strlen(entry->d_name);
        found = found || (n > 4 && std::strcmp(entry->d_name + n - 4, ".rec") == 0);
    }
    closedir(folder);
    return found;
}

int DieOnceRecorded(FileStep)
{
    if (JournalHoldsRecord())
        raise(SIGKILL);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qm_leave_record FILE NEW_CONTENT\n");
        return 2;
    }
    wxInitializer toolkit;
    SafeReplace out(PathFromBytes(argv[1]));
    if (!out.IsOpened() || !out.Write(std::string(argv[2])))
        return 2;
    SetFileStepHook(&DieOnceRecorded);
    out.Commit();
    return 1;
}
