// Copying, moving and deleting single files for the file-operation job, on GIO. Every copy refuses a
// target that is its source under another name, and a tree delete never leaves the tree through a link.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>

// Called while a copy runs with the bytes copied so far and the file's size; false stops the copy.
using CopyProgress = std::function<bool(int64_t copied, int64_t total)>;

// Whether both paths name one existing file (same device and inode, links followed).
bool IsSameFile(const wxString& a, const wxString& b);

// Copies source to target with its modification and access times and its mode. Without overwrite an
// existing target makes the copy fail. A target that is the source itself is refused before anything
// is opened. A copy that fails or is stopped leaves an existing target as it was and removes what it
// had begun of a new one. On failure *error (when given) holds the reason, naming the file.
bool CopyFileWithProgress(const wxString& source, const wxString& target, bool overwrite,
                          const CopyProgress& progress, wxString* error);

// Removes one file for good (a link is removed, never what it points to).
bool DeleteFileNow(const wxString& path, wxString* error);

// Removes everything inside the folder path, leaving the folder itself. Links are removed, never
// followed. False when path is no folder or at the first entry that cannot be removed.
bool DeleteDirectoryTree(const wxString& path, wxString* error = nullptr);

// Whether path lies on a block device that the kernel marks removable (read from
// <sysfsRoot>/dev/block/MAJOR:MINOR, or its parent device for a partition). False on any failure.
bool IsOnRemovableDrive(const wxString& path, const wxString& sysfsRoot = "/sys");
