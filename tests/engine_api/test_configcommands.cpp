// Commands on a configuration: loading, resetting, choosing, cleaning and saving its tag
// database, its options in the registry (also as written when a configuration is first
// made), the options dialog, and the progress window requests.

#include <sqlite3.h>
#include <climits>
#include <functional>
#include <iterator>
#include <sys/stat.h>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine_api/configcommands.h"
#include "engine_api/enginewindows.h"
#include "engine_api/handletable.h"
#include "engine_api/optionswindowlock.h"
#include "engine_api/progress.h"
#include "engine_fixture.h"
#include "platform/namedlock.h"
#include "tools/cfgwriter/cfgwriter.h"

namespace {

using qor::platform::IDCANCEL;
using qor::platform::IDNO;
using qor::platform::IDYES;
using qor::platform::MB_ICONERROR;
using qor::platform::MB_ICONINFORMATION;
using qor::platform::MB_ICONQUESTION;
using qor::platform::MB_YESNO;
using qor::platform::MB_YESNOCANCEL;

const int Window = 42;
// The options sit in subkeys below this one, such as Validator, Tools and General, so tests append
// the subkey to it. The Version value is one level higher.
const char* const EngineKey = "\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Validator DLL";

// Gives access to state that the exported getters don't offer. The object still belongs to its
// handle, so the pointer must not be used once the handle is freed.
ConfigClass* configOf(int handle)
{
    return static_cast<ConfigClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeConfiguration));
}

// The process number keeps test programs that run at the same time off each other's files. Within
// one process the same name gives the same path again. No file is made here.
std::string tempFile(const std::string& name)
{
    return qor::platform::tempDir() + "/" + std::to_string(getpid()) + "-" + name;
}

// A small valid ".cfg" file with one user-defined tag name.
std::string writeConfigFile(const std::string& name)
{
    // The store is built in memory and then written out, so the loading tests need no file from
    // outside and know exactly what is in it.
    ErrorStore errors;
    CfgStore db(CompareAttributeIdOrder, &errors);
    CfgBuilder builder(db);
    builder.Begin();
    const int html = builder.AddCategory("HTML");
    // The last argument, 1, marks the name as user-defined. After a load HasUserDefinedTagNames
    // answers 1 because of it, which is how tests tell this file's content from the built-in
    // entries.
    builder.AddTagName("p", html, 1);
    builder.ActivateCategory(html);
    // This text comes back as configuration string 7001 after a load.
    builder.SetHeaderText(1, "Test configuration 1.0");
    builder.ExpandAll();
    const std::string path = tempFile(name);
    EXPECT_EQ(WriteCfgFile(db, path.c_str()), 1);
    // The store is a local object, so the current-store pointer is cleared before it goes away;
    // otherwise it could be left pointing at a dead object.
    SetCurrentCfgStore(nullptr);
    return path;
}

// The file exists and can be opened, but its content isn't a configuration. That separates the
// answer for refused content, -2, from the one for a missing file, -3.
std::string writeGarbageFile(const std::string& name)
{
    const std::string path = tempFile(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("this is no configuration", file);
    std::fclose(file);
    return path;
}

// The two negative answers tell a missing key (-999) from a missing value (-998), so a failed
// comparison shows at once which of them was absent.
int registryInteger(const std::string& key, const char* name)
{
    qor::platform::TRegistry registry;
    if (!registry.OpenKeyReadOnly(key)) return -999;
    if (!registry.ValueExists(name)) return -998;
    return registry.ReadInteger(name);
}

// A missing key and a missing value both give the marker text, which keeps them apart from a value
// stored as an empty string.
std::string registryText(const std::string& key, const char* name)
{
    qor::platform::TRegistry registry;
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return "<missing>";
    return registry.ReadString(name);
}

// Makes every later registry write fail, while reading goes on.
void refuseRegistryWrites(const std::string& file)
{
    {
        qor::platform::TRegistry registry;  // makes the store
        registry.OpenKey("\\Software", true);
    }
    // The store has to exist by now: sqlite3_open would make an empty database from a missing
    // file, and the triggers can't be created without the keys and vals tables.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Triggers are part of the database itself, so they go on working after this connection closes
    // and also hold for the engine's own connection. RAISE(ABORT) makes the statement fail.
    // Selects fire no triggers, which is why reading still works.
    const char* sql =
        "CREATE TRIGGER refuse_key BEFORE INSERT ON keys BEGIN SELECT RAISE(ABORT, 'no'); END;"
        "CREATE TRIGGER refuse_new BEFORE INSERT ON vals BEGIN SELECT RAISE(ABORT, 'no'); END;"
        "CREATE TRIGGER refuse_change BEFORE UPDATE ON vals BEGIN SELECT RAISE(ABORT, 'no'); END;";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

// Adds one configuration handle and a list of files to delete. The options dialog tests derive
// from it, so changes to its set-up reach them too.
class ConfigCommandTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        config = QorGetNewHandle(1);
    }
    void TearDown() override
    {
        // The result of each removal is ignored, so a file that a test has already deleted does no
        // harm. ASSERT checks leave a test early, and the files still go because this runs in
        // TearDown.
        for (const std::string& file : files) std::remove(file.c_str());
        EngineTest::TearDown();
    }
    // Hands the path straight back, so a call that writes a file can be wrapped in it and the file
    // is noted for removal in the same expression.
    std::string keep(const std::string& file)
    {
        files.push_back(file);
        return file;
    }
    // Asks the configuration anew on each call, so the answer follows a store that was replaced in
    // between, as CreateCfgStore does in the cleaning test.
    CfgStore* database() { return configOf(config)->GetCfgStore(); }

    int config = -1;
    std::vector<std::string> files;
};

// The same command ends in three ways: -3 for a file that isn't there, -2 for one whose content is
// refused, and the handle itself on success. Success therefore can't be tested by comparing with
// zero.
TEST_F(ConfigCommandTest, LoadingTheDefaultFile)
{
    QorSetString(config, 7000, "/nonexistent-qor-folder/none.cfg");
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 1), -3);
    EXPECT_TRUE(boxes().empty());
    // 0x201 is 0x200 | 1: the 1 loads and the 0x200 asks for a box about the outcome. The call
    // above with 1 alone failed in silence.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x201), -3);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Loading Configuration File");
    EXPECT_EQ(boxes()[0].text, "An error occurred loading the configuration.");
    EXPECT_EQ(boxes()[0].flags, MB_ICONERROR);
    // The owner shows that the window passed to the command reaches the box; 42 is just a number
    // that is easy to recognise.
    EXPECT_EQ(boxes()[0].owner, static_cast<uint32_t>(Window));

    ui.clear();
    const std::string garbage = keep(writeGarbageFile("garbage.cfg"));
    QorSetString(config, 7000, garbage.c_str());
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 1), -2);
    EXPECT_EQ(GetCurrentConfig(), configOf(config));  // a failed load leaves it current
    // The caller reports a refused file: no box of the engine's own, and one box with 0x200.
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x201), -2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Loading Configuration File");
    ui.clear();

    QorSetString(config, 7000, keep(writeConfigFile("good.cfg")).c_str());
    // 0x200 reports success as well as failure, now with the information icon.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x201), config);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Success");
    EXPECT_EQ(boxes()[0].text, "The configuration was loaded successfully.");
    EXPECT_EQ(boxes()[0].flags, MB_ICONINFORMATION);
    EXPECT_STREQ(QorGetString(config, 7001), "Test configuration 1.0");
    EXPECT_EQ(database()->IsLoaded(), 1);
    EXPECT_EQ(database()->HasUserDefinedTagNames(), 1);
    EXPECT_EQ(QorGetIntegerEZ(config, 4005), 1);
    EXPECT_STREQ(QorGetString2(config, 11000, 0), "Normal");

    // The alternate file is loaded with 0x2000, which wins over 1.
    QorSetString(config, 7000, "/nonexistent-qor-folder/none.cfg");
    QorSetString(config, 7010, keep(writeConfigFile("alternate.cfg")).c_str());
    // The default name points at a missing file again, which would answer -3. Getting the handle
    // back therefore shows that the alternate file was the one read.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x2001), config);
}

// Follows one database through being loaded, left alone, reset to the built-in entries, emptied
// and filled again. Each step relies on the state left by the one before.
TEST_F(ConfigCommandTest, ResettingNeedsTheConfirmingFlag)
{
    QorSetString(config, 7000, keep(writeConfigFile("reset.cfg")).c_str());
    ASSERT_EQ(QorHTMLConfiguration(0, config, 1), config);
    // Kept to show that the unconfirmed commands below leave the tag names as they are.
    const int tags = database()->GetCount(CfgTableTagNames);

    // 2 or 4 alone only make the configuration current.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 2), config);
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 4), config);
    EXPECT_EQ(database()->GetCount(CfgTableTagNames), tags);
    EXPECT_EQ(GetCurrentConfig(), configOf(config));
    EXPECT_EQ(GetCurrentWindow(), Window);
    EXPECT_TRUE(boxes().empty());

    // 12 is 8 | 4. The 8 confirms, and 4 asks for the built-in entries, so the loaded tag is gone
    // while the value table isn't empty.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 12), config);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Configuration Reset");
    EXPECT_EQ(boxes()[0].text, "The configuration has been reset.");
    EXPECT_EQ(boxes()[0].flags, MB_ICONINFORMATION);
    EXPECT_EQ(boxes()[0].owner, static_cast<uint32_t>(Window));
    EXPECT_EQ(database()->HasUserDefinedTagNames(), 0);
    EXPECT_GT(database()->GetCount(CfgTableValues), 0);  // the built-in entries
    // A reset database counts as not loaded, although it has content again.
    EXPECT_EQ(database()->IsLoaded(), 0);

    ui.clear();
    // 0x400A is 0x4000 | 8 | 2. With 2 instead of 4 even the built-in entries go, and 0x4000 keeps
    // the box away.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x400A), config);  // empty, no box
    EXPECT_EQ(database()->GetCount(CfgTableValues), 0);
    EXPECT_EQ(database()->GetCount(CfgTableTagNames), 0);
    // 0x400C is 0x4000 | 8 | 4, the silent form of the 12 above. Starting from an empty database,
    // the count above zero proves that the built-in entries were put in by this call.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x400C), config);
    EXPECT_GT(database()->GetCount(CfgTableValues), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ConfigCommandTest, TheMessageBoxFlags)
{
    // The two flags only show their boxes, the error before the success. The error box doesn't
    // turn the answer into a failure code.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x800 | 0x1000), config);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Loading Configuration File");
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Success");
    // Making sure a database is there asks nothing and never fails here.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x10 | 0x20), config);
    // The boxes weren't cleared, so a count still at two means that the call above showed none.
    EXPECT_EQ(boxes().size(), 2u);
}

// Walks through the possible ends of the file chooser on one configuration: cancelled, a good
// file, refused content, a missing file and a name without its extension. The boxes are cleared
// between the steps, but the configuration carries over.
TEST_F(ConfigCommandTest, ChoosingAFile)
{
    const std::string good = keep(writeConfigFile("chosen.cfg"));
    QorSetString(config, 7000, "/somewhere/default.cfg");

    // Cancelled: the answer stays the handle.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x80), config);
    std::vector<Call> calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "chooseOpenFile");
    EXPECT_EQ(calls[0].caption, "Specify Configuration File and Click Open");
    EXPECT_EQ(calls[0].text, "ZEVE Rezevazev Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*");
    EXPECT_EQ(calls[0].owner, static_cast<uint32_t>(Window));
    ASSERT_EQ(calls[0].args.size(), 1u);
    // The chooser starts from the default file name, 7000, even though what is chosen is stored as
    // the alternate one, 7010.
    EXPECT_EQ(calls[0].args[0], "/somewhere/default.cfg");

    // A good file becomes the alternate file and is loaded, with the success box.
    ui.clear();
    // Has to be queued before the command, which asks for the name while it runs.
    ui.queueChosenFile(good);
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x80), config);
    EXPECT_STREQ(QorGetString(config, 7010), good.c_str());
    // Choosing a file must leave the default name alone; only the alternate one changes.
    EXPECT_STREQ(QorGetString(config, 7000), "/somewhere/default.cfg");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Success");
    EXPECT_EQ(database()->HasUserDefinedTagNames(), 1);

    // A file that is not a configuration: its box, then the reset with its box.
    ui.clear();
    const std::string garbage = keep(writeGarbageFile("chosen-garbage.cfg"));
    ui.queueChosenFile(garbage);
    // A file with refused content and a missing one both answer -5, so the boxes have to tell them
    // apart. Here there are two, because the configuration is also reset; the missing file below
    // gives just one.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x80), -5);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Corrupt Configuration File");
    EXPECT_EQ(boxes()[0].text,
              "The configuration file \"" + garbage +
                  "\" contains corrupt data, is not a configuration file, or is for a different "
                  "version of Qor ZEVE Rezevazev. No configuration could be loaded.");
    EXPECT_EQ(boxes()[0].flags, MB_ICONERROR);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Configuration Reset");
    // The good file loaded before had a user-defined tag, so 0 shows that the reset really
    // replaced its content.
    EXPECT_EQ(database()->HasUserDefinedTagNames(), 0);

    // A file that does not exist.
    ui.clear();
    ui.queueChosenFile("/nonexistent-qor-folder/x.cfg");
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x80), -5);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Opening Configuration");
    EXPECT_EQ(boxes()[0].text,
              "There was an error opening the configuration file \"/nonexistent-qor-folder/x.cfg\". "
              "The configuration could not be loaded.");

    // A name typed without its extension means the ".cfg" file.
    ui.clear();
    // Cuts the four characters of ".cfg", so the name queued ends in "chosen". No such file was
    // written, and only adding the extension leads to one that exists.
    ui.queueChosenFile(good.substr(0, good.size() - 4));
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x80), config);
    EXPECT_STREQ(QorGetString(config, 7010), good.c_str());
}

TEST_F(ConfigCommandTest, AMissingFileInTheRootFolderHintsAtTheRegistry)
{
    ProgramConfigClass* program = getProgramConfig();
    // Kept so that the folder can be put back at the end, since the program's settings aren't made
    // by this fixture.
    const StrStore installFolder = program->InstallFolder;
    program->InstallFolder = "";
    // The default file name of an install folder that was never found.
    QorSetString(config, 7000, "/varuvidiroz35-missing.cfg");
    // The chooser function below takes no handle. This call makes the configuration the current
    // one first and sees to it that it has a database.
    qorapi::QorHTMLConfiguration(Window, config, 0x10);
    // Called directly instead of through the command, which shows the function's own answers: -1
    // when the named file can't be opened.
    EXPECT_EQ(qorapi::chooseConfigurationFile(Window, 0, 1, 0), -1);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Opening Configuration");
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Possible Cause");
    EXPECT_EQ(boxes()[1].flags, MB_ICONERROR);
    EXPECT_EQ(ui.callCount(), 2u);  // a name was there: the chooser was not asked
    program->InstallFolder = installFolder;

    // A default name of 512 characters or more counts as none: the chooser is asked.
    ui.clear();
    // The name is 601 characters long, one slash and 600 letters, and so over the limit.
    QorSetString(config, 7000, ("/" + std::string(600, 'a')).c_str());
    // With nothing queued the chooser is cancelled, which is 1 at this level. The exported command
    // turns a cancelled choice into the handle.
    EXPECT_EQ(qorapi::chooseConfigurationFile(Window, 0, 1, 0), 1);
    ASSERT_EQ(ui.calls().size(), 1u);
    // The overlong name isn't cut to fit; the chooser starts with an empty one.
    EXPECT_EQ(ui.calls()[0].args[0], "");
}

// The answer tells the caller whether to go on closing: 1 after Cancel, and 0 when there is
// nothing to save or the question was settled.
TEST_F(ConfigCommandTest, AskingToSaveBeforeExit)
{
    // A database that has not changed: no question, answer 0.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x100), 0);
    EXPECT_TRUE(boxes().empty());

    // Marks the database as changed, without which the command never gets to its question.
    database()->SetSaved(0);
    // Yes stands last on purpose. Every row expects the question, so the rows before the last must
    // leave the database unsaved, or it wouldn't be asked again.
    const struct {
        int reply;
        int answer;
    } rows[] = {{IDCANCEL, 1}, {IDNO, 0}, {IDYES, 0}};
    for (const auto& row : rows) {
        ui.clear();
        ui.queueAnswer(row.reply);
        EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x100), row.answer) << row.reply;
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Save Configuration?");
        EXPECT_EQ(boxes()[0].text,
                  "The configuration has not been saved. Do you want to save the current "
                  "configuration before exiting?");
        EXPECT_EQ(boxes()[0].flags, MB_ICONQUESTION | MB_YESNOCANCEL);
    }
    // General option 32 saves without asking.
    ui.clear();
    QorSetFlag(config, 1003, 32, 1);
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x100), 0);
    EXPECT_TRUE(boxes().empty());
}

// Builds a small net in which exactly one entry of each kind is to go. The tag p leads to align
// and on to the value left, and through the group core to id. The tag blink, the attribute orphan,
// the value stray and the entity oldentity are the four that cleaning deletes.
TEST_F(ConfigCommandTest, CleaningRemovesWhatNothingReaches)
{
    configOf(config)->CreateCfgStore(1);
    // Fetched only after CreateCfgStore, so the pointer is to the store that the command will
    // clean.
    CfgStore* db = database();
    CfgBuilder builder(*db);
    builder.Begin();
    const int html = builder.AddCategory("HTML");
    // The category number given to blink and oldentity. Both are dropped for being in it, while
    // the entity goodentity, in HTML, stays although nothing here refers to it.
    const int undefined = 1;
    const int p = builder.AddTagName("p", html, 0);
    builder.AddTagName("blink", undefined, 0);
    const int align = builder.AddAttribute("align", html);
    builder.AddTagAttribute(p, align);
    const int core = builder.AddAttributeGroup("core", html);
    // A group is attached to a tag in the same way as a single attribute, so cleaning has to
    // follow its members to find id.
    builder.AddTagAttribute(p, core);
    const int id = builder.AddAttribute("id", html);
    builder.AddGroupMember(core, id);
    builder.AddAttribute("orphan", html);
    const int left = builder.AddValue("left", html);
    builder.AddAttributeValue(align, left);
    builder.AddValue("stray", html);
    builder.AddEntity("oldentity", undefined);
    builder.AddEntity("goodentity", html);
    // Counted after everything has been added, so it includes the built-in value types. One fewer
    // at the end means that stray alone went.
    const int values = db->GetCount(CfgTableValues);

    // After No the command still answers the handle, and the unchanged count is the only sign that
    // nothing was deleted.
    ui.queueAnswer(IDNO);
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x40), config);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Clean Configuration?");
    EXPECT_EQ(boxes()[0].flags, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(db->GetCount(CfgTableValues), values);

    ui.clear();
    ui.queueAnswer(IDYES);
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x40), config);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].caption, "ZEVE Rezevazev: Cleaning Results");
    EXPECT_EQ(boxes()[1].text,
              "1 tag names deleted, 1 attributes deleted, 1 attribute values deleted, and 1 "
              "entities deleted.");
    EXPECT_EQ(boxes()[1].flags, MB_ICONINFORMATION);
    // A search that finds nothing answers -1, and 0 is a valid place, so the entries that stay are
    // checked with "at least 0".
    EXPECT_EQ(db->FindByName(CfgTableTagNames, 0, "blink"), -1);
    EXPECT_GE(db->FindByName(CfgTableTagNames, 0, "p"), 0);
    EXPECT_EQ(db->FindByName(CfgTableAttributes, 0, "orphan"), -1);
    EXPECT_GE(db->FindByName(CfgTableAttributes, 0, "id"), 0);            // reached through its group
    EXPECT_GE(db->FindByName(CfgTableAttributes, 0, "(ignore all)"), 0);  // built in
    EXPECT_EQ(db->FindByName(CfgTableValues, 0, "stray"), -1);
    EXPECT_GE(db->FindByName(CfgTableValues, 0, "left"), 0);
    EXPECT_EQ(db->GetCount(CfgTableValues), values - 1);  // the built-in value types stay
    EXPECT_EQ(db->FindByName(CfgTableEntities, 0, "oldentity"), -1);
    EXPECT_GE(db->FindByName(CfgTableEntities, 0, "goodentity"), 0);
}

TEST_F(ConfigCommandTest, CopyingOptionsBetweenConfigurations)
{
    const int other = QorGetNewHandle(1);
    QorSetInteger(config, 4000, 123);
    QorSetString(config, 7002, "proxy");
    EXPECT_EQ(qorapi::QorHandleOperation(config, other, 0), 0);
    // 60 is the default line length. Operation 0 answers success but copies nothing; operation 1
    // below brings over the 123.
    EXPECT_EQ(QorGetIntegerEZ(other, 4000), 60);
    EXPECT_EQ(qorapi::QorHandleOperation(config, other, 1), 0);
    EXPECT_EQ(QorGetIntegerEZ(other, 4000), 123);
    EXPECT_STREQ(QorGetString(other, 7002), "proxy");
    EXPECT_TRUE(boxes().empty());
    const int job = QorGetNewHandle(2);
    // Both handles have to be configurations. A job as the target is refused with a box instead of
    // being partly filled.
    EXPECT_EQ(qorapi::QorHandleOperation(config, job, 1), -1);
    expectErrorBox("QorHandleOperation", reasonBadHandle());
}

TEST_F(ConfigCommandTest, ExportingAndImportingPrograms)
{
    // Puts in the built-in entries without a box, so there is a known database to export from.
    QorHTMLConfiguration(0, config, 0x400C);
    const StrStore path = ProgramExportPath();
    // A file left over from an earlier run would satisfy the stat check below, so it is removed
    // before exporting.
    std::remove(path.getString());
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x8000), config);
    struct stat info;
    EXPECT_EQ(stat(path.getString(), &info), 0);
    // Reads the file that the export above has just written, so the order of the two commands
    // matters.
    EXPECT_EQ(QorHTMLConfiguration(Window, config, 0x10000), config);
    // The path is the program's own and wasn't passed to keep, so the test has to delete the file
    // itself.
    std::remove(path.getString());
}

// ---- Options in the registry -------------------------------------------------------------

TEST_F(ConfigCommandTest, AFirstConfigurationWritesEveryOptionWithItsDefault)
{
    useFreshRegistry();
    // 1 makes a configuration and 8 has it read its options. On an empty store that reading also
    // writes the defaults, which the rest of this test looks for.
    const int handle = QorGetNewHandle(1 | 8);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(boxes().empty());
    const std::string key = EngineKey;
    EXPECT_EQ(registryText("\\Software\\Velmora\\Qor ZEVE Rezevazev Lite v2", "Version"), "3.50");

    struct IntegerRow {
        const char* subkey;
        const char* name;
        int value;
    };
    const IntegerRow integers[] = {
        {"Logging", "Flags40", 0x1fff4},
        {"Tools", "Flags40", 0x7fff},
        {"Tools", "ConvertToolFileType", 1},
        {"General", "Flags40", 0x3ffc0005},
        {"Validator", "EntityFlags40", 0x3ffe0007},
        {"Validator", "OutputFlags40", 0x3fe0076b},
        {"Validator", "ValidatorFlags40", 0x37010b17},
        {"Validator", "ValidatorFlags250", 0x3fff8000},
        {"Validator", "LineLength", 60},
        {"Validator", "MaximumErrors", 20},
        {"Validator", "MaximumWarnings", 20},
        {"Interface", "ProgressBarLeft", 10},
        {"Interface", "ProgressBarTop", 10},
    };
    for (const IntegerRow& row : integers)
        EXPECT_EQ(registryInteger(key + "\\" + row.subkey, row.name), row.value)
            << row.subkey << "\\" << row.name;

    struct TextRow {
        const char* subkey;
        const char* name;
        // A std::string, so each row has its own copy of the text that QorGetString returned.
        std::string value;
    };
    // The file names depend on the machine, so they are compared with what the new configuration
    // itself holds instead of with fixed texts.
    const TextRow texts[] = {
        {"Logging", "LogFileNameV35", QorGetString(handle, 7008)},
        {"Tools", "DefaultTimeFormat", "hh':'mm':'ss tt"},
        {"Tools", "DefaultDateFormat", "ddd',' MMM dd yyyy"},
        {"General", "DefaultConfigurationFileNameV35", QorGetString(handle, 7000)},
        {"General", "OutputViewer", QorGetString(handle, 7005)},
        {"General", "OutputFileV35", QorGetString(handle, 7004)},
    };
    for (const TextRow& row : texts)
        EXPECT_EQ(registryText(key + "\\" + row.subkey, row.name), row.value)
            << row.subkey << "\\" << row.name;
    // The table would also pass if the name were empty both in the configuration and in the store,
    // so these checks demand that there is one.
    EXPECT_NE(std::string(QorGetString(handle, 7008)), "");
    EXPECT_NE(std::string(QorGetString(handle, 7004)), "");
}

TEST_F(ConfigCommandTest, OptionsGoToTheRegistryAndComeBack)
{
    useFreshRegistry();
    QorSetInteger(config, 4001, 77);
    QorSetFlag(config, 1006, 8, 1);
    EXPECT_EQ(QorWriteToRegistry(Window, config, 0), config);
    EXPECT_TRUE(boxes().empty());
    // Looks into the store directly, as reading back through the engine alone would not show under
    // which key and name the value was saved.
    EXPECT_EQ(registryInteger(std::string(EngineKey) + "\\Validator", "MaximumErrors"), 77);

    // The last argument asks for a box about the result; the save above with 0 stayed silent.
    EXPECT_EQ(QorWriteToRegistry(Window, config, 1), config);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Success");
    EXPECT_EQ(boxes()[0].text, "The options have been successfully saved.");
    EXPECT_EQ(boxes()[0].owner, static_cast<uint32_t>(Window));

    // Made without 8, so it starts without the stored options, and the 77 can only come from the
    // explicit read that follows.
    const int other = QorGetNewHandle(1);
    EXPECT_EQ(QorReadFromRegistry(other, 0), other);
    EXPECT_EQ(QorGetIntegerEZ(other, 4001), 77);
    EXPECT_EQ(QorGetFlag(other, 1006, 8), 1);
    // A new configuration that reads its options gets them too.
    const int third = QorGetNewHandle(9);
    ASSERT_GE(third, 0);
    EXPECT_EQ(QorGetIntegerEZ(third, 4001), 77);
}

// Every number the engine keeps in the store is read as the options dialog takes it: a count
// or a width within the dialog's range (out of range brought to its nearest end), a kind or a
// place within what it can be (else its default); a text that is no number, or a value of
// another type, leaves the default. The engine's load of a new configuration reads them so.
TEST_F(ConfigCommandTest, StoredNumbersAreReadAsTheOptionsDialogTakesThem)
{
    enum Form { Number, Text, Blob };
    struct Stored {
        const char* label;
        Form form;
        int number;
        const char* text;
    };
    // The number of stored forms is also the length of every row of expected results. Adding a
    // form means raising this and adding a result to each option.
    constexpr size_t Forms = 8;
    const Stored stored[Forms] = {
        {"0", Number, 0, nullptr},         {"-1", Number, -1, nullptr},
        {"huge", Number, INT32_MAX, nullptr}, {"lowest", Number, INT32_MIN, nullptr},
        {"a text", Text, 0, "many"},       {"a numeric text", Text, 0, "5"},
        {"a blob", Blob, 0, "\x01\x02"},   {"in range", Number, 150, nullptr},
    };
    struct Option {
        const char* subkey;
        // The option's name in the store, which is also what a failed comparison prints.
        const char* name;
        std::function<int(int handle)> value;
        int expected[Forms];  // per stored form, in order
    };
    // Returns a closure that remembers the identifier. Options without an exported getter read the
    // configuration's fields in closures of their own.
    const auto integer = [](int id) { return [id](int handle) { return QorGetIntegerEZ(handle, id); }; };
    // Take LineLength, with a range of 20 to 9999 and a default of 60. A stored 0 becomes 20, the
    // largest integer becomes 9999, "many" and the blob give 60, "5" is read as a number and then
    // raised to 20, and 150 stays. The progress bar's places aren't brought to the nearest end: 0
    // and -1 are kept, but the extreme numbers fall back to the default 10.
    const Option options[] = {
        {"Validator", "LineLength", integer(4000), {20, 20, 9999, 20, 60, 20, 60, 150}},
        {"Validator", "MaximumErrors", integer(4001), {1, 1, 9999, 1, 20, 5, 20, 150}},
        {"Validator", "MaximumWarnings", integer(4002), {1, 1, 9999, 1, 20, 5, 20, 150}},
        {"Tools", "ConvertToolFileType", [](int handle) { return configOf(handle)->Tools.LineEndKind; },
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {"Interface", "ProgressBarLeft", [](int handle) { return configOf(handle)->progressLeft; },
         {0, -1, 10, 10, 10, 5, 10, 150}},
        {"Interface", "ProgressBarTop", [](int handle) { return configOf(handle)->progressTop; },
         {0, -1, 10, 10, 10, 5, 10, 150}},
    };
    for (size_t form = 0; form < std::size(stored); ++form) {
        // Every form starts from an empty store, so no value of the form before can be picked up.
        useFreshRegistry();
        const Stored& value = stored[form];
        for (const Option& option : options) {
            // Lives for one round only, so each option is written through a registry object of its
            // own, and all of them are gone before the engine reads.
            qor::platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(std::string(EngineKey) + "\\" + option.subkey, true));
            if (value.form == Number)
                registry.WriteInteger(option.name, value.number);
            else if (value.form == Text)
                registry.WriteString(option.name, value.text);
            else
                registry.WriteBinaryData(option.name, value.text, 2);
        }
        // The values must be in the store by now, because they are read while the handle is being
        // made.
        const int handle = QorGetNewHandle(1 | 8);
        ASSERT_GE(handle, 0) << value.label;
        for (const Option& option : options)
            EXPECT_EQ(option.value(handle), option.expected[form]) << option.name << " stored as " << value.label;
        EXPECT_TRUE(boxes().empty());
        QorFreeHandle(handle, 0);
    }

    // A save writes what was taken in place of a value out of range; the next load finds it.
    useFreshRegistry();
    {
        qor::platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(std::string(EngineKey) + "\\Validator", true));
        registry.WriteInteger("MaximumErrors", 0);
    }
    const int first = QorGetNewHandle(1 | 8);
    EXPECT_EQ(QorWriteToRegistry(Window, first, 0), first);
    // The stored 0 lies below the range and was taken as 1, and the save has replaced it in the
    // store.
    EXPECT_EQ(registryInteger(std::string(EngineKey) + "\\Validator", "MaximumErrors"), 1);
}

TEST_F(ConfigCommandTest, RegistryFailures)
{
    useFreshRegistry();
    refuseRegistryWrites(registryFile);

    EXPECT_EQ(QorWriteToRegistry(Window, config, 1), -2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Saving Options To Registry");
    EXPECT_EQ(boxes()[0].text, "An error occurred saving the options to the registry.");
    EXPECT_EQ(boxes()[0].flags, MB_ICONERROR);

    // Reading fails as well, although the triggers let reads through. The store has no options
    // yet, and a first read also writes the defaults.
    EXPECT_EQ(QorReadFromRegistry(config, 0), -2);
    const int before = QorGetNumberOfHandles(0);
    // The flags add up to 25: a configuration that reads its options and loads its default file.
    // Here -4 is the options' failure; a default file that can't be loaded gives -5 in a later
    // test.
    EXPECT_EQ(QorGetNewHandle(1 | 8 | 0x10), -4);
    EXPECT_EQ(QorGetNumberOfHandles(0), before);  // nothing left behind
}

// A store another program keeps locked is given up after a short wait, with its report; the
// options then live in memory only, and saving them says it failed.
TEST_F(ConfigCommandTest, OptionsKeptOnlyInMemoryAreNotReportedSaved)
{
    useFreshRegistry();
    {
        qor::platform::TRegistry registry;  // makes the store
        registry.OpenKey("\\Software", true);
    }
    // The store is reopened after the file was made, so the engine's next access meets the lock
    // taken below.
    qor::platform::registryReopen(registryFile);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(registryFile.c_str(), &other), SQLITE_OK);
    // The update changes no value but makes the transaction a writing one, and exclusive locking
    // keeps others from reading too. The lock lasts until the ROLLBACK at the end.
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE keys SET name = name",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    const int handle = QorGetNewHandle(9);
    EXPECT_GE(handle, 0);  // the defaults serve
    // Must fail although the handle was made and works, since its options were never backed by the
    // store.
    EXPECT_EQ(QorWriteToRegistry(Window, handle, 1), -2);
    const auto shown = boxes();
    // Two boxes for two calls: the locked store is reported once, and the failed save adds its own
    // box because its last argument was 1.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Settings Store");
    EXPECT_NE(shown[0].text.find("another program keeps it locked"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[1].caption, "ZEVE Rezevazev: Error Saving Options To Registry");
    // Gives up the lock before the connection closes, so later access to the store isn't held up.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(ConfigCommandTest, ADefaultFileThatCannotBeLoadedFailsTheNewHandle)
{
    useFreshRegistry();
    {
        // The bad file name is planted before any configuration reads its options, so the new
        // handle takes it from the store.
        qor::platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(std::string(EngineKey) + "\\General", true));
        registry.WriteString("DefaultConfigurationFileNameV35", "/nonexistent-qor-folder/x.cfg");
    }
    const int before = QorGetNumberOfHandles(0);
    EXPECT_EQ(QorGetNewHandle(1 | 8 | 0x10), -5);
    // The configuration was partly set up when the load failed, and the count shows that its
    // handle was taken back.
    EXPECT_EQ(QorGetNumberOfHandles(0), before);
    EXPECT_TRUE(boxes().empty());
    // Without 0x10 the file is not looked at.
    EXPECT_GE(QorGetNewHandle(1 | 8), 0);
}

// ---- The options dialog ------------------------------------------------------------------

namespace {

struct DialogScript {
    int created = 0;
    int destroyed = 0;
    int broughtToFront = 0;
    // Starts at -1 because 0 is a real answer here: it means that the dialog was made without a
    // parent.
    int parentAtCreate = -1;
    // Taken at the moment of creation, since the program's setting is back at 0 once the dialog
    // has closed.
    int parentSettingAtCreate = -1;
    int loadFlags = -1;
    ConfigClass* loaded = nullptr;
    // Makes creation fail, to test the path where there are dialog functions but no dialog comes
    // of them.
    bool makeNone = false;
    int answer = 1;  // 1 OK
    // Runs while the dialog counts as shown, so a test can change options, open it again or free
    // the configuration in the middle of the call.
    std::function<void()> whileShown;
};

// Global because the engine is given plain function pointers, which can't carry a test object
// along.
DialogScript script;
char dialogObject;

TValOptionsForm* createDialog(int, int parent)
{
    if (script.makeNone) return nullptr;
    script.created++;
    script.parentAtCreate = parent;
    script.parentSettingAtCreate = getProgramConfig()->OptionsDialogParent;
    return reinterpret_cast<TValOptionsForm*>(&dialogObject);
}
void loadDialog(TValOptionsForm*, ConfigClass* config, int flags)
{
    script.loaded = config;
    script.loadFlags = flags;
}
int showDialog(TValOptionsForm*)
{
    // Calling an empty std::function throws, so a script without an action is skipped.
    if (script.whileShown) script.whileShown();
    return script.answer;
}
void frontDialog(TValOptionsForm*) { script.broughtToFront++; }
void destroyDialog(TValOptionsForm*) { script.destroyed++; }

const qorapi::OptionsDialogFunctions dialogFunctions = {createDialog, loadDialog, showDialog, frontDialog,
                                                        destroyDialog};

}  // namespace

class OptionsDialogTest : public ConfigCommandTest {
protected:
    void SetUp() override
    {
        ConfigCommandTest::SetUp();
        // The script outlives a single test, so it is replaced here. Old counts would spoil the
        // new ones, and an old action could refer to variables that no longer exist.
        script = DialogScript();
        qorapi::setOptionsDialogFunctions(&dialogFunctions);
    }
    void TearDown() override
    {
        // The dialog functions are taken out only after the base class has finished, so a
        // configuration released there can still reach them.
        ConfigCommandTest::TearDown();
        qorapi::setOptionsDialogFunctions(nullptr);
    }
};

TEST_F(OptionsDialogTest, WithoutADialogThereIsNothingToShow)
{
    qorapi::setOptionsDialogFunctions(nullptr);
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 0), -3);
    qorapi::setOptionsDialogFunctions(&dialogFunctions);
    // Now the functions are there but creation returns null. The answer is the same -3, and the
    // configuration must not keep a dialog.
    script.makeNone = true;
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 0), -3);
    EXPECT_EQ(configOf(config)->optionsDialog, nullptr);
}

TEST_F(OptionsDialogTest, ShownModallyOncePerConfiguration)
{
    int reentered = 0;
    // Opens the dialog a second time from within the first. The inner call answers 1 and only
    // brings the existing dialog to the front, so it is created once.
    script.whileShown = [&] { reentered = QorOpenValidatorOptions(Window, config, 0); };
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 2 | 4), 0);
    EXPECT_EQ(reentered, 1);
    EXPECT_EQ(script.broughtToFront, 1);
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.destroyed, 1);
    EXPECT_EQ(script.loaded, configOf(config));
    // Of the flags 2 | 4 only the 2 is passed on to loading. The parent also depends on the flags:
    // it is the window here, and 0 for the call with no flags below.
    EXPECT_EQ(script.loadFlags, 2);
    EXPECT_EQ(script.parentAtCreate, Window);
    EXPECT_EQ(script.parentSettingAtCreate, Window);
    EXPECT_EQ(getProgramConfig()->OptionsDialogParent, 0);
    EXPECT_EQ(configOf(config)->optionsDialog, nullptr);

    script = DialogScript();
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 0), 0);
    EXPECT_EQ(script.parentAtCreate, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(OptionsDialogTest, TheLockIsHeldExactlyWhileTheDialogShows)
{
    // Starts as Failed, a result the check doesn't accept, so the test can't pass if the action
    // never ran.
    qor::platform::LockResult whileShown = qor::platform::LockResult::Failed;
    // Waiting time 0 asks without waiting. TimedOut means that the lock is held, and the temporary
    // object keeps nothing after this statement.
    script.whileShown = [&] { whileShown = qor::platform::NamedLock(OptionsWindowLockName).acquire(0); };
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 0), 0);
    EXPECT_EQ(whileShown, qor::platform::LockResult::TimedOut);
    qor::platform::NamedLock after(OptionsWindowLockName);
    EXPECT_EQ(after.acquire(0), qor::platform::LockResult::Acquired);
}

TEST_F(OptionsDialogTest, OkWithFlagOneSavesTheOptions)
{
    useFreshRegistry();
    // Plays the part of a user who changes a value in the dialog before pressing OK.
    script.whileShown = [&] { QorSetInteger(config, 4002, 55); };
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 1), 0);
    EXPECT_EQ(registryInteger(std::string(EngineKey) + "\\Validator", "MaximumWarnings"), 55);

    // Cancel saves nothing.
    script.answer = 0;
    // The 66 is set in the configuration, but without OK it isn't written, so the store still has
    // the 55 from before.
    script.whileShown = [&] { QorSetInteger(config, 4002, 66); };
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 1), 0);
    EXPECT_EQ(registryInteger(std::string(EngineKey) + "\\Validator", "MaximumWarnings"), 55);

    script.answer = 1;
    refuseRegistryWrites(registryFile);
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 1), -2);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Saving Options To Registry");
    // The script isn't renewed between the three showings, so 3 means that each dialog was
    // destroyed, including the one whose save failed.
    EXPECT_EQ(script.destroyed, 3);
}

TEST_F(OptionsDialogTest, AConfigurationFreedWhileItsDialogIsUp)
{
    // Frees the object the running call is working on. Flag 1 and the OK answer would normally
    // lead to a save, but with the configuration gone the call just answers 0.
    script.whileShown = [&] { QorFreeHandle(config, 0); };
    EXPECT_EQ(QorOpenValidatorOptions(Window, config, 1), 0);
    EXPECT_EQ(script.destroyed, 1);  // by the configuration, not a second time
    EXPECT_EQ(QorGetNumberOfHandles(0), 0);
}

// ---- The progress window requests --------------------------------------------------------

TEST_F(ConfigCommandTest, ProgressWindowRequests)
{
    // A local object, so the engine has to be told to let go of it before the test ends.
    qorapi::RecordingProgressService progress;
    qorapi::setProgressService(&progress);
    auto shows = [&progress] {
        int count = 0;
        for (const auto& call : progress.calls()) count += call.kind == "show";
        return count;
    };
    EXPECT_EQ(QorSetInteger(config, 4004, 2), 0);
    EXPECT_EQ(qorapi::progressWindowExists(), 1);
    EXPECT_EQ(shows(), 1);
    QorSetFlag(config, 1003, 0x40, 1);  // never show the progress bar
    // A suppressed window isn't an error: the call still answers 0, and only the unchanged count
    // shows that nothing appeared.
    EXPECT_EQ(QorSetInteger(config, 4004, 2), 0);
    EXPECT_EQ(shows(), 1);
    // 6 is 2 | 4, where the added 4 is the request for positioning.
    EXPECT_EQ(QorSetInteger(config, 4004, 6), 0);  // positioning shows it all the same
    EXPECT_EQ(shows(), 2);

    progress.clear();
    EXPECT_EQ(QorSetInteger(config, 4004, 0), 0);
    EXPECT_EQ(QorSetInteger3(16006, 0), 0);  // 0 does nothing
    EXPECT_EQ(QorSetInteger3(16006, 1), 0);
    // Detaching destroys the progress window, so this comes after the hide requests and gives the
    // last entry in the record.
    qorapi::DllEntryPoint(0, qorapi::EntryDetach, 0);
    std::vector<std::string> kinds;
    for (const auto& call : progress.calls()) kinds.push_back(call.kind);
    // One hide comes from integer 4004 set to 0 and one from the global 16006 set to 1. The 16006
    // call with 0 leaves no entry, which is why there aren't three.
    const std::vector<std::string> expected = {"hide", "hide", "destroy"};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(qorapi::progressWindowExists(), 0);
    qorapi::setProgressService(nullptr);
}
