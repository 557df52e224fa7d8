#pragma once
#include <cstdint>

#include <wx/string.h>

#include "filemodel/FileFilter.h"

class wxConfigBase;

// Configuration keys of the run options. The options sheet writes most of them; the record
// itself writes only a few (see TransferConfig).
namespace OptionKeys {
constexpr const char* BeforeHit = "Before Hit";
constexpr const char* AfterHit = "After Hit";
constexpr const char* OutputFile = "Output_File";
constexpr const char* PromptFlag = "Prompt_flag";
constexpr const char* DisplayFileStats = "Display File Stats";
constexpr const char* ShowFilesWithoutHits = "Show Files Without Hits";
constexpr const char* ShowFiles = "Show_Files";
constexpr const char* DisplayReplaceString = "Display Replace String";
constexpr const char* ShowFileDateAndSize = "Show File Date and Size";
constexpr const char* OneHit = "One hit";
constexpr const char* WriteToBackupDir = "Write to Backup Dir";
constexpr const char* KeepFileTimeStamp = "Keep file time stamp";
constexpr const char* MaxRegExpr = "Max Reg Expr";
constexpr const char* MaxDisplayChars = "Max Display Chars";
constexpr const char* UnzipDir = "Unzip Dir";
constexpr const char* SearchSubdir = "Search_subdir";
constexpr const char* BackupPath = "Backup Path";
constexpr const char* AppendToOutputFile = "Append to output file";
constexpr const char* SortFileNames = "Sort File Names";
constexpr const char* SortAscending = "Sort Ascending";
constexpr const char* ShowProgressDialog = "Show Progress Dialog";
constexpr const char* CountAcrossFiles = "Count across files";
constexpr const char* ShowHitsOnOneLine = "Show Hits on one line";
constexpr const char* ReplaceProcessing = "Replace Processing";
constexpr const char* LinePrefix = "Line Prefix";
constexpr const char* BinaryPrefix = "Binary Prefix";
constexpr const char* PagePrefix = "Page Prefix";
constexpr const char* ProcessBinaryFiles = "Process Binary Files";
constexpr const char* BufferSize = "Buffer Size";
constexpr const char* NumBuffersToProcess = "Num Buffers To Process";
constexpr const char* OutputEncoding = "Output Encoding";
constexpr const char* TextAsUtf8 = "Text as UTF8";
// Read with the run options, kept by no field: it sets the program's one 8-bit code page.
constexpr const char* AnsiCodePageSetting = "ANSI Code Page";
}  // namespace OptionKeys

// Limits the record keeps its values in when it reads them.
constexpr int32_t kMaxBufferSize = 64 * 1024 * 1024;
constexpr int32_t kMinDisplayChars = 2;
constexpr int32_t kMaxDisplayChars = 1000000;

// When format holds exactly one integer conversion (flags, a width and a precision of at most
// 255, any length modifier, one of d i o u x X) besides any "%%", returns true and, when
// normalized is given, the format with its length modifier made "l", so that it takes exactly
// one long. Anything else (%n, *, %s, a second conversion, a lone %) gives false.
bool CheckLongFormat(const wxString& format, wxString* normalized = nullptr);

// Every setting of a run that is not part of a search/replace pair. The main window owns one;
// each run works on its own copy.
class CSearchOptions {
public:
    CSearchOptions();
    CSearchOptions(const CSearchOptions& other);
    CSearchOptions& operator=(const CSearchOptions& other) { return Assign(other); }
    ~CSearchOptions();

    void SetDefaults();
    CSearchOptions& Assign(const CSearchOptions& other);

    // Reads (write false) or writes the record under its keys, after the filter's own keys.
    // Writing stores only "Search_subdir", "Page Prefix", "Num Buffers To Process", "Unzip Dir"
    // and "Text as UTF8"; the options sheet writes the rest. A missing key keeps the value held.
    // Values read are kept within their limits: the buffer size between its minimum and 64 MiB
    // in steps of 4, the pattern size at most half of it, the display characters in
    // [2, 1000000], the prefixes to one integer conversion of a long, the enumerations to
    // their ranges (out of range: the default).
    // Reading also puts the "ANSI Code Page" setting in force when it is there (empty means
    // Windows-1252). Returns false when that setting names a charset the program cannot use (not
    // known, or not single-byte and ASCII-compatible): Windows-1252 is then in force. Writing
    // always returns true.
    bool TransferConfig(wxConfigBase* config, bool write);

    wxString beforeHit;          // "Before Hit"
    wxString afterHit;           // "After Hit"
    wxString outputFile;         // "Output_File": empty for none
    int32_t promptMode;          // "Prompt_flag": 0 every hit, 1 once per file, 2 never
    bool showStatistics;         // "Display File Stats"
    bool showFilesWithoutHits;   // "Show Files Without Hits"
    bool showHitRows;            // "Show_Files"
    bool showReplaceText;        // "Display Replace String"
    bool showFileDateAndSize;    // "Show File Date and Size"
    bool oneHit;                 // "One hit"
    CFileFilter filter;
    bool writeToBackupFolder;    // "Write to Backup Dir"
    bool keepFileTime;           // "Keep file time stamp"
    int32_t maxPatternSize;      // "Max Reg Expr"
    int32_t maxDisplayChars;     // "Max Display Chars"
    wxString extractionFolder;   // "Unzip Dir"
    bool searchSubfolders;       // "Search_subdir"
    wxString backupFolder;       // "Backup Path": empty for no backups
    bool appendToOutputFile;     // "Append to output file"
    int32_t sortKey;             // "Sort File Names": negative unsorted
    bool sortAscending;          // "Sort Ascending"
    bool showProgressWindow;     // "Show Progress Dialog"
    bool countAcrossFiles;       // "Count across files"
    bool hitsOnOneLine;          // "Show Hits on one line"
    int32_t replaceProcessing;   // "Replace Processing": 0 none, 1 capitalise words, 2 follow the hit
    wxString linePrefix;         // "Line Prefix": one long, the line number
    wxString offsetPrefix;       // "Binary Prefix": one long, the byte offset
    wxString pagePrefix;         // "Page Prefix": one long, the page number
    bool processBinaryFiles;     // "Process Binary Files"
    int32_t bufferSize;          // "Buffer Size"
    int32_t buffersPerFile;      // "Num Buffers To Process": 0 whole files
    int32_t outputEncoding;      // "Output Encoding": 0 ANSI, 1 UTF-16LE, 2 UTF-16BE, 3 UTF-8
    bool textAsUtf8;             // "Text as UTF8"
};
