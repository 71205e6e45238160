// The desktop's application lists: which application is a type's default across the lists and
// caches of a private tree, and added associations written and taken out again with every other
// byte of the person's list left as it was.
#include "platform/mimeapps.h"

#include "../test_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using qor::platform::DefaultApplicationFor;
using qor::platform::MimeAppsFolders;
using qor::platform::WithAddedAssociation;
using qor::platform::WithoutAddedAssociation;

void makePath(const std::string& path)
{
    // Makes each folder that ends before a slash; the search starts at 1 to pass over the leading
    // one. For "/a/b/c" it makes "/a", then "/a/b", and leaves "c" to be written as the file. The
    // result of mkdir is ignored because folders made by an earlier call are met again.
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        ::mkdir(path.substr(0, at).c_str(), 0755);
}

void put(const std::string& path, const std::string& text)
{
    makePath(path);
    writeFile(path, text);
}

TEST(MimeApps, DefaultFollowsTheListsInOrderOfPrecedence)
{
    const std::string root = newTempFolder("mimeapps");
    // With an empty root the paths below would start at the system's own root folder, so the test
    // stops here.
    ASSERT_FALSE(root.empty());
    MimeAppsFolders f;
    // In both lists the folder that takes precedence comes first.
    f.configDirs = {root + "/config", root + "/etc"};
    f.dataDirs = {root + "/data", root + "/sys"};
    // This name is the prefix of the "xfce-mimeapps.list" that one case writes.
    f.desktops = {"xfce"};
    // The applications are installed in the second data folder only. The one in a subfolder is
    // known by an id with a dash in place of the slash: "kde/kate.desktop" is "kde-kate.desktop".
    // No "gone.desktop" is made, so wherever a list names it, the lookup has to go on to the next
    // id.
    for (const char* app : {"browser", "editor", "viewer", "kde/kate"})
        put(root + "/sys/applications/" + app + ".desktop", "[Desktop Entry]\n");
    const std::string cache = root + "/sys/applications/mimeinfo.cache";
    // The cache stays for all the cases and is the answer when no list has one: browser.desktop
    // for text/html, as gone.desktop is not installed, and viewer.desktop for text/css.
    put(cache,
        "[MIME Cache]\ntext/html=gone.desktop;browser.desktop;editor.desktop;\ntext/css=viewer.desktop;\n");

    struct Case {
        const char* what;
        std::string file;  // written before the lookup, removed after it
        std::string text;
        const char* type;
        const char* id;
        // True in the cases where the id comes from a [Default Applications] group, false where it
        // comes from an association, from the cache or from nowhere.
        bool chosen;
    };
    // In the removed association's case the cache offers gone, browser and editor for text/html:
    // the first is not installed, the second is taken out by the list, so editor.desktop is left.
    const Case cases[] = {
        {"the first installed of the cache", "", "", "text/html", "browser.desktop", false},
        {"a type nobody opens", "", "", "text/x-none", "", false},
        {"an added association before the cache", root + "/config/mimeapps.list",
         "[Added Associations]\ntext/html=editor.desktop;\n", "text/html", "editor.desktop", false},
        {"a removed association skips the cache's first", root + "/etc/mimeapps.list",
         "[Removed Associations]\ntext/html=browser.desktop;\n", "text/html", "editor.desktop", false},
        {"a default of a lower folder beats added ones of a higher", root + "/sys/applications/mimeapps.list",
         "[Default Applications]\ntext/css=kde-kate.desktop;\n", "text/css", "kde-kate.desktop", true},
        {"a default not installed is passed over", root + "/config/mimeapps.list",
         "[Default Applications]\ntext/css=gone.desktop;viewer.desktop\n", "text/css", "viewer.desktop",
         true},
        {"the desktop's own list first", root + "/config/xfce-mimeapps.list",
         "[Default Applications]\ntext/html=viewer.desktop;\n", "text/html", "viewer.desktop", true},
        {"keys of other groups do not count", root + "/config/mimeapps.list",
         "[Something]\ntext/html=viewer.desktop;\n", "text/html", "browser.desktop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty()) put(c.file, c.text);
        const auto found = DefaultApplicationFor(f, c.type);
        EXPECT_EQ(found.id, c.id);
        EXPECT_EQ(found.chosen, c.chosen);
        // Without this the list would still be there for the next case, which expects only the
        // cache and its own file.
        if (!c.file.empty()) std::remove(c.file.c_str());
    }
    EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(MimeApps, AddingTouchesOnlyTheTypesLine)
{
    // Two lines, both ending in CRLF, in a group that adding must not touch.
    const std::string other = "[Default Applications]\r\ntext/plain=gedit.desktop;\r\n";
    struct Case {
        const char* what;
        std::string before;
        // The id to stand in front of those already there; empty when there is none to put.
        const char* first;
        // Also used as input below, so a row fits only if its before text holds neither first nor
        // qor.desktop for text/html: otherwise taking them out would not give before again.
        std::string after;
    };
    // A new group is set off by a blank line, except in an empty list. Where the list had no final
    // line end, the added group has none either, and that is how removal can give back "# mine"
    // without one. In the row with a.desktop and b.desktop, the result is ff, a, b, qor: first
    // goes in front, qor.desktop at the end, and the ids between keep their order.
    const Case cases[] = {
        {"no list yet", "", "", "[Added Associations]\ntext/html=qor.desktop;\n"},
        {"the default put in front", "", "ff.desktop",
         "[Added Associations]\ntext/html=ff.desktop;qor.desktop;\n"},
        {"a CRLF list, no final line end: the lines added end as the list's do", other + "# mine", "",
         other + "# mine\r\n\r\n[Added Associations]\r\ntext/html=qor.desktop;"},
        {"a CRLF list: a line of the type rewritten keeps its CRLF",
         "[Added Associations]\r\ntext/html=vim.desktop;\r\n", "",
         "[Added Associations]\r\ntext/html=vim.desktop;qor.desktop;\r\n"},
        {"a CRLF list: a line added to the group ends in CRLF",
         "[Added Associations]\r\ntext/css=vim.desktop;\r\n", "ff.desktop",
         "[Added Associations]\r\ntext/css=vim.desktop;\r\ntext/html=ff.desktop;qor.desktop;\r\n"},
        {"a CRLF list: a new group", other, "",
         other + "\r\n[Added Associations]\r\ntext/html=qor.desktop;\r\n"},
        {"a list of mixed line ends: the lines added end in LF",
         other + "[Added Associations]\ntext/css=a.desktop;\n", "",
         other + "[Added Associations]\ntext/css=a.desktop;\ntext/html=qor.desktop;\n"},
        {"a line of the type: after what is there", "[Added Associations]\ntext/html=a.desktop;b.desktop;\n",
         "ff.desktop", "[Added Associations]\ntext/html=ff.desktop;a.desktop;b.desktop;qor.desktop;\n"},
        {"the group without the type: at the end of the group, before the next",
         "[Added Associations]\ntext/css=a.desktop;\n\n[Removed Associations]\ntext/html=x.desktop;\n", "",
         "[Added Associations]\ntext/css=a.desktop;\ntext/html=qor.desktop;\n\n[Removed Associations]\n"
         "text/html=x.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WithAddedAssociation(c.before, "text/html", c.first, "qor.desktop"), c.after);
        // Again: nothing more to add, not a byte changes.
        EXPECT_EQ(WithAddedAssociation(c.after, "text/html", c.first, "qor.desktop"), c.after);
        // And taken out again, every byte as it was.
        EXPECT_EQ(WithoutAddedAssociation(WithoutAddedAssociation(c.after, "text/html", "qor.desktop"),
                                          "text/html", c.first),
                  c.before);
    }
}

TEST(MimeApps, RemovingTakesOutOnlyTheId)
{
    const std::string theirs = "[Default Applications]\ntext/html=ff.desktop;\n";
    struct Case {
        const char* what;
        std::string before;
        // Empty means every type: in the second row both the text/html and the text/css line go.
        const char* type;
        std::string after;
    };
    // A line goes once its last id is taken out, and the group goes with its last line, together
    // with the blank line that parted it from its neighbour, whether that neighbour stands before
    // or after. With a, qor and b on the line, only qor.desktop is cut and the line stays. In the
    // last row the same id stands under [Default Applications] and is kept.
    const Case cases[] = {
        {"a group of ours alone: nothing left", "[Added Associations]\ntext/html=qor.desktop;\n", "", ""},
        {"our group after theirs",
         theirs + "\n[Added Associations]\ntext/html=qor.desktop;\ntext/css=qor.desktop;\n", "", theirs},
        {"other ids stay", "[Added Associations]\ntext/html=a.desktop;qor.desktop;b.desktop;\n", "",
         "[Added Associations]\ntext/html=a.desktop;b.desktop;\n"},
        {"only the type named", "[Added Associations]\ntext/html=qor.desktop;\ntext/css=qor.desktop;\n",
         "text/css", "[Added Associations]\ntext/html=qor.desktop;\n"},
        {"an emptied group before another goes, the other stays",
         "[Added Associations]\ntext/html=qor.desktop;\n\n" + theirs, "", theirs},
        {"not there: unchanged", theirs + "[Added Associations]\ntext/html=a.desktop;", "",
         theirs + "[Added Associations]\ntext/html=a.desktop;"},
        {"other groups never", "[Default Applications]\ntext/html=qor.desktop;\n", "",
         "[Default Applications]\ntext/html=qor.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WithoutAddedAssociation(c.before, c.type, "qor.desktop"), c.after);
    }
}

}  // namespace
