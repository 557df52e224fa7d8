// What the status bar's gauge shows during a run on the worker thread, kept apart from the gauge
// itself so that a batch of progress values costs one change of the widget. The first value of a
// run shows the gauge and becomes its range (the run sends its total first); later values move it;
// a value at or above the range hides it again.
#pragma once

#include <algorithm>

struct CGaugeState {
    bool shown = false;
    int range = 0;
    int position = 0;

    void Apply(int value)
    {
        if (!shown) {
            shown = true;
            range = value;
            return;
        }
        position = value;
        if (value >= range)
            shown = false;
    }

    void Hide() { shown = false; }

    // The widget cannot hold an empty range or a position beyond it.
    int WidgetRange() const { return std::max(range, 1); }
    int WidgetPosition() const { return std::clamp(position, 0, WidgetRange()); }
};
