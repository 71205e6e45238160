// The generated tag database "varuvidiroz35.cfg" and its generator qor_taggen.
//
// The database is read back through CfgStore, as the validator reads it. Besides the contents
// (elements, end-tag rules, containers, attributes, values, entities), the sample pages under
// tests/data/taggen are run through a reduced model of the validator's placement, attribute
// and entity checks, to show that the data accept valid HTML 4.01 and XHTML 1.0 pages (which
// onsgmls accepts too) and still catch real faults.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/attrvaluechecks.h"
#include "engine/cfgstore.h"
#include "engine/tagidentify.h"
#include "foundation/errorstore.h"
#include "tests/test_files.h"

// POSIX leaves it to the program to declare this variable; runProgram copies it to hand the
// environment on to the child.
extern char** environ;

namespace {

// The tests that need the real DTDs look for sgml.soc in this folder first and skip themselves
// when it is absent.
const char* const DtdDir = "/usr/share/xml/w3c-sgml-lib/schema/dtd";

// A variable that is not set gives the fallback. The fallbacks for the build and data folders are
// relative, so without the variables the tests have to run from the source root.
std::string envPath(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

std::string installDir() { return envPath("QOR_INSTALL_DIR", "build/bin"); }
std::string testData() { return envPath("QOR_TEST_DATA", "tests/data"); }
std::string tempPath(const std::string& name) { return envPath("TMPDIR", "/tmp") + "/" + name; }

// Runs a program with an argument vector (no shell); its stdout and stderr go to *output.
// Returns the exit code, or -1 when it could not run.
int runProgram(const std::vector<std::string>& args, std::string* output,
               const std::vector<std::string>& extraEnv = {})
{
    // ctest runs tests side by side in one TMPDIR: every run gets an output file of its own.
    static int runs = 0;
    // The process id keeps parallel test processes apart and the counter keeps the runs within one
    // process apart.
    std::string outPath =
        tempPath("taggen-run-output-" + std::to_string(getpid()) + "-" + std::to_string(++runs) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Never the terminal as input: "onsgmls -v" would wait there for a document.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions are carried out in the order they were added, so descriptor 1 must already be
    // the file when 2 is made a copy of it. Both streams then share one file offset and do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ExecWords argv(args);
    // Extra settings come before the inherited ones, so a program that takes the first match of a
    // name sees the value given here.
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e) envStrings.push_back(*e);
    ExecWords envp(std::move(envStrings));
    pid_t pid;
    // Searches PATH when the program name has no slash, as with "onsgmls"; the generator is passed
    // with its folder.
    int rc = posix_spawnp(&pid, argv.first(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A child that was ended by a signal has no exit code and counts as one that could not run.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    if (output) *output = readFile(outPath);
    unlink(outPath.c_str());
    return WEXITSTATUS(status);
}

// --- Reading a database ------------------------------------------------------------------------

class Db {
public:
    // The store gets the address of errors, which is why errors is declared first below: it is
    // then constructed before the store and destroyed after it.
    Db() : store(CompareAttributeIdOrder, &errors) {}
    // Clears the current store without asking which one is set. A fixture that shares a Db over
    // several tests therefore has to set it again for each test, as TagDatabase does.
    ~Db() { SetCurrentCfgStore(nullptr); }

    int Load(const std::string& path)
    {
        // Made current before loading, so the load and the lookups after it run with this store as
        // the current one. The result is the code of LoadFile, where 0 is success.
        SetCurrentCfgStore(&store);
        return store.LoadFile(path.c_str());
    }

    // Ids of the entries named like this (ignoring case), in table order.
    std::vector<int> Ids(int table, const std::string& name)
    {
        std::vector<int> ids;
        // Asks for a position, not an id. Tables are sorted by name, so entries with the same name
        // stand next to each other and the loop can stop at the first different one. A name that
        // is not found gives a negative position and an empty result.
        int pos = store.FindByName(table, 1, name.c_str());
        for (; pos >= 0 && pos < store.GetCount(table); ++pos) {
            if (strcasecmp(store.GetName(table, CfgByPosition, pos), name.c_str()) != 0) break;
            ids.push_back(store.GetId(table, CfgByPosition, pos));
        }
        return ids;
    }
    int Id(int table, const std::string& name)
    {
        std::vector<int> ids = Ids(table, name);
        // Takes the first entry in table order when several share the name, and gives -1 when
        // there is none.
        return ids.empty() ? -1 : ids[0];
    }
    std::string Name(int table, int id)
    {
        const char* n = store.GetName(table, CfgById, id);
        // Turns a null name into an empty text, since a std::string must not be built from a null
        // pointer.
        return n ? n : "";
    }
    std::vector<int> List(int table, int id, int list)
    {
        std::vector<int> out;
        int n = store.GetListCount(table, CfgById, id, list);
        for (int i = 0; i < n; ++i) out.push_back(store.GetListId(table, CfgById, id, list, i, nullptr));
        return out;
    }
    // The names of a list, as one text ("a b c").
    std::string ListNames(int table, int id, int list, int memberTable)
    {
        std::string out;
        for (int m : List(table, id, list)) out += (out.empty() ? "" : " ") + Name(memberTable, m);
        return out;
    }
    // Loses the order of the list and merges members of the same name. Tests that care about order
    // use List or ListNames.
    std::set<std::string> ListSet(int table, int id, int list, int memberTable)
    {
        std::set<std::string> out;
        for (int m : List(table, id, list)) out.insert(Name(memberTable, m));
        return out;
    }
    // The attribute entries of a tag (its expanded list) named like this.
    std::vector<int> TagAttributes(const std::string& tag, const std::string& attribute)
    {
        std::vector<int> out;
        // List 3 already has the groups replaced by their members. Several entries may share a
        // name, for instance with different rules, so all of them are returned. Letter case counts
        // here, unlike in Ids.
        for (int a : List(CfgTableTagNames, Id(CfgTableTagNames, tag), 3)) {
            if (Name(CfgTableAttributes, a) == attribute) out.push_back(a);
        }
        return out;
    }
    std::set<std::string> AttributeValues(int attribute)
    {
        return ListSet(CfgTableAttributes, attribute, 0, CfgTableValues);
    }

    ErrorStore errors;
    CfgStore store;
};

// --- A reduced model of the validator's checks ---------------------------------------------------
//
// It reads a page the way the validator's checks use the database: a start tag is identified
// by name among the entries of an active category and placed by the most recent open container
// of its list 0 against the most recent open one of its list 1 (with the "(first tag)" pseudo
// entry and the first-tag assumption); a closing tag closes the most recent open start tag of
// its name; attributes are matched through the expanded list 3 and their values checked against
// the value entries with their quoting rules (default options: quotes treated as equivalent;
// after an XHTML DOCTYPE category 33 is active, every value must be quoted and letter case of
// enumerated values counts); required attributes must be there; entities must be known; tags
// whose end tag is required must be closed. It reports one line per problem found.

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string lower(std::string s)
{
    // The cast is needed because tolower is undefined for negative values, which plain char can
    // give for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool allDigits(const std::string& s)
{
    // An empty text is not a number, so "&#;" is reported by CheckEntity.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The validator's own checker of a value type.
bool valueOfType(int kind, const std::string& value)
{
    // The numbers are the kinds of the value entries. Kinds 0 and 8, literal names and "(no
    // value)", are decided in ValueAccepted and do not reach this switch. A kind not listed
    // accepts nothing, so an unexpected type shows up as a rejected value.
    const char* v = value.c_str();
    switch (kind) {
        case 1: return isPositiveIntegerValue(v) == 1;
        case 2: return isNegativeIntegerValue(v) == 1;
        case 3: return isZeroValue(v) == 1;
        case 4: return isStringValue(v) == 1;
        case 5: return isSixDigitHexValue(v, nullptr) == 1;
        case 6: return isIntegerOffsetValue(v) == 1;
        case 7: return isPercentValue(v) == 1;
        case 9: return true;
        case 10: return isNullStringValue(v) == 1;
        case 11: return isAlphanumericStringValue(v) == 1;
        case 12: return isBasicColorNameValue(v) == 1;
        case 13: return isX11ColorNameValue(v) == 1;
        case 14: return isOneToSevenValue(v) == 1;
        case 15: return isOffsetSixRangeValue(v) == 1;
        case 18: return isSingleCharacterValue(v) == 1;
        case 19: return isSingleAlphanumericValue(v) == 1;
        case 20: return isRelativeWidthValue(v) == 1;
        case 21: return isUIColorNameValue(v) == 1;
        default: return false;
    }
}

class PageModel {
public:
    // Keeps a reference, so the database has to outlive the model. The model only reads from it,
    // which lets many pages share one loaded database.
    explicit PageModel(Db& db) : db(db) {}

    std::vector<std::string> Check(const std::string& page)
    {
        // The text, position and line are set anew, but the open tags, the assumed container, the
        // XHTML switch and the problems are not. Each page therefore needs a PageModel of its own.
        text = page;
        pos = 0;
        line = 1;
        while (pos < text.size()) {
            // Tested before the plain "<!" below, which would match a comment too and end it at
            // the first ">" inside.
            if (text.compare(pos, 4, "<!--") == 0) {
                Skip(text.find("-->", pos), 3);
            } else if (text.compare(pos, 2, "<!") == 0) {
                size_t end = text.find('>', pos);
                std::string decl = text.substr(pos, end - pos);
                // A declaration that mentions XHTML in any letter case switches to the stricter
                // rules for the rest of the page, so the DOCTYPE has to come before the tags it
                // governs.
                if (lower(decl).find("xhtml") != std::string::npos) xhtml = true;
                Skip(end, 1);
            } else if (text.compare(pos, 2, "<?") == 0) {
                Skip(text.find("?>", pos), 2);
            } else if (text[pos] == '<' && pos + 1 < text.size() &&
                       (text[pos + 1] == '/' || std::isalpha(static_cast<unsigned char>(text[pos + 1])))) {
                size_t end = TagEnd(pos + 1);
                std::string tag = text.substr(pos + 1, end - pos - 1);
                // Moves on before the tag is handled. Line breaks inside the tag are thus counted,
                // and problems name the line on which the tag ends. StartTag also relies on pos
                // being just after the tag when it skips script text.
                Skip(end, 1);
                if (tag[0] == '/')
                    CloseTag(lower(tag.substr(1)));
                else
                    StartTag(tag);
            } else if (text[pos] == '&') {
                size_t semi = text.find(';', pos);
                // Gets the name without "&" and ";". Entities inside attribute values do not pass
                // here; CheckAttributes looks at those.
                CheckEntity(text.substr(pos + 1, semi - pos - 1));
                Skip(semi, 1);
            } else {
                if (text[pos] == '\n') ++line;
                ++pos;
            }
        }
        // Only tags whose end tag is required count as left open; an optional one may end without
        // a trace.
        for (const Open& o : opened) {
            if (o.open && o.rule == 0)
                Problem("<" + o.name + "> of line " + std::to_string(o.line) + " is never closed");
        }
        return problems;
    }

private:
    // One start tag of the page. The rule says whether an end tag is required (0), optional (1) or
    // not used (2). Closing clears the flag but keeps the record, so an empty list means that no
    // start tag has been taken in yet.
    struct Open {
        std::string name;
        int rule;
        bool open;
        int line;
    };
    // One attribute as written in a tag. It is known once an active database entry bears its name,
    // and checked once one of those entries has accepted its value.
    struct Slot {
        std::string name;
        std::string value;
        bool hasValue = false;
        int quote = 0;  // 0 none, 1 single, 2 double
        bool known = false, checked = false;
    };

    // Moves behind a terminator found at end and length characters long, counting the lines
    // passed. For "<!--a-->" at position 0 the terminator is found at 5, and 5 plus 3 gives 8, the
    // end of the text. A terminator that was not found means the rest of the page is skipped.
    void Skip(size_t end, size_t length)
    {
        if (end == std::string::npos)
            end = text.size();
        else
            end += length;
        line += static_cast<int>(
            std::count(text.begin() + static_cast<long>(pos), text.begin() + static_cast<long>(end), '\n'));
        pos = end;
    }
    size_t TagEnd(size_t from)
    {
        // Holds the quote character that is open, or 0. A ">" inside quotes does not end the tag,
        // so the tag in <a title="x>y"> is read whole, and the other kind of quote inside a quoted
        // value is plain text.
        char quote = 0;
        for (size_t i = from; i < text.size(); ++i) {
            if (quote) {
                if (text[i] == quote) quote = 0;
            } else if (text[i] == '"' || text[i] == '\'') {
                quote = text[i];
            } else if (text[i] == '>') {
                return i;
            }
        }
        return text.size();
    }
    void Problem(const std::string& what)
    {
        problems.push_back("line " + std::to_string(line) + ": " + what);
    }

    bool Active(int table, int id)
    {
        int category = db.store.GetCategory(table, CfgById, id);
        // Category 0 is in force everywhere. The XHTML category is switched on inside the model
        // and not in the store, so a page with an XHTML DOCTYPE does not affect the pages checked
        // after it.
        return category == 0 || db.store.IsCategoryActive(category) || (xhtml && category == 33);
    }

    // Most recent open start tag named like a container; -1 for the assumed container, -2 none.
    int MostRecentOpen(const std::string& name)
    {
        // The results are made to be compared: a larger index was opened later, an assumed
        // container (-1) ranks below every real one, and not open at all (-2) ranks lowest.
        for (int i = static_cast<int>(opened.size()) - 1; i >= 0; --i) {
            if (opened[static_cast<size_t>(i)].open && opened[static_cast<size_t>(i)].name == name) return i;
        }
        return assumed.count(name) ? -1 : -2;
    }

    bool Placed(int id)
    {
        std::vector<int> in = db.List(CfgTableTagNames, id, 0), out = db.List(CfgTableTagNames, id, 1);
        // Some list members are not elements. The entry for everywhere is satisfied on any page,
        // and the first-tag entry only while no start tag has been recorded.
        auto satisfied = [&](int pseudo) {
            int kind = db.store.GetKind(CfgTableTagNames, CfgById, pseudo);
            return kind == CfgKindEverywhere || (kind == CfgKindFirstTag && opened.empty());
        };
        // Walks both lists side by side, so the pseudo entry nearest the front decides, and at
        // equal positions the permission wins over the ban.
        for (size_t i = 0; i < std::max(in.size(), out.size()); ++i) {
            if (i < in.size() && satisfied(in[i])) return true;
            if (i < out.size() && satisfied(out[i])) return false;
        }
        int best0 = -2, best1 = -2;
        for (int c : in) best0 = std::max(best0, MostRecentOpen(db.Name(CfgTableTagNames, c)));
        for (int c : out) best1 = std::max(best1, MostRecentOpen(db.Name(CfgTableTagNames, c)));
        // The tag fits when a permitted container is open and was opened later than every
        // forbidden one. With body at index 3 and a span at index 4, a tag allowed in body but
        // banned from span gives 3 > 4 and is refused.
        return best0 > -2 && best0 > best1;
    }

    std::vector<Slot> ParseAttributes(const std::string& tag, std::string& name, bool& quickClose)
    {
        std::vector<Slot> slots;
        size_t i = 0;
        std::string t = tag;
        while (!t.empty() && isAsciiSpace(t.back())) t.pop_back();
        // Trailing spaces were removed first, so "br /" and "br/" both count as closed at once.
        // The slash is then dropped so that it is not read as an attribute.
        quickClose = !t.empty() && t.back() == '/';  // XML compatibility is on by default
        if (quickClose) t.pop_back();
        while (i < t.size() && !isAsciiSpace(t[i])) ++i;
        name = t.substr(0, i);
        for (;;) {
            while (i < t.size() && isAsciiSpace(t[i])) ++i;
            if (i >= t.size()) break;
            Slot s;
            size_t start = i;
            while (i < t.size() && !isAsciiSpace(t[i]) && t[i] != '=') ++i;
            s.name = t.substr(start, i - start);
            // Looks ahead past spaces for "=", so that "width = 10" is read as one attribute.
            // Without an "=" the position i stays at the end of the name and the next word becomes
            // an attribute of its own.
            size_t j = i;
            while (j < t.size() && isAsciiSpace(t[j])) ++j;
            if (j < t.size() && t[j] == '=') {
                i = j + 1;
                while (i < t.size() && isAsciiSpace(t[i])) ++i;
                s.hasValue = true;
                if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
                    char q = t[i];
                    size_t end = t.find(q, i + 1);
                    // Records which quote was used, since the value entries have rules about it.
                    s.quote = q == '"' ? 2 : 1;
                    s.value = t.substr(i + 1, end - i - 1);
                    i = end + 1;
                } else {
                    start = i;
                    while (i < t.size() && !isAsciiSpace(t[i])) ++i;
                    // An unquoted value runs up to the next space, so href=/x gives "/x" with
                    // quote 0.
                    s.value = t.substr(start, i - start);
                }
            }
            slots.push_back(s);
        }
        return slots;
    }

    bool QuotingOk(int rule, int quote)
    {
        // First folds the rules into a few. In HTML, rules 0 and 8 accept either quote but not a
        // bare value, and rule 1 accepts all three forms. So width=10 passes under rule 1, while
        // href=/x fails because "(string)" has rule 0. In XHTML both fail, as every value must be
        // quoted.
        if (xhtml)
            rule = 9;  // quoted attribute values required
        else if (rule == 0 || rule == 8)
            rule = 9;  // quotes treated as equivalent
        else if (rule == 1)
            rule = 7;
        switch (rule) {
            case 0: return quote == 2;
            case 1: return quote != 1;
            case 2: return quote == 0;
            case 8: return quote == 1;
            case 9: return quote != 0;
            default: return true;
        }
    }

    bool ValueAccepted(int attribute, const Slot& s)
    {
        // One accepting entry is enough. Entries of inactive categories are passed over, and an
        // attribute with no active value entries accepts nothing.
        for (int v : db.List(CfgTableAttributes, attribute, 0)) {
            if (!Active(CfgTableValues, v)) continue;
            int kind = db.store.GetKind(CfgTableValues, CfgById, v);
            int quoteRule = db.store.GetProperty(CfgTableValues, CfgById, v, 0);
            std::string name = db.Name(CfgTableValues, v);
            bool ok;
            if (kind == 0) {
                bool exact = s.value == name;
                // Letter case is ignored unless the entry's property 1 is 5 or the page is XHTML.
                // type="TEXT" therefore matches the value "text" in HTML and is refused in XHTML,
                // while for an ordered list "A" and "a" stay different in both.
                ok = s.hasValue && lower(s.value) == lower(name) && QuotingOk(quoteRule, s.quote) &&
                     (exact || (db.store.GetProperty(CfgTableValues, CfgById, v, 1) != 5 && !xhtml));
            } else if (kind == 8) {
                // Matches the short form without "=", as in <input checked>. An empty quoted value
                // does have a value and is left to the other kinds.
                ok = !s.hasValue;
            } else {
                ok = s.hasValue && valueOfType(kind, s.value) && QuotingOk(quoteRule, s.quote);
            }
            if (ok) return true;
        }
        return false;
    }

    void StartTag(const std::string& tag)
    {
        std::string name;
        bool quickClose = false;
        std::vector<Slot> slots = ParseAttributes(tag, name, quickClose);
        std::string key = lower(name);
        // Reported once, after which the tag is handled in lower case like any other.
        if (xhtml && name != key) Problem("<" + name + "> is not in lower case");
        std::vector<int> ids;
        for (int id : db.Ids(CfgTableTagNames, key)) {
            if (Active(CfgTableTagNames, id)) ids.push_back(id);
        }
        if (ids.empty()) {
            Problem("<" + key + "> is not a known element" +
                    (db.Ids(CfgTableTagNames, key).empty() ? "" : " of an active category"));
            // An unknown element is not recorded as open, so its end tag is reported as well, as
            // one that closes nothing.
            return;
        }
        std::vector<int> placed;
        for (int id : ids) {
            if (Placed(id)) placed.push_back(id);
        }
        // Applies to the very first tag only, since every later one finds the list of opened tags
        // filled.
        if (placed.empty() && opened.empty() && assumed.empty()) {
            // First tag out of range: assume its container is open.
            std::string chosen;
            // Takes the first container in list order that is one of these four. The order in the
            // database thus matters: p lists html first, so a page that begins with <p> is checked
            // as if html were open.
            for (int c : db.List(CfgTableTagNames, ids[0], 0)) {
                std::string n = db.Name(CfgTableTagNames, c);
                if (n == "body" || n == "head" || n == "form" || n == "html") {
                    chosen = n;
                    break;
                }
            }
            if (!chosen.empty()) {
                assumed.insert(chosen);
                // Places the tag again, now that the assumed container counts as open with the
                // lowest rank.
                for (int id : ids) {
                    if (Placed(id)) placed.push_back(id);
                }
            }
        }
        if (placed.empty()) {
            Problem("<" + key + "> is not valid where it is used");
            // Recorded with an optional end tag although it is misplaced. Its end tag then finds a
            // partner and nothing is reported as unclosed, so one fault gives one message. Its
            // attributes are not checked.
            opened.push_back({key, 1, true, line});
            return;
        }
        int id = placed[0];
        // The first entry that fits decides the end-tag rule, while the attributes below are
        // matched against all entries that fit.
        int rule = db.store.GetProperty(CfgTableTagNames, CfgById, id, 0);
        if (xhtml && rule == 1) rule = 0;  // optional end tags required
        if (quickClose) {
            // <br/> is fine because br has rule 2, but <div/> is reported. Either way the rule
            // becomes 2, so the element does not count as open afterwards.
            if (rule == 0) Problem("<" + key + "/> must be closed by an end tag");
            rule = 2;
        }
        opened.push_back({key, rule, rule != 2, line});
        CheckAttributes(key, placed, slots);
        if (db.store.GetProperty(CfgTableTagNames, CfgById, id, 1) == 1 && !quickClose) {
            // Text up to the closing tag is not checked.
            std::string closing = "</" + key;
            // The whole page is lowered so that </SCRIPT> is found too. Lowering keeps the length,
            // so the position found is valid in the original text.
            size_t end = lower(text).find(closing, pos);
            // A length of 0 stops in front of the end tag, and the main loop then reads it and
            // closes the element. Without an end tag the rest of the page is skipped and the
            // element is reported as never closed.
            Skip(end, 0);
        }
    }

    void CheckAttributes(const std::string& tag, const std::vector<int>& ids, std::vector<Slot>& slots)
    {
        for (int id : ids) {
            for (int a : db.List(CfgTableTagNames, id, 3)) {
                std::string name = db.Name(CfgTableAttributes, a);
                bool active = Active(CfgTableAttributes, a);
                bool present = false;
                for (Slot& s : slots) {
                    if (lower(s.name) != name) continue;
                    // Set before the test for the category, so the flag tells only whether the
                    // page writes the attribute.
                    present = true;
                    // An attribute refused by one entry gets another try with the next entry of
                    // the same name, and once accepted it is not tested again. An inactive entry
                    // does not even make the name known, which is how xml:lang is refused in an
                    // HTML page.
                    if (!active || (s.known && s.checked)) continue;
                    s.known = true;
                    s.checked = ValueAccepted(a, s);
                }
                // Property 0 with the value 3 marks a required attribute. Entries of an inactive
                // category make no demands.
                if (active && !present && db.store.GetProperty(CfgTableAttributes, CfgById, a, 0) == 3)
                    Problem("<" + tag + "> lacks the required attribute " + name);
            }
        }
        // A second pass, because only after all entries have been tried is it clear that none of
        // them knows the attribute or takes its value.
        for (const Slot& s : slots) {
            if (xhtml && s.name != lower(s.name)) Problem("attribute " + s.name + " is not in lower case");
            if (!s.known)
                Problem("<" + tag + "> has no attribute " + s.name + " (active)");
            else if (!s.checked)
                Problem("<" + tag + " " + s.name + "> does not take the value \"" + s.value + "\"");
            if (xhtml && !s.hasValue) Problem("<" + tag + " " + s.name + "> has no value");
            // Looks for entities inside the value. In "a&amp;b" the "&" is at 1 and the ";" at 5,
            // so 5 - 1 - 1 = 3 characters, "amp", are looked up.
            for (size_t amp = s.value.find('&'); amp != std::string::npos; amp = s.value.find('&', amp + 1))
                CheckEntity(s.value.substr(amp + 1, s.value.find(';', amp) - amp - 1));
        }
    }

    void CloseTag(std::string name)
    {
        while (!name.empty() && isAsciiSpace(name.back())) name.pop_back();
        // Closes the latest open tag of this name and leaves later ones as they are. Tags that
        // overlap give no message, and a <p> without an end tag stays open after its container has
        // closed.
        for (int i = static_cast<int>(opened.size()) - 1; i >= 0; --i) {
            Open& o = opened[static_cast<size_t>(i)];
            if (o.open && o.name == name) {
                o.open = false;
                return;
            }
        }
        // The end tag of a container that was only assumed has no start tag to match and is
        // accepted in silence.
        if (!assumed.count(name)) Problem("</" + name + "> closes nothing");
    }

    void CheckEntity(const std::string& name)
    {
        if (!name.empty() && name[0] == '#') {
            // Accepts "&#160;" but reports "&#xA0;", since only decimal digits pass.
            if (!allDigits(name.substr(1))) Problem("&" + name + "; is not a decimal reference");
            return;
        }
        for (int id : db.Ids(CfgTableEntities, name)) {
            // Ids ignores letter case, but entity names do not: "Omega" and "omega" are different
            // characters, so the exact name is compared here. The category test lets apos pass
            // only after an XHTML DOCTYPE.
            if (db.Name(CfgTableEntities, id) == name && Active(CfgTableEntities, id)) return;
        }
        Problem("&" + name + "; is not a known entity");
    }

    Db& db;
    std::string text;
    size_t pos = 0;
    int line = 1;
    bool xhtml = false;
    std::vector<Open> opened;
    // Holds one name at most, because it is filled only for the first tag of the page. It stays in
    // force until the page ends.
    std::set<std::string> assumed;
    std::vector<std::string> problems;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    // No problems give an empty text, so a test can compare the result with "" and have the whole
    // list printed when it fails.
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// --- The generated database ------------------------------------------------------------------

class TagDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The database is loaded once and shared by all tests of the suite, which therefore must
        // not change it. The result is kept for SetUp, where a failed load can fail each test with
        // a message.
        db = new Db();
        loadResult = db->Load(installDir() + "/varuvidiroz35.cfg");
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(loadResult, 0) << "the build writes " << installDir() << "/varuvidiroz35.cfg";
        // Set again for each test, because the destructor of any other Db resets the current store
        // to null.
        SetCurrentCfgStore(&db->store);
    }

    static Db* db;
    static int loadResult;
};

Db* TagDatabase::db = nullptr;
// Starts at a failure value, so the tests do not go on with a database that was never loaded.
int TagDatabase::loadResult = -1;

TEST_F(TagDatabase, HoldsTheBuiltInEntriesAndTheCategories)
{
    CfgStore& s = db->store;
    EXPECT_TRUE(s.VerifyTables());
    EXPECT_EQ(s.GetFileVersion(), 6);
    EXPECT_EQ(s.GetKind(CfgTableTagNames, CfgById, 0), CfgKindEverywhere);
    EXPECT_STREQ(s.GetName(CfgTableTagNames, CfgById, 1), "(first tag)");
    EXPECT_EQ(s.GetKind(CfgTableCategories, CfgById, 0), CfgKindCategoryAll);
    EXPECT_EQ(s.GetKind(CfgTableCategories, CfgById, 1), CfgKindCategoryUndefined);
    EXPECT_EQ(s.GetKind(CfgTableAttributes, CfgById, 0), CfgKindIgnoreAll);
    EXPECT_EQ(s.GetProperty(CfgTableAttributes, CfgById, 0, 0), 4);
    // The typed values keep the engine's own ids, kinds and rules.
    struct {
        int id;
        const char* name;
        int kind;
        int quote;
    } values[] = {
        {0, "(neg integer)", 2, 0},      {4, "(pos integer)", 1, 1},      {5, "(six digit HEX)", 5, 1},
        {6, "(string)", 4, 0},           {7, "(no value)", 8, 1},         {10, "(null string)", 10, 0},
        {13, "(16 color names)", 12, 1}, {22, "(relative width)", 20, 0}, {23, "(UI color names)", 21, 1}};
    for (const auto& v : values) {
        EXPECT_STREQ(s.GetName(CfgTableValues, CfgById, v.id), v.name);
        EXPECT_EQ(s.GetKind(CfgTableValues, CfgById, v.id), v.kind) << v.name;
        EXPECT_EQ(s.GetProperty(CfgTableValues, CfgById, v.id, 0), v.quote) << v.name;
        // Typed entries carry 6 in property 1, while a literal whose letter case counts carries 5,
        // the value that ValueAccepted looks for.
        EXPECT_EQ(s.GetProperty(CfgTableValues, CfgById, v.id, 1), 6) << v.name;
    }
    EXPECT_EQ(s.GetKind(CfgTableEntities, CfgById, 2), 1);  // "(numeric entities)"
    // Transitional and frameset items are active; the XHTML category waits for a DOCTYPE.
    EXPECT_TRUE(s.IsCategoryActive(31));
    EXPECT_TRUE(s.IsCategoryActive(32));
    // This has to be off in the file, or HTML pages would accept xml:lang and &apos;. PageModel
    // turns the category on for itself when it meets an XHTML DOCTYPE.
    EXPECT_FALSE(s.IsCategoryActive(33));
    EXPECT_GE(s.GetPosition(CfgTableCategories, 33), 0);
    EXPECT_STREQ(s.GetHeaderText(1), "3.50");
    EXPECT_TRUE(s.HasUserDefinedTagNames());
}

TEST_F(TagDatabase, HoldsEveryElementWithItsEndTagRuleAndCategory)
{
    // 77 elements of HTML 4.01 Strict, 12 more in Transitional, 2 more in Frameset.
    int ordinary = 0;
    // Entries such as "(first tag)" have a kind of their own and are left out of the count. The
    // rest must come to 77 + 12 + 2 = 91.
    for (int i = 0; i < db->store.GetCount(CfgTableTagNames); ++i)
        ordinary += db->store.GetKind(CfgTableTagNames, CfgByPosition, i) == CfgKindOrdinary;
    EXPECT_EQ(ordinary, 91);
    struct {
        // The columns are the element, its end-tag rule (0 required, 1 optional, 2 none) and its
        // category, where 31 marks the Transitional and 32 the Frameset elements.
        const char* name;
        int rule;
        int category;
    } cases[] = {{"html", 1, 0},    {"head", 1, 0},      {"body", 1, 0},     {"p", 1, 0},
                 {"li", 1, 0},      {"dt", 1, 0},        {"tr", 1, 0},       {"td", 1, 0},
                 {"tbody", 1, 0},   {"option", 1, 0},    {"colgroup", 1, 0}, {"br", 2, 0},
                 {"img", 2, 0},     {"input", 2, 0},     {"meta", 2, 0},     {"hr", 2, 0},
                 {"col", 2, 0},     {"basefont", 2, 31}, {"isindex", 2, 31}, {"frame", 2, 32},
                 {"a", 0, 0},       {"div", 0, 0},       {"table", 0, 0},    {"script", 0, 0},
                 {"title", 0, 0},   {"textarea", 0, 0},  {"font", 0, 31},    {"center", 0, 31},
                 {"iframe", 0, 31}, {"noframes", 0, 31}, {"frameset", 0, 32}};
    for (const auto& c : cases) {
        int id = db->Id(CfgTableTagNames, c.name);
        // Stops at an element that is missing, since the lookups below would otherwise run with
        // the id -1.
        ASSERT_GE(id, 0) << c.name;
        EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, id, 0), c.rule) << c.name;
        EXPECT_EQ(db->store.GetCategory(CfgTableTagNames, CfgById, id), c.category) << c.name;
    }
    EXPECT_LT(db->Id(CfgTableTagNames, "blink"), 0);
    // Text skipped to the closing tag, texts for deprecated elements, expected attributes.
    EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, db->Id(CfgTableTagNames, "script"), 1), 1);
    EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, db->Id(CfgTableTagNames, "style"), 1), 1);
    EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, db->Id(CfgTableTagNames, "pre"), 1), 0);
    int font = db->Id(CfgTableTagNames, "font");
    EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, font, 2), 1);
    EXPECT_NE(std::string(db->store.GetText(CfgTableTagNames, CfgById, font, 0)).find("deprecated"),
              std::string::npos);
    EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, db->Id(CfgTableTagNames, "div"), 2), 0);
    // No element is marked as needing attributes: a and font may stand without them.
    EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, db->Id(CfgTableTagNames, "a"), 3), 0);
    // Start tags a page may leave out.
    for (const char* name : {"html", "head", "body", "tbody", "thead", "p", "table", "title"}) {
        const std::string n = name;
        // Having an optional end tag is not enough: p has one, yet its start tag must be written.
        // The numbers 1 and 0 are compared with the property directly.
        const int omissible = n == "html" || n == "head" || n == "body" || n == "tbody";
        EXPECT_EQ(db->store.GetProperty(CfgTableTagNames, CfgById, db->Id(CfgTableTagNames, name),
                                        TagPropertyOmissibleStart),
                  omissible)
            << name;
    }
}

TEST_F(TagDatabase, PlacesElementsByTheirContainers)
{
    auto in = [&](const char* tag) {
        return db->ListSet(CfgTableTagNames, db->Id(CfgTableTagNames, tag), 0, CfgTableTagNames);
    };
    auto notIn = [&](const char* tag) {
        return db->ListSet(CfgTableTagNames, db->Id(CfgTableTagNames, tag), 1, CfgTableTagNames);
    };
    EXPECT_EQ(db->ListNames(CfgTableTagNames, db->Id(CfgTableTagNames, "html"), 0, CfgTableTagNames),
              "(first tag)");
    // Table belongs here although the DTD puts rows into sections, because the start tag of tbody
    // may be left out. In the same way title is accepted directly in html when the head tag is not
    // written.
    EXPECT_EQ(in("tr"), (std::set<std::string>{"table", "tbody", "thead", "tfoot"}));
    EXPECT_EQ(in("td"), (std::set<std::string>{"tr"}));
    EXPECT_EQ(in("li"), (std::set<std::string>{"ul", "ol", "dir", "menu"}));
    EXPECT_EQ(in("title"), (std::set<std::string>{"head", "html"}));
    EXPECT_EQ(in("frame"), (std::set<std::string>{"frameset"}));
    EXPECT_EQ(in("body"), (std::set<std::string>{"html", "noframes"}));
    EXPECT_EQ(in("option"), (std::set<std::string>{"select", "optgroup"}));
    // Start tags a page may leave out: html first, so that a first tag out of range is
    // checked as if html were open.
    std::vector<int> pIn = db->List(CfgTableTagNames, db->Id(CfgTableTagNames, "p"), 0);
    ASSERT_FALSE(pIn.empty());
    // StartTag takes the first suitable name of this list as the assumed container, so the order
    // has to be checked apart from the contents.
    EXPECT_EQ(db->Name(CfgTableTagNames, pIn[0]), "html");
    EXPECT_TRUE(in("p").count("body") && in("p").count("td") && in("p").count("noframes"));
    EXPECT_TRUE(in("ins").count("body"));
    // Exclusions, and required-end-tag elements that never hold the element.
    EXPECT_TRUE(notIn("a").count("a"));
    EXPECT_TRUE(notIn("form").count("form"));
    EXPECT_TRUE(notIn("label").count("label"));
    EXPECT_TRUE(notIn("img").count("pre"));
    EXPECT_TRUE(notIn("div").count("span"));
    EXPECT_TRUE(notIn("p").count("ul"));
    EXPECT_TRUE(notIn("meta").count("body"));
    EXPECT_TRUE(notIn("ins").count("title"));
    // Never an element whose end tag may be left out (it may be closed without a trace),
    // never a container that may hold it, and nothing that an inclusion lets in.
    EXPECT_FALSE(notIn("div").count("p"));
    EXPECT_FALSE(notIn("div").count("li"));
    EXPECT_FALSE(notIn("ins").count("ul"));
    EXPECT_FALSE(notIn("frame").count("body"));
    for (int i = 0; i < db->store.GetCount(CfgTableTagNames); ++i) {
        int id = db->store.GetId(CfgTableTagNames, CfgByPosition, i);
        // Placed compares the latest permitted container with the latest forbidden one. A name in
        // both lists would give the same index on both sides whenever it is the latest, and the
        // element would be refused where it belongs.
        std::set<std::string> may = db->ListSet(CfgTableTagNames, id, 0, CfgTableTagNames);
        for (const std::string& y : db->ListSet(CfgTableTagNames, id, 1, CfgTableTagNames))
            EXPECT_FALSE(may.count(y)) << db->Name(CfgTableTagNames, id) << " both in and not in " << y;
    }
}

TEST_F(TagDatabase, HoldsAttributesWithTheirRulesAndValues)
{
    auto required = [&](const char* tag, const char* attribute) {
        // An element can have several entries for one attribute, so a single required one among
        // them is enough.
        for (int a : db->TagAttributes(tag, attribute)) {
            if (db->store.GetProperty(CfgTableAttributes, CfgById, a, 0) == 3) return true;
        }
        return false;
    };
    EXPECT_TRUE(required("img", "alt"));
    EXPECT_TRUE(required("img", "src"));
    EXPECT_TRUE(required("area", "alt"));
    EXPECT_TRUE(required("form", "action"));
    EXPECT_TRUE(required("textarea", "rows"));
    EXPECT_TRUE(required("script", "type"));
    EXPECT_TRUE(required("bdo", "dir"));
    EXPECT_FALSE(required("img", "width"));
    EXPECT_FALSE(required("a", "href"));
    // Attribute groups keep the DTDs' parameter-entity names.
    int attrs = db->Id(CfgTableAttributes, "%attrs;");
    ASSERT_GE(attrs, 0);
    EXPECT_EQ(db->store.GetKind(CfgTableAttributes, CfgById, attrs), CfgKindAttributeGroup);
    // The members come in name order, so the text can be compared as a whole. They are groups
    // themselves, which shows that a group may hold others.
    EXPECT_EQ(db->ListNames(CfgTableAttributes, attrs, 0, CfgTableAttributes), "%coreattrs; %events; %i18n;");
    EXPECT_TRUE(
        db->ListSet(CfgTableTagNames, db->Id(CfgTableTagNames, "p"), 2, CfgTableAttributes).count("%attrs;"));
    // No attribute is recommended: a valid page that leaves one out gets no warning.
    for (int i = 0; i < db->store.GetCount(CfgTableAttributes); ++i)
        EXPECT_NE(db->store.GetProperty(CfgTableAttributes, CfgByPosition, i, 1), 1)
            << db->store.GetName(CfgTableAttributes, CfgByPosition, i);
    // Value types and literal values.
    auto values = [&](const char* tag, const char* attribute) {
        // Joins the values of all entries that share the attribute's name, as the page check also
        // accepts a value when any one of them does.
        std::set<std::string> all;
        for (int a : db->TagAttributes(tag, attribute)) {
            std::set<std::string> v = db->AttributeValues(a);
            all.insert(v.begin(), v.end());
        }
        return all;
    };
    EXPECT_EQ(values("body", "bgcolor"), (std::set<std::string>{"(six digit HEX)", "(16 color names)"}));
    EXPECT_EQ(values("td", "width"), (std::set<std::string>{"(pos integer)", "(zero)", "(percent)"}));
    EXPECT_TRUE(values("col", "width").count("(relative width)"));
    EXPECT_TRUE(values("img", "alt").count("(null string)"));
    EXPECT_TRUE(values("input", "type").count("checkbox"));
    EXPECT_TRUE(values("input", "checked").count("(no value)"));
    EXPECT_TRUE(values("table", "border").count("(no value)"));  // <table border>: frame=border
    EXPECT_TRUE(values("font", "size").count("(integers 1 to 7)"));
    EXPECT_TRUE(values("html", "xmlns").count("http://www.w3.org/1999/xhtml"));
    int upperA = -1;
    for (int v : db->Ids(CfgTableValues, "a")) {
        // The search ignores letter case and can return both "a" and "A", so the exact name is
        // picked out here.
        if (db->Name(CfgTableValues, v) == "A") upperA = v;
    }
    ASSERT_GE(upperA, 0);
    EXPECT_EQ(db->store.GetProperty(CfgTableValues, CfgById, upperA, 1), 5);  // ol type="A"
    // What only XHTML has waits in category 33.
    for (const char* attribute : {"xml:lang"}) {
        std::vector<int> ids = db->TagAttributes("p", attribute);
        ASSERT_FALSE(ids.empty());
        for (int a : ids) EXPECT_EQ(db->store.GetCategory(CfgTableAttributes, CfgById, a), 33);
    }
    for (int a : db->TagAttributes("html", "xmlns"))
        EXPECT_EQ(db->store.GetCategory(CfgTableAttributes, CfgById, a), 33);
    for (int a : db->TagAttributes("pre", "xml:space"))
        EXPECT_EQ(db->store.GetCategory(CfgTableAttributes, CfgById, a), 33);
}

TEST_F(TagDatabase, HoldsTheEntitySets)
{
    int ordinary = 0;
    for (int i = 0; i < db->store.GetCount(CfgTableEntities); ++i)
        ordinary += db->store.GetKind(CfgTableEntities, CfgByPosition, i) == 0;
    EXPECT_EQ(ordinary, 253);  // 96 Latin-1, 124 symbols, 32 special, and apos
    for (const char* name : {"nbsp", "eacute", "yuml", "Omega", "hearts", "euro", "amp", "lt", "OElig"}) {
        int id = db->Id(CfgTableEntities, name);
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(db->store.GetCategory(CfgTableEntities, CfgById, id), 0) << name;
    }
    int apos = db->Id(CfgTableEntities, "apos");
    ASSERT_GE(apos, 0);
    EXPECT_EQ(db->store.GetCategory(CfgTableEntities, CfgById, apos), 33);
}

TEST_F(TagDatabase, AcceptsTheValidSamplePages)
{
    const char* pages[] = {"html401-strict.html",       "html401-omitted.html",      "html401-omitted2.html",
                           "html401-transitional.html", "html401-frameset.html",     "html401-frameset2.html",
                           "xhtml10-strict.html",       "xhtml10-transitional.html", "xhtml10-frameset.html"};
    for (const char* page : pages) {
        std::string text = readFile(testData() + "/taggen/" + page);
        // A missing page would be read as an empty text, and an empty page has no problems, so
        // without this line the test would pass for nothing.
        ASSERT_FALSE(text.empty()) << page;
        // A fresh model for each page, since open tags, problems and the XHTML switch are carried
        // along in it.
        PageModel model(*db);
        EXPECT_EQ(joined(model.Check(text)), "") << page;
    }
}

TEST_F(TagDatabase, CatchesRealFaults)
{
    const std::string html =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
        "<html><head><title>t</title></head><body>\n";
    const std::string xhtml =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>\n";
    // Ends after the head without opening a body, since these cases supply the frameset
    // themselves.
    const std::string frames =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\n"
        "<html><head><title>t</title></head>\n";
    struct {
        // Each case adds one fault to a sound beginning. The expected text is only part of a
        // message, because the line number stands in front of it and a fault may lead to further
        // messages.
        std::string page;
        const char* problem;
    } cases[] = {
        {html + "<li>item</li>", "<li> is not valid where it is used"},
        {html + "<span><div>block</div></span>", "<div> is not valid where it is used"},
        {html + "<ul><p>text</p></ul>", "<p> is not valid where it is used"},
        {html + "<a href=\"a\"><a href=\"b\">x</a></a>", "<a> is not valid where it is used"},
        {html + "<table><td>x</td></table>", "<td> is not valid where it is used"},
        {html + "<meta name=\"a\" content=\"b\">", "<meta> is not valid where it is used"},
        {html + "<title>again</title>", "<title> is not valid where it is used"},
        {html + "<form action=\"a\"><form action=\"b\"></form></form>",
         "<form> is not valid where it is used"},
        {html + "<frame src=\"a.html\">", "<frame> is not valid where it is used"},
        // A page with frames has no body beside its frameset: its noframes belongs inside.
        {frames +
             "<frameset cols=\"*\"><frame src=\"a.html\"></frameset>\n<noframes><p>x</p></body></noframes>",
         "<noframes> is not valid where it is used"},
        {html + "<blink>x</blink>", "<blink> is not a known element"},
        {html + "<img src=\"a.png\">", "<img> lacks the required attribute alt"},
        {html + "<p bgcolor=\"red\">x</p>", "<p> has no attribute bgcolor"},
        {html + "<p lang=\"en\" xml:lang=\"en\">x</p>", "<p> has no attribute xml:lang"},
        {html + "<font color=\"#12345\">x</font>", "<font color> does not take the value \"#12345\""},
        {html + "<table><tr><td width=\"wide\">x</table>", "<td width> does not take the value \"wide\""},
        {html + "<ol type=\"B\"><li>x</ol>", "<ol type> does not take the value \"B\""},
        {html + "<p align=\"middle\">x</p>", "<p align> does not take the value \"middle\""},
        {html + "<a href=/x>x</a>", "<a href> does not take the value \"/x\""},
        {html + "<p>&apos;</p>", "&apos; is not a known entity"},
        {html + "<p>&nosuch;</p>", "&nosuch; is not a known entity"},
        {html + "<div>never closed", "<div> of line 3 is never closed"},
        {xhtml + "<p><input type=\"TEXT\" name=\"a\" /></p>",
         "<input type> does not take the value \"TEXT\""},
        {xhtml + "<p><img src=\"a\" alt=\"\" width=10 /></p>", "<img width> does not take the value \"10\""},
        {xhtml + "<p>no end tag", "<p> of line 3 is never closed"},
    };
    for (const auto& c : cases) {
        PageModel model(*db);
        std::string found = joined(model.Check(c.page));
        // Searches the joined messages instead of comparing them: an unknown element, for example,
        // is reported at its start tag and again at its end tag.
        EXPECT_NE(found.find(c.problem), std::string::npos) << c.page << "\nfound:\n" << found;
    }
}

TEST(TaggenSamplePages, AreValidForTheW3CParser)
{
    std::string out;
    // Any exit code will do here, as the call only finds out whether the program can be started.
    if (runProgram({"onsgmls", "-v"}, &out) < 0) GTEST_SKIP() << "onsgmls (opensp) is not installed";
    if (!fileExists(std::string(DtdDir) + "/sgml.soc"))
        GTEST_SKIP() << "the W3C DTDs (w3c-sgml-lib) are not installed";
    const char* html[] = {"html401-strict.html",       "html401-omitted.html",  "html401-omitted2.html",
                          "html401-transitional.html", "html401-frameset.html", "html401-frameset2.html"};
    for (const char* page : html) {
        // With -s the parser prints nothing but its messages, and -c names the catalog that leads
        // from a public identifier to the DTD file. An exit code of 0 means the page has no
        // errors.
        EXPECT_EQ(runProgram({"onsgmls", "-s", "-c", std::string(DtdDir) + "/sgml.soc",
                              testData() + "/taggen/" + page},
                             &out),
                  0)
            << page << "\n"
            << out;
    }
    const char* xhtml[] = {"xhtml10-strict.html", "xhtml10-transitional.html", "xhtml10-frameset.html"};
    for (const char* page : xhtml) {
        // The file xml.dcl goes before the page because it holds the SGML declaration for XML,
        // without which the parser would read the page by the default SGML rules. The two
        // variables make it treat the input as XML text.
        EXPECT_EQ(runProgram({"onsgmls", "-s", "-wxml", "-wno-explicit-sgml-decl", "-c",
                              std::string(DtdDir) + "/xml.soc", std::string(DtdDir) + "/xml.dcl",
                              testData() + "/taggen/" + page},
                             &out, {"SP_CHARSET_FIXED=YES", "SP_ENCODING=XML"}),
                  0)
            << page << "\n"
            << out;
    }
}

// --- The generator ---------------------------------------------------------------------------

std::string taggen() { return installDir() + "/qor_taggen"; }

TEST(TaggenProgram, WritesTheSameBytesForTheSameInputs)
{
    if (!fileExists(std::string(DtdDir) + "/sgml.soc"))
        GTEST_SKIP() << "the W3C DTDs (w3c-sgml-lib) are not installed";
    // Two levels up from tests/data is the source root, so by default this is data/taggen-map.txt.
    std::string map = testData() + "/../../data/taggen-map.txt";
    std::string a = tempPath("taggen-a.cfg"), b = tempPath("taggen-b.cfg"), out;
    ASSERT_EQ(runProgram({taggen(), "--map", map, "--dtd-dir", DtdDir, "--out", a}, &out), 0) << out;
    ASSERT_EQ(runProgram({taggen(), "--map", map, "--dtd-dir", DtdDir, "--out", b}, &out), 0) << out;
    std::string first = readFile(a);
    // Guards the comparisons below, which would also hold between two empty files.
    EXPECT_GT(first.size(), 10000u);
    EXPECT_EQ(first, readFile(b));
    // The installed database must equal a fresh one, so it fails here when the mapping, the DTDs
    // or the generator have changed since the last build.
    EXPECT_EQ(first, readFile(installDir() + "/varuvidiroz35.cfg"));
}

// Runs the generator on a small mapping with its own DTD and loads the result, anew for each test.
// The small DTD lets the tests give full lists where the real one would be too large. If the
// generator fails, its output becomes the message and the test body does not run.
class TaggenMini : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testData() + "/taggen/mini";
        path = tempPath("taggen-mini.cfg");
        std::string out;
        ASSERT_EQ(
            runProgram({taggen(), "--map", dir + "/mini-map.txt", "--dtd-dir", dir, "--out", path}, &out), 0)
            << out;
        ASSERT_EQ(db.Load(path), 0);
    }
    std::string dir, path;
    Db db;
};

TEST_F(TaggenMini, ReadsDeclarationsMarkedSectionsAndEntities)
{
    for (const char* tag : {"doc", "head", "title", "body", "para", "box", "em", "note", "br", "flagged"})
        EXPECT_GE(db.Id(CfgTableTagNames, tag), 0) << tag;
    // An IGNORE section hides what it holds, nested sections included; the first declaration
    // of a parameter entity counts.
    EXPECT_LT(db.Id(CfgTableTagNames, "hidden"), 0);
    EXPECT_LT(db.Id(CfgTableTagNames, "hidden2"), 0);
    struct {
        // The rules have the same meaning as for the real elements: 0 for a required end tag, 1
        // for an optional one and 2 for none.
        const char* tag;
        int rule;
    } rules[] = {{"doc", 1}, {"para", 1}, {"box", 0}, {"br", 2}, {"note", 0}};
    for (const auto& r : rules)
        EXPECT_EQ(db.store.GetProperty(CfgTableTagNames, CfgById, db.Id(CfgTableTagNames, r.tag), 0), r.rule)
            << r.tag;
    // Property 1 says that the text of note is skipped up to its end tag, as for script in the
    // real database.
    EXPECT_EQ(db.store.GetProperty(CfgTableTagNames, CfgById, db.Id(CfgTableTagNames, "note"), 1), 1);
    int br = db.Id(CfgTableTagNames, "br");
    EXPECT_EQ(db.store.GetProperty(CfgTableTagNames, CfgById, br, 2), 1);
    EXPECT_STREQ(db.store.GetText(CfgTableTagNames, CfgById, br, 0), "Do not use br.");
    EXPECT_STREQ(db.store.GetHeaderText(0), "mini");
    // Entities of the external entity set; one only the XML DTD has goes into its category.
    EXPECT_EQ(db.store.GetCategory(CfgTableEntities, CfgById, db.Id(CfgTableEntities, "shy")), 0);
    EXPECT_EQ(db.store.GetCategory(CfgTableEntities, CfgById, db.Id(CfgTableEntities, "Omega")), 0);
    EXPECT_EQ(db.store.GetCategory(CfgTableEntities, CfgById, db.Id(CfgTableEntities, "apos")), 33);
}

TEST_F(TaggenMini, KeepsParameterEntitiesAsGroupsAndTypes)
{
    int box = db.Id(CfgTableTagNames, "box");
    // List 2 keeps the group as one member beside the element's own attributes. It comes first
    // because "%" sorts before the letters.
    EXPECT_EQ(db.ListNames(CfgTableTagNames, box, 2, CfgTableAttributes), "%all; kind open shade width");
    int all = db.Id(CfgTableAttributes, "%all;");
    EXPECT_EQ(db.store.GetKind(CfgTableAttributes, CfgById, all), CfgKindAttributeGroup);
    EXPECT_EQ(db.ListNames(CfgTableAttributes, all, 0, CfgTableAttributes), "%core; lang xml:lang");
    for (int a : db.TagAttributes("box", "xml:lang"))
        EXPECT_EQ(db.store.GetCategory(CfgTableAttributes, CfgById, a), 33);
    for (int a : db.TagAttributes("box", "lang"))
        EXPECT_EQ(db.store.GetCategory(CfgTableAttributes, CfgById, a), 0);
    // %Size; is typed by the mapping; %Shade; falls back to its declared CDATA.
    std::vector<int> width = db.TagAttributes("box", "width");
    // Exactly one entry is expected, and the ASSERT also protects the access to the first element
    // below.
    ASSERT_EQ(width.size(), 1u);
    EXPECT_EQ(db.AttributeValues(width[0]), (std::set<std::string>{"(pos integer)"}));
    // The value 3 marks the attribute as required, the same mark the page check looks for.
    EXPECT_EQ(db.store.GetProperty(CfgTableAttributes, CfgById, width[0], 0), 3);
    std::vector<int> shade = db.TagAttributes("box", "shade");
    ASSERT_EQ(shade.size(), 1u);
    EXPECT_EQ(db.AttributeValues(shade[0]), (std::set<std::string>{"(string)", "(null string)"}));
    std::vector<int> kind = db.TagAttributes("box", "kind");
    ASSERT_EQ(kind.size(), 1u);
    EXPECT_EQ(db.AttributeValues(kind[0]), (std::set<std::string>{"round", "square"}));
    std::vector<int> open = db.TagAttributes("box", "open");
    ASSERT_EQ(open.size(), 1u);
    // The attribute can be written as open="open" or just as open, so both the literal and "(no
    // value)" have to be there.
    EXPECT_EQ(db.AttributeValues(open[0]), (std::set<std::string>{"open", "(no value)"}));
    // A fixed value is the only one; a recommended attribute from a group gets its own entry.
    for (int a : db.TagAttributes("doc", "xmlns"))
        EXPECT_EQ(db.AttributeValues(a), (std::set<std::string>{"urn:test"}));
    std::vector<int> title = db.TagAttributes("para", "title");
    EXPECT_TRUE(std::any_of(title.begin(), title.end(), [&](int a) {
        // One entry with property 1 set to 1 is enough. The entry from the group is shared with
        // other elements and cannot carry a recommendation meant for para alone.
        return db.store.GetProperty(CfgTableAttributes, CfgById, a, 1) == 1;
    }));
}

TEST_F(TaggenMini, InvertsContentModelsWithInclusionsExclusionsAndOmittedStartTags)
{
    auto in = [&](const char* tag) {
        return db.ListSet(CfgTableTagNames, db.Id(CfgTableTagNames, tag), 0, CfgTableTagNames);
    };
    auto notIn = [&](const char* tag) {
        return db.ListSet(CfgTableTagNames, db.Id(CfgTableTagNames, tag), 1, CfgTableTagNames);
    };
    EXPECT_EQ(in("doc"), (std::set<std::string>{"(first tag)"}));
    // Doc is included because the start tag of head may be left out, and title then follows doc
    // directly. Para in doc comes about in the same way through body.
    EXPECT_EQ(in("title"), (std::set<std::string>{"head", "doc"}));
    EXPECT_EQ(in("para"), (std::set<std::string>{"body", "box", "doc"}));
    EXPECT_EQ(in("note"), (std::set<std::string>{"head", "body", "doc"}));
    EXPECT_EQ(in("em"), (std::set<std::string>{"para", "em"}));
    EXPECT_EQ(
        db.ListNames(CfgTableTagNames, db.Id(CfgTableTagNames, "para"), 0, CfgTableTagNames).substr(0, 3),
        "doc");
    EXPECT_TRUE(notIn("box").count("box"));     // the exclusion
    EXPECT_FALSE(in("box").count("box"));       // although the XML DTD lets it in
    EXPECT_TRUE(notIn("em").count("box"));      // a box never holds em directly
    EXPECT_TRUE(notIn("title").count("body"));  // once the body is open, no title
    EXPECT_TRUE(notIn("note").count("title"));
    EXPECT_FALSE(notIn("note").count("box"));  // an inclusion reaches into every box
    EXPECT_FALSE(notIn("em").count("para"));   // optional end tag: never named
    // The elements whose start tags may be left out are marked, so that the validator can
    // take them to be open at their end tags; every other element says it is not.
    for (const char* name : {"doc", "head", "body", "title", "para", "box"}) {
        const std::string n = name;
        const bool omissible = n == "doc" || n == "head" || n == "body";
        // Asks for a plain 0 on the other elements, so a property that was never set and reads as
        // -1 would fail.
        EXPECT_EQ(db.store.GetProperty(CfgTableTagNames, CfgById, db.Id(CfgTableTagNames, name),
                                       TagPropertyOmissibleStart),
                  omissible ? 1 : 0)
            << name;
    }
}

TEST(TaggenProgram, ReportsWhatItCannotMap)
{
    std::string dir = testData() + "/taggen/mini";
    std::string map = tempPath("taggen-bad-map.txt"), out;
    {
        // The braces end the life of the stream, so the mapping is written out in full before the
        // generator reads it.
        std::ofstream f(map);
        f << "dtd html strict mini.soc \"-//Test//DTD Mini//EN\"\n"
          << "type CDATA \"(string)\"\n";  // nothing for ID, NAME or %Size;
    }
    // An exit code of 1 stands for a mapping or DTD the generator cannot work with, and the
    // message has to name the cause.
    EXPECT_EQ(
        runProgram({taggen(), "--map", map, "--dtd-dir", dir, "--out", tempPath("taggen-bad.cfg")}, &out), 1);
    EXPECT_NE(out.find("no type line for"), std::string::npos) << out;
    {
        std::ofstream f(map);
        // The public identifier is not in the catalog of the small DTD, so the failure comes
        // before any type line is needed.
        f << "dtd html strict mini.soc \"-//Test//DTD Nothing//EN\"\n";
    }
    EXPECT_EQ(
        runProgram({taggen(), "--map", map, "--dtd-dir", dir, "--out", tempPath("taggen-bad.cfg")}, &out), 1);
    EXPECT_NE(out.find("does not know"), std::string::npos) << out;
    {
        std::ofstream f(map);
        // The unknown word stands on the second line of the mapping, and the message is expected
        // to give the file name and that line number.
        f << "dtd html strict mini.soc \"-//Test//DTD Mini//EN\"\nfrobnicate\n";
    }
    EXPECT_EQ(
        runProgram({taggen(), "--map", map, "--dtd-dir", dir, "--out", tempPath("taggen-bad.cfg")}, &out), 1);
    EXPECT_NE(out.find("taggen-bad-map.txt:2: unknown directive"), std::string::npos) << out;
    // Leaving out the DTD folder and the output file is a wrong call and not a bad mapping, which
    // is why the exit code is 2 and not 1.
    EXPECT_EQ(runProgram({taggen(), "--map", map}, &out), 2);
}

}  // namespace
