// Tests of INI files and registry INI files.
#include "platform/classes/classes.h"
#include "platform/registry.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

namespace {

// Checks the INI classes against text files in the temporary directory and the registry class
// against a registry key. The file tests build a path with tmp, put exact bytes there with
// writeFile or let the class create the file, then compare what the typed readers return or what
// readFile finds. File names are fixed, so two runs sharing one directory would overwrite each
// other's files. The registry test uses the same calls, with subkeys in the place of sections.
std::string tmp(const std::string& name)
{
    return std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + name;
}

TEST(IniFile, ReadsSectionsKeysAndTypedValues)
{
    std::string path = tmp("read.ini");
    // The input mixes CRLF and bare LF line ends and puts blanks around the first equals sign, so
    // "Name = Qor " has to come back trimmed as "Qor".
    writeFile(path,
              "; head comment\r\n[Main]\r\nName = Qor "
              "\r\nCount=$10\r\nFlag=1\r\nBad=x\r\n\r\n[main2]\nRatio=2.5\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("MAIN", "name", "d"), "Qor");
    // A leading $ marks hexadecimal, so $10 reads as 16.
    EXPECT_EQ(ini.ReadInteger("Main", "Count", 0), 16);
    // "x" is no integer, and the reader answers with the caller's default instead of throwing.
    EXPECT_EQ(ini.ReadInteger("Main", "Bad", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
    EXPECT_EQ(ini.ReadFloat("main2", "Ratio", 0), 2.5);
    EXPECT_EQ(ini.ReadString("None", "x", "default"), "default");
    TStringList s;
    ini.ReadSection("Main", &s);
    EXPECT_EQ(s.CommaText(), "Name,Count,Flag,Bad");
    // The list still holds the key names of Main; the call has to replace them, not append to
    // them.
    ini.ReadSections(&s);
    EXPECT_EQ(s.CommaText(), ",Main,main2");  // the comment before any section
    EXPECT_TRUE(ini.ValueExists("Main", "FLAG"));
    EXPECT_FALSE(ini.SectionExists("Other"));
}

TEST(IniFile, WritesThroughAndKeepsOtherLines)
{
    std::string path = tmp("write.ini");
    writeFile(path, "[A]\r\nkeep=1\r\nplain line\r\n");
    {
        TIniFile ini(path);
        ini.WriteString("A", "keep", "2");
        ini.WriteInteger("B", "n", -5);
        ini.WriteBool("B", "b", true);
    }
    EXPECT_EQ(readFile(path), "[A]\r\nkeep=2\r\nplain line\r\n\r\n[B]\r\nn=-5\r\nb=1\r\n");
    TIniFile ini(path);
    ini.DeleteKey("B", "n");
    ini.EraseSection("A");
    // The file is read while ini is still open, so each deletion must reach the disk at once. The
    // blank line that stood between A and B goes with A.
    EXPECT_EQ(readFile(path), "[B]\r\nb=1\r\n");
    // A line break in a value or an equals sign in a key could not be read back as the same entry,
    // so both are refused.
    EXPECT_THROW(ini.WriteString("B", "k", "two\nlines"), EIniFileException);
    EXPECT_THROW(ini.WriteString("B", "a=b", "v"), EIniFileException);
}

TEST(IniFile, HexLinesOfASectionRoundTrip)
{
    std::string path = tmp("hex.ini");
    TMemIniFile ini(path);
    TStringList lines;
    lines.Add("0A0B0C0D");
    lines.Add("FF00");
    ini.WriteSectionLines("Obj", &lines);
    // The second object loads from the path, so the section must be flushed to disk before it is
    // constructed.
    ini.UpdateFile();
    TMemIniFile again(path);
    TStringList back;
    again.ReadSectionLines("Obj", &back);
    EXPECT_TRUE(back.Equals(&lines));

    TMemoryStream bytes;
    bytes.WriteBuffer("\x01\xAB", 2);
    // Writing left the position at the end; without the rewind there would be no bytes left to
    // store.
    bytes.SetPosition(0);
    ini.WriteBinaryStream("Bin", "Data", &bytes);
    EXPECT_EQ(ini.ReadString("Bin", "Data", ""), "01AB");
    TMemoryStream out;
    EXPECT_EQ(ini.ReadBinaryStream("Bin", "Data", &out), 2);
}

TEST(IniFile, UnreadableInputFailsWithTheIniException)
{
    std::string bin = tmp("binary.ini");
    // The explicit length of 7 keeps the zero byte; a plain literal would end at "[A]".
    writeFile(bin, std::string("[A]\0x=1", 7));
    EXPECT_THROW(TIniFile{bin}, EIniFileException);
    EXPECT_THROW(TIniFile{std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp")}, EIniFileException);
    TIniFile missing(tmp("does-not-exist.ini"));
    EXPECT_EQ(missing.ReadString("A", "x", "d"), "d");
    // Unbalanced brackets and stray lines are read as they come, never refused.
    std::string odd = tmp("odd.ini");
    writeFile(odd, "[Open\r\n=value\r\nkey=\r\n]]\r\n");
    TIniFile ini(odd);
    // A key that is present with nothing after the equals sign yields the empty string, not the
    // default.
    EXPECT_EQ(ini.ReadString("Open", "key", "d"), "");
}

TEST(RegIniFile, SectionsAreSubkeysAndKeysAreValues)
{
    qor::platform::registryReopen();
    TRegIniFile ini("Software\\QorClassesTest");
    ini.WriteString("Sect", "Text", "hello");
    ini.WriteInteger("Sect", "Num", 12);
    ini.WriteBool("Sect", "On", true);
    EXPECT_EQ(ini.ReadString("Sect", "Text", ""), "hello");
    EXPECT_EQ(ini.ReadInteger("Sect", "Num", 0), 12);
    EXPECT_TRUE(ini.ReadBool("Sect", "On", false));
    // The integer was stored as a number, yet a string read converts it to "12".
    EXPECT_EQ(ini.ReadString("Sect", "Num", ""), "12");
    EXPECT_EQ(ini.ReadInteger("Sect", "Missing", 3), 3);
    TStringList names;
    ini.ReadSection("Sect", &names);
    // Names come in the order they were written; sorting would put Num first.
    EXPECT_EQ(names.CommaText(), "Text,Num,On");
    EXPECT_TRUE(ini.SectionExists("Sect"));
    ini.DeleteKey("Sect", "Num");
    EXPECT_FALSE(ini.ValueExists("Sect", "Num"));
    ini.EraseSection("Sect");
    EXPECT_FALSE(ini.SectionExists("Sect"));
}

}  // namespace
