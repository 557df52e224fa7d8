// A stand-in for a viewer: an executable script that writes the arguments it was started with to a
// file, so a test sees exactly what a started program received.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace qmtest {

class ArgumentRecorder {
public:
    // Creates the script at scriptPath; it writes to outputPath. The script writes its own path ($0)
    // and every argument, each followed by a NUL, to a temporary file and renames that into place, so a
    // reader never sees half a record.
    ArgumentRecorder(std::string scriptPath, std::string outputPath)
        : m_script(std::move(scriptPath)), m_output(std::move(outputPath))
    {
        // "command -p" finds mv on the system's default path: a test may start the script with a PATH of
        // its own stand-ins only.
        std::ofstream(m_script) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > " << Quote(m_output + ".part")
                                << " && command -p mv -f " << Quote(m_output + ".part") << " "
                                << Quote(m_output) << "\n";
        chmod(m_script.c_str(), 0755);
    }

    const std::string& Script() const { return m_script; }

    // Forgets an earlier record, before the next start.
    void Reset() const { unlink(m_output.c_str()); }

    // Waits for the script to have run and returns what it received ($0 first); empty when it did not
    // run within the time given.
    std::vector<std::string> Wait(int timeoutMs = 10000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (access(m_output.c_str(), F_OK) != 0) {
            if (std::chrono::steady_clock::now() > end)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream in(m_output, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> received;
        size_t start = 0;
        for (size_t nul = all.find('\0'); nul != std::string::npos; nul = all.find('\0', start)) {
            received.push_back(all.substr(start, nul - start));
            start = nul + 1;
        }
        return received;
    }

private:
    static std::string Quote(const std::string& text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    std::string m_script;
    std::string m_output;
};

} // namespace qmtest
