// Walks folders the way a search builds its file list and prints what it found and how long the
// walk took: "files=N bytes=N folders=N ms=N".
#include <chrono>
#include <cstdio>
#include <cstring>

#include <wx/init.h>
#include <wx/string.h>

#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileFilter.h"

int main(int argc, char** argv)
{
    // The toolkit stays up for as long as this object lives. It is declared before the toolkit
    // objects below, so they are destroyed before it.
    wxInitializer init;
    if (!init.IsOk()) {
        std::fprintf(stderr, "walk_files: the toolkit could not start\n");
        return 2;
    }
    wxString masks = wxT("*.*");
    bool recurse = true;
    int first = 1;
    // The first word without a leading "-" ends the options. For "-m *.cpp -n src", first goes
    // from 1 past the mask to 3, then stops at 4, the folder. A "-m" with no word after it falls
    // through to the usage text.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-m") == 0 && first + 1 < argc)
            masks = wxString::FromUTF8(argv[++first]);
        else if (std::strcmp(argv[first], "-n") == 0)
            recurse = false;
        else {
            std::fprintf(stderr, "usage: walk_files [-m MASKS] [-n] FOLDER...\n");
            return 2;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: walk_files [-m MASKS] [-n] FOLDER...\n");
        return 2;
    }

    CFileArray files;
    // A steady clock keeps a change of the system time out of the figure. Starting the toolkit and
    // reading the arguments are not timed, while building the walker is.
    const auto start = std::chrono::steady_clock::now();
    CDirFileDataTraverser walker(&files, masks, CFileFilter(), recurse, nullptr, nullptr);
    for (int i = first; i < argc; ++i)
        walker.Traverse(wxString::FromUTF8(argv[i]));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("files=%zu bytes=%llu folders=%llu ms=%lld\n", files.GetCount(),
                static_cast<unsigned long long>(walker.GetTotalSize()),
                static_cast<unsigned long long>(walker.GetDirCount()), static_cast<long long>(ms));
    return 0;
}
