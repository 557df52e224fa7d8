#pragma once
#include <cstdint>

#include <wx/string.h>

#include "filemodel/FileFilter.h"

class wxXmlNode;

// The file set of a job file or favorite: folders, masks, walk switches, filter and sort order.
class CFileListInfo {
public:
    // Copies the seven values in; ignored stays as it is.
    void Set(const wxString& newPath, const wxString& newMask, bool subfolders, bool archives,
             const CFileFilter& newFilter, int32_t newSortKey, bool ascending);

    // From its "vm_file_list_info" element: only the fields the element names change.
    bool ReadXml(const wxXmlNode* element);
    // Appends its "vm_file_list_info" element to root.
    bool WriteXml(wxXmlNode* root) const;

    wxString mask;  // ";"-separated mask list
    wxString path;  // ";"-separated folder list
    bool searchSubfolders = false;
    CFileFilter filter;
    int32_t sortKey = -1;  // -1: unsorted
    bool sortAscending = true;
    bool searchArchives = false;
    bool ignored = false;  // kept in the file; nothing else depends on it
};
