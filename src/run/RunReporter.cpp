/*
 * Turns the course of a run into rows, status texts, progress and output lines, and sends them to
 * a capture record, a queue of events or the window, and to the output file. Rows pass through
 * SendLine, SendHitLine and WriteOutput, which keep them while the hold is on; the Now variants
 * deliver them. Begin and End bracket a run. A reporter with a capture record writes its calls
 * down as ops, and Replay gives these to the run's own reporter, which settles whether a file
 * header is due. That depends on m_fileRows, which BeginFile sets to zero for a new name.
 */
#include "run/RunReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cwchar>
#include <string>

#include <wx/archive.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "filemodel/EncodedFileWriter.h"
#include "filemodel/FileArray.h"
#include "filemodel/FileData.h"
#include "platform/CreateParentDirectories.h"
#include "platform/FileInfo.h"
#include "run/HitLocation.h"
#include "run/HitRows.h"
#include "run/JxGuiInterface.h"
#include "run/RunInterfaces.h"
#include "run/SearchOptions.h"
#include "run/ThreadEvents.h"

namespace {

// A static object, so m_options can go on pointing to it after Begin returns.
const CSearchOptions& DefaultOptions()
{
    static const CSearchOptions options;
    return options;
}

// The path with every link and dot resolved; empty when the file does not exist.
std::string RealPath(const wxString& path)
{
    const std::string bytes = PathToBytes(path);
    // Given a null buffer, realpath allocates the result, which has to go back through free after
    // the copy.
    char* resolved = realpath(bytes.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Compares resolved paths, so a link to a listed file counts as that file. An output file that
// does not exist yet resolves to nothing and cannot match. Begin opens no output file when this is
// true, as its rows would otherwise be written into a file of the list.
bool ListHoldsFile(const CFileArray* files, const wxString& path)
{
    if (!files) return false;
    const std::string target = RealPath(path);
    if (target.empty()) return false;
    for (const CFileData* file : *files) {
        if (file && RealPath(file->GetFullPath()) == target) return true;
    }
    return false;
}

// The caption with name in place of its "%s", as wxString::Format writes it, without parsing
// the format again for every file; a caption of another shape goes to wxString::Format.
wxString FillCaption(const wxString& caption, const wxString& name)
{
    // The quick way needs "%s" to be the first and last percent sign. In "Processing file : %s" it
    // stands at 18 and nothing follows, so the name is put there; "100% of %s" has an earlier one
    // at 3 and goes to Format.
    const size_t at = caption.find(wxS("%s"));
    if (at == wxString::npos || caption.find(wxUniChar('%')) != at ||
        caption.find(wxUniChar('%'), at + 2) != wxString::npos)
        return wxString::Format(caption, name);
    wxString out;
    out.reserve(caption.length() - 2 + name.length());
    out.append(caption, 0, at);
    out += name;
    out.append(caption, at + 2, wxString::npos);
    return out;
}

// Equal texts; asked for every hit, so short settings are compared without a call.
bool SameText(const wxString& a, const wxString& b)
{
    const size_t n = a.length();
    if (n != b.length()) return false;
    return std::memcmp(a.wx_str(), b.wx_str(), n * sizeof(wxStringCharType)) == 0;
}

}  // namespace

CRunReporter::CRunReporter() = default;

CRunReporter::~CRunReporter() = default;

int CRunReporter::ScaledPosition() const
{
    return int(m_position / uint64_t(m_divisor));
}

// Takes over record: it is deleted when there is no target, and otherwise travels as a plain
// pointer in the event's payload, after which this class does not free it.
void CRunReporter::QueueEvent(int id, int value, const wxString& text, CContextHitInfo* record)
{
    wxEvtHandler* target = m_host ? m_host->EventTarget() : nullptr;
    if (!target) {
        delete record;
        return;
    }
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(value);
    event->SetString(text);
    if (record) event->SetPayload(record);
    wxQueueEvent(target, event);
}

void CRunReporter::Begin(const CFileArray* files, uint64_t total, bool threaded)
{
    if (!m_options) m_options = &DefaultOptions();
    m_threaded = threaded;
    m_total = total;
    m_hold.Clear();
    m_holdTarget = nullptr;

    m_outputFile.reset();
    const wxString& outputPath = m_options->outputFile;
    // Only noted here. The row about it must wait until the start of the run has been announced
    // below, and it needs m_outputWriteFailed reset first.
    bool outputFailed = false;
    if (!outputPath.empty() && !ListHoldsFile(files, outputPath)) {
        wxLogNull quiet;  // the failure is reported as a row
        CreateParentDirectories(outputPath);
        m_outputFile = std::make_unique<CEncodedFileWriter>(outputPath, m_options->appendToOutputFile,
                                                            TextFileEncoding(m_options->outputEncoding));
        if (!m_outputFile->IsOpened()) {
            m_outputFile.reset();
            outputFailed = true;
        }
    }

    if (m_threaded) {
        QueueEvent(ID_THREAD_STATE, -1, wxString());
    } else if (m_gui) {
        m_gui->BeginRun(true);
    }
    m_outputWriteFailed = false;
    if (outputFailed)
        AddProblem(_("Error writing to output file"), 0, nullptr);

    // Progress values are int, so a larger total is divided by a factor rounded up. For
    // 5,000,000,000 steps the factor is 3 and the range ends at 1,666,666,666; rounding down to 2
    // would still exceed INT_MAX. A smaller total relies on the factor being 1, which End
    // restores.
    if (m_total > uint64_t(INT_MAX)) m_divisor = int32_t((m_total + uint64_t(INT_MAX) - 1) / uint64_t(INT_MAX));
    const int scaledTotal = int(m_total / uint64_t(m_divisor));
    if (m_threaded) {
        QueueEvent(ID_THREAD_PROGRESS, scaledTotal, wxString());
    } else if (m_options->showProgressWindow && m_progress) {
        m_progress->Begin(scaledTotal);
        m_progressOpen = true;
    }
    m_position = 0;
    m_filesListed = 0;
    m_mergedHits = 0;
    m_pendingLineOffset = 0;
}

void CRunReporter::End()
{
    // The last merged row still belongs to the run, so it goes out before the run's end.
    FlushHitLine();
    // After the flush, because a merged row sent while rows are held lands in the hold too.
    // Without an argument every held file is given out.
    ReleaseRows();
    // The undo file's failure is reported after the held rows but before the end of the run is
    // announced, while m_threaded and the output file are still in place to carry the row. A
    // failure reported earlier is not repeated.
    if (!m_undo.Close() && !m_undoFailureReported)
        AddProblem(_("Error writing undo file"), 0, nullptr);
    if (m_threaded) {
        QueueEvent(ID_THREAD_STATE, -2, wxString());
    } else if (m_gui) {
        m_gui->EndRun(true);
    }
    if (m_progressOpen && m_progress) m_progress->End();
    m_progressOpen = false;
    m_outputFile.reset();
    m_undoFailureReported = false;
    m_undoUsed = false;
    CloseArchiveStream();
    m_archiveMembers.Clear();
    m_currentArchivePath.clear();
    m_currentArchiveRelative.clear();
    m_lastMemberDone = nullptr;
    m_backupFolder.clear();
    m_lastBackedUpArchive.clear();
    m_lastArchiveBackedUp = false;
    m_backupTargets.clear();
    m_mergedHits = 0;
    m_pendingLineOffset = 0;
    m_threaded = false;
    m_currentFileName.clear();
    m_hitPath.clear();
    m_divisor = 1;
}

// A false result means that the user cancelled in the progress window. With a record or on the
// worker thread the result is true, so a cancel has to reach the run by another way.
bool CRunReporter::Progress(int64_t steps)
{
    if (m_record) {
        m_record->Add(CFileRecord::Kind::Progress, wxString(), 0, steps);
        return true;
    }
    // The held size is compared with the limit here and not in the functions that add rows, so it
    // can pass the limit between two progress calls.
    if (m_holdFull && m_hold.IsHolding() && m_hold.HeldBytes() > m_holdLimit) m_holdFull();
    m_position += uint64_t(steps);
    if (m_threaded) {
        QueueEvent(ID_THREAD_PROGRESS, ScaledPosition(), wxString());
        return true;
    }
    if (m_progressOpen && m_progress) return m_progress->Update(ScaledPosition(), wxString());
    return true;
}

bool CRunReporter::BeginFile(const wxString& name)
{
    // A merged row still waiting belongs to the file before, so it goes out before the name and
    // the row count change.
    FlushHitLine();
    // The same name twice in a row keeps its count, so a file that is begun again does not get a
    // second header.
    if (name != m_currentFileName) {
        m_fileRows = 0;
        m_currentFileName = name;
    }
    m_pendingRecord.Reset();
    m_pendingRow.clear();
    m_mergedHits = 0;
    if (m_record) {
        // The name is the file's display name, which the run's own reporter has at hand.
        m_record->Add(CFileRecord::Kind::BeginFile);
        return true;
    }
    if (m_threaded) {
        QueueEvent(ID_THREAD_PROGRESS, ScaledPosition(), name);
        return true;
    }
    if (m_progressOpen && m_progress) return m_progress->Update(ScaledPosition(), name);
    return true;
}

uint64_t CRunReporter::GetPercent() const
{
    if (m_total == 0) return 0;
    // Whole multiples of the total are split off first, so only the remainder is multiplied by
    // 100, which keeps large positions from overflowing. At 150 of 400 this is 0 + 15000 / 400 =
    // 37, rounded down; at 400 of 400 it is 100 + 0.
    return m_position / m_total * 100 + m_position % m_total * 100 / m_total;
}

void CRunReporter::FileStatus(const wxString& name)
{
    if (m_record) {
        // The op carries no text: the percentage depends on the position of the whole run, which
        // is known when the op is replayed.
        if (ShowsRows()) m_record->Add(CFileRecord::Kind::FileStatus);
        return;
    }
    if (!m_gui) return;
    // Once per file: a number formatted by hand costs a fraction of a wxString::Format, and the
    // text is made where the last one was.
    const std::string percent = std::to_string(GetPercent());
    wxString& status = m_statusText;
    status.clear();
    for (char digit : percent) status += wxUniChar(digit);
    status += wxS("% ");
    status += name;
    SetStatus(status, 0);
}

void CRunReporter::BeginBusy(bool replace)
{
    if (m_record) {
        // The number tells begin (1) from end (0), and the value holds the replace flag; Replay
        // reads them back the same way.
        m_record->Add(CFileRecord::Kind::Busy, wxString(), 1, replace ? 1 : 0);
    } else if (m_prompts && !m_threaded) {
        m_prompts->BeginBusy(replace);
    }
}

void CRunReporter::EndBusy()
{
    if (m_record) {
        m_record->Add(CFileRecord::Kind::Busy, wxString(), 0);
    } else if (m_prompts && !m_threaded) {
        m_prompts->EndBusy();
    }
}

void CRunReporter::SetCaptureRecord(CFileRecord* record)
{
    // A merged row still pending is dropped below, not sent, so FlushHitLine has to run before the
    // record is changed.
    m_record = record;
    // Each file's record begins as the file does: whether its header is due is known only when
    // it is given.
    m_currentFileName.clear();
    m_fileRows = 0;
    m_pendingRecord.Reset();
    m_pendingRow.clear();
    m_mergedHits = 0;
}

void CRunReporter::Capture(const CRunReporter& source)
{
    // The options are copied, so later changes to the source's options do not reach this reporter.
    // Whether rows and output lines are wanted is also asked once, here, and kept.
    m_captureOptions = std::make_unique<CSearchOptions>();
    m_captureOptions->Assign(source.m_options ? *source.m_options : DefaultOptions());
    m_options = m_captureOptions.get();
    m_captureRows = source.ShowsRows();
    m_captureOutput = source.WritesOutput();
    m_threaded = false;
}

// Gives one captured op to this reporter as if the call had been made here. The result is false
// only when BeginFile or Progress returns false; the other ops give true.
bool CRunReporter::Replay(const CFileRecord::Op& op, const CFileRecord::Piece& piece, const CFileData* file,
                          const wxString& name)
{
    wxString& text = m_replayText;
    piece.GetText(op, text);
    switch (op.kind) {
    case CFileRecord::Kind::BeginFile:
        return BeginFile(name);
    case CFileRecord::Kind::FileStatus:
        FileStatus(name);
        break;
    case CFileRecord::Kind::Status:
        SetStatus(text, op.number);
        break;
    case CFileRecord::Kind::Progress:
        return Progress(op.value);
    case CFileRecord::Kind::Header:
        // No flush is needed: a merged row of the captured file comes as a HitLine op of its own,
        // in its place among the ops.
        FileHeader(file, false);
        break;
    case CFileRecord::Kind::Line:
        SendLine(text, op.number);
        break;
    case CFileRecord::Kind::HitLine:
        // Counted as AddHit counts it, since replayed hits do not pass through AddHit.
        ++m_fileRows;
        SendHitLine(text, piece.MakeHitRecord(op));
        break;
    case CFileRecord::Kind::Output:
        WriteOutput(text);
        break;
    case CFileRecord::Kind::Problem:
        // Its row came before it, as a Line and an Output op.
        if (m_problemSink)
            m_problemSink(text);
        break;
    case CFileRecord::Kind::Busy:
        if (op.number) {
            BeginBusy(op.value != 0);
        } else {
            EndBusy();
        }
        break;
    case CFileRecord::Kind::Claim:
    case CFileRecord::Kind::FileDone:
    case CFileRecord::Kind::QuietFile:
        // The run's own to give.
        break;
    }
    return true;
}

void CRunReporter::ReplayHits(const CFileRecord::Op* ops, size_t count, const CFileRecord::Piece& piece)
{
    // When the window is the sole receiver, all hits go to it in one call. A hold, a record or the
    // worker thread needs them one by one. The ops must all be of kind HitLine: they are counted
    // as hit rows without a look at their kind, and Replay uses neither the file nor the name for
    // them.
    if (!m_gui || m_threaded || m_record || m_hold.IsHolding()) {
        for (size_t i = 0; i < count; ++i)
            Replay(ops[i], piece, nullptr, wxString());
        return;
    }
    m_fileRows += int64_t(count);
    m_gui->AddHitLines(CHitRows(ops, count, piece), 1);
}

void CRunReporter::SendLine(const wxString& text, int level)
{
    if (!ShowsRows()) return;
    if (m_hold.IsHolding()) {
        CRowHold::Row row;
        row.target = CRowHold::Target::Line;
        row.level = level;
        row.text = text;
        m_hold.Add(m_holdTarget, std::move(row));
        return;
    }
    SendLineNow(text, level);
}

// Expects that ShowsRows was true when the row came in, as SendLine makes sure also for rows it
// put in the hold: the window is used here without a null check.
void CRunReporter::SendLineNow(const wxString& text, int level)
{
    if (m_record) {
        m_record->Add(CFileRecord::Kind::Line, text, level);
    } else if (m_threaded) {
        QueueEvent(ID_THREAD_LINE, level, text);
    } else {
        m_gui->AddLine(text, level);
    }
}

// Takes over record on every path: it is deleted when no rows are shown, kept by the hold, or
// passed on to SendHitLineNow.
void CRunReporter::SendHitLine(const wxString& text, CContextHitInfo* record)
{
    if (!ShowsRows()) {
        delete record;
        return;
    }
    if (m_hold.IsHolding()) {
        CRowHold::Row row;
        row.target = CRowHold::Target::HitLine;
        row.text = text;
        row.record.reset(record);
        m_hold.Add(m_holdTarget, std::move(row));
        return;
    }
    SendHitLineNow(text, record);
}

void CRunReporter::SendHitLineNow(const wxString& text, CContextHitInfo* record)
{
    if (m_record) {
        // The record is taken apart into its fields, so the object itself is freed at the end of
        // this branch.
        const std::unique_ptr<CContextHitInfo> owned(record);
        m_record->AddHit(text, record->offset, record->line, record->page, record->matchLength, record->textForm,
                         record->path);
    } else if (m_threaded) {
        QueueEvent(ID_THREAD_HIT_LINE, 0, text, record);
    } else {
        m_gui->AddHitLine(text, record, 1);
    }
}

void CRunReporter::WriteHitRow(const wxString& row)
{
    if (!WritesOutput()) return;
    // A copy, since the markers become the user's own texts in the output file only; the window's
    // row keeps them.
    wxString line = row;
    line.Replace(kHitStartMarker, m_options->beforeHit);
    line.Replace(kHitEndMarker, m_options->afterHit);
    WriteOutput(line);
}

void CRunReporter::WriteOutput(const wxString& text)
{
    if (!WritesOutput()) return;
    if (m_hold.IsHolding()) {
        CRowHold::Row row;
        row.target = CRowHold::Target::Output;
        row.text = text;
        m_hold.Add(m_holdTarget, std::move(row));
        return;
    }
    if (m_record) {
        m_record->Add(CFileRecord::Kind::Output, text);
        return;
    }
    WriteOutputNow(text);
}

void CRunReporter::WriteOutputNow(const wxString& text)
{
    if (!m_outputFile || m_outputFile->WriteLine(text) || m_outputWriteFailed)
        return;
    // Once: every later line would fail the same way.
    m_outputWriteFailed = true;
    // AddProblem writes its row to the output as well and so comes back to this function. The flag
    // set above ends that second call after one more failed write; set later, the two would call
    // each other without end.
    AddProblem(_("Error writing to output file"), 0, nullptr);
}

void CRunReporter::HoldRows(const CFileData* file)
{
    // Expects a file that is not null: the next call looks up this one's tally by its key and uses
    // the result unchecked, and no tally is found for null.
    if (m_hold.IsHolding()) {
        if (m_hold.LastFile() == file) return;
        // The last file so far is done with the window's rows of its own; what it showed is
        // kept with it for a row that comes later.
        *m_hold.Tally(m_hold.LastFile()) = m_fileRows;
    }
    m_hold.BeginFile(file);
}

void CRunReporter::ReleaseRows(const CFileData* upTo)
{
    if (!m_hold.IsHolding()) return;
    // The hold is still on while Release runs, so the rows go to the Now variants; SendLine and
    // the others would put them back into the hold.
    m_hold.Release(upTo, [this](CRowHold::Row& row) {
        switch (row.target) {
        case CRowHold::Target::Line:
            SendLineNow(row.text, row.level);
            break;
        case CRowHold::Target::HitLine:
            SendHitLineNow(row.text, row.record.release());
            break;
        case CRowHold::Target::Output:
            WriteOutputNow(row.text);
            break;
        }
    });
}

void CRunReporter::SetHoldLimit(size_t limit, std::function<void()> handler)
{
    m_holdLimit = limit;
    m_holdFull = std::move(handler);
}

void CRunReporter::AddEarlierFileMessage(const wxString& text, int level, const CFileData* file)
{
    // The file's own header state, and its rows as the place for this one; the hit row that
    // may be pending is the current file's and stays pending.
    int64_t* tally = m_hold.Tally(file);
    // FileHeader now judges by the earlier file's own count. With a tally of 0 and 5 rows for the
    // current file, the count becomes 0, the header goes out and makes it 1; the second swap
    // restores 5 and stores 1, so a further message gets no second header. The tally exists
    // because AddMessage comes here only for a file that is kept.
    std::swap(m_fileRows, *tally);
    m_holdTarget = file;
    FileHeader(file, false);
    SendLine(text, level);
    WriteOutput(text);
    m_holdTarget = nullptr;
    std::swap(m_fileRows, *tally);
}

void CRunReporter::FileHeader(const CFileData* file, bool flush)
{
    if (m_record) {
        // Whether the header is due is the run's own reporter's to say: the file before may
        // have had the same name.
        if (m_fileRows == 0 && file) {
            // Counted here too, so that one record asks for the header once, however many calls
            // are made for the file.
            ++m_fileRows;
            m_record->Add(CFileRecord::Kind::Header);
        }
        if (flush) FlushHitLine();
        return;
    }
    if (m_fileRows == 0 && file) {
        const wxString name = file->GetDisplayName();
        ++m_filesListed;
        ++m_fileRows;
        const wxString caption = _("Processing file : %s");
        // The marker before the name is for the window's row; the output file gets the plain name.
        SendLine(FillCaption(caption, wxString(kFileRowMarker) + name), 0);
        if (WritesOutput()) WriteOutput(FillCaption(caption, name));
        if (m_options->showFileDateAndSize) {
            wxString row;
            if (file->lastWriteTime.IsValid())
                row = FormatFileDate(file->lastWriteTime) + " " + FormatFileTime(file->lastWriteTime) + ", ";
            row += "<NUM_BYTES>";
            FormatFileSize(row, "<NUM_BYTES>", file->size);
            SendLine(row, 1);
            WriteOutput(row);
        }
    }
    // Last, so that a waiting merged row comes below its file's header and above whatever the
    // caller adds next.
    if (flush) FlushHitLine();
}

// Checks a prefix setting and splits it up once, then returns the kept result until the setting
// changes. The slots are 0 for page, 1 for line and 2 for offset. "Line %3ld - " gives the head
// "Line ", width 3, conversion d and the tail " - ", which PrefixText can fill without snprintf.
CRunReporter::CheckedPrefix& CRunReporter::CheckPrefix(int which, const wxString& setting,
                                                             const wchar_t* fallback) const
{
    CheckedPrefix& checked = m_prefixes[which];
    if (checked.ready && SameText(checked.setting, setting)) return checked;
    // The last prefix was made with the former setting and must not be used again, even for an
    // equal value.
    checked.lastReady = false;
    // A prefix setting is used as a format only when it takes exactly one long.
    wxString normalized;
    if (!CheckLongFormat(setting, &normalized)) normalized = wxGetTranslation(fallback);
    checked.setting = setting;
    checked.format = normalized.utf8_string();
    checked.ascii =
        std::all_of(checked.format.begin(), checked.format.end(), [](char c) { return uint8_t(c) < 0x80; });
    checked.ready = true;

    // The checked format is text, one conversion "%" flags width ["." precision] "l" letter,
    // and text, where "%%" stands for "%".
    checked.simple = false;
    checked.head.clear();
    checked.tail.clear();
    // snprintf stops at a NUL; the hand-made prefix would not.
    if (!checked.ascii || checked.format.find('\0') != std::string::npos) return checked;
    const std::string& f = checked.format;
    // Literal text goes to the head until the conversion has been read, and to the tail after it.
    std::wstring* text = &checked.head;
    bool simple = true;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            *text += wchar_t(f[i++]);
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            *text += L'%';
            i += 2;
            continue;
        }
        ++i;
        checked.leftAlign = checked.zeroPad = false;
        for (; i < f.size() && std::strchr("-+ #0", f[i]); ++i) {
            if (f[i] == '-') {
                checked.leftAlign = true;
            } else if (f[i] == '0') {
                checked.zeroPad = true;
            } else {
                // A plus, a blank or a "#" is left to snprintf, as the hand-made number has no
                // code for them.
                simple = false;
            }
        }
        checked.width = 0;
        // The width stops growing at 1000, so a long run of digits cannot overflow the int;
        // anything above 255 goes to snprintf anyway.
        for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
            checked.width = std::min(checked.width * 10 + (f[i] - '0'), 1000);
        // A translated default is not checked: its width may be any.
        if (checked.width > 255 || (i < f.size() && f[i] == '.')) simple = false;
        while (i < f.size() && !std::strchr("diouxX", f[i])) ++i;
        // Text ended before a conversion letter was found; simple is still false, so snprintf gets
        // the format.
        if (i >= f.size()) return checked;
        checked.conversion = f[i++];
        text = &checked.tail;
    }
    // The pointer has moved to the tail only if a conversion was read, so a format without one is
    // not taken as simple.
    checked.simple = simple && text == &checked.tail;
    return checked;
}

// A page number goes before a line number, and the byte offset is used when neither is above zero.
// The text is kept with its value, so further hits on one line reuse it. The reference points into
// that slot and its text changes with the next different value of the same kind.
const std::wstring& CRunReporter::PrefixText(const CHitLocation& location) const
{
    CheckedPrefix* checked;
    long value;
    if (location.page > 0) {
        checked = &CheckPrefix(0, m_options->pagePrefix, L"Page %3ld - ");
        value = long(location.page);
    } else if (location.line > 0) {
        checked = &CheckPrefix(1, m_options->linePrefix, L"Line %3ld - ");
        value = long(location.line);
    } else {
        checked = &CheckPrefix(2, m_options->offsetPrefix, L"Offset 0x%-6lx - ");
        value = long(location.byteOffset);
    }

    std::wstring& prefix = checked->lastPrefix;
    if (!checked->lastReady || checked->lastValue != value) {
        checked->lastReady = false;
        prefix.clear();
        if (checked->simple) {
            // As printf writes it: blanks or zeros up to the width, around the sign and the digits.
            wchar_t digits[24];
            size_t n = 0;
            const char conversion = checked->conversion;
            const bool isSigned = conversion == 'd' || conversion == 'i';
            const bool negative = isSigned && value < 0;
            // Negated as unsigned, because the smallest long has no positive counterpart and
            // negating it would overflow. Octal and hexadecimal take a negative value's bits as
            // they are, as printf does.
            unsigned long magnitude = negative ? 0ul - (unsigned long)value : (unsigned long)value;
            if (conversion == 'o') {
                // Digits come out last first and are read backwards below. The loop runs at least
                // once, so zero gives one digit.
                do {
                    digits[n++] = wchar_t(L'0' + magnitude % 8);
                    magnitude /= 8;
                } while (magnitude);
            } else if (conversion == 'x' || conversion == 'X') {
                const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                do {
                    digits[n++] = wchar_t(symbols[magnitude % 16]);
                    magnitude /= 16;
                } while (magnitude);
            } else {
                // A constant divisor: no division instruction for each digit.
                do {
                    digits[n++] = wchar_t(L'0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude);
            }
            const size_t numberLength = n + (negative ? 1 : 0);
            // For width 3 and value 7 this is 2, so two blanks precede the digit; a number wider
            // than the width gets no padding and is not cut.
            const size_t pad = size_t(checked->width) > numberLength ? size_t(checked->width) - numberLength : 0;
            prefix.reserve(checked->head.size() + numberLength + pad + checked->tail.size());
            prefix += checked->head;
            if (!checked->leftAlign && !checked->zeroPad) prefix.append(pad, L' ');
            if (negative) prefix += L'-';
            // Zeros go between sign and digits: -7 in width 5 becomes -0007. Left alignment
            // overrides them, as in printf.
            if (!checked->leftAlign && checked->zeroPad) prefix.append(pad, L'0');
            while (n) prefix += digits[--n];
            if (checked->leftAlign) prefix.append(pad, L' ');
            prefix += checked->tail;
        } else {
            // The checked format holds one integer conversion, and UTF-8 text never holds a '%' byte.
            char buffer[256];
            // The result is the full length needed, even when the buffer was too small; the text
            // is then made again in a string of that length plus one for the end mark. On a
            // negative result the prefix stays empty.
            const int n = std::snprintf(buffer, sizeof buffer, checked->format.c_str(), value);
            if (n >= 0 && size_t(n) < sizeof buffer) {
                prefix = checked->ascii ? std::wstring(buffer, buffer + n)
                                        : wxString::FromUTF8(buffer, size_t(n)).ToStdWstring();
            } else if (n >= 0) {
                std::string large(size_t(n) + 1, '\0');
                std::snprintf(large.data(), large.size(), checked->format.c_str(), value);
                prefix = wxString::FromUTF8(large.data(), size_t(n)).ToStdWstring();
            }
        }
        checked->lastValue = value;
        checked->lastReady = true;
    }
    return prefix;
}

wxString CRunReporter::FormatPrefix(const CHitLocation& location) const
{
    wxString prefix;
    const std::wstring& text = PrefixText(location);
    prefix.assign(text.data(), text.size());
    return prefix;
}

const CSharedPath& CRunReporter::SharedName(const wxString& displayName)
{
    // One name is remembered, so the hits of a file share one path object as long as they come one
    // after another.
    if (!SameText(m_hitPath.Get(), displayName)) m_hitPath = CSharedPath(displayName);
    return m_hitPath;
}

void CRunReporter::AddHit(const wxString& row, const CHitLocation& location, const wxString& displayName,
                          int64_t maxDisplayChars)
{
    CRowText pieces;
    pieces.Add(row.wx_str(), row.length());
    AddHit(pieces, location, SharedName(displayName), maxDisplayChars);
}

void CRunReporter::AddHit(const CRowText& row, const CHitLocation& location, const CSharedPath& name,
                          int64_t maxDisplayChars)
{
    // Prefix and row are put together first and then taken in one piece: a string's appends
    // cost more than the copies themselves for rows of this size.
    const std::wstring& prefix = PrefixText(location);
    const size_t prefixLength = prefix.size();
    const size_t total = prefixLength + row.Length();
    // Grows to at least twice its size and is not shrunk, so after a few long rows the buffer is
    // seldom allocated again.
    if (m_rowBuffer.size() < total) m_rowBuffer.resize(std::max(total, 2 * m_rowBuffer.size()));
    std::memcpy(m_rowBuffer.data(), prefix.data(), prefixLength * sizeof(wchar_t));
    row.CopyTo(m_rowBuffer.data() + prefixLength);
    wxString& text = m_hitText;
    ++m_fileRows;

    // Merging has to see the hits before they are captured, so this short way is taken only when
    // each hit has its own row.
    if (m_record && !m_options->hitsOnOneLine) {
        // Captured as it is, without a string or a record of its own: the run's reporter makes
        // the record.
        const int64_t offset = location.line > 0 ? location.lineOffset + location.column : location.byteOffset;
        m_record->AddHit(m_rowBuffer.data(), total, offset, location.line, location.page,
                         location.GetCharLength(), location.textForm, name);
        if (WritesOutput()) {
            text.assign(m_rowBuffer.data(), total);
            WriteHitRow(text);
        }
        return;
    }

    text.assign(m_rowBuffer.data(), total);

    auto* record = new CContextHitInfo;
    // The hit's own place: start of the line plus column for a text hit, for example 200 + 8 =
    // 208, or the byte offset when there is no line.
    record->offset = location.line > 0 ? location.lineOffset + location.column : location.byteOffset;
    record->line = location.line;
    record->page = location.page;
    // One shared name per file: each record holds a reference to it rather than a copy.
    record->path = name;
    record->matchLength = location.GetCharLength();
    record->textForm = location.textForm;

    if (!m_options->hitsOnOneLine) {
        SendHitLine(text, record);
        WriteHitRow(text);
        return;
    }

    // From here the record is either copied into the pending one or not used, so this function
    // frees it.
    const std::unique_ptr<CContextHitInfo> owned(record);
    // A further hit on the pending line adds markers to that row instead of making a new one.
    if (location.line > 0 && !m_pendingRow.empty() && location.line == m_pendingLine) {
        if (location.column < maxDisplayChars) {
            const int64_t k = m_mergedHits + 1;
            // Each hit already marked has put 4 characters into the row, 2 before and 2 after it,
            // so the hits of a line must come from left to right. With an 11-character prefix, a
            // first hit at column 0 and the second at column 8, k is 1 and the place is 11 + 4 + 8
            // = 23. The difference of line offsets corrects for a row whose text began elsewhere.
            const int64_t at = int64_t(prefixLength) + 4 * k +
                               (location.lineOffset + location.column - m_pendingLineOffset);
            const int64_t length = record->matchLength;
            // A row too short to hold the whole hit is left unmarked, and m_mergedHits stays,
            // since no characters were added.
            if (at >= 0 && int64_t(m_pendingRow.length()) >= at + length) {
                m_pendingRow.insert(size_t(at), kHitStartMarker);
                // The start marker just inserted moves the hit by 2: for a hit of 3 characters at
                // 23 the end marker belongs at 28.
                const size_t endAt = size_t(at + 2 + length);
                if (endAt < m_pendingRow.length()) {
                    m_pendingRow.insert(endAt, kHitEndMarker);
                } else {
                    m_pendingRow += kHitEndMarker;
                }
                ++m_mergedHits;
            }
        }
        // The row keeps the record of its first hit; later hits on the line leave only their
        // markers.
        return;
    }

    // The row before is finished now, as this hit is on another line or has none. The new one
    // waits in turn, since more hits may follow on its line.
    FlushHitLine();
    m_pendingRecord = *record;
    m_pendingRow.swap(text);
    m_pendingLine = location.line;
    m_pendingLineOffset = location.lineOffset;
}

void CRunReporter::FlushHitLine()
{
    // Callers need not check for a pending row: with none, with merging off or before any options
    // are set, this does nothing.
    if (!m_options || !m_options->hitsOnOneLine || m_pendingRow.empty()) return;
    // SendHitLine takes over what it gets, so it is given a copy of the pending record on the
    // heap.
    SendHitLine(m_pendingRow, new CContextHitInfo(m_pendingRecord));
    WriteHitRow(m_pendingRow);
    m_pendingRow.clear();
    m_pendingLine = 0;
    m_mergedHits = 0;
    m_pendingLineOffset = 0;
    m_pendingRecord.Reset();
}

// Joins the lines of a message with one blank each, however many breaks and blanks lie between
// them: "Error opening ", a break and "a.txt" become "Error opening a.txt". Breaks at the start or
// end leave no blank, and a text without a break is returned unchanged.
wxString OneRowMessage(const wxString& text)
{
    if (text.find_first_of("\r\n") == wxString::npos)
        return text;
    wxString row;
    row.reserve(text.length());
    bool broken = false; // a line break since the last character kept
    for (const wxUniChar c : text) {
        if (c == '\r' || c == '\n') {
            broken = true;
            while (row.EndsWith(" ") || row.EndsWith("\t"))
                row.RemoveLast();
            continue;
        }
        if (broken && (c == ' ' || c == '\t'))
            continue;
        if (broken && !row.empty())
            row += ' ';
        broken = false;
        row += c;
    }
    return row;
}

void CRunReporter::AddMessage(const wxString& message, int level, const CFileData* file)
{
    // "Error opening " and its file's name come as two lines: a row of their own for the name
    // would read as a row of its own in the results, the output file and a copy of them.
    const wxString text = OneRowMessage(message);
    if (level > 0 && m_hold.IsEarlierFile(file)) {
        AddEarlierFileMessage(text, level, file);
        return;
    }
    // A message at level 0 belongs to the run and gets no file header; a deeper one is placed
    // under its file's header.
    if (level <= 0) {
        FlushHitLine();
    } else {
        FileHeader(file, true);
    }
    SendLine(text, level);
    WriteOutput(text);
}

void CRunReporter::AddProblem(const wxString& text, int level, const CFileData* file)
{
    AddMessage(text, level, file);
    if (m_record) {
        // A file scanned on a lane: told when its record is given, on the run's thread and in
        // list order, as its row is.
        m_record->Add(CFileRecord::Kind::Problem, text);
        return;
    }
    if (m_problemSink)
        m_problemSink(text);
}

void CRunReporter::SetStatus(const wxString& text, int field)
{
    // A status text does not go through the hold, so it shows at once even while rows wait.
    if (!ShowsRows()) return;
    if (m_record) {
        m_record->Add(CFileRecord::Kind::Status, text, field);
        return;
    }
    if (m_threaded) {
        // The event id is shared with the start and end of a run, which send -1 and -2 in place of
        // a field, so field must not be negative.
        QueueEvent(ID_THREAD_STATE, field, text);
    } else {
        m_gui->SetStatus(text, field);
    }
}

void CRunReporter::ShowProgressDialog(bool show)
{
    if (m_progressOpen && m_progress) m_progress->Show(show);
}

void CRunReporter::WriteOutputLine(const wxString& text)
{
    WriteOutput(text);
}
