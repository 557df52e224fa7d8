#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/RewriteIntent.h"

// What a file rewritten in place may look like while its rewrite is unfinished, so that a record
// is finished only on a file that the interrupted copy left, never on one somebody wrote since
// (restored from a backup, edited, or both).
//
// The copy first lengthens the file to ExtendedSize, then writes the new content from its start,
// then cuts the file to the new length. A process that dies on the way leaves the file at its old
// size and untouched, or at the extended size with a prefix of the new content over the old, or
// at the new length with the new content; after a crash of the machine its pages may have reached
// the disk in any order besides. So a file is the copy's when its size is one of those three and
// each of its segments holds either the old or the new bytes there (zeros past each one's end).
// The old bytes are known by a sum per segment, taken right before the rewrite began.
//
// A file that holds its old content at its old size is the copy's only while nothing else has
// written it since: its time of last write and of last change are the recorded ones (or only the
// owner's write bit, which the copy adds to a read-only file, changed it). A file restored with
// its old content is never written over.

// Segments are 4 KiB, split further at the old and at the new length: a process killed in the
// middle of a write has written whole pages of it.
constexpr uint64_t kStateSegment = 4096;

// The size the copy gives the file before writing: past its old end and at least the new length,
// so that a file the copy has begun on no longer has its old size.
uint64_t ExtendedSize(uint64_t oldSize, uint64_t newLength);

// The sums of the old content's segments, read from fd (oldSize bytes from its start), as 8-byte
// words appended to sums. False with errno set (EAGAIN when the file is shorter).
bool SumOldSegments(int fd, uint64_t oldSize, uint64_t newLength, std::string& sums);

// Without reading it: the file is just as it was right before the rewrite (size and both times).
bool IsUntouched(const struct stat& now, const RewriteIntent& intent);

// Whether the file open as fd (now: its status) is in a state the copy of intent could have left
// it in; the new content is read from contentFd, the sums from recordFd at sumsAt. False with
// errno set when something could not be read.
bool IsRewriteState(int fd, const struct stat& now, const RewriteIntent& intent, int contentFd, int recordFd,
                    off_t sumsAt, bool* ours);
