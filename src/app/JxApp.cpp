// The program's entry point: opens the main window and finishes any replace that died part way.
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <clocale>
#include <cstring>

#include "app/JxFrame.h"
#include "platform/RewriteRecovery.h"

class JxApp : public wxApp {
public:
    bool OnInit() override
    {
        EnsureUtf8Locale();
        if (!wxApp::OnInit())
            return false;
        auto* frame = new jxFrame(nullptr, ID_MAIN_FRAME, "Quillmark");
        frame->Show();
        ShowRecoveredRewrites(frame);
        return true;
    }

private:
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
};

wxIMPLEMENT_APP(JxApp);
