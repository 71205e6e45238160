// The hand-written mapping file of the tag-database generator.
#include "tools/taggen/taggenmap.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the line-based mapping text into a TaggenMap. Load fetches the whole file and passes it to
// Parse, which cuts it into lines, has SplitLine break each into words and picks a branch by the
// first word. Each branch checks the word count before touching its arguments, then stores them
// with the help of ParseInt, ParseValue and Lower. The first bad line ends the parse with its file
// name and number; what earlier lines stored stays in the map.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits one line into words; false for an unterminated string.
bool SplitLine(const std::string& line, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Parse cuts at '\n' only, so the '\r' of a CRLF line ending is dropped here as a blank.
        if (c == ' ' || c == '\t' || c == '\r') {
            // Comments and strings are recognised only where a word starts: a#b is one word, and
            // so is a"b.
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash makes the next character literal, whichever it is, so \" does not
                // close the string.
                if (d == '\\' && i < line.size()) {
                    word += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word += d;
                }
            }
            if (!closed) return false;
            // Pushed even when empty: "" counts as a word, so callers have to expect empty words.
            words.push_back(word);
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words.push_back(line.substr(start, i - start));
        }
    }
    return true;
}

bool ParseInt(const std::string& word, int& value)
{
    // strtol would read an empty word as 0 and stop at its end, which the test below would accept.
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // Rejects trailing characters such as "12x". Numbers too large for long come back as its
    // limits and fail the range test. On failure value keeps what it had.
    if (*end != '\0' || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}

// "(...)" names a value type; "=word" a literal that must match in letter case; any other word
// a literal.
MapValue ParseValue(const std::string& word)
{
    MapValue v;
    if (!word.empty() && word[0] == '(') {
        // The parentheses stay in the name, since value types are looked up by their full entry
        // name, such as "(string)".
        v.name = word;
    } else if (word.size() > 1 && word[0] == '=') {
        // "=A" gives the case-sensitive literal A, while a lone "=" is an ordinary literal. The
        // prefix also allows a literal that begins with a parenthesis: "=(x" gives "(x".
        v.literal = true;
        v.caseSensitive = true;
        v.name = word.substr(1);
    } else {
        v.literal = true;
        v.name = word;
    }
    return v;
}

}  // namespace

bool TaggenMap::Load(const std::string& path, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + path;
        return false;
    }
    std::string text;
    char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return Parse(text, path, error);
}

bool TaggenMap::Parse(const std::string& text, const std::string& name, std::string& error)
{
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a newline; pos then ends up past the text and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Returns false so that a branch can report and leave in one statement.
        auto fail = [&](const std::string& reason) {
            error = name + ":" + std::to_string(lineNumber) + ": " + reason;
            return false;
        };
        std::vector<std::string> w;
        if (!SplitLine(line, w)) return fail("unterminated string");
        // Blank and comment-only lines have no words; past this point w[0] exists.
        if (w.empty()) continue;
        const std::string& d = w[0];
        if (d == "dtd") {
            // Word counts include the directive itself, so 5 means four arguments.
            if (w.size() != 5)
                return fail("dtd <html|xhtml> <strict|transitional|frameset> <catalog> \"<public id>\"");
            if (w[1] != "html" && w[1] != "xhtml") return fail("unknown DTD family " + w[1]);
            if (w[2] != "strict" && w[2] != "transitional" && w[2] != "frameset")
                return fail("unknown DTD level " + w[2]);
            dtds.push_back({w[1], w[2], w[3], w[4]});
        } else if (d == "category") {
            MapCategory c;
            // ParseInt writes straight into c.id, and the range test after it relies on that
            // order.
            if (w.size() < 4 || w.size() > 5 || !ParseInt(w[1], c.id) || c.id < 2)
                return fail("category <id above 1> <transitional|frameset|xhtml> \"<name>\" [active]");
            c.selector = w[2];
            if (c.selector != "transitional" && c.selector != "frameset" && c.selector != "xhtml")
                return fail("unknown category selector " + c.selector);
            c.name = w[3];
            if (w.size() == 5) {
                if (w[4] != "active") return fail("expected \"active\"");
                c.active = true;
            }
            // Both the id and the selector must be unique, so there can be at most one category
            // per selector, three in all.
            for (const MapCategory& other : categories) {
                if (other.id == c.id || other.selector == c.selector)
                    return fail("category id or selector given twice");
            }
            categories.push_back(c);
        } else if (d == "header") {
            int i = 0;
            if (w.size() != 3 || !ParseInt(w[1], i) || i < 0 || i > 9) return fail("header <0-9> \"<text>\"");
            // A repeated index replaces the earlier text.
            headerTexts[i] = w[2];
        } else if (d == "value") {
            MapTypedValue v;
            // The kind starts at 1 because the generator gives literals kind 0 and refuses a value
            // type below 1.
            if (w.size() != 4 || w[1].empty() || w[1][0] != '(' || !ParseInt(w[2], v.kind) || v.kind < 1 ||
                v.kind > 21 || !ParseInt(w[3], v.quoteRule) || v.quoteRule < 0)
                return fail("value \"(<name>)\" <kind 1-21> <quoting rule>");
            v.name = w[1];
            typedValues.push_back(v);
        } else if (d == "type") {
            if (w.size() < 3) return fail("type <type> <value>...");
            // Repeated lines for one type add to its list. The type name keeps its letter case,
            // unlike element and attribute names.
            std::vector<MapValue>& values = types[w[1]];
            for (size_t i = 2; i < w.size(); ++i) values.push_back(ParseValue(w[i]));
        } else if (d == "attribute") {
            if (w.size() < 4) return fail("attribute <element> <attribute> <value>...");
            // Keys are lower case to match the names the DTD reader delivers; repeated lines
            // append here too.
            std::vector<MapValue>& values = attributes[{Lower(w[1]), Lower(w[2])}];
            for (size_t i = 3; i < w.size(); ++i) values.push_back(ParseValue(w[i]));
        } else if (d == "quoting") {
            int rule = 0;
            if (w.size() != 3 || !ParseInt(w[2], rule) || rule < 0)
                return fail("quoting <literal-name|literal-text> <rule>");
            if (w[1] == "literal-name")
                literalNameQuoteRule = rule;
            else if (w[1] == "literal-text")
                literalTextQuoteRule = rule;
            else
                return fail("unknown quoting class " + w[1]);
        } else if (d == "omit-start" || d == "container-first" || d == "lasts-to-end" || d == "skip-text" ||
                   d == "expect-attributes") {
            // These five directives share one form, a list of elements. The two vectors keep file
            // order and repeats, while the three sets drop duplicates.
            if (w.size() < 2) return fail(d + " <element>...");
            for (size_t i = 1; i < w.size(); ++i) {
                std::string e = Lower(w[i]);
                if (d == "omit-start")
                    omitStart.push_back(e);
                else if (d == "container-first")
                    containerFirst.push_back(e);
                else if (d == "lasts-to-end")
                    lastsToEnd.insert(e);
                else if (d == "skip-text")
                    skipText.insert(e);
                else
                    expectAttributes.insert(e);
            }
        } else if (d == "first-tag") {
            if (w.size() != 2) return fail("first-tag <element>");
            // A later first-tag line replaces the earlier one, as a second deprecated line for the
            // same element does.
            firstTag = Lower(w[1]);
        } else if (d == "recommend") {
            if (w.size() < 3) return fail("recommend <element> <attribute>...");
            // Attributes accumulate over several recommend lines for one element.
            std::vector<std::string>& list = recommended[Lower(w[1])];
            for (size_t i = 2; i < w.size(); ++i) list.push_back(Lower(w[i]));
        } else if (d == "deprecated") {
            if (w.size() != 3) return fail("deprecated <element> \"<text>\"");
            deprecated[Lower(w[1])] = w[2];
        } else {
            return fail("unknown directive " + d);
        }
    }
    // Concerns the file as a whole, so the message carries no line number.
    if (dtds.empty()) {
        error = name + ": no dtd lines";
        return false;
    }
    return true;
}
