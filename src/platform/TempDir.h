#pragma once
#include <wx/string.h>

// The program's private temporary folder: one per user, mode 0700, under $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp (read on every call). Created on first use and checked to be a real folder
// of ours; empty when no such folder can be had. Every temporary file of the program lives in it.
wxString GetPrivateTempDir();

// Makes or checks the private folder below base (what GetPrivateTempDir does once per process).
// Exposed so the checks can be tried on a folder of the caller's choice.
wxString MakePrivateTempDir(const wxString& base);

// Creates a new empty file with a unique name (prefix, random part, suffix) in folder, or in the
// private folder when folder is empty; mode 0600, never following a link. Returns its path, or
// an empty string on failure. When fd is given it receives the open descriptor (read/write,
// close-on-exec) and the caller closes it; otherwise the file is closed.
wxString CreateTempFile(const wxString& prefix, const wxString& suffix = wxString(), int* fd = nullptr,
                        const wxString& folder = wxString());
