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
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-filestore-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            return;
        dir = buf.data();
        path = dir + "/document.html";
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) {
            path.clear();
            return;
        }
        // Markup lines of mixed length and line ends, as in a real page.
        const char *lines[] = {
            "<p class=\"note\">Some text with an &amp; entity and <b>bold</b> words.</p>\r\n",
            "\t<td align=\"left\" valign=\"top\">cell</td>\n",
            "\n",
            "<a href=\"http://www.example.org/path/page.html#anchor\">a link that runs on for a while</a>\r\n",
            "    <!-- a comment line that is neither short nor long -->\n",
        };
        long written = 0;
        for (int i = 0; written < kFileSize; ++i) {
            const char *line = lines[i % 5];
            size_t n = std::strlen(line);
            if (written + static_cast<long>(n) > kFileSize)
                n = static_cast<size_t>(kFileSize - written);
            std::fwrite(line, 1, n, f);
            written += static_cast<long>(n);
        }
        std::fclose(f);
    }
    ~DocumentFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
    std::string dir;
    std::string path;
};

const DocumentFile &document()
{
    static DocumentFile file;
    return file;
}

void BM_FileStoreLoad10MB(benchmark::State &state)
{
    const std::string &path = document().path;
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
void BM_FileStoreReload10MB(benchmark::State &state)
{
    const std::string &path = document().path;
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

} // namespace
