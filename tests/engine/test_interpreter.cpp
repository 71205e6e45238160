// Tests of the engine's expression language.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/interpreter.h"
#include "foundation/errorstore.h"
#include "foundation/strstore.h"
#include "tests/foreign_links.h"

namespace {

// Checks the expression interpreter through its results: values, error numbers and message texts
// for literals joined by "+" and for FileContents. Most interpreter tests go through evaluate(),
// which gives a line its own error store and copies the outcome out; the tokenizer tests call the
// token functions directly or drain a line through tokens(). The SymbolValueStore tests stand
// apart and build their own stores. Fixture files share one folder that stays in place between
// tests and runs, so a test writes the files it relies on before reading them.
std::string tempFolder()
{
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would become "/interpreter-test" at
    // the root.
    std::string folder = (t && *t) ? t : "/tmp";
    folder += "/interpreter-test";
    // From the second call on the folder exists and mkdir fails with EEXIST, which changes
    // nothing, so the result is not looked at.
    mkdir(folder.c_str(), 0755);
    return folder;
}

// Mode "wb" truncates, so a name left from an earlier run starts afresh. The length comes from the
// string and not from a terminator, so content with zero bytes arrives whole.
std::string writeFile(const std::string& name, const std::string& content)
{
    std::string path = tempFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

// Holds copies, so a result stays readable after the error store and the value inside evaluate()
// are gone.
struct Evaluation {
    std::string value;
    int error;
    std::string message;
};

Evaluation evaluate(Interpreter& interpreter, const std::string& line)
{
    // A new store for each line is needed because an error already held stops evaluation; with a
    // shared one, the first failing row of a table would make the rows after it fail too.
    ErrorStore errors(0);
    StrStore value = interpreter.evaluateLine(line.c_str(), &errors);
    return {value.getString(), errors.getNumber(), errors.getMessage()->getString()};
}

TEST(Interpreter, EvaluatesLiteralsAndConcatenation)
{
    Interpreter interpreter;
    // Value and error are checked together because a failure does not always empty the value: what
    // was gathered before it is kept. So 'a' 'b' gives "a" plus the text-at-end error, while the
    // unclosed 'abc gives nothing. The last row shows that a quoted plus sign is text and does not
    // join.
    const struct {
        const char* line;
        const char* value;
        int error;
    } cases[] = {
        {"'a' + 'b'", "ab", 0},
        {"  \"x\"+'y' + \"z\"  ", "xyz", 0},
        {"'a' 'b'", "a", InterpreterErrorTextAtEnd},
        {"'a\\'b'", "a'b", 0},
        {"\"say \\\"hi\\\"\"", "say \"hi\"", 0},
        {"'one\\ntwo'", "one\ntwo", 0},
        {"'back\\\\'", "back\\", 0},
        {"'abc", "", InterpreterErrorMissingQuote},
        {"'a' /* note */ + 'b'", "ab", 0},
        {"/* first */ 'a'", "a", 0},
        {"'a' /* open", "a", InterpreterErrorCommentEnd},
        {"   ", "", InterpreterErrorUnknownFunction},
        {"Other('x')", "", InterpreterErrorUnknownFunction},
        {"filecontents('x')", "", InterpreterErrorUnknownFunction},
        {"'a' +", "a", InterpreterErrorUnknownFunction},
        {"'a' % 'b'", "a", InterpreterErrorTokenType},
        {"'+' 'b'", "+", InterpreterErrorTextAtEnd},
    };
    for (const auto& c : cases) {
        Evaluation e = evaluate(interpreter, c.line);
        EXPECT_EQ(e.value, c.value) << c.line;
        EXPECT_EQ(e.error, c.error) << c.line << " -> " << e.message;
    }
    // Evaluating these lines, failing ones included, must not start a program.
    EXPECT_EQ(interpreter.getProgramsRun(), 0);
    ASSERT_NE(getEngineInterpreter(), nullptr);
    // Two calls must give the same object, so state set on the engine's interpreter is shared by
    // its callers.
    EXPECT_EQ(getEngineInterpreter(), getEngineInterpreter());
}

TEST(Interpreter, ErrorTextsNameTheCause)
{
    Interpreter interpreter;
    EXPECT_EQ(evaluate(interpreter, "Foo").message, "unknown function name \"Foo\"");
    // A blank line takes the same path as an unknown name, only with an empty token, hence the
    // empty quotes in the message.
    EXPECT_EQ(evaluate(interpreter, "   ").message, "unknown function name \"\"");
    EXPECT_EQ(evaluate(interpreter, "'x' 'y'").message, "unrecognized text at end of line");
    EXPECT_EQ(evaluate(interpreter, "'x").message, "missing closing quotation mark for a string");
    EXPECT_EQ(evaluate(interpreter, "'x' ~").message, "cannot determine token type");
    EXPECT_EQ(evaluate(interpreter, "/* x").message, "cannot find the end of a comment; looking for '*/'");
}

TEST(Interpreter, AnErrorAlreadyHeldStopsEverything)
{
    Interpreter interpreter;
    ErrorStore errors(0);
    // The earlier error must survive as it is: evaluation returns the empty text and neither
    // clears nor replaces the number.
    errors.setError(1, "earlier");
    StrStore value = interpreter.evaluateLine("'a'", &errors);
    EXPECT_STREQ(value.getString(), "");
    EXPECT_EQ(errors.getNumber(), 1);

    StrStoreEx token;
    StrStoreEx line;
    line.setString("'a'", 1);
    EXPECT_EQ(getExpressionToken(&token, &line, &errors, 0), 0);
    // The tokenizer keeps to the same rule: it returns 0 and leaves the cursor where it was, so no
    // text is consumed.
    EXPECT_EQ(line.getCursor(), 0);
}

TEST(Interpreter, FileContentsReadsTheWholeFile)
{
    // The two different line endings show that the content comes back byte for byte, with no
    // newline translation.
    std::string content = "line one\r\nline two\n";
    std::string path = writeFile("whole.txt", content);
    Interpreter interpreter;
    Evaluation e = evaluate(interpreter, "FileContents('" + path + "')");
    EXPECT_EQ(e.error, 0) << e.message;
    EXPECT_EQ(e.value, content);

    // Joined with literals, and with a file name that is itself an expression.
    std::string folder = tempFolder();
    // The argument is a full expression: the folder and 'whole.txt' are joined first, and the
    // result is the name that is opened.
    e = evaluate(interpreter, "'<' + FileContents('" + folder + "/' + 'whole.txt') + '>'");
    EXPECT_EQ(e.error, 0) << e.message;
    EXPECT_EQ(e.value, "<" + content + ">");

    // An empty file is a success with an empty value; only the error number tells it from a failed
    // read.
    writeFile("empty.txt", "");
    e = evaluate(interpreter, "FileContents('" + folder + "/empty.txt')");
    EXPECT_EQ(e.error, 0) << e.message;
    EXPECT_EQ(e.value, "");
}

// A value may not grow past the limit: neither by joining terms nor by reading a file.
TEST(Interpreter, ValuesStayWithinTheLimit)
{
    std::string path = writeFile("twenty.txt", std::string(20, 'z'));
    Interpreter interpreter;
    interpreter.setValueLimit(20);
    // The limit is inclusive: 10 + 10 bytes make exactly 20 and pass, and one more "!" makes 21
    // and fails. The last two rows put the file before and after the literal, as the sum counts
    // whichever side comes first.
    const struct {
        std::string line;
        int error;
    } rows[] = {
        {"'0123456789' + '0123456789'", 0},
        {"'0123456789' + '0123456789' + '!'", InterpreterErrorValueTooLong},
        {"FileContents('" + path + "')", 0},
        {"FileContents('" + path + "') + '!'", InterpreterErrorValueTooLong},
        {"'!' + FileContents('" + path + "')", InterpreterErrorValueTooLong},
    };
    for (const auto& row : rows) {
        const Evaluation e = evaluate(interpreter, row.line);
        EXPECT_EQ(e.error, row.error) << row.line;
        if (row.error) {
            EXPECT_EQ(e.message, "the value would be longer than 20 bytes") << row.line;
        }
    }
    // The file has 20 bytes, so with a limit of 10 it is too long by itself, without any joining.
    interpreter.setValueLimit(10);
    Evaluation e = evaluate(interpreter, "FileContents('" + path + "')");
    EXPECT_EQ(e.error, InterpreterErrorValueTooLong);  // the file is not read at all
    EXPECT_EQ(e.value, "");
}

TEST(Interpreter, FileContentsResolvesRelativeNamesAgainstTheDocumentFolder)
{
    std::string folder = tempFolder();
    writeFile("relative.txt", "near the document");
    Interpreter interpreter;
    // No page.htm is created here; the folder is taken from the text of the name alone.
    interpreter.setDocumentName((folder + "/page.htm").c_str());
    EXPECT_EQ(std::string(interpreter.getDocumentFolder()), folder);
    Evaluation e = evaluate(interpreter, "FileContents('relative.txt')");
    EXPECT_EQ(e.error, 0) << e.message;
    EXPECT_EQ(e.value, "near the document");

    // Without a document folder a relative name stays as written.
    interpreter.setDocumentName("page.htm");
    // A name without a slash has no folder part, and setting it also drops the folder kept from
    // the previous name. A null name does the same.
    EXPECT_STREQ(interpreter.getDocumentFolder(), "");
    interpreter.setDocumentName(nullptr);
    EXPECT_STREQ(interpreter.getDocumentFolder(), "");
}

TEST(Interpreter, FileContentsFailures)
{
    Interpreter interpreter;
    interpreter.setDocumentName((tempFolder() + "/page.htm").c_str());

    Evaluation e = evaluate(interpreter, "FileContents('missing-file.txt')");
    EXPECT_EQ(e.error, InterpreterErrorOpenFile);
    // The message quotes the name as written in the expression, not the path made with the
    // document folder.
    EXPECT_EQ(e.message, "cannot open file \"missing-file.txt\" for reading");
    EXPECT_EQ(e.value, "");

    // A folder or a pipe is no file to read, and reading never blocks on a pipe.
    e = evaluate(interpreter, "FileContents('" + tempFolder() + "')");
    // A folder gives the read error rather than the open error, so the two numbers tell a missing
    // name from one that exists but is no regular file.
    EXPECT_EQ(e.error, InterpreterErrorReadFile);
    EXPECT_EQ(e.message, "cannot read file \"" + tempFolder() + "\"");
    std::string fifo = tempFolder() + "/pipe";
    // A pipe left by an interrupted run would make mkfifo fail with EEXIST.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The pipe has no writer, so a plain blocking open for reading would hang here instead of
    // failing.
    e = evaluate(interpreter, "FileContents('pipe')");
    EXPECT_EQ(e.error, InterpreterErrorReadFile);
    unlink(fifo.c_str());

    // Locations count from 0: "FileContents" fills 0 to 11 and the blank is 12, so the opening
    // quote of 'x.txt' is at 13.
    e = evaluate(interpreter, "FileContents 'x.txt'");
    EXPECT_EQ(e.error, InterpreterErrorOpenParenthesis);
    EXPECT_EQ(e.message,
              "misplaced or missing opening parenthesis where token 'x.txt' found for "
              "FileContents() at location 13 (...FileContents 'x.txt'...)");

    writeFile("x.txt", "X");
    e = evaluate(interpreter, "FileContents('x.txt' 'y'");
    EXPECT_EQ(e.error, InterpreterErrorCloseParenthesis);
    EXPECT_EQ(e.value, "X");  // the value is returned although ")" is missing
    // The excerpt starts 20 characters before the token: 21 - 20 = 1, so the "F" at 0 falls
    // outside it and the text begins with "ileContents".
    EXPECT_EQ(e.message,
              "misplaced or missing closing parenthesis where token 'y' found for "
              "FileContents() at location 21 (...ileContents('x.txt' 'y'...)");

    // At the end of the line the missing parenthesis is reported for an empty token, at a location
    // equal to the line's length, 12.
    e = evaluate(interpreter, "FileContents");
    EXPECT_EQ(e.error, InterpreterErrorOpenParenthesis);
    EXPECT_EQ(e.message,
              "misplaced or missing opening parenthesis where token '' found for "
              "FileContents() at location 12 (...FileContents...)");
}

// A page's FileContents name is taken through the door: another user's link at the name or on
// the way reads nothing of the person's and the message names the link; the person's own link
// is followed.
TEST(Interpreter, FileContentsReadsNothingThroughAnotherUsersLink)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ForeignLinks::put(fl.home() + "/part.txt", ForeignLinks::PersonText);
    // This link stands for a folder, so "site/part.txt" meets it on the way to the file, while
    // "part.txt" is itself a link. Both positions must be refused.
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    ASSERT_FALSE(fl.plant("part.txt", fl.personFile()).empty());
    // Passing false plants a link that belongs to the person, the one kind expected to be
    // followed.
    ASSERT_FALSE(fl.plant("mine.txt", fl.personFile(), false).empty());
    Interpreter interpreter;
    interpreter.setDocumentName((fl.shared() + "/page.htm").c_str());
    for (const char* name : {"part.txt", "site/part.txt"}) {
        SCOPED_TRACE(name);
        const Evaluation e = evaluate(interpreter, std::string("FileContents('") + name + "')");
        EXPECT_EQ(e.error, InterpreterErrorOpenFile);
        EXPECT_EQ(e.value, "");
        // Only the start of the sentence is compared, since the reason after "it " depends on the
        // link; the owner's name is looked for separately.
        EXPECT_NE(e.message.find("cannot open file \"" + std::string(name) + "\" for reading: it "),
                  std::string::npos)
            << e.message;
        EXPECT_NE(e.message.find("of user nobody"), std::string::npos) << e.message;
    }
    const Evaluation mine = evaluate(interpreter, "FileContents('mine.txt')");
    EXPECT_EQ(mine.error, 0) << mine.message;
    EXPECT_EQ(mine.value, ForeignLinks::PersonText);

    // A host that gates the files is told of the refused name (no descriptor), to say why.
    std::vector<std::pair<int, std::string>> asked;
    // The gate answers true, yet the name stays refused: for a name that could not be opened, the
    // answer does not turn the refusal into a read.
    interpreter.setFileGate([&](int fd, const char* path) {
        asked.emplace_back(fd, path);
        return true;
    });
    const Evaluation gated = evaluate(interpreter, "FileContents('part.txt')");
    // The callback holds a reference to the local list, which is destroyed before the interpreter,
    // so it is taken off as soon as it has served.
    interpreter.setFileGate(nullptr);
    // With a gate set, the same name reports "refused" instead of the open error seen in the loop
    // above.
    EXPECT_EQ(gated.error, InterpreterErrorFileRefused);
    EXPECT_EQ(gated.value, "");
    // Exactly one call is expected, with -1 as descriptor and the full path including the document
    // folder, not the name as written.
    EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>>{{-1, fl.shared() + "/part.txt"}}));
}

TEST(Interpreter, MisplacedTokenExcerptIsFortyOneCharactersAroundTheToken)
{
    Interpreter interpreter;
    // The 30 blanks on either side are more than the 20 characters the excerpt reaches each way,
    // so neither FileContents nor 'tail' can show in it.
    std::string pad(30, ' ');
    std::string line = "'aaaaaaaaaaaaaaaaaaaaaaaaa' + FileContents" + pad + "x" + pad + "'tail'";
    Evaluation e = evaluate(interpreter, line);
    ASSERT_EQ(e.error, InterpreterErrorOpenParenthesis);
    const int location = static_cast<int>(line.find('x', 40));
    // 20 characters before the token, the token's first character and 20 after it make 41.
    std::string excerpt = line.substr(location - 20, 41);
    StrStore trimmed(excerpt.c_str());
    trimmed.trim(0);
    EXPECT_EQ(e.message,
              "misplaced or missing opening parenthesis where token 'x' found for "
              "FileContents() at location " +
                  std::to_string(location) + " (..." + trimmed.getString() + "...)");
}

TEST(Interpreter, DeepNestingIsRefusedWithoutCrashing)
{
    Interpreter interpreter;
    std::string line;
    // The parentheses are never closed, so the nesting depth is 5000; a parser that recursed
    // without bound could run out of stack. Only a nonzero error is required, not a particular
    // one.
    for (int i = 0; i < 5000; ++i) line += "FileContents(";
    Evaluation e = evaluate(interpreter, line);
    EXPECT_NE(e.error, 0);
    EXPECT_EQ(e.value, "");

    // A long chain of "+" is fine.
    std::string chain = "'x'";
    for (int i = 0; i < 20000; ++i) chain += "+'x'";
    e = evaluate(interpreter, chain);
    EXPECT_EQ(e.error, 0);
    // One literal to start with and 20000 joined ones give 20001 characters, so no term was
    // dropped.
    EXPECT_EQ(e.value.size(), 20001u);
}

// Lists the tokens of a text, marking string literals with "s:" so that the literal "Hi" and a
// bare word Hi compare as different.
std::vector<std::string> tokens(const char* text, int flags, int* error = nullptr)
{
    StrStoreEx line;
    line.setString(text, 1);
    StrStoreEx token;
    ErrorStore errors(0);
    std::vector<std::string> out;
    while (getExpressionToken(&token, &line, &errors, flags)) {
        // Reaching the end counts as success with an empty token, so the return value alone would
        // not end the loop. A real failure returns 0 and leaves its number for the caller.
        if (token.getStringLength() == 0) break;
        out.push_back(std::string(token.getFlags().getValue(TokenFlagStringLiteral) == 1 ? "s:" : "") +
                      token.getString());
    }
    if (error) *error = errors.getNumber();
    return out;
}

TEST(Tokenizer, SplitsTheTokenKinds)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(tokens("name_1 12.5e3 .5 x", 0), (V{"name_1", "12.5e3", ".5", "x"}));
    EXPECT_EQ(tokens("a+b -3 +", 0), (V{"a", "+", "b", "-3", "+"}));
    // Flag 1 changes how signs are read: "++" and "--" become single tokens and "-3" splits into
    // "-" and "3", where flag 0 keeps "-3" as one number.
    EXPECT_EQ(tokens("a ++ -- + -3", 1), (V{"a", "++", "--", "+", "-", "3"}));
    // Two-character operators win over their first character: "<>" is one token, not "<" and ">".
    EXPECT_EQ(tokens("!= == >= ! = > <> <= < && || & |", 0),
              (V{"!=", "==", ">=", "!", "=", ">", "<>", "<=", "<", "&&", "||", "&", "|"}));
    EXPECT_EQ(tokens("/ # $ ( ) * , : ; @ [ ] { }", 0),
              (V{"/", "#", "$", "(", ")", "*", ",", ":", ";", "@", "[", "]", "{", "}"}));
    EXPECT_EQ(tokens("{ ENGLISH : \"Hi\" FRENCH:'Salut' }", 0),
              (V{"{", "ENGLISH", ":", "s:Hi", "FRENCH", ":", "s:Salut", "}"}));
    // Backslashes stay in a literal token. Resolving them happens later, in evaluation, where the
    // same 'a\'b' gives a'b.
    EXPECT_EQ(tokens("'a\\'b' \"c\\\\\"", 0), (V{"s:a\\'b", "s:c\\\\"}));
    // A comment separates words just as a blank does, so "a" and "b" do not merge.
    EXPECT_EQ(tokens("a/*c*/b", 0), (V{"a", "b"}));
    int error = 0;
    EXPECT_EQ(tokens("a ~", 0, &error), (V{"a"}));
    EXPECT_EQ(error, InterpreterErrorTokenType);
    // A byte above ASCII is refused rather than taken as a letter; the tokens before it are still
    // delivered.
    EXPECT_EQ(tokens("a \xe9", 0, &error), (V{"a"}));
    EXPECT_EQ(error, InterpreterErrorTokenType);
}

TEST(Tokenizer, CursorTokenStartAndAtEnd)
{
    StrStoreEx line;
    line.setString("  alpha   beta  ", 1);
    StrStoreEx token;
    ErrorStore errors(0);
    ASSERT_EQ(getExpressionToken(&token, &line, &errors, 0), 1);
    EXPECT_STREQ(token.getString(), "alpha");
    // Entry 1 of the cursor block is where the last token began: two blanks put "alpha" at 2.
    EXPECT_EQ(line.getCursorBlock().getValue(1), 2);
    // The cursor also passes the blanks behind a token: "alpha" ends at 6, blanks fill 7 to 9, and
    // "beta" starts at 10. That is why the trailing blanks already count as the end after "beta".
    EXPECT_EQ(line.getCursor(), 10);
    EXPECT_EQ(line.getFlags().getValue(TokenFlagAtEnd), 0);

    ASSERT_EQ(getExpressionToken(&token, &line, &errors, 0), 1);
    EXPECT_STREQ(token.getString(), "beta");
    EXPECT_EQ(line.getCursor(), 16);
    EXPECT_EQ(line.getFlags().getValue(TokenFlagAtEnd), 1);
    EXPECT_EQ(token.getFlags().getValue(TokenFlagAtEnd), 1);

    // Stepping back returns to the start of the last token and clears the end flag; a flag left
    // set would make a caller stop before reading "beta" again.
    ungetExpressionToken(&line);
    EXPECT_EQ(line.getCursor(), 10);
    EXPECT_EQ(line.getFlags().getValue(TokenFlagAtEnd), 0);

    ASSERT_EQ(getExpressionToken(&token, &line, &errors, 0), 1);
    ASSERT_EQ(getExpressionToken(&token, &line, &errors, 0), 1);
    EXPECT_STREQ(token.getString(), "");
    EXPECT_EQ(line.getFlags().getValue(TokenFlagAtEnd), 1);
    ungetExpressionToken(&line);  // the empty token: the cursor does not move
    EXPECT_EQ(line.getFlags().getValue(TokenFlagAtEnd), 1);
}

TEST(Tokenizer, ExpectParenthesis)
{
    StrStoreEx line;
    line.setString("  ( x )", 1);
    ErrorStore errors(0);
    EXPECT_EQ(expectOpenParenthesis(&line, &errors, ""), 1);
    // The cursor stops right behind the parenthesis at 2 and does not skip the blank at 3, unlike
    // after an ordinary token.
    EXPECT_EQ(line.getCursor(), 3);
    EXPECT_EQ(expectCloseParenthesis(&line, &errors, " here"), 0);
    EXPECT_EQ(errors.getNumber(), InterpreterErrorCloseParenthesis);
    // The caller's text is put in directly after "found", so it has to bring its own leading
    // blank, as " here" does.
    EXPECT_STREQ(errors.getMessage()->getString(),
                 "misplaced or missing closing parenthesis where token 'x' found here at "
                 "location 4 (...( x )...)");
}

TEST(Tokenizer, ReadWholeFile)
{
    // The explicit length 5 keeps the bytes behind the embedded zero; without it the string would
    // end after "ab".
    std::string path = writeFile("bytes.bin", std::string("ab\0cd", 5));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The caller owns the returned array and frees it with delete[]. A zero byte follows the
    // content, at index 5 here, but is not part of it.
    char* text = readWholeFile(f);
    std::fclose(f);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 5), std::string("ab\0cd", 5));
    EXPECT_EQ(text[5], '\0');
    delete[] text;
    EXPECT_EQ(readWholeFile(nullptr), nullptr);

    // A file of the kernel's that tells a size of 0 is read to its end.
    f = std::fopen("/proc/self/status", "rb");
    ASSERT_NE(f, nullptr);
    text = readWholeFile(f);
    std::fclose(f);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).rfind("Name:", 0), 0u);
    delete[] text;
}

TEST(SymbolValueStore, StoresValuesByIndexAndName)
{
    SymbolValueStore store;
    EXPECT_EQ(store.addSymbol("Links", "a", 0, 0), 1);
    EXPECT_EQ(store.addSymbol("Links", "f", 5, 0), 1);
    int i = store.findSymbol("links");
    ASSERT_EQ(i, 0);
    EXPECT_EQ(store.getNumberOfSymbols(), 1);  // Links and links are one symbol
    // The count is the highest index plus one, not the number of values stored: indexes 0 and 5
    // give 6, and the gap between them reads as null.
    EXPECT_EQ(store.getValueCount(i), 6);
    EXPECT_STREQ(store.getValue(i, 0), "a");
    EXPECT_EQ(store.getValue(i, 2), nullptr);
    EXPECT_STREQ(store.getValue(i, 5), "f");
    EXPECT_EQ(store.getValue(i, 6), nullptr);
    EXPECT_EQ(store.getValue(i, -1), nullptr);
    // The spelling of the first addition stays as the name, even when later additions use another
    // case.
    EXPECT_STREQ(store.getSymbolName(i), "Links");

    // -1 appends behind the highest index; a stored index is replaced.
    EXPECT_EQ(store.addSymbol("LINKS", "g", -1, 0), 1);
    EXPECT_EQ(store.getValueCount(i), 7);
    EXPECT_STREQ(store.getValue(i, 6), "g");
    EXPECT_EQ(store.addSymbol("links", "A", 0, 0), 1);
    EXPECT_STREQ(store.getValueByName("Links", 0), "A");

    // A new symbol given -1 gets index 0; a null value is the empty text.
    EXPECT_EQ(store.addSymbol("fresh", static_cast<StrStore*>(nullptr), -1, 0), 1);
    EXPECT_EQ(store.getValueCount(store.findSymbol("fresh")), 1);
    EXPECT_STREQ(store.getValueByName("FRESH", 0), "");

    // Refusals.
    EXPECT_EQ(store.addSymbol(nullptr, "x", 0, 0), 0);
    EXPECT_EQ(store.addSymbol("bad", "x", -2, 0), 0);
    // A refused index must not leave an empty symbol behind.
    EXPECT_EQ(store.findSymbol("bad"), -1);
    EXPECT_EQ(store.findSymbol(nullptr), -1);
    EXPECT_EQ(store.getValueCount(99), -1);
    EXPECT_EQ(store.getValueCount(-1), -1);
    EXPECT_EQ(store.getValue(99, 0), nullptr);
    EXPECT_EQ(store.getValueByName("none", 0), nullptr);
}

TEST(SymbolValueStore, KeepsNamesSortedIgnoringCase)
{
    SymbolValueStore store;
    const char* names[] = {"delta", "Bravo", "alpha", "Echo", "charlie"};
    for (const char* n : names) ASSERT_EQ(store.addSymbol(n, n, 0, 0), 1);
    const char* sorted[] = {"alpha", "Bravo", "charlie", "delta", "Echo"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(store.getSymbolName(i), sorted[i]);
        // A symbol's index is its place in the sorted order, so adding a name moves those behind
        // it; an index kept from before an insertion may mean another symbol.
        EXPECT_EQ(store.findSymbol(sorted[i]), i);
    }
    const char* text = "xxCHARLIEyy";
    // The end pointer names the last character and not the one behind it: "CHARLIE" fills
    // positions 2 to 8.
    EXPECT_EQ(store.addSymbolN(text + 2, text + 8, new StrStore("v2"), 1, 0), 1);
    EXPECT_EQ(store.getNumberOfSymbols(), 5);
    EXPECT_STREQ(store.getValue(2, 1), "v2");
}

TEST(SymbolValueStore, DeletingLeavesKeptSymbols)
{
    SymbolValueStore store;
    store.addSymbol("a", "1", 0, 0);
    store.addSymbol("b", "2", 0, 1);
    store.addSymbol("c", "3", 0, 0);
    // Only bit 0 decides: 3 has it set, so "d" is kept just as "b" with 1 is.
    store.addSymbol("d", "4", 0, 3);  // bit 0 of keep
    store.addSymbol("c", "3b", 1, 0);
    store.deleteSymbols();
    ASSERT_EQ(store.getNumberOfSymbols(), 2);
    EXPECT_STREQ(store.getSymbolName(0), "b");
    EXPECT_STREQ(store.getSymbolName(1), "d");
    // The remaining symbols close up, so "d" moves from index 3 to 1.
    EXPECT_EQ(store.findSymbol("d"), 1);

    // Storing again sets the keep mark anew.
    store.addSymbol("b", "x", 1, 0);
    store.deleteSymbols();
    ASSERT_EQ(store.getNumberOfSymbols(), 1);
    EXPECT_STREQ(store.getSymbolName(0), "d");
}

}  // namespace
