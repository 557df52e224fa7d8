/*
 * Copies a file with progress, deletes files and the entries under a folder, and tells whether two
 * paths name one file or a path lies on a removable drive. Copying and deleting a single file go
 * through GIO, while a folder's entries are first collected by a traverser and then removed with
 * unlink and rmdir. These operations report failure as false plus a text in the optional error
 * string. A copy is stopped from inside: the progress callback trips the cancellable that
 * g_file_copy watches.
 */
#include "platform/FileOperation.h"

#include "platform/FileInfo.h"

#include <gio/gio.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/intl.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Both pointers are borrowed and must stay valid until the g_file_copy call using this context
// returns.
struct CopyContext {
    const CopyProgress* progress;
    GCancellable* cancellable;
};

void OnCopyProgress(goffset current, goffset total, gpointer data)
{
    auto* ctx = static_cast<CopyContext*>(data);
    // A zero total is not passed on, so the receiver may divide by it. An answer of false cancels
    // the copy, which g_file_copy then reports as an error.
    if (ctx->progress && *ctx->progress && total > 0 && !(*ctx->progress)(current, total))
        g_cancellable_cancel(ctx->cancellable);
}

bool EntryExists(const std::string& bytes)
{
    struct stat st;
    // lstat looks at the entry itself, so a link whose destination is gone still counts as
    // existing.
    return lstat(bytes.c_str(), &st) == 0;
}

void SetError(wxString* error, const wxString& text)
{
    if (error)
        *error = text;
}

// Takes over err and frees it, so the caller must not use it afterwards; null gives an empty text.
wxString TakeError(GError* err)
{
    wxString text = err ? wxString::FromUTF8(err->message) : wxString();
    if (err)
        g_error_free(err);
    return text;
}

// Collects a tree's entries for removal. A link to a folder is collected as a file and not entered,
// so only the link goes.
class wxDirTraverserDelete : public wxDirTraverser {
public:
    wxDirTraverserDelete(wxArrayString& files, wxArrayString& folders) : m_files(files), m_folders(folders) {}

    wxDirTraverseResult OnFile(const wxString& name) override
    {
        m_files.Add(name);
        return wxDIR_CONTINUE;
    }
    wxDirTraverseResult OnDir(const wxString& name) override
    {
        FileInfo info;
        if (GetFileInfo(name, info, false) && info.IsSymlink()) {
            m_files.Add(name);
            return wxDIR_IGNORE;
        }
        m_folders.Add(name);
        return wxDIR_CONTINUE;
    }

private:
    wxArrayString& m_files;
    wxArrayString& m_folders;
};

} // namespace

bool IsSameFile(const wxString& a, const wxString& b)
{
    FileInfo first;
    FileInfo second;
    // Links are followed, so a link and its destination count as the same file, as do two hard
    // links. When either path cannot be read, such as a target not yet made, the answer is false.
    return GetFileInfo(a, first) && GetFileInfo(b, second) && first.dev == second.dev &&
           first.ino == second.ino;
}

bool CopyFileWithProgress(const wxString& source, const wxString& target, bool overwrite,
                          const CopyProgress& progress, wxString* error)
{
    if (IsSameFile(source, target)) {
        // Copying a file onto itself would truncate it, and a move would then delete the only copy.
        SetError(error, wxString::Format(_("%s and %s are the same file"), source, target));
        return false;
    }
    const std::string sourceBytes = PathToBytes(source);
    const std::string targetBytes = PathToBytes(target);
    // Must be known before the copy: afterwards a partial target could not be told from a file
    // that was there already.
    const bool targetExisted = EntryExists(targetBytes);

    GFile* from = g_file_new_for_path(sourceBytes.c_str());
    GFile* to = g_file_new_for_path(targetBytes.c_str());
    GCancellable* cancellable = g_cancellable_new();
    CopyContext ctx{&progress, cancellable};
    int flags = G_FILE_COPY_ALL_METADATA;
    if (overwrite)
        flags |= G_FILE_COPY_OVERWRITE;
    GError* err = nullptr;
    const bool ok =
        g_file_copy(from, to, GFileCopyFlags(flags), cancellable, OnCopyProgress, &ctx, &err) != 0;
    // Has to be read before TakeError frees err. This error means the target belongs to somebody
    // else, even if it appeared after the check above, so the cleanup must leave it alone.
    const bool exists = err && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_EXISTS);
    if (!ok)
        SetError(error, TakeError(err));
    if (!ok && !targetExisted && !exists && EntryExists(targetBytes)) {
        // What a stopped or failed copy began is no file anybody asked for.
        unlink(targetBytes.c_str());
    }
    g_object_unref(cancellable);
    g_object_unref(to);
    g_object_unref(from);
    return ok;
}

bool DeleteFileNow(const wxString& path, wxString* error)
{
    GFile* file = g_file_new_for_path(PathToBytes(path).c_str());
    GError* err = nullptr;
    // A link is deleted itself, not what it points to.
    const bool ok = g_file_delete(file, nullptr, &err) != 0;
    if (!ok)
        SetError(error, TakeError(err));
    g_object_unref(file);
    return ok;
}

bool DeleteDirectoryTree(const wxString& path, wxString* error)
{
    FileInfo info;
    // Links are not followed here, so a link to a folder is refused and the folder behind it keeps
    // its contents.
    if (!GetFileInfo(path, info, false) || !info.IsDirectory()) {
        SetError(error, wxString::Format(_("%s is not a folder"), path));
        return false;
    }
    wxArrayString files;
    wxArrayString folders;
    {
        // The enclosing block closes the folder before the removal starts.
        wxDir dir(path);
        if (!dir.IsOpened()) {
            SetError(error, wxString::FromUTF8(std::strerror(errno)));
            return false;
        }
        wxDirTraverserDelete traverser(files, folders);
        dir.Traverse(traverser, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
    }
    for (const wxString& file : files) {
        if (unlink(PathToBytes(file).c_str()) != 0) {
            SetError(error, file + ": " + wxString::FromUTF8(std::strerror(errno)));
            return false;
        }
    }
    // The traverser reports a folder before what is inside it, so the list runs "a", "a/b". Going
    // backwards removes "a/b" first, which rmdir needs because it takes only empty folders.
    for (size_t i = folders.size(); i-- > 0;) {
        if (rmdir(PathToBytes(folders[i]).c_str()) != 0) {
            SetError(error, folders[i] + ": " + wxString::FromUTF8(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

bool IsOnRemovableDrive(const wxString& path, const wxString& sysfsRoot)
{
    struct stat st;
    if (path.empty() || stat(PathToBytes(path).c_str(), &st) != 0)
        return false;
    const std::string device = PathToBytes(sysfsRoot) + "/dev/block/" + std::to_string(major(st.st_dev)) +
                               ":" + std::to_string(minor(st.st_dev));
    // A whole disk has its own "removable" file, a partition does not. The device entry is a link
    // into the device tree, where a partition's folder lies inside its disk's, so ".." leads from
    // sda1 to sda.
    for (const char* flag : {"/removable", "/../removable"}) {
        std::ifstream in(device + flag);
        char c = 0;
        if (in.get(c))
            return c == '1';
    }
    // Devices without such a flag, for example the one behind a tmpfs, count as not removable.
    return false;
}
