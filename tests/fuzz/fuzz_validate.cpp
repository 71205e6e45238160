// libFuzzer target for validation: the input is a document (its first two bytes choose the
// options of the run) validated through the exported functions, as the editor hands a buffer
// over line by line. Any bytes must give a result whose counters, messages and structure lines
// can all be read back; never a crash, a hang, a failed run or an error box. The document is
// then validated again without the outline (which lets the engine keep less of the structure
// while it reads): the counters, messages, tag counts and report must be the same.
//
// The tag database is the shipped one when it is found (QOR_FUZZ_DATABASE names a file, else
// varuvidiroz35.cfg beside this program); otherwise a small database made in memory with the
// same kinds of entries: containers and exclusions, required attributes, value types,
// literal values and entities.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/jobvalues.h"
#include "engine_api/handletable.h"
#include "engine_api/qorvalidator.h"
#include "platform/folders.h"
#include "platform/uiservice.h"
#include "tools/cfgwriter/cfgwriter.h"

namespace {

qor::platform::ScriptedUiService ui;

// A small HTML-like database in the configuration's own tag database.
void buildSmallDatabase(ConfigClass* config)
{
    config->CreateCfgStore(1);
    CfgStore* db = config->GetCfgStore();
    if (!db) std::abort();
    CfgBuilder b(*db);
    b.Begin();
    const int html = b.AddCategory("HTML");
    const int xhtml = b.AddCategory("XHTML");
    b.ActivateCategory(html);
    auto value = [&](const char* name) { return db->FindByName(CfgTableValues, 0, name); };
    const int string = value("(string)"), alnum = value("(alphanum string)"), number = value("(pos integer)"),
              percent = value("(percent)"), none = value("(no value)"), empty = value("(null string)"),
              hex = value("(six digit HEX)");
    const int first = db->FindByName(CfgTableTagNames, 0, "(first tag)");

    const int tHtml = b.AddTagName("html", html, 1), tHead = b.AddTagName("head", html, 1),
              tTitle = b.AddTagName("title", html, 0), tBody = b.AddTagName("body", html, 1),
              tP = b.AddTagName("p", html, 1), tDiv = b.AddTagName("div", html, 0),
              tA = b.AddTagName("a", html, 0), tImg = b.AddTagName("img", html, 2),
              tBr = b.AddTagName("br", html, 2), tTable = b.AddTagName("table", html, 0),
              tTr = b.AddTagName("tr", html, 1), tTd = b.AddTagName("td", html, 1),
              tUl = b.AddTagName("ul", html, 0), tLi = b.AddTagName("li", html, 1),
              tScript = b.AddTagName("script", html, 0), tForm = b.AddTagName("form", html, 0),
              tInput = b.AddTagName("input", html, 2);
    b.SetProperty(CfgTableTagNames, tScript, 1, 1);  // its text is skipped to </script>
    b.SetProperty(CfgTableTagNames, tA, 3, 1);       // should have attributes
    b.SetText(CfgTableTagNames, tForm, 0, "A form element.");
    b.SetProperty(CfgTableTagNames, tForm, 2, 1);

    b.AllowInside(tHtml, first);
    for (int t : {tHead, tBody}) b.AllowInside(t, tHtml);
    for (int t : {tTitle, tScript}) b.AllowInside(t, tHead);
    for (int t : {tP, tDiv, tTable, tUl, tForm, tScript})
        for (int c : {tBody, tDiv, tTd, tLi, tForm}) b.AllowInside(t, c);
    for (int t : {tA, tImg, tBr, tInput})
        for (int c : {tP, tDiv, tTd, tLi, tA}) b.AllowInside(t, c);
    b.AllowInside(tTr, tTable);
    b.AllowInside(tTd, tTr);
    b.AllowInside(tLi, tUl);
    b.ForbidInside(tA, tA);
    b.ForbidInside(tForm, tForm);
    b.ForbidInside(tDiv, tP);

    auto attribute = [&](int tag, const char* name, std::initializer_list<int> values, int category) {
        int id = db->FindByName(CfgTableAttributes, 0, name);
        if (id < 0) id = b.AddAttribute(name, category);
        b.AddTagAttribute(tag, id);
        for (int v : values) b.AddAttributeValue(id, v);
        return id;
    };
    for (int t : {tP, tDiv, tA, tImg, tTable, tTd, tUl, tLi, tForm, tInput})
        attribute(t, "class", {string, alnum}, html);
    attribute(tA, "href", {string, empty, alnum}, html);
    const int src = attribute(tImg, "src", {string, alnum}, html);
    const int alt = attribute(tImg, "alt", {string, empty, alnum}, html);
    b.SetProperty(CfgTableAttributes, src, 0, 3);
    b.SetProperty(CfgTableAttributes, alt, 0, 3);
    const int width = attribute(tImg, "width", {number, percent}, html);
    b.SetProperty(CfgTableAttributes, width, 1, 1);
    attribute(tTable, "width", {number, percent}, html);
    attribute(tTable, "bgcolor", {hex}, html);
    const int left = b.AddValue("left", html), center = b.AddValue("center", html),
              right = b.AddValue("right", html, 0, 1, 5);
    attribute(tP, "align", {left, center, right}, html);
    attribute(tTd, "align", {left, center, right}, html);
    const int action = attribute(tForm, "action", {string, alnum}, html);
    b.SetProperty(CfgTableAttributes, action, 0, 3);
    attribute(tInput, "checked", {none, b.AddValue("checked", html)}, html);
    attribute(tHtml, "xmlns", {string}, xhtml);
    b.AddEntity("euro", html);
    b.AddEntity("apos", xhtml);
    b.ExpandAll();
}

// One configuration for the whole run: the shipped database, else the small one.
int configuration()
{
    static int handle = -1;
    if (handle >= 0) return handle;
    qor::platform::setUiService(&ui);
    handle = QorGetNewHandle(1);
    if (handle < 0) std::abort();
    const char* named = std::getenv("QOR_FUZZ_DATABASE");
    const std::string database = named && *named ? named : qor::platform::installDir() + "/varuvidiroz35.cfg";
    QorSetString(handle, 7000, database.c_str());
    if (QorHTMLConfiguration(0, handle, 1) < 0 || QorGetIntegerEZ(handle, 4005) <= 0) {
        auto* config = static_cast<ConfigClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeConfiguration));
        if (!config) std::abort();
        buildSmallDatabase(config);
    }
    ui.clear();
    return handle;
}

// Option bits a run may switch, chosen by the input's first two bytes.
const uint32_t ValidatorChoices[] = {0x8,    0x10,   0x40,   0x80,    0x100,   0x200,   0x400,   0x800,
                                     0x1000, 0x2000, 0x4000, 0x10000, 0x20000, 0x40000, 0x80000, 0x400000};

// Runs the document as the editor hands a buffer over: one call per line, the line ends left
// out. The result's handle.
int runJob(int config, const uint8_t* data, size_t size, unsigned choice, bool outline)
{
    const int job = QorGetNewHandle(2);
    if (job < 0) std::abort();
    QorSetInteger(job, 5001, JobTypeValidate);
    QorSetFlag(job, 2000, JobFlagShowProgress | JobFlagHideProgressAtEnd, 0);
    QorSetFlag(job, 2000, JobFlagStructureText, outline ? 1 : 0);
    QorSetFlag(job, 2000, JobFlagKeyValueReport, (choice >> 3) & 1);
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            QorSetString(job, 8002, line.c_str());
            line.clear();
        } else if (data[i] != '\0') {
            line += static_cast<char>(data[i]);
        }
    }
    // ".cfm" switches the CFML handling on.
    QorSetString(job, 8000, (choice & 0x4) ? "page.cfm" : "page.html");

    const int result = QorRunJob(0, config, job, 0);
    QorFreeHandle(job, 0);
    if (result < 0 || !ui.calls().empty()) std::abort();
    return result;
}

// A report line with the run's clock readings masked.
std::string masked(const char* text)
{
    if (!text) std::abort();
    std::string line = text;
    if (line.rfind("File checked on ", 0) == 0) return "File checked on";
    const size_t in = line.rfind(" in ");
    if (in != std::string::npos && line.size() > 8 && line.compare(line.size() - 8, 8, " seconds") == 0)
        line.erase(in);
    return line;
}

// Everything a caller reads of a result but its outline, one value a line, each checked on
// the way: the counters and flags, every message with its numbers and texts, the tag counts
// and the report.
std::string readResult(int result)
{
    const int errors = QorGetIntegerEZ(result, 6000), warnings = QorGetIntegerEZ(result, 6001);
    const int kept = QorGetIntegerEZ(result, 6003);
    if (errors < 0 || warnings < 0 || kept < 0) std::abort();
    std::string out;
    auto add = [&](int value) { out += std::to_string(value) + ' '; };
    for (int id : {6000, 6001, 6002, 6003, 6006, 6007, 6008, 6009}) add(QorGetIntegerEZ(result, id));
    for (int bit = 0; bit < 31; ++bit) add(QorGetFlag(result, 3000, 1 << bit));
    out += '\n';
    int listedErrors = 0, listedWarnings = 0;
    for (int i = 1; i <= kept; ++i) {
        const int kind = QorGetInteger2EZ(result, 15000, i);
        if (kind == MessageKindError) ++listedErrors;
        if (kind == MessageKindWarning) ++listedWarnings;
        const char* text = QorGetString2(result, 12001, i);
        const char* second = QorGetString2(result, 12004, i);
        if (!text || !second) std::abort();
        for (int id : {15000, 15001, 15002, 15003, 15004, 15005, 15013, 15014})
            add(QorGetInteger2EZ(result, id, i));
        out += std::string(text) + '|' + second + '\n';
    }
    if (listedErrors != errors || listedWarnings != warnings) std::abort();
    const int tags = QorGetIntegerEZ(result, 6006);
    for (int i = 0; i < tags; ++i) {
        const char* name = QorGetString2(result, 12003, i);
        if (!name) std::abort();
        for (int id : {15006, 15007, 15009}) add(QorGetInteger2EZ(result, id, i));
        out += std::string(name) + '\n';
    }
    const int lines = QorGetIntegerEZ(result, 6002);
    for (int i = 0; i < lines; ++i) out += masked(QorGetString2(result, 12000, i)) + '\n';
    return out;
}

// Shows where two results part, on the standard error, before the abort.
void showDifference(const std::string& with, const std::string& without)
{
    size_t at = 0;
    while (at < with.size() && at < without.size() && with[at] == without[at]) ++at;
    const size_t from = with.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = from == std::string::npos ? 0 : from + 1;
    std::fprintf(stderr, "the run without the outline differs:\n- %s\n+ %s\n",
                 with.substr(start, with.find('\n', start) - start).c_str(),
                 without.substr(start, without.find('\n', start) - start).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int config = configuration();
    const unsigned choice = size >= 2 ? data[0] | (data[1] << 8) : 0;
    if (size >= 2) {
        data += 2;
        size -= 2;
    }
    for (unsigned i = 0; i < 16; ++i) QorSetFlag(config, 1000, ValidatorChoices[i], (choice >> i) & 1);
    // Entities: hexadecimal references allowed, double quotes in text allowed.
    QorSetFlag(config, 1002, 0x8 | 0x1, choice & 1);
    // Small limits now and then, so that the stop at the limit is reached.
    QorSetInteger(config, 4001, (choice & 0x8000) ? 3 : 20);
    QorSetInteger(config, 4002, (choice & 0x8000) ? 3 : 20);
    // The outline in the readable report now and then; without it there, a run that is not
    // asked for the second text needs no outline at all.
    QorSetFlag(config, 1001, 0x40, ((choice >> 4) & 3) == 3);

    // With the outline as the second text, its lines and places read back.
    const int result = runJob(config, data, size, choice, true);
    const std::string outcome = readResult(result);
    const int structureLines = QorGetIntegerEZ(result, 6004);
    for (int i = 0; i < structureLines; ++i) {
        if (!QorGetString2(result, 12002, i)) std::abort();
        for (int id = 15010; id <= 15012; ++id) QorGetInteger2EZ(result, id, i);
    }
    QorFreeHandle(result, 0);

    // The same document and options without the outline: everything else is the same.
    const int lean = runJob(config, data, size, choice, false);
    const std::string leanOutcome = readResult(lean);
    if (QorGetIntegerEZ(lean, 6004) != 0) std::abort();
    QorFreeHandle(lean, 0);
    if (leanOutcome != outcome) {
        showDifference(outcome, leanOutcome);
        std::abort();
    }
    return 0;
}
