#pragma once
#include <vector>

#include <wx/string.h>

// What became of one rewrite in place that a process left unfinished.
struct RecoveredRewrite {
    enum Outcome {
        Recovered, // the file now holds the complete new content
        // The file was written, replaced or removed since: not touched; the content kept aside.
        TargetChanged,
        ContentDamaged, // the saved new content is missing or not what was saved: not applied
        Failed, // not finished now (an error, or its file system is not mounted); tried again next time
    };
    wxString path; // the file (for a record that cannot be read, the record itself)
    Outcome outcome = Failed;
    int error = 0;     // Failed: errno
    wxString keptPath; // TargetChanged: where the new content is kept
};

// Finishes every rewrite in place that a process no longer alive left unfinished (records of
// live processes are locked and left alone), and removes what dead processes left behind: named
// temporaries beside replaced files, journal files without a record, and their folders in the
// private temporary folder. Runs at the start of every replace and at program start.
//
// A record is finished only on a file in a state its copy could have left it in; a file written
// since is left as it is and the record reported as such, its new content kept aside. Each
// record settled becomes a note of its outcome, which this process holds until the report is
// written (ForgetReportedRecoveries, or the process's normal end); a process that dies before
// leaves the notes, and the next recovery reports them again, so that no report is lost.
std::vector<RecoveredRewrite> RecoverUnfinishedRewrites();

// The reports of what this process recovered are written: their notes go.
void ForgetReportedRecoveries();

// The row or message line that tells the user about one of them.
wxString DescribeRecoveredRewrite(const RecoveredRewrite& item);
