/*
 * Gives a gtest case its own directory under the system temp path and moves the process into it,
 * so relative paths resolve inside m_root. SetUp saves what TearDown restores, and tests fill the
 * tree through MakeFile.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <wx/string.h>

// A fresh folder tree that is also the working folder while a test runs; PATH and the working folder
// are given back afterwards.
class PathHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_savedCwd = fs::current_path();
        if (const char* path = getenv("PATH"))
            m_savedPath = path;
        std::string pattern = (fs::temp_directory_path() / "qm-paths-XXXXXX").string();
        // mkdtemp overwrites the six X in place, so pattern must be writable and holds the real
        // name afterwards.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        // With symlinks resolved, m_root matches what current_path reports.
        m_root = fs::canonical(pattern);
        fs::current_path(m_root);
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_savedCwd);
        setenv("PATH", m_savedPath.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::filesystem::path MakeFile(const std::string& relative, const std::string& content = "x",
                                   bool executable = false)
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the content is written
        // before the mode changes.
        std::ofstream(file) << content;
        if (executable)
            std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

    wxString Root() const { return wxString(m_root.string()); }

    std::filesystem::path m_root;

private:
    std::filesystem::path m_savedCwd;
    std::string m_savedPath;
};
