#pragma once
#include <vector>

#include <wx/string.h>

// What became of one rewrite in place that a process left unfinished.
struct RecoveredRewrite {
    enum Outcome {
        Recovered,      // the file now holds the complete new content
        TargetChanged,  // the file was replaced or removed since: not touched; content kept aside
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
std::vector<RecoveredRewrite> RecoverUnfinishedRewrites();

// The row or message line that tells the user about one of them.
wxString DescribeRecoveredRewrite(const RecoveredRewrite& item);
