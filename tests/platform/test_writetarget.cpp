// Where a write to a name goes: the person's own links are followed, another user's never
// without the person's word, and a made-up name never through another user's link.
#include "platform/writetarget.h"

#include "tests/foreign_links.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

using namespace qor::platform;

namespace {

struct LinkCase {
    const char* what;
    bool link, foreign, dangling;
    // Where a typed name is written unasked ("" refused), and where a made-up name is
    // ("name" the name itself, "person" the person's file, "new" a new file in the home).
    const char* typedTo;
    const char* derivedTo;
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

TEST_P(WriteTargetTable, FollowsOnlyThePersonsLinks)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const LinkCase& c = GetParam();
    const std::string name = lay(fl, c.what);
    ASSERT_FALSE(name.empty());
    const std::string fresh = fl.home() + "/new-autostart.desktop";
    auto place = [&](const std::string& where) {
        if (where == "name") return name;
        if (where == "person") return fl.personFile();
        if (where == "new") return fresh;
        return std::string();
    };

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

    bool replace = true;
    std::string why;
    EXPECT_EQ(typedWriteName(name, &replace, &why), place(c.typedTo));
    EXPECT_FALSE(replace);
    EXPECT_EQ(why.empty(), !c.foreign) << why;

    EXPECT_EQ(derivedWriteName(name, &replace), place(c.derivedTo));
    EXPECT_EQ(replace, c.foreign);
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_FALSE(ForeignLinks::exists(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Names, WriteTargetTable,
    ::testing::Values(LinkCase{"plain", false, false, false, "name", "name"},
                      LinkCase{"missing", false, false, false, "name", "name"},
                      LinkCase{"own link", true, false, false, "person", "person"},
                      LinkCase{"own dangling link", true, false, true, "new", "new"},
                      LinkCase{"other's link", true, true, false, "", "name"},
                      LinkCase{"other's dangling link", true, true, true, "", "name"},
                      LinkCase{"own link to other's link", true, true, false, "", "name"}),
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
    bool replace = false;
    std::string why;
    EXPECT_EQ(typedWriteName(name, &replace, &why), name);
    EXPECT_TRUE(replace);
    EXPECT_EQ(typedWriteName(name, &replace, &why), "") << "used up";

    agreeToReplaceLink(inspectWriteTarget(name));
    // Planted again, to the same place, after the question.
    fl.plant("spare", fl.personFile());
    ASSERT_EQ(::rename((fl.shared() + "/spare").c_str(), name.c_str()), 0);
    EXPECT_EQ(typedWriteName(name, &replace, &why), "");
    EXPECT_FALSE(replace);
    EXPECT_TRUE(fl.personFileKept());
}

// The link goes and an empty file of the person's takes the name; the file it named is not
// touched, and a name taken again meanwhile is never opened through.
TEST(WriteTarget, ReplacingTheLinkLeavesItsTargetAlone)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    for (const std::string& target : {fl.personFile(), fl.home() + "/new-autostart.desktop"}) {
        const std::string name = fl.plant("page.pdf", target);
        ASSERT_TRUE(replaceLinkWithNewFile(name, 0644));
        EXPECT_TRUE(ForeignLinks::isRegular(name));
        EXPECT_EQ(ForeignLinks::read(name), "");
        struct stat st;
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/new-autostart.desktop"));
    }
}

// In a sticky folder another user's link cannot be removed: the name is refused, not followed.
TEST(WriteTarget, StickyFolderRefusesTheName)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_EQ(::chmod(fl.shared().c_str(), 01777), 0);
    const std::string name = fl.plant("page.pdf", fl.personFile());
    // The superuser may remove anything: the person here is an ordinary user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(1) != 0) _exit(3);  // "daemon": neither owner
        const bool replaced = replaceLinkWithNewFile(name, 0644);
        _exit(replaced ? 1 : (errno == EPERM || errno == EACCES) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ForeignLinks::isLink(name));
    EXPECT_TRUE(fl.personFileKept());
}

}  // namespace
