/*
 * Holds the settings of a run: gives them defaults, copies them, and moves them between memory and
 * a wxConfigBase. Small Read helpers change a field when its key is found, and the ones for
 * enumerations and prefixes also repair a bad value on the spot. TransferConfig runs them over the
 * fields, then applies the limits that tie the numbers together. CheckLongFormat guards the three
 * prefixes, because they serve as printf-style formats that take one long. Reading also has an
 * effect outside the record, as it can switch the program's 8-bit code page.
 */
#include "run/SearchOptions.h"

#include <climits>

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/translation.h>

#include "platform/AnsiCodePage.h"
#include "platform/TempDir.h"

namespace {

const wchar_t kDefaultLinePrefix[] = L"Line %3ld - ";
const wchar_t kDefaultOffsetPrefix[] = L"Offset 0x%-6lx - ";
const wchar_t kDefaultPagePrefix[] = L"Page %3ld - ";

// Archive members are written out where no other user can read or replace them.
wxString DefaultExtractionFolder()
{
    const wxString dir = GetPrivateTempDir();
    return dir.empty() ? wxFileName::GetTempDir() : dir;
}

void ReadBool(wxConfigBase* config, const char* key, bool& field)
{
    bool value;
    if (config->Read(key, &value)) field = value;
}

void ReadText(wxConfigBase* config, const char* key, wxString& field)
{
    wxString value;
    if (config->Read(key, &value)) field = value;
}

// Values beyond 32 bits saturate, so an absurd number meets the clamps rather than wrapping.
bool ReadInt(wxConfigBase* config, const char* key, int32_t& field)
{
    // A long has 64 bits on 64-bit Linux, so a stored 3000000000 arrives intact here and is cut to
    // 2147483647 before the cast.
    long value;
    if (!config->Read(key, &value)) return false;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    field = int32_t(value);
    return true;
}

// Valid values run from 0 to last. The range test applies only to a value just read, so a missing
// key leaves the field as it was. With last 3 and fallback 1, a stored 7 becomes 1.
void ReadEnum(wxConfigBase* config, const char* key, int32_t& field, int32_t last, int32_t fallback)
{
    if (ReadInt(config, key, field) && (field < 0 || field > last)) field = fallback;
}

void ReadPrefix(wxConfigBase* config, const char* key, wxString& field, const wchar_t* fallback)
{
    wxString value;
    // A missing key keeps the prefix held, whereas a stored but unusable one is replaced by the
    // translated fallback.
    if (!config->Read(key, &value)) return;
    wxString normalized;
    if (CheckLongFormat(value, &normalized)) {
        field = normalized;
    } else {
        field = wxGetTranslation(fallback);
    }
}

// The code page decides how every unmarked 8-bit text is read and written, so it is put in force
// when the options are read, before any run. A setting the program cannot use falls back to the
// default rather than leaving whichever page happened to be in force.
bool ApplyAnsiCodePage(wxConfigBase* config)
{
    wxString name;
    if (!config->Read(OptionKeys::AnsiCodePageSetting, &name)) return true;
    // Trims the right end, then the left, so a setting of blanks alone counts as empty and selects
    // the default.
    name.Trim(true).Trim(false);
    if (name.empty()) name = AnsiCodePage::kDefaultName;
    if (AnsiCodePage::Select(name)) return true;
    // The default is put in force, yet the result stays false so that the caller can tell the user
    // the named page was refused.
    AnsiCodePage::Select(AnsiCodePage::kDefaultName);
    return false;
}

}  // namespace

// Scans once from left to right, copying plain text to out and rebuilding each conversion in spec.
// For "%5.2hd" spec grows to "%5.2", the h is dropped, and "l" and "d" are added, giving "%5.2ld".
bool CheckLongFormat(const wxString& format, wxString* normalized)
{
    const wxString flags = "-+ #0";
    const wxString conversions = "diouxX";
    wxString out;
    int found = 0;
    const size_t n = format.length();
    size_t i = 0;
    while (i < n) {
        const wxUniChar c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // Tested before a conversion is parsed, since "%%" takes no argument and must not count in
        // found. Both signs are kept because the result is used as a format again.
        if (i + 1 < n && format[i + 1] == '%') {
            out += "%%";
            i += 2;
            continue;
        }
        ++i;
        wxString spec = "%";
        while (i < n && flags.find(format[i]) != wxString::npos) spec += format[i++];
        // The first round reads the width, the second the precision, which needs a leading dot.
        // Either may have no digits.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (i >= n || format[i] != '.') break;
                spec += format[i++];
            }
            long value = 0;
            size_t digits = 0;
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                value = value * 10 + (format[i].GetValue() - '0');
                spec += format[i++];
                // Refusing the fourth digit keeps value at 9999 or less, so a long run of digits
                // cannot overflow it.
                if (++digits > 3) return false;
            }
            if (value > 255) return false;
        }
        // Whatever the length modifier said, the caller passes a long.
        if (i < n && (format[i] == 'h' || format[i] == 'l')) {
            // The modifier is skipped, not added to spec. A doubled one goes as a pair, so "%lld"
            // becomes "%ld"; in "%hld" the l is left over and fails the conversion test below.
            const wxUniChar m = format[i++];
            if (i < n && format[i] == m) ++i;
        } else if (i < n && (format[i] == 'j' || format[i] == 'z' || format[i] == 't')) {
            ++i;
        }
        // Also catches a format that ends inside a conversion, and the star of "%*d", which would
        // take a second argument.
        if (i >= n || conversions.find(format[i]) == wxString::npos) return false;
        spec += "l";
        spec += format[i++];
        out += spec;
        ++found;
    }
    // With no conversion the number would not appear; with two, the second would read an argument
    // nobody passed. The caller's string is written only after this test, so a failure leaves it
    // untouched.
    if (found != 1) return false;
    if (normalized) *normalized = out;
    return true;
}

CSearchOptions::CSearchOptions() { SetDefaults(); }

// The plain fields have no initialisers, so defaults go in first; a field left out of Assign would
// then hold its default, not an indeterminate value.
CSearchOptions::CSearchOptions(const CSearchOptions& other)
{
    SetDefaults();
    Assign(other);
}

CSearchOptions::~CSearchOptions() = default;

// These values stand wherever a later read finds no key. The numbers already meet the limits
// applied there: 102400 is a multiple of 4, and 300 is below half of it.
void CSearchOptions::SetDefaults()
{
    beforeHit = "<";
    afterHit = ">";
    outputFile.clear();
    promptMode = 0;
    showStatistics = true;
    showFilesWithoutHits = false;
    showHitRows = true;
    showReplaceText = false;
    showFileDateAndSize = false;
    oneHit = false;
    filter = CFileFilter();
    writeToBackupFolder = false;
    keepFileTime = false;
    maxPatternSize = 300;
    maxDisplayChars = 512;
    extractionFolder = DefaultExtractionFolder();
    searchSubfolders = false;
    backupFolder.clear();
    appendToOutputFile = false;
    sortKey = 0;
    sortAscending = true;
    showProgressWindow = true;
    countAcrossFiles = false;
    hitsOnOneLine = false;
    replaceProcessing = 0;
    linePrefix = wxGetTranslation(kDefaultLinePrefix);
    offsetPrefix = wxGetTranslation(kDefaultOffsetPrefix);
    pagePrefix = wxGetTranslation(kDefaultPagePrefix);
    processBinaryFiles = true;
    bufferSize = 102400;
    buffersPerFile = 0;
    outputEncoding = 1;
    // Unmarked text on Linux is UTF-8.
    textAsUtf8 = true;
}

// Both the copy constructor and operator= rely on this list, so a new field must be added here as
// well as in SetDefaults.
CSearchOptions& CSearchOptions::Assign(const CSearchOptions& other)
{
    if (this == &other) return *this;
    beforeHit = other.beforeHit;
    afterHit = other.afterHit;
    outputFile = other.outputFile;
    promptMode = other.promptMode;
    showStatistics = other.showStatistics;
    showFilesWithoutHits = other.showFilesWithoutHits;
    showHitRows = other.showHitRows;
    showReplaceText = other.showReplaceText;
    showFileDateAndSize = other.showFileDateAndSize;
    oneHit = other.oneHit;
    filter = other.filter;
    writeToBackupFolder = other.writeToBackupFolder;
    keepFileTime = other.keepFileTime;
    maxPatternSize = other.maxPatternSize;
    maxDisplayChars = other.maxDisplayChars;
    extractionFolder = other.extractionFolder;
    searchSubfolders = other.searchSubfolders;
    backupFolder = other.backupFolder;
    appendToOutputFile = other.appendToOutputFile;
    sortKey = other.sortKey;
    sortAscending = other.sortAscending;
    showProgressWindow = other.showProgressWindow;
    countAcrossFiles = other.countAcrossFiles;
    hitsOnOneLine = other.hitsOnOneLine;
    replaceProcessing = other.replaceProcessing;
    linePrefix = other.linePrefix;
    offsetPrefix = other.offsetPrefix;
    pagePrefix = other.pagePrefix;
    processBinaryFiles = other.processBinaryFiles;
    bufferSize = other.bufferSize;
    buffersPerFile = other.buffersPerFile;
    outputEncoding = other.outputEncoding;
    textAsUtf8 = other.textAsUtf8;
    return *this;
}

bool CSearchOptions::TransferConfig(wxConfigBase* config, bool write)
{
    filter.TransferConfig(config, write);
    if (write) {
        config->Write(OptionKeys::SearchSubdir, searchSubfolders);
        config->Write(OptionKeys::PagePrefix, pagePrefix);
        config->Write(OptionKeys::NumBuffersToProcess, long(buffersPerFile));
        config->Write(OptionKeys::UnzipDir, extractionFolder);
        config->Write(OptionKeys::TextAsUtf8, textAsUtf8);
        return true;
    }

    ReadBool(config, OptionKeys::SearchSubdir, searchSubfolders);
    ReadBool(config, OptionKeys::ShowFiles, showHitRows);
    ReadBool(config, OptionKeys::ShowFilesWithoutHits, showFilesWithoutHits);
    ReadBool(config, OptionKeys::DisplayReplaceString, showReplaceText);
    ReadBool(config, OptionKeys::DisplayFileStats, showStatistics);
    ReadBool(config, OptionKeys::ShowFileDateAndSize, showFileDateAndSize);

    ReadText(config, OptionKeys::BeforeHit, beforeHit);
    ReadText(config, OptionKeys::AfterHit, afterHit);
    ReadPrefix(config, OptionKeys::LinePrefix, linePrefix, kDefaultLinePrefix);
    ReadPrefix(config, OptionKeys::BinaryPrefix, offsetPrefix, kDefaultOffsetPrefix);
    ReadPrefix(config, OptionKeys::PagePrefix, pagePrefix, kDefaultPagePrefix);

    // All four are read before any limit is applied, because the buffer minimum depends on
    // buffersPerFile and the pattern limit on the final buffer size.
    ReadInt(config, OptionKeys::MaxDisplayChars, maxDisplayChars);
    ReadInt(config, OptionKeys::MaxRegExpr, maxPatternSize);
    ReadInt(config, OptionKeys::BufferSize, bufferSize);
    ReadInt(config, OptionKeys::NumBuffersToProcess, buffersPerFile);

    // The block buffer is allocated as the buffer size plus two spare bytes and read in 16-bit
    // units, so it stays far from overflow and a whole number of UTF-16 pairs.
    const int32_t minimum = buffersPerFile > 0 ? 1024 : 32768;
    // The limits also apply to values kept for want of a key. With buffersPerFile 3, a size of
    // 5002 passes both bounds, is rounded to 5000, and caps the pattern size at 2500.
    if (bufferSize < minimum) bufferSize = minimum;
    if (bufferSize > kMaxBufferSize) bufferSize = kMaxBufferSize;
    // Both minimums and the maximum are multiples of 4, so rounding down cannot take the size
    // below its minimum.
    bufferSize -= bufferSize % 4;
    if (maxPatternSize > bufferSize / 2) maxPatternSize = bufferSize / 2;
    if (maxDisplayChars < kMinDisplayChars) maxDisplayChars = kMinDisplayChars;
    if (maxDisplayChars > kMaxDisplayChars) maxDisplayChars = kMaxDisplayChars;

    ReadBool(config, OptionKeys::ShowProgressDialog, showProgressWindow);
    ReadBool(config, OptionKeys::CountAcrossFiles, countAcrossFiles);
    ReadBool(config, OptionKeys::ProcessBinaryFiles, processBinaryFiles);
    ReadBool(config, OptionKeys::OneHit, oneHit);
    ReadBool(config, OptionKeys::AppendToOutputFile, appendToOutputFile);
    ReadBool(config, OptionKeys::ShowHitsOnOneLine, hitsOnOneLine);

    ReadText(config, OptionKeys::OutputFile, outputFile);
    ReadEnum(config, OptionKeys::OutputEncoding, outputEncoding, 3, 1);
    ReadBool(config, OptionKeys::SortAscending, sortAscending);
    // Read without a range check, as negative values have a meaning here: unsorted.
    ReadInt(config, OptionKeys::SortFileNames, sortKey);
    ReadText(config, OptionKeys::BackupPath, backupFolder);
    ReadBool(config, OptionKeys::WriteToBackupDir, writeToBackupFolder);
    ReadBool(config, OptionKeys::KeepFileTimeStamp, keepFileTime);
    ReadEnum(config, OptionKeys::ReplaceProcessing, replaceProcessing, 2, 0);
    ReadEnum(config, OptionKeys::PromptFlag, promptMode, 2, 0);

    // Unlike the other texts, a missing key does not keep the folder held: it reads as empty, and
    // the default folder is then looked up again.
    extractionFolder = config->Read(OptionKeys::UnzipDir, wxString());
    ReadBool(config, OptionKeys::TextAsUtf8, textAsUtf8);
    if (extractionFolder.empty()) extractionFolder = DefaultExtractionFolder();
    // The result speaks for the code page alone. Values corrected above are not reported, and the
    // fields keep what was read even when this is false.
    return ApplyAnsiCodePage(config);
}
