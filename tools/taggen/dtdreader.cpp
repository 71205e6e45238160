// A small reader of the document type definitions of HTML 4.01 (SGML) and XHTML 1.0 (XML).
#include "tools/taggen/dtdreader.h"

#include <cctype>
#include <cstdio>

#include "foundation/pathprocessor.h"

namespace {

// Bounds the recursion over entities, so that one which refers to itself ends in an error instead
// of exhausting the stack. With a declared as "%a;", ExpandTokens at depth 0 asks EntityTokens for
// depth 1, then 2 and so on; depth 40 still passes and 41 fails.
const int MaxEntityDepth = 40;

// Opened in binary mode, so line ends arrive as they are in the file and IsSpace has to accept
// '\r'. An empty file succeeds with empty text. After a read error the result is false, but text
// keeps the part read so far.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // The error flag belongs to the stream, so it has to be read before fclose releases it. A zero
    // from fread alone does not tell the end of the file from a failure.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Only a leading '/' marks a name as absolute. An empty name stays empty rather than turning into
// the folder itself.
std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (name.empty() || name[0] == '/' || dir.empty()) return name;
    return dir + "/" + name;
}

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Digits and '-' count as name characters even at the start of a token. So a default value such as
// 1 is read as a Name, and so is a lone "-", which ParseElement relies on for minimisation and
// exclusions.
bool IsNameChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '.' || c == '-' || c == '_' || c == ':';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// --- Tokens of markup declarations ------------------------------------------------------------

enum class TokenKind { Name, EntityRef, Literal, Punct };

// The parser matches on kind first and text second, so a quoted "EMPTY" is a Literal and is not
// taken for the keyword. Quotes, and the '%' and ';' of a reference, are no longer in the text.
struct Token {
    TokenKind kind;
    std::string text;  // a name, an entity name, a literal's content, or one punctuation character
    // Needed to tell an occurrence indicator from an inclusion. In "(A|B)+ +(C)" the first '+'
    // touches the group and belongs to it, while the second has a space before it and opens an
    // exception.
    bool spaceBefore;  // white space (or a comment) came before it
};

// Splits declaration text into tokens. Stops at a '>' outside literals and comments (the end of
// a declaration) or at the end of the text; "--" comments are skipped.
class Tokenizer {
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the tokenizer; a
    // temporary must not be passed.
    Tokenizer(const std::string& text, size_t pos) : text(text), pos(pos) {}

    // Reads tokens up to the closing '>' (consumed) or the end of the text. False on an
    // unterminated literal or comment.
    bool Read(std::vector<Token>& tokens, bool stopAtGreater, std::string& error)
    {
        bool space = false;
        while (pos < text.size()) {
            char c = text[pos];
            if (IsSpace(c)) {
                space = true;
                ++pos;
                continue;
            }
            if (c == '-' && pos + 1 < text.size() && text[pos + 1] == '-') {
                size_t end = text.find("--", pos + 2);
                if (end == std::string::npos) {
                    error = "unterminated comment";
                    return false;
                }
                pos = end + 2;
                // A comment separates tokens just as white space does, so the token after it is
                // marked as having space before it.
                space = true;
                continue;
            }
            if (c == '>' && stopAtGreater) {
                ++pos;
                return true;
            }
            if (c == '"' || c == '\'') {
                // The literal runs to the next quote of the same kind, so the other kind may
                // appear inside, and so may '>' and "--". References inside it stay as text until
                // ExpandEntitiesInText is applied.
                size_t end = text.find(c, pos + 1);
                if (end == std::string::npos) {
                    error = "unterminated literal";
                    return false;
                }
                tokens.push_back({TokenKind::Literal, text.substr(pos + 1, end - pos - 1), space});
                pos = end + 1;
            } else if (c == '%' && pos + 1 < text.size() && IsNameChar(text[pos + 1])) {
                size_t start = ++pos;
                while (pos < text.size() && IsNameChar(text[pos])) ++pos;
                tokens.push_back({TokenKind::EntityRef, text.substr(start, pos - start), space});
                // The closing ';' is optional: a reference also ends at the first character that
                // cannot be part of a name.
                if (pos < text.size() && text[pos] == ';') ++pos;
            } else if (IsNameChar(c) || c == '#') {
                size_t start = pos++;
                while (pos < text.size() && IsNameChar(text[pos])) ++pos;
                tokens.push_back({TokenKind::Name, text.substr(start, pos - start), space});
            } else {
                tokens.push_back({TokenKind::Punct, std::string(1, c), space});
                ++pos;
            }
            space = false;
        }
        if (stopAtGreater) {
            error = "declaration not closed by '>'";
            return false;
        }
        return true;
    }

    // After a successful Read with stopAtGreater this is the offset just past the '>', where
    // ParseText goes on.
    size_t Position() const { return pos; }

private:
    const std::string& text;
    size_t pos;
};

bool IsPunct(const Token& t, char c)
{
    return t.kind == TokenKind::Punct && t.text.size() == 1 && t.text[0] == c;
}

// The word must be given in upper case, since only the token's text is converted before the
// comparison.
bool IsKeyword(const Token& t, const char* word)
{
    return t.kind == TokenKind::Name && Upper(t.text) == word;
}

// --- The parser -------------------------------------------------------------------------------

class Parser {
public:
    Parser(const DtdCatalog& catalog, Dtd& dtd, std::string& error) : catalog(catalog), dtd(dtd), error(error)
    {}

    bool ParseText(const std::string& text, const std::string& baseDir, int depth);

private:
    bool ParseDeclaration(const std::string& keyword, std::vector<Token>& tokens, const std::string& baseDir);
    bool ParseEntity(const std::vector<Token>& tokens, const std::string& baseDir);
    bool ParseElement(const std::vector<Token>& tokens);
    bool ParseAttlist(const std::vector<Token>& tokens);
    bool ParseAttributeDefinitions(const std::vector<Token>& tokens, std::vector<DtdAttributeItem>& items,
                                   int depth);
    bool ParseType(const std::vector<Token>& tokens, size_t& i, DtdAttribute& attribute, int depth);
    bool ParseDefault(const std::vector<Token>& tokens, size_t& i, DtdAttribute& attribute, int depth);
    bool ParseNameGroup(const std::vector<Token>& tokens, size_t& i, std::vector<std::string>& names,
                        bool lower);
    bool ParseExpandedNameGroup(const std::vector<Token>& tokens, size_t& i, std::vector<std::string>& names,
                                int depth, const char* unclosed);
    bool MarkedSectionStatus(const std::string& text, size_t& pos, std::string& status, int depth);

    bool EntityTokens(const std::string& name, std::vector<Token>& tokens, int depth);
    bool ExpandTokens(const std::vector<Token>& in, std::vector<Token>& out, int depth);
    bool ExpandEntitiesInText(const std::string& in, std::string& out, int depth);
    bool LoadExternal(const DtdEntity& entity, std::string& text, std::string& dir);
    // Keeps the first message only. The innermost method fails first and knows the most, so the
    // more general messages of its callers do not replace it. This requires the error string to be
    // empty when parsing starts, which ReadText takes care of.
    bool Fail(const std::string& message)
    {
        if (error.empty()) error = message;
        return false;
    }

    const DtdCatalog& catalog;
    Dtd& dtd;
    std::string& error;
};

// Tries the public identifier in the catalog first, then the system identifier in the catalog, and
// last the system identifier as a file name. That name is relative to the folder of the text that
// declared the entity, not of the one that refers to it. On success dir is the folder of the file
// found, which becomes the base for entities declared inside it.
bool Parser::LoadExternal(const DtdEntity& entity, std::string& text, std::string& dir)
{
    std::string path;
    if (!entity.publicId.empty()) path = catalog.ResolvePublic(entity.publicId);
    if (path.empty() && !entity.systemId.empty()) {
        path = catalog.ResolveSystem(entity.systemId);
        if (path.empty()) path = JoinPath(entity.baseDir, entity.systemId);
    }
    if (path.empty()) return Fail("cannot resolve external entity \"" + entity.publicId + "\"");
    if (!ReadWholeFile(path, text)) return Fail("cannot read " + path);
    dir = folderOfPath(path);
    return true;
}

// The tokens of a parameter entity's text.
bool Parser::EntityTokens(const std::string& name, std::vector<Token>& tokens, int depth)
{
    if (depth > MaxEntityDepth) return Fail("parameter entities nested too deeply at %" + name + ";");
    auto it = dtd.parameterEntities.find(name);
    if (it == dtd.parameterEntities.end()) return Fail("undeclared parameter entity %" + name + ";");
    // Only ParseText, between declarations, loads external entities; here there is no text to
    // split into tokens.
    if (it->second.external) return Fail("external parameter entity %" + name + "; inside a declaration");
    Tokenizer tokenizer(it->second.text, 0);
    std::string tokenError;
    if (!tokenizer.Read(tokens, false, tokenError)) return Fail("in %" + name + ";: " + tokenError);
    return true;
}

// Replaces every entity reference by the tokens of its text, recursively.
bool Parser::ExpandTokens(const std::vector<Token>& in, std::vector<Token>& out, int depth)
{
    for (const Token& t : in) {
        if (t.kind != TokenKind::EntityRef) {
            out.push_back(t);
            continue;
        }
        std::vector<Token> inner;
        if (!EntityTokens(t.text, inner, depth + 1)) return false;
        // The first token of the replacement takes over the space in front of the reference.
        // Otherwise a '+' that comes from an entity after a space would look as if it were
        // attached to the group before it.
        if (!inner.empty()) inner[0].spaceBefore = inner[0].spaceBefore || t.spaceBefore;
        if (!ExpandTokens(inner, out, depth + 1)) return false;
    }
    return true;
}

// Expands the parameter-entity references inside a literal.
bool Parser::ExpandEntitiesInText(const std::string& in, std::string& out, int depth)
{
    if (depth > MaxEntityDepth) return Fail("parameter entities nested too deeply in a literal");
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 1 < in.size() && IsNameChar(in[i + 1])) {
            size_t start = i + 1, end = start;
            while (end < in.size() && IsNameChar(in[end])) ++end;
            std::string name = in.substr(start, end - start);
            auto it = dtd.parameterEntities.find(name);
            if (it == dtd.parameterEntities.end() || it->second.external)
                return Fail("cannot expand %" + name + "; in a literal");
            if (!ExpandEntitiesInText(it->second.text, out, depth + 1)) return false;
            // The loop's ++i still follows, so i is left on the last character of the reference.
            // For "%a;b" end is 2, the ';', and the loop goes on at 3 with 'b'. For "%a b" end is
            // 2, the space, so i becomes 1 and the space is still copied.
            i = (end < in.size() && in[end] == ';') ? end : end - 1;
        } else {
            out += in[i];
        }
    }
    return true;
}

// Reads a sequence of whole declarations, and calls itself for each parameter entity referenced
// between them. Marked sections are counted per call, so a section has to open and close within
// the same file or entity text. What was parsed before a failure stays in the Dtd.
bool Parser::ParseText(const std::string& text, const std::string& baseDir, int depth)
{
    if (depth > MaxEntityDepth) return Fail("entities nested too deeply");
    int includeDepth = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (IsSpace(c)) {
            // The order of the tests below matters: "<!--" and "<![" also begin with "<!", so they
            // have to be tried before the general declaration branch.
            ++pos;
        } else if (text.compare(pos, 4, "<!--") == 0) {
            // A comment declaration: one or more comments, then '>'.
            pos += 2;
            for (;;) {
                while (pos < text.size() && IsSpace(text[pos])) ++pos;
                if (text.compare(pos, 2, "--") == 0) {
                    size_t end = text.find("--", pos + 2);
                    if (end == std::string::npos) return Fail("unterminated comment");
                    pos = end + 2;
                } else if (pos < text.size() && text[pos] == '>') {
                    ++pos;
                    break;
                } else {
                    return Fail("bad comment declaration");
                }
            }
        } else if (text.compare(pos, 3, "<![") == 0) {
            pos += 3;
            std::string status;
            if (!MarkedSectionStatus(text, pos, status, depth)) return false;
            if (status == "INCLUDE") {
                // An included section needs no separate parse: its content goes through this same
                // loop, and the "]]>" branch takes the count back down.
                ++includeDepth;
            } else {
                // Skip the section, counting nested sections.
                int nested = 1;
                while (nested > 0) {
                    size_t open = text.find("<![", pos);
                    size_t close = text.find("]]>", pos);
                    if (close == std::string::npos) return Fail("unterminated marked section");
                    if (open != std::string::npos && open < close && status == "IGNORE") {
                        ++nested;
                        pos = open + 3;
                    } else {
                        --nested;
                        pos = close + 3;
                    }
                }
            }
        } else if (text.compare(pos, 3, "]]>") == 0) {
            if (includeDepth == 0) return Fail("']]>' outside a marked section");
            --includeDepth;
            pos += 3;
        } else if (text.compare(pos, 2, "<?") == 0) {
            // Ending at the first '>' suits both forms: SGML closes a processing instruction with
            // ">" and XML with "?>".
            size_t end = text.find('>', pos);
            if (end == std::string::npos) return Fail("unterminated processing instruction");
            pos = end + 1;
        } else if (text.compare(pos, 2, "<!") == 0) {
            size_t start = pos + 2, end = start;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            std::string keyword = Upper(text.substr(start, end - start));
            if (keyword.empty()) return Fail("markup declaration without a keyword");
            // Starts behind the keyword, so the tokens hold only what follows it. A '>' inside a
            // literal or a comment does not end the declaration, which a plain search for '>'
            // would get wrong.
            Tokenizer tokenizer(text, end);
            std::vector<Token> tokens;
            std::string tokenError;
            if (!tokenizer.Read(tokens, true, tokenError)) return Fail("<!" + keyword + ": " + tokenError);
            pos = tokenizer.Position();
            if (!ParseDeclaration(keyword, tokens, baseDir)) return false;
        } else if (c == '%' && pos + 1 < text.size() && IsNameChar(text[pos + 1])) {
            size_t start = ++pos;
            while (pos < text.size() && IsNameChar(text[pos])) ++pos;
            std::string name = text.substr(start, pos - start);
            if (pos < text.size() && text[pos] == ';') ++pos;
            auto it = dtd.parameterEntities.find(name);
            if (it == dtd.parameterEntities.end()) return Fail("undeclared parameter entity %" + name + ";");
            // A copy, because the nested ParseText may add entities to the table while this one is
            // still in use.
            DtdEntity entity = it->second;
            if (entity.external) {
                std::string content, dir;
                if (!LoadExternal(entity, content, dir)) return false;
                if (!ParseText(content, dir, depth + 1)) return false;
            } else if (!ParseText(entity.text, baseDir, depth + 1)) {
                return false;
            }
        } else {
            return Fail(std::string("unexpected character '") + c + "' in the DTD");
        }
    }
    if (includeDepth != 0) return Fail("unterminated marked section");
    return true;
}

// Reads the status keywords of a marked section up to its '['. IGNORE wins over the others,
// then CDATA and RCDATA (their content is skipped too), then INCLUDE (also the default).
bool Parser::MarkedSectionStatus(const std::string& text, size_t& pos, std::string& status, int depth)
{
    size_t open = text.find('[', pos);
    if (open == std::string::npos) return Fail("marked section without '['");
    std::string keywords = text.substr(pos, open - pos);
    pos = open + 1;
    std::vector<Token> raw, tokens;
    // The keywords sit in a named string because the tokenizer only refers to its text.
    Tokenizer tokenizer(keywords, 0);
    std::string tokenError;
    if (!tokenizer.Read(raw, false, tokenError)) return Fail("marked section: " + tokenError);
    if (!ExpandTokens(raw, tokens, depth)) return false;
    bool ignore = false, cdata = false;
    for (const Token& t : tokens) {
        std::string k = Upper(t.text);
        if (k == "IGNORE")
            ignore = true;
        else if (k == "CDATA" || k == "RCDATA")
            cdata = true;
        else if (k != "INCLUDE" && k != "TEMP")
            return Fail("unknown marked section keyword " + t.text);
    }
    status = ignore ? "IGNORE" : cdata ? "CDATA" : "INCLUDE";
    return true;
}

bool Parser::ParseDeclaration(const std::string& keyword, std::vector<Token>& tokens,
                              const std::string& baseDir)
{
    if (keyword == "ENTITY") return ParseEntity(tokens, baseDir);
    if (keyword == "ELEMENT") return ParseElement(tokens);
    if (keyword == "ATTLIST") return ParseAttlist(tokens);
    return true;  // NOTATION, SHORTREF, USEMAP...: nothing the database needs
}

// The replacement text is stored as written, with its references unexpanded; they are looked up
// when the entity is used. Tokens after the last part needed are ignored.
bool Parser::ParseEntity(const std::vector<Token>& tokens, const std::string& baseDir)
{
    size_t i = 0;
    bool parameter = false;
    if (i < tokens.size() && IsPunct(tokens[i], '%')) {
        parameter = true;
        ++i;
    }
    if (i >= tokens.size() || tokens[i].kind != TokenKind::Name)
        return Fail("ENTITY declaration without a name");
    std::string name = tokens[i++].text;
    DtdEntity entity;
    entity.baseDir = baseDir;
    // A Name here is a keyword, while a Literal is the replacement text itself. In "nbsp CDATA
    // "&#160;"" the keyword is skipped and "&#160;" becomes the text, with the character reference
    // left undecoded.
    if (i < tokens.size() && tokens[i].kind == TokenKind::Name) {
        std::string k = Upper(tokens[i].text);
        if (k == "PUBLIC" || k == "SYSTEM") {
            entity.external = true;
            ++i;
            if (k == "PUBLIC") {
                if (i >= tokens.size() || tokens[i].kind != TokenKind::Literal)
                    return Fail("ENTITY " + name + ": PUBLIC without an identifier");
                entity.publicId = tokens[i++].text;
            }
            // The system identifier is optional here, also after SYSTEM. Whether the entity can be
            // found is decided in LoadExternal, so an unresolvable entity does no harm as long as
            // nothing refers to it.
            if (i < tokens.size() && tokens[i].kind == TokenKind::Literal) entity.systemId = tokens[i++].text;
        } else {
            ++i;  // CDATA, SDATA, PI, STARTTAG...: a data text follows
        }
    }
    if (!entity.external) {
        if (i >= tokens.size() || tokens[i].kind != TokenKind::Literal)
            return Fail("ENTITY " + name + " without a replacement text");
        entity.text = tokens[i].text;
    }
    // The first declaration of an entity is the one that counts.
    if (parameter) {
        dtd.parameterEntities.emplace(name, entity);
    } else if (!dtd.generalEntityTexts.count(name)) {
        // The vector keeps the order of declaration. The count test above keeps it free of
        // duplicates and in step with the texts.
        dtd.generalEntities.push_back(name);
        dtd.generalEntityTexts[name] = entity.text;
    }
    return true;
}

// A name, or a group of names joined by '|', ',' or '&' (entity references inside expanded).
bool Parser::ParseNameGroup(const std::vector<Token>& tokens, size_t& i, std::vector<std::string>& names,
                            bool lower)
{
    if (i >= tokens.size()) return Fail("name or name group expected");
    if (tokens[i].kind == TokenKind::Name) {
        names.push_back(lower ? Lower(tokens[i].text) : tokens[i].text);
        ++i;
        return true;
    }
    if (!IsPunct(tokens[i], '(')) return Fail("name group expected");
    int nesting = 0;
    for (; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (IsPunct(t, '('))
            ++nesting;
        else if (IsPunct(t, ')')) {
            // Only the parenthesis that brings the level back to 0 ends the group. In "((a|b),c)"
            // the level goes 1, 2, 1 and then 0 after c.
            if (--nesting == 0) {
                ++i;
                return true;
            }
        } else if (t.kind == TokenKind::Name)
            names.push_back(lower ? Lower(t.text) : t.text);
    }
    return Fail("name group not closed");
}

// The group that opens at tokens[i], with the entity references inside it expanded first (they
// may stand for names or for whole parts of the group); i moves past its closing parenthesis.
bool Parser::ParseExpandedNameGroup(const std::vector<Token>& tokens, size_t& i,
                                    std::vector<std::string>& names, int depth, const char* unclosed)
{
    size_t end = i;
    int nesting = 0;
    for (; end < tokens.size(); ++end) {
        if (IsPunct(tokens[end], '('))
            ++nesting;
        else if (IsPunct(tokens[end], ')') && --nesting == 0)
            break;
    }
    if (end >= tokens.size()) return Fail(unclosed);
    std::vector<Token> group(tokens.begin() + static_cast<long>(i),
                             tokens.begin() + static_cast<long>(end) + 1),
        expanded;
    if (!ExpandTokens(group, expanded, depth)) return false;
    // Expansion changes the number of tokens, so the group is read with an index of its own, and i
    // is set from the end found in the original tokens.
    size_t j = 0;
    if (!ParseNameGroup(expanded, j, names, true)) return false;
    i = end + 1;
    return true;
}

// Content models are expanded completely before reading, as only the resulting element names are
// kept. The order is fixed: names, optional minimisation, content, then exceptions.
bool Parser::ParseElement(const std::vector<Token>& raw)
{
    std::vector<Token> tokens;
    if (!ExpandTokens(raw, tokens, 0)) return false;
    size_t i = 0;
    std::vector<std::string> names;
    if (!ParseNameGroup(tokens, i, names, true)) return false;
    DtdElement declared;
    // Minimisation: two of "-" and "O".
    auto isMinimization = [](const Token& t) {
        return t.kind == TokenKind::Name && (t.text == "-" || t.text == "O" || t.text == "o");
    };
    // Both tokens must match, since XML declarations have no minimisation and go straight on to
    // the content. For "P - O (...)" the start tag is not omissible and the end tag is.
    if (i + 1 < tokens.size() && isMinimization(tokens[i]) && isMinimization(tokens[i + 1])) {
        declared.startOmissible = tokens[i].text != "-";
        declared.endOmissible = tokens[i + 1].text != "-";
        i += 2;
    }
    if (i >= tokens.size()) return Fail("ELEMENT " + names[0] + " without content");
    if (tokens[i].kind == TokenKind::Name) {
        std::string k = Upper(tokens[i].text);
        if (k != "EMPTY" && k != "CDATA" && k != "RCDATA" && k != "ANY")
            return Fail("ELEMENT " + names[0] + ": unknown declared content " + tokens[i].text);
        declared.declaredContent = k;
        ++i;
    } else if (IsPunct(tokens[i], '(')) {
        std::vector<std::string> children;
        if (!ParseNameGroup(tokens, i, children, true)) return false;
        for (const std::string& child : children) {
            // The group was read in lower case, so #PCDATA arrives as "#pcdata". It stands for
            // text, not for an element, and is left out of the children.
            if (child != "#pcdata") declared.children.insert(child);
        }
        // An occurrence indicator follows the group directly.
        if (i < tokens.size() && !tokens[i].spaceBefore &&
            (IsPunct(tokens[i], '?') || IsPunct(tokens[i], '*') || IsPunct(tokens[i], '+')))
            ++i;
    } else {
        return Fail("ELEMENT " + names[0] + ": content expected");
    }
    // Exceptions: -( ... ) and +( ... ).
    while (i + 1 < tokens.size()) {
        // The two signs have different kinds: '-' is a name character and arrives as a Name, '+'
        // as a Punct.
        bool exclusion = tokens[i].kind == TokenKind::Name && tokens[i].text == "-";
        bool inclusion = IsPunct(tokens[i], '+');
        if ((!exclusion && !inclusion) || !IsPunct(tokens[i + 1], '('))
            return Fail("ELEMENT " + names[0] + ": unexpected text after the content model");
        ++i;
        std::vector<std::string> group;
        if (!ParseNameGroup(tokens, i, group, true)) return false;
        (exclusion ? declared.exclusions : declared.inclusions).insert(group.begin(), group.end());
    }
    if (i < tokens.size()) return Fail("ELEMENT " + names[0] + ": unexpected text at the end");
    for (const std::string& name : names) {
        // The first declaration of an element type counts; a later one is an error in SGML
        // and XML alike and is ignored here.
        DtdElement& element = dtd.elements[name];
        if (element.declared) continue;
        // Assigning declared replaces the whole entry, and declared has no attributes, so those
        // collected from earlier ATTLISTs are set aside first and put back afterwards.
        std::vector<DtdAttributeItem> keep = std::move(element.attributes);
        element = declared;
        element.name = name;
        element.declared = true;
        element.attributes = std::move(keep);
    }
    return true;
}

// Expands only the element names. The definitions after them keep their references, because the
// Dtd records which entity an attribute group or type came from, and that would be lost by
// expanding everything as ParseElement does.
bool Parser::ParseAttlist(const std::vector<Token>& tokens)
{
    size_t i = 0;
    // The element name or group may be written with entity references: expand up to the end
    // of the group.
    std::vector<std::string> names;
    if (i < tokens.size() && tokens[i].kind == TokenKind::EntityRef) {
        std::vector<Token> one{tokens[i]}, expanded;
        if (!ExpandTokens(one, expanded, 0)) return false;
        size_t j = 0;
        if (!ParseNameGroup(expanded, j, names, true)) return false;
        ++i;
    } else if (i < tokens.size() && IsPunct(tokens[i], '(')) {
        if (!ParseExpandedNameGroup(tokens, i, names, 0, "ATTLIST: element group not closed")) return false;
    } else if (!ParseNameGroup(tokens, i, names, true)) {
        return false;
    }
    std::vector<Token> rest(tokens.begin() + static_cast<long>(i), tokens.end());
    std::vector<DtdAttributeItem> items;
    if (!ParseAttributeDefinitions(rest, items, 0)) return false;
    for (const std::string& name : names) {
        DtdElement& element = dtd.elements[name];
        element.name = name;
        // Several ATTLISTs for one element add up, in the order they are read. Each element named
        // in a group gets its own copy of the items.
        element.attributes.insert(element.attributes.end(), items.begin(), items.end());
    }
    return true;
}

// Each item added to the list is either one attribute or, for a reference, the name of a group
// whose members are stored in dtd.groups. Inner groups are stored before outer ones: with attrs as
// "%coreattrs; %i18n;", both of those are entered first, and attrs then has two items that name
// them.
bool Parser::ParseAttributeDefinitions(const std::vector<Token>& tokens, std::vector<DtdAttributeItem>& items,
                                       int depth)
{
    if (depth > MaxEntityDepth) return Fail("attribute groups nested too deeply");
    size_t i = 0;
    while (i < tokens.size()) {
        const Token& t = tokens[i];
        if (t.kind == TokenKind::EntityRef) {
            // An entity that stands for attribute definitions: a group.
            std::vector<Token> inner;
            if (!EntityTokens(t.text, inner, depth + 1)) return false;
            ++i;
            if (inner.empty()) continue;  // an empty entity (reserved attributes switched off)
            std::vector<DtdAttributeItem> members;
            if (!ParseAttributeDefinitions(inner, members, depth + 1)) return false;
            dtd.groups.emplace(t.text, members);
            DtdAttributeItem item;
            item.group = t.text;
            items.push_back(item);
            continue;
        }
        if (t.kind != TokenKind::Name) return Fail("attribute name expected, found \"" + t.text + "\"");
        DtdAttributeItem item;
        item.attribute.name = Lower(t.text);
        ++i;
        if (!ParseType(tokens, i, item.attribute, depth) || !ParseDefault(tokens, i, item.attribute, depth)) {
            // Assigned directly, since Fail would leave the existing message alone. An enclosing
            // group passes the error on unchanged, so the attribute's name is put in front once.
            error = "attribute " + item.attribute.name + ": " + error;
            return false;
        }
        items.push_back(item);
    }
    return true;
}

// Follows entities down to the declared value and notes each name on the way, outermost first.
// "%URI;" with the text "CDATA" adds URI to typeEntities and sets declaredType to CDATA. An
// enumeration fills values, in lower case, and leaves declaredType untouched.
bool Parser::ParseType(const std::vector<Token>& tokens, size_t& i, DtdAttribute& attribute, int depth)
{
    if (i >= tokens.size()) return Fail("declared value expected");
    const Token& t = tokens[i];
    if (t.kind == TokenKind::EntityRef) {
        attribute.typeEntities.push_back(t.text);
        std::vector<Token> inner;
        if (!EntityTokens(t.text, inner, depth + 1)) return false;
        size_t j = 0;
        if (!ParseType(inner, j, attribute, depth + 1)) return false;
        // The entity has to be used up by the type. Anything left over, such as a default value,
        // would otherwise be dropped unnoticed.
        if (j != inner.size()) return Fail("%" + t.text + "; holds more than a declared value");
        ++i;
        return true;
    }
    if (IsPunct(t, '(') || IsKeyword(t, "NOTATION")) {
        if (IsKeyword(t, "NOTATION")) {
            attribute.declaredType = "NOTATION";
            ++i;
        }
        // An enumeration.
        return ParseExpandedNameGroup(tokens, i, attribute.values, depth, "enumeration not closed");
    }
    if (t.kind != TokenKind::Name) return Fail("declared value expected, found \"" + t.text + "\"");
    attribute.declaredType = Upper(t.text);
    ++i;
    return true;
}

// Accepts a keyword such as #IMPLIED or #REQUIRED, #FIXED with a value, or a value alone, in which
// case defaultKind is not touched. The value may be quoted or bare: rect and "rect" give the same
// result, and its case is kept.
bool Parser::ParseDefault(const std::vector<Token>& tokens, size_t& i, DtdAttribute& attribute, int depth)
{
    if (i >= tokens.size()) return Fail("default value expected");
    const Token& t = tokens[i];
    if (t.kind == TokenKind::EntityRef) {
        std::vector<Token> inner;
        if (!EntityTokens(t.text, inner, depth + 1)) return false;
        size_t j = 0;
        if (!ParseDefault(inner, j, attribute, depth + 1)) return false;
        ++i;
        return true;
    }
    if (t.kind == TokenKind::Name && t.text[0] == '#') {
        attribute.defaultKind = Upper(t.text);
        ++i;
        // Only #FIXED is followed by a value. After any other keyword the next token is the name
        // of the next attribute and must be left for the caller.
        if (attribute.defaultKind != "#FIXED") return true;
        if (i >= tokens.size()) return Fail("#FIXED without a value");
    }
    const Token& v = tokens[i];
    if (v.kind == TokenKind::Literal) {
        std::string expanded;
        if (!ExpandEntitiesInText(v.text, expanded, depth)) return false;
        attribute.defaultValue = expanded;
    } else if (v.kind == TokenKind::Name) {
        attribute.defaultValue = v.text;
    } else if (v.kind == TokenKind::EntityRef) {
        std::vector<Token> inner;
        if (!EntityTokens(v.text, inner, depth + 1) || inner.size() != 1)
            return Fail("default value entity %" + v.text + "; is not one value");
        attribute.defaultValue = inner[0].text;
    } else {
        return Fail("default value expected, found \"" + v.text + "\"");
    }
    ++i;
    return true;
}

}  // namespace

// --- Catalog ----------------------------------------------------------------------------------

bool DtdCatalog::Load(const std::string& path, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read catalog " + path;
        return false;
    }
    std::string dir = folderOfPath(path);
    // Tokens: words and quoted strings; "--" comments skipped.
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (IsSpace(c)) {
            ++pos;
        } else if (text.compare(pos, 2, "--") == 0) {
            size_t end = text.find("--", pos + 2);
            if (end == std::string::npos) {
                error = "unterminated comment in catalog " + path;
                return false;
            }
            pos = end + 2;
        } else if (c == '"' || c == '\'') {
            size_t end = text.find(c, pos + 1);
            if (end == std::string::npos) {
                error = "unterminated string in catalog " + path;
                return false;
            }
            words.push_back(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        } else {
            size_t start = pos;
            while (pos < text.size() && !IsSpace(text[pos])) ++pos;
            words.push_back(text.substr(start, pos - start));
        }
    }
    // Entries and the number of parameters each takes.
    static const std::map<std::string, int> parameterCounts = {
        {"PUBLIC", 2},   {"SYSTEM", 2},   {"OVERRIDE", 1}, {"SGMLDECL", 1}, {"CATALOG", 1},
        {"BASE", 1},     {"DOCUMENT", 1}, {"DOCTYPE", 2},  {"ENTITY", 2},   {"LINKTYPE", 2},
        {"NOTATION", 2}, {"DTDDECL", 2},  {"DELEGATE", 2}};
    for (size_t i = 0; i < words.size();) {
        auto it = parameterCounts.find(Upper(words[i]));
        if (it == parameterCounts.end()) {
            error = "unknown catalog entry " + words[i] + " in " + path;
            return false;
        }
        // The last parameter is at i plus the count and must be inside the list. PUBLIC at 0 needs
        // words 1 and 2, so a list of two words fails the test.
        if (i + static_cast<size_t>(it->second) >= words.size()) {
            error = "catalog entry " + words[i] + " without its parameters in " + path;
            return false;
        }
        if (it->first == "PUBLIC")
            publicIds.emplace(words[i + 1], JoinPath(dir, words[i + 2]));
        else if (it->first == "SYSTEM")
            systemIds.emplace(words[i + 1], JoinPath(dir, words[i + 2]));
        i += static_cast<size_t>(it->second) + 1;
    }
    return true;
}

// Runs of white space become one space, and leading and trailing space is dropped, so an
// identifier broken over two lines in a DTD is still found. An empty result means unknown, which
// callers test for.
std::string DtdCatalog::ResolvePublic(const std::string& id) const
{
    // Public identifiers are compared with white space normalised.
    std::string normal;
    for (char c : id) {
        if (IsSpace(c)) {
            if (!normal.empty() && normal.back() != ' ') normal += ' ';
        } else {
            normal += c;
        }
    }
    while (!normal.empty() && normal.back() == ' ') normal.pop_back();
    auto it = publicIds.find(normal);
    return it == publicIds.end() ? std::string() : it->second;
}

// Unlike public identifiers, system identifiers have to match the catalog character for character.
std::string DtdCatalog::ResolveSystem(const std::string& id) const
{
    auto it = systemIds.find(id);
    return it == systemIds.end() ? std::string() : it->second;
}

// --- Reader -----------------------------------------------------------------------------------

bool DtdReader::ReadPublic(const std::string& publicId, Dtd& dtd, std::string& error)
{
    std::string path = catalog.ResolvePublic(publicId);
    if (path.empty()) {
        error = "the catalog does not know \"" + publicId + "\"";
        return false;
    }
    return ReadFile(path, dtd, error);
}

// The folder of the file becomes the base for relative system identifiers. The path is put in
// front of parse errors; for an error inside an external entity it is still the path of this outer
// file.
bool DtdReader::ReadFile(const std::string& path, Dtd& dtd, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    if (!ReadText(text, folderOfPath(path), dtd, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The Dtd is not cleared, so a caller can read several texts into it. As the first declaration of
// an entity counts, parameter entities entered beforehand override those in the text and can
// switch its marked sections. On failure the Dtd holds what was read up to that point.
bool DtdReader::ReadText(const std::string& text, const std::string& baseDir, Dtd& dtd, std::string& error)
{
    error.clear();
    Parser parser(catalog, dtd, error);
    return parser.ParseText(text, baseDir, 0);
}
