#include "filemodel/FileData.h"

#include <unistd.h>

#include <algorithm>

#include <wx/dynlib.h>
#include <wx/translation.h>

#include "platform/CaseMap.h"
#include "platform/FileInfo.h"
#include "platform/ProgramDir.h"
#include "platform/TempDir.h"

namespace {

using DumpTextFunction = bool (*)(const char* pdf, const char* text, const char* separator);

// Bound at the first PDF and kept for the rest of the process, also when binding failed: a
// missing library is not looked for again. The library is loaded from our own folder only.
DumpTextFunction GetPdfConverter()
{
    static const DumpTextFunction converter = []() -> DumpTextFunction {
        wxDynamicLibrary lib;
        const wxString dir = GetProgramDir();
        if (dir.empty() || !lib.Load(dir + "/libFolioscan64.so", wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET))
            return nullptr;
        if (!lib.HasSymbol(wxS("DumpText")))
            return nullptr;
        void* symbol = lib.GetSymbol(wxS("DumpText"));
        // Never unloaded: the function stays callable until the process ends.
        lib.Detach();
        return reinterpret_cast<DumpTextFunction>(symbol);
    }();
    return converter;
}

void RemoveFile(const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    if (!bytes.empty())
        unlink(bytes.c_str());
}

int Sign(int64_t v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Case-folded comparison of two ranges of text; with separatorFirst the path separator sorts
// before every other character.
int CompareFoldedRange(const wxString& a, size_t aBegin, size_t aEnd, const wxString& b, size_t bBegin,
                       size_t bEnd, bool separatorFirst)
{
    auto key = [separatorFirst](wxUniChar c) -> int64_t {
        const char32_t u = char32_t(c.GetValue());
        if (separatorFirst && u == char32_t(FilePathSeparator))
            return -1;
        return int64_t(ToLowerChar(u));
    };
    size_t i = aBegin, j = bBegin;
    for (; i < aEnd && j < bEnd; ++i, ++j) {
        const int64_t ka = key(a[i]), kb = key(b[j]);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (i < aEnd)
        return 1;
    if (j < bEnd)
        return -1;
    return 0;
}

int CompareFolded(const wxString& a, const wxString& b, bool separatorFirst = false)
{
    return CompareFoldedRange(a, 0, a.length(), b, 0, b.length(), separatorFirst);
}

int CompareDirFirst(const CFileData* a, const CFileData* b)
{
    if (a->isDirectory != b->isDirectory)
        return a->isDirectory ? -1 : 1;
    return 0;
}

// An invalid time is earlier than every valid one.
int CompareTimes(const wxDateTime& a, const wxDateTime& b)
{
    if (!a.IsValid() || !b.IsValid())
        return int(a.IsValid()) - int(b.IsValid());
    return Sign((a.GetValue() - b.GetValue()).GetValue());
}

// The name: the text after the last separator; a path without one comes first.
int CompareNames(const CFileData* a, const CFileData* b)
{
    const int sa = a->path.Find(FilePathSeparator, true), sb = b->path.Find(FilePathSeparator, true);
    if (sa == wxNOT_FOUND || sb == wxNOT_FOUND)
        return int(sa != wxNOT_FOUND) - int(sb != wxNOT_FOUND);
    return CompareFoldedRange(a->path, size_t(sa) + 1, a->path.length(), b->path, size_t(sb) + 1,
                              b->path.length(), false);
}

// The extension: from the last dot of the name on, the dot included. A dot in a folder name is
// not the file's extension. A name without a dot comes first.
int CompareExtensions(const CFileData* a, const CFileData* b)
{
    auto dotOf = [](const wxString& path) -> int {
        const int dot = path.Find(wxT('.'), true);
        const int sep = path.Find(FilePathSeparator, true);
        return dot != wxNOT_FOUND && dot > sep ? dot : wxNOT_FOUND;
    };
    const int da = dotOf(a->path), db = dotOf(b->path);
    if (da == wxNOT_FOUND || db == wxNOT_FOUND)
        return int(da != wxNOT_FOUND) - int(db != wxNOT_FOUND);
    return CompareFoldedRange(a->path, size_t(da), a->path.length(), b->path, size_t(db), b->path.length(),
                              false);
}

int CompareKey(int key, const CFileData* a, const CFileData* b)
{
    switch (key) {
    case 0:
        return CompareNames(a, b);
    case 1:
        return CompareExtensions(a, b);
    case 2:
        return CompareTimes(a->lastWriteTime, b->lastWriteTime);
    case 3:
        return a->size < b->size ? -1 : a->size > b->size ? 1 : 0;
    case 7:
        return CompareTimes(a->lastAccessTime, b->lastAccessTime);
    case 8:
        return CompareTimes(a->creationTime, b->creationTime);
    default:
        return 0; // 5 and 6: every pair ties
    }
}

template <int Key, bool Ascending> int CompareBy(const CFileData* a, const CFileData* b)
{
    if (const int dirs = CompareDirFirst(a, b))
        return dirs;
    int result = CompareKey(Key, a, b);
    if (!Ascending)
        result = -result;
    if (result == 0 && Key != 0)
        result = ComparePath(a, b);
    return result;
}

int ComparePathDescending(const CFileData* a, const CFileData* b)
{
    return -ComparePath(a, b);
}

} // namespace

CFileData::CFileData() = default;

CFileData::CFileData(const wxString& newPath, const FileInfo& info)
{
    if (info.IsValid())
        Fill(newPath, info);
}

CFileData::~CFileData() = default;

void CFileData::Fill(const wxString& newPath, const FileInfo& info)
{
    path = newPath;
    attributes = info.attributes;
    writable = (attributes & FileAttrReadOnly) == 0;
    isDirectory = (attributes & FileAttrDirectory) != 0;
    size = info.size;
    creationTime = info.hasBirthTime ? ConvertFileTimeToWx(info.birthTime) : wxDateTime();
    lastAccessTime = ConvertFileTimeToWx(info.accessTime);
    lastWriteTime = ConvertFileTimeToWx(info.writeTime);
    mode = info.mode;
    lastWriteStamp = info.writeTime;
    dev = info.dev;
    ino = info.ino;
    readAtMs = SteadyMilliseconds();
}

int64_t SteadyMilliseconds()
{
    timespec now{};
    // The coarse clock costs no system call; a few milliseconds of grain are plenty here.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool CFileData::IsNormalFile() const
{
    return attributes != FileAttrAbsent &&
           (attributes & (FileAttrReadOnly | FileAttrHidden | FileAttrSystem)) == 0;
}

const wxString& CFileData::GetFullPath() const
{
    return path;
}

wxString CFileData::GetRelativePath() const
{
    return rootLength <= 0 ? path : path.Mid(size_t(rootLength));
}

wxString CFileData::GetNamePart() const
{
    return namePosition <= 0 ? path : path.Mid(size_t(namePosition));
}

wxString CFileData::GetRootDir() const
{
    return rootLength <= 0 ? wxString() : path.Left(size_t(rootLength));
}

wxString CFileData::GetDisplayName() const
{
    return path;
}

wxString CFileData::GetArchivePath() const
{
    return wxString();
}

bool IsPdfName(const wxString& path)
{
    // Asked for every file of a run: compared in place, ASCII case folded.
    const size_t n = path.length();
    if (n < 4)
        return false;
    const wxStringCharType* end = path.wx_str() + n - 4;
    static const char extension[] = ".pdf";
    for (size_t i = 0; i < 4; ++i) {
        wxStringCharType c = end[i];
        if (c >= 'A' && c <= 'Z')
            c = wxStringCharType(c - 'A' + 'a');
        if (c != wxStringCharType(extension[i]))
            return false;
    }
    return true;
}

bool CFileData::PrepareContent(wxArchiveInputStream*)
{
    // Neither searched nor written: what it is and whether it is the file the user meant is unknown.
    if (infoError != 0)
        return false;
    if (!IsPdfName(path))
        return true;
    const DumpTextFunction dumpText = GetPdfConverter();
    if (!dumpText)
        return true;
    ReleaseContent(false, wxString());
    // Ours alone, with a name nobody could have chosen before us; the converter only fills it.
    const wxString textPath = CreateTempFile(wxT("pdf"), wxT(".txt"));
    if (textPath.empty())
        return true;
    const std::string pdfBytes = PathToBytes(path), textBytes = PathToBytes(textPath);
    bool converted = false;
    try {
        converted = !pdfBytes.empty() && dumpText(pdfBytes.c_str(), textBytes.c_str(), "\f");
    } catch (...) {
        converted = false;
    }
    if (converted)
        contentPath = textPath;
    else
        RemoveFile(textPath); // the PDF itself is searched; no empty text file is left behind
    return true;
}

bool CFileData::ReleaseContent(bool, const wxString&)
{
    if (!contentPath.empty()) {
        RemoveFile(contentPath);
        contentPath.clear();
    }
    return true;
}

bool CFileData::WriteToArchive(wxArchiveOutputStream&, bool)
{
    return true;
}

bool CFileData::IsReplacementFor(const wxArchiveEntry*) const
{
    return false;
}

bool CFileData::SetFromPath(const wxString& newPath)
{
    FileInfo info;
    if (!newPath.empty() && GetFileInfo(newPath, info)) {
        Fill(newPath, info);
        return true;
    }
    writable = false;
    isDirectory = false;
    creationTime = wxDateTime();
    lastAccessTime = wxDateTime();
    lastWriteTime = wxDateTime();
    lastWriteStamp.reset();
    path.clear();
    return false;
}

bool CFileData::SetNormalAttribute()
{
    return SetFileModeNormal(path);
}

bool CFileData::SetAttributes(std::optional<mode_t> savedMode)
{
    return RestoreFileMode(path, savedMode);
}

bool CFileData::RefreshSize()
{
    FileInfo info;
    if (!GetFileInfo(contentPath.empty() ? path : contentPath, info))
        return false;
    size = info.size;
    return true;
}

bool ClearSpecialAttributes(const wxString& path)
{
    FileInfo info;
    if (!GetFileInfo(path, info) || info.IsDirectory())
        return false;
    if (info.attributes & FileAttrReadOnly)
        return SetFileModeNormal(path);
    return (info.attributes & (FileAttrHidden | FileAttrSystem)) != 0;
}

wxDateTime ConvertFileTimeToWx(const timespec& ts)
{
    return TimespecToDateTime(ts);
}

void FormatFileSize(wxString& text, const wxString& placeholder, uint64_t size)
{
    if (placeholder.empty() || text.Find(placeholder) == wxNOT_FOUND)
        return;
    // The number goes in as "C" text whatever the locale, and only into the conversion the
    // format is known to hold: a catalogue entry cannot smuggle in other conversions.
    auto fill = [](const wxString& format, const wxString& conversion, const wxString& number) {
        wxString translated = wxGetTranslation(format);
        if (translated.Freq(wxT('%')) != 1 || translated.Find(conversion) == wxNOT_FOUND)
            translated = format;
        translated.Replace(conversion, number);
        return translated;
    };
    wxString value;
    if (size <= 1023) {
        value = fill(wxS("%ld bytes"), wxS("%ld"), wxString::Format(wxS("%llu"), (unsigned long long)size));
    } else {
        const wchar_t* format = wxS("%.2lf GB");
        double divisor = 1073741824.0;
        if (size <= 1048575) {
            format = wxS("%.2lf KB");
            divisor = 1024.0;
        } else if (size <= 1073741824) {
            format = wxS("%.2lf MB");
            divisor = 1048576.0;
        }
        value = fill(format, wxS("%.2lf"), wxString::FromCDouble(double(size) / divisor, 2));
    }
    text.Replace(placeholder, value);
}

wxString FormatFileDate(const wxDateTime& time)
{
    return time.IsValid() ? time.Format(wxS("%x")) : wxString();
}

wxString FormatFileTime(const wxDateTime& time)
{
    return time.IsValid() ? time.Format(wxS("%X")) : wxString();
}

FileDataCompare GetSortFunction(int key, bool ascending)
{
    switch (key) {
    case 0:
        return ascending ? CompareBy<0, true> : CompareBy<0, false>;
    case 1:
        return ascending ? CompareBy<1, true> : CompareBy<1, false>;
    case 2:
        return ascending ? CompareBy<2, true> : CompareBy<2, false>;
    case 3:
        return ascending ? CompareBy<3, true> : CompareBy<3, false>;
    case 4:
        return ascending ? ComparePath : ComparePathDescending;
    case 5:
        return ascending ? CompareBy<5, true> : CompareBy<5, false>;
    case 6:
        return ascending ? CompareBy<6, true> : CompareBy<6, false>;
    case 7:
        return ascending ? CompareBy<7, true> : CompareBy<7, false>;
    case 8:
        return ascending ? CompareBy<8, true> : CompareBy<8, false>;
    default:
        return nullptr;
    }
}

int ComparePath(const CFileData* a, const CFileData* b)
{
    if (const int dirs = CompareDirFirst(a, b))
        return dirs;
    // The folder part of the relative path: empty for a file directly in the search root.
    auto folderEnd = [](const CFileData* f) -> size_t {
        const size_t root = size_t(std::max(0, std::min(f->rootLength, int(f->path.length()))));
        const size_t sep = f->path.rfind(FilePathSeparator);
        return sep == wxString::npos || sep < root ? root : sep;
    };
    auto folderBegin = [](const CFileData* f) -> size_t {
        return size_t(std::max(0, std::min(f->rootLength, int(f->path.length()))));
    };
    if (const int folders = CompareFoldedRange(a->path, folderBegin(a), folderEnd(a), b->path, folderBegin(b),
                                               folderEnd(b), true))
        return folders;
    return CompareFolded(a->path, b->path, true);
}
