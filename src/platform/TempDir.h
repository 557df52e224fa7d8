#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

// The program's private temporary folder: one per user, mode 0700, under $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp (read on every call). Created on first use and checked to be a real folder
// of ours; empty when no such folder can be had. The program's temporary files live in it, in the
// folder of the process that made them (GetProcessTempDir); only a replace keeps its new content
// beside its file or in the replace journal, where it has to be for the commit.
wxString GetPrivateTempDir();

// Makes or checks the private folder below base (what GetPrivateTempDir does once per process).
// Exposed so the checks can be tried on a folder of the caller's choice.
wxString MakePrivateTempDir(const wxString& base);

// This process's own folder inside the private folder ("proc-" and a random part), held under a
// lock while the process lives and removed when it ends normally. A later process removes one
// whose lock is free: its process died, and whatever it left there (pass files, extracted
// members, PDF text) is no longer anybody's. Empty when no such folder can be had.
wxString GetProcessTempDir();
// Removes the process folders of processes no longer alive from the private folder.
void RemoveStaleTempFolders();
// The real paths (raw bytes) of the program's own folders of temporary files that exist: the
// private folder and the replace journal. The walk never lists what lies in them.
std::vector<std::string> GetOwnTempFolders();

// Creates a new empty file with a unique name (prefix, random part, suffix) in folder, or in
// this process's folder when folder is empty; mode 0600, never following a link. Returns its
// path, or an empty string on failure. When fd is given it receives the open descriptor
// (read/write, close-on-exec) and the caller closes it; otherwise the file is closed.
wxString CreateTempFile(const wxString& prefix, const wxString& suffix = wxString(), int* fd = nullptr,
                        const wxString& folder = wxString());
