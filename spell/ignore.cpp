// Ignore rules.
#include "spell/ignore.h"

#include "platform/classes/typinfo.h"
#include "spell/codepage.h"

#include <algorithm>

using namespace qor::spell;

QOR_IMPLEMENT_CLASS(TParserIgnore, TObject, "Orto") {}
QOR_IMPLEMENT_CLASS(TParserIgnoreBase, TParserIgnore, "Orto") {}
QOR_IMPLEMENT_CLASS(THTMLIgnore, TParserIgnoreBase, "Orto") {}
QOR_IMPLEMENT_CLASS(TURLIgnore, TParserIgnoreBase, "Orto") {}
QOR_IMPLEMENT_CLASS(TQuotedLineIgnore, TParserIgnoreBase, "Orto") {}
QOR_IMPLEMENT_CLASS(TUppercaseWordIgnore, TParserIgnoreBase, "Orto") {}
QOR_IMPLEMENT_CLASS(TNumbersIgnore, TParserIgnoreBase, "Orto") {}
QOR_IMPLEMENT_CLASS(TAbbreviationsIgnore, TParserIgnoreBase, "Orto") {}

namespace qor::spell {

namespace {

// Whether the text at the parser begins with `text`: a full match leaves the parser on the
// last matched character, a failed one where it started.
bool matchAt(TControlParser* parser, std::string_view text)
{
    if (text.empty()) return true;
    if (parser->GetChar() != text[0]) return false;
    if (text.size() == 1) return true;
    if (!parser->MoveNext()) return false;
    if (matchAt(parser, text.substr(1))) return true;
    parser->MovePrevious();
    return false;
}

}  // namespace

bool THTMLIgnore::ExecuteIgnore(char c, TControlParser* parser)
{
    if (c != '<' || !parser) return false;
    // A plain tag (no comment, no server block) that ends on the line the cursor shows at
    // once is passed in one step, onto its '>'.
    if (const std::string_view ahead = parser->Ahead(); ahead.size() > 1 && ahead[1] != '%' && ahead[1] != '?' &&
                                                        !ahead.substr(1).starts_with("!--")) {
        if (const size_t end = ahead.find('>', 1); end != std::string_view::npos) {
            parser->Skip(end);
            return true;
        }
    }
    if (!parser->MoveNext()) return true;
    const bool comment = matchAt(parser, "!--");
    const char c2 = parser->GetChar();
    const bool server = !comment && (c2 == '%' || c2 == '?');
    bool previousMark = false;
    for (;;) {
        // A tag ends at its first '>': what the cursor shows at once is searched in place, up
        // to its last character, which a move may take to the next line.
        if (!comment && !server) {
            if (const std::string_view ahead = parser->Ahead(); ahead.size() > 1) {
                const size_t end = std::min(ahead.find('>'), ahead.size() - 1);
                if (end) parser->Skip(end);
            }
        }
        // The end condition, tested before each pass.
        bool atEnd;
        if (comment) {
            atEnd = matchAt(parser, "-->");
        } else {
            atEnd = parser->GetChar() == '>' && (!server || previousMark);
        }
        if (atEnd) break;
        previousMark = parser->GetChar() == c2;
        if (!parser->MoveNext()) break;
    }
    return true;
}

bool THTMLIgnore::ExecuteWordIgnorePostCheck(const std::string& word, TControlParser*)
{
    return !word.empty() && word[0] == '&';
}

bool TURLIgnore::ExecuteWordIgnorePreCheck(const std::string& word, TControlParser* parser)
{
    if (!parser) return false;
    bool url = false;
    const char c = parser->GetChar();
    // Only a word followed by one of these can begin an address: the others (nearly every
    // word) are passed without making a lower-case copy.
    if (c != ':' && c != '@' && c != '\\' && c != '/') return false;
    const std::string w = lowerCase(word);
    if (c == ':') {
        static const char* const kSchemes[] = {"http", "ftp",   "news",   "mailto", "nntp",
                                               "file", "https", "telnet", "wais"};
        for (const char* s : kSchemes)
            if (w == s) url = true;
    }
    if (c == '@') url = true;
    if ((c == '\\' || c == '/') && w.rfind("www.", 0) == 0) url = true;
    if (url) {
        static const std::string kDelimiters = std::string("\r\n\t \"()[]{},<>'") + '\0';
        while (kDelimiters.find(parser->GetChar()) == std::string::npos)
            if (!parser->MoveNext()) break;
    }
    return url;
}

bool TURLIgnore::ExecuteWordIgnorePostCheck(const std::string& word, TControlParser*)
{
    if (lowerCase(word).rfind("www.", 0) == 0) return true;
    // A dotted name (a file, host or package name such as "adduser.conf", "a.js"): parts
    // joined by single periods, each beginning and ending with a letter or digit, one of them
    // longer than a letter, so that abbreviations ("e.g", "U.S") are still theirs to judge. A
    // period that ends a sentence after the name is no part of it.
    auto alnum = [](unsigned char c) {
        return (c >= '0' && c <= '9') || upper1252(c) != lower1252(c) || c >= 0xC0;
    };
    std::string_view name = word;
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    size_t start = 0;
    bool dotted = false;
    bool longPart = false;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '.') continue;
        if (i == start) return false;
        if (!alnum(static_cast<unsigned char>(name[start])) ||
            !alnum(static_cast<unsigned char>(name[i - 1])))
            return false;
        longPart = longPart || i - start > 1;
        dotted = dotted || i < name.size();
        start = i + 1;
    }
    return dotted && longPart;
}

bool TQuotedLineIgnore::ExecuteLineIgnore(const std::string& line)
{
    return !line.empty() && QuoteChars.find(line[0]) != std::string::npos;
}

bool TQuotedLineIgnore::ExecuteWordIgnorePostCheck(const std::string&, TControlParser* parser)
{
    if (!parser) return false;
    return ExecuteLineIgnore(parser->GetLine());
}

bool TUppercaseWordIgnore::ExecuteWordIgnorePostCheck(const std::string& word, TControlParser*)
{
    return word == upperCase(word);
}

bool TNumbersIgnore::ExecuteWordIgnorePostCheck(const std::string& word, TControlParser*)
{
    for (char c : word)
        if (c >= '0' && c <= '9') return true;
    return false;
}

bool TAbbreviationsIgnore::ExecuteWordIgnorePostCheck(const std::string& word, TControlParser*)
{
    if (word.find('.') == std::string::npos) return false;
    std::string_view s = word;
    while (s.size() >= 3 && s[1] == '.') s.remove_prefix(2);
    // What is left must be one letter, with or without its period ("e.gg" is no abbreviation).
    return s.size() == 1 || (s.size() == 2 && s[1] == '.');
}

}  // namespace qor::spell
