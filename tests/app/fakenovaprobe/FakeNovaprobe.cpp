// A stand-in for libNovaprobe64.so that answers from a script, so the caller can be driven through
// every outcome without a server.
//
// QM_FAKE_NOVAPROBE_SCRIPT: the answers of successive calls, separated by ";". Each is a result,
// optionally followed by the installed and available versions the library reports:
// "0:1.2.3.4:1.3.0.0" (the first part goes into element 3, as the real library does).
// QM_FAKE_NOVAPROBE_LOG: a file that gets one line per call, "prefix<TAB>program<TAB>download" in
// UTF-8 ("(null)" for a null program); the number of lines already there picks the answer, so the
// count survives the library being unloaded between checks. A call past the script's end gets -1.
//
// Built with QM_FAKE_WITHOUT_EXPORT it exports nothing under the real name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef QM_FAKE_WITHOUT_EXPORT
extern "C" __attribute__((visibility("default"))) int CheckForUpdateUnderAnotherName()
{
    return 0;
}
#else
namespace {

void AppendUtf8(std::string& out, const wchar_t* text)
{
    for (; *text; ++text) {
        const unsigned long c = static_cast<unsigned long>(*text);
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
}

int CountLines(const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    int lines = 0;
    for (int c; (c = std::fgetc(file)) != EOF;)
        lines += c == '\n';
    std::fclose(file);
    return lines;
}

std::string NthAnswer(const std::string& script, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = script.find(';', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = script.find(';', start);
    return script.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void ParseVersion(const char* text, int* parts)
{
    for (int i = 3; i >= 0 && *text; --i) {
        parts[i] = int(std::strtol(text, const_cast<char**>(&text), 10));
        if (*text == '.')
            ++text;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int CheckForUpdate(const wchar_t* urlPrefix,
                                                                     const wchar_t* exePath, int* installed,
                                                                     int* available, bool download)
{
    const char* logPath = std::getenv("QM_FAKE_NOVAPROBE_LOG");
    const char* script = std::getenv("QM_FAKE_NOVAPROBE_SCRIPT");
    if (!logPath || !script)
        return -1;
    const int index = CountLines(logPath);

    std::string line;
    if (urlPrefix)
        AppendUtf8(line, urlPrefix);
    else
        line += "(null)";
    line += '\t';
    if (exePath)
        AppendUtf8(line, exePath);
    else
        line += "(null)";
    line += download ? "\ttrue\n" : "\tfalse\n";
    if (FILE* log = std::fopen(logPath, "a")) {
        std::fputs(line.c_str(), log);
        std::fclose(log);
    }

    const std::string answer = NthAnswer(script, index);
    if (answer.empty())
        return -1;
    for (int i = 0; i < 4; ++i)
        installed[i] = available[i] = 0;
    const size_t first = answer.find(':');
    if (first != std::string::npos) {
        const size_t second = answer.find(':', first + 1);
        ParseVersion(answer.substr(first + 1, second - first - 1).c_str(), installed);
        if (second != std::string::npos)
            ParseVersion(answer.substr(second + 1).c_str(), available);
    }
    return std::atoi(answer.c_str());
}
#endif
