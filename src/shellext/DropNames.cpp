/*
 * Turns a dropped-files block into a list of UTF-8 names, and converts text between UTF-8 and
 * UTF-16. ReadDropNames checks the block's head, then walks the NUL-ended names in the width the
 * head gives; wide names pass through Utf16ToUtf8, narrow ones are taken over byte for byte. The
 * converters put U+FFFD in place of what they reject, so they have no failure to report.
 */
#include "shellext/DropNames.h"

#include <cstring>

namespace {

// The lead byte tells the sequence's length and each later byte carries six bits: U+20AC becomes
// E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half gives ten bits above 0x10000: D83D DE00 is 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        char32_t c = s[i];
        // The number of continuation bytes the lead byte announces; 9 marks a byte that cannot
        // start a character.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        // The last continuation byte must lie inside the text: a three-byte lead at index 1 of 3
        // bytes needs index 3 and is refused. For plain ASCII the test never holds.
        if (extra == 9 || i + extra >= n + (extra ? 0 : 1)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Strips the length marker, leaving 5, 4 or 3 payload bits. ASCII is skipped because the
        // mask would cut its bit 6.
        if (extra)
            c &= 0x3F >> extra;
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            // Just the lead byte is consumed, so the bytes after it get their own chance: C3 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

bool ReadDropNames(HDROP drop, std::vector<std::string>& names)
{
    names.clear();
    const size_t size = GlobalSize(drop);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(drop));
    if (!bytes || size < sizeof(DROPFILES))
        return false;
    DROPFILES head;
    std::memcpy(&head, bytes, sizeof head);
    if (head.pFiles < sizeof(DROPFILES) || head.pFiles > size)
        return false;

    // Names gather here and reach the caller once the end of the list is found, so an unterminated
    // list leaves names empty.
    std::vector<std::string> found;
    if (head.fWide) {
        std::u16string name;
        for (size_t at = head.pFiles; at + 2 <= size; at += 2) {
            char16_t unit;
            // Copied rather than read through a pointer, since pFiles may be an odd offset.
            std::memcpy(&unit, bytes + at, 2);
            if (unit != 0) {
                name += unit;
                continue;
            }
            // A NUL with no name before it ends the list; if it comes first, the result is true
            // with no names.
            if (name.empty()) {
                names = std::move(found);
                return true;
            }
            found.push_back(Utf16ToUtf8(name));
            name.clear();
        }
        return false;
    }
    std::string name;
    for (size_t at = head.pFiles; at < size; ++at) {
        if (bytes[at] != 0) {
            name += char(bytes[at]);
            continue;
        }
        if (name.empty()) {
            names = std::move(found);
            return true;
        }
        found.push_back(std::move(name));
        // A moved-from string has no guaranteed content, so it is emptied before the next name.
        name.clear();
    }
    return false;
}
