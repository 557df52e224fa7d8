/*
 * Helpers for search tests that work on raw bytes. They write and read whole files in binary mode,
 * turn text into the bytes of a chosen text form, and wrap a hit in control characters.
 */
#pragma once
#include <cstdio>
#include <string>

#include <wx/string.h>

#include "filemodel/StringHelpers.h"
#include "filemodel/TextForm.h"

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.utf8_str(), "wb");
    // A failed assertion leaves only this helper, so the calling test carries on.
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline std::string ReadBytes(const wxString& path)
{
    std::string out;
    FILE* f = std::fopen(path.utf8_str(), "rb");
    // A file that can't be opened reads the same as an empty one.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The text in a text form, with the form's byte-order mark when mark is set.
inline std::string Encode(const wxString& text, int form, bool mark)
{
    std::string body;
    // Binary text is encoded as ANSI and never gets a mark.
    WideToBytes(text, body, form == TextFormBinary ? TextFormAnsi : form);
    std::string head;
    if (mark) {
        if (form == TextFormUtf16LE) head = "\xFF\xFE";
        if (form == TextFormUtf16BE) head = "\xFE\xFF";
        if (form == TextFormUtf8) head = "\xEF\xBB\xBF";
    }
    return head + body;
}

inline wxString Marked(const wxString& before, const wxString& hit, const wxString& after)
{
    return before + L"\x01\x02" + hit + L"\x01\x03" + after;
}
