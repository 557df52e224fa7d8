/*
 * Finds the version note in an ELF image by reading the file's bytes, without loading or running
 * it. The ELF header gives word size, byte order and the two header tables; note segments are
 * searched first, and note sections only if those gave no version. Reads go through a byte source
 * that refuses ranges outside its size, so one parser serves both memory and open files. An image
 * without the note still counts as read, with hasVersion false. The remaining functions compare an
 * image with the machine this build is for and turn a version into text.
 */
#include "platform/VersionNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kPtNote = 4;
constexpr uint32_t kShtNote = 7;
constexpr uint16_t kEtExec = 2;
// Position-independent executables have this type, and so do shared libraries; the type alone does
// not tell them apart.
constexpr uint16_t kEtDyn = 3;
// A real executable has a handful of notes; this bounds the work a hostile file can cause.
constexpr unsigned kMaxNotesExamined = 4096;

// Borrows the caller's bytes, which must outlive it.
class CMemorySource : public CByteSource {
public:
    CMemorySource(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* buffer, size_t n) const override
    {
        // Written with a subtraction because offset + n could wrap around. With size 100 and
        // offset 96, a read of 8 fails since only 4 bytes remain.
        if (offset > m_size || n > m_size - offset)
            return false;
        if (n != 0)
            std::memcpy(buffer, m_data + offset, n);
        return true;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
};

// Borrows the descriptor and does not close it. The size is the one given at construction and is
// not looked up again.
class CFdSource : public CByteSource {
public:
    CFdSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    bool Read(uint64_t offset, void* buffer, size_t n) const override
    {
        if (offset > m_size || n > m_size - offset)
            return false;
        auto* out = static_cast<unsigned char*>(buffer);
        while (n > 0) {
            // pread leaves the descriptor's file position alone and may deliver less than asked,
            // hence the loop.
            const ssize_t got = pread(m_fd, out, n, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before the recorded size, for instance because it was cut
            // short meanwhile; going on would loop forever.
            if (got <= 0)
                return false;
            out += got;
            offset += uint64_t(got);
            n -= size_t(got);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size;
};

// Reads integers of the file's byte order from a header already in memory.
class CFields {
public:
    CFields(const unsigned char* bytes, bool littleEndian) : m_bytes(bytes), m_little(littleEndian) {}
    // Does no bounds check: the caller must have loaded offset + width bytes, and width may be at
    // most 8.
    uint64_t Get(size_t offset, size_t width) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            // Bytes are taken from the most significant down, so little-endian fields are read
            // back to front: 04 00 00 00 gives 4.
            const unsigned char byte = m_bytes[offset + (m_little ? width - 1 - i : i)];
            value = (value << 8) | byte;
        }
        return value;
    }
    uint16_t U16(size_t offset) const { return uint16_t(Get(offset, 2)); }
    uint32_t U32(size_t offset) const { return uint32_t(Get(offset, 4)); }
    uint64_t U64(size_t offset) const { return Get(offset, 8); }

private:
    const unsigned char* m_bytes;
    bool m_little;
};

uint64_t AlignUp(uint64_t value, uint64_t align)
{
    // align must not be 0; it is 4 or 8 here. 13 aligned to 4 is (13 + 3) / 4 * 4 = 16.
    return (value + align - 1) / align * align;
}

struct Region {
    uint64_t offset;
    uint64_t size;
    uint64_t align;
};

// Walks the notes of one region after another. The count of examined notes lasts as long as the
// object, so the limit holds for all regions together and not for each one anew.
class CNoteScanner {
public:
    CNoteScanner(const CByteSource& source, bool littleEndian) : m_source(source), m_little(littleEndian) {}

    // Looks for the version note in [offset, offset + size). Notes in segments aligned to 8 are
    // padded to 8.
    bool Scan(const Region& region, ProgramVersion& version)
    {
        const uint64_t fileSize = m_source.Size();
        // Once this holds, region.offset + region.size cannot overflow, and end lies within the
        // file.
        if (region.offset > fileSize || region.size > fileSize - region.offset)
            return false;
        // Any other alignment, 0 and 1 included, is read with the usual padding of 4.
        const uint64_t pad = region.align == 8 ? 8 : 4;
        const uint64_t end = region.offset + region.size;
        uint64_t pos = region.offset;
        // A note starts with three 32-bit words: name size, description size and type. pos never
        // passes end, so the subtraction cannot wrap.
        while (end - pos >= 12 && m_examined < kMaxNotesExamined) {
            ++m_examined;
            unsigned char header[12];
            if (!m_source.Read(pos, header, sizeof header))
                return false;
            const CFields fields(header, m_little);
            const uint64_t nameSize = fields.U32(0);
            const uint64_t descSize = fields.U32(4);
            const uint32_t type = fields.U32(8);
            // As the toolchain lays notes out, the description and the next note start at
            // multiples of the alignment from the note's start. Both sizes are below 2^32, so
            // these sums cannot overflow 64 bits.
            const uint64_t descOffset = AlignUp(12 + nameSize, pad);
            // A name of 5 bytes and a description of 16 put the description at 20 and the next
            // note at 36 with padding 4, or at 24 and 40 with padding 8.
            const uint64_t noteSize = AlignUp(descOffset + descSize, pad);
            // A note must fit with its padding. One that does not ends the scan of this region, as
            // there is no reliable place to look for the next.
            if (noteSize > end - pos)
                return false;
            if (IsVersionNote(pos + 12, nameSize, descSize, type) && ReadVersion(pos + descOffset, version))
                return true;
            // noteSize is at least 12, so each round moves forward even when both sizes are 0.
            pos += noteSize;
        }
        return false;
    }

private:
    bool IsVersionNote(uint64_t namePos, uint64_t nameSize, uint64_t descSize, uint32_t type) const
    {
        // These tests need no further read and rule out other notes early. The exact name size
        // also guarantees that the comparison below covers the whole stored name.
        if (type != kVersionNoteType || nameSize != sizeof kVersionNoteOwner || descSize != 16)
            return false;
        char name[sizeof kVersionNoteOwner];
        return m_source.Read(namePos, name, sizeof name) &&
               std::memcmp(name, kVersionNoteOwner, sizeof name) == 0;
    }

    bool ReadVersion(uint64_t descPos, ProgramVersion& version) const
    {
        unsigned char desc[16];
        // version is filled only after the whole description has been read, so a failed read
        // leaves it as it was.
        if (!m_source.Read(descPos, desc, sizeof desc))
            return false;
        const CFields fields(desc, m_little);
        for (size_t i = 0; i < 4; ++i)
            version[i] = fields.U32(4 * i);
        return true;
    }

    const CByteSource& m_source;
    bool m_little;
    unsigned m_examined = 0;
};

struct HeaderLayout {
    uint64_t tableOffset;
    uint64_t entrySize;
    uint64_t count;
};

// Calls visit(entry bytes) for each entry of a program or section header table that lies wholly
// inside the file; stops early when visit returns true.
template <class Visit>
bool ForEachEntry(const CByteSource& source, const HeaderLayout& table, size_t minEntry, Visit visit)
{
    // Entries may be larger than this code needs: the step is entrySize, but only minEntry bytes
    // are read. Together the limits ensure that minEntry fits the 256-byte buffer.
    if (table.count == 0 || table.entrySize < minEntry || table.entrySize > 256)
        return false;
    const uint64_t fileSize = source.Size();
    // Dividing the space that is left avoids a product of count and entrySize that could overflow.
    if (table.tableOffset > fileSize || table.count > (fileSize - table.tableOffset) / table.entrySize)
        return false;
    unsigned char entry[256];
    for (uint64_t i = 0; i < table.count; ++i) {
        // A failed read gives the same false as a table without a match; callers cannot tell the
        // two apart.
        if (!source.Read(table.tableOffset + i * table.entrySize, entry, minEntry))
            return false;
        if (visit(entry))
            return true;
    }
    return false;
}

} // namespace

bool ReadElfImageInfo(const CByteSource& source, ElfImageInfo& info)
{
    info = ElfImageInfo();
    unsigned char header[64];
    // The first 16 bytes have the same layout in every ELF file. They must be read first, since
    // they tell how long the header is and in which byte order its fields are.
    if (!source.Read(0, header, 16) || std::memcmp(header,
                                                   "\x7f"
                                                   "ELF",
                                                   4) != 0)
        return false;
    const unsigned char elfClass = header[4];
    const unsigned char data = header[5];
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2) || header[6] != 1)
        return false;
    info.is64 = elfClass == 2;
    info.littleEndian = data == 1;
    const size_t headerSize = info.is64 ? 64 : 52;
    if (!source.Read(0, header, headerSize))
        return false;
    const CFields fields(header, info.littleEndian);
    // Type and machine lie at the same offsets in both classes; the fields after them shift with
    // the size of an address.
    info.type = fields.U16(16);
    info.machine = fields.U16(18);

    HeaderLayout programs{}, sections{};
    if (info.is64) {
        // Each table is given as file offset, entry size and entry count, in the order of
        // HeaderLayout.
        programs = {fields.U64(32), fields.U16(54), fields.U16(56)};
        sections = {fields.U64(40), fields.U16(58), fields.U16(60)};
    } else {
        programs = {fields.U32(28), fields.U16(42), fields.U16(44)};
        sections = {fields.U32(32), fields.U16(46), fields.U16(48)};
    }

    // One scanner serves both passes below, so notes seen in segments use up part of the limit for
    // sections.
    CNoteScanner scanner(source, info.littleEndian);
    const bool is64 = info.is64;
    const bool little = info.littleEndian;
    ProgramVersion& version = info.version;
    info.hasVersion = ForEachEntry(source, programs, is64 ? 56 : 32, [&](const unsigned char* entry) {
        const CFields ph(entry, little);
        if (ph.U32(0) != kPtNote)
            return false;
        // File offset, size in the file and alignment. The size in memory is a different field and
        // says nothing about the bytes to read here.
        const Region region =
            is64 ? Region{ph.U64(8), ph.U64(32), ph.U64(48)} : Region{ph.U32(4), ph.U32(16), ph.U32(28)};
        return scanner.Scan(region, version);
    });
    // A note outside every note segment (a linker that did not group it) is still found.
    if (!info.hasVersion) {
        info.hasVersion = ForEachEntry(source, sections, is64 ? 64 : 40, [&](const unsigned char* entry) {
            const CFields sh(entry, little);
            if (sh.U32(4) != kShtNote)
                return false;
            // The same three values from a section header, where they sit at other offsets.
            const Region region = is64 ? Region{sh.U64(24), sh.U64(32), sh.U64(48)}
                                       : Region{sh.U32(16), sh.U32(20), sh.U32(32)};
            return scanner.Scan(region, version);
        });
    }
    if (!info.hasVersion)
        info.version = ProgramVersion{};
    // True means only that the header was readable; callers have to check hasVersion before using
    // the version.
    return true;
}

bool ReadElfImageInfo(const unsigned char* data, size_t size, ElfImageInfo& info)
{
    // The temporary source lives until the call returns, which is as long as the scanner inside
    // keeps its reference to it.
    return ReadElfImageInfo(CMemorySource(data, size), info);
}

bool ReadElfImageInfoFromFd(int fd, ElfImageInfo& info)
{
    // Cleared before the first check, so a failure here does not leave results from an earlier
    // file.
    info = ElfImageInfo();
    struct stat st;
    // Only for a regular file is st_size taken as the number of bytes that can be read at offsets.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ReadElfImageInfo(CFdSource(fd, uint64_t(st.st_size)), info);
}

bool IsNativeExecutable(const ElfImageInfo& info)
{
#if defined(__x86_64__)
    constexpr uint16_t machine = 62; // EM_X86_64
#elif defined(__aarch64__)
    constexpr uint16_t machine = 183; // EM_AARCH64
#elif defined(__i386__)
    constexpr uint16_t machine = 3; // EM_386
#elif defined(__arm__)
    constexpr uint16_t machine = 40; // EM_ARM
#elif defined(__riscv)
    constexpr uint16_t machine = 243; // EM_RISCV
#elif defined(__powerpc64__)
    constexpr uint16_t machine = 21; // EM_PPC64
#elif defined(__s390x__)
    constexpr uint16_t machine = 22; // EM_S390
#else
#error "IsNativeExecutable does not know this machine"
#endif
    // The pointer size of this build decides, so a 32-bit build accepts only 32-bit images, even
    // on a 64-bit system.
    constexpr bool is64 = sizeof(void*) == 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr bool little = true;
#else
    constexpr bool little = false;
#endif
    return info.machine == machine && info.is64 == is64 && info.littleEndian == little &&
           (info.type == kEtExec || info.type == kEtDyn);
}

std::string FormatProgramVersion(const ProgramVersion& version)
{
    // Four numbers of up to ten digits, three dots and the NUL need 44 characters at most.
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(version[0]), unsigned(version[1]),
                  unsigned(version[2]), unsigned(version[3]));
    return text;
}

std::string GetFileVersionString(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; only regular files are read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    ElfImageInfo info;
    // No return stands between opening and closing, so the descriptor is closed on success and on
    // failure alike. An unreadable file and one without a version both give an empty string.
    const bool ok = ReadElfImageInfoFromFd(fd, info) && info.hasVersion;
    close(fd);
    return ok ? FormatProgramVersion(info.version) : std::string();
}
