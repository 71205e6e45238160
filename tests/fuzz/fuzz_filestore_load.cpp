// libFuzzer target for loading a file into a FileStore, whole (cut into lines where it was
// read) and in small pieces whose lines are read back from the file when asked for. Any bytes
// must give the lines a plain reading gives (cut at CR LF, CR or LF; a NUL read as a space,
// its place kept), with the lengths the counted reader tells, in any order they are read,
// and lines added afterwards must leave those of the file as they were.
//
// Long lines: in an input that holds the byte 0x01, each 0x01 and the byte k after it stand
// for (k + 1) * 64 KB of 'x', so that a small input makes lines longer than a piece, than a
// line record's reach (1 MB) and than the longest line a piece holds (16 MB). Such a page is
// also cut as it is read, in the pieces a validation run reads it in, as a run goes through
// its lines (read again whole when the cut says it must be).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/filestore.h"

namespace {

struct Expected {
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> nulPlaces;  // line and column, from 1
};

Expected plainReading(const uint8_t* data, size_t size)
{
    Expected out;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\r' || c == '\n') {
            out.lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
            continue;
        }
        open = true;
        if (c == '\0') {
            out.nulPlaces.emplace_back(static_cast<int>(out.lines.size()) + 1, static_cast<int>(line.size()) + 1);
            line += ' ';
        } else {
            line += c;
        }
    }
    if (open) out.lines.push_back(line);
    return out;
}

void check(const FileStore& store, const Expected& expected)
{
    if (store.getNumberOfLines() != static_cast<int>(expected.lines.size())) std::abort();
    for (size_t i = 0; i < expected.lines.size(); ++i) {
        const char* text = store.getLineText(static_cast<int>(i));
        if (!text || expected.lines[i] != text) std::abort();
    }
}

// The bytes as a file that has a descriptor (a file in memory), open for reading; null when
// none can be made.
FILE* fileOf(const std::string& bytes)
{
    const int fd = ::memfd_create("fuzz_filestore_load", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

void checkLoad(FileStore& store, const uint8_t* data, size_t size);

// The page an input with long lines stands for; empty when it has none.
std::string expandLongLines(const uint8_t* data, size_t size)
{
    constexpr size_t Run = 64 << 10;
    constexpr size_t Most = 48 << 20;  // a few lines of 16 MB, no more
    std::string page;
    if (!std::memchr(data, 1, size)) return page;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 1) {
            page += static_cast<char>(data[i]);
            continue;
        }
        const size_t run = (i + 1 < size ? data[++i] + 1u : 1u) * Run;
        if (page.size() + run > Most) break;
        page.append(run, 'x');
    }
    return page;
}

// The page cut as it is read in pieces of that size, its lines gone through in order first.
void checkCutAsRead(const std::string& page, int pieceBytes)
{
    FILE* file = fileOf(page);
    if (!file) return;
    FileStore store;
    store.setReadBackPieceBytes(pieceBytes);
    store.setCutAsRead(true, 0);
    if (store.loadFile(file, 1) != 1) std::abort();
    SpecificLocation place;
    int length = 0;
    while (store.getNextLineCounted(&place, &length)) {
    }
    if (store.mustReadAgain() && store.readAgain() != 1) std::abort();
    if (store.getErrorStore().getNumber() != 0) std::abort();
    checkLoad(store, reinterpret_cast<const uint8_t*>(page.data()), page.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;  // an empty memory stream cannot be opened
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return 0;
    FileStore store;
    store.addLine("before", 0);
    if (store.loadFile(file, 1) != 1) std::abort();
    checkLoad(store, data, size);

    // Read back in pieces of 1 to 16 bytes, as the first byte says.
    file = fileOf(bytes);
    if (!file) return 0;
    FileStore pieces;
    pieces.setReadBackPieceBytes(1 + data[0] % 16);
    if (pieces.loadFile(file, 1) != 1) std::abort();
    if (pieces.readsBack() != (size > static_cast<size_t>(3 * (1 + data[0] % 16)))) std::abort();
    const Expected expected = plainReading(data, size);
    for (int i = pieces.getNumberOfLines() - 1; i >= 0; --i) {
        const char* text = pieces.getLineText(i);
        if (!text || expected.lines[static_cast<size_t>(i)] != text) std::abort();
    }
    checkLoad(pieces, data, size);

    const std::string page = expandLongLines(data, size);
    if (!page.empty()) checkCutAsRead(page, data[0] % 2 ? 256 << 10 : FileStore::MaxPieceBytes);
    return 0;
}

namespace {

void checkLoad(FileStore& store, const uint8_t* data, size_t size)
{
    const Expected expected = plainReading(data, size);
    check(store, expected);
    if (store.getNulCount() != static_cast<int>(expected.nulPlaces.size())) std::abort();
    for (int i = 0; i < store.getNulCount(); ++i) {
        int line = 0, column = 0;
        if (!store.getNulPlace(i, &line, &column)) std::abort();
        if (line != expected.nulPlaces[static_cast<size_t>(i)].first ||
            column != expected.nulPlaces[static_cast<size_t>(i)].second)
            std::abort();
    }
    store.resetCursor();
    SpecificLocation place;
    int length = 0;
    for (size_t i = 0; const char* text = store.getNextLineCounted(&place, &length); ++i)
        if (i >= expected.lines.size() || std::string(text, static_cast<size_t>(length)) != expected.lines[i])
            std::abort();

    // Lines added afterwards go elsewhere; the file's stay as they were.
    if (store.addLine("after", 1) != 0 || store.addLine(" more", 0) != 0) std::abort();
    Expected grown = expected;
    grown.lines.push_back("after more");
    check(store, grown);
}

}  // namespace
