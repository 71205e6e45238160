// The HTML parser: tags, tag parameters, comments, strings and the words of the text.
#include "components/editor/syntax/zcparser.h"

// Splits HTML into tokens with a small state machine: each handler is registered for certain
// parser states and first characters, consumes its token and, where needed, sets parserState_ for
// the next one. A "<" leads from text into a tag and ">" leads back, while a comment keeps its own
// state until "-->" is met. The state is what makes the same word an identifier in text but a
// parameter inside a tag.
QOR_IMPLEMENT_CLASS(THTMLParser, TStringsParser, "Zcparser")
{
    b.Bool("CaseSensitive", &THTMLParser::GetCaseSensitive, &THTMLParser::SetCaseSensitive).Default(0);
}

namespace {
// States of the HTML parser.
enum : int32_t { hsText = 0, hsComment = 2, hsTag = 3 };
}  // namespace

THTMLParser::THTMLParser(TComponent* AOwner) : TStringsParser(AOwner)
{
    const TZcCharSet wordStart = TZcCharSet::Letters() | TZcCharSet::Of("_");
    InitCommon();
    RegisterProc({hsText, hsTag}, &THTMLParser::ParseVBStrConst, TZcCharSet::Of("\""));
    RegisterProc({hsText}, &THTMLParser::ParseIdentifier, wordStart);
    RegisterProc({hsTag}, &THTMLParser::ParseHtmlParam, wordStart);
    RegisterProc({hsText, hsTag}, &THTMLParser::ParseNumConst, TZcCharSet::Digits());
    RegisterProc({hsText}, &THTMLParser::ParseHTMLTag, TZcCharSet::Of("<"));
    RegisterProc({hsTag}, &THTMLParser::ParseHTMLTagEnd, TZcCharSet::Of(">"));
    RegisterProc({hsComment}, &THTMLParser::ParseHTMLCommentEnd, TZcCharSet::Range(33, 255));
    InitEolState(hsComment);
    InitEolState(hsTag);
}

int32_t THTMLParser::ParseHTMLTag()
{
    Step();
    // The third character is read only after the two before it have matched, so the look ahead
    // stops at a terminator.
    if (Cur() == '!' && Next() == '-' && sourcePtr_[2] == '-') return ParseHTMLComment();
    while (IsWordChar(Cur()) || Cur() == '/') ++sourcePtr_;
    parserState_ = hsTag;
    return tokHtmlTag;
}

int32_t THTMLParser::ParseHTMLComment()
{
    if (Cur() != '!') return tokDelimiter;
    Step();
    return ParseHTMLCommentEnd();
}

int32_t THTMLParser::ParseHTMLCommentEnd()
{
    if (SkipToCharOrEol(U'-')) {
        if (Next() == '-' && sourcePtr_[2] == '>') {
            Step();
            Step();
            Step();
            parserState_ = hsText;
            return tokComment;
        }
        // A dash that does not begin "-->" ends the token right after itself and the comment state
        // stays on, so one comment can come out as several tokComment tokens.
        Step();
    }
    parserState_ = hsComment;
    return tokComment;
}

int32_t THTMLParser::ParseHtmlParam()
{
    Step();
    while (IsWordChar(Cur())) ++sourcePtr_;
    return tokHtmlParam;
}

int32_t THTMLParser::ParseHTMLTagEnd()
{
    Step();
    parserState_ = hsText;
    return tokHtmlTag;
}
