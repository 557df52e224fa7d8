#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"

namespace {

const wxString root = "/r";

// t <= 0 gives an invalid time.
wxDateTime At(int t)
{
    return t > 0 ? wxDateTime(time_t(1600000000 + t * 1000)) : wxDateTime();
}

CFileData* Record(const char* relative, bool dir, uint64_t size, int written, int accessed, int created)
{
    auto* f = new CFileData;
    f->path = root + relative;
    f->rootLength = int(root.length());
    f->namePosition = f->path.Find('/', true);
    f->isDirectory = dir;
    f->attributes = dir ? uint32_t(FileAttrDirectory) : 0u;
    f->size = size;
    f->lastWriteTime = At(written);
    f->lastAccessTime = At(accessed);
    f->creationTime = At(created);
    return f;
}

// The walk order: each record is named by a letter.
struct Fixture {
    CFileArray files;
    Fixture()
    {
        files.Add(Record("/x.txt", false, 10, 3, 2, 0));     // A
        files.Add(Record("/a/y.txt", false, 20, 1, 5, 1));   // B
        files.Add(Record("/a/b/z.txt", false, 20, 2, 4, 2)); // C
        files.Add(Record("/a-b/w.TXT", false, 5, 0, 1, 3));  // D
        files.Add(Record("/sub", true, 0, 5, 3, 4));         // E
        files.Add(Record("/a/README", false, 7, 4, 6, 0));   // F
        files.Add(Record("/c.d/notes", false, 10, 6, 0, 5)); // G: the dot is the folder's
    }
    std::string Letters() const
    {
        static const char* const paths[] = {"/x.txt", "/a/y.txt",  "/a/b/z.txt", "/a-b/w.TXT",
                                            "/sub",   "/a/README", "/c.d/notes"};
        std::string s;
        for (size_t i = 0; i < files.GetCount(); ++i)
            for (int k = 0; k < 7; ++k)
                if (files[i]->GetRelativePath() == paths[k])
                    s += char('A' + k);
        return s;
    }
};

TEST(FileSort, EveryKeyInBothDirections)
{
    struct Case {
        int key;
        bool ascending;
        const char* order;
    };
    const Case cases[] = {
        // Name: the folder comes first; equal names would tie.
        {0, true, "EGFDABC"},
        {0, false, "ECBADFG"},
        // Extension: names without one first (ascending); ties fall back to the path.
        {1, true, "EFGABCD"},
        {1, false, "EABCDFG"},
        // Last write: an invalid time is the earliest.
        {2, true, "EDBCAFG"},
        {2, false, "EGFACBD"},
        // Size: equal sizes in two folders ordered by ascending path in both directions.
        {3, true, "EDFAGBC"},
        {3, false, "EBCAGFD"},
        // Path: a folder's own files before its subfolders', '/' before '-'; descending is the
        // exact reverse, directories last.
        {4, true, "EAFBCDG"},
        {4, false, "GDCBFAE"},
        // No key: the tie-break order.
        {5, true, "EAFBCDG"},
        {5, false, "EAFBCDG"},
        {6, true, "EAFBCDG"},
        {6, false, "EAFBCDG"},
        {7, true, "EGDACBF"},
        {7, false, "EFBCADG"},
        {8, true, "EAFBCDG"},
        {8, false, "EGDCBAF"},
        // Unknown keys keep the walk order.
        {9, true, "ABCDEFG"},
        {9, false, "ABCDEFG"},
        {-1, true, "ABCDEFG"},
        {-1, false, "ABCDEFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.ascending ? " asc" : " desc"));
        Fixture f;
        EXPECT_EQ(SortFileArray(f.files, c.key, c.ascending), GetSortFunction(c.key, c.ascending) != nullptr);
        EXPECT_EQ(f.Letters(), c.order);
    }
}

TEST(FileSort, ComparatorsAreConsistentStrictOrders)
{
    Fixture f;
    for (int key = 0; key <= 8; ++key) {
        for (const bool ascending : {true, false}) {
            const FileDataCompare compare = GetSortFunction(key, ascending);
            ASSERT_NE(compare, nullptr);
            for (size_t i = 0; i < f.files.GetCount(); ++i) {
                EXPECT_EQ(compare(f.files[i], f.files[i]), 0);
                for (size_t j = 0; j < f.files.GetCount(); ++j) {
                    const int ij = compare(f.files[i], f.files[j]);
                    const int ji = compare(f.files[j], f.files[i]);
                    EXPECT_EQ((ij < 0), (ji > 0)) << "key " << key << " " << i << "," << j;
                }
            }
        }
    }
}

TEST(FileSort, PathSeparatorSortsBeforeEveryOtherCharacter)
{
    // Plain byte order would put ' ', '-', '.' and digits before '/'.
    const char* const ordered[] = {"/z.txt",     "/a/z.txt",  "/a/b/z.txt", "/a b/z.txt", "/a-b/z.txt",
                                   "/a.b/z.txt", "/a0/z.txt", "/A_/z.txt",  "/ab/z.txt"};
    CFileArray files;
    for (int i = 8; i >= 0; --i)
        files.Add(Record(ordered[i], false, 1, 1, 1, 1));
    ASSERT_TRUE(SortFileArray(files, 4, true));
    for (size_t i = 0; i < files.GetCount(); ++i)
        EXPECT_EQ(files[i]->GetRelativePath(), ordered[i]);
}

TEST(FileSort, CaseIsFoldedAndEqualNamesKeepTheirOrder)
{
    CFileArray files;
    files.Add(Record("/b/Same.txt", false, 1, 1, 1, 1));
    files.Add(Record("/a/same.TXT", false, 1, 1, 1, 1));
    files.Add(Record("/B/_first", false, 1, 1, 1, 1));
    ASSERT_TRUE(SortFileArray(files, 0, true));
    EXPECT_EQ(files[0]->GetRelativePath(), "/B/_first");
    // Key 0 has no tie-break: equal names stay in the order they came in.
    EXPECT_EQ(files[1]->GetRelativePath(), "/b/Same.txt");
    EXPECT_EQ(files[2]->GetRelativePath(), "/a/same.TXT");
    EXPECT_EQ(ComparePath(files[1], files[2]), 1);
}

// The name order is the key's comparison's, whatever the names: folded case beyond ASCII,
// names equal but for case, paths without a folder, folders, null slots.
TEST(FileSort, TheNameOrderIsTheComparisonsOrder)
{
    const char* const names[] = {"b.txt", "B.TXT", "\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", "a", "A", "_x", "zz",
                                 "z",     "ab",    "a b",               "\xce\xa3\xce\xb1", "\xcf\x83\xce\x91", "10", "9"};
    // Three rounds take one thread; a thousand and more take several, in parts then merged.
    for (const int rounds : {3, 1300})
    for (bool ascending : {true, false}) {
        CFileArray fast;
        std::vector<CFileData*> slow;
        int serial = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const char* name : names) {
                const wxString relative = wxString::Format("/d%d/", serial % 4) + wxString::FromUTF8(name);
                CFileData* record = Record(relative.utf8_str(), serial % 7 == 0, 1, 1, 1, 1);
                if (serial % 11 == 0)
                    record->path = wxString::FromUTF8(name);
                fast.Add(record);
                slow.push_back(record);
                ++serial;
            }
            fast.Add(nullptr);
            slow.push_back(nullptr);
        }
        const FileDataCompare compare = GetSortFunction(0, ascending);
        std::stable_sort(slow.begin(), slow.end(), [compare](const CFileData* a, const CFileData* b) {
            if (!a || !b)
                return a && !b;
            return compare(a, b) < 0;
        });
        ASSERT_TRUE(SortFileArray(fast, 0, ascending));
        ASSERT_EQ(fast.GetCount(), slow.size());
        for (size_t i = 0; i < slow.size(); ++i)
            ASSERT_EQ(fast[i], slow[i]) << i;
    }
}

TEST(FileSort, NullSlotsGoLast)
{
    CFileArray files;
    files.Add(nullptr);
    files.Add(Record("/b", false, 1, 1, 1, 1));
    files.Add(nullptr);
    files.Add(Record("/a", false, 1, 1, 1, 1));
    ASSERT_TRUE(SortFileArray(files, 4, true));
    EXPECT_EQ(files[0]->GetRelativePath(), "/a");
    EXPECT_EQ(files[1]->GetRelativePath(), "/b");
    EXPECT_EQ(files[2], nullptr);
    EXPECT_EQ(files[3], nullptr);
}

} // namespace
