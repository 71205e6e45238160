// libFuzzer target for validation: the input is a document (its first two bytes choose the
// options of the run) validated through the exported functions, as the editor hands a buffer
// over line by line. Any bytes must give a result whose counters, messages and structure lines
// can all be read back; never a crash, a hang, a failed run or an error box.
//
// The tag database is the shipped one when it is found (QOR_FUZZ_DATABASE names a file, else
// varuvidiroz35.cfg beside this program); otherwise a small database made in memory with the
// same kinds of entries: containers and exclusions, required attributes, value types,
// literal values and entities.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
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

    const int job = QorGetNewHandle(2);
    if (job < 0) std::abort();
    QorSetInteger(job, 5001, 6);
    QorSetFlag(job, 2000, 0x60000, 0);
    QorSetFlag(job, 2000, 0x8000, 1);
    QorSetFlag(job, 2000, 0x1, (choice >> 3) & 1);  // the KEY=VALUE report
    // The text as the editor hands it over: one call per line, the line ends left out.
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

    const int errors = QorGetIntegerEZ(result, 6000), warnings = QorGetIntegerEZ(result, 6001);
    const int kept = QorGetIntegerEZ(result, 6003);
    if (errors < 0 || warnings < 0 || kept < 0) std::abort();
    int listedErrors = 0, listedWarnings = 0;
    for (int i = 1; i <= kept; ++i) {
        const int kind = QorGetInteger2EZ(result, 15000, i);
        if (kind == 1) ++listedErrors;
        if (kind == 2) ++listedWarnings;
        const char* text = QorGetString2(result, 12001, i);
        if (!text || !QorGetString2(result, 12004, i)) std::abort();
        for (int id = 15001; id <= 15005; ++id) QorGetInteger2EZ(result, id, i);
    }
    if (listedErrors != errors || listedWarnings != warnings) std::abort();
    for (int id : {6002, 6004}) {
        const int lines = QorGetIntegerEZ(result, id);
        for (int i = 0; i < lines; ++i)
            if (!QorGetString2(result, id == 6002 ? 12000 : 12002, i)) std::abort();
    }
    const int structureLines = QorGetIntegerEZ(result, 6004);
    for (int i = 0; i < structureLines; ++i)
        for (int id = 15010; id <= 15012; ++id) QorGetInteger2EZ(result, id, i);
    const int tags = QorGetIntegerEZ(result, 6006);
    for (int i = 0; i < tags; ++i) {
        if (!QorGetString2(result, 12003, i)) std::abort();
        QorGetInteger2EZ(result, 15006, i);
        QorGetInteger2EZ(result, 15007, i);
        QorGetInteger2EZ(result, 15009, i);
    }
    QorFreeHandle(result, 0);
    return 0;
}
