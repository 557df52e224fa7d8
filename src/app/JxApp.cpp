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

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/CommandLine.h"
#include "app/DialogContextHelpProvider.h"
#include "app/HelpController.h"
#include "app/JxFrame.h"
#include "app/StartConfig.h"
#include "app/StartContext.h"
#include "app/StartLanguage.h"
#include "app/UpdateCheckCaller.h"
#include "platform/ProgramDir.h"
#include "platform/RewriteRecovery.h"
#include "platform/SingleInstance.h"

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
        wxConfigBase::Set(OpenConfiguration());
        GetStartContext().updateCheckAvailable = IsUpdateCheckAvailable();

        wxArrayString arguments;
        for (int i = 0; i < wxApp::argc; ++i)
            arguments.push_back(wxApp::argv[i]);
        {
            // A program started from the desktop has nobody reading its error output: the usage
            // goes into a message box.
            wxMessageOutputMessageBox box;
            wxMessageOutput* previous = wxMessageOutput::Set(&box);
            if (ParseCommandLine(arguments, m_commandLine, true) == CommandLineParse::Ok)
                GetStartContext().commandLine = &m_commandLine;
            wxMessageOutput::Set(previous);
        }

        // One instance: a second start asks the first to come forward and ends. Otherwise each
        // main window gets a number in its title when others are open.
        const bool oneInstance = wxConfigBase::Get()->ReadBool("One Instance", false);
        if (oneInstance) {
            m_singleInstance = std::make_unique<CSingleInstance>();
            if (!m_singleInstance->Claim([this] { RaiseMainWindow(); }))
                return false;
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

        auto* frame =
            new jxFrame(nullptr, ID_MAIN_FRAME, _("Quillmark Professional"), wxDefaultPosition,
                        wxSize(600, 400), (wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN) | wxWANTS_CHARS);
        frame->Show();
        ShowRecoveredRewrites(frame);
        return true;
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

    // A replace that died part way is finished before the user works with its files again.
    static void ShowRecoveredRewrites(wxWindow* parent)
    {
        wxString text;
        for (const RecoveredRewrite& item : RecoverUnfinishedRewrites())
            text += DescribeRecoveredRewrite(item) + "\n";
        if (!text.empty())
            wxMessageBox(text, "Quillmark", wxOK | wxICON_INFORMATION, parent);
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
    std::unique_ptr<wxHtmlHelpController> m_help;
    std::unique_ptr<CSingleInstance> m_singleInstance;
    std::unique_ptr<CInstanceSlot> m_instanceSlot;
};

wxIMPLEMENT_APP(JxApp);
