// The program's start and end: language, configuration, command line, the one-instance rule, the
// help book, and the main window; at the end the configuration is written.
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/fs_mem.h>
#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/HelpController.h"
#include "app/JxFrame.h"
#include "app/StartConfig.h"
#include "app/StartContext.h"
#include "app/StartLanguage.h"
#include "app/UnattendedReport.h"
#include "app/UpdateCheckCaller.h"
#include "platform/ProgramDir.h"
#include "platform/RewriteRecovery.h"
#include "platform/SingleInstance.h"
#include "widgets/DialogContextHelpProvider.h"

namespace {

// The help book beside the program (a build or an installed bin folder), else in the installed
// share folder.
wxString FindHelpBook()
{
    const wxString dir = GetProgramDir();
    for (const wxString& candidate : {dir + "/qm.htb", dir + "/../share/quillmark/qm.htb"}) {
        if (wxFileName::FileExists(candidate))
            return candidate;
    }
    return wxString();
}

} // namespace

class JxApp : public wxApp {
public:
    JxApp()
    {
        // The window draws nothing with OpenGL; without this the toolkit sets OpenGL up at start
        // all the same, which costs tens of megabytes for as long as the program runs. A value the
        // user set stays.
        setenv("GDK_GL", "disable", 0);
    }

    bool OnInit() override
    {
        EnsureUtf8Locale();
        // The command line is ours (below): the base class's OnInit would parse it with the toolkit's
        // own rules and refuse our switches, so it is not called.
        SetAppName("Quillmark");
        SetVendorName("Velmor Software Inc.");
        ChooseInterfaceLanguage(wxLocale::GetSystemLanguage());

        // The command line comes before the configuration: a quiet job must have the toolkit's boxes
        // out of the way before the configuration file can give the toolkit something to complain of.
        wxArrayString arguments;
        for (int i = 0; i < wxApp::argc; ++i)
            arguments.push_back(wxApp::argv[i]);
        const CommandLineParse parsed = ParseArguments(arguments);
        m_quiet = parsed == CommandLineParse::Ok ? m_commandLine.Has('u') : AsksForQuiet(arguments);
        if (m_quiet)
            BeginUnattendedToolkit();
        if (!TellUsage(parsed))
            return EndAtOnce(kExitUsage);
        if (parsed == CommandLineParse::Help)
            return EndAtOnce(kExitDone);
        if (parsed == CommandLineParse::Ok)
            GetStartContext().commandLine = &m_commandLine;

        // What the toolkit logs while the program starts (a configuration it cannot read fully, a
        // help book it cannot open) is told; the job's status is the job's own.
        CUnattendedLog::NoticesOnly notices;
        wxConfigBase::Set(OpenConfiguration());
        GetStartContext().updateCheckAvailable = IsUpdateCheckAvailable();

        // One instance: a second start asks the first to come forward and ends. Otherwise each
        // main window gets a number in its title when others are open.
        const bool oneInstance = wxConfigBase::Get()->ReadBool("One Instance", false);
        if (oneInstance) {
            m_singleInstance = std::make_unique<CSingleInstance>();
            if (!m_singleInstance->Claim([this] { RaiseMainWindow(); })) {
                if (!m_quiet)
                    return EndAtOnce(kExitDone);
                // The other window has the job's fields, not this job: a script must not take it
                // for done.
                CUnattendedReport::Get().Error(
                    _("Another Quillmark window is open and \"One Instance\" is on: the job was not run."));
                return EndAtOnce(kExitFailed);
            }
        }
        m_instanceSlot = std::make_unique<CInstanceSlot>(GetInstanceRuntimeDir(), !oneInstance);
        GetStartContext().instanceNumber = m_instanceSlot->GetInstanceNumber();

        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        wxImage::AddHandler(new wxXPMHandler);
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxGIFHandler);
        InitHelp();

        // A replace that died part way is finished before the user works with its files again.
        const std::vector<RecoveredRewrite> recovered = RecoverUnfinishedRewrites();
        if (m_quiet)
            ReportRecoveredRewrites(recovered);

        auto* frame =
            new jxFrame(nullptr, ID_MAIN_FRAME, _("Quillmark Professional"), wxDefaultPosition,
                        wxSize(600, 400), (wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN) | wxWANTS_CHARS);
        frame->Show();
        if (!m_quiet)
            ShowRecoveredRewrites(recovered, frame);
        return true;
    }

    int OnRun() override
    {
        if (m_endAtOnce)
            return m_exitStatus;
        const int loop = wxApp::OnRun();
        // The settings are written while the status can still tell of a failure to write them.
        if (wxConfigBase* config = wxConfigBase::Get(false)) {
            CUnattendedLog::NoticesOnly notices;
            config->Flush();
        }
        if (loop != 0)
            return loop;
        return m_quiet ? CUnattendedReport::Get().GetExitStatus() : kExitDone;
    }

    int OnExit() override
    {
        GetStartContext().commandLine = nullptr;
        delete wxHelpProvider::Set(nullptr);
        m_help.reset();
        m_singleInstance.reset();
        m_instanceSlot.reset();
        // The base deletes the configuration, which writes the file.
        return wxApp::OnExit();
    }

private:
    void InitHelp()
    {
        m_help = std::make_unique<HelpController>(wxHF_DEFAULT_STYLE, nullptr);
        const wxString book = FindHelpBook();
        if (!book.empty())
            m_help->AddBook(wxFileName(book));
        delete wxHelpProvider::Set(new wxDialogContextHelpProvider(m_help.get()));
    }

    // A second start asked for this window. Like a click on it in the task list, without restoring it
    // when it is minimised.
    void RaiseMainWindow()
    {
        if (wxWindow* window = GetTopWindow()) {
            window->Raise();
            if (auto* frame = wxDynamicCast(window, wxTopLevelWindow))
                frame->RequestUserAttention();
        }
    }

    static void ShowRecoveredRewrites(const std::vector<RecoveredRewrite>& items, wxWindow* parent)
    {
        wxString text;
        for (const RecoveredRewrite& item : items)
            text += DescribeRecoveredRewrite(item) + "\n";
        if (!text.empty())
            wxMessageBox(text, "Quillmark", wxOK | wxICON_INFORMATION, parent);
    }

    // A quiet job tells them on its error output and as rows at the top of its results, so that its
    // output file keeps them; a recovery that could not finish a file is a failure the user must see.
    static void ReportRecoveredRewrites(const std::vector<RecoveredRewrite>& items)
    {
        for (const RecoveredRewrite& item : items) {
            const wxString text = DescribeRecoveredRewrite(item);
            if (item.outcome == RecoveredRewrite::Recovered)
                CUnattendedReport::Get().Note(text);
            else
                CUnattendedReport::Get().Error(text);
            GetStartContext().startRows.push_back(text);
        }
    }

    // Parses the arguments, the usage and the parser's error text kept for TellUsage.
    CommandLineParse ParseArguments(const wxArrayString& arguments)
    {
        class Capture : public wxMessageOutput {
        public:
            explicit Capture(wxString& text) : m_text(text) {}
            void Output(const wxString& text) override { m_text += text; }

        private:
            wxString& m_text;
        } capture(m_usage);
        wxMessageOutput* previous = wxMessageOutput::Set(&capture);
        const CommandLineParse parsed = ParseCommandLine(arguments, m_commandLine, true);
        wxMessageOutput::Set(previous);
        return parsed;
    }

    // Shows the usage where the start calls for it; false when the program is to end (a quiet job
    // whose command line was not understood: nobody is there to fix it in the window).
    bool TellUsage(CommandLineParse parsed)
    {
        const CUsageOutlet outlet = ChooseUsageOutlet(parsed, isatty(STDERR_FILENO) != 0, m_quiet);
        if (outlet.standardError) {
            const std::string bytes = m_usage.utf8_string();
            std::fwrite(bytes.data(), 1, bytes.size(), stderr);
            if (!m_usage.EndsWith("\n"))
                std::fputc('\n', stderr);
            std::fflush(stderr);
        }
        if (outlet.box)
            wxMessageBox(m_usage, GetAppName(), wxOK | wxICON_INFORMATION);
        if (parsed == CommandLineParse::Error && m_quiet) {
            CUnattendedReport::Get().Error(_("The command line was not understood; the job was not run."));
            return false;
        }
        return true;
    }

    // Ends the program without a window, with status: OnRun gives it back before any event loop.
    bool EndAtOnce(int status)
    {
        m_endAtOnce = true;
        m_exitStatus = status;
        return true;
    }

    // The toolkit converts non-ASCII text only under a UTF-8 character locale.
    static void EnsureUtf8Locale()
    {
        const char* ctype = std::setlocale(LC_CTYPE, "");
        if (!ctype || (!std::strstr(ctype, "UTF-8") && !std::strstr(ctype, "utf8")))
            std::setlocale(LC_CTYPE, "C.UTF-8");
        std::setlocale(LC_NUMERIC, "C");
    }

    CCommandLine m_commandLine;
    wxString m_usage;
    bool m_quiet = false; // the quiet switch: nothing may wait for an answer
    bool m_endAtOnce = false;
    int m_exitStatus = kExitDone;
    std::unique_ptr<wxHtmlHelpController> m_help;
    std::unique_ptr<CSingleInstance> m_singleInstance;
    std::unique_ptr<CInstanceSlot> m_instanceSlot;
};

wxIMPLEMENT_APP(JxApp);
