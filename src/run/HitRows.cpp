/*
 * Default batch path: replays the rows in order, each with its own record.
 */
#include "run/HitRows.h"

#include "run/JxGuiInterface.h"

void JxGuiInterface::AddHitLines(const CHitRows& rows, int level)
{
    wxString text;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows.GetText(i, text);
        AddHitLine(text, rows.MakeRecord(i), level);
    }
}
