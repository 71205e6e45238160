// The class library's files by name (file streams, INI files) and the small-file reader go
// through the door: another user's link at the name or on the way leads no read or write to the
// person's file, and the refusal names it; the person's own link is followed as ever.
#include "platform/classes/classes.h"
#include "platform/smallfile.h"

#include "tests/foreign_links.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One road by name: what it read ("" when nothing), or the words it threw.
struct Outcome {
    std::string text;
    std::string refusal;
};

Outcome attempt(const std::function<std::string()>& road)
{
    try {
        return {road(), std::string()};
    } catch (const Exception& e) {
        return {std::string(), e.Message};
    }
}

std::string streamText(const std::string& name)
{
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    std::string text(size_t(f.Size()), '\0');
    if (!text.empty()) f.ReadBuffer(text.data(), int64_t(text.size()));
    return text;
}

struct Road {
    const char* what;
    std::function<std::string(const std::string&)> run;
};

const Road Roads[] = {
    {"small file",
     [](const std::string& n) {
         const qor::platform::SmallFile file = qor::platform::readSmallFile(n, 1 << 20);
         if (!file.ok) throw Exception(file.reason);
         return file.text;
     }},
    {"file stream read", streamText},
    {"memory stream load",
     [](const std::string& n) {
         TMemoryStream m;
         m.LoadFromFile(n);
         return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
     }},
    {"file stream create",
     [](const std::string& n) {
         TFileStream f(n, fmCreate);
         f.WriteBuffer("new\n", 4);
         return std::string();
     }},
    {"INI file load",
     [](const std::string& n) {
         TMemIniFile ini(n);
         TStringList lines;
         ini.GetStrings(&lines);
         return lines.GetTextStr();
     }},
};

TEST(DoorRoads, AnotherUsersLinkLeadsNoReadOrWriteToThePersonsFile)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    // The person's file at the name (a link of the other user's) and behind a folder on the way
    // (a link of the other user's to the person's home).
    ForeignLinks::put(fl.home() + "/page.txt", ForeignLinks::PersonText);
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    const std::string atName = fl.plant("page.txt", fl.personFile());
    ASSERT_FALSE(atName.empty());
    for (const std::string& name : {atName, fl.shared() + "/site/page.txt"})
        for (const Road& road : Roads) {
            SCOPED_TRACE(std::string(road.what) + " " + name);
            const Outcome out = attempt([&] { return road.run(name); });
            EXPECT_EQ(out.text.find("person's own"), std::string::npos) << out.text;
            EXPECT_NE(out.refusal.find("of user nobody"), std::string::npos) << out.refusal;
            EXPECT_TRUE(fl.personFileKept());
            EXPECT_EQ(ForeignLinks::read(fl.home() + "/page.txt"), ForeignLinks::PersonText);
        }
}

TEST(DoorRoads, ThePersonsOwnLinkIsFollowed)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string mine = fl.plant("mine.txt", fl.personFile(), false);
    ASSERT_FALSE(mine.empty());
    for (const Road& road : Roads) {
        if (std::string(road.what) == "file stream create") continue;
        SCOPED_TRACE(road.what);
        const Outcome out = attempt([&] { return road.run(mine); });
        EXPECT_EQ(out.refusal, "");
        EXPECT_NE(out.text.find("the person's own file"), std::string::npos) << out.text;
    }
    // A write through the person's own link writes the file it names, and the link stays.
    attempt([&] { return Roads[3].run(mine); });
    EXPECT_EQ(ForeignLinks::read(fl.personFile()), "new\n");
    EXPECT_TRUE(ForeignLinks::isLink(mine));
}

// An INI file saved over another user's link at its name: the link is replaced by a file of the
// person's own, as every whole write through the door does; the file it led to is untouched.
TEST(DoorRoads, IniFileSavedOverAnotherUsersLinkTakesItsPlace)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string name = fl.plant("settings.ini", fl.personFile());
    ASSERT_FALSE(name.empty());
    TMemIniFile ini("");
    ini.Rename(name, false);
    ini.WriteString("Main", "Key", "value");
    ini.UpdateFile();
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_TRUE(ForeignLinks::isRegular(name));
    EXPECT_EQ(ForeignLinks::read(name), "[Main]\r\nKey=value\r\n");
}

}  // namespace
