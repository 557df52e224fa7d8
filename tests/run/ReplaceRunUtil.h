/*
 * Runs a replace over a list of files on the calling thread and lets a test check what came of it.
 * RunReplace joins a reporter, a run and the caller's prompts; the window's calls and the counters
 * end in ReplaceResult, while the questions asked stay in the prompts object, so both can be read
 * once the run is over. The tree, shell and raw file helpers look at the disk through the C
 * library, so a test does not depend on the program's own file code to judge the program's output.
 */
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/defs.h>

#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "platform/FileInfo.h"

// Answers the run's questions from a script. Every question is recorded as "<kind>:<file name>";
// a question the script does not expect fails the test.
class ScriptedPrompts : public IRunPrompts {
public:
    // kind: "confirm", "file", "readonly", "binary", "prepend", "append"; the answer is the
    // wxID_* (confirm, prepend, append) or wxYES/wxNO/wxCANCEL.
    using Answer = std::function<int(const wxString& kind, const wxString& text)>;
    explicit ScriptedPrompts(Answer answer = nullptr) : m_answer(std::move(answer)) {}

    int ConfirmHit(const wxString& fileRow, const wxString&, const wxString&) override
    {
        return Take("confirm", fileRow);
    }
    int AskYesNoCancel(QuestionKind kind, const wxString& text) override
    {
        // Two kinds are tested by name; a kind other than PerFile and ReadOnly is recorded as
        // "binary".
        return Take(kind == PerFile ? "file" : kind == ReadOnly ? "readonly" : "binary", text);
    }
    int AskAll(AllKind kind, const wxString& text) override { return Take(kind == Prepend ? "prepend" : "append", text); }
    bool ErrorBox(const wxString& text) override
    {
        asked.push_back("error");
        // The text goes to errorTexts and not to texts, so asked[i] and texts[i] belong together
        // only until the first error box.
        errorTexts.push_back(text);
        return cancelErrorBox;
    }
    void BeginBusy(bool) override {}
    void EndBusy() override {}

    std::vector<wxString> asked;
    std::vector<wxString> texts;
    std::vector<wxString> errorTexts;
    bool cancelErrorBox = false;

private:
    int Take(const wxString& kind, const wxString& text)
    {
        asked.push_back(kind);
        texts.push_back(text);
        if (!m_answer) {
            ADD_FAILURE() << "unexpected question " << kind << ": " << text;
            // Cancel has two values in wxWidgets, and each question understands one of them: the
            // yes/no/cancel kinds get wxCANCEL, the others wxID_CANCEL.
            return kind == "file" || kind == "readonly" || kind == "binary" ? wxCANCEL : wxID_CANCEL;
        }
        return m_answer(kind, text);
    }
    Answer m_answer;
};

// Yes to every question.
inline int AnswerYes(const wxString& kind, const wxString&)
{
    if (kind == "confirm") return wxID_OK;
    if (kind == "prepend" || kind == "append") return wxID_YES;
    return wxYES;
}

// One object serves one run: the gui reports a failure for a call after EndRun. It also remembers
// the thread it was built on, so build it on the thread that calls RunReplace.
struct ReplaceResult {
    RecordingGui gui;
    FakeHost host;
    int64_t filesReplaced = 0;
    int64_t replacements = 0;
};

// A replace run as the main window makes it, on this thread.
inline void RunReplace(CFileArray& files, const std::vector<CStringPair*>& pairs, const CSearchOptions& options,
                       IRunPrompts* prompts, ReplaceResult& result, CRunReporter* sharedReporter = nullptr)
{
    CRunReporter localReporter;
    // A shared reporter is given the addresses of this call's result, options and prompts and has
    // them still after the return, so those must live until it is set up again.
    CRunReporter& reporter = sharedReporter ? *sharedReporter : localReporter;
    reporter.SetInterface(&result.gui);
    reporter.SetOptions(&options);
    reporter.SetPrompts(prompts);
    reporter.SetHost(&result.host);
    reporter.ResetBackupRoot();
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun run(&files);
    run.SetReporter(&reporter);
    run.options = options;
    for (CStringPair* p : pairs) run.AddPair(p);
    run.Run(true);
    reporter.End();
    // Copied out here because the run and its counters end with this function.
    result.filesReplaced = run.GetFilesReplaced();
    result.replacements = run.GetTotalReplacements();
}

inline std::unique_ptr<CStringPair> MakeReplacePair(const wxString& search, const wxString& replace,
                                                    int operation = 0)
{
    auto pair = MakePair(search);
    pair->replaceText = replace;
    pair->operation = operation;
    return pair;
}

// Every entry below folder (raw names, relative, sorted), "/" after folders.
inline std::set<std::string> TreeEntries(const std::string& folder, const std::string& prefix = std::string())
{
    std::set<std::string> out;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty set, the same as an empty folder.
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const std::string full = folder + "/" + name;
        // lstat does not follow links, so a link to a folder is listed by its name without "/" and
        // is not entered; a link back to a parent cannot make the recursion endless.
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out.insert(prefix + name + "/");
            for (const std::string& inner : TreeEntries(full, prefix + name + "/")) out.insert(inner);
        } else {
            out.insert(prefix + name);
        }
    }
    closedir(dir);
    return out;
}

// The output of a shell command, with "<exit N>" appended when it fails.
inline std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "<popen failed>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // The number is the status as pclose returns it, not the bare exit code: on Linux a command
    // that ends with 1 gives "<exit 256>".
    if (status != 0) out += "<exit " + std::to_string(status) + ">";
    return out;
}

inline std::string ReadRaw(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // Differs from the empty string that an empty file gives, so a test can tell the two apart.
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

inline void WriteRaw(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE leaves only this function, so the calling test goes on; it also needs the return
    // type to be void.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
