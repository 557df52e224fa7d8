/*
 * Encodes results text for saving through SafeReplace, and sends a page's URL to a browser.
 * Opening goes through a replaceable function held in one static: OpenResultsPage calls it when
 * set and falls back to OpenUrl when it is empty.
 */
#include "app/ResultsHandOver.h"

#include <cerrno>
#include <string>
#include <utility>

#include <wx/filename.h>

#include "platform/Associations.h"
#include "platform/SafeReplace.h"
#include "platform/Utf.h"

namespace {

ResultsPageOpener& Opener()
{
    static ResultsPageOpener opener;
    return opener;
}

} // namespace

bool WriteResultsFile(const wxString& path, const wxString& text, int* error)
{
    std::string bytes = "\xFF\xFE";
    const std::u16string units = WxToUtf16(text);
    AppendUtf16Bytes(bytes, units.data(), units.size(), false);

    SafeReplace out;
    if (out.Open(path) && out.Write(bytes) && out.Commit())
        return true;
    // A failed step that left no error number is reported as EIO, so *error is never 0 when the
    // result is false.
    if (error)
        *error = out.GetError() != 0 ? out.GetError() : EIO;
    return false;
}

wxString ResultsPageUrl(const wxString& path)
{
    return wxFileName::FileNameToURL(wxFileName(path));
}

bool OpenResultsPage(const wxString& path)
{
    const wxString url = ResultsPageUrl(path);
    if (const ResultsPageOpener& opener = Opener())
        return opener(url);
    return OpenUrl(url);
}

void SetResultsPageOpener(ResultsPageOpener opener)
{
    Opener() = std::move(opener);
}
