// The base of every colouring parser: a component that turns one line of text into colour
// data (one style byte per character) and carries a 32-bit state from the end of one line to
// the start of the next, so that comments, strings and scripts spanning lines colour right.
//
// Lines are the editor buffer's lines, one code point per character; colour data holds one
// byte per character. The state is opaque to the base and to the buffer: each parser defines
// its meaning, the buffer only stores it and compares it for equality.
//
// One parser may serve several buffers. Each buffer registers its change method; a parser whose
// settings change calls Notifiers->NotifyEvents(this, 0, 0), and every buffer re-colours.
// Parser and buffers may be destroyed in either order: a destroyed buffer's entries leave the
// list (free notification), and a destroyed parser tells every registered component first.
//
// The buffer's side of the contract, per line i with text S and colour data C, in this order:
// PrepareColorData(i, S, C); store the start state; UpdateLinePos(i); ColorString(S, start, C)
// gives the end state. Drawing asks GetFont / GetBackColor per style and falls back to the
// view's own text styles on null / false.
#pragma once

#include "components/base/zcsystem_lists.h"
#include "platform/classes/persistent.h"

#include <cstdint>
#include <string>

class TFont;

// The OnGetColorData event of the tokenizers: lets the owner re-colour one token.
using TGetColorDataEvent =
    TEvent<void(TObject* Sender, int32_t Token, const std::u32string& TokenStr, std::string& ColorData)>;

class TSimpleParser : public TComponent {
    QOR_CLASS(TSimpleParser)
public:
    explicit TSimpleParser(TComponent* AOwner);
    // Tells every registered component that the parser goes away (last registered first),
    // then frees the list.
    ~TSimpleParser() override;
    // On removal of a component, drops every entry whose object it is.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Stores the index of the line about to be coloured in LinePos.
    virtual void UpdateLinePos(int32_t LineIndex) { LinePos = LineIndex; }
    // The font for text of style Index; null in the base (the view uses its own text style).
    virtual TFont* GetFont(int32_t Index);
    // The background colour of style Index (-1: the view's default background); false in the
    // base (the view uses its own text style).
    virtual bool GetBackColor(int32_t Index, int32_t& Color);
    // Colours S, beginning in StartState, by writing style bytes into ColorData (already
    // Length(S) bytes); returns the state at the end of the line. Every parser overrides it;
    // the base raises EAbstractError.
    virtual int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData);
    // True when the colour data is the document's own content that the parser cannot compute
    // again (the buffer then keeps and moves it with the text); false in the base.
    virtual bool StoreColorData() { return false; }
    // Sizes ColorData for line S: Length(S) zero bytes in the base.
    virtual void PrepareColorData(int32_t LineIndex, const std::u32string& S, std::string& ColorData);

    // Adds Method (an equal entry goes first, so it is never listed twice); a component behind
    // it is asked for a free notification.
    void RegisterNotifier(const TNotifierProc& Method);
    // Removes the first entry with the same code and object; nothing once the list is gone.
    void UnRegisterNotifier(const TNotifierProc& Method);

    // The change methods of the buffers that use this parser; null once destroyed.
    TNotifierList* Notifiers = nullptr;
    // The line being coloured (set by UpdateLinePos before each ColorString).
    int32_t LinePos = 0;
};
