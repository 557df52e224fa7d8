#include "run/UndoScript.h"

namespace {

bool At(const std::string& text, size_t pos, const char* what)
{
    return text.compare(pos, std::char_traits<char>::length(what), what) == 0;
}

// One word as QuoteShellWord writes it: '...' pieces joined by \' for each quote.
bool ReadWord(const std::string& text, size_t& pos, std::string& word)
{
    word.clear();
    if (!At(text, pos, "'"))
        return false;
    ++pos;
    for (;;) {
        const size_t close = text.find('\'', pos);
        if (close == std::string::npos)
            return false;
        word.append(text, pos, close - pos);
        pos = close + 1;
        if (!At(text, pos, "\\''"))
            break;
        word += '\'';
        pos += 3;
    }
    return !word.empty();
}

} // namespace

bool ParseUndoScript(const std::string& text, std::vector<UndoLine>& lines, size_t& appendAt)
{
    lines.clear();
    appendAt = 0;
    // A script whose head never arrived.
    if (text.empty())
        return true;
    if (!At(text, 0, "#!/bin/sh\n"))
        return false;
    size_t pos = 10;
    while (pos < text.size()) {
        if (text[pos] == '#') {
            const size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                return false;
            pos = end + 1;
        } else if (At(text, pos, "rc=0\n")) {
            pos += 5;
        } else if (At(text, pos, "exit $rc\n")) {
            // Only as the last line: anything behind it would never run.
            if (pos + 9 != text.size())
                return false;
            appendAt = pos;
            return true;
        } else if (At(text, pos, "cp -p -- ")) {
            pos += 9;
            UndoLine line;
            if (!ReadWord(text, pos, line.backup) || !At(text, pos, " "))
                return false;
            ++pos;
            if (!ReadWord(text, pos, line.file) || !At(text, pos, " || rc=1\n"))
                return false;
            pos += 9;
            lines.push_back(std::move(line));
        } else {
            return false;
        }
    }
    appendAt = text.size();
    return true;
}
