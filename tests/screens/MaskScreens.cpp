// The job's text editors: a search block of several lines, the mask list with a few includes and
// exclusions, and one mask taken apart in the file mask dialog.
#include "Screens.h"

#include "dialogs/IncludeExcludeDlg.h"
#include "dialogs/IncludeExcludeMaskDlg.h"
#include "dialogs/MultipleLines.h"

namespace {

wxWindow* MakeMultipleLines()
{
    auto* dlg = new MultipleLines(nullptr);
    dlg->m_text = "<div class=\"footer\">\r\n\t<p>Copyright 2019</p>\r\n</div>\r\n";
    return dlg;
}

wxWindow* MakeIncludeExclude()
{
    auto* dlg = new IncludeExcludeDlg(nullptr);
    dlg->m_maskText = "*.cpp;*.h;~*_test.cpp;~/*/build/*/*;/docs/*.md";
    return dlg;
}

wxWindow* MakeFileMask()
{
    auto* dlg = new IncludeExcludeMaskDlg(nullptr);
    dlg->m_maskText = "~/*/build/*/*.o";
    return dlg;
}

QM_SCREEN("multiple-lines", MakeMultipleLines, nullptr);
QM_SCREEN("include-exclude", MakeIncludeExclude, nullptr);
QM_SCREEN("file-mask", MakeFileMask, nullptr);

} // namespace
