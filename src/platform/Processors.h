#pragma once

// How many threads the process can run at once: the processors online that its CPU affinity lets
// it use (at least 1).
int AvailableProcessors();
