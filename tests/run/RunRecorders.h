/*
 * Records what a run sends to its window so that tests can compare the whole sequence, and
 * supplies the pieces to drive a search. In a direct run the reporter calls RecordingGui itself;
 * in a threaded run it posts events to the target that FakeHost names, and RecordingEventHandler
 * turns them into the same calls. RecordingGui checks the protocol as it records: BeginRun comes
 * first, nothing follows EndRun, and calls stay on one thread without overlapping. A recorder
 * therefore serves a single run.
 */
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/init.h>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "platform/FileInfo.h"
#include "run/ContextHitInfo.h"
#include "run/HitLocation.h"
#include "run/JxGuiInterface.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/SearchReplaceRun.h"
#include "run/StringPair.h"
#include "run/ThreadEvents.h"

// One call the reporter made on the window, or one thread event turned into the call the window
// would make for it.
struct GuiCall {
    // Describe uses these values as indexes into its list of names, so both must keep the same
    // order.
    enum Kind { BeginRun, EndRun, AddLine, AddHitLine, SetStatus };
    Kind kind;
    int sequence = 0;
    std::thread::id thread;
    wxString text;
    int number = 0;  // level, field or the replace flag
    // A copy, since the record passed to the window is freed when AddHitLine returns. It means
    // something only when hasRecord is set.
    CContextHitInfo record;
    bool hasRecord = false;

    // A compact form for comparing whole sequences.
    wxString Describe() const
    {
        static const char* names[] = {"BeginRun", "EndRun", "AddLine", "AddHitLine", "SetStatus"};
        // A level 0 row "x" gives "AddLine|0|x"; the start of a replace gives "BeginRun|1|" with
        // an empty text.
        wxString out = wxString::Format("%s|%d|%s", names[kind], number, text);
        if (hasRecord) {
            out += wxString::Format("|off=%lld line=%lld page=%lld len=%lld form=%d path=%s", (long long)record.offset,
                                    (long long)record.line, (long long)record.page, (long long)record.matchLength,
                                    record.textForm, record.path.Get());
        }
        return out;
    }
};

// Records every call in order, with its thread; owns every hit record it is given; fails the
// test on a call outside BeginRun..EndRun, a nested call, a null record or a foreign thread.
class RecordingGui : public JxGuiInterface {
public:
    // The thread that builds the recorder is the one expected to call it, unless ExpectThread
    // names another.
    RecordingGui() : m_thread(std::this_thread::get_id()) {}

    void BeginRun(bool replace) override
    {
        Enter(GuiCall::BeginRun);
        EXPECT_FALSE(m_begun) << "BeginRun twice";
        m_begun = true;
        Record(GuiCall::BeginRun, wxString(), replace ? 1 : 0);
        Leave();
    }
    void EndRun(bool replace) override
    {
        Enter(GuiCall::EndRun);
        Record(GuiCall::EndRun, wxString(), replace ? 1 : 0);
        // Set after Enter has checked it, so the first EndRun passes and any later call fails.
        m_ended = true;
        Leave();
    }
    void AddLine(const wxString& text, int level) override
    {
        Enter(GuiCall::AddLine);
        Record(GuiCall::AddLine, text, level);
        Leave();
    }
    void AddHitLine(const wxString& text, CContextHitInfo* record, int level) override
    {
        Enter(GuiCall::AddHitLine);
        // Takes ownership before anything else, so the record is freed however the call ends.
        std::unique_ptr<CContextHitInfo> owned(record);
        EXPECT_NE(record, nullptr) << "hit row without a record";
        // The reference points into the list of calls and is good only until the next call is
        // recorded, so it is filled in at once.
        GuiCall& call = Record(GuiCall::AddHitLine, text, level);
        if (record) {
            call.record = *record;
            call.hasRecord = true;
        }
        Leave();
    }
    void SetStatus(const wxString& text, int field) override
    {
        Enter(GuiCall::SetStatus);
        Record(GuiCall::SetStatus, text, field);
        Leave();
    }

    const std::vector<GuiCall>& Calls() const { return m_calls; }
    std::vector<wxString> Described(bool withStatus = true) const
    {
        std::vector<wxString> out;
        for (const GuiCall& c : m_calls)
            if (withStatus || c.kind != GuiCall::SetStatus) out.push_back(c.Describe());
        return out;
    }
    // Rows (AddLine and AddHitLine) as "level|text".
    std::vector<wxString> Rows() const
    {
        std::vector<wxString> out;
        for (const GuiCall& c : m_calls)
            if (c.kind == GuiCall::AddLine || c.kind == GuiCall::AddHitLine)
                out.push_back(wxString::Format("%d|%s", c.number, c.text));
        return out;
    }
    // The pointers lead into the list of calls, which may move when another call is recorded. Ask
    // for them when the run has ended, or use them before it goes on.
    std::vector<const GuiCall*> HitRows() const
    {
        std::vector<const GuiCall*> out;
        for (const GuiCall& c : m_calls)
            if (c.kind == GuiCall::AddHitLine) out.push_back(&c);
        return out;
    }
    std::vector<wxString> Level0Rows() const
    {
        std::vector<wxString> out;
        for (const GuiCall& c : m_calls)
            if (c.kind == GuiCall::AddLine && c.number == 0) out.push_back(c.text);
        return out;
    }
    // The rows between the header of the file whose path ends with name and the next level-0 row.
    std::vector<wxString> RowsUnder(const wxString& name) const
    {
        std::vector<wxString> out;
        bool inside = false;
        for (const GuiCall& c : m_calls) {
            // These calls are not rows; without this check one that comes between two rows would
            // be added to the file's rows.
            if (c.kind == GuiCall::SetStatus || c.kind == GuiCall::BeginRun || c.kind == GuiCall::EndRun) continue;
            if (c.number == 0 && c.kind == GuiCall::AddLine) {
                // The "/" makes the whole file name count: "a.txt" does not match a path ending in
                // "/ba.txt". A level 0 row without the marker ends the file's part too. Files of
                // the same name in different folders all match, and their rows are joined.
                inside = c.text.Contains(wxString(kFileRowMarker)) && c.text.EndsWith("/" + name);
                continue;
            }
            if (inside) out.push_back(c.text);
        }
        return out;
    }
    // Empty when the field was never set, and also when it was last set to an empty text.
    wxString LastStatus(int field) const
    {
        wxString out;
        for (const GuiCall& c : m_calls)
            if (c.kind == GuiCall::SetStatus && c.number == field) out = c.text;
        return out;
    }
    bool Ended() const { return m_ended; }
    void ExpectThread(std::thread::id id) { m_thread = id; }

private:
    // Every window call is framed by Enter and Leave. The checks are EXPECT and not ASSERT, so a
    // failed one lets the call go on to be recorded and Leave still brings the count back down.
    void Enter(GuiCall::Kind kind)
    {
        EXPECT_EQ(std::this_thread::get_id(), m_thread) << "call from an unexpected thread";
        // fetch_add returns the count before this call, which is 0 unless another call is still
        // under way. The counter is atomic because that other call may be on a different thread.
        EXPECT_EQ(m_inCall.fetch_add(1), 0) << "nested call";
        if (kind != GuiCall::BeginRun) {
            EXPECT_TRUE(m_begun) << "call before BeginRun";
        }
        EXPECT_FALSE(m_ended) << "call after EndRun";
    }
    void Leave() { m_inCall.fetch_sub(1); }
    GuiCall& Record(GuiCall::Kind kind, const wxString& text, int number)
    {
        GuiCall call;
        call.kind = kind;
        call.sequence = int(m_calls.size());
        call.thread = std::this_thread::get_id();
        call.text = wxString(text.wc_str(), text.length());  // a deep copy, markers and all
        call.number = number;
        m_calls.push_back(call);
        return m_calls.back();
    }

    std::vector<GuiCall> m_calls;
    std::thread::id m_thread;
    std::atomic<int> m_inCall{0};
    bool m_begun = false;
    bool m_ended = false;
};

// Receives the run's thread events; replays them into a RecordingGui on the GUI thread the way
// the main window does, and keeps the progress values apart.
class RecordingEventHandler : public wxEvtHandler {
public:
    struct Event {
        int id;
        int value;
        wxString text;
        bool hasRecord;
    };

    // Events are handled on the thread that processes them, and that must be the one the recorder
    // expects.
    explicit RecordingEventHandler(RecordingGui& gui) : m_gui(gui) { Bind(wxEVT_THREAD, &RecordingEventHandler::OnThread, this); }

    std::vector<Event> events;
    std::vector<int> progress;

private:
    void OnThread(wxThreadEvent& event)
    {
        // Only hit events are asked for a pointer, because a payload must be read with the type it
        // was stored with. Ownership passes on to AddHitLine, which frees the record.
        CContextHitInfo* record = event.GetId() == ID_THREAD_HIT_LINE ? event.GetPayload<CContextHitInfo*>() : nullptr;
        events.push_back({event.GetId(), event.GetInt(), event.GetString(), record != nullptr});
        switch (event.GetId()) {
        case ID_THREAD_PROGRESS:
            progress.push_back(event.GetInt());
            break;
        case ID_THREAD_HIT_LINE:
            // Hit rows go in at level 1 whatever number the event has.
            m_gui.AddHitLine(event.GetString(), record, 1);
            break;
        case ID_THREAD_LINE:
            m_gui.AddLine(event.GetString(), event.GetInt());
            break;
        case ID_THREAD_STATE:
            // A state event's number has two uses: -1 begins the run, -2 ends it, and any other
            // value is the status field that the text is for.
            if (event.GetInt() == -1) {
                // The number is taken by the code -1, so the replace flag is fixed: a threaded run
                // is recorded as "BeginRun|1|", even for a search.
                m_gui.BeginRun(true);
            } else if (event.GetInt() == -2) {
                m_gui.EndRun(true);
            } else {
                m_gui.SetStatus(event.GetString(), event.GetInt());
            }
            break;
        default:
            ADD_FAILURE() << "unexpected event id " << event.GetId();
        }
    }

    RecordingGui& m_gui;
};

// The host of a threaded run: only the event target, and size changes.
class FakeHost : public IRunHost {
public:
    // A direct run needs no event target, so null is the default.
    explicit FakeHost(wxEvtHandler* target = nullptr) : m_target(target) {}
    bool IsQuiet() const override { return quiet; }
    void SetQuiet() override { quiet = true; }
    // Each change is kept apart rather than summed, so a test can check single steps.
    void AddToTotalSize(int64_t delta) override { sizeDeltas.push_back(delta); }
    wxEvtHandler* EventTarget() override { return m_target; }

    bool quiet = false;
    std::vector<int64_t> sizeDeltas;

private:
    wxEvtHandler* m_target;
};

// A search run answers no question; any question fails the test.
class NoQuestions : public IRunPrompts {
public:
    int ConfirmHit(const wxString&, const wxString&, const wxString&) override
    {
        ADD_FAILURE() << "hit confirmation in a search";
        return wxID_CANCEL;
    }
    int AskYesNoCancel(QuestionKind, const wxString& text) override
    {
        ADD_FAILURE() << "question in a search: " << text;
        return wxCANCEL;
    }
    int AskAll(AllKind, const wxString& text) override
    {
        ADD_FAILURE() << "question in a search: " << text;
        return wxID_CANCEL;
    }
    bool ErrorBox(const wxString& text) override
    {
        // An error box is not a question: its text is kept for the test to look at and the test
        // does not fail here.
        errorBoxes.push_back(text);
        return false;
    }
    void BeginBusy(bool replace) override
    {
        // The depth must be 0 before a begin and 0 again after an end, so busy spans may follow
        // one another but not nest.
        EXPECT_EQ(depth++, 0);
        busyReplace.push_back(replace);
    }
    void EndBusy() override { EXPECT_EQ(--depth, 0); }

    std::vector<wxString> errorBoxes;
    std::vector<bool> busyReplace;
    int depth = 0;
};

// Files of a folder (names given, in that order) as a file list.
inline void AddFiles(CFileArray& files, const wxString& folder, const std::vector<wxString>& names)
{
    for (const wxString& name : names) {
        const wxString path = folder + "/" + name;
        FileInfo info;
        // A file that cannot be read marks the test as failed but is still added, so the list
        // keeps one entry for each name.
        EXPECT_TRUE(GetFileInfo(path, info)) << path;
        auto* file = new CFileData(path, info);
        // The "/" after the folder is not counted: for "/tmp/x" and "/tmp/x/a.txt" the length is
        // 6, and the rest of the path starts with "/".
        file->rootLength = int(folder.length());
        files.Add(file);
    }
}

inline uint64_t TotalSize(const CFileArray& files)
{
    uint64_t total = 0;
    // Sums the sizes stored in the list, not the present sizes on disk.
    for (const CFileData* f : files) total += f->size;
    return total;
}

inline std::unique_ptr<CStringPair> MakePair(const wxString& search, bool caseSensitive = true, bool wholeWord = false,
                                             bool pattern = false)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->caseSensitive = caseSensitive;
    pair->wholeWord = wholeWord;
    pair->regularExpression = pattern;
    return pair;
}

// Runs a search as the GUI thread does, into gui.
inline void RunSearchDirect(CFileArray& files, const std::vector<CStringPair*>& pairs, const CSearchOptions& options,
                            RecordingGui& gui, IRunPrompts* prompts = nullptr, CSearchReplaceRun* counters = nullptr)
{
    CRunReporter reporter;
    reporter.SetInterface(&gui);
    reporter.SetOptions(&options);
    reporter.SetPrompts(prompts);
    reporter.Begin(&files, TotalSize(files), false);
    CSearchReplaceRun local(&files);
    // A caller that wants the totals passes its own run, which must have been made for the same
    // files. It is left pointing to this function's reporter, so afterwards it may be read but
    // needs a new reporter before it runs again.
    CSearchReplaceRun& run = counters ? *counters : local;
    run.SetReporter(&reporter);
    run.options = options;
    for (CStringPair* p : pairs) run.AddPair(p);
    // False searches only; RunReplace passes true.
    run.Run(false);
    reporter.End();
}

// wxQueueEvent needs an application object; the tests that post events make one.
class WxAppEnvironment {
public:
    WxAppEnvironment() : m_init() {}
    bool IsOk() const { return m_init.IsOk(); }

private:
    // Starts wxWidgets when built and shuts it down when destroyed, so it has to outlive the
    // handlers and their queued events.
    wxInitializer m_init;
};
