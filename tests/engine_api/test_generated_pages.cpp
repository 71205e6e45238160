// The engine held to onsgmls on generated pages: nested lists, definition lists, tables,
// divisions, block quotes, forms and paragraphs in HTML 4.01 and XHTML 1.0, each optional end
// tag written or left out at random, and on some pages a stray </P> after a container. Each
// page's verdict (clean or not) and the line of its first error or warning must be onsgmls's;
// a difference fails with the smallest page that still shows it.
//
// What the engine keeps by its design is left out of the pages: they are valid or not alike
// under the Strict and Transitional DTDs (no text straight in the body, a block quote or a
// form, no element of one DTD alone), every tag stands where its container allows it (the
// engine places a tag by its nearest allowed container), and text stands only where both DTDs
// let it.
//
// QOR_GENERATED_PAGES sets how many pages a run makes (3000 by default), QOR_GENERATED_SEED
// the first seed ("fresh" for one drawn at the start, which the test prints).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/msgstore.h"
#include "onsgmls_run.h"
#include "platform/folders.h"
#include "shipped_pages.h"

namespace {

// A reproducible random source of its own (the standard distributions differ between
// libraries).
class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state;
};

enum class Kind { Text, P, Ul, Ol, Li, Dl, Dt, Dd, Table, Tr, Td, Th, Div, Blockquote, Form, StrayP };

const char* nameOf(Kind kind)
{
    switch (kind) {
        case Kind::P: return "p";
        case Kind::Ul: return "ul";
        case Kind::Ol: return "ol";
        case Kind::Li: return "li";
        case Kind::Dl: return "dl";
        case Kind::Dt: return "dt";
        case Kind::Dd: return "dd";
        case Kind::Table: return "table";
        case Kind::Tr: return "tr";
        case Kind::Td: return "td";
        case Kind::Th: return "th";
        case Kind::Div: return "div";
        case Kind::Blockquote: return "blockquote";
        case Kind::Form: return "form";
        default: return "";
    }
}

bool endOptional(Kind kind)
{
    return kind == Kind::P || kind == Kind::Li || kind == Kind::Dt || kind == Kind::Dd || kind == Kind::Tr ||
           kind == Kind::Td || kind == Kind::Th;
}

bool isContainer(Kind kind)
{
    return kind == Kind::Ul || kind == Kind::Ol || kind == Kind::Dl || kind == Kind::Table ||
           kind == Kind::Div || kind == Kind::Blockquote || kind == Kind::Form;
}

struct Node {
    Kind kind = Kind::Text;
    bool endWritten = true;  // for the elements whose end tag may be left out
    bool lineAfter = false;  // a line ends after the node
    std::vector<Node> children;
};

struct Page {
    bool xhtml = false;
    bool strict = false;
    std::vector<Node> body;
};

class Generator {
public:
    Generator(uint64_t seed, bool xhtml) : random(seed), xhtml(xhtml)
    {
        // Pages differ in how many end tags they leave out and whether they have stray ones.
        static const int omitRates[] = {0, 30, 60, 90};
        omitRate = xhtml ? (random.chance(30) ? 15 : 0) : omitRates[random.below(4)];
        strayRate = random.chance(20) ? 35 : 0;
    }

    Page page()
    {
        Page made;
        made.xhtml = xhtml;
        made.strict = random.chance(50);
        made.body = blocks(0, false, true);
        return made;
    }

private:
    Node element(Kind kind)
    {
        Node node;
        node.kind = kind;
        node.endWritten = !endOptional(kind) || !random.chance(omitRate);
        node.lineAfter = random.chance(40);
        return node;
    }
    Node text()
    {
        Node node;
        node.lineAfter = random.chance(20);
        return node;
    }

    // Blocks alone (the body, a block quote, a form), with a stray </P> after a container now
    // and then. top: the body's own blocks.
    std::vector<Node> blocks(int depth, bool inForm, bool top)
    {
        std::vector<Node> list;
        const int count = 1 + random.below(3);
        for (int i = 0; i < count; ++i) addBlock(list, depth, inForm, top);
        return list;
    }
    // Text and blocks (a division, a list item, a definition, a table cell).
    std::vector<Node> flow(int depth, bool inForm)
    {
        std::vector<Node> list;
        const int count = 1 + random.below(3);
        for (int i = 0; i < count; ++i) {
            if (random.chance(40))
                list.push_back(text());
            else
                addBlock(list, depth, inForm, false);
        }
        return list;
    }
    void addBlock(std::vector<Node>& list, int depth, bool inForm, bool top)
    {
        list.push_back(block(depth, inForm));
        // An XHTML paragraph of the body is closed: the pages checked together stay apart.
        if (top && xhtml) list.back().endWritten = true;
        if (isContainer(list.back().kind) && random.chance(strayRate)) {
            Node stray;
            stray.kind = Kind::StrayP;
            stray.lineAfter = random.chance(50);
            list.push_back(stray);
        }
    }
    Node block(int depth, bool inForm)
    {
        static const Kind kinds[] = {Kind::P,     Kind::P,   Kind::Ul,  Kind::Ol,         Kind::Dl,
                                     Kind::Table, Kind::Div, Kind::Div, Kind::Blockquote, Kind::Form};
        Kind kind = depth >= 4 ? Kind::P : kinds[random.below(10)];
        // A form holds no form.
        if (kind == Kind::Form && inForm) kind = Kind::Div;
        Node node = element(kind);
        const int inner = depth + 1;
        switch (kind) {
            case Kind::P: node.children.push_back(text()); break;
            case Kind::Ul:
            case Kind::Ol:
                for (int i = 1 + random.below(3); i > 0; --i) {
                    node.children.push_back(element(Kind::Li));
                    node.children.back().children = flow(inner, inForm);
                }
                break;
            case Kind::Dl:
                for (int i = 1 + random.below(3); i > 0; --i) {
                    if (random.chance(40)) {
                        node.children.push_back(element(Kind::Dt));
                        node.children.back().children.push_back(text());
                    } else {
                        node.children.push_back(element(Kind::Dd));
                        node.children.back().children = flow(inner, inForm);
                    }
                }
                break;
            case Kind::Table:
                for (int r = 1 + random.below(2); r > 0; --r) {
                    Node row = element(Kind::Tr);
                    for (int c = 1 + random.below(3); c > 0; --c) {
                        row.children.push_back(element(random.chance(25) ? Kind::Th : Kind::Td));
                        row.children.back().children = flow(inner, inForm);
                    }
                    node.children.push_back(row);
                }
                break;
            case Kind::Div: node.children = flow(inner, inForm); break;
            case Kind::Blockquote: node.children = blocks(inner, inForm, false); break;
            case Kind::Form: node.children = blocks(inner, true, false); break;
            default: break;
        }
        return node;
    }

    Random random;
    bool xhtml;
    int omitRate = 0;
    int strayRate = 0;
};

// The page's lines: its declaration and head on two lines, its body's content, the end.
std::string tagName(const Page& page, Kind kind)
{
    std::string name = nameOf(kind);
    if (!page.xhtml)
        for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
    return name;
}

void write(const Page& page, const Node& node, std::string& line, std::vector<std::string>& lines)
{
    if (node.kind == Kind::Text) {
        line += "x";
    } else if (node.kind == Kind::StrayP) {
        line += "</" + tagName(page, Kind::P) + ">";
    } else {
        const std::string name = tagName(page, node.kind);
        line += "<" + name + (node.kind == Kind::Form ? " action=\"x\">" : ">");
        for (const Node& child : node.children) write(page, child, line, lines);
        if (node.endWritten) line += "</" + name + ">";
    }
    if (node.lineAfter) {
        lines.push_back(line);
        line.clear();
    }
}

std::vector<std::string> contentLines(const Page& page)
{
    std::vector<std::string> lines;
    std::string line;
    for (const Node& node : page.body) write(page, node, line, lines);
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> headLines(bool xhtml, bool strict)
{
    if (xhtml)
        return {strict ? "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
                       : "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
                "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"};
    return {
        strict
            ? "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
            : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
              "\"http://www.w3.org/TR/html4/loose.dtd\">",
        "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>"};
}

std::vector<std::string> pageLines(const Page& page)
{
    std::vector<std::string> lines = headLines(page.xhtml, page.strict);
    const std::vector<std::string> content = contentLines(page);
    lines.insert(lines.end(), content.begin(), content.end());
    lines.push_back(page.xhtml ? "</body></html>" : "</BODY></HTML>");
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A verdict: clean, or the line of the first error or warning.
struct Verdict {
    bool clean = true;
    int firstLine = 0;
    bool operator==(const Verdict&) const = default;
};

bool leavesOutAnEnd(const std::vector<Node>& list)
{
    return std::any_of(list.begin(), list.end(),
                       [](const Node& node) { return !node.endWritten || leavesOutAnEnd(node.children); });
}

// Whether the verdicts are the same. An end tag left out in XHTML is an error that the engine
// reports where the element begins, onsgmls where it finds the end missing: there the
// verdicts alone are compared.
bool agree(const Page& page, const Verdict& engine, const Verdict& reference)
{
    if (page.xhtml && !engine.clean && !reference.clean && leavesOutAnEnd(page.body)) return true;
    return engine == reference;
}

std::string describe(const Verdict& verdict)
{
    return verdict.clean ? "valid" : "invalid, first error on line " + std::to_string(verdict.firstLine);
}

// The lines onsgmls reported errors or warnings on in the file, in its order; false when it
// wrote something else than such messages.
bool reportedLines(const std::string& output, const std::string& path, std::vector<int>* lines)
{
    std::istringstream in(output);
    std::string line;
    const std::string prefix = ":" + path + ":";
    while (std::getline(in, line)) {
        const size_t at = line.find(prefix);
        if (at == std::string::npos) return false;
        const char* rest = line.c_str() + at + prefix.size();
        char* end = nullptr;
        const long number = std::strtol(rest, &end, 10);
        if (end == rest || *end != ':') return false;
        lines->push_back(static_cast<int>(number));
    }
    return true;
}

class GeneratedPagesTest : public ShippedDatabaseTest {
protected:
    Verdict engineVerdict(const std::vector<std::string>& lines)
    {
        Verdict verdict;
        const int result = runPage("generated.html", lines);
        EXPECT_GE(result, 0) << "QorRunJob failed";
        if (result < 0) return verdict;
        const int kept = QorGetIntegerEZ(result, 6003);
        for (int i = 1; i <= kept; ++i) {
            const int kind = QorGetInteger2EZ(result, 15000, i);
            if (kind != MessageKindError && kind != MessageKindWarning) continue;
            const int line = QorGetInteger2EZ(result, 15001, i);
            if (verdict.clean || line < verdict.firstLine) verdict.firstLine = line;
            verdict.clean = false;
        }
        EXPECT_EQ(QorFreeHandle(result, 0), result);
        return verdict;
    }

    std::string file(const std::string& name) const
    {
        return qor::platform::tempDir() + "/generated-" + std::to_string(getpid()) + "-" + name;
    }

    // onsgmls on the lines, written to a file of this run under the name: its status, its
    // messages and the lines they name.
    int onsgmlsOn(const std::vector<std::string>& lines, const std::string& name, bool xhtml, std::string* out,
                  std::vector<int>* reported)
    {
        const std::string path = file(name);
        std::ofstream(path, std::ios::binary) << joined(lines);
        const int status = onsgmls::check(path, xhtml, out);
        std::remove(path.c_str());
        EXPECT_GE(status, 0) << "onsgmls could not be run";
        EXPECT_TRUE(reportedLines(*out, path, reported)) << *out;
        return status;
    }

    // onsgmls on one page of its own.
    Verdict onsgmlsVerdict(const std::vector<std::string>& lines, bool xhtml)
    {
        std::string out;
        std::vector<int> reported;
        const int status = onsgmlsOn(lines, "page.html", xhtml, &out, &reported);
        Verdict verdict;
        if (status == 0 && out.empty()) return verdict;
        verdict.clean = false;
        verdict.firstLine = reported.empty() ? 0 : *std::min_element(reported.begin(), reported.end());
        return verdict;
    }

    // onsgmls on pages of one kind, checked together: their contents follow one another in
    // one body, each followed by a line with a rule, which ends a paragraph left open as the
    // end of a page's body would. What ends an XHTML page's paragraph is written, and a stray
    // end tag leaves onsgmls as it was, so each page's messages are its own.
    std::vector<Verdict> onsgmlsVerdicts(const std::vector<const Page*>& pages, bool xhtml, bool strict)
    {
        std::vector<std::string> lines = headLines(xhtml, strict);
        const int head = static_cast<int>(lines.size());
        std::vector<int> firstLine;  // the file's line of each page's first content line
        std::vector<int> ruleLine;
        for (const Page* page : pages) {
            firstLine.push_back(static_cast<int>(lines.size()) + 1);
            const std::vector<std::string> content = contentLines(*page);
            lines.insert(lines.end(), content.begin(), content.end());
            lines.push_back(xhtml ? "<hr />" : "<HR>");
            ruleLine.push_back(static_cast<int>(lines.size()));
        }
        lines.push_back(xhtml ? "</body></html>" : "</BODY></HTML>");
        std::string out;
        std::vector<int> reported;
        onsgmlsOn(lines, "batch.html", xhtml, &out, &reported);
        std::vector<Verdict> verdicts(pages.size());
        for (const int line : reported) {
            // The page whose lines (its rule standing for its end) hold the line.
            const auto after = std::upper_bound(firstLine.begin(), firstLine.end(), line);
            if (after == firstLine.begin()) continue;
            const size_t k = static_cast<size_t>(after - firstLine.begin()) - 1;
            const int pageLine = line == ruleLine[k]
                                     ? head + static_cast<int>(contentLines(*pages[k]).size()) + 1
                                     : head + line - firstLine[k] + 1;
            Verdict& verdict = verdicts[k];
            if (verdict.clean || pageLine < verdict.firstLine) verdict.firstLine = pageLine;
            verdict.clean = false;
        }
        return verdicts;
    }

    // Whether the engine and onsgmls differ on the page, each checking it on its own.
    bool differs(const Page& page)
    {
        const std::vector<std::string> lines = pageLines(page);
        return !agree(page, engineVerdict(lines), onsgmlsVerdict(lines, page.xhtml));
    }

    // The smallest page found that still differs: nodes taken out (every element keeps one
    // child), end tags written, lines joined, as long as the difference stays.
    Page shrink(Page page)
    {
        bool smaller = true;
        while (smaller) {
            smaller = false;
            // Every change the page allows now, tried in turn; the first that keeps the
            // difference is taken and the list is made again.
            std::vector<std::vector<size_t>> paths;
            std::function<void(const std::vector<Node>&, std::vector<size_t>)> collect =
                [&](const std::vector<Node>& list, std::vector<size_t> path) {
                    for (size_t i = 0; i < list.size(); ++i) {
                        path.push_back(i);
                        paths.push_back(path);
                        collect(list[i].children, path);
                        path.pop_back();
                    }
                };
            collect(page.body, {});
            auto listOf = [](Page& p, const std::vector<size_t>& path) {
                std::vector<Node>* list = &p.body;
                for (size_t i = 0; i + 1 < path.size(); ++i) list = &(*list)[path[i]].children;
                return list;
            };
            for (const std::vector<size_t>& path : paths) {
                for (int change = 0; change < 3 && !smaller; ++change) {
                    Page tried = page;
                    std::vector<Node>* list = listOf(tried, path);
                    Node& node = (*list)[path.back()];
                    if (change == 0) {
                        if (list->size() < 2) continue;
                        list->erase(list->begin() + static_cast<std::ptrdiff_t>(path.back()));
                    } else if (change == 1) {
                        if (node.endWritten) continue;
                        node.endWritten = true;
                    } else {
                        if (!node.lineAfter) continue;
                        node.lineAfter = false;
                    }
                    if (differs(tried)) {
                        page = tried;
                        smaller = true;
                    }
                }
                if (smaller) break;
            }
        }
        return page;
    }
};

uint64_t settingOr(const char* name, uint64_t otherwise, bool* fresh = nullptr)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return otherwise;
    if (fresh && std::string(value) == "fresh") {
        *fresh = true;
        return (static_cast<uint64_t>(std::random_device()()) << 32) ^ std::random_device()();
    }
    return std::strtoull(value, nullptr, 10);
}

TEST_F(GeneratedPagesTest, EngineGivesTheVerdictsOfOnsgmls)
{
    const std::string missing = onsgmls::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const uint64_t count = settingOr("QOR_GENERATED_PAGES", 3000);
    bool fresh = false;
    const uint64_t firstSeed = settingOr("QOR_GENERATED_SEED", 1, &fresh);
    if (fresh) std::printf("generated pages: first seed %llu\n", static_cast<unsigned long long>(firstSeed));

    // Each page of its own seed, so that a failing one is made again by its seed alone.
    std::vector<Page> pages;
    std::vector<uint64_t> seeds;
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t seed = firstSeed + k;
        seeds.push_back(seed);
        pages.push_back(Generator(seed, seed % 4 == 3).page());
    }
    int invalid = 0;
    int differing = 0;
    // Checked together by kind, in batches of a few hundred pages.
    for (const bool xhtml : {false, true}) {
        for (const bool strict : {false, true}) {
            std::vector<size_t> ofKind;
            for (size_t k = 0; k < pages.size(); ++k)
                if (pages[k].xhtml == xhtml && pages[k].strict == strict) ofKind.push_back(k);
            for (size_t from = 0; from < ofKind.size(); from += 400) {
                const size_t to = std::min(ofKind.size(), from + 400);
                std::vector<const Page*> batch;
                for (size_t i = from; i < to; ++i) batch.push_back(&pages[ofKind[i]]);
                const std::vector<Verdict> expected = onsgmlsVerdicts(batch, xhtml, strict);
                for (size_t i = from; i < to; ++i) {
                    const Page& page = pages[ofKind[i]];
                    const Verdict engine = engineVerdict(pageLines(page));
                    Verdict reference = expected[i - from];
                    if (!reference.clean) ++invalid;
                    if (agree(page, engine, reference)) continue;
                    // Checked on its own before it counts.
                    reference = onsgmlsVerdict(pageLines(page), xhtml);
                    if (agree(page, engine, reference)) continue;
                    // The first is shrunk (each step asks onsgmls again), the next few named.
                    if (++differing > 8) continue;
                    std::string shown;
                    if (differing == 1) {
                        const std::vector<std::string> lines = pageLines(shrink(page));
                        shown = ". The smallest page that still differs (the engine: " +
                                describe(engineVerdict(lines)) +
                                ", onsgmls: " + describe(onsgmlsVerdict(lines, xhtml)) + "):\n" +
                                joined(lines);
                    }
                    ADD_FAILURE() << "page of seed " << seeds[ofKind[i]] << ": the engine finds it "
                                  << describe(engine) << ", onsgmls " << describe(reference) << shown;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pages on which the engine and onsgmls differ, of " << count;
    // The pages hold both verdicts in good number (a few pages of a run by hand may not).
    if (count >= 1000) {
        EXPECT_GT(invalid, static_cast<int>(count / 20));
        EXPECT_LT(invalid, static_cast<int>(count - count / 5));
    }
    std::printf("generated pages: %llu, %d invalid for onsgmls, %d differ\n",
                static_cast<unsigned long long>(count), invalid, differing);
}

}  // namespace
