#include "filemodel/FileArray.h"

#include <algorithm>
#include <vector>

CFileArray::~CFileArray()
{
    Clear();
}

void CFileArray::Clear()
{
    for (size_t i = 0; i < GetCount(); ++i)
        delete Item(i);
    CFileDataArray::Clear();
}

CFileData* CFileArray::FindByRelativePath(const wxString& name, size_t offset) const
{
    for (size_t i = 0; i < GetCount(); ++i) {
        CFileData* file = Item(i);
        if (!file || offset > file->path.length())
            continue;
        if (file->path.length() - offset == name.length() &&
            file->path.compare(offset, name.length(), name) == 0)
            return file;
    }
    return nullptr;
}

bool SortFileArray(CFileDataArray& files, int key, bool ascending)
{
    const FileDataCompare compare = GetSortFunction(key, ascending);
    if (!compare)
        return false;
    std::vector<CFileData*> items;
    items.reserve(files.GetCount());
    for (size_t i = 0; i < files.GetCount(); ++i)
        items.push_back(files.Item(i));
    std::stable_sort(items.begin(), items.end(), [compare](const CFileData* a, const CFileData* b) {
        if (!a || !b)
            return a && !b; // null slots last
        return compare(a, b) < 0;
    });
    for (size_t i = 0; i < items.size(); ++i)
        files[i] = items[i];
    return true;
}
