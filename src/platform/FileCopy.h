#pragma once
#include <cstdint>

// Copies count bytes (all that is left when count < 0) from in to out's current position. With
// offset, reading starts there and *offset moves on while in's own position stays; without, in's
// position is used and moves. The kernel copies where the two file systems allow; elsewhere the
// bytes go through a buffer. Returns the bytes copied, fewer than count only at in's end, or -1
// with errno set.
int64_t CopyFileBytes(int in, int64_t* offset, int out, int64_t count);
