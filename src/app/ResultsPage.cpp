/*
 * Encodes the page, writes it to a new temporary file in the private folder and renames that to
 * the final name. If the write, close or rename fails, the temporary is removed and the path comes
 * back empty.
 */
#include "app/ResultsPage.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/FileInfo.h"
#include "platform/TempDir.h"
#include "platform/Utf.h"

namespace {

bool WriteAll(int fd, const std::string& bytes)
{
    // write() may take only part: if 4096 of 10000 bytes go out, the next call starts at 4096 with
    // 5904 left.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

wxString WriteResultsPage(const wxString& html)
{
    const wxString folder = GetPrivateTempDir();
    if (folder.empty())
        return wxString();
    int fd = -1;
    const wxString temporary = CreateTempFile("JxOut", ".html.tmp", &fd, folder);
    if (temporary.empty())
        return wxString();

    std::string bytes = "\xFF\xFE";
    const std::u16string units = WxToUtf16(html);
    AppendUtf16Bytes(bytes, units.data(), units.size(), false);
    const bool written = WriteAll(fd, bytes);
    // Closed even after a failed write, so the descriptor is not leaked; close() itself can report
    // a late write error.
    const bool closed = ::close(fd) == 0;
    const wxString page = folder + "/JxOut.html";
    if (!written || !closed || std::rename(PathToBytes(temporary).c_str(), PathToBytes(page).c_str()) != 0) {
        std::remove(PathToBytes(temporary).c_str());
        return wxString();
    }
    return page;
}
