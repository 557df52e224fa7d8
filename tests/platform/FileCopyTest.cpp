#include "platform/FileCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileInfo.h"
#include "platform/TempDir.h"

namespace {

std::string ReadAll(int fd)
{
    std::string out;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    return out;
}

}  // namespace

// Within one file system the kernel copies; into /dev/shm (another one, where there is one) the
// buffer does. Either way: the bytes asked for, from the offset, and the source's own position
// left alone; a count beyond the end gives what there is.
TEST(FileCopy, CopiesFromAnOffsetOrThePositionOnAnyFileSystem)
{
    std::string content(150000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 31 + i / 257);
    const std::string dir = PathToBytes(GetPrivateTempDir());
    std::vector<std::string> targets = {dir + "/copy-target-XXXXXX"};
    if (access("/dev/shm", W_OK) == 0) targets.push_back("/dev/shm/qm-copy-XXXXXX");

    std::string sourceName = dir + "/copy-source-XXXXXX";
    const int in = mkstemp(sourceName.data());
    ASSERT_GE(in, 0);
    ASSERT_EQ(write(in, content.data(), content.size()), ssize_t(content.size()));
    for (std::string name : targets) {
        SCOPED_TRACE(name);
        const int out = mkstemp(name.data());
        ASSERT_GE(out, 0);

        ASSERT_EQ(lseek(in, 10, SEEK_SET), 10);
        int64_t offset = 70000;
        EXPECT_EQ(CopyFileBytes(in, &offset, out, 50000), 50000);
        EXPECT_EQ(offset, 120000);
        EXPECT_EQ(lseek(in, 0, SEEK_CUR), 10);
        // Past the end: what there is.
        EXPECT_EQ(CopyFileBytes(in, &offset, out, 50000), 30000);
        // From the position, to the end.
        EXPECT_EQ(CopyFileBytes(in, nullptr, out, -1), int64_t(content.size()) - 10);
        EXPECT_EQ(ReadAll(out), content.substr(70000) + content.substr(10));

        EXPECT_EQ(CopyFileBytes(-1, nullptr, out, 10), -1);
        close(out);
        unlink(name.c_str());
    }
    close(in);
    unlink(sourceName.c_str());
}
