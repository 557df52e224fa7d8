#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "platform/FileInfo.h"

namespace {

namespace fs = std::filesystem;

using HitSet = std::set<std::pair<std::string, long long>>;

// Files the program and grep read alike: no byte-order mark of UTF-16 or UTF-32, no byte below
// 9 in the first 1024 bytes (which would make it binary for the program).
bool ReadAlike(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[1024];
    in.read(head, sizeof head);
    const std::streamsize n = in.gcount();
    if (n >= 2 && ((uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE) ||
                   (uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF)))
        return false;
    for (std::streamsize i = 0; i < n; ++i)
        if (uint8_t(head[i]) < 9) return false;
    return true;
}

HitSet GrepHits(const std::string& root, const std::string& search, const std::set<std::string>& listed)
{
    HitSet hits;
    const std::string command = "LC_ALL=C grep -rnFa --exclude='*.gz' -e '" + search + "' '" + root + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return hits;
    std::string line;
    char buf[65536];
    while (fgets(buf, sizeof buf, pipe)) {
        line += buf;
        if (line.empty() || line.back() != '\n') {
            if (!feof(pipe)) continue;
        }
        // path:number:text, where path is one of the listed files.
        for (size_t colon = line.find(':'); colon != std::string::npos; colon = line.find(':', colon + 1)) {
            const std::string path = line.substr(0, colon);
            if (!listed.count(path)) continue;
            const size_t end = line.find(':', colon + 1);
            if (end == std::string::npos) break;
            hits.insert({path, std::stoll(line.substr(colon + 1, end - colon - 1))});
            break;
        }
        line.clear();
    }
    pclose(pipe);
    return hits;
}

TEST(GrepReference, LiteralSearchOfARealTreeMatchesGrep)
{
    const fs::path source = "/usr/share/doc";
    if (!fs::is_directory(source) || std::system("command -v grep >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no documentation tree or no grep";

    TempFolder dir;
    const fs::path root = PathToBytes(dir.Path());
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(source)) packages.push_back(entry.path());
    std::sort(packages.begin(), packages.end());
    for (size_t i = 0; i < packages.size(); i += 11) {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(packages[i], ec))) continue;
        fs::copy(packages[i], root / packages[i].filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    }

    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(it->path(), ec);
        if (!fs::is_regular_file(status) || it->path().extension() == ".gz") continue;
        if (ReadAlike(it->path())) paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_GT(paths.size(), 20u);
    const std::set<std::string> listed(paths.begin(), paths.end());

    CFileArray files;
    for (const std::string& p : paths) {
        FileInfo info;
        ASSERT_TRUE(GetFileInfo(PathFromBytes(p), info));
        files.Add(new CFileData(PathFromBytes(p), info));
    }

    for (const char* search : {"the", "License", "Copyright", "GNU", "http://", "in "}) {
        SCOPED_TRACE(search);
        CSearchOptions options;
        options.showStatistics = false;
        auto pair = MakePair(search);
        RecordingGui gui;
        RunSearchDirect(files, {pair.get()}, options, gui);
        HitSet ours;
        for (const GuiCall* hit : gui.HitRows()) ours.insert({PathToBytes(hit->record.path), hit->record.line});
        const HitSet theirs = GrepHits(root.string(), search, listed);
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
        if (ours != theirs) {
            int shown = 0;
            for (const auto& h : theirs)
                if (!ours.count(h) && shown++ < 5) ADD_FAILURE() << "missed " << h.first << ":" << h.second;
            for (const auto& h : ours)
                if (!theirs.count(h) && shown++ < 10) ADD_FAILURE() << "extra " << h.first << ":" << h.second;
        }
    }
}

}  // namespace
