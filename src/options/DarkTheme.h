// The dark colour theme and the limits a run puts on the sizes chosen in the options sheet.
#pragma once

class CColorScheme;
class CSearchOptions;

// Sets all nine colours of the scheme to the dark theme; "Use Windows Colors" is left to the caller.
void SetTheme(CColorScheme& scheme);

// The buffer size and pattern size a run can work with, as reading the configuration would give them:
// a block must leave room for the longest match to carry over into the next one.
void ClampRunSizes(CSearchOptions& options);
