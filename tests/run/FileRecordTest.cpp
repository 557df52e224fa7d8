// A file's record: a quiet file's ops are kept as one and given back as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/FileRecord.h"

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
    const char* text = "";
};

Spec MakeOp(Kind kind, int32_t number = 0, int64_t value = 0, int64_t second = 0, uint64_t dev = 0,
            uint64_t ino = 0, const char* text = "")
{
    return Spec{kind, number, value, second, dev, ino, text};
}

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
    const Spec begin = MakeOp(Kind::BeginFile), status = MakeOp(Kind::FileStatus),
               busy = MakeOp(Kind::Busy, 1, 0), busyReplace = MakeOp(Kind::Busy, 1, 1),
               claim = MakeOp(Kind::Claim, 1, 120, 0, 7, 99), claimPlain = MakeOp(Kind::Claim, 0, 5),
               progress = MakeOp(Kind::Progress, 0, 120), busyEnd = MakeOp(Kind::Busy, 0),
               done = MakeOp(Kind::FileDone);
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
            before.push_back(Describe(op, wxString::FromUTF8(spec.text).ToStdWstring()));
            record.Add(op, wxString::FromUTF8(spec.text));
        }
        record.Compact();
        const CFileRecord::Piece& piece = record.GetPiece();
        std::vector<std::string> after;
        if (c.quiet) {
            ASSERT_EQ(piece.ops.size(), 1u) << c.name;
            ASSERT_EQ(piece.ops[0].kind, Kind::QuietFile) << c.name;
            CFileRecord::Op steps[8];
            const size_t n = CFileRecord::Expand(piece.ops[0], steps);
            for (size_t k = 0; k < n; ++k)
                after.push_back(Describe(steps[k], std::wstring()));
        } else {
            for (const CFileRecord::Op& op : piece.ops)
                after.push_back(Describe(op, std::wstring(piece.Text(op), op.textLength)));
        }
        EXPECT_EQ(after, before) << c.name;
    }
}

} // namespace
