#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "platform/FileInfo.h"

namespace {

using HitSet = std::set<std::pair<std::string, long long>>;

// A tree of text made from a fixed seed, so every machine searches the same bytes: words that
// match and nearly match the searches, non-ASCII text in UTF-8 and in a legacy 8-bit code page,
// CR LF and lone CR, tabs and form feeds; text files with NUL and other control bytes after their
// first 1024 bytes (still text for the program), and binary files with them at the start, whose
// lines grep prints with their NUL bytes (the program reports such files by offset, so they are
// not compared). File names hold blanks, colons, a line feed, UTF-8 and a byte that is not UTF-8.
class SampleTree {
public:
    explicit SampleTree(const std::string& root) : m_root(root), m_random(20261218u) {}

    void Build()
    {
        const std::vector<std::string> folders = {"", "/docs", "/docs/deep", "/docs/deep/er", "/a b",
                                                  "/colon:dir", "/\xc3\xbcml\xc3\xa4ut", "/latin\xe9"};
        for (const std::string& folder : folders)
            if (!folder.empty()) mkdir((m_root + folder).c_str(), 0755);
        const std::vector<std::string> names = {"notes.txt", "README", "a b.txt", "colon:name:1.txt",
                                                "new\nline", "\xc3\xa9t\xc3\xa9.md", "bad\xff" "byte", "x.c",
                                                "Makefile", ".hidden", "copyright", "changelog"};
        int serial = 0;
        for (const std::string& folder : folders) {
            for (const std::string& name : names) {
                if (Below(3) == 0) continue;
                const std::string path = m_root + folder + "/" + name;
                const size_t size = Below(5) == 0 ? Below(40) : 200 + Below(9000);
                Write(path, Text(size, ++serial % 4 == 0));
                m_text.push_back(path);
            }
            const std::string binary = m_root + folder + "/blob" + std::to_string(serial) + ".bin";
            Write(binary, Binary(300 + Below(3000)));
        }
        // The edges: empty, one line without a line end, a mark of UTF-8, only CR LF, and a file
        // of many blocks.
        for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
                 {"/empty", ""},
                 {"/no-line-end", "the end in sight"},
                 {"/marked.txt", "\xef\xbb\xbfthe first line\nGNU in the second\n"},
                 {"/crlf.txt", "the\r\nLicense\r\n\r\nin the end\r\n"},
                 {"/big.txt", Text(300000, true)}}) {
            Write(m_root + name, bytes);
            m_text.push_back(m_root + name);
        }
    }

    // The files the program reads as text, as grep does.
    const std::vector<std::string>& TextFiles() const { return m_text; }

private:
    size_t Below(size_t n) { return size_t(m_random() % n); }

    std::string Pick(const std::vector<std::string>& from) { return from[Below(from.size())]; }

    std::string Text(size_t size, bool controls)
    {
        static const std::vector<std::string> words = {
            "the",      "The",      "THE",      "then",   "other",  "th",        "e",          "License",
            "LICENSE",  "license",  "Licen",    "se",     "Copyright", "copyright", "(C)",     "GNU",
            "GNUs",     "gnu",      "G",        "NU",     "http://", "https://", "http:/",     "http",
            "//",       "in",       "in ",      "inside", "within", "win",       "word",       "lorem",
            "na\xc3\xafve", "Gr\xc3\xbc\xc3\x9f" "e", "\xe6\x97\xa5\xe6\x9c\xac", "\xce\xb6", "\xe9t\xe9",
            "\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9",
            "\xe2\x80\x94", "\xa0", "\xff"};
        static const std::vector<std::string> gaps = {" ", " ", " ", "  ", "\n", "\n", "\n", "\r\n",
                                                      "\r", "\t", ", ", ".", "\f", ": ", "\n\n"};
        static const std::vector<std::string> late = {std::string("\0", 1),       "\x01\x02",
                                                      std::string("\0in \0", 5),   std::string("the\0the", 7),
                                                      "\x08",                      std::string("GNU\0", 4)};
        std::string out;
        while (out.size() < size) {
            out += Pick(words);
            out += (controls && out.size() > 1024 && Below(8) == 0) ? Pick(late) : Pick(gaps);
        }
        return out;
    }

    std::string Binary(size_t size)
    {
        std::string out = std::string("\0\x01\x02the", 6);
        while (out.size() < size) {
            const size_t kind = Below(4);
            if (kind == 0) {
                out += char(m_random() & 0xFF);
            } else if (kind == 1) {
                out += Pick({"the", "License", "GNU", "http://", "in ", "Copyright"});
            } else {
                out += Pick({std::string("\0", 1), "\n", " ", std::string("\0the\0", 5), "\r"});
            }
        }
        return out;
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }

    std::string m_root;
    std::mt19937 m_random;  // its output sequence is fixed by the standard
    std::vector<std::string> m_text;
};

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// grep's (file, line) hits in the listed files. Its output is read as bytes: each file name ends
// with a NUL (-Z), the line number with ":", the line (which may hold NUL bytes) with a line feed.
HitSet GrepHits(const std::string& root, const std::string& search, const std::set<std::string>& listed)
{
    HitSet hits;
    const std::string command = "LC_ALL=C grep -rnFaZ -e " + Quoted(search) + " -- " + Quoted(root);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "grep did not start";
        return hits;
    }
    std::string out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    for (size_t at = 0; at < out.size();) {
        const size_t nul = out.find('\0', at);
        const size_t colon = nul == std::string::npos ? nul : out.find(':', nul + 1);
        if (colon == std::string::npos) {
            ADD_FAILURE() << "unexpected grep output at byte " << at;
            break;
        }
        const std::string path = out.substr(at, nul - at);
        const std::string number = out.substr(nul + 1, colon - nul - 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            ADD_FAILURE() << "no line number after " << path;
            break;
        }
        if (listed.count(path)) hits.insert({path, std::stoll(number)});
        const size_t end = out.find('\n', colon + 1);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return hits;
}

TEST(GrepReference, LiteralSearchOfAGeneratedTreeMatchesGrep)
{
    if (std::system("command -v grep >/dev/null 2>&1") != 0) GTEST_SKIP() << "no grep";

    TempFolder dir;
    const std::string root = PathToBytes(dir.Path());
    SampleTree tree(root);
    tree.Build();
    if (::testing::Test::HasFatalFailure()) return;

    std::vector<std::string> paths = tree.TextFiles();
    std::sort(paths.begin(), paths.end());
    ASSERT_GT(paths.size(), 40u);
    const std::set<std::string> listed(paths.begin(), paths.end());

    CFileArray files;
    for (const std::string& p : paths) {
        FileInfo info;
        ASSERT_TRUE(GetFileInfo(PathFromBytes(p), info)) << p;
        files.Add(new CFileData(PathFromBytes(p), info));
    }

    // The default block size, and a small one that puts many block boundaries in every file.
    for (const int32_t bufferSize : {CSearchOptions().bufferSize, 4096}) {
        for (const char* search :
             {"the", "License", "Copyright", "GNU", "http://", "in ", "e", "\xc3\xa9t\xc3\xa9"}) {
            SCOPED_TRACE(std::string(search) + ", block " + std::to_string(bufferSize));
            CSearchOptions options;
            options.showStatistics = false;
            options.bufferSize = bufferSize;
            auto pair = MakePair(wxString::FromUTF8(search));
            RecordingGui gui;
            RunSearchDirect(files, {pair.get()}, options, gui);
            HitSet ours;
            for (const GuiCall* hit : gui.HitRows())
                ours.insert({PathToBytes(hit->record.path), hit->record.line});
            const HitSet theirs = GrepHits(root, search, listed);
            EXPECT_GT(theirs.size(), 10u);
            EXPECT_EQ(ours.size(), theirs.size());
            if (ours != theirs) {
                int shown = 0;
                for (const auto& h : theirs)
                    if (!ours.count(h) && shown++ < 5)
                        ADD_FAILURE() << "missed " << h.first << ":" << h.second;
                for (const auto& h : ours)
                    if (!theirs.count(h) && shown++ < 10)
                        ADD_FAILURE() << "extra " << h.first << ":" << h.second;
            }
        }
    }
}

// The binary files are in the tree for grep alone: their lines (with NUL bytes) come between the
// hits of the text files in grep's output, and must not hide any of them.
TEST(GrepReference, LinesWithNulBytesDoNotHideTheNextHit)
{
    if (std::system("command -v grep >/dev/null 2>&1") != 0) GTEST_SKIP() << "no grep";
    TempFolder dir;
    const std::string root = PathToBytes(dir.Path());
    FILE* f = std::fopen((root + "/a").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes = std::string("the\0one\nthe two\nnone\nx\0the\0three\n", 33);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen((root + "/b:2:c").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("the\n", f);
    std::fclose(f);
    const HitSet hits = GrepHits(root, "the", {root + "/a", root + "/b:2:c"});
    EXPECT_EQ(hits, HitSet({{root + "/a", 1}, {root + "/a", 2}, {root + "/a", 4}, {root + "/b:2:c", 1}}));
}

}  // namespace
