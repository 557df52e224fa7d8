// The folder shared by a list of paths, which the file operation preview cuts from every row.
#include "dialogs/CommonPathPrefix.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

wxArrayString Paths(std::initializer_list<const char*> paths)
{
    wxArrayString list;
    for (const char* path : paths)
        list.Add(wxString::FromUTF8(path));
    return list;
}

} // namespace

TEST(CommonPathPrefix, TableOfPathLists)
{
    struct Case {
        std::initializer_list<const char*> paths;
        const char* prefix;
    } cases[] = {
        {{}, ""},
        {{"/home/dana/notes.txt"}, "/home/dana/"},
        {{"/home/dana/a.txt", "/home/dana/b.txt", "/home/dana/c.txt"}, "/home/dana/"},
        // A folder and its subfolder, in either order: the outer folder.
        {{"/home/dana/a.txt", "/home/dana/sub/b.txt"}, "/home/dana/"},
        {{"/home/dana/sub/b.txt", "/home/dana/a.txt", "/home/dana/sub/deeper/c.txt"}, "/home/dana/"},
        // Sibling folders share no folder of the list.
        {{"/home/dana/one/a.txt", "/home/dana/two/b.txt"}, ""},
        // Names are compared with case, as Linux tells them apart.
        {{"/home/dana/Docs/a.txt", "/home/dana/docs/b.txt"}, ""},
        {{"/home/dana/docs/a.txt", "/home/dana/Docs/sub/b.txt"}, ""},
        // A folder whose name begins with another folder's name is not inside it.
        {{"/home/ab/x.txt", "/home/a/y.txt"}, ""},
        {{"/home/a/y.txt", "/home/ab/x.txt"}, ""},
        // Files in the root.
        {{"/a.txt", "/b.txt"}, "/"},
        {{"/etc/passwd", "/a.txt"}, "/"},
        // The chain is judged against the shortest folder met so far: a sibling that comes after the
        // outer folder lies inside it, one that comes before breaks the chain.
        {{"/a/b/x", "/a/y", "/a/c/z"}, "/a/"},
        {{"/a/b/x", "/a/c/z", "/a/y"}, ""},
        // Folders stand for themselves with their trailing "/" or a "." name.
        {{"/srv/site/", "/srv/site/index.html"}, "/srv/site/"},
        {{"/srv/site/.", "/srv/site/css/main.css"}, "/srv/site/"},
        // Taken as written: the prefix is cut from the text, so nothing is normalised.
        {{"/srv//site/a", "/srv//site/b"}, "/srv//site/"},
        {{"/srv//site/a", "/srv/site/b"}, ""},
        // A bare name lies in no folder: nothing can be cut from it.
        {{"notes.txt"}, ""},
        {{"notes.txt", "/home/dana/a.txt"}, ""},
        {{"/home/dana/a.txt", "notes.txt"}, ""},
        {{""}, ""},
        // Relative paths share their folder as well.
        {{"docs/a.txt", "docs/sub/b.txt"}, "docs/"},
        {{"/home/zo\xc3\xab/caf\xc3\xa9.txt", "/home/zo\xc3\xab/\xe6\x97\xa5\xe6\x9c\xac/b.txt"},
         "/home/zo\xc3\xab/"},
    };
    for (const Case& c : cases) {
        const wxArrayString paths = Paths(c.paths);
        const wxString prefix = CommonPathPrefix(paths);
        wxString shown;
        for (const wxString& path : paths)
            shown += path + " ";
        EXPECT_EQ(prefix.utf8_string(), c.prefix) << shown.utf8_string();
        // Whatever the result, it is cut from the front of every path.
        for (const wxString& path : paths)
            EXPECT_TRUE(path.StartsWith(prefix)) << path.utf8_string();
    }
}
