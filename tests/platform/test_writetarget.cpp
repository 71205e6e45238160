// What stands at a name: the person's own links and another user's told apart, in words that
// name the owner and where the link leads, and the person's word kept for the very link asked
// about.
#include "platform/writetarget.h"

#include "test_files.h"
#include "tests/foreign_links.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

using namespace qor::platform;

namespace {

struct LinkCase {
    const char* what;
    bool link, foreign, dangling;
};

class WriteTargetTable : public ::testing::TestWithParam<LinkCase> {};

// The planted name for a case, and what a write through its links would reach.
std::string lay(const ForeignLinks& fl, const std::string& what)
{
    const std::string fresh = fl.home() + "/new-autostart.desktop";
    if (what == "plain") {
        ForeignLinks::put(fl.shared() + "/page.html", "page\n");
        return fl.shared() + "/page.html";
    }
    if (what == "missing") return fl.shared() + "/nothing.html";
    if (what == "own link") return fl.plant("own.html", fl.personFile(), false);
    if (what == "own dangling link") return fl.plant("own-new.html", fresh, false);
    if (what == "other's link") return fl.plant("page.html.val", fl.personFile());
    if (what == "other's dangling link") return fl.plant("other.html.val", fresh);
    if (what == "own link to other's link") {
        fl.plant("theirs", fl.personFile());
        return fl.plant("mine", "theirs", false);
    }
    return std::string();
}

TEST_P(WriteTargetTable, TellsThePersonsLinksFromAnothers)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const LinkCase& c = GetParam();
    const std::string name = lay(fl, c.what);
    ASSERT_FALSE(name.empty());
    const std::string fresh = fl.home() + "/new-autostart.desktop";
    const WriteTarget t = inspectWriteTarget(name);
    EXPECT_EQ(t.link, c.link);
    EXPECT_EQ(t.foreign, c.foreign);
    EXPECT_EQ(t.dangling, c.dangling);
    if (c.foreign) {
        EXPECT_EQ(t.owner, fl.other());
        // The words name the owner and where the link leads.
        const std::string words = linkDescription(t);
        EXPECT_NE(words.find("of user " + userName(fl.other())), std::string::npos) << words;
        EXPECT_NE(words.find(c.dangling ? fresh : fl.personFile()), std::string::npos) << words;
    }

    EXPECT_TRUE(fl.personFileKept());
    EXPECT_FALSE(ForeignLinks::exists(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Names, WriteTargetTable,
    ::testing::Values(LinkCase{"plain", false, false, false},
                      LinkCase{"missing", false, false, false},
                      LinkCase{"own link", true, false, false},
                      LinkCase{"own dangling link", true, false, true},
                      LinkCase{"other's link", true, true, false},
                      LinkCase{"other's dangling link", true, true, true},
                      LinkCase{"own link to other's link", true, true, false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) {
        std::string n;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
        return n;
    });

// The person's word holds for the link they were asked about, once, and not for one put in
// its place meanwhile.
TEST(WriteTarget, AgreementHoldsForTheLinkAskedAboutOnce)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string name = fl.plant("page.pdf", fl.personFile());
    agreeToReplaceLink(inspectWriteTarget(name));
    EXPECT_TRUE(takeReplaceAgreement(inspectWriteTarget(name)));
    EXPECT_FALSE(takeReplaceAgreement(inspectWriteTarget(name))) << "used up";

    agreeToReplaceLink(inspectWriteTarget(name));
    // Planted again, to the same place, after the question.
    fl.plant("spare", fl.personFile());
    ASSERT_EQ(::rename((fl.shared() + "/spare").c_str(), name.c_str()), 0);
    EXPECT_FALSE(takeReplaceAgreement(inspectWriteTarget(name)));
    EXPECT_TRUE(fl.personFileKept());
}

// A link's target is the planter's text: the words quote it with its control characters
// escaped, so that a line feed in it cannot start a line of its own in a box.
TEST(WriteTarget, LinkWordsEscapeTheTargetsControls)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/linkwords-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string name = folder + "/page.pdf";
    ASSERT_EQ(::symlink("/home/ann/.pro\nfile\x1b[2J", name.c_str()), 0);
    const WriteTarget t = inspectWriteTarget(name);
    ASSERT_TRUE(t.link);
    const std::string words = linkDescription(t);
    EXPECT_EQ(words.find('\n'), std::string::npos) << words;
    EXPECT_EQ(words.find('\x1b'), std::string::npos) << words;
    EXPECT_NE(words.find("to \"/home/ann/.pro\\x0afile\\x1b[2J\""), std::string::npos) << words;
    ::unlink(name.c_str());
    ::rmdir(folder.c_str());
}

// A link whose target lies behind a folder the person may not search is not said to lead
// to nothing: the person cannot know, and a write through it would fail, not make a file.
TEST(WriteTarget, ATargetThePersonCannotReachIsNotCalledMissing)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string closed = fl.shared() + "/closed";
    ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
    ForeignLinks::put(closed + "/page.html", "page\n");
    ASSERT_EQ(::chown(closed.c_str(), fl.other(), fl.other()), 0);
    const std::string name = fl.plant("page.html", closed + "/page.html");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The person is root without the powers that pass folder modes.
        if (!dropFileOverride()) ::_exit(3);
        const WriteTarget t = inspectWriteTarget(name);
        const bool missing = linkDescription(t).find("does not exist") != std::string::npos;
        ::_exit(!t.link ? 4 : t.dangling ? 5 : missing ? 6 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this process may not give up its powers";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: not a link, 5: called dangling, 6: words say missing";
}

}  // namespace
