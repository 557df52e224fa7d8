// A favorite's job file opened for editing: its pairs and its file set, loaded from and saved back to
// the same path. The editor shows the filter's before date as the last day a file may carry, while
// the filter keeps it as the midnight that ends that day, one calendar day later.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include "run/FileListInfo.h"
#include "run/StringPair.h"

class CFavoriteEdit {
public:
    // False, with nothing read, when the file is no job file.
    bool Load(const wxString& path);
    // False, with the file as it was, when it could not be written.
    bool Save(const wxString& path) const;

    // Invalid while no before date is set.
    wxDateTime GetShownBeforeDate() const;
    void SetShownBeforeDate(const wxDateTime& shown);

    CStringPairArray pairs;
    CFileListInfo fileSet;
};
