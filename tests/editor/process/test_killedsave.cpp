// The whole program `qor` killed while it saves a large page, at moments seen from outside as
// the files change (inotify), then started again: the page holds its old text or its new text,
// or the start's box names a file that brings one back, and answering it leaves the page whole.
// Never a mix that nobody is told of. Two kinds of save: in place (the page may be written, its
// folder may not) and the normal one (a temporary file renamed over the page).
//
// The program runs on the offscreen platform; a preloaded test library types, presses Ctrl+S
// and answers the boxes (drive_module.cpp).

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "drive.h"

namespace {

using namespace qorprocess;

// A page large enough that writing it takes a while, small enough for a busy machine.
const int PageLines = 250000;

// The moments a save is killed at, as the files show them.
enum class Moment {
    Never,            // the save runs to its end
    CopyMade,         // in place: the copy of the old text is made, empty
    CopyWritten,      // in place: the copy is written and closed
    RecordWritten,    // in place: the record is written and closed; the page is untouched
    DocumentStarted,  // in place: the page's first byte holds the new text (killed mid-write)
    DocumentWritten,  // in place: the first write to the page has returned
    TempMade,         // normal: the temporary file is made, empty
    TempWritten,      // normal: the first write to it has returned
    TempClosed,       // normal: it is closed, not yet renamed
    Renamed,          // normal: it has taken the page's name
};

// Watches the page's folder and the records' folder, and tells when a moment has come.
class Watch {
public:
    Watch(const std::string& pageFolder, const std::string& records, const std::string& pageName,
          char newFirstByte)
        : page_(pageName), pagePath_(pageFolder + "/" + pageName), newFirstByte_(newFirstByte)
    {
        fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        const uint32_t mask = IN_CREATE | IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;
        pageWatch_ = inotify_add_watch(fd_, pageFolder.c_str(), mask);
        recordsWatch_ = inotify_add_watch(fd_, records.c_str(), mask);
    }
    ~Watch() { close(fd_); }
    bool ok() const { return fd_ >= 0 && pageWatch_ >= 0 && recordsWatch_ >= 0; }

    // Waits for the moment; false when it did not come within `ms` or the program ended.
    bool waitFor(Moment moment, Process& program, int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 100);
            alignas(inotify_event) char buf[1 << 16];
            for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
                for (char* at = buf; at < buf + n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(at);
                    at += sizeof(inotify_event) + e->len;
                    if (e->len && seen(moment, e->wd, e->mask, e->name)) return true;
                }
            }
            if (program.exitCode(0) != -1) return false;
        }
        return false;
    }

private:
    bool seen(Moment moment, int wd, uint32_t mask, const std::string& name)
    {
        const bool inRecords = wd == recordsWatch_;
        const bool temp = !inRecords && name.find(".qor-save-") != std::string::npos;
        const bool page = !inRecords && name == page_;
        if (inRecords && (mask & IN_CLOSE_WRITE) && endsWith(name, ".record")) recordWritten_ = true;
        switch (moment) {
            case Moment::Never: return false;
            case Moment::CopyMade: return inRecords && (mask & IN_CREATE) && endsWith(name, ".old");
            case Moment::CopyWritten: return inRecords && (mask & IN_CLOSE_WRITE) && endsWith(name, ".old");
            case Moment::RecordWritten: return recordWritten_;
            case Moment::DocumentStarted: return recordWritten_ && page && (mask & IN_OPEN) && firstByteNew();
            case Moment::DocumentWritten: return recordWritten_ && page && (mask & IN_MODIFY);
            case Moment::TempMade: return temp && (mask & IN_CREATE);
            case Moment::TempWritten: return temp && (mask & IN_MODIFY);
            case Moment::TempClosed: return temp && (mask & IN_CLOSE_WRITE);
            case Moment::Renamed: return page && (mask & IN_MOVED_TO);
        }
        return false;
    }

    // Once the page is open for writing, its first byte turns new as soon as the program's
    // write has copied it: the rest is still being written then.
    bool firstByteNew() const
    {
        const int fd = open(pagePath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(StepMs);
        char first = 0;
        while (pread(fd, &first, 1, 0) == 1 && first != newFirstByte_ && Clock::now() < deadline) {}
        close(fd);
        return first == newFirstByte_;
    }

    std::string page_, pagePath_;
    char newFirstByte_;
    int fd_ = -1, pageWatch_ = -1, recordsWatch_ = -1;
    bool recordWritten_ = false;
};

struct Round {
    const char* what;
    bool inPlace;
    Moment moment;
};

// clang-format off
const Round Rounds[] = {
    {"in place, to its end",               true,  Moment::Never},
    {"in place, copy made",                true,  Moment::CopyMade},
    {"in place, copy written",             true,  Moment::CopyWritten},
    {"in place, record written",           true,  Moment::RecordWritten},
    {"in place, page being written",       true,  Moment::DocumentStarted},
    {"in place, page written",             true,  Moment::DocumentWritten},
    {"normal, to its end",                 false, Moment::Never},
    {"normal, temporary file made",        false, Moment::TempMade},
    {"normal, temporary file written",     false, Moment::TempWritten},
    {"normal, temporary file closed",      false, Moment::TempClosed},
    {"normal, renamed",                    false, Moment::Renamed},
};
// clang-format on

std::string largePage()
{
    std::string page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>Large</title>\n";
    page.reserve(size_t(PageLines) * 40);
    for (int i = 0; i < PageLines; ++i) page += "<p>Line " + std::to_string(i) + " of a large page.\n";
    return page;
}

TEST(KilledSave, ThePageKeepsATextOrTheNextStartNamesACopy)
{
    const bool root = geteuid() == 0;
    const std::string oldText = largePage(), newText = "x" + oldText;
    for (const Round& round : Rounds) {
        SCOPED_TRACE(round.what);
        Person person;
        const std::string folder = person.root + "/pages/" + (round.inPlace ? "locked" : "open");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string page = folder + "/large.html";
        writeFile(page, oldText);
        ASSERT_EQ(chmod(page.c_str(), 0644), 0);
        // The page may be written, its folder may not. Root passes every folder's mode unless
        // the program runs without that right.
        if (round.inPlace) {
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        const std::string records = person.root + "/data/qor/saves";
        ASSERT_EQ(system(("mkdir -p '" + records + "'").c_str()), 0);
        ASSERT_EQ(chmod(records.c_str(), 0700), 0);

        Watch watch(folder, records, "large.html", newText[0]);
        ASSERT_TRUE(watch.ok());
        const std::string firstLog = person.root + "/first.log";
        const Process::Rights rights = round.inPlace && root ? Process::NoFileOverride : Process::AllRights;
        Process first({page}, drivenEnvironment(person, page, firstLog, "x", "Cancel"), {}, rights);
        ASSERT_TRUE(first.started());
        if (round.moment == Moment::Never) {
            ASSERT_TRUE(waitForLog(firstLog, "saved", first, SlowStepMs)) << "exit " << first.exitCode(0);
        } else {
            const bool came = watch.waitFor(round.moment, first, SlowStepMs);
            kill(first.pid, SIGKILL);
            const int code = first.exitCode();
            if (code == 126) GTEST_SKIP() << "cannot run the program without the right to pass folder modes";
            ASSERT_TRUE(came) << "the moment never came (exit " << code << "); the program's log:\n"
                              << readFile(firstLog);
        }
        kill(first.pid, SIGKILL);
        first.exitCode();
        ASSERT_TRUE(logLines(firstLog, "box").empty()) << "the first start showed a box";

        const std::string afterKill = readFile(page);
        const bool whole = afterKill == oldText || afterKill == newText;
        if (round.moment == Moment::Never) {
            EXPECT_TRUE(afterKill == newText) << "the save did not finish";
        }

        // The next start: every box is answered Yes (put the text in place).
        const std::string secondLog = person.root + "/second.log";
        Process second({page}, drivenEnvironment(person, page, secondLog, "", "Yes"), {}, rights);
        ASSERT_TRUE(waitForLog(secondLog, "shown", second, SlowStepMs)) << "exit " << second.exitCode(0);
        kill(second.pid, SIGKILL);
        second.exitCode();

        const std::vector<std::string> boxes = logLines(secondLog, "box"),
                                       texts = logLines(secondLog, "text");
        bool asked = false;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].find("Save Did Not Finish") == std::string::npos) continue;
            asked = true;
            ASSERT_LT(i, texts.size());
            EXPECT_NE(texts[i].find(page), std::string::npos)
                << "the box does not name the page: " << texts[i];
            EXPECT_TRUE(texts[i].find(records + "/") != std::string::npos ||
                        texts[i].find(".qor-save-") != std::string::npos)
                << "the box names no copy: " << texts[i];
        }
        if (!whole) {
            EXPECT_TRUE(asked) << "a damaged page (" << afterKill.size() << " bytes) and no word of it";
        }

        const std::string final = readFile(page);
        EXPECT_TRUE(final == oldText || final == newText) << "the page holds " << final.size() << " bytes";
        // Nothing is left that holds no one's only text: no record, no copy of the old text; the
        // text a damaged page held is kept beside the copy.
        for (const std::string& name : namesIn(records)) {
            EXPECT_TRUE(endsWith(name, ".damaged")) << "left in the records' folder: " << name;
        }
        for (const std::string& name : namesIn(folder)) {
            EXPECT_EQ(name, "large.html") << "left beside the page";
        }
        chmod(folder.c_str(), 0755);
        std::printf("[ round ] %-32s after the kill: %-5s asked: %s\n", round.what,
                    afterKill == oldText   ? "old"
                    : afterKill == newText ? "new"
                                           : "mixed",
                    asked ? "yes" : "no");
    }
}

}  // namespace
