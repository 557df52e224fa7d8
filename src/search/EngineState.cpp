/*
 * Holds the engine's per-thread settings, parse error and scan bounds, each thread starting from
 * the initial values given here.
 */
#include "search/EngineState.h"

namespace {
thread_local bool t_matchCase = false;
thread_local wxString t_parseError;
}  // namespace

namespace engine_state {
thread_local int64_t scanPosition = -1;
thread_local int64_t windowEnd = -1;
}  // namespace engine_state

void SetMatchCase(bool matchCase) { t_matchCase = matchCase; }
bool GetMatchCase() { return t_matchCase; }

void ClearParseError() { t_parseError.clear(); }
void SetParseError(const wxString& text) { t_parseError = text; }
const wxString& GetParseError() { return t_parseError; }

#ifdef QM_ENGINE_STATS_ON
namespace engine_stats {
thread_local uint64_t unitTests = 0;
// At this maximum OverBudget can never be true, so searches are unlimited until a budget is set.
thread_local uint64_t unitBudget = UINT64_MAX;
}  // namespace engine_stats
#endif
