/*
 * Checks that GetProgramDir returns an existing folder, the one holding the test_platform binary.
 */
#include "platform/ProgramDir.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

TEST(ProgramDir, IsTheFolderOfTheRunningBinary)
{
    const wxString dir = GetProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(wxFileName::DirExists(dir));
    EXPECT_TRUE(wxFileName::FileExists(dir + "/test_platform"));
}
