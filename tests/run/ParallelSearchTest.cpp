// A search scans its files on several threads and reports exactly what a search on one thread
// reports: the same calls on the window in the same order (rows, statuses, busy cursor), the same
// output file byte for byte and the same counts, for a table of jobs over a generated tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "PdfFixture.h"
#include "ReplaceRunUtil.h"
#include "RunRecorders.h"
#include "RunTestSupport.h"
#include "SearchRunTestUtil.h"
#include "filemodel/ArchiveData.h"
#include "filemodel/DirFileDataTraverser.h"
#include "filemodel/FileArray.h"
#include "run/ArchiveMembers.h"
#include "run/HitRows.h"

namespace {

constexpr int kThreads = 4;

struct PairSpec {
    PairSpec(const wxString& search, bool caseSensitive = true, bool wholeWord = false, bool pattern = false,
             const wxString& replace = wxString())
        : search(search), caseSensitive(caseSensitive), wholeWord(wholeWord), pattern(pattern),
          replace(replace)
    {
    }
    wxString search;
    bool caseSensitive;
    bool wholeWord;
    bool pattern;
    wxString replace;
};

struct Job {
    Job(const std::string& name, std::vector<PairSpec> pairs, std::function<void(CSearchOptions&)> setOptions,
        const wxString& masks = "*.*", bool oneThread = false)
        : name(name), pairs(std::move(pairs)), setOptions(std::move(setOptions)), masks(masks),
          oneThread(oneThread)
    {
    }
    std::string name;
    std::vector<PairSpec> pairs;
    std::function<void(CSearchOptions&)> setOptions;
    wxString masks;
    // The job needs the order across files: it runs on one thread whatever it is given.
    bool oneThread;
};

std::ostream& operator<<(std::ostream& out, const Job& job)
{
    return out << job.name;
}

// Everything a run showed and counted.
struct Outcome {
    std::vector<wxString> calls;
    std::vector<bool> busy;
    std::vector<int> events; // thread events: id and value, in order
    std::vector<wxString> eventTexts;
    std::string output;
    std::vector<int64_t> counts;
    int threads = 0;
    // What the problem sink was told, and whether a call came from a thread other than the run's.
    std::vector<wxString> problems;
    bool problemOffThread = false;
    // Hit rows a window took together (BatchingGui): calls, rows, the most in one call.
    int64_t batches = 0;
    int64_t batchedRows = 0;
    size_t largestBatch = 0;
};

// The tree every job searches: folders of text files of many shapes, files that are binary, in
// each text form, large, empty or unreadable, names reached twice, archives and a PDF.
class Tree {
public:
    Tree()
    {
        root = folder.Path().ToStdString() + "/tree";
        std::mt19937 random(20240537);
        const std::vector<std::string> words = {"needle", "Needle", "NEEDLE",     "needles", "haystack",
                                                "hay",    "stack",  "needle-eye", "42",      "1999",
                                                "the",    "a",      "pin",        "néedle",  "straw"};
        auto line = [&](int count) {
            std::string out;
            for (int w = 0; w < count; ++w) {
                if (w)
                    out += random() % 7 == 0 ? "  " : " ";
                out += words[random() % words.size()];
            }
            return out;
        };
        const std::vector<std::string> folders = {"/alpha", "/alpha/deep", "/beta", "/gamma delta",
                                                  "/\xc3\xbcml"};
        Make("");
        for (const std::string& sub : folders)
            Make(sub);
        int serial = 0;
        for (const std::string& sub : folders) {
            for (int f = 0; f < 40; ++f, ++serial) {
                std::string text;
                const int lines = int(random() % 30);
                const char* end = serial % 5 == 0 ? "\r\n" : "\n";
                for (int l = 0; l < lines; ++l) {
                    text += line(1 + int(random() % 12));
                    text += serial % 11 == 0 && l % 4 == 3 ? "\f" : end;
                }
                const std::string name =
                    serial % 9 == 0 ? "same name.txt" : "f" + std::to_string(serial) + ".txt";
                if (serial % 9 == 0 && f > 0 && Exists(sub + "/" + name))
                    continue;
                Write(sub + "/" + name, text);
            }
        }
        // Binary files: a NUL early, hits around it.
        Make("/bin");
        for (int b = 0; b < 6; ++b) {
            std::string bytes = line(20) + std::string(1, '\0') + line(40) + "\x01\x02needle\x7f" + line(10);
            Write("/bin/blob" + std::to_string(b) + ".dat", bytes);
        }
        // Every text form.
        Make("/forms");
        const wxString sample =
            L"needle in the first line\nhay, needle, n\u00e9edle\n\u00c9t\u00e9 NEEDLE end\n";
        Write("/forms/utf16le.txt", Encode(sample, TextFormUtf16LE, true));
        Write("/forms/utf16be.txt", Encode(sample, TextFormUtf16BE, true));
        Write("/forms/utf8bom.txt", Encode(sample, TextFormUtf8, true));
        Write("/forms/ansi.txt", Encode(sample, TextFormAnsi, false));
        Write("/forms/utf32.txt", std::string("\xFF\xFE\0\0n\0\0\0e\0\0\0", 12));
        // Files of many blocks, and one long line with many hits.
        Make("/big");
        for (int b = 0; b < 3; ++b) {
            std::string text;
            while (text.size() < 150000)
                text += line(1 + int(random() % 15)) + "\n";
            Write("/big/big" + std::to_string(b) + ".txt", text);
        }
        std::string longLine;
        for (int k = 0; k < 3000; ++k)
            longLine += k % 7 == 0 ? "needle " : "hay ";
        Write("/big/longline.txt", longLine + "\n");
        Write("/empty.txt", "");
        Write("/named.txt", "this is named.txt, and NAMED.TXT\n");
        Write("/no-end.txt", "a needle at the very end needle");
        // One file under three names: a link before it in the list, a hard link after it.
        Make("/links");
        Write("/links/original.txt", "the original needle\nand a second needle\n");
        EXPECT_EQ(symlink((root + "/links/original.txt").c_str(), (root + "/links/a-link.txt").c_str()), 0);
        EXPECT_EQ(link((root + "/links/original.txt").c_str(), (root + "/links/z-hard.txt").c_str()), 0);
        // Unreadable, when the tests do not run with the power to read it anyway.
        Write("/locked.txt", "needle\n");
        chmod((root + "/locked.txt").c_str(), 0);
        // Archives and a PDF: processed in list order by the run itself.
        Make("/arch");
        Make("/make");
        Write("/make/m1.txt", "needle in a zip\nhaystack\n");
        Write("/make/m2.txt", "no hit here\n");
        Write("/make/m3.txt", "NEEDLE and needle\n");
        EXPECT_EQ(Shell("cd '" + root + "/make' && zip -q '" + root +
                        "/arch/pack.zip' m1.txt m2.txt && tar -czf '" + root +
                        "/arch/pack.tar.gz' m2.txt m3.txt"),
                  "");
        Shell("rm -rf '" + root + "/make'");
        Make("/docs");
        Write("/docs/report.pdf", MakePdf({"a needle on page one", "the needle and the hay"}));
    }
    ~Tree() { chmod((root + "/locked.txt").c_str(), 0600); }

    // The list a search of the tree with these masks is given, as the window builds it with
    // "Search Archives" on: the walk sorted by name, then the archives' members.
    void List(const wxString& masks, CFileArray& files, CRunReporter& reporter,
              const CSearchOptions& options) const
    {
        CDirFileDataTraverser walker(&files, masks, options.filter, true, nullptr, nullptr);
        walker.SetArchiveMasks(wxString(DefaultZipMasks) + ArchiveStreamMasks, &reporter.GetArchives());
        walker.Traverse(wxString::FromUTF8(root));
        SortFileArray(files, options.sortKey, options.sortAscending);
        AddArchiveMembers(reporter, masks, files, &options.filter);
        // The same file listed twice in a row, as overlapping start folders give it; a file gone
        // since the walk, and a name that is a folder now.
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i] && files[i]->GetArchivePath().empty() && files[i]->path.EndsWith("f17.txt")) {
                files.Insert(new CFileData(*files[i]), i + 1);
                auto* gone = new CFileData(*files[i]);
                gone->path = wxString::FromUTF8(root + "/alpha/gone.txt");
                files.Insert(gone, i + 3);
                // One whose information the walk could not read: it keeps the identity of the
                // file it was copied from, which must not be taken for a fresh one.
                auto* unread = new CFileData(*files[i]);
                unread->path = wxString::FromUTF8(root + "/alpha/unread.txt");
                unread->infoError = EIO;
                files.Insert(unread, i + 5);
                auto* folder = new CFileData(*files[i]);
                folder->path = wxString::FromUTF8(root + "/alpha/deep");
                files.Insert(folder, i + 7);
                break;
            }
        }
    }

    TempFolder folder;
    std::string root;

private:
    void Make(const std::string& sub) { mkdir((root + sub).c_str(), 0755); }
    void Write(const std::string& sub, const std::string& bytes) { WriteRaw(root + sub, bytes); }
    bool Exists(const std::string& sub) const { return access((root + sub).c_str(), F_OK) == 0; }
};

// Sets the run's stop flag as the file named stopAt begins, as Stop in the window does.
class StoppingGui : public RecordingGui {
public:
    void SetStatus(const wxString& text, int field) override
    {
        RecordingGui::SetStatus(text, field);
        if (!stopAt.empty() && text.EndsWith("/" + stopAt))
            stop->store(true);
    }
    wxString stopAt;
    std::atomic<bool>* stop = nullptr;
};

// A window that takes hit rows given together its own way: each row is made from the fields it is
// given and recorded as AddHitLine records it, so the calls compare with a window's that takes
// them one by one.
class BatchingGui : public StoppingGui {
public:
    void AddHitLines(const CHitRows& rows, int level) override
    {
        ++batches;
        batchedRows += int64_t(rows.size());
        largestBatch = std::max(largestBatch, rows.size());
        wxString text;
        for (size_t i = 0; i < rows.size(); ++i) {
            rows.GetText(i, text);
            EXPECT_EQ(text.length(), rows.Length(i));
            auto* record = new CContextHitInfo;
            record->offset = rows.Offset(i);
            record->line = rows.Line(i);
            record->page = rows.Page(i);
            record->path = rows.Path();
            record->matchLength = rows.MatchLength(i);
            record->textForm = rows.TextForm(i);
            AddHitLine(text, record, level);
        }
    }
    int64_t batches = 0;
    int64_t batchedRows = 0;
    size_t largestBatch = 0;
};

class ParallelSearchTest : public ::testing::TestWithParam<Job> {
protected:
    static void SetUpTestSuite()
    {
        s_app = new WxAppEnvironment;
        s_tree = new Tree;
    }
    static void TearDownTestSuite()
    {
        delete s_tree;
        s_tree = nullptr;
        delete s_app;
        s_app = nullptr;
    }

    // The job's search over the tree on threads threads (1: the run's own thread only); with
    // threaded the reporter posts thread events, as a search on the window's worker does.
    // outputFile: where the output file goes instead of a fresh file of the test's.
    // batches: the window takes hit rows given together its own way (BatchingGui), and no output
    // file is written, whose lines would come between the rows.
    Outcome Search(const Job& job, int threads, bool threaded, const wxString& stopAt = wxString(),
                   const wxString& outputFile = wxString(), bool batches = false) const
    {
        CSearchOptions options;
        options.extractionFolder = s_tree->folder.File("unzip");
        options.outputFile = s_tree->folder.File("out-" + std::to_string(threads) + ".txt");
        if (job.setOptions)
            job.setOptions(options);
        if (outputFile.empty())
            unlink(options.outputFile.fn_str());
        else
            options.outputFile = outputFile;
        if (batches)
            options.outputFile.clear();

        std::vector<std::unique_ptr<CStringPair>> pairs;
        for (const PairSpec& spec : job.pairs) {
            pairs.push_back(MakePair(spec.search, spec.caseSensitive, spec.wholeWord, spec.pattern));
            pairs.back()->replaceText = spec.replace;
        }

        Outcome outcome;
        BatchingGui batching;
        StoppingGui plain;
        StoppingGui& gui = batches ? batching : plain;
        gui.stopAt = stopAt;
        RecordingEventHandler handler(gui);
        FakeHost host(&handler);
        NoQuestions prompts;
        CRunReporter reporter;
        CFileArray files;
        s_tree->List(job.masks, files, reporter, options);
        reporter.SetInterface(&gui);
        reporter.SetOptions(&options);
        if (threaded)
            reporter.SetHost(&host);
        reporter.SetPrompts(&prompts);
        std::thread::id runThread;
        reporter.SetProblemSink([&](const wxString& row) {
            outcome.problems.push_back(row);
            if (std::this_thread::get_id() != runThread)
                outcome.problemOffThread = true;
        });
        CSearchReplaceRun run(&files);
        gui.stop = &run.GetStopFlag();
        auto body = [&] {
            runThread = std::this_thread::get_id();
            reporter.Begin(&files, TotalSize(files) * job.pairs.size(), threaded);
            run.SetReporter(&reporter);
            run.options = options;
            run.SetScanThreads(threads);
            for (auto& pair : pairs)
                run.AddPair(pair.get());
            run.Run(false);
            reporter.End();
        };
        if (threaded) {
            std::thread worker(body);
            worker.join();
            wxAppConsole::GetInstance()->ProcessPendingEvents();
            for (const auto& event : handler.events) {
                outcome.events.push_back(event.id);
                outcome.events.push_back(event.value);
                outcome.eventTexts.push_back(event.text);
            }
        } else {
            body();
        }
        outcome.calls = gui.Described();
        outcome.busy = prompts.busyReplace;
        if (outputFile.empty() && !batches)
            outcome.output = ReadRaw(options.outputFile.ToStdString());
        outcome.batches = batching.batches;
        outcome.batchedRows = batching.batchedRows;
        outcome.largestBatch = batching.largestBatch;
        outcome.counts = {run.GetFilesSearched(), run.GetTotalHits(), run.GetFilesWithHits()};
        for (auto& pair : pairs) {
            outcome.counts.push_back(pair->hitsInRun);
            outcome.counts.push_back(pair->filesWithHits);
        }
        outcome.threads = run.GetThreadsUsed();
        return outcome;
    }

    static void ExpectSame(const Outcome& one, const Outcome& many)
    {
        EXPECT_EQ(many.counts, one.counts);
        EXPECT_EQ(many.output, one.output);
        EXPECT_EQ(many.busy, one.busy);
        // Told on the run's thread, as the files are given, never from a thread that scans them.
        EXPECT_EQ(many.problems, one.problems);
        EXPECT_FALSE(one.problemOffThread);
        EXPECT_FALSE(many.problemOffThread);
        EXPECT_EQ(many.events.size(), one.events.size());
        for (size_t i = 0; i < one.events.size() && i < many.events.size(); ++i) {
            if (many.events[i] != one.events[i])
                for (size_t k = i / 2 > 8 ? i / 2 - 8 : 0; k <= i / 2 + 2; ++k)
                    printf("%d %d %s | %d %d %s\n", one.events[2 * k], one.events[2 * k + 1],
                           (const char*)one.eventTexts[k].utf8_str(), many.events[2 * k],
                           many.events[2 * k + 1], (const char*)many.eventTexts[k].utf8_str());
            ASSERT_EQ(many.events[i], one.events[i]) << "event " << i / 2;
        }
        ASSERT_EQ(many.calls.size(), one.calls.size());
        for (size_t i = 0; i < one.calls.size(); ++i) {
            ASSERT_EQ(many.calls[i], one.calls[i]) << "call " << i;
        }
    }

    static WxAppEnvironment* s_app;
    static Tree* s_tree;
};

WxAppEnvironment* ParallelSearchTest::s_app = nullptr;
Tree* ParallelSearchTest::s_tree = nullptr;

TEST_P(ParallelSearchTest, ReportsWhatOneThreadReports)
{
    const Job& job = GetParam();
    const Outcome one = Search(job, 1, false);
    const Outcome many = Search(job, kThreads, false);
    EXPECT_EQ(one.threads, 1);
    EXPECT_EQ(many.threads, job.oneThread ? 1 : kThreads);
    // The tree gives every job something to show.
    EXPECT_GT(one.calls.size(), 100u);
    EXPECT_GT(one.counts[1], 0);
    // A file gone since the walk and one whose information the walk could not read at least.
    EXPECT_GE(one.problems.size(), 2u);
    ExpectSame(one, many);
}

TEST_P(ParallelSearchTest, PostsTheEventsOneThreadPosts)
{
    const Job& job = GetParam();
    const Outcome one = Search(job, 1, true);
    const Outcome many = Search(job, kThreads, true);
    EXPECT_FALSE(one.events.empty());
    ExpectSame(one, many);
}

TEST_P(ParallelSearchTest, AWindowTakingRowsTogetherSeesWhatOneThreadShows)
{
    const Job& job = GetParam();
    const Outcome one = Search(job, 1, false, wxString(), wxString(), true);
    const Outcome many = Search(job, kThreads, false, wxString(), wxString(), true);
    // A run on one thread gives its rows one by one; the lanes' rows are given together (the
    // members of archives and the PDF, which the run processes itself, one by one).
    EXPECT_EQ(one.batches, 0);
    const auto hitRows =
        int64_t(std::count_if(many.calls.begin(), many.calls.end(),
                              [](const wxString& call) { return call.StartsWith("AddHitLine|"); }));
    EXPECT_LE(many.batchedRows, hitRows);
    if (!job.oneThread && hitRows > 20) {
        EXPECT_GT(many.batchedRows, hitRows / 2);
    }
    ExpectSame(one, many);
}

TEST_F(ParallelSearchTest, AFilesHitRowsAreGivenTogether)
{
    const Job job("literal", {PairSpec("needle")}, nullptr);
    const Outcome many = Search(job, kThreads, false, wxString(), wxString(), true);
    EXPECT_GT(many.largestBatch, 1u);
    EXPECT_LT(many.batches, many.batchedRows);
}

TEST_F(ParallelSearchTest, AStopEndsTheRunAsOneThreadEndsIt)
{
    const Job job("literal", {PairSpec("needle")}, nullptr);
    // The window of a run that posts events sees them only after the run here: the stop comes
    // from the window the run calls.
    for (bool threaded : {false}) {
        const Outcome one = Search(job, 1, threaded, "named.txt");
        const Outcome many = Search(job, kThreads, threaded, "named.txt");
        EXPECT_EQ(many.threads, kThreads);
        ExpectSame(one, many);
        // The file it stopped at was begun and is the last one.
        std::vector<wxString> rows;
        bool begun = false, later = false;
        for (const wxString& call : many.calls) {
            if (call.StartsWith("AddLine|0|"))
                rows.push_back(call.Mid(10));
            if (call.StartsWith("SetStatus|0|")) {
                if (call.EndsWith("/named.txt")) {
                    begun = true;
                } else if (begun && call.Contains("%")) {
                    later = true;
                }
            }
        }
        EXPECT_TRUE(begun);
        EXPECT_FALSE(later);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows.back(), "Execution interrupted by the user!");
        EXPECT_TRUE(rows[rows.size() - 2].StartsWith("Searched "));
        // Fewer files than the whole run's.
        EXPECT_LT(many.counts[0], Search(job, kThreads, threaded).counts[0]);
    }
}

// Every line written to the output file fails: the failure is told once, where the run on one
// thread tells it, as the files' rows are given on the run's thread.
TEST_F(ParallelSearchTest, AnOutputFileThatCannotBeWrittenIsToldOnce)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const Job job("literal", {PairSpec("needle")}, nullptr);
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "thread events" : "direct");
        const Outcome one = Search(job, 1, threaded, wxString(), "/dev/full");
        const Outcome many = Search(job, kThreads, threaded, wxString(), "/dev/full");
        EXPECT_EQ(many.threads, kThreads);
        EXPECT_EQ(std::count(one.problems.begin(), one.problems.end(), "Error writing to output file"), 1);
        ExpectSame(one, many);
    }
}

const PairSpec kNeedle("needle");

INSTANTIATE_TEST_SUITE_P(
    Jobs, ParallelSearchTest,
    ::testing::Values(
        Job{"literal", {kNeedle}, nullptr}, Job{"case_insensitive", {{"NEEDLE", false}}, nullptr},
        Job{"whole_word", {{"needle", true, true}}, nullptr},
        Job{"whole_word_insensitive", {{"Needle", false, true}}, nullptr},
        Job{"pattern_set", {{"+[0-9]", true, false, true}}, nullptr},
        Job{"pattern_anchors", {{"^needle", true, false, true}, {"needle$", false, false, true}}, nullptr},
        Job{"pattern_any", {{"n?edle", false, false, true}}, nullptr},
        Job{"non_ascii", {{L"n\u00e9edle", false}}, nullptr},
        Job{"several_pairs_with_statistics",
            {kNeedle, {"hay", false, true}, {"+[0-9]", true, false, true}},
            [](CSearchOptions& o) {
                o.showStatistics = true;
                o.showFilesWithoutHits = true;
            }},
        Job{"date_and_size_rows",
            {kNeedle},
            [](CSearchOptions& o) {
                o.showFileDateAndSize = true;
                o.showFilesWithoutHits = true;
            }},
        Job{"hits_on_one_line", {{"needle", false}}, [](CSearchOptions& o) { o.hitsOnOneLine = true; }},
        Job{"output_file_markers",
            {kNeedle},
            [](CSearchOptions& o) {
                o.beforeHit = "[[";
                o.afterHit = "]]";
                o.outputEncoding = 3;
            }},
        Job{"one_hit", {{"needle", false}}, [](CSearchOptions& o) { o.oneHit = true; }},
        Job{"small_blocks",
            {{"needle", false}, {"+[0-9]", true, false, true}},
            [](CSearchOptions& o) { o.bufferSize = 64; }},
        Job{"first_buffers_only",
            {kNeedle},
            [](CSearchOptions& o) {
                o.bufferSize = 4096;
                o.buffersPerFile = 2;
            }},
        Job{"binary_skipped", {kNeedle}, [](CSearchOptions& o) { o.processBinaryFiles = false; }},
        Job{"text_as_utf8", {{L"n\u00e9edle", false}}, [](CSearchOptions& o) { o.textAsUtf8 = true; }},
        Job{"no_hit_rows",
            {kNeedle},
            [](CSearchOptions& o) {
                o.showHitRows = false;
                o.showStatistics = true;
            }},
        Job{"replace_text_shown",
            {{"needle", true, false, false, "pin in %%JXFILE%%"}},
            [](CSearchOptions& o) { o.showReplaceText = true; }},
        Job{"filter_and_masks",
            {kNeedle},
            [](CSearchOptions& o) {
                o.filter.minSize = 40;
                o.sortKey = 3;
                o.sortAscending = false;
            },
            "*.txt;*.dat;~*/beta/*"},
        Job{"placeholder_in_search", {{"%%JXFILE%%", false}}, nullptr},
        Job{"pattern_counters_shown",
            {{"+[0-9]", true, false, true, "%1>"}},
            [](CSearchOptions& o) { o.showReplaceText = true; },
            "*.*",
            true}),
    [](const ::testing::TestParamInfo<Job>& info) { return info.param.name; });

} // namespace
