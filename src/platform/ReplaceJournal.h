#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

// The replace journal: a per-user folder, "$XDG_STATE_HOME/Quillmark/replace" (else
// "~/.local/state/Quillmark/replace"), holding what a later process needs when a replacing
// process dies part way: the intent record and the complete new content of a rewrite in place,
// and each process's log of the named temporary files it makes beside the files it replaces.
// It lives on disk, not in the runtime folder, so that a record outlives a crash of the machine.
// A live process holds every file it uses there under an exclusive flock; another process only
// ever takes over files whose lock is free.

// The folder (raw bytes): mode 0700, checked to be a real folder of ours; made with its missing
// parents when create is set. Empty, errno set, when there is none.
std::string GetReplaceJournalDir(bool create = true);

// n characters of [a-z0-9], for names nobody else picks.
std::string RandomNamePart(size_t n);

// Creates dir/name afresh (O_EXCL, mode 0600, read and write, close-on-exec) and locks it. The
// lock is checked to hold the file the name still names: a cleaner may take a name away in the
// moment between its making and its lock. -1 with errno set on failure.
int CreateLockedFile(const std::string& dir, const std::string& name);
// Opens name inside dirfd (flags plus O_NOFOLLOW and O_CLOEXEC) and locks it without waiting.
// -1 when it is missing or cannot be opened, or when a live process holds it (EWOULDBLOCK).
int OpenUnlockedFile(int dirfd, const std::string& name, int flags);

// Writes all of data, at offset or (offset < 0) at the current position; each call first asks
// the failure seam (FileStep::Write). False with errno set.
bool WriteFully(int fd, const void* data, size_t size, off_t offset = -1);
// fsync behind the failure seam (FileStep::Sync). 0, or -1 with errno set.
int SyncFile(int fd);
// fsync of a folder, so that names made or removed in it last.
bool SyncFolder(const std::string& dir);
// The folder part of an absolute path ("/" for a file at the root).
std::string FolderOfPath(const std::string& path);

// Named temporaries beside replaced files are called ".qm-" + 8 of [a-z0-9] + ".tmp".
bool IsSiblingTempName(const char* name);
std::string NewSiblingTempPath(const std::string& folder);
// Writes path into this process's log before the temporary is made under that name, so that a
// later process can remove it should this one die first. Each call is paired with one
// ForgetSiblingTemp once the name is gone again (renamed over its target, or removed).
void NoteSiblingTemp(const std::string& path);
void ForgetSiblingTemp();
// Removes the named temporaries that processes no longer alive left behind, and their logs.
void RemoveOrphanedSiblingTemps();
