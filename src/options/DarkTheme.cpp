/*
 * Fills a colour scheme with fixed dark colours and fits buffer and pattern sizes to what a run
 * needs.
 */
#include "options/DarkTheme.h"

#include <algorithm>

#include "run/SearchOptions.h"
#include "widgets/ColorScheme.h"

void SetTheme(CColorScheme& scheme)
{
    scheme.SetFoundTextColour(wxColour("#3796FF"));
    scheme.SetFileColour(wxColour("#8080C0"));
    scheme.SetSelectedFoundColour(wxColour("#80FFFF"));
    scheme.SetTextColour(wxColour("#EFEDED"));
    scheme.SetSelectedTextColour(wxColour("#808080"));
    scheme.SetWindowColour(wxColour("#101111"));
    scheme.SetSelectedWindowColour(wxColour("#264F78"));
    scheme.SetButtonColour(wxColour("#333337"));
    scheme.SetButtonTextColour(wxColour("#FFFFFF"));
}

void ClampRunSizes(CSearchOptions& options)
{
    const int32_t minimum = options.buffersPerFile > 0 ? 1024 : 32768;
    options.bufferSize = std::clamp(options.bufferSize, minimum, kMaxBufferSize);
    // Both minimums are multiples of 4, so rounding down never goes below them: 40003 becomes
    // 40000.
    options.bufferSize -= options.bufferSize % 4;
    // Comes after the rounding, so the cap follows the final buffer: 40000 allows 20000.
    options.maxPatternSize = std::min(options.maxPatternSize, options.bufferSize / 2);
}
