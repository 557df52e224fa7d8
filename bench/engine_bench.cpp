// The search engine's throughput next to glibc memmem over the same 64 MB buffer. Each engine
// family scans the buffer the way the run does (search, continue after the match, until
// nothing is left); the memmem family beside it looks for a needle of the same length.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "search/AsciiSearcher.h"
#include "search/EngineState.h"
#include "search/UnicodeSearcher.h"

namespace {

constexpr size_t kSize = size_t(64) << 20;

// Lower-case words in lines of about 60 characters, without digits, ending with the needle.
const std::string& Text()
{
    // Built once, on the first call, and then shared: the library may call a benchmark function
    // several times while it settles the iteration count. The fixed seed gives every run the same
    // text.
    static const std::string text = [] {
        std::string t;
        t.reserve(kSize + 64);
        std::mt19937 rng(1);
        size_t line = 0;
        // A pass adds at most 9 letters and a separator, so the text leaves the loop at no more
        // than kSize - 7 bytes. With the 9 bytes of the ending it stays within the reserve.
        while (t.size() < kSize - 16) {
            const int len = 2 + int(rng() % 8);
            for (int i = 0; i < len; ++i) t += char('a' + rng() % 26);
            line += size_t(len) + 1;
            if (line > 60) {
                t += '\n';
                line = 0;
            } else {
                t += ' ';
            }
        }
        // The 7 is the text's only digit and its last byte, so a digit set has to be looked for
        // through the whole buffer.
        t += "quixotic7";
        return t;
    }();
    return text;
}

// The same text with a digit every 4 KB.
const std::string& SparseDigits()
{
    static const std::string text = [] {
        std::string t = Text();
        for (size_t i = 4096; i < t.size(); i += 4096) t[i] = '5';
        return t;
    }();
    return text;
}

// The same text with a number of one to four digits every 30 bytes or so, about as dense as
// in C sources.
const std::string& DenseDigits()
{
    static const std::string text = [] {
        std::string t = Text();
        std::mt19937 rng(2);
        // The bound keeps a number of four digits inside the text. Steps of 20 to 39 bytes leave
        // at least 16 bytes between numbers, so two never run together.
        for (size_t i = 20; i + 4 < t.size(); i += 20 + rng() % 20) {
            const int n = 1 + int(rng() % 4);
            for (int k = 0; k < n; ++k) t[i + size_t(k)] = char('0' + rng() % 10);
        }
        return t;
    }();
    return text;
}

const std::string& Utf16Text()
{
    static const std::string bytes = [] {
        // Half the characters at two bytes each give about the same 64 MB. The cut loses the
        // needle at the end, so it is added again below.
        const std::u16string u = Utf8ToUtf16(Text().data(), Text().size() / 2);
        std::string b;
        AppendUtf16Bytes(b, u.data(), u.size(), false);
        // The length is given because the literal holds zero bytes, and a plain C string would end
        // after the "q".
        return b + std::string("q\0u\0i\0x\0o\0t\0i\0c\0", 16);
    }();
    return bytes;
}

struct Buffer {
    explicit Buffer(const std::string& text) : size(text.size()), data(new char[text.size() + 2])
    {
        std::memcpy(data.get(), text.data(), size);
    }
    size_t size;
    std::unique_ptr<char[]> data;
};

// Returns the number of hits. lastLine and lines live outside the loop, so each Search gets the
// values the one before it left.
int64_t RunAll(CSearcher& s, Buffer& b)
{
    int64_t u = 0, hits = 0, lastLine = -1, lines = 0;
    const int64_t length = int64_t(b.size);
    std::string match;
    while (u < length) {
        const int64_t r = s.Search(b.data.get() + u, length - u, length, 0, u, &lastLine, &lines, true);
        if (r < 0) break;
        s.GetMatch(match);
        // r counts from the start of this search, not of the buffer. An empty match moves one byte
        // further, otherwise the loop could stay at the same place forever.
        u += match.empty() ? r + 1 : r;
        ++hits;
    }
    return hits;
}

// The copy of the text and the searcher are made before the loop, so only the scan is timed.
void Engine(benchmark::State& state, const std::string& text, const std::string& pattern, bool matchCase,
            bool utf8 = false)
{
    Buffer b(text);
    SetMatchCase(matchCase);
    CAsciiSearcher s(&pattern, nullptr, utf8);
    for (auto _ : state) benchmark::DoNotOptimize(RunAll(s, b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size));
}

// One call covers the whole text only because the needle stands at its very end; the byte count
// below relies on that.
void Memmem(benchmark::State& state, const std::string& text, const std::string& needle)
{
    for (auto _ : state) {
        const void* p = memmem(text.data(), text.size(), needle.data(), needle.size());
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Memmem(benchmark::State& state) { Memmem(state, Text(), "quixotic"); }
void BM_LiteralCaseSensitive(benchmark::State& state) { Engine(state, Text(), "quixotic", true); }
void BM_LiteralCaseInsensitive(benchmark::State& state) { Engine(state, Text(), "QUIXOTIC", false); }
void BM_SparseSet(benchmark::State& state) { Engine(state, SparseDigits(), "+[0-9]", true); }
// No letter follows the only digit, so nothing matches and the scan ends without a hit.
void BM_SetFirstNoMembers(benchmark::State& state) { Engine(state, Text(), "+[0-9]+[a-z]", true); }
void BM_DenseSetUtf8(benchmark::State& state) { Engine(state, DenseDigits(), "+[0-9]", true, true); }

void BM_MemmemUtf16(benchmark::State& state)
{
    Memmem(state, Utf16Text(), std::string("q\0u\0i\0x\0o\0t\0i\0c\0", 16));
}

void BM_Utf16Literal(benchmark::State& state)
{
    Buffer b(Utf16Text());
    SetMatchCase(true);
    const std::u16string pattern = u"quixotic";
    CUnicodeSearcher s(&pattern, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(RunAll(s, b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size));
}

BENCHMARK(BM_Memmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralCaseSensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralCaseInsensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFirstNoMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseSetUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16Literal)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
