#include "filemodel/FileArray.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/CaseMap.h"
#include "platform/Processors.h"

namespace {

// Fewer files than this are sorted on one thread.
constexpr size_t kPartSize = 8192;

// The name order (key 0) compares the case-folded names over and over: each name is folded once
// here, and the order is the one the key's comparison gives.
void SortByName(CFileDataArray& files, bool ascending)
{
    const size_t count = files.GetCount();
    // Each name's folded characters, one after another in its part's block; the first three also
    // packed into one number, which decides most comparisons without touching the records or the
    // characters.
    struct Entry {
        uint64_t prefix = 0;
        const char32_t* chars = nullptr;
        uint32_t index = 0;
        uint32_t length = 0;
        uint8_t group = 0; // folders, files, null slots
        bool named = false;
    };
    std::vector<Entry> entries(count);
    // A long list is prepared and sorted in parts on several threads, then the parts are merged:
    // stable sorts and stable merges of neighbours in order give the order of one stable sort.
    const size_t parts =
        count < kPartSize ? 1 : std::min<size_t>(count / kPartSize, size_t(AvailableProcessors()));
    std::vector<size_t> bounds;
    for (size_t p = 0; p <= parts; ++p)
        bounds.push_back(count * p / parts);
    std::vector<std::vector<char32_t>> blocks(parts);
    auto prepare = [&](size_t part) {
        // The characters first, then the entries that point into them: the block never moves
        // once they point.
        std::vector<char32_t>& chars = blocks[part];
        std::vector<uint32_t> begins(bounds[part + 1] - bounds[part], 0);
        for (size_t i = bounds[part]; i < bounds[part + 1]; ++i) {
            Entry& entry = entries[i];
            entry.index = uint32_t(i);
            const CFileData* file = files.Item(i);
            if (!file) {
                entry.group = 2;
                continue;
            }
            entry.group = file->isDirectory ? 0 : 1;
            const wxString& path = file->path;
            const size_t sep = path.rfind(FilePathSeparator);
            if (sep == wxString::npos)
                continue;
            entry.named = true;
            begins[i - bounds[part]] = uint32_t(chars.size());
            const wxStringCharType* text = path.wx_str();
            for (size_t k = sep + 1; k < path.length(); ++k)
                chars.push_back(ToLowerChar(char32_t(text[k])));
            entry.length = uint32_t(chars.size() - begins[i - bounds[part]]);
        }
        for (size_t i = bounds[part]; i < bounds[part + 1]; ++i) {
            Entry& entry = entries[i];
            if (!entry.named)
                continue;
            entry.chars = chars.data() + begins[i - bounds[part]];
            for (uint32_t k = 0; k < 3; ++k) {
                const uint64_t c = k < entry.length ? uint64_t(entry.chars[k]) & 0x1FFFFF : 0;
                entry.prefix |= c << (42 - 21 * k);
            }
        }
    };
    auto compareNames = [](const Entry& a, const Entry& b) {
        if (!a.named || !b.named)
            return int(a.named) - int(b.named);
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        const size_t n = std::min(a.length, b.length);
        for (size_t k = 3; k < n; ++k) {
            const char32_t ca = a.chars[k], cb = b.chars[k];
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
    };
    auto less = [&](const Entry& a, const Entry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.group == 2)
            return false;
        const int result = compareNames(a, b);
        return ascending ? result < 0 : result > 0;
    };
    auto sortPart = [&](size_t p) {
        prepare(p);
        std::stable_sort(entries.begin() + bounds[p], entries.begin() + bounds[p + 1], less);
    };
    std::vector<std::thread> threads;
    for (size_t p = 1; p < parts; ++p) {
        try {
            threads.emplace_back([&sortPart, p] { sortPart(p); });
        } catch (const std::system_error&) {
            sortPart(p);
        }
    }
    sortPart(0);
    for (std::thread& thread : threads)
        thread.join();
    for (size_t width = 1; width < parts; width *= 2) {
        for (size_t p = 0; p + width < parts; p += 2 * width) {
            const size_t end = std::min(p + 2 * width, parts);
            std::inplace_merge(entries.begin() + bounds[p], entries.begin() + bounds[p + width],
                               entries.begin() + bounds[end], less);
        }
    }
    std::vector<CFileData*> sorted(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = files.Item(entries[i].index);
    for (size_t i = 0; i < count; ++i)
        files[i] = sorted[i];
}

} // namespace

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
    if (key == 0) {
        SortByName(files, ascending);
        return true;
    }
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
