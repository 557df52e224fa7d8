// A file's record: a quiet file's ops are kept as one and given back as they were; hit rows are
// given back as they were made, however they were kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run/ContextHitInfo.h"
#include "run/FileRecord.h"
#include "run/HitRows.h"
#include "run/JxGuiInterface.h"

namespace {

using Kind = CFileRecord::Kind;

// An op as a table row gives it (ops themselves are not copied).
struct Spec {
    Kind kind;
    int32_t number = 0;
    int64_t value = 0;
    int64_t second = 0;
    uint64_t dev = 0;
    uint64_t ino = 0;
    // Not carried over by FromSpec: the test hands the text to the record as a separate argument.
    const char* text = "";
};

// The defaults let a row name only its leading fields. The text comes last, so a row that has one
// spells out the numbers before it, as in MakeOp(Kind::Line, 1, 0, 0, 0, 0, "row").
Spec MakeOp(Kind kind, int32_t number = 0, int64_t value = 0, int64_t second = 0, uint64_t dev = 0,
            uint64_t ino = 0, const char* text = "")
{
    return Spec{kind, number, value, second, dev, ino, text};
}

// Copies the numeric fields only. The op's text length stays as constructed, since the text itself
// goes to CFileRecord::Add beside the op.
CFileRecord::Op FromSpec(const Spec& spec)
{
    CFileRecord::Op op;
    op.kind = spec.kind;
    op.number = spec.number;
    op.value = spec.value;
    op.second = spec.second;
    op.dev = spec.dev;
    op.ino = spec.ino;
    return op;
}

// Joins the compared fields with "/" so that a whole sequence can be compared as strings and a
// failure shows which field differs. The claim with identity reads as its kind number followed by
// "/1/120/0/7/99/" and then its text, here empty.
std::string Describe(const CFileRecord::Op& op, const std::wstring& text)
{
    return std::to_string(int(op.kind)) + "/" + std::to_string(op.number) + "/" + std::to_string(op.value) +
           "/" + std::to_string(op.second) + "/" + std::to_string(op.dev) + "/" + std::to_string(op.ino) +
           "/" + wxString(text).ToStdString();
}

struct CompactCase {
    const char* name;
    std::vector<Spec> ops;
    bool quiet; // kept as one op
};

std::vector<CompactCase> Cases()
{
    // The building blocks of the table. claim has a dev and an ino, claimPlain leaves both 0.
    // claimPlain's value is 5 while progress has 120, so a quiet op that kept one number for both
    // would fail the replace row.
    const Spec begin = MakeOp(Kind::BeginFile), status = MakeOp(Kind::FileStatus),
               busy = MakeOp(Kind::Busy, 1, 0), busyReplace = MakeOp(Kind::Busy, 1, 1),
               claim = MakeOp(Kind::Claim, 1, 120, 0, 7, 99), claimPlain = MakeOp(Kind::Claim, 0, 5),
               progress = MakeOp(Kind::Progress, 0, 120), busyEnd = MakeOp(Kind::Busy, 0),
               done = MakeOp(Kind::FileDone);
    // The quiet rows leave out different steps (status, busy, claim or progress), so the single op
    // has to remember which ones were there. The others each break the pattern in one way: a
    // repeated progress, a row or header, status after claim, or a FileDone that carries a text or
    // numbers.
    return {
        {"a file without hits", {begin, status, busy, claim, progress, busyEnd, done}, true},
        {"without status or busy cursor", {begin, claim, progress, done}, true},
        {"an empty file", {begin, status, busy, claim, busyEnd, done}, true},
        {"busy for a replace, claim without identity",
         {begin, busyReplace, claimPlain, progress, busyEnd, done},
         true},
        {"stopped as it began", {begin, status, done}, true},
        {"two blocks", {begin, status, busy, claim, progress, progress, busyEnd, done}, false},
        {"a row",
         {begin, status, busy, claim, MakeOp(Kind::Line, 1, 0, 0, 0, 0, "row"), busyEnd, done},
         false},
        {"out of order", {begin, claim, status, done}, false},
        {"a result path", {begin, MakeOp(Kind::FileDone, 0, 0, 0, 0, 0, "/tmp/x")}, false},
        {"replacements", {begin, MakeOp(Kind::FileDone, 0, -3, 2)}, false},
        {"a header", {begin, MakeOp(Kind::Header), done}, false},
    };
}

TEST(FileRecord, AQuietFileIsOneOpAndExpandsToItsOps)
{
    for (const CompactCase& c : Cases()) {
        CFileRecord record;
        std::vector<std::string> before;
        for (const Spec& spec : c.ops) {
            const CFileRecord::Op op = FromSpec(spec);
            // Described before the op goes in, so the expected strings owe nothing to how the
            // record stores it.
            before.push_back(Describe(op, wxString::FromUTF8(spec.text).ToStdWstring()));
            record.Add(op, wxString::FromUTF8(spec.text));
        }
        record.Compact();
        const CFileRecord::Piece& piece = record.GetPiece();
        std::vector<std::string> after;
        if (c.quiet) {
            ASSERT_EQ(piece.ops.size(), 1u) << c.name;
            ASSERT_EQ(piece.ops[0].kind, Kind::QuietFile) << c.name;
            // The longest quiet row has seven ops, from begin to done, so eight slots are enough.
            // Expand returns how many it filled, and only those are read.
            CFileRecord::Op steps[8];
            const size_t n = CFileRecord::Expand(piece.ops[0], steps);
            for (size_t k = 0; k < n; ++k)
                after.push_back(Describe(steps[k], std::wstring()));
        } else {
            // A sequence that is not quiet must stay op for op. Texts are read back by pointer and
            // length from the piece.
            for (const CFileRecord::Op& op : piece.ops)
                after.push_back(Describe(op, std::wstring(piece.Text(op), op.textLength)));
        }
        EXPECT_EQ(after, before) << c.name;
    }
}

// A hit row's text and whether the record should keep it in the narrow form.
struct RowCase {
    const char* name;
    std::wstring text;
    bool narrow; // every character below 256
};

std::vector<RowCase> RowCases()
{
    // U+00FF (255) is the last character that still fits the narrow form and U+0100 (256) the
    // first that does not; one such character makes the whole row wide. The NUL row gives its
    // length, 5, because a plain literal would end after "a".
    return {
        {"ASCII with markers", L"Line   3 - int \x01\x02x\x01\x03 = 1;", true},
        {"empty", L"", true},
        {"Latin-1 letters and the highest one", L"caf\u00e9 \u00ff \u00a0 \u0080", true},
        {"a character of 256", L"a\u0100b", false},
        {"CJK and the euro sign", L"\u4e2d\u6587 \u20ac", false},
        {"beyond the basic plane", L"x\U0001F600y", false},
        {"a NUL and controls", std::wstring(L"a\0b\tc", 5), true},
    };
}

// A window that records what AddHitLine is given; the default AddHitLines calls it row by row.
class HitRowWindow : public JxGuiInterface {
public:
    void BeginRun(bool) override {}
    void EndRun(bool) override {}
    void AddLine(const wxString&, int) override {}
    void AddHitLine(const wxString& text, CContextHitInfo* record, int level) override
    {
        // The window owns the record it is given. Taking it first frees it on return, even if a
        // push_back throws; the list keeps a copy that shares the path.
        std::unique_ptr<CContextHitInfo> owned(record);
        texts.push_back(text.ToStdWstring());
        records.push_back(*record);
        levels.push_back(level);
    }
    void SetStatus(const wxString&, int) override {}

    // The three lists grow together, so one index means the same row in each.
    std::vector<std::wstring> texts;
    std::vector<CContextHitInfo> records;
    std::vector<int> levels;
};

TEST(FileRecord, HitRowsComeBackAsTheyWereAddedNarrowOrWide)
{
    const std::vector<RowCase> cases = RowCases();
    const CSharedPath name(wxString("/tree/a.txt"));
    CFileRecord record;
    // A row of another kind between the hits keeps its own text.
    record.Add(Kind::Line, wxString(L"header \u4e2d"), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::wstring& text = cases[i].text;
        record.AddHit(text.data(), text.size(), int64_t(10 + i), int64_t(i + 1), 0, int64_t(i),
                      int32_t(i % 3), name);
    }
    const CFileRecord::Piece& piece = record.GetPiece();
    ASSERT_EQ(piece.ops.size(), cases.size() + 1);
    EXPECT_EQ(std::wstring(piece.Text(piece.ops[0]), piece.ops[0].textLength), L"header \u4e2d");
    EXPECT_TRUE(piece.hitPath.SharesTextWith(name));

    // Starts one op in, past the header row, so hit row i is op i + 1 of the piece.
    const CHitRows rows(piece.ops.data() + 1, cases.size(), piece);
    ASSERT_EQ(rows.size(), cases.size());
    // Reused from row to row on purpose: the empty row comes after a filled one, so GetText must
    // replace the old text and not add to it.
    wxString text;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(piece.ops[i + 1].narrow, cases[i].narrow);
        rows.GetText(i, text);
        EXPECT_EQ(text.ToStdWstring(), cases[i].text);
        EXPECT_EQ(rows.Length(i), cases[i].text.size());
        EXPECT_EQ(rows.Offset(i), int64_t(10 + i));
        EXPECT_EQ(rows.Line(i), int64_t(i + 1));
        EXPECT_EQ(rows.MatchLength(i), int64_t(i));
        EXPECT_EQ(rows.TextForm(i), int32_t(i % 3));
        // The text the reporter gives such an op when it gives rows one by one.
        wxString given;
        piece.GetText(piece.ops[i + 1], given);
        EXPECT_EQ(given, text);
    }

    // The window that takes them one by one is given each row and its record in order.
    HitRowWindow window;
    window.AddHitLines(rows, 1);
    ASSERT_EQ(window.texts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(window.texts[i], cases[i].text);
        EXPECT_EQ(window.levels[i], 1);
        EXPECT_EQ(window.records[i].offset, int64_t(10 + i));
        EXPECT_EQ(window.records[i].line, int64_t(i + 1));
        EXPECT_EQ(window.records[i].matchLength, int64_t(i));
        EXPECT_EQ(window.records[i].textForm, int32_t(i % 3));
        // Checks for the same shared text, not just an equal one: the name given to AddHit must
        // come through without being copied.
        EXPECT_TRUE(window.records[i].path.SharesTextWith(name));
    }

    // Taken as a piece, the record goes on empty and counts nothing of the rows taken.
    const size_t bytes = record.Bytes();
    // Must be above zero, or the comparison with the taken piece could pass with both sides empty.
    EXPECT_GT(bytes, 0u);
    const CFileRecord::Piece taken = record.TakePiece();
    EXPECT_EQ(taken.Bytes(), bytes);
    EXPECT_EQ(record.Bytes(), 0u);
    EXPECT_TRUE(record.GetPiece().narrowTexts.empty());
}

} // namespace
