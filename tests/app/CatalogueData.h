// Gettext catalogues made by the tests themselves, so that translations can be checked without
// shipping any.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// A gettext catalogue in memory: the header (under the empty key) and the given entries.
inline std::string MakeCatalogue(const std::map<std::string, std::string>& entries)
{
    std::map<std::string, std::string> all = entries;
    all[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const uint32_t count = uint32_t(all.size());
    const uint32_t keyTable = 28;
    const uint32_t valueTable = keyTable + 8 * count;
    const uint32_t textStart = valueTable + 8 * count;
    std::vector<uint32_t> keys, values;
    std::string texts;
    for (const auto& entry : all) {
        keys.push_back(uint32_t(entry.first.size()));
        keys.push_back(textStart + uint32_t(texts.size()));
        texts += entry.first;
        texts += '\0';
    }
    for (const auto& entry : all) {
        values.push_back(uint32_t(entry.second.size()));
        values.push_back(textStart + uint32_t(texts.size()));
        texts += entry.second;
        texts += '\0';
    }
    std::vector<uint32_t> words = {0x950412de, 0, count, keyTable, valueTable, 0, textStart};
    words.insert(words.end(), keys.begin(), keys.end());
    words.insert(words.end(), values.begin(), values.end());
    std::string data(words.size() * 4, '\0');
    std::memcpy(&data[0], words.data(), data.size());
    return data + texts;
}
