// What the main-window tests share: a folder of text files with known hits, a frame built over an
// isolated configuration and destroyed for real, and ways to hold a worker run in the middle.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/JxFrame.h"
#include "support/GuiTestSupport.h"
#include "widgets/SearchList.h"
#include "widgets/VmComboBox.h"

namespace frametest {

// A temporary folder that goes away with everything in it.
class Folder {
public:
    Folder() : root(qmtest::MakeTempFolder("frame")) { EXPECT_FALSE(root.empty()); }
    ~Folder()
    {
        if (!root.empty())
            std::system(("rm -rf '" + Bytes(root) + "'").c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    wxString Path(const wxString& relative) const { return root + "/" + relative; }
    void File(const wxString& relative, const std::string& content) const
    {
        for (size_t pos = relative.find('/'); pos != wxString::npos; pos = relative.find('/', pos + 1))
            mkdir(Bytes(Path(relative.substr(0, pos))).c_str(), 0755);
        std::ofstream out(Bytes(Path(relative)), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string Read(const wxString& relative) const
    {
        std::ifstream in(Bytes(Path(relative)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // count files f00.txt.. each with lines hit lines holding "needle" and one line without.
    void ManyHits(int count, int lines) const
    {
        for (int f = 0; f < count; ++f) {
            std::string text;
            for (int l = 0; l < lines; ++l)
                text += "line " + std::to_string(l) + " has a needle in it\n";
            text += "and one without\n";
            File(wxString::Format("f%02d.txt", f), text);
        }
    }

    static std::string Bytes(const wxString& s) { return s.ToStdString(wxConvUTF8); }

    wxString root;
};

// A frame as the program makes it, without dialogs that would wait for a click: no progress
// dialogs, no questions in a replace.
inline jxFrame* MakeFrame()
{
    auto* frame = new jxFrame(nullptr);
    frame->m_options.showProgressWindow = false;
    frame->m_options.promptMode = 2;
    frame->m_options.searchSubfolders = true;
    frame->Show();
    qmtest::PumpFor(20);
    return frame;
}

// Destroys the frame the way the toolkit does after a close, and waits until it is gone.
inline void DestroyFrame(jxFrame* frame)
{
    wxWeakRef<jxFrame> ref(frame);
    if (!ref)
        return;
    frame->Destroy();
    EXPECT_TRUE(qmtest::Pump([&] { return !ref; }, 10000));
}

inline void SetJob(jxFrame* frame, const wxString& search, const wxString& path,
                   const wxString& mask = "*.txt", const wxString& replace = wxString())
{
    frame->m_searchField->SetValue(search);
    frame->m_replaceField->SetValue(replace);
    frame->m_pathField->SetValue(path);
    frame->m_maskField->SetValue(mask);
}

inline bool WaitForRunEnd(jxFrame* frame, int timeoutMs = 20000)
{
    return qmtest::Pump([&] { return !frame->IsRunActive(); }, timeoutMs);
}

// Starts a search whose worker stops, mid-run, at a queue of capacity events that nobody takes: the
// worker thread is alive and waiting when this returns true.
inline bool StartHeldSearch(jxFrame* frame, size_t capacity = 4)
{
    frame->HoldRunEvents(true);
    frame->GetRowBatcher().SetCapacity(capacity);
    qmtest::SendCommand(frame, ID_SEARCH);
    if (!frame->IsWorkerRunActive())
        return false;
    return qmtest::Pump([&] {
        wxThread* thread = frame->GetThread();
        return frame->GetRowBatcher().GetPendingCount() >= capacity && thread && thread->IsRunning();
    });
}

// Lets a held run go on and waits for its end.
inline bool ReleaseHeldRun(jxFrame* frame)
{
    frame->GetRowBatcher().SetCapacity(CRowBatcher::kDefaultCapacity);
    frame->HoldRunEvents(false);
    return WaitForRunEnd(frame);
}

// Runs action once, from the toolkit's timer, as soon as ready() holds: during a run on the GUI
// thread, which lets timers run between its hits.
class WhenReady : public wxTimer {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action)
        : m_ready(std::move(ready)), m_action(std::move(action))
    {
        Start(1);
    }
    void Notify() override
    {
        if (m_done || !m_ready())
            return;
        m_done = true;
        Stop();
        m_action();
    }
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_action;
    bool m_done = false;
};

inline std::vector<wxString> RowTexts(const SearchList* list)
{
    std::vector<wxString> rows;
    for (int64_t i = 0; i < list->GetItemCount(); ++i)
        rows.push_back(list->GetRowText(i));
    return rows;
}

} // namespace frametest
