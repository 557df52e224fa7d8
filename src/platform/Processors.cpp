#include "platform/Processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int AvailableProcessors()
{
    int count = int(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    // A mask too small for the machine's processors fails; the processors online stand then.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        count = count > 0 ? std::min(count, allowed) : allowed;
    }
    return std::max(count, 1);
}
