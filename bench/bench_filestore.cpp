// Loading a 10 MB document into a FileStore: one read of the whole file, then the split
// into lines. The file is generated once into a private temporary folder.

#include "foundation/filestore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr long kFileSize = 10L * 1024 * 1024;

class DocumentFile {
public:
    DocumentFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-filestore-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) return;
        dir = buf.data();
        path = dir + "/document.html";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            path.clear();
            return;
        }
        // Markup lines of mixed length and line ends, as in a real page.
        const char* lines[] = {
            "<p class=\"note\">Some text with an &amp; entity and <b>bold</b> words.</p>\r\n",
            "\t<td align=\"left\" valign=\"top\">cell</td>\n",
            "\n",
            "<a href=\"http://www.example.org/path/page.html#anchor\">a link that runs on for a "
            "while</a>\r\n",
            "    <!-- a comment line that is neither short nor long -->\n",
        };
        long written = 0;
        for (int i = 0; written < kFileSize; ++i) {
            const char* line = lines[i % 5];
            size_t n = std::strlen(line);
            if (written + static_cast<long>(n) > kFileSize) n = static_cast<size_t>(kFileSize - written);
            std::fwrite(line, 1, n, f);
            written += static_cast<long>(n);
        }
        std::fclose(f);
    }
    ~DocumentFile()
    {
        if (!path.empty()) std::remove(path.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
    std::string dir;
    std::string path;
};

const DocumentFile& document()
{
    static DocumentFile file;
    return file;
}

void BM_FileStoreLoad10MB(benchmark::State& state)
{
    const std::string& path = document().path;
    if (path.empty()) {
        state.SkipWithError("cannot create the test file");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        FileStore store;
        if (store.loadFile(path.c_str(), "rb") != 1) {
            state.SkipWithError("loadFile failed");
            return;
        }
        lines = store.getNumberOfLines();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_FileStoreLoad10MB)->Unit(benchmark::kMillisecond);

// The same store loaded again and again, as a job's document is reloaded.
void BM_FileStoreReload10MB(benchmark::State& state)
{
    const std::string& path = document().path;
    if (path.empty()) {
        state.SkipWithError("cannot create the test file");
        return;
    }
    FileStore store;
    for (auto _ : state) {
        if (store.loadFile(path.c_str(), "rb") != 1) {
            state.SkipWithError("loadFile failed");
            return;
        }
        benchmark::DoNotOptimize(store.getLineText(0));
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_FileStoreReload10MB)->Unit(benchmark::kMillisecond);

// Lines added one by one, as the outline and the report are written: 100,000 short lines of
// 10 to 40 characters into a new store, some of them built from two pieces.
void BM_FileStoreAddShortLines(benchmark::State& state)
{
    std::string text(64, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    for (auto _ : state) {
        FileStore store;
        for (int i = 0; i < 100000; ++i) {
            const int length = 10 + i % 31;
            if (i % 8 == 0) {
                store.addLine(text.data(), length / 2, 1);
                store.addLine(text.data(), length - length / 2, 0);
            } else {
                store.addLine(text.data(), length, 0);
            }
        }
        benchmark::DoNotOptimize(store.getLineText(99999));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FileStoreAddShortLines)->Unit(benchmark::kMillisecond);

// Numbered copies of a document's lines written straight into their room, as the report
// shows the document.
void BM_FileStoreNumberedLines(benchmark::State& state)
{
    FileStore document;
    std::string line;
    for (int i = 0; i < 20000; ++i) {
        line.assign(static_cast<size_t>(20 + i % 60), static_cast<char>('a' + i % 26));
        document.addLine(line.data(), static_cast<int>(line.size()), 0);
    }
    for (auto _ : state) {
        FileStore report;
        char number[16];
        for (int i = 0; i < document.getNumberOfLines(); ++i) {
            const char* text = document.getLineText(i);
            const size_t length = std::strlen(text);
            const int prefix = std::snprintf(number, sizeof number, "%4d: ", i + 1);
            char* room = report.addLineRoom(prefix + static_cast<int>(length));
            if (!room) {
                state.SkipWithError("addLineRoom failed");
                return;
            }
            std::memcpy(room, number, static_cast<size_t>(prefix));
            std::memcpy(room + prefix, text, length);
        }
        benchmark::DoNotOptimize(report.getLineText(0));
    }
    state.SetItemsProcessed(state.iterations() * document.getNumberOfLines());
}
BENCHMARK(BM_FileStoreNumberedLines)->Unit(benchmark::kMillisecond);

}  // namespace
