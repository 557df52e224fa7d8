#pragma once
#include <string>
#include <vector>

#include "platform/ComShim.h"

// The names of a dropped-files block as UTF-8. False, with no names, for a block whose head is short,
// whose first name lies outside it, or whose list is not ended by an empty name inside it; nothing
// beyond the block's size is read. UTF-16 names are converted, an unpaired surrogate becoming U+FFFD.
bool ReadDropNames(HDROP drop, std::vector<std::string>& names);

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
