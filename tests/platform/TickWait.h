#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

// Waits until a change made now gets a later change time than the file at path has: file time
// stamps come from a clock that moves in ticks, so a change right after another may otherwise
// carry the same time.
inline void WaitForTheNextTick(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return;
    for (int i = 0; i < 1000; ++i) {
        timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec ||
            (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        usleep(1000);
    }
}
