// The version note: what the build writes into programs, and the reader's defences against files
// that are cut short, foreign or made to mislead it.
#include "platform/VersionNote.h"
#include "updater/UpdaterTestSupport.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace {

// A minimal ELF file built byte by byte, for layouts the toolchain does not make here.
struct ElfSpec {
    bool is64 = true;
    bool little = true;
    uint16_t machine = 62;
    bool inSegment = true;  // a PT_NOTE program header covers the notes
    bool inSection = false; // an SHT_NOTE section header covers them
    // Used both to pad the notes and as the alignment written in their header, so the two agree.
    uint64_t align = 4;
    bool buildIdFirst = true; // another vendor's note before ours
    std::string owner = "Quillmark";
    uint32_t noteType = 0x514D0001;
    std::vector<uint32_t> desc = {2, 4, 9, 9};
    // Any other value is written into the note's header while the bytes stay as they are, which
    // makes a header that lies about its size.
    uint32_t nameSize = 0; // 0: the owner's length with its NUL
    uint32_t descSize = 0; // 0: the desc's length
};

class CElfWriter {
public:
    explicit CElfWriter(bool little) : m_little(little) {}
    // Writes the value in the file's byte order: 0x0102 in two bytes is 02 01 when little-endian
    // and 01 02 when big-endian. The string grows with zeros if the place is past its end, so the
    // same call appends and patches.
    void Put(std::string& bytes, size_t at, uint64_t value, size_t width) const
    {
        if (bytes.size() < at + width)
            bytes.resize(at + width, '\0');
        for (size_t i = 0; i < width; ++i) {
            const size_t shift = 8 * (m_little ? i : width - 1 - i);
            bytes[at + i] = char((value >> shift) & 0xff);
        }
    }

private:
    bool m_little;
};

// Counts from the start of the string, so padding inside a note comes out right only if the note
// itself starts at a multiple of align, which must not be 0.
void Pad(std::string& bytes, uint64_t align)
{
    while (bytes.size() % align)
        bytes.push_back('\0');
}

void AppendNote(std::string& bytes, const CElfWriter& w, uint32_t nameSize, const std::string& name,
                uint32_t descSize, uint32_t type, const std::string& desc, uint64_t align)
{
    // The sizes are written as given, not measured, and padding is not part of them. For our note
    // the 12-byte header and 10-byte name make 22, padded to 24, and 16 bytes of version parts
    // bring it to 40.
    const size_t at = bytes.size();
    w.Put(bytes, at, nameSize, 4);
    w.Put(bytes, at + 4, descSize, 4);
    w.Put(bytes, at + 8, type, 4);
    bytes += name;
    Pad(bytes, align);
    bytes += desc;
    Pad(bytes, align);
}

// Lays out the file header, one program header, the notes and, if asked for, two section headers
// at the end. The notes go in before the headers' fields are filled, because their offset and size
// are known only then.
std::string BuildElf(const ElfSpec& spec)
{
    const CElfWriter w(spec.little);
    const size_t headerSize = spec.is64 ? 64 : 52;
    const size_t phSize = spec.is64 ? 56 : 32;
    const size_t shSize = spec.is64 ? 64 : 40;
    // Everything starts as zero, so fields that are not set below, such as the section table's
    // offset, say that there is nothing there. The notes follow at 120 in a 64-bit file and at 84
    // in a 32-bit one, before padding.
    std::string elf(headerSize + phSize, '\0');
    elf[0] = 0x7f, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F';
    elf[4] = spec.is64 ? 2 : 1;
    elf[5] = spec.little ? 1 : 2;
    elf[6] = 1;
    w.Put(elf, 16, 2, 2); // ET_EXEC
    w.Put(elf, 18, spec.machine, 2);
    w.Put(elf, 20, 1, 4);

    Pad(elf, spec.align);
    const size_t notesAt = elf.size();
    // The explicit length keeps the NUL, which the name size of 4 counts.
    if (spec.buildIdFirst)
        AppendNote(elf, w, 4, std::string("GNU\0", 4), 20, 3, std::string(20, '\x5a'), spec.align);
    std::string desc;
    for (uint32_t part : spec.desc)
        w.Put(desc, desc.size(), part, 4);
    const std::string name = spec.owner + '\0';
    AppendNote(elf, w, spec.nameSize ? spec.nameSize : uint32_t(name.size()), name,
               spec.descSize ? spec.descSize : uint32_t(desc.size()), spec.noteType, desc, spec.align);
    // Measured before any section headers are added, so the size covers the notes alone.
    const size_t notesSize = elf.size() - notesAt;

    // One program header: the note segment, or a load segment that holds no notes.
    const size_t ph = headerSize;
    // The offset and size below point at the notes in both cases, so the type alone tells a reader
    // whether to look there.
    w.Put(elf, ph, spec.inSegment ? 4 : 1, 4);
    if (spec.is64) {
        w.Put(elf, 32, headerSize, 8); // e_phoff
        w.Put(elf, ph + 8, notesAt, 8);
        w.Put(elf, ph + 32, notesSize, 8);
        w.Put(elf, ph + 48, spec.align, 8);
        w.Put(elf, 52, headerSize, 2);
        w.Put(elf, 54, phSize, 2);
        w.Put(elf, 56, 1, 2);
    } else {
        // The 32-bit header has the same fields at other offsets, with offsets and sizes 4 bytes
        // wide instead of 8.
        w.Put(elf, 28, headerSize, 4);
        w.Put(elf, ph + 4, notesAt, 4);
        w.Put(elf, ph + 16, notesSize, 4);
        w.Put(elf, ph + 28, spec.align, 4);
        w.Put(elf, 40, headerSize, 2);
        w.Put(elf, 42, phSize, 2);
        w.Put(elf, 44, 1, 2);
    }
    if (spec.inSection) {
        Pad(elf, 8);
        const size_t sh = elf.size();
        // ELF reserves section 0, so the notes' section is entry 1 and the count written below is
        // 2.
        elf.resize(sh + 2 * shSize, '\0'); // the null section, then the notes
        const size_t note = sh + shSize;
        w.Put(elf, note + 4, 7, 4); // SHT_NOTE
        if (spec.is64) {
            w.Put(elf, 40, sh, 8);
            w.Put(elf, 58, shSize, 2);
            w.Put(elf, 60, 2, 2);
            w.Put(elf, note + 24, notesAt, 8);
            w.Put(elf, note + 32, notesSize, 8);
            w.Put(elf, note + 48, spec.align, 8);
        } else {
            w.Put(elf, 32, sh, 4);
            w.Put(elf, 46, shSize, 2);
            w.Put(elf, 48, 2, 2);
            w.Put(elf, note + 16, notesAt, 4);
            w.Put(elf, note + 20, notesSize, 4);
            w.Put(elf, note + 32, spec.align, 4);
        }
    }
    return elf;
}

// An empty result means either that the bytes were refused as ELF or that they hold no usable
// version. Tests that must tell these apart call ReadElfImageInfo themselves.
std::string VersionOf(const std::string& bytes)
{
    ElfImageInfo info;
    if (!ReadElfImageInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), info) ||
        !info.hasVersion)
        return "";
    return FormatProgramVersion(info.version);
}

std::string ProjectVersionPadded()
{
    std::string version = QM_PROGRAM_VERSION;
    for (size_t dots = size_t(std::count(version.begin(), version.end(), '.')); dots < 3; ++dots)
        version += ".0";
    return version;
}

} // namespace

TEST(VersionNote, BuildPutsTheVersionIntoProgramsAndStripKeepsIt)
{
    EXPECT_EQ(GetFileVersionString(QM_FIXTURE_old), "2.4.9.9");
    EXPECT_EQ(GetFileVersionString(QM_FIXTURE_old_stripped), "2.4.9.9");
    EXPECT_EQ(GetFileVersionString(QM_FIXTURE_new), "2.5.0.0");
    EXPECT_EQ(GetFileVersionString(QM_FIXTURE_plain), "");
    // The program itself carries the project's version, stripped or not.
    EXPECT_EQ(GetFileVersionString(QM_PROGRAM), ProjectVersionPadded());
    EXPECT_EQ(GetFileVersionString(QM_FIXTURE_program_stripped), ProjectVersionPadded());
    // strip really took the symbols away, so the note did not survive by being left alone.
    EXPECT_LT(ReadWholeFile(QM_FIXTURE_old_stripped).size(), ReadWholeFile(QM_FIXTURE_old).size());

    // The same file is read again through a descriptor, to see the details that the version string
    // does not show.
    const int fd = open(QM_FIXTURE_old, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ElfImageInfo info;
    EXPECT_TRUE(ReadElfImageInfoFromFd(fd, info));
    close(fd);
    EXPECT_TRUE(IsNativeExecutable(info));
    EXPECT_TRUE(info.hasVersion);
}

TEST(VersionNote, FilesThatAreNoProgramGiveNoVersion)
{
    CTempFolder folder;
    WriteWholeFile(folder / "text", "2.4.9.9\nQuillmark\n");
    WriteWholeFile(folder / "empty", "");
    const std::string program = ReadWholeFile(QM_FIXTURE_old);
    // 100 bytes hold the 64-byte file header in full but not everything it points to.
    WriteWholeFile(folder / "cut", program.substr(0, 100));
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Nobody writes to the fifo, so a reader that waited for data or for a writer would hang here.
    // The empty name turns into the folder's path with a slash at its end.
    for (const std::string name : {"text", "empty", "cut", "fifo", "missing", ""})
        EXPECT_EQ(GetFileVersionString(folder / name), "") << name;
    EXPECT_EQ(GetFileVersionString(folder.Path()), "");
}

TEST(VersionNote, HandMadeLayoutsAreReadOrRefused)
{
    struct Case {
        const char* what;
        ElfSpec spec;
        const char* version;
    };
    std::vector<Case> cases;
    // Every case starts from a fresh ElfSpec, so changes do not add up from one to the next.
    auto add = [&](const char* version, const char* what, auto change) {
        ElfSpec spec;
        change(spec);
        cases.push_back({what, spec, version});
    };
    add("2.4.9.9", "64-bit little-endian, in a segment", [](ElfSpec&) {});
    add("2.4.9.9", "32-bit big-endian, in a segment",
        [](ElfSpec& s) { s.is64 = false, s.little = false, s.machine = 20; });
    add("2.4.9.9", "64-bit big-endian, in a section only",
        [](ElfSpec& s) { s.little = false, s.inSegment = false, s.inSection = true; });
    add("2.4.9.9", "32-bit little-endian, in a section only",
        [](ElfSpec& s) { s.is64 = false, s.inSegment = false, s.inSection = true; });
    add("2.4.9.9", "notes padded to 8", [](ElfSpec& s) { s.align = 8; });
    add("2.4.9.9", "our note alone", [](ElfSpec& s) { s.buildIdFirst = false; });
    // 4294967295 is the largest 32-bit value and would print as -1 if the parts were taken as
    // signed.
    add("65536.0.4294967295.7", "large parts", [](ElfSpec& s) { s.desc = {65536, 0, 4294967295u, 7}; });
    add("", "no note header at all", [](ElfSpec& s) { s.inSegment = false; });
    // The name has the same length as the right one, so only comparing its letters can tell them
    // apart.
    add("", "another owner", [](ElfSpec& s) { s.owner = "Quillmarx"; });
    // 9 and 10 bytes both pad to 12, so the version parts are found at the same place and only the
    // counted NUL differs.
    add("", "owner without its NUL counted", [](ElfSpec& s) { s.nameSize = 9; });
    add("", "another type", [](ElfSpec& s) { s.noteType = 0x514D0002; });
    // These 8 bytes hold 2, 4, 9 and 9 as 16-bit numbers, but the note must have 16 bytes, four
    // parts of 32 bits.
    add("", "four 16-bit parts", [](ElfSpec& s) { s.desc = {0x00040002, 0x00090009}; });
    add("", "five parts", [](ElfSpec& s) { s.desc = {2, 4, 9, 9, 1}; });
    add("", "name size past the end", [](ElfSpec& s) { s.nameSize = 0xfffffff0u; });
    // Added to the 12-byte header in 32 bits, this size would wrap round to 8 and seem to fit.
    add("", "desc size past the end", [](ElfSpec& s) { s.descSize = 0xfffffffcu; });
    for (const Case& c : cases)
        EXPECT_EQ(VersionOf(BuildElf(c.spec)), c.version) << c.what;

    ElfSpec big;
    big.is64 = false, big.little = false, big.machine = 20;
    ElfImageInfo info;
    const std::string bytes = BuildElf(big);
    ASSERT_TRUE(ReadElfImageInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), info));
    EXPECT_FALSE(info.is64);
    EXPECT_FALSE(info.littleEndian);
    // This also shows that the byte order is applied: the same two bytes read as little-endian
    // would be 5120.
    EXPECT_EQ(info.machine, 20);
    EXPECT_FALSE(IsNativeExecutable(info));
}

TEST(VersionNote, BrokenHeadersAreRefusedWithoutReadingOutside)
{
    const std::string good = BuildElf(ElfSpec());
    // The offsets are those of the 64-bit layout, where the program header starts at 64. Damage to
    // the first identifying bytes means the file is no ELF at all; damage further on leaves it an
    // ELF file without a version.
    struct Patch {
        const char* what;
        size_t offset;
        uint64_t value;
        size_t width;
        bool isElf;
    };
    // The wrapping values are chosen so that a careless sum looks small. The good file has 196
    // bytes: a header offset of 2^64 - 9 plus 56 gives 47, and the note offset 120 plus 2^64 - 1
    // gives 119, both inside the file.
    const Patch patches[] = {
        {"bad magic", 1, 'e', 1, false},
        {"unknown class", 4, 3, 1, false},
        {"unknown byte order", 5, 0, 1, false},
        {"unknown ELF version", 6, 2, 1, false},
        {"program headers past the end", 32, 1u << 30, 8, true},
        {"program header offset wraps around", 32, ~uint64_t(0) - 8, 8, true},
        {"too many program headers", 56, 0xffff, 2, true},
        {"program headers too small", 54, 16, 2, true},
        {"program headers too large", 54, 0xffff, 2, true},
        {"note segment past the end", 64 + 8, 1u << 20, 8, true},
        {"note segment too long", 64 + 32, 1u << 20, 8, true},
        {"note segment wraps around", 64 + 32, ~uint64_t(0), 8, true},
    };
    const CElfWriter w(true);
    for (const Patch& patch : patches) {
        std::string bytes = good;
        w.Put(bytes, patch.offset, patch.value, patch.width);
        ElfImageInfo info;
        EXPECT_EQ(ReadElfImageInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), info),
                  patch.isElf)
            << patch.what;
        EXPECT_FALSE(info.hasVersion) << patch.what;
    }
}

// Every prefix of a real program: the version is found exactly when the note segment holding it
// is wholly inside (a segment that runs past the end of the file is not trusted at all).
TEST(VersionNote, ProgramCutAtEveryLengthIsReadOnlyWhenItsNoteSegmentIsWhole)
{
    const std::string program = ReadWholeFile(QM_FIXTURE_old);
    // This is the note as a little-endian file holds it: sizes 10 and 16, the type, the padded
    // name and the parts 2, 4, 9, 9. The length 40 is given because the text is full of NUL bytes.
    const std::string note("\x0a\0\0\0\x10\0\0\0\x01\0\x4d\x51Quillmark\0\0\0"
                           "\x02\0\0\0\x04\0\0\0\x09\0\0\0\x09\0\0\0",
                           40);
    const size_t at = program.find(note);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(program.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    // Copied out instead of cast, since a place in a string need not be aligned for the structure.
    std::memcpy(&header, program.data(), sizeof header);
    size_t segmentEnd = 0;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, program.data() + header.e_phoff + i * header.e_phentsize, sizeof ph);
        // A program can have several note segments, so the one that covers the found position is
        // picked.
        if (ph.p_type == PT_NOTE && ph.p_offset <= at && at < ph.p_offset + ph.p_filesz)
            segmentEnd = ph.p_offset + ph.p_filesz;
    }
    // If no segment covers the note, segmentEnd is still 0 and the test stops here, before the
    // loop could compare against a meaningless end.
    ASSERT_GE(segmentEnd, at + note.size()) << "the linker put the note in a note segment";
    // The 64 lengths past the end show that the version stays readable once the segment is
    // complete. Each prefix is a string of its own, so a read past its end leaves the buffer.
    for (size_t length = 0; length <= segmentEnd + 64; ++length)
        EXPECT_EQ(VersionOf(program.substr(0, length)), length >= segmentEnd ? "2.4.9.9" : "") << length;
}

// Random damage to the headers of a real program and of hand-made files; what counts is that the
// reader never reads outside the buffer (checked by the sanitizer build) and answers every time.
TEST(VersionNote, DamagedHeadersNeverCrashTheReader)
{
    const std::string program = ReadWholeFile(QM_FIXTURE_old);
    ElfSpec sectionOnly;
    sectionOnly.inSegment = false, sectionOnly.inSection = true, sectionOnly.is64 = false;
    const std::string samples[] = {program.substr(0, 4096), BuildElf(ElfSpec()), BuildElf(sectionOnly)};
    // The fixed seed makes every run do the same damage, so a failing round can be repeated.
    std::mt19937 random(20240611);
    int found = 0;
    for (const std::string& sample : samples) {
        for (int round = 0; round < 3000; ++round) {
            std::string bytes = sample;
            const int damage = 1 + int(random() % 4);
            for (int i = 0; i < damage; ++i) {
                // The headers sit at the front, so damage to the real program stays within its
                // first 512 bytes. The hand-made files are shorter than that and can be hit
                // anywhere.
                const size_t at = random() % std::min<size_t>(bytes.size(), 512);
                // About one byte in four becomes 0xff, which makes very large sizes and offsets
                // more frequent than chance would.
                bytes[at] = char(random() % 4 == 0 ? 0xff : random());
            }
            const std::string version = VersionOf(bytes);
            found += !version.empty();
            if (!version.empty()) {
                // The numbers may be damaged too, so only the form is checked: four parts with
                // three dots.
                EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
            }
        }
    }
    EXPECT_GT(found, 0); // damage that misses the note leaves it readable
}
