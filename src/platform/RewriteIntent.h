#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

// The intent record of a rewrite in place (InPlaceRewrite.h): a text part that names the target,
// the complete new content and what the file looked like right before the rewrite, followed by
// the sums of the old content's segments (RewriteState.h) as 8-byte words.
struct RewriteIntent {
    std::string target; // real path, raw bytes
    dev_t dev = 0;
    ino_t ino = 0;
    std::string content; // a name inside the journal folder
    uint64_t length = 0;
    uint64_t checksum = 0;
    mode_t mode = 0; // permission, set-id and sticky bits to restore
    // The file right before its first change: size, time of last write, time of last change.
    uint64_t oldSize = 0;
    timespec oldWriteTime{};
    timespec oldChangeTime{};
    // How many segment sums follow the text, and their checksum.
    uint64_t sumCount = 0;
    uint64_t sumsChecksum = 0;
};

// The text part, up to and with its "end" line.
std::string FormatRewriteIntent(const RewriteIntent& intent);
// False for anything but a whole text part of this form.
bool ParseRewriteIntent(const std::string& text, RewriteIntent& intent);
// Reads the record in fd: its text part, and checks that the sums follow it whole (their number
// and checksum). *sumsAt gets where they begin. False (errno set) when it cannot be read or is
// not a whole record.
bool ReadRewriteIntent(int fd, RewriteIntent& intent, off_t* sumsAt);

// Length and checksum of fd's whole content, read from its start. False with errno set.
bool ChecksumContent(int fd, uint64_t* length, uint64_t* checksum);
// The same checksum over bytes in memory.
uint64_t ChecksumBytes(const char* data, size_t size);

// Reads up to size bytes at offset, fewer only at the end of the file; -1 with errno set.
ssize_t ReadFully(int fd, char* buf, size_t size, off_t offset);
