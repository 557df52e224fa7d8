#pragma once
#include <cstddef>

#include <wx/string.h>

#include "filemodel/FileData.h"

// A list that owns its records. A slot may hold null; every operation skips it.
class CFileArray : public CFileDataArray {
public:
    CFileArray() = default;
    CFileArray(const CFileArray&) = delete;
    CFileArray& operator=(const CFileArray&) = delete;
    virtual ~CFileArray();

    // Deletes every record and empties the list.
    void Clear();
    // The first record whose path from character offset on equals name exactly (path identity
    // is case-sensitive on Linux); null when none.
    CFileData* FindByRelativePath(const wxString& name, size_t offset) const;
};

// Sorts files by GetSortFunction(key, ascending), stably; null slots go last. Returns false and
// leaves the order alone when the key gives no comparison.
bool SortFileArray(CFileDataArray& files, int key, bool ascending);
