// A favorites folder for the dialog tests: job files written where a test says, gone with the folder.
#pragma once

#include "support/GuiTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace qmtest {

class FavoriteFolder {
public:
    FavoriteFolder() : root(MakeTempFolder("favorites")) { EXPECT_FALSE(root.empty()); }
    ~FavoriteFolder() { std::system(("rm -rf '" + Bytes(root) + "'").c_str()); }
    FavoriteFolder(const FavoriteFolder&) = delete;
    FavoriteFolder& operator=(const FavoriteFolder&) = delete;

    wxString Pattern() const { return root + "/*.jxx"; }
    wxString Path(const wxString& relative) const { return root + "/" + relative; }
    // Writes "<relative>.jxx" holding text (a job file's content does not matter to the dialogs).
    wxString Favorite(const wxString& relative, const std::string& text = "<vm_jx_script/>") const
    {
        const wxString path = Path(relative + ".jxx");
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        std::ofstream(Bytes(path), std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    bool Exists(const wxString& relative) const { return wxFileName::FileExists(Path(relative + ".jxx")); }
    std::string Read(const wxString& relative) const
    {
        std::ifstream in(Bytes(Path(relative + ".jxx")), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string Bytes(const wxString& s) { return s.ToStdString(wxConvUTF8); }

    wxString root;
};

// Answers message boxes with answer and keeps what they said; any other dialog is shown for real.
struct MessageAnswers {
    explicit MessageAnswers(int answer = wxID_NO)
        : hook([this](wxDialog* dialog) {
              auto* box = dynamic_cast<wxMessageDialog*>(dialog);
              if (!box)
                  return int(wxID_NONE);
              messages.push_back(box->GetMessage());
              return this->answer;
          }),
          answer(answer)
    {
    }
    ModalAnswerer hook;
    int answer;
    std::vector<wxString> messages;
};

} // namespace qmtest
