#pragma once
// The program's version lives in an ELF note of our own that the build puts into each executable
// (cmake/VersionNote.cmake). It is an allocated note, so it survives `strip` and shows in
// `readelf -n`. Layout, in the file's byte order: namesz 10, descsz 16, type 0x514D0001, owner
// "Quillmark", then four 32-bit numbers: major, minor, release, build.
//
// The reader trusts nothing in the file: every offset and size is checked against the file's
// length, so truncated, foreign or hostile files give "no version" and never a crash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr char kVersionNoteOwner[] = "Quillmark";
constexpr uint32_t kVersionNoteType = 0x514D0001;

// Most significant part first: {major, minor, release, build}.
using ProgramVersion = std::array<uint32_t, 4>;

// What the reader learnt of an ELF file.
struct ElfImageInfo {
    bool is64 = false;
    bool littleEndian = false;
    uint16_t type = 0;    // e_type
    uint16_t machine = 0; // e_machine
    bool hasVersion = false;
    ProgramVersion version{};
};

// Random access to the bytes of a file or of a buffer. Read fails unless all n bytes exist.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual bool Read(uint64_t offset, void* buffer, size_t n) const = 0;
};

// False for anything that is not a well-formed ELF header; the version is looked for in every
// PT_NOTE segment, then in the SHT_NOTE sections.
bool ReadElfImageInfo(const CByteSource& source, ElfImageInfo& info);
bool ReadElfImageInfo(const unsigned char* data, size_t size, ElfImageInfo& info);
// Reads through an open descriptor (pread), so the caller decides how the file was opened.
bool ReadElfImageInfoFromFd(int fd, ElfImageInfo& info);

// True when the file is an executable or shared object this machine runs natively.
bool IsNativeExecutable(const ElfImageInfo& info);

// The version note of the file at path, as "%u.%u.%u.%u"; "" when the file cannot be read, is not
// an ELF file or carries no version note.
std::string GetFileVersionString(const std::string& path);
std::string FormatProgramVersion(const ProgramVersion& version);
