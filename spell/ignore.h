// Ignore rules: which stretches of text and which words the check never questions (markup,
// internet addresses, quoted lines, words in capitals, words with digits, abbreviations).
//
// A rule acts in up to four stages: inline (the character at the parser starts a stretch to
// skip; the rule moves the parser to its last character), pre-check (a word just cut, the
// parser on the character after it, is skipped; the rule may move on past a longer
// stretch), post-check (a word no dictionary accepted is acceptable after all; the parser
// may be null) and line (a whole line is left alone).
#pragma once

#include "spell/parser.h"

#include <string>

namespace qor::spell {

class TParserIgnore : public TObject {
    QOR_CLASS(TParserIgnore)
public:
    virtual bool NeededBeforeCheck() = 0;
    virtual bool LineCheckNeeded() = 0;
    virtual bool ExecuteIgnore(char c, TControlParser* parser) = 0;
    // Whether ExecuteIgnore may skip anything from character c; the tokenizer asks a rule
    // only at the characters it names, not at every character between words.
    virtual bool SkipsFrom(char) { return true; }
    virtual bool ExecuteWordIgnorePreCheck(const std::string& word, TControlParser* parser) = 0;
    // Whether ExecuteWordIgnorePreCheck may skip a word followed by character c.
    virtual bool PreCheckAfter(char) { return true; }
    virtual bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) = 0;
    virtual bool ExecuteLineIgnore(const std::string& line) = 0;
};

class TParserIgnoreBase : public TParserIgnore {
    QOR_CLASS(TParserIgnoreBase)
public:
    bool NeededBeforeCheck() override { return false; }
    bool LineCheckNeeded() override { return false; }
    bool ExecuteIgnore(char, TControlParser*) override { return false; }
    bool SkipsFrom(char) override { return false; }
    bool ExecuteWordIgnorePreCheck(const std::string&, TControlParser*) override { return false; }
    bool PreCheckAfter(char) override { return false; }
    bool ExecuteWordIgnorePostCheck(const std::string&, TControlParser*) override { return false; }
    bool ExecuteLineIgnore(const std::string&) override { return false; }
};

// Tags, comments and server blocks are skipped; words beginning with '&' (entities) pass.
class THTMLIgnore : public TParserIgnoreBase {
    QOR_CLASS(THTMLIgnore)
public:
    bool NeededBeforeCheck() override { return true; }
    bool ExecuteIgnore(char c, TControlParser* parser) override;
    bool SkipsFrom(char c) override { return c == '<'; }
    bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) override;
};

class TURLIgnore : public TParserIgnoreBase {
    QOR_CLASS(TURLIgnore)
public:
    bool NeededBeforeCheck() override { return true; }
    bool ExecuteWordIgnorePreCheck(const std::string& word, TControlParser* parser) override;
    // Only a word followed by one of these can begin an address.
    bool PreCheckAfter(char c) override { return c == ':' || c == '@' || c == '\\' || c == '/'; }
    bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) override;
};

class TQuotedLineIgnore : public TParserIgnoreBase {
    QOR_CLASS(TQuotedLineIgnore)
public:
    bool LineCheckNeeded() override { return true; }
    bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) override;
    bool ExecuteLineIgnore(const std::string& line) override;
    std::string QuoteChars = ">";
};

class TUppercaseWordIgnore : public TParserIgnoreBase {
    QOR_CLASS(TUppercaseWordIgnore)
public:
    bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) override;
};

class TNumbersIgnore : public TParserIgnoreBase {
    QOR_CLASS(TNumbersIgnore)
public:
    bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) override;
};

class TAbbreviationsIgnore : public TParserIgnoreBase {
    QOR_CLASS(TAbbreviationsIgnore)
public:
    bool ExecuteWordIgnorePostCheck(const std::string& word, TControlParser* parser) override;
};

}  // namespace qor::spell
