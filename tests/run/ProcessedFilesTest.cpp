// The files a run processed, known by identity: the first name claimed keeps an identity, however
// many identities the run claims and however alike they are.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "run/ProcessedFiles.h"

namespace {

TEST(ProcessedFiles, TheFirstNameKeepsEachIdentityWhateverTheirNumber)
{
    // Identities that differ in the device only, in the inode only, and neighbours of both;
    // far more than the list the run began with, so the table grows while it is claimed.
    std::vector<CProcessedFiles::Identity> ids;
    for (uint64_t dev : {uint64_t(0), uint64_t(1), uint64_t(0x803), uint64_t(1) << 40})
        for (uint64_t ino = 0; ino < 5000; ++ino)
            ids.push_back({dev, ino * (dev == 1 ? 4096 : 1)});
    std::vector<std::unique_ptr<CFileData>> first, second;
    for (size_t i = 0; i < ids.size(); ++i) {
        first.push_back(std::make_unique<CFileData>());
        second.push_back(std::make_unique<CFileData>());
    }
    for (const size_t listed : {size_t(0), size_t(3), ids.size()}) {
        SCOPED_TRACE(listed);
        CFileDataArray list;
        for (size_t i = 0; i < listed; ++i)
            list.Add(first[i].get());
        CProcessedFiles processed;
        processed.Begin(list);
        for (size_t i = 0; i < ids.size(); ++i)
            ASSERT_EQ(processed.Claim(first[i].get(), ids[i]), nullptr) << i;
        for (size_t i = 0; i < ids.size(); ++i) {
            // The same record again is no second name; another record is.
            EXPECT_EQ(processed.Claim(first[i].get(), ids[i]), nullptr) << i;
            EXPECT_EQ(processed.Claim(second[i].get(), ids[i]), first[i].get()) << i;
        }
        // A new run forgets them.
        processed.Begin(list);
        EXPECT_EQ(processed.Claim(second[7].get(), ids[7]), nullptr);
        EXPECT_EQ(processed.Claim(first[7].get(), ids[7]), second[7].get());
        list.Clear();
    }
}

} // namespace
