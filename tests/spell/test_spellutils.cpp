// Tests of the spell checker's utilities: replacing, hashing, edit distance and code pages.
#include "foreign_links.h"
#include "spell/codepage.h"
#include "spell/spellutils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace qor::spell;

// Covers the spell checker's small helpers: macro expansion, primes, word hashing, edit distance,
// number recognition, code pages, the event list and the file probes. Each test builds its own
// input and compares exact results. Text outside ASCII is mostly written as hex escapes, so the
// bytes compared do not depend on this source's own encoding. The last two tests work on real
// folders and links, and look at the disk itself as well as at the helper's answer.
TEST(SpellUtils, ReplaceStringReplacesTheFirstOccurrenceOnly)
{
    EXPECT_EQ(ReplaceString("%AppDir%", "/opt", "%AppDir%/a:%AppDir%/b"), "/opt/a:%AppDir%/b");
    EXPECT_EQ(ReplaceString("x", "y", "abc"), "abc");
}

TEST(SpellUtils, ExpandBasicVarsExpandsEachMacroOnce)
{
    // The last argument overwrites an inherited value, so the expansion below is known whatever
    // the environment held.
    setenv("QOR_SPELL_TEST_VAR", "value", 1);
    const std::string appDir = ExpandBasicVars("%AppDir%");
    EXPECT_FALSE(appDir.empty());
    // Text after the macro brings its own slash, so a trailing one here would give a double slash
    // in the next check.
    EXPECT_NE(appDir.back(), '/');
    EXPECT_EQ(ExpandBasicVars("%AppDir%/x/%AppDir%"), appDir + "/x/%AppDir%");
    EXPECT_EQ(ExpandBasicVars("%AppData%"), GetSpecialFolder(CSIDL_APPDATA));
    // The name differs between machines, so these two checks only ask that it is neither empty nor
    // left unexpanded.
    EXPECT_NE(ExpandBasicVars("%UserName%"), "");
    EXPECT_NE(ExpandBasicVars("%UserName%"), "%UserName%");
    EXPECT_EQ(ExpandBasicVars("a%QOR_SPELL_TEST_VAR%b"), "avalueb");
    EXPECT_EQ(ExpandBasicVars("%QOR_NOT_SET_ANYWHERE%"), "%QOR_NOT_SET_ANYWHERE%");
}

TEST(SpellUtils, PrimeTable)
{
    EXPECT_EQ(GetNextPrime(0), 251u);
    // The answer is strictly greater than the argument: 251 gives 509, not 251 again.
    EXPECT_EQ(GetNextPrime(251), 509u);
    EXPECT_EQ(GetNextPrime(1073741789u), 2147483647u);
    // Past the last entry the answer stays at 2147483647. As a signed 32-bit number this argument
    // would be negative, so it has to be compared unsigned.
    EXPECT_EQ(GetNextPrime(4000000000u), 2147483647u);
}

TEST(SpellUtils, HashStaysInsideTheTableForAnyBytes)
{
    const int32_t sizes[] = {2, 3, 251, 509, 2147483647};
    std::string hostile;
    // Gives bytes 0x80 to 0xFF, which are negative where char is signed.
    for (int i = 0; i < 300; ++i) hostile += char(0x80 + i % 128);
    for (int32_t n : sizes) {
        for (const std::string& w :
             {std::string("a"), std::string("hello"), hostile, std::string(10000, '\xFF')}) {
            const int32_t h = HashString(w, n);
            // In C++ the remainder of a negative number is negative or zero, so a hash that
            // wrapped below zero would give an index before the table.
            EXPECT_GE(h, 0);
            EXPECT_LT(h, n);
        }
    }
    // The stored layout depends on these values: keep them stable.
    EXPECT_EQ(HashString("a", 251), 97);
    EXPECT_EQ(HashString("word", 251), HashString("word", 251));
    EXPECT_EQ(SecondaryHash(0), 1);
    EXPECT_EQ(SecondaryHash(97), 1);
    EXPECT_EQ(SecondaryHash(250), 57);
}

TEST(SpellUtils, EditDistance)
{
    // Swapping two neighbours costs one edit: "teh" to "the" is 1, where two plain substitutions
    // would make 2.
    struct Case {
        const char* a;
        const char* b;
        int d;
    } cases[] = {
        {"abcd", "abdc", 1}, {"abcd", "", 4},   {"", "xyz", 3},     {"kitten", "sitting", 3},
        {"same", "same", 0}, {"teh", "the", 1}, {"abc", "abcd", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetEditDistance(c.a, c.b), c.d) << c.a << " / " << c.b;
    // One substitution and 299 deletions make 300, more than a byte-sized counter could hold.
    EXPECT_EQ(GetEditDistance(std::string(300, 'a'), "b"), 300);
    EXPECT_EQ(GetEditDistance(std::string(10000, 'a'), std::string(10000, 'b')), 10000);
}

TEST(SpellUtils, OnlyPlainDecimalTextIsANumber)
{
    for (const char* yes : {"3.14", "42", "-1", "+0.5", "1e5", "2.5E-3", ".5", "5."})
        EXPECT_TRUE(IsDecimalNumber(yes)) << yes;
    // The C library's strtod takes "inf", "nan", "0x1A" and a leading space, so its success alone
    // cannot decide this. "1e" fails because an exponent needs digits.
    for (const char* no : {"inf", "nan", "INF", "NaN", "infinity", "0x1A", "0X1p3", "$FF", "1e", "abc1", "",
                           ".", "1.2.3", " 1", "1 "})
        EXPECT_FALSE(IsDecimalNumber(no)) << no;
}

TEST(SpellUtils, CodePagesRoundTrip)
{
    // "Größe" in Windows-1252, "Привет" in Windows-1251, "Łódź" in Windows-1250.
    EXPECT_EQ(fromUtf8("Gr\xC3\xB6\xC3\x9F"
                       "e",
                       CodePage::Cp1252),
              "Gr\xF6\xDF"
              "e");
    EXPECT_EQ(toUtf8("\xCF\xF0\xE8\xE2\xE5\xF2", CodePage::Cp1251),
              "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    // The letter d is written \x64 because a hex escape takes in every hex digit after it: "\xB3d"
    // would be one escape.
    EXPECT_EQ(fromUtf8("\xC5\x81\xC3\xB3\x64\xC5\xBA", CodePage::Cp1250), "\xA3\xF3\x64\x9F");
    bool lossless = true;
    // The three bytes E4 B8 AD are one character, so they become a single question mark.
    EXPECT_EQ(fromUtf8("a\xE4\xB8\xADz", CodePage::Cp1252, &lossless), "a?z");
    EXPECT_FALSE(lossless);
    fromUtf8("\xFF\xC3", CodePage::Cp1252, &lossless);
    EXPECT_FALSE(lossless);
    // Windows-1252 leaves a few bytes, such as 0x81, without a character. They too must survive
    // the round trip.
    for (int b = 0; b < 256; ++b) {
        std::string s(1, char(b));
        EXPECT_EQ(fromUtf8(toUtf8(s, CodePage::Cp1252), CodePage::Cp1252), s);
    }
    // 0xDF has no one-byte capital, so it stays as it is.
    EXPECT_EQ(upperCase("stra\xDF"
                        "e \xE9t\xE9 \x9A"),
              "STRA\xDF"
              "E \xC9T\xC9 \x8A");
    // 0xC0 and 0xE0 lie 0x20 apart, but 0x9F pairs with 0xFF, so adding a fixed offset would not
    // do.
    EXPECT_EQ(lowerCase("\xC0VOIR \x9F"), "\xE0voir \xFF");
}

namespace {
// Writes its id to a vector it does not own; order and id must be set before the first
// notification.
struct Listener : TObject {
    std::vector<int>* order;
    int id;
    void Hit(TObject*) { order->push_back(id); }
};
}  // namespace

TEST(SpellUtils, EventListNotifiesInOrderOfRegistrationOnce)
{
    std::vector<int> order;
    Listener a, b;
    a.order = b.order = &order;
    a.id = 1;
    b.id = 2;
    TEventList list;
    // The listener with id 2 goes first, so registration order can be told from order by id.
    list.Add(&b, TNotifyEvent(&b, &Listener::Hit));
    list.Add(&a, TNotifyEvent(&a, &Listener::Hit));
    list.Add(&b, TNotifyEvent(&b, &Listener::Hit));
    EXPECT_EQ(list.ReadCount(), 2);
    list.Notify(nullptr);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    list.Remove(&b);
    list.Notify(nullptr);
    // The vector was not cleared, so the second round only adds the 1 of the remaining listener.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
}

// The probe for a name that may be written makes nothing through a symbolic link, a dangling
// one included (it would make the file the link names, which may be another user's choice).
TEST(SpellUtils, TheWriteProbeNeverGoesThroughALink)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/probe.XXXXXX";
    // mkdtemp replaces the X's in place, so folder holds the real name from here on.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string plain = folder + "/new.adu", link = folder + "/link.adu", aim = folder + "/aim";
    EXPECT_TRUE(CanFileBeWritten(plain, true));
    EXPECT_NE(::access(plain.c_str(), F_OK), 0) << "the probe's file goes again";
    ASSERT_EQ(::symlink(aim.c_str(), link.c_str()), 0);
    EXPECT_FALSE(CanFileBeWritten(link, true));
    // An ordinary creating open follows a dangling link and would have made this file.
    EXPECT_NE(::access(aim.c_str(), F_OK), 0);
    struct stat st;
    // lstat looks at the link itself; access would follow it and report it missing.
    EXPECT_EQ(::lstat(link.c_str(), &st), 0) << "the link stays";
    ::unlink(link.c_str());
    ::rmdir(folder.c_str());
}

// The file helpers reach nothing through another user's link on the way (here to the person's
// private folder): nothing there is said to exist, and no folder or probe file is made there.
// Through the person's own link they work as before.
TEST(SpellUtils, TheFileHelpersStopAtAnotherUsersLinkOnTheWay)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_FALSE(fl.plant("theirs", fl.home()).empty());
    ASSERT_FALSE(fl.plant("mine", fl.home(), false).empty());
    for (const bool foreign : {true, false}) {
        SCOPED_TRACE(foreign ? "another user's link" : "the person's link");
        const std::string via = fl.shared() + (foreign ? "/theirs" : "/mine");
        // Each pass has its own folder name, so a folder made in one cannot satisfy the check of
        // the other.
        const std::string made = foreign ? "/made-through-theirs" : "/made-through-mine";
        EXPECT_EQ(FileExists(via + "/.profile"), !foreign);
        EXPECT_EQ(DirectoryExists(via), !foreign);
        ADForceDirectories(via + made + "/deeper");
        // Looks in the home folder directly, not through the link under test.
        EXPECT_EQ(ForeignLinks::exists(fl.home() + made + "/deeper"), !foreign);
        EXPECT_EQ(CanFileBeWritten(via + "/probe", true), !foreign);
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/probe"));
    }
    EXPECT_TRUE(fl.personFileKept());
}
