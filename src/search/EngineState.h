#pragma once
#include <cstdint>
#include <wx/string.h>

// State the engine shares between a searcher and the code that builds and runs it. Each thread
// has its own copy, so a pattern checked on the GUI thread never disturbs a run on the worker.

// The repeat bound of "*" and "+" and the largest count a pattern may give.
constexpr int kMaxRepeatCount = 32767;
// Upper limit of the overlap a searcher asks the run to keep between blocks.
constexpr int64_t kMaxMatchLengthCap = 10240;

// Set by the run from the pair's case sensitivity before the pair's searchers are built; each
// searcher copies it when it is constructed.
void SetMatchCase(bool matchCase);
bool GetMatchCase();

// Set by the pattern parsers when a pattern is invalid, cleared by every searcher constructor.
void ClearParseError();
void SetParseError(const wxString& text);
const wxString& GetParseError();

namespace engine_state {
// Where the next attempt of the running search starts, and the end of the part of the buffer
// the attempt may use (unit indices). Exclusion sub-searchers run nested and share these, so
// the owning search saves and restores them around them.
extern thread_local int64_t scanPosition;
extern thread_local int64_t windowEnd;
}  // namespace engine_state

// Counts the units the matcher tests, for the tests that guard its cost on hostile inputs.
// Compiled into debug builds (and wherever QM_ENGINE_STATS is defined), absent otherwise.
// A test may also set a budget: a search that runs past it gives up as if it found nothing,
// so a scan that stopped advancing shows as a failed test instead of a hung one.
#if !defined(NDEBUG) || defined(QM_ENGINE_STATS)
#define QM_ENGINE_STATS_ON 1
namespace engine_stats {
extern thread_local uint64_t unitTests;
extern thread_local uint64_t unitBudget;
inline void Add(uint64_t n) { unitTests += n; }
inline bool OverBudget() { return unitTests > unitBudget; }
}  // namespace engine_stats
#else
namespace engine_stats {
inline void Add(uint64_t) {}
inline bool OverBudget() { return false; }
}  // namespace engine_stats
#endif
