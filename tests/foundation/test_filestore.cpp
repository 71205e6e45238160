// Tests of the file store: loading, lines, saving and failures.
#include "foundation/filestore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/allocation.h"

namespace {

// A private folder under TMPDIR for the files of one test.
class FileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/filestore-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override
    {
        for (const std::string& f : files) std::remove(f.c_str());
        rmdir(dir.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        files.push_back(path);
        return path;
    }
    std::string read(const std::string& path)
    {
        std::string out;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return "<missing>";
        char b[256];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
        std::fclose(f);
        return out;
    }
    std::string pathOf(const std::string& name)
    {
        files.push_back(dir + "/" + name);
        return files.back();
    }

    std::string dir;
    std::vector<std::string> files;
};

std::vector<std::string> linesOf(const FileStore& fs)
{
    std::vector<std::string> out;
    for (int i = 0; i < fs.getNumberOfLines(); ++i)
        out.push_back(fs.getLineText(i) ? fs.getLineText(i) : "<null>");
    return out;
}

using Lines = std::vector<std::string>;

// Whether the store holds the lines, then the extra one when given; else where they part.
// Compares in place: a copy of every line costs the most of a test of a large file under the
// address sanitizer.
::testing::AssertionResult holdsLines(const FileStore& fs, const Lines& lines, const char* extra = nullptr)
{
    const int count = fs.getNumberOfLines();
    const size_t want = lines.size() + (extra ? 1 : 0);
    if (count < 0 || static_cast<size_t>(count) != want)
        return ::testing::AssertionFailure() << count << " lines, not " << want;
    for (int i = 0; i < count; ++i) {
        const char* text = fs.getLineText(i);
        const char* expected = static_cast<size_t>(i) < lines.size() ? lines[static_cast<size_t>(i)].c_str() : extra;
        if (!text || std::strcmp(text, expected) != 0)
            return ::testing::AssertionFailure()
                   << "line " << i << ": \"" << (text ? text : "<null>") << "\", not \"" << expected << "\"";
    }
    return ::testing::AssertionSuccess();
}

// The lines as the counted reader gives them: each text cut at the length stored for it.
Lines countedLinesOf(FileStore& fs)
{
    Lines out;
    fs.resetCursor();
    SpecificLocation place;
    int length = 0;
    while (const char* text = fs.getNextLineCounted(&place, &length))
        out.emplace_back(text, static_cast<size_t>(length));
    return out;
}

// A store whose lines are given; the cursor on line 1.
void fill(FileStore& fs, const Lines& lines)
{
    fs.clear();
    for (const std::string& l : lines) ASSERT_EQ(fs.addLine(l.c_str(), 0), 0);
    fs.resetCursor();
}

std::string token(FileStore& fs)
{
    StrStoreEx out;
    EXPECT_EQ(fs.getNextToken(&out), 0);
    return out.getString();
}

}  // namespace

TEST_F(FileStoreTest, NewStoreState)
{
    FileStore fs;
    EXPECT_EQ(fs.getSetting(0), -1);
    EXPECT_EQ(fs.getSetting(1), -1);
    EXPECT_EQ(fs.getSetting(2), 0);
    EXPECT_EQ(fs.getSetting(3), -1);
    EXPECT_EQ(fs.getNumberOfLines(), 0);
    EXPECT_EQ(fs.getCursor().getLine(), -1);
    EXPECT_EQ(fs.getCurrentChar(), 0);
    EXPECT_EQ(fs.getLastLineText(), nullptr);
}

TEST_F(FileStoreTest, LoadSplitsAtEveryKindOfLineEnd)
{
    struct Case {
        const char* bytes;
        Lines expected;
    } cases[] = {
        {"a\r\n\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r\n\r\nc\n\rd", {"a", "b", "", "c", "", "d"}},
        {"\n", {""}},
        {"one line", {"one line"}},
        {"tab\there\n\n\n", {"tab\there", "", ""}},
    };
    for (const Case& c : cases) {
        std::string path = write("lines.txt", c.bytes);
        FileStore fs;
        ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1) << c.bytes;
        EXPECT_EQ(linesOf(fs), c.expected) << c.bytes;
        EXPECT_EQ(fs.getSetting(FileStore::SettingFileSize), static_cast<int>(std::string(c.bytes).size()));
        EXPECT_STREQ(fs.getFileName().getString(), path.c_str());
        EXPECT_EQ(fs.getCursor().getLine(), 1);
    }
}

// A loaded file's lines are cut where it was read: lines on both sides of each megabyte,
// one longer than a megabyte, every kind of line end, and a NUL byte (read as a space) in none
// of the lines, in an early one, or in a late one. The lines stay good through lines added
// after them, a swap and a second load, and the counted reader agrees.
TEST_F(FileStoreTest, LargeFileLoadKeepsEveryLine)
{
    Lines plain;
    std::string plainBytes;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; plainBytes.size() < 3300000; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x');
        if (i == 5000) line = std::string(1200000, 'L');
        plainBytes += line + ends[i % 3];
        plain.push_back(line);
    }
    plainBytes += "last without end";
    plain.push_back("last without end");

    // The line of the NUL byte (-1 none); it takes the place of the line's fourth character.
    // Read whole, and read back from the file in pieces (of which one line is longer).
    for (int pieceBytes : {0, 4096, FileStore::MaxPieceBytes})
        for (int nulLine : {-1, 1, static_cast<int>(plain.size()) - 3}) {
            SCOPED_TRACE(nulLine);
            SCOPED_TRACE(pieceBytes);
            Lines expected = plain;
            std::string bytes = plainBytes;
            if (nulLine >= 0) {
                size_t at = 0;
                for (int i = 0; i < nulLine; ++i)
                    at += plain[static_cast<size_t>(i)].size() + std::strlen(ends[i % 3]);
                bytes[at + 3] = '\0';
                expected[static_cast<size_t>(nulLine)][3] = ' ';
            }
            const std::string path = write("large.txt", bytes);

            FileStore fs;
            fs.setReadBackPieceBytes(pieceBytes);
            ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
            EXPECT_EQ(fs.readsBack(), pieceBytes > 0);
            ASSERT_EQ(linesOf(fs), expected);
            EXPECT_EQ(countedLinesOf(fs), expected);
            ASSERT_EQ(fs.getNulCount(), nulLine >= 0 ? 1 : 0);
            if (nulLine >= 0) {
                int line = 0, column = 0;
                ASSERT_TRUE(fs.getNulPlace(0, &line, &column));
                EXPECT_EQ(line, nulLine + 1);
                EXPECT_EQ(column, 4);
            }

            // Lines added after the file's grow in place as ever.
            ASSERT_EQ(fs.addLine("added", 1), 0);
            ASSERT_EQ(fs.addLine(" and more", 0), 0);
            expected.push_back("added and more");
            FileStore other;
            other.swapLines(fs);
            EXPECT_EQ(fs.getNumberOfLines(), 0);
            EXPECT_EQ(linesOf(other), expected);

            ASSERT_EQ(other.loadFile(write("small.txt", "a\nb").c_str(), "rb"), 1);
            EXPECT_EQ(linesOf(other), (Lines{"a", "b"}));
        }
}

// A file of a megabyte or more is read into large pages, and its line records are made in
// the room its last page has after the text while they fit. They go with the text: a clear,
// a new load, lines added afterwards and a swap leave every line as it should be, whether
// the file fills its last page nearly whole, half or not at all.
TEST_F(FileStoreTest, LinesOfALargeWholeReadSurviveClearReloadAndSwap)
{
    for (size_t size : {size_t(1000000), size_t(1048576), size_t(1100000), size_t(2097152 + 189),
                        size_t(2900000)}) {
        SCOPED_TRACE(size);
        Lines expected;
        std::string bytes;
        bytes.reserve(size + 32);
        for (int i = 0; bytes.size() < size; ++i) {
            expected.push_back("<p>line " + std::to_string(i) + "</p>");
            bytes += expected.back();
            bytes += '\n';
        }
        const std::string path = write("whole.html", bytes);
        FileStore fs;
        ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
        EXPECT_FALSE(fs.readsBack());
        ASSERT_TRUE(holdsLines(fs, expected));

        // Cleared, then filled line by line: no record may lie in the text given back.
        fs.clear();
        Lines added;
        for (int i = 0; i < 100; ++i) added.push_back("added " + std::to_string(i));
        fill(fs, added);
        EXPECT_EQ(linesOf(fs), added);

        ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
        ASSERT_EQ(fs.addLine("after", 0), 0);
        FileStore other;
        fill(other, added);
        other.swapLines(fs);
        EXPECT_EQ(linesOf(fs), added);
        EXPECT_TRUE(holdsLines(other, expected, "after"));
        fs.clear();
        EXPECT_TRUE(holdsLines(other, expected, "after"));
    }
}

// A file read whole is taken as a private copy of its pages where its last page leaves room
// after the text, and read into a buffer where it does not (sizes at and just short of a page
// boundary): either way the lines are the file's as it was loaded, and a change written into
// the file afterwards, in place and at the same size, reaches none of them (not even a page
// with no line end, which the cutting never writes into).
TEST_F(FileStoreTest, LinesOfAWholeReadAreTheFileAsLoaded)
{
    for (size_t size : {size_t(409600), size_t(409600 - 20), size_t(409600 - 40), size_t(70000)}) {
        SCOPED_TRACE(size);
        Lines expected;
        std::string bytes;
        for (int i = 0; bytes.size() + 9000 < size; ++i) {
            // Every fiftieth line is longer than a page.
            expected.push_back(i % 50 == 7 ? std::string(9000, 'w') : "line " + std::to_string(i));
            bytes += expected.back() + "\n";
        }
        expected.push_back(std::string(size - bytes.size(), 'e'));
        bytes += expected.back();
        ASSERT_EQ(bytes.size(), size);
        const std::string path = write("asloaded.txt", bytes);
        FileStore fs;
        ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
        EXPECT_EQ(fs.getSetting(FileStore::SettingFileSize), static_cast<int>(size));

        std::string changed(bytes.size(), 'Z');
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(changed.data(), 1, changed.size(), f), changed.size());
        std::fclose(f);
        EXPECT_EQ(linesOf(fs), expected);
    }
}

// A file read back in pieces gives what a file read whole gives, whatever the piece size:
// pieces that end on a CR whose LF comes next, lines longer than a piece, NUL bytes, empty
// lines; read forwards, by the counted reader and backwards (each piece read back again).
TEST_F(FileStoreTest, ReadBackInPiecesGivesTheLinesOfAWholeRead)
{
    std::vector<std::string> texts = {"a\r\nb\rc\n\nd\r\r\ne\r\n\r\nfgh\rij\n\rkl",
                                      "one long line and then\r\nshort\n\n\n\r\r\r"};
    // Bytes drawn from a few that matter, with a generator of its own (the same every run).
    unsigned seed = 7;
    for (int round = 0; round < 12; ++round) {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += "ab\r\n\0xyz"[(seed >> 16) % 8];
        }
        texts.push_back(text);
    }
    for (size_t t = 0; t < texts.size(); ++t) {
        const std::string path = write("pieces.txt", texts[t]);
        FileStore whole;
        ASSERT_EQ(whole.loadFile(path.c_str(), "rb"), 1);
        const Lines expected = linesOf(whole);
        for (int pieceBytes : {1, 2, 3, 4, 5, 7, 8, 9, 16, 64}) {
            SCOPED_TRACE(std::to_string(t) + " in pieces of " + std::to_string(pieceBytes));
            FileStore fs;
            fs.setReadBackPieceBytes(pieceBytes);
            ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
            EXPECT_EQ(fs.readsBack(), texts[t].size() > static_cast<size_t>(3 * pieceBytes));
            ASSERT_EQ(linesOf(fs), expected);
            EXPECT_EQ(countedLinesOf(fs), expected);
            for (int i = fs.getNumberOfLines() - 1; i >= 0; --i)
                ASSERT_EQ(fs.getLineText(i), expected[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(fs.getSetting(FileStore::SettingFileSize),
                      whole.getSetting(FileStore::SettingFileSize));
            EXPECT_EQ(fs.getTextSize(0), whole.getTextSize(0));
            ASSERT_EQ(fs.getNulCount(), whole.getNulCount());
            for (int n = 0; n < fs.getNulCount(); ++n) {
                int line = 0, column = 0, wholeLine = 0, wholeColumn = 0;
                ASSERT_TRUE(fs.getNulPlace(n, &line, &column));
                ASSERT_TRUE(whole.getNulPlace(n, &wholeLine, &wholeColumn));
                EXPECT_EQ(line, wholeLine);
                EXPECT_EQ(column, wholeColumn);
            }
            EXPECT_EQ(fs.getErrorStore().getNumber(), 0);
        }
    }
}

// The lines are read from the file as it was read: one put in its place under its name (as
// an editor saves) leaves them as they were; one changed where it lies makes the lines not
// held read as blanks of their lengths, with the error that says so.
TEST_F(FileStoreTest, ReadBackAfterTheFileChanged)
{
    std::string text;
    Lines lines;
    for (int i = 0; i < 40; ++i) {
        lines.push_back("line " + std::to_string(i));
        text += lines.back() + "\n";
    }
    const std::string path = write("kept.txt", text);
    FileStore replaced;
    replaced.setReadBackPieceBytes(16);
    ASSERT_EQ(replaced.loadFile(path.c_str(), "rb"), 1);
    ASSERT_TRUE(replaced.readsBack());
    const std::string other = write("other.txt", std::string(text.size(), 'x'));
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(linesOf(replaced), lines);
    EXPECT_FALSE(replaced.fileChanged());
    EXPECT_EQ(replaced.getErrorStore().getNumber(), 0);

    const std::string changedPath = write("changed.txt", text);
    FileStore changed;
    changed.setReadBackPieceBytes(16);
    ASSERT_EQ(changed.loadFile(changedPath.c_str(), "rb"), 1);
    // Another length, and a time of change of its own.
    write("changed.txt", text + "more\n");
    EXPECT_TRUE(changed.fileChanged());
    EXPECT_EQ(changed.getErrorStore().getNumber(), FileStore::ErrorFileChanged);
    Lines blanks;
    for (const std::string& line : lines) blanks.push_back(std::string(line.size(), ' '));
    EXPECT_EQ(linesOf(changed), blanks);
    EXPECT_EQ(countedLinesOf(changed), blanks);
    EXPECT_EQ(changed.getErrorStore().getNumber(), FileStore::ErrorFileChanged);
    EXPECT_EQ(changed.getNumberOfLines(), 40);
}

// A piece not held keeps only its lines' lengths, coded in a byte for each seven bits (with
// the line end's bytes beside each where a piece's line ends differ): lengths at each byte
// boundary, pieces of one line end kind and of mixed ones, a last line with and without its
// end, each read in order, backwards (every piece read back again), summed and, after the
// file changed, as blanks of those lengths.
TEST_F(FileStoreTest, LinesReadBackKeepTheirLengthsAtEveryCodingBoundary)
{
    const std::vector<int> lengths = {0, 1, 127, 128, 129, 255, 16383, 16384, 16385, 0, 3, 40000};
    const char* const endKinds[] = {"\n", "\r\n", "\r", "mixed"};
    for (const char* kind : endKinds) {
        for (bool lastEnded : {true, false}) {
            std::string bytes;
            Lines expected;
            for (int round = 0; round < 3; ++round) {
                for (size_t i = 0; i < lengths.size(); ++i) {
                    std::string line(static_cast<size_t>(lengths[i]), static_cast<char>('a' + (i + round) % 26));
                    const char* end = std::strcmp(kind, "mixed") == 0 ? (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r")
                                                                       : kind;
                    bytes += line + end;
                    expected.push_back(line);
                }
            }
            if (lastEnded) {
                bytes += "last\n";
            } else {
                bytes += "last";
            }
            expected.push_back("last");
            const std::string path = write("coded.txt", bytes);
            for (int pieceBytes : {100, 4096, 20000}) {
                for (bool asRead : {false, true}) {
                    SCOPED_TRACE(std::string(kind == endKinds[3] ? "mixed" : kind == endKinds[0] ? "LF" : kind == endKinds[1] ? "CRLF" : "CR") +
                                 (lastEnded ? ", last ended" : ", last open") + ", pieces of " +
                                 std::to_string(pieceBytes) + (asRead ? ", cut as read" : ""));
                    FileStore fs;
                    fs.setReadBackPieceBytes(pieceBytes);
                    fs.setCutAsRead(asRead, 0);
                    ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
                    ASSERT_TRUE(fs.readsBack());
                    EXPECT_EQ(countedLinesOf(fs), expected);
                    for (int i = fs.getNumberOfLines() - 1; i >= 0; --i) {
                        ASSERT_EQ(fs.getLineLength(i), static_cast<int>(expected[static_cast<size_t>(i)].size())) << i;
                        ASSERT_EQ(fs.getLineText(i), expected[static_cast<size_t>(i)]) << i;
                    }
                    long long total = 0;
                    for (const std::string& line : expected) total += static_cast<long long>(line.size());
                    EXPECT_EQ(fs.getTextSize(0), total + static_cast<long long>(expected.size()));
                    EXPECT_EQ(fs.updateLineLengths(), 1);
                    EXPECT_EQ(fs.getTextSize(0), total + static_cast<long long>(expected.size()));
                }
            }
            // Changed where it lies: the lines not held read as blanks of their lengths.
            FileStore changed;
            changed.setReadBackPieceBytes(100);
            ASSERT_EQ(changed.loadFile(path.c_str(), "rb"), 1);
            write("coded.txt", bytes + "more\n");
            Lines blanks;
            for (const std::string& line : expected) blanks.push_back(std::string(line.size(), ' '));
            EXPECT_EQ(countedLinesOf(changed), blanks);
        }
    }
}

// Each buffer keeps room for the entries of the piece with the most lines cut so far: pieces
// whose lines grow in number (long lines first, then ever shorter ones, then empty ones) make
// every buffer's entries grow and give up the piece they held, which is then read back, in
// order, backwards and by jumps between the first and last pieces.
TEST_F(FileStoreTest, PiecesOfEverMoreLinesAreReadBackWhole)
{
    // A few short lines first, so that the first piece holds more than one line.
    Lines expected = {"ab", "cd", "ef"};
    std::string bytes = "ab\ncd\nef\n";
    for (int length : {900, 300, 100, 30, 10, 3, 1, 0}) {
        for (int i = 0; i < 4000 / (length + 1) + 1; ++i) {
            expected.push_back(std::string(static_cast<size_t>(length), static_cast<char>('a' + length % 26)));
            bytes += expected.back() + "\n";
        }
    }
    const std::string path = write("growing.txt", bytes);
    for (bool asRead : {false, true}) {
        SCOPED_TRACE(asRead ? "cut as read" : "read back");
        FileStore fs;
        fs.setReadBackPieceBytes(1000);
        fs.setCutAsRead(asRead, 0);
        ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
        ASSERT_TRUE(fs.readsBack());
        // A line of the first piece, then every piece cut (their buffers taken in turn), then
        // the next line of the first piece.
        ASSERT_EQ(fs.getLineText(0), expected[0]);
        const int count = fs.getNumberOfLines();
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        ASSERT_EQ(fs.getLineText(1), expected[1]);
        ASSERT_EQ(fs.getLineLength(2), 2);
        EXPECT_EQ(countedLinesOf(fs), expected);
        for (int i = count - 1; i >= 0; --i) ASSERT_EQ(fs.getLineText(i), expected[static_cast<size_t>(i)]) << i;
        for (int i = 0; i < count / 2; i += 7) {
            ASSERT_EQ(fs.getLineText(i), expected[static_cast<size_t>(i)]) << i;
            ASSERT_EQ(fs.getLineText(count - 1 - i), expected[static_cast<size_t>(count - 1 - i)]) << i;
        }
    }
}

// The bytes this process has read from files so far (the kernel's count of read calls).
long long bytesReadSoFar()
{
    FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return -1;
    long long bytes = -1;
    char name[32];
    long long value = 0;
    while (std::fscanf(io, "%31s %lld", name, &value) == 2)
        if (std::strcmp(name, "rchar:") == 0) bytes = value;
    std::fclose(io);
    return bytes;
}

// A file cut as it is read gives the lines of a whole read, through the in-order reader
// and through every other reader, in pieces of every size (a line longer than a piece among
// them, every kind of line end, a NUL byte); read in order it reads the file once.
TEST_F(FileStoreTest, CutAsReadGivesTheLinesOfAWholeReadAndReadsOnce)
{
    std::string bytes;
    Lines expected;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; bytes.size() < 600000; ++i) {
        std::string line = "<p>line " + std::to_string(i) + std::string(static_cast<size_t>(i % 89), 'x');
        if (i == 700) line = std::string(70000, 'L');
        bytes += line + ends[i % 3];
        expected.push_back(line);
    }
    bytes += "last";
    expected.push_back("last");
    const std::string path = write("asread.html", bytes);

    for (int pieceBytes : {16, 4096, 65536}) {
        SCOPED_TRACE(pieceBytes);
        // In order, as a run reads; then the number of lines asked for first.
        for (bool inOrder : {true, false}) {
            FileStore fs;
            fs.setReadBackPieceBytes(pieceBytes);
            fs.setCutAsRead(true, 0);
            const long long before = bytesReadSoFar();
            ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
            EXPECT_FALSE(fs.isCutWhole());
            EXPECT_EQ(fs.getFileBytesHint(), static_cast<long long>(bytes.size()));
            if (inOrder) {
                EXPECT_EQ(countedLinesOf(fs), expected);
                // Once, and what follows a piece's last line end again at most (much, only
                // with pieces smaller than lines).
                const long long read = bytesReadSoFar() - before;
                if (before >= 0 && pieceBytes >= 4096) {
                    EXPECT_LE(read, static_cast<long long>(bytes.size()) * 5 / 4);
                }
            } else {
                EXPECT_EQ(fs.getNumberOfLines(), static_cast<int>(expected.size()));
            }
            EXPECT_TRUE(fs.isCutWhole());
            EXPECT_FALSE(fs.mustReadAgain());
            EXPECT_EQ(linesOf(fs), expected);
            EXPECT_EQ(fs.getTextSize(0), static_cast<int>(bytes.size() - expected.size() / 3 + 1));
        }
    }

    // Read back instead, the same file is read twice: the count above tells the two apart.
    FileStore twice;
    twice.setReadBackPieceBytes(4096);
    const long long before = bytesReadSoFar();
    ASSERT_EQ(twice.loadFile(path.c_str(), "rb"), 1);
    EXPECT_EQ(countedLinesOf(twice), expected);
    if (before >= 0) {
        EXPECT_GE(bytesReadSoFar() - before, static_cast<long long>(bytes.size()) * 2);
    }
}

// A NUL byte met after the load, or a line too long for a piece: the store says so, and once
// read again it knows every NUL place (or holds the file whole) with the same lines.
TEST_F(FileStoreTest, CutAsReadThatMustReadAgain)
{
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 3000; ++i) {
        expected.push_back("line " + std::to_string(i));
        bytes += expected.back() + "\n";
    }
    std::string withNul = bytes;
    withNul[withNul.size() - 5] = '\0';  // the "2" of "line 2999"
    Lines nulLines = expected;
    nulLines.back()[5] = ' ';
    const std::string nulPath = write("nul.html", withNul);
    FileStore fs;
    fs.setReadBackPieceBytes(1024);
    fs.setCutAsRead(true, 0);
    ASSERT_EQ(fs.loadFile(nulPath.c_str(), "rb"), 1);
    EXPECT_EQ(fs.getNulCount(), 0);  // none met yet
    EXPECT_EQ(countedLinesOf(fs), nulLines);
    EXPECT_TRUE(fs.mustReadAgain());
    ASSERT_EQ(fs.readAgain(), 1);
    EXPECT_FALSE(fs.mustReadAgain());
    ASSERT_EQ(fs.getNulCount(), 1);
    int line = 0, column = 0;
    ASSERT_TRUE(fs.getNulPlace(0, &line, &column));
    EXPECT_EQ(line, 3000);
    EXPECT_EQ(column, 6);
    EXPECT_EQ(countedLinesOf(fs), nulLines);

    const std::string longLine(17 << 20, 'q');
    const std::string longPath = write("long.html", bytes + longLine + "\nb");
    FileStore longer;
    longer.setReadBackPieceBytes(FileStore::MaxPieceBytes);
    longer.setCutAsRead(true, 0);
    ASSERT_EQ(longer.loadFile(longPath.c_str(), "rb"), 1);
    countedLinesOf(longer);
    EXPECT_TRUE(longer.mustReadAgain());
    ASSERT_EQ(longer.readAgain(), 1);
    EXPECT_FALSE(longer.readsBack());
    ASSERT_EQ(longer.getNumberOfLines(), 3002);
    EXPECT_EQ(longer.getLineText(3000), longLine);
    EXPECT_STREQ(longer.getLineText(3001), "b");
}

// The lines of a file read back and the lines added after them live apart: the added lines
// are found by their numbers after the file's, grow as an open last line, are shortened by a
// direct write, and go on across a clear and a swap, in both ways of reading the file (and the
// file's lines of every line end, read back after the others were asked for).
TEST_F(FileStoreTest, LinesAddedAfterAFileReadBackKeepTheirPlaces)
{
    std::string bytes;
    Lines expected;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 2000; ++i) {
        // An empty line only after a LF: after a CR its LF would end the line before.
        expected.push_back(i % 3 == 1 && i % 5 == 1 ? "" : "line " + std::to_string(i));
        bytes += expected.back() + ends[i % 3];
    }
    bytes += "no end";
    expected.push_back("no end");
    const std::string path = write("added.html", bytes);
    for (bool asRead : {false, true}) {
        SCOPED_TRACE(asRead);
        FileStore fs;
        fs.setReadBackPieceBytes(1000);
        fs.setCutAsRead(asRead, 0);
        ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
        ASSERT_TRUE(fs.readsBack());
        ASSERT_EQ(fs.addLine("added", 1), 0);
        ASSERT_EQ(fs.addLine(" and grown", 0), 0);
        ASSERT_EQ(fs.addLine("cut short", 0), 0);
        Lines all = expected;
        all.push_back("added and grown");
        all.push_back("cut short");
        EXPECT_EQ(countedLinesOf(fs), all);
        fs.getLine(static_cast<int>(all.size()) - 1)[3] = '\0';
        ASSERT_EQ(fs.updateLineLengths(), 1);
        all.back() = "cut";
        EXPECT_EQ(linesOf(fs), all);
        int textSize = 0;
        for (const std::string& line : all) textSize += static_cast<int>(line.size()) + 1;
        EXPECT_EQ(fs.getTextSize(0), textSize);
        // Backwards: each piece read back again.
        for (int i = fs.getNumberOfLines() - 1; i >= 0; --i)
            ASSERT_EQ(fs.getLineText(i), all[static_cast<size_t>(i)]) << i;

        FileStore other;
        fill(other, {"other"});
        other.swapLines(fs);
        EXPECT_EQ(linesOf(other), all);
        EXPECT_EQ(linesOf(fs), Lines{"other"});
        other.clear();
        ASSERT_EQ(other.addLine("new", 0), 0);
        EXPECT_EQ(linesOf(other), Lines{"new"});
    }
}

namespace {

// The lines of a store cut as it is read, gone through in order as a run goes (read again
// whole when it must be), then asked for again from the last.
Lines linesAsARunReadsThem(FileStore& fs)
{
    Lines lines = countedLinesOf(fs);
    if (fs.mustReadAgain()) {
        EXPECT_EQ(fs.readAgain(), 1);
        lines = countedLinesOf(fs);
    }
    if (static_cast<int>(lines.size()) != fs.getNumberOfLines()) return lines;
    for (int i = fs.getNumberOfLines() - 1; i >= 0; --i)
        if (lines[static_cast<size_t>(i)] != fs.getLineText(i)) return {"line " + std::to_string(i) + " read back"};
    return lines;
}

}  // namespace

// A line longer than a piece, with lines before and after it, gives the lines of a whole
// read, and the store lets its buffers go as they came: its piece ends with it, wherever the
// piece's buffer had to grow to, so that a line after it never begins beyond a line record's
// reach. Lengths just under and over the piece, the reach of a record (1 MB) and the longest
// line a piece holds (16 MB).
TEST_F(FileStoreTest, ALineLongerThanAPieceEndsItsPiece)
{
    constexpr int Piece = 256 << 10;
    constexpr int Reach = 1 << 20;
    constexpr int Longest = 1 << 24;
    const std::string before = "<p>before</p>\n<p>and</p>\r\n";
    const std::string after = "<p>after</p>\n<p>last</p>";
    // A line of Longest - 2 bytes with its line end is the first held only by a whole read.
    for (int length : {Piece - 1, Piece + 1, Reach - 1, Reach, Reach + 1, 3 * Reach + 7, Longest - 3, Longest - 2}) {
        for (const char* where : {"start", "middle", "end"}) {
            SCOPED_TRACE(std::to_string(length) + " at the " + where);
            const std::string line(static_cast<size_t>(length), 'q');
            std::string bytes = line + "\n" + after;
            if (where[0] == 'm') bytes = before + line + "\r\n" + after;
            if (where[0] == 'e') bytes = before + after + "\n" + line;
            const std::string path = write("long.html", bytes);
            FileStore whole;
            ASSERT_EQ(whole.loadFile(path.c_str(), "rb"), 1);
            const Lines expected = linesOf(whole);
            for (bool asRead : {true, false}) {
                FileStore fs;
                fs.setReadBackPieceBytes(Piece);
                fs.setCutAsRead(asRead, 0);
                ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1) << asRead;
                EXPECT_EQ(linesAsARunReadsThem(fs), expected) << asRead;
                EXPECT_EQ(fs.getErrorStore().getNumber(), 0) << asRead;
                EXPECT_EQ(fs.getTextSize(0), whole.getTextSize(0)) << asRead;
            }
        }
    }
}

// Memory that runs out at any step of cutting a piece (its lines' records, its entries, the
// buffers): the load or the cut fails with the lines cut before, and the store lets go of
// what it holds without touching the piece's buffer as a block of its own.
TEST_F(FileStoreTest, ACutThatRunsOutOfMemoryLeavesTheLinesBefore)
{
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += "<p>line " + std::to_string(i) + "</p>\n";
    bytes += std::string(size_t(3) << 20, 'q') + "\n<p>after</p>\n";
    const std::string path = write("failing.html", bytes);
    FileStore whole;
    ASSERT_EQ(whole.loadFile(path.c_str(), "rb"), 1);
    const Lines expected = linesOf(whole);
    int failed = 0;
    for (int64_t n = 0;; ++n) {
        SCOPED_TRACE(n);
        const uint64_t before = qor::memory::failureCount();
        qor::memory::failAllocations(n, false);
        {
            FileStore fs;
            fs.setReadBackPieceBytes(4096);
            fs.setCutAsRead(true, 0);
            if (fs.loadFile(path.c_str(), "rb") == 1) {
                const Lines lines = countedLinesOf(fs);
                ASSERT_LE(lines.size(), expected.size());
                EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin()));
                if (lines.size() < expected.size()) {
                    EXPECT_NE(fs.getErrorStore().getNumber(), 0);
                }
            }
        }
        qor::memory::failAllocations(-1, false);
        if (qor::memory::failureCount() == before) break;
        ++failed;
        ASSERT_LT(n, 100000);
    }
    EXPECT_GT(failed, 5);
}

// A reader that reports only the first NUL bytes has only their places kept, and the number
// of all of them: just under, at and over the places kept, read whole or cut as read.
TEST_F(FileStoreTest, NulPlacesAreKeptAsFarAsAskedAndAllCounted)
{
    constexpr int Kept = 5;
    for (int nuls : {0, Kept - 1, Kept, Kept + 1, 3000}) {
        std::string bytes;
        for (int i = 0; i < 3000; ++i) bytes += "line " + std::to_string(i) + (i < nuls ? std::string(1, '\0') : "") + "\n";
        const std::string path = write("nuls.html", bytes);
        for (bool asRead : {false, true}) {
            SCOPED_TRACE(std::to_string(nuls) + (asRead ? " cut as read" : " whole"));
            FileStore fs;
            fs.setNulPlacesKept(Kept);
            fs.setReadBackPieceBytes(asRead ? 1024 : 0);
            fs.setCutAsRead(asRead, 0);
            ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
            linesAsARunReadsThem(fs);
            EXPECT_EQ(fs.getNulTotal(), nuls);
            EXPECT_EQ(fs.getNulCount(), std::min(nuls, Kept));
            int line = 0, column = 0;
            for (int i = 0; i < std::min(nuls, Kept); ++i) {
                ASSERT_TRUE(fs.getNulPlace(i, &line, &column)) << i;
                EXPECT_EQ(line, i + 1);
                EXPECT_EQ(column, 6 + static_cast<int>(std::to_string(i).size()));
            }
            EXPECT_FALSE(fs.getNulPlace(std::min(nuls, Kept), &line, &column));
            EXPECT_STREQ(fs.getLineText(0), nuls > 0 ? "line 0 " : "line 0");
        }
    }
}

// NUL places that follow each other on a line are kept as one run: every place is still
// answered by its index, in order, out of order and across runs and lines, and a page of
// millions of them keeps a handful of runs.
TEST_F(FileStoreTest, NulPlacesInRunsAnswerEveryPlace)
{
    FileStore fs;
    // Line 1: columns 3-5 and 9; line 2: 1-4 (one at a time and as a run); line 4: 7.
    std::vector<std::pair<int, int>> places = {{1, 3}, {1, 4}, {1, 5}, {1, 9}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {4, 7}};
    ASSERT_TRUE(fs.addNulPlace(1, 3));
    ASSERT_TRUE(fs.addNulPlaces(1, 4, 2));
    ASSERT_TRUE(fs.addNulPlace(1, 9));
    ASSERT_TRUE(fs.addNulPlace(2, 1));
    ASSERT_TRUE(fs.addNulPlaces(2, 2, 3));
    ASSERT_TRUE(fs.addNulPlaces(3, 1, 0));  // none
    ASSERT_TRUE(fs.addNulPlace(4, 7));
    ASSERT_EQ(fs.getNulCount(), static_cast<int>(places.size()));
    EXPECT_EQ(fs.getNulTotal(), fs.getNulCount());
    int line = 0, column = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < static_cast<int>(places.size()); ++k) {
            // In order, then from the end back.
            const int i = pass == 0 ? k : static_cast<int>(places.size()) - 1 - k;
            ASSERT_TRUE(fs.getNulPlace(i, &line, &column)) << i;
            EXPECT_EQ(std::make_pair(line, column), places[static_cast<size_t>(i)]) << i;
        }
    }
    EXPECT_FALSE(fs.getNulPlace(-1, &line, &column));
    EXPECT_FALSE(fs.getNulPlace(static_cast<int>(places.size()), &line, &column));

    // A million on one line, then one on the next: two runs' worth of memory.
    FileStore many;
    for (int c = 1; c <= 1000000; ++c) ASSERT_TRUE(many.addNulPlace(1, c));
    ASSERT_TRUE(many.addNulPlace(2, 1));
    EXPECT_EQ(many.getNulCount(), 1000001);
    ASSERT_TRUE(many.getNulPlace(999999, &line, &column));
    EXPECT_EQ(std::make_pair(line, column), std::make_pair(1, 1000000));
    ASSERT_TRUE(many.getNulPlace(1000000, &line, &column));
    EXPECT_EQ(std::make_pair(line, column), std::make_pair(2, 1));
    ASSERT_TRUE(many.getNulPlace(12345, &line, &column));
    EXPECT_EQ(std::make_pair(line, column), std::make_pair(1, 12346));
    many.clear();
    EXPECT_EQ(many.getNulCount(), 0);
    EXPECT_EQ(many.getNulTotal(), 0);
}

// The places are kept coded by their distances, with a decoded run every so often: every
// place of every kind of distance (a few columns on, far on, the next line near its start or
// far into it, lines further on, runs long and short, single places a step apart) is answered by its index in
// order and at random, and the first place of each line is found by the line's number.
TEST_F(FileStoreTest, NulPlacesOfEveryDistanceAreFoundByIndexAndByLine)
{
    FileStore fs;
    std::vector<std::pair<int, int>> places;
    unsigned seed = 12345;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % below);
    };
    int line = 1;
    int column = 0;
    for (int run = 0; run < 20000; ++run) {
        switch (next(6)) {
            case 0: column += 1 + next(16); break;        // a few columns on
            case 1: column += 17 + next(100000); break;   // far on
            case 2: ++line, column = 1 + next(8); break;  // near the next line's start
            case 3: ++line, column = 9 + next(5000); break;
            case 4: line += 2 + next(70000), column = 1 + next(20); break;
            default: column += 1 + next(3); break;
        }
        if (next(3) == 0) {
            // Single places the same distance apart (a NUL every other byte), one at a time.
            const int step = 1 + next(6);
            for (int i = 0, n = 1 + next(60); i < n; ++i, column += step) {
                ASSERT_TRUE(fs.addNulPlace(line, column));
                places.emplace_back(line, column);
            }
            continue;
        }
        const int count = next(4) == 0 ? 9 + next(3000) : 1 + next(8);
        ASSERT_TRUE(fs.addNulPlaces(line, column, count));
        for (int i = 0; i < count; ++i) places.emplace_back(line, column + i);
        column += count;
    }
    const int total = static_cast<int>(places.size());
    ASSERT_EQ(fs.getNulCount(), total);
    int at = 0, col = 0;
    for (int i = 0; i < total; ++i) {
        ASSERT_TRUE(fs.getNulPlace(i, &at, &col)) << i;
        ASSERT_EQ(std::make_pair(at, col), places[static_cast<size_t>(i)]) << i;
    }
    for (int k = 0; k < 20000; ++k) {
        const int i = next(static_cast<unsigned>(total));
        ASSERT_TRUE(fs.getNulPlace(i, &at, &col)) << i;
        ASSERT_EQ(std::make_pair(at, col), places[static_cast<size_t>(i)]) << i;
    }
    EXPECT_FALSE(fs.getNulPlace(total, &at, &col));
    // Every line with a place, the one before it and the one after, and a few others.
    std::vector<int> lines = {1, 2, line, line + 1, line + 1000};
    for (int k = 0; k < 3000; ++k) {
        const int l = places[static_cast<size_t>(next(static_cast<unsigned>(total)))].first;
        lines.insert(lines.end(), {l - 1, l, l + 1});
    }
    for (const int l : lines) {
        const auto first = std::lower_bound(places.begin(), places.end(), std::make_pair(l, 0));
        ASSERT_EQ(fs.firstNulPlaceFrom(l), static_cast<int>(first - places.begin())) << l;
    }
    FileStore empty;
    EXPECT_EQ(empty.firstNulPlaceFrom(1), 0);
}

// A place that memory cannot be found for is counted and said lost, never answered wrongly:
// those kept before are still answered, and the store forgets the loss when it is cleared.
TEST_F(FileStoreTest, NulPlacesLostForLackOfMemoryAreSaid)
{
    FileStore fs;
    for (int c = 1; c <= 200; c += 2) ASSERT_TRUE(fs.addNulPlace(1, c));
    EXPECT_FALSE(fs.nulPlacesLost());
    qor::memory::failAllocations(0, true);
    bool stored = true;
    for (int l = 2; l < 100000 && stored; ++l) stored = fs.addNulPlace(l, 500);
    qor::memory::failAllocations(-1, false);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(fs.nulPlacesLost());
    EXPECT_GT(fs.getNulTotal(), fs.getNulCount());
    int line = 0, column = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(fs.getNulPlace(i, &line, &column));
        EXPECT_EQ(std::make_pair(line, column), std::make_pair(1, 2 * i + 1));
    }
    EXPECT_FALSE(fs.addNulPlace(900000, 1)) << "counted only, once lost";
    fs.clear();
    EXPECT_FALSE(fs.nulPlacesLost());
    EXPECT_TRUE(fs.addNulPlace(1, 1));
}

// A line too long for a line record of a piece: the file is read whole.
TEST_F(FileStoreTest, ALineOfSixteenMegabytesIsReadWhole)
{
    const std::string line(17 << 20, 'q');
    const std::string path = write("long.txt", "a\n" + line + "\nb");
    FileStore fs;
    fs.setReadBackPieceBytes(FileStore::MaxPieceBytes);
    ASSERT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
    EXPECT_FALSE(fs.readsBack());
    ASSERT_EQ(fs.getNumberOfLines(), 3);
    EXPECT_STREQ(fs.getLineText(0), "a");
    EXPECT_EQ(fs.getLineText(1), line);
    EXPECT_STREQ(fs.getLineText(2), "b");
}

TEST_F(FileStoreTest, EmptyFileLoadsAsNoLines)
{
    std::string path = write("empty.txt", "");
    FileStore fs;
    fs.addLine("old", 0);
    EXPECT_EQ(fs.loadFile(path.c_str(), "rb"), 1);
    EXPECT_EQ(fs.getNumberOfLines(), 0);
    EXPECT_EQ(fs.getSetting(FileStore::SettingFileSize), 0);
}

TEST_F(FileStoreTest, MissingFileKeepsLinesAndName)
{
    std::string good = write("good.txt", "x\ny");
    FileStore fs;
    ASSERT_EQ(fs.loadFile(good.c_str(), "rb"), 1);
    std::string missing = dir + "/missing.txt";
    EXPECT_EQ(fs.loadFile(missing.c_str(), "rb"), FileStore::Failed);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 9805241);
    EXPECT_STREQ(fs.getErrorStore().getMessage()->getString(), "loadFile() can't open file");
    EXPECT_EQ(linesOf(fs), (Lines{"x", "y"}));
    EXPECT_STREQ(fs.getFileName().getString(), good.c_str());

    EXPECT_EQ(fs.loadFile(static_cast<const char*>(nullptr), "rb"), FileStore::Failed);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 9805241);

    // A successful load clears the error.
    ASSERT_EQ(fs.loadFile(good.c_str(), "rb"), 1);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 0);
}

TEST_F(FileStoreTest, LoadingNeverOpensForWriting)
{
    std::string path = write("keep.txt", "precious\n");
    FileStore fs;
    for (const char* mode : {"wb", "ab", "r+", "w+b"}) {
        EXPECT_EQ(fs.loadFile(path.c_str(), mode), FileStore::Failed) << mode;
        EXPECT_EQ(fs.getErrorStore().getNumber(), 9805241);
    }
    EXPECT_EQ(read(path), "precious\n");
    EXPECT_EQ(fs.loadFile(path.c_str(), "r"), 1);
}

TEST_F(FileStoreTest, NullFileIsReported)
{
    FileStore fs;
    EXPECT_EQ(fs.loadFile(static_cast<FILE*>(nullptr), 1), FileStore::Failed);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 9805261);
    EXPECT_STREQ(fs.getErrorStore().getMessage()->getString(), "loadFile() passed a NULL FILE *");
    EXPECT_EQ(fs.loadWholeFile(nullptr), FileStore::Failed);
}

TEST_F(FileStoreTest, UnseekableFileFailsWithNumberedErrorAndEmptiesTheStore)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "data\n", 5), 5);
    close(fds[1]);
    FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    FileStore fs;
    fs.addLine("old", 0);
    EXPECT_EQ(fs.loadFile(f, 1), FileStore::Failed);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 9805242);
    EXPECT_STREQ(fs.getErrorStore().getMessage()->getString(), "fseek() failed in loadWholeFile()");
    EXPECT_EQ(fs.getNumberOfLines(), 0);
}

// A file of the kernel's (sysfs) tells the size of a page and holds a line: it is read to its
// end, as a file that tells 0 (under /proc) is. A read that fails is still a failure.
TEST_F(FileStoreTest, AFileHoldingLessThanItsSizeIsReadToItsEnd)
{
    struct Told {
        std::string text;
        long size;
        bool fails;
        size_t at = 0;
    };
    cookie_io_functions_t calls{};
    calls.read = [](void* c, char* to, size_t n) -> ssize_t {
        Told& f = *static_cast<Told*>(c);
        if (f.fails) {
            errno = EIO;
            return -1;
        }
        const size_t k = std::min(n, f.text.size() - std::min(f.at, f.text.size()));
        std::memcpy(to, f.text.data() + f.at, k);
        f.at += k;
        return static_cast<ssize_t>(k);
    };
    calls.seek = [](void* c, off64_t* offset, int whence) -> int {
        Told& f = *static_cast<Told*>(c);
        const long at = whence == SEEK_END   ? f.size + *offset
                        : whence == SEEK_CUR ? static_cast<long>(f.at) + *offset
                                             : *offset;
        f.at = static_cast<size_t>(at);
        *offset = at;
        return 0;
    };
    Told sysfs{"always [madvise] never\n", 4096, false};
    FILE* f = fopencookie(&sysfs, "rb", calls);
    ASSERT_NE(f, nullptr);
    FileStore fs;
    EXPECT_EQ(fs.loadFile(f, 1), 1);
    EXPECT_EQ(linesOf(fs), (Lines{"always [madvise] never"}));
    EXPECT_EQ(fs.getSetting(FileStore::SettingFileSize), 23);

    Told broken{"", 4096, true};
    f = fopencookie(&broken, "rb", calls);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fs.loadFile(f, 1), FileStore::Failed);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 9805246);
    EXPECT_EQ(fs.getNumberOfLines(), 0);
}

TEST_F(FileStoreTest, DirectoryFailsWithoutCrashing)
{
    FileStore fs;
    EXPECT_EQ(fs.loadFile(dir.c_str(), "rb"), FileStore::Failed);
    EXPECT_GE(fs.getErrorStore().getNumber(), 9805241);
    EXPECT_LE(fs.getErrorStore().getNumber(), 9805247);
    EXPECT_EQ(fs.getNumberOfLines(), 0);
}

TEST_F(FileStoreTest, OpenFileLoadLeavesFileOpenUnlessAsked)
{
    std::string path = write("open.txt", "a\nb\n");
    FILE* f = std::fopen(path.c_str(), "rb");
    FileStore fs;
    EXPECT_EQ(fs.loadFile(f, 0), 1);
    EXPECT_EQ(linesOf(fs), (Lines{"a", "b"}));
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);  // still open
    std::fclose(f);
}

TEST_F(FileStoreTest, AddLineSplitsAndKeepsTheLastLineOpen)
{
    FileStore fs;
    EXPECT_EQ(fs.addLine("first\r\nsecond\n", 4), 0);
    EXPECT_EQ(fs.getSetting(2), 0);
    EXPECT_EQ(fs.addLine("third", 4), 0);
    EXPECT_EQ(fs.getSetting(2), 1);
    EXPECT_EQ(fs.addLine(" continued\nfourth\r", 1), 0);
    EXPECT_EQ(fs.addLine(" end\n", 0), 0);
    EXPECT_EQ(fs.addLine("", 0), 0);
    EXPECT_EQ(fs.addLine(static_cast<StrStore*>(nullptr), 0), 0);
    EXPECT_EQ(fs.addLine("\n", 0), 0);
    EXPECT_EQ(linesOf(fs), (Lines{"first", "second", "third continued", "fourth end", "", "", ""}));
}

TEST_F(FileStoreTest, AddLineTable)
{
    struct Case {
        const char* text;
        int flags;
        Lines expected;
        int open;
    } cases[] = {
        {"", 0, {""}, 0},
        {"", 4, {""}, 1},
        {"a\n", 4, {"a"}, 0},
        {"a", 4, {"a"}, 1},
        {"a\n\nb", 0, {"a", "", "b"}, 0},
        {"a\r\r\n", 0, {"a\r"}, 0},
        {"\r", 0, {""}, 0},
        {"&lt;b&gt; &amp;amp; &quot;", 2, {"<b> &amp; &quot;"}, 0},
        {"&lt;\n&gt;", 3, {"<", ">"}, 1},
    };
    for (const Case& c : cases) {
        FileStore fs;
        EXPECT_EQ(fs.addLine(c.text, c.flags), 0) << c.text;
        EXPECT_EQ(linesOf(fs), c.expected) << c.text;
        EXPECT_EQ(fs.getSetting(2), c.open) << c.text;
        // A text of known length, with more behind it that must not be read.
        const std::string longer = std::string(c.text) + "tail\n";
        FileStore known;
        EXPECT_EQ(known.addLine(longer.c_str(), static_cast<int>(std::strlen(c.text)), c.flags), 0) << c.text;
        EXPECT_EQ(linesOf(known), c.expected) << c.text;
        EXPECT_EQ(known.getSetting(2), c.open) << c.text;
    }
}

TEST_F(FileStoreTest, AddLineTakesOwnershipOfTheText)
{
    // Both texts belong to the store once added (the sanitizer build catches a leak or a
    // double delete here).
    FileStore fs;
    EXPECT_EQ(fs.addLine(new StrStore("x\ny"), 1), 0);
    EXPECT_EQ(fs.addLine(new StrStore("z"), 0), 0);
    EXPECT_EQ(fs.addLine(new StrStore("w"), 0), 0);
    EXPECT_EQ(linesOf(fs), (Lines{"x", "yz", "w"}));
}

TEST_F(FileStoreTest, ReadingLinesMovesTheCursorAndRecordsTheLastLine)
{
    FileStore fs;
    fill(fs, {"one", "two\tx\ty", "three"});
    EXPECT_STREQ(fs.getLineText(1), "two\tx\ty");
    EXPECT_EQ(fs.getLastLineNumber(), -1);
    EXPECT_EQ(fs.getLineText(3), nullptr);
    EXPECT_EQ(fs.getLineText(-1), nullptr);

    EXPECT_STREQ(fs.fetchLine(2), "three");
    EXPECT_EQ(fs.getLastLineNumber(), 3);
    EXPECT_STREQ(fs.getLastLineText(), "three");
    EXPECT_EQ(fs.getCurrentLine(1), 1);
    EXPECT_EQ(fs.getCurrentLine(0), -1);

    SpecificLocation where;
    EXPECT_STREQ(fs.getLine(1, &where), "two\tx\ty");
    EXPECT_EQ(where.getLine(), 2);
    EXPECT_EQ(where.getColumn(), -1);
    EXPECT_EQ(fs.getCurrentLine(1), 2);
    EXPECT_STREQ(fs.getLineNoTabs(1), "two x y");
    EXPECT_STREQ(fs.getLineText(1), "two\tx\ty");
    EXPECT_EQ(fs.getLineNoTabs(7), nullptr);
}

TEST_F(FileStoreTest, LastLineTextFollowsTheLineAsItGrows)
{
    FileStore fs;
    fs.addLine("a", 1);
    fs.fetchLine(0);
    fs.addLine(std::string(5000, 'b').c_str(), 0);
    ASSERT_NE(fs.getLastLineText(), nullptr);
    EXPECT_EQ(std::string(fs.getLastLineText()).size(), 5001u);
    fs.clear();
    EXPECT_EQ(fs.getLastLineText(), nullptr);
    EXPECT_EQ(fs.getLastLineNumber(), -1);
}

TEST_F(FileStoreTest, ManyLinesOfEveryLengthKeepTheirTexts)
{
    // Enough lines, short and long (one far longer than any block), to fill many blocks;
    // then the same once more after a clear, which reuses what it kept.
    FileStore fs;
    for (int round = 0; round < 2; ++round) {
        Lines expected;
        long long size = 0;
        for (int i = 0; i < 30000; ++i) {
            int length = (i * 37 + round) % 300;
            if (i % 5000 == 17) length = 3000 + i;
            if (i == 12345) length = 3000000;
            expected.push_back(std::string(static_cast<size_t>(length), static_cast<char>('a' + i % 26)));
            size += length + 1;
            ASSERT_EQ(fs.addLine(expected.back().c_str(), 0), 0);
        }
        EXPECT_EQ(linesOf(fs), expected);
        EXPECT_EQ(fs.getTextSize(0), size);
        fs.clear();
        EXPECT_EQ(fs.getNumberOfLines(), 0);
    }
}

TEST_F(FileStoreTest, ManyLinesAtOnceAreCutAtTheirLineEnds)
{
    // A text of many lines (several times the longest run the store copies at once, with
    // lines longer than a run, empty lines, CR LF and lone CRs) gives one line per piece, one
    // CR at its end dropped; it continues an open last line and may leave its own open.
    std::string text;
    Lines pieces;
    for (int i = 0; pieces.size() < 60000; ++i) {
        std::string piece(static_cast<size_t>((i * 53) % 180), static_cast<char>('a' + i % 26));
        if (i % 11 == 5 && !piece.empty()) piece[piece.size() / 2] = '\r';  // a CR inside stays
        if (i % 7 == 3) piece += '\r';                                      // a CR LF line end
        if (i == 9000) piece.assign((1u << 20) + 5, 'R');                   // longer than a run
        if (i == 20000) piece.assign((1u << 20) - 1, 'S');                  // a run of its own
        text += piece + "\n";
        pieces.push_back(piece);
    }
    text += "last\r\r";
    pieces.push_back("last\r\r");

    for (int flags = 0; flags <= 1; ++flags) {
        Lines expected{"open"};
        long long size = 5;
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::string line = pieces[i];
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (i == 0)
                expected[0] += line;
            else
                expected.push_back(line);
            size += static_cast<long long>(line.size()) + (i == 0 ? 0 : 1);
        }
        FileStore atOnce;
        ASSERT_EQ(atOnce.addLine("open", 1), 0);
        ASSERT_EQ(atOnce.addLine(text.c_str(), flags), 0);
        EXPECT_TRUE(linesOf(atOnce) == expected);
        EXPECT_TRUE(countedLinesOf(atOnce) == expected);
        EXPECT_EQ(atOnce.getTextSize(0), size);
        EXPECT_EQ(atOnce.getSetting(2), flags);
        // The lines cut in place grow and shrink as any other.
        ASSERT_EQ(atOnce.addLine("+", 0), 0);
        EXPECT_EQ(std::string(atOnce.getLineText(atOnce.getNumberOfLines() - 1)), flags ? "last\r+" : "+");
        atOnce.getLineText(5)[1] = '\0';
        ASSERT_EQ(atOnce.updateLineLengths(), 1);
        EXPECT_EQ(std::strlen(atOnce.getLineText(5)), 1u);
        EXPECT_EQ(std::string(atOnce.getLineText(6)), expected[6]);
    }

    // Many short texts of a few lines each, which share the blocks with each other.
    FileStore shared;
    Lines expected;
    long long size = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int k = 0; k < 1 + i % 5; ++k) {
            const std::string line(static_cast<size_t>((i * 7 + k * 13) % 40), static_cast<char>('A' + k));
            text += line + (k % 2 ? "\r\n" : "\n");
            expected.push_back(line);
            size += static_cast<long long>(line.size()) + 1;
        }
        ASSERT_EQ(shared.addLine(text.c_str(), 0), 0);
    }
    EXPECT_TRUE(linesOf(shared) == expected);
    EXPECT_TRUE(countedLinesOf(shared) == expected);
    EXPECT_EQ(shared.getTextSize(0), size);
}

TEST_F(FileStoreTest, OpenLineGrowsByAppendsWhateverLiesAroundIt)
{
    // A line kept open and continued many times grows in place, then moves out when its room
    // ends; a text appended to itself (the line's own text) stays whole through every move.
    FileStore fs;
    std::string expectedLong;
    Lines expected;
    for (int i = 0; i < 400; ++i) {
        std::string piece(static_cast<size_t>(i % 50 + 1), static_cast<char>('A' + i % 26));
        ASSERT_EQ(fs.addLine(piece.c_str(), 1), 0);
        expectedLong += piece;
        if (i % 100 == 99) {
            // Closing the line with its own text doubles it.
            const int last = fs.getNumberOfLines() - 1;
            ASSERT_EQ(fs.addLine(fs.getLineText(last), 0), 0);
            expectedLong += expectedLong;
            expected.push_back(expectedLong);
            expectedLong.clear();
            ASSERT_EQ(fs.addLine("between", 0), 0);
            expected.push_back("between");
        }
    }
    EXPECT_EQ(linesOf(fs), expected);

    // A grown line written into directly is measured anew.
    char* text = fs.getLineText(0);
    text[10] = '\0';
    EXPECT_EQ(fs.updateLineLengths(), 1);
    EXPECT_EQ(std::string(fs.getLineText(0)), expected[0].substr(0, 10));
    EXPECT_EQ(fs.addLine("tail", 1), 0);
    EXPECT_EQ(fs.addLine("+", 0), 0);
    EXPECT_STREQ(fs.getLineText(fs.getNumberOfLines() - 1), "tail+");
}

TEST_F(FileStoreTest, LineRoomIsWrittenInPlace)
{
    FileStore fs;
    ASSERT_EQ(fs.addLine("first", 0), 0);
    char* room = fs.addLineRoom(5);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room[5], '\0');
    std::memcpy(room, "hello", 5);
    room = fs.addLineRoom(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room[0], '\0');
    EXPECT_EQ(linesOf(fs), (Lines{"first", "hello", ""}));
    EXPECT_EQ(fs.getTextSize(0), 13);
    // An open last line takes no room: nothing is added.
    ASSERT_EQ(fs.addLine("open", 1), 0);
    EXPECT_EQ(fs.addLineRoom(3), nullptr);
    EXPECT_EQ(fs.addLineRoom(-1), nullptr);
    EXPECT_EQ(fs.getNumberOfLines(), 4);
    EXPECT_EQ(fs.addLine("+", 0), 0);
    EXPECT_STREQ(fs.getLineText(3), "open+");
}

TEST_F(FileStoreTest, ShortenedLinesKeepTheirRoom)
{
    // A line cut short by a direct write may be written up to its old length again; that
    // holds for every line, and an append afterwards starts at the new end.
    FileStore fs;
    Lines expected;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(fs.addLine(std::string(static_cast<size_t>(10 + i % 7), 'x').c_str(), 0), 0);
    for (int i = 0; i < 200; i += 3) fs.getLineText(i)[2] = '\0';
    ASSERT_EQ(fs.updateLineLengths(), 1);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(std::strlen(fs.getLineText(i)), i % 3 == 0 ? 2u : static_cast<size_t>(10 + i % 7)) << i;
    for (int i = 0; i < 200; i += 3) std::memset(fs.getLineText(i), 'y', static_cast<size_t>(10 + i % 7));
    ASSERT_EQ(fs.updateLineLengths(), 1);
    for (int i = 0; i < 200; i += 3)
        EXPECT_EQ(std::string(fs.getLineText(i)), std::string(static_cast<size_t>(10 + i % 7), 'y')) << i;
    EXPECT_EQ(fs.addLine("end", 1), 0);
    EXPECT_EQ(fs.addLine("+", 0), 0);
    fs.getLineText(200)[1] = '\0';
    ASSERT_EQ(fs.updateLineLengths(), 1);
    EXPECT_STREQ(fs.getLineText(200), "e");
    fs.getLineText(200)[1] = 'N';
    ASSERT_EQ(fs.updateLineLengths(), 1);
    EXPECT_STREQ(fs.getLineText(200), "eNd+");
}

TEST_F(FileStoreTest, VeryLongLinesAndAppendsPastThem)
{
    // Lines beyond what the compact form of a line holds (16 MB) are kept whole too.
    FileStore fs;
    const std::string longLine((1u << 24) + 3, 'L');
    ASSERT_EQ(fs.addLine(longLine.c_str(), static_cast<int>(longLine.size()), 0), 0);
    ASSERT_EQ(fs.addLine("short", 1), 0);
    const std::string piece((1u << 23) + 1, 'p');
    ASSERT_EQ(fs.addLine(piece.c_str(), static_cast<int>(piece.size()), 1), 0);
    ASSERT_EQ(fs.addLine(piece.c_str(), static_cast<int>(piece.size()), 0), 0);
    ASSERT_EQ(fs.getNumberOfLines(), 2);
    EXPECT_EQ(std::string(fs.getLineText(0)), longLine);
    EXPECT_EQ(std::string(fs.getLineText(1)), "short" + piece + piece);
    EXPECT_EQ(fs.getTextSize(0), static_cast<int>(longLine.size() + 5 + 2 * piece.size() + 2));
}

TEST_F(FileStoreTest, GetNextLineWalksToTheEnd)
{
    FileStore fs;
    fill(fs, {"a", "b"});
    int atEnd = -1;
    SpecificLocation where;
    EXPECT_STREQ(fs.getNextLine(&where, &atEnd), "a");
    EXPECT_EQ(atEnd, 0);
    EXPECT_EQ(where.getLine(), 1);
    EXPECT_STREQ(fs.getNextLine(&where, &atEnd), "b");
    EXPECT_EQ(atEnd, 1);
    EXPECT_EQ(where.getLine(), 2);
    EXPECT_EQ(where.getColumn(), -1);
    // The line handed out is the one last fetched, and the cursor stands on the next.
    EXPECT_EQ(fs.getLastLineNumber(), 2);
    EXPECT_STREQ(fs.getLastLineText(), "b");
    EXPECT_EQ(fs.getCursor().getLine(), 3);
    EXPECT_EQ(fs.getCursor().getColumn(), -1);
    EXPECT_EQ(fs.getNextLine(nullptr, &atEnd), nullptr);
    EXPECT_EQ(atEnd, 1);
    EXPECT_EQ(fs.getNextLine(), nullptr);
}

// The counted walk hands out what getNextLine does, with each line's stored length, and
// moves the cursor and the last fetched line the same way: long lines and lines shortened
// by a direct write (once their lengths are updated) included.
TEST_F(FileStoreTest, CountedNextLineWalksAsGetNextLine)
{
    const std::string longLine(70000, 'x');
    FileStore plain, counted;
    for (FileStore* fs : {&plain, &counted}) {
        fill(*fs, {"first", "", longLine, "shortened here"});
        fs->getLineText(3)[9] = '\0';
        fs->updateLineLengths();
    }
    for (int i = 0; i < 5; ++i) {
        SpecificLocation expected, got;
        char* text = plain.getNextLine(&expected);
        int length = -1;
        EXPECT_EQ(counted.getNextLineCounted(&got, &length), text ? counted.getLineText(i) : nullptr);
        EXPECT_EQ(length, text ? static_cast<int>(std::strlen(text)) : 0) << i;
        EXPECT_EQ(got.getLine(), expected.getLine());
        EXPECT_EQ(got.getColumn(), expected.getColumn());
        EXPECT_EQ(got.getSecondLine(), expected.getSecondLine());
        EXPECT_EQ(counted.getCursor().getLine(), plain.getCursor().getLine());
        EXPECT_EQ(counted.getLastLineNumber(), plain.getLastLineNumber());
    }
}

TEST_F(FileStoreTest, TextSizeAndLineLengths)
{
    FileStore fs;
    fill(fs, {"a", "bb", "ccc"});
    EXPECT_EQ(fs.getTextSize(0), 9);
    EXPECT_EQ(fs.getTextSize(1), 10);
    fs.getLineText(2)[1] = '\0';
    EXPECT_EQ(fs.getTextSize(0), 9);
    EXPECT_EQ(fs.updateLineLengths(), 1);
    EXPECT_EQ(fs.getTextSize(0), 7);
}

TEST_F(FileStoreTest, CursorCharacters)
{
    FileStore fs;
    fill(fs, {"ab  c", ""});
    EXPECT_EQ(fs.getCurrentChar(), 'a');
    EXPECT_EQ(fs.peekNextChar(0), 'b');
    EXPECT_EQ(fs.findCharOnLine('c', 1), 1);
    EXPECT_EQ(fs.findCharOnLine('a', 1), 0);  // only after the cursor character
    EXPECT_EQ(fs.findCharOnLine('c', 0), 0);

    StrStoreEx out;
    fs.getNextToken(&out);  // "ab": the cursor is on the blank after it
    EXPECT_EQ(fs.getCurrentChar(), ' ');
    EXPECT_EQ(fs.peekNextChar(0), ' ');
    EXPECT_EQ(fs.peekNextChar(1), 'c');
    fs.getNextToken(&out);  // "c": the cursor is at the end of the line
    EXPECT_EQ(fs.getCurrentChar(), 0);
    EXPECT_EQ(fs.peekNextChar(1), 0);
    EXPECT_EQ(fs.findCharOnLine('c', 1), 0);

    fs.getLine(5);
    EXPECT_EQ(fs.getCurrentChar(), 0);
    EXPECT_EQ(fs.peekNextChar(0), 0);
}

TEST_F(FileStoreTest, TokenReader)
{
    FileStore fs;
    fill(fs, {"name=\"a b\" x"});
    EXPECT_EQ(token(fs), "name");
    EXPECT_EQ(token(fs), "=");
    EXPECT_EQ(token(fs), "a b");
    EXPECT_EQ(fs.getCursor().getColumn(), 11);
    EXPECT_EQ(fs.getCurrentChar(), ' ');
    EXPECT_EQ(token(fs), "x");
    EXPECT_EQ(token(fs), "");
    EXPECT_EQ(fs.getCurrentLine(1), 1);
    EXPECT_EQ(token(fs), "");

    fill(fs, {"  <a href='x", "  y'/>", "", "  <b-2.x>"});
    const char* expected[] = {"<", "a", "href", "=", "x   y", "/", ">", "<", "b-2", ".x", ">", ""};
    for (const char* e : expected) EXPECT_EQ(token(fs), e);
}

TEST_F(FileStoreTest, UnclosedQuoteTakesTheRestOfTheText)
{
    FileStore fs;
    fill(fs, {"\"abc", "def"});
    EXPECT_EQ(token(fs), "abc def");
    EXPECT_EQ(fs.getCurrentLine(1), 2);
    EXPECT_EQ(fs.getCurrentChar(), 0);
    EXPECT_EQ(token(fs), "");

    StrStoreEx* none = nullptr;
    EXPECT_EQ(fs.getNextToken(none), 0);
}

TEST_F(FileStoreTest, ReadToChar)
{
    FileStore fs;
    fill(fs, {"key: value: more"});
    StrStoreEx out;
    EXPECT_EQ(fs.readToChar(nullptr, ':', 1), -1);
    EXPECT_EQ(fs.readToChar(&out, ':', 0), 0);
    EXPECT_EQ(fs.readToChar(&out, ':', 1), 1);
    EXPECT_STREQ(out.getString(), "key");
    EXPECT_EQ(fs.getCurrentChar(), ':');
    // The cursor character itself is not searched: the next ':' is found.
    EXPECT_EQ(fs.readToChar(&out, ':', 1), 1);
    EXPECT_STREQ(out.getString(), ": value");
    EXPECT_EQ(fs.readToChar(&out, ':', 1), 0);
    EXPECT_STREQ(out.getString(), "");
    // A failed search leaves the column unset.
    EXPECT_EQ(fs.getCurrentChar(), 'k');
}

TEST_F(FileStoreTest, CopyUntilCharAcrossLines)
{
    FileStore fs;
    fill(fs, {"<a>", "line &amp; one", "two", "<end"});
    StrStoreEx tok;
    fs.getNextToken(&tok);
    fs.getNextToken(&tok);
    fs.getNextToken(&tok);  // the cursor stands just behind "<a>"
    FileStore target;
    target.addLine("old", 0);
    EXPECT_EQ(fs.copyUntilChar(&target, '<', 3), 0);
    EXPECT_EQ(linesOf(target), (Lines{"", "line & one", "two"}));
    EXPECT_EQ(target.getSetting(2), 0);
    EXPECT_EQ(fs.getCurrentLine(1), 4);
    EXPECT_EQ(fs.getCurrentChar(), '<');

    fill(fs, {"abc<d"});
    EXPECT_EQ(fs.copyUntilChar(&target, '<', 1), 0);
    EXPECT_EQ(linesOf(target), (Lines{"abc"}));
    EXPECT_EQ(target.getSetting(2), 1);
    EXPECT_EQ(fs.getCurrentChar(), '<');

    fill(fs, {"x &lt;", "y"});
    EXPECT_EQ(fs.copyUntilChar(&target, '#', 1), 0);
    EXPECT_EQ(linesOf(target), (Lines{"x &lt;", "y"}));
    EXPECT_EQ(fs.getCurrentChar(), 0);

    EXPECT_EQ(fs.copyUntilChar(nullptr, '<', 1), -1);
    EXPECT_EQ(fs.copyUntilChar(&fs, '<', 1), -1);
    EXPECT_EQ(fs.copyUntilChar(&target, '<', 0), 0);
    EXPECT_EQ(target.getNumberOfLines(), 2);
}

TEST_F(FileStoreTest, WriteAndSaveRoundTrip)
{
    FileStore fs;
    fill(fs, {"a", "", "b"});
    std::string path = pathOf("out.txt");
    EXPECT_EQ(fs.saveFile(path.c_str(), "\r\n"), 0);
    EXPECT_EQ(read(path), "a\r\n\r\nb\r\n");
    EXPECT_EQ(fs.saveFile(path.c_str(), "ab", "\n"), 0);
    EXPECT_EQ(read(path), "a\r\n\r\nb\r\na\n\nb\n");

    FileStore back;
    ASSERT_EQ(back.loadFile(path.c_str(), "rb"), 1);
    EXPECT_EQ(linesOf(back), (Lines{"a", "", "b", "a", "", "b"}));

    std::string missingDir = dir + "/no/such/file";
    EXPECT_EQ(fs.saveFile(missingDir.c_str(), "\n"), -1);
    EXPECT_EQ(fs.writeFile(nullptr, "\n"), -1);
}

TEST_F(FileStoreTest, WriteFailureIsReported)
{
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    setvbuf(full, nullptr, _IONBF, 0);
    FileStore fs;
    fill(fs, {"a"});
    EXPECT_EQ(fs.writeFile(full, "\n"), -1);
    std::fclose(full);
    EXPECT_EQ(fs.saveFile("/dev/full", "\n"), -1);
}

TEST_F(FileStoreTest, ClearResetsEverything)
{
    std::string path = write("c.txt", "a\nb");
    FileStore fs;
    fs.loadFile(path.c_str(), "rb");
    fs.getLine(1);
    fs.addLine("x", 1);
    fs.getErrorStore().setError(1, "x");
    EXPECT_EQ(fs.clear(), 1);
    EXPECT_EQ(fs.getNumberOfLines(), 0);
    EXPECT_EQ(fs.getSetting(0), -1);
    EXPECT_EQ(fs.getSetting(1), -1);
    EXPECT_EQ(fs.getSetting(2), 0);
    EXPECT_EQ(fs.getErrorStore().getNumber(), 0);
    EXPECT_STREQ(fs.getFileName().getString(), "");
    EXPECT_EQ(fs.getCursor().getLine(), 1);
    EXPECT_EQ(fs.getCursor().getSecondLine(), 1);
    EXPECT_EQ(fs.getCursor().getColumn(), -1);
}

namespace {

// Reads every byte of the aligned blocks of sixteen that a line's characters and terminator
// touch, as the tokenizer's block scan does: under the address sanitizer a buffer not padded
// for it fails here.
unsigned touchScanBlocks(const char* text, int length)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(text) & ~uintptr_t{15};
    const uintptr_t last = (reinterpret_cast<uintptr_t>(text + length) | 15) + 1;
    unsigned sum = 0;
    for (uintptr_t at = first; at < last; ++at)
        sum += static_cast<unsigned char>(*reinterpret_cast<const volatile char*>(at));
    return sum;
}

TEST(FileStoreScanPadding, EveryLineLiesInBlocksOfSixteenItsBufferHolds)
{
    FileStore store;
    std::vector<std::string> lines;
    // Lines of every short length filling several blocks, lines of their own, and lines that
    // grow (in their block, onto the heap, and on the heap).
    for (int round = 0; round < 40; ++round)
        for (int length = 0; length < 70; ++length)
            lines.push_back(std::string(static_cast<size_t>(length), static_cast<char>('a' + length % 26)));
    lines.push_back(std::string(5000, 'x'));
    lines.push_back(std::string(70000, 'y'));
    for (const std::string& line : lines)
        ASSERT_GE(store.addLine(line.c_str(), static_cast<int>(line.size()), 0), 0);
    // A line left open grows with every piece added to it.
    ASSERT_GE(store.addLine("g", 1, 1), 0);
    std::string expected = "g";
    for (int step = 1; step < 400; step *= 3) {
        const std::string more(static_cast<size_t>(step), 'z');
        ASSERT_GE(store.addLine(more.c_str(), step, step * 3 < 400 ? 1 : 0), 0);
        expected += more;
    }
    lines.push_back(expected);
    ASSERT_EQ(store.getNumberOfLines(), static_cast<int>(lines.size()));
    for (int i = 0; i < store.getNumberOfLines(); ++i) {
        const char* text = store.getLineText(i);
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(std::string(text), lines[static_cast<size_t>(i)]) << i;
        touchScanBlocks(text, static_cast<int>(lines[static_cast<size_t>(i)].size()));
    }
}

}  // namespace
