#include "run/SearchReplaceRun.h"

#include <algorithm>
#include <new>

#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "filemodel/TextForm.h"
#include "run/RunInterfaces.h"
#include "run/RunReporter.h"
#include "run/StringPair.h"
#include "search/EngineState.h"
#include "search/Searcher.h"

namespace {

// Small enough for tests to force many blocks, large enough for two UTF-16 pairs.
constexpr int64_t kMinBlockSize = 16;

wxString SearchedSummary(int64_t searched, int64_t found, int64_t files)
{
    wxString text = _("Searched <NUMSEARCHED> file(s), found <NUMFOUND> occurrences in <NUMFILES> file(s)");
    text.Replace("<NUMSEARCHED>", wxString::Format("%ld", long(searched)));
    text.Replace("<NUMFOUND>", wxString::Format("%ld", long(found)));
    text.Replace("<NUMFILES>", wxString::Format("%ld", long(files)));
    return text;
}

}  // namespace

CSearchReplaceRun::CSearchReplaceRun(CFileArray* files) : m_files(files) {}

CSearchReplaceRun::~CSearchReplaceRun() = default;

int64_t CSearchReplaceRun::UnitSize() const { return IsUtf16Form(m_textForm) ? 2 : 1; }

void CSearchReplaceRun::SetPairTexts(CStringPair* pair)
{
    SetMatchCase(pair->caseSensitive);
    m_currentSearchText = pair->searchText;
    m_currentReplaceText = pair->replaceText;
    pair->PreparePatterns(m_currentSearchText, m_currentReplaceText);
}

void CSearchReplaceRun::Run(bool replace)
{
    m_totalHits = m_totalReplacements = m_filesReplaced = m_filesWithHits = m_filesSearched = 0;
    m_currentFile = nullptr;
    m_replaceRestOfFile = m_replaceAllRemaining = false;
    ClearParseError();
    m_replaceMode = replace;
    m_stop = false;

    // Blocks are whole UTF-16 pairs, so a block never splits a unit, whatever the setting says.
    m_blockSize = std::clamp<int64_t>(options.bufferSize, kMinBlockSize, kMaxBufferSize);
    m_blockSize -= m_blockSize % 4;
    bool ready = true;
    try {
        m_buffer.assign(size_t(m_blockSize) + 2, 0);
    } catch (const std::bad_alloc&) {
        ready = false;
    }

    if (ready) {
        for (CStringPair* pair : m_pairs) {
            m_currentPair = pair;
            SetPairTexts(pair);
            pair->hitsInFile = pair->replacementsInFile = 0;
            pair->hitsInRun = pair->replacementsInRun = pair->filesWithHits = 0;
            if (!GetParseError().empty()) ready = false;
        }
    }

    if (ready && !m_stop) {
        m_restInDirectory.clear();
        m_skipRestInDirectory = m_replaceAllRemaining = false;
        const size_t count = m_files ? m_files->size() : 0;
        for (size_t i = 0; i < count; ++i) {
            CFileData* file = (*m_files)[i];
            if (!file) continue;
            m_currentFile = file;
            // A file whose content cannot be had (PDF text, archive member) fails like an
            // unreadable one.
            const bool prepared = file->PrepareContent(nullptr);
            BeginFile(i);
            ++m_filesSearched;
            m_hasContentPath = !file->contentPath.empty();
            if (!prepared) {
                ReportError(_("Error opening "));
                ReportFileDone(i, 0, 0);
                if (m_stop) break;
                continue;
            }
            if (m_replaceMode && m_hasContentPath) {
                file->ReleaseContent(false, file->GetFullPath());
                continue;
            }
            if (!m_restInDirectory.empty()) {
                const wxString& path = file->GetFullPath();
                const wxString& folder = m_restInDirectory;
                const bool inside = folder.EndsWith(wxString(FilePathSeparator))
                                        ? path.length() > folder.length() && path.StartsWith(folder)
                                        : path.length() > folder.length() && path.StartsWith(folder) &&
                                              path[folder.length()] == FilePathSeparator;
                if (inside) {
                    if (m_skipRestInDirectory) {
                        ReportFileDone(i, 0, 0);
                        continue;
                    }
                    m_replaceAllRemaining = true;
                } else {
                    m_restInDirectory.clear();
                    m_replaceAllRemaining = m_skipRestInDirectory = false;
                }
            }
            m_fileHits = m_fileReplacements = 0;
            if (m_stop) {
                ReportFileDone(i, 0, 0);
                break;
            }
            IRunPrompts* prompts = m_reporter ? m_reporter->GetPrompts() : nullptr;
            const bool busy = prompts && !m_reporter->IsThreaded();
            if (busy) prompts->BeginBusy(m_replaceMode);
            m_fileFailed = !ApplyPairs(i);
            if (busy) prompts->EndBusy();
            FinishFile(i);
            if (m_stop) break;
        }

        m_currentFile = nullptr;
        ReportMessage(SearchedSummary(m_filesSearched, m_totalHits, m_filesWithHits));
    }

    if (m_replaceMode) {
        wxString text = _("Replaced <NUMREPLACED> occurrences in <NUMFILES> file(s)");
        text.Replace("<NUMREPLACED>", wxString::Format("%ld", long(m_totalReplacements)));
        text.Replace("<NUMFILES>", wxString::Format("%ld", long(m_filesReplaced)));
        ReportMessage(text);
    }
    if (m_pairs.size() > 1 && options.showStatistics) {
        for (CStringPair* pair : m_pairs) {
            ReportMessage(pair->searchText + " - " +
                          SearchedSummary(m_filesSearched, pair->hitsInRun, pair->filesWithHits));
        }
    }
    if (m_stop) ReportMessage(_("Execution interrupted by the user!"));
    CleanUp();
}

void CSearchReplaceRun::CleanUp()
{
    m_currentFile = nullptr;
    m_source.reset();
    m_outputTemp.reset();
    RemoveTempFile(m_inputTempPath, m_inputTempExists);
    RemoveTempFile(m_outputTempPath, m_outputTempExists);
    m_inputTempPath.clear();
    m_outputTempPath.clear();
    for (CStringPair* pair : m_pairs) pair->FreeSearchers();
    std::vector<char>().swap(m_buffer);
}

void CSearchReplaceRun::BeginFile(size_t index)
{
    CFileData* file = (*m_files)[index];
    const wxString name = file->GetDisplayName();
    if (m_reporter) {
        if (!m_reporter->BeginFile(name)) m_stop = true;
        m_reporter->SetStatus(wxString::Format("%d%% ", int(m_reporter->GetPercent())) + name, 0);
    }
}

bool CSearchReplaceRun::ApplyPairs(size_t index)
{
    CFileData* file = (*m_files)[index];
    const wxString path = m_hasContentPath ? file->contentPath : file->GetFullPath();
    int pass = 0;
    for (size_t k = 0; k < m_pairs.size(); ++k) {
        CStringPair* pair = m_pairs[k];
        m_currentPair = pair;
        if (pair->ignored) continue;
        if (k > 0) BeginFile(index);
        bool fileCounted = false;
        for (int repeat = 1;; ++repeat) {
            pair->hitsInFile = pair->replacementsInFile = 0;
            SetPairTexts(pair);
            if (!OpenFile(pass, path)) return false;
            const PassOutcome outcome = RunPass(repeat);
            if (outcome == PassFailed) return false;
            pair->hitsInRun += pair->hitsInFile;
            pair->replacementsInRun += pair->replacementsInFile;
            if (pair->hitsInFile > 0 && !fileCounted) {
                ++pair->filesWithHits;
                fileCounted = true;
            }
            if (m_replaceMode && m_formDetected && pair->usePatternEngine && !options.showReplaceText)
                pair->GetSearcher(m_textForm)->Reset(!options.countAcrossFiles);
            if (m_skipRestOfFile || m_stop) return true;
            ++pass;
            if (outcome != PassRepeat) break;
        }
    }
    return true;
}

void CSearchReplaceRun::FinishFile(size_t index)
{
    m_source.reset();
    m_outputTemp.reset();
    if (m_fileFailed || m_stop) {
        // The file's content (PDF text, an archive member's copy) is released even so.
        ReportFileDone(index, 0, 0);
        return;
    }
    if (m_fileHits > 0) {
        if (options.showStatistics) ReportInfo(wxString::Format(_("Found %ld occurrences."), long(m_fileHits)));
        ++m_filesWithHits;
        if (!m_replaceMode && m_formDetected && m_currentPair && m_currentPair->usePatternEngine &&
            options.showReplaceText)
            m_currentPair->GetSearcher(m_textForm)->Reset(!options.countAcrossFiles);
    } else if (options.showFilesWithoutHits) {
        ReportInfo(_("No occurrences found!"));
    }
    ReportFileDone(index, -m_bytesRemoved, m_fileReplacements);
}

void CSearchReplaceRun::ReportFileDone(size_t index, int64_t sizeChange, int64_t replacements)
{
    CFileData* file = (*m_files)[index];
    bool lastMember = false;
    const wxString archive = file->GetArchivePath();
    if (!archive.empty()) {
        lastMember = true;
        for (size_t next = index + 1; next < m_files->size(); ++next) {
            if (const CFileData* other = (*m_files)[next]) {
                lastMember = other->GetArchivePath() != archive;
                break;
            }
        }
    }
    if (!m_reporter) {
        file->ReleaseContent(false, wxString());
        return;
    }
    if (replacements > 0 && m_reporter->GetHost()) m_reporter->GetHost()->AddToTotalSize(sizeChange);
    m_reporter->FileDone(file, lastMember, sizeChange, replacements);
}

void CSearchReplaceRun::ReportInfo(const wxString& text)
{
    if (m_reporter) m_reporter->AddMessage(text, 1, m_currentFile);
}

void CSearchReplaceRun::ReportMessage(const wxString& text)
{
    if (!m_reporter) return;
    m_reporter->AddMessage(text, 0, nullptr);
    m_reporter->SetStatus(text, 0);
}

void CSearchReplaceRun::ReportError(const wxString& text)
{
    if (!m_reporter) return;
    const wxString row = text + "\r\n" + (m_currentFile ? m_currentFile->GetDisplayName() : wxString());
    m_reporter->AddMessage(row, 1, m_currentFile);
    IRunHost* host = m_reporter->GetHost();
    IRunPrompts* prompts = m_reporter->GetPrompts();
    if (options.promptMode != 2 && !m_replaceAllRemaining && host && !host->IsQuiet() &&
        !m_reporter->IsThreaded() && prompts) {
        if (prompts->ErrorBox(row)) host->SetQuiet();
    }
}
