// The editor's own small regular expressions, matched against one line of text.
//
// Dialect: c (itself), . (any character; at the end of the line it also succeeds once without
// advancing), [set] and [^set] with a-b ranges, ^ and $ (the line's start and end), \c (c
// itself), { } to group, and the two greedy quantifiers * and +. Parentheses, ?, | and digits
// are ordinary characters. Without case sensitivity both sides compare upper-cased (simple
// one-to-one mappings).
//
// The pattern compiles into a flat list of states that a recursive, greedy, backtracking walk
// runs against the line. Every walk has a step budget: a pattern that would need more steps
// (".*z" over a very long line) ends with ERegExprBudget instead of freezing the program.
#pragma once

#include "platform/classes/sysutils.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

// A search that ran out of steps.
QOR_EXCEPTION(ERegExprBudget, Exception);

class TRegExpr {
public:
    enum TStateKind : uint8_t {
        rkLiteral,
        rkAny,
        rkSet,
        rkTextStart,
        rkTextEnd,
        rkGroupStart,
        rkGroupEnd,
        rkEscape,
        rkOneOrMore,
        rkZeroOrMore,
    };
    struct TRegState {
        int32_t Link = -1;
        TStateKind Kind = rkLiteral;
        char32_t Char = 0;     // literal / escape: the character; set: 1 when negated
        std::bitset<256> Set;  // members below 256
        std::vector<std::pair<char32_t, char32_t>> Wide;  // members from 256 on, as ranges
    };

    // Compiles Pattern; a bad pattern raises Exception "<pattern> is invalid mask at (<n>)".
    TRegExpr(const std::u32string& Pattern, bool CaseSensitive);

    void InitRegStates(const std::u32string& Pattern);
    // Searches S from the 1-based Pos (0: the first character) forwards or backwards. On a
    // match: true, Pos its 1-based start and Len its length (0 for an empty match); otherwise
    // false with Pos 0 and Len 0. Raises ERegExprBudget when the step budget runs out.
    bool Find(const std::u32string& S, int32_t& Pos, bool Forward, int32_t& Len);
    bool FindRegExpr(const std::u32string& S, int32_t& Pos, bool Forward, int32_t& MatchEnd);

    const std::vector<TRegState>& States() const { return states_; }
    // Steps one search may take (a step is one state tested); 0 = unlimited.
    int64_t StepBudget = 20'000'000;

private:
    struct TPos {
        int32_t I = 1;       // 1-based text position
        bool AtEnd = false;  // consumed once at the end of the text
    };
    bool Match(TPos& P, int32_t First, int32_t Last);
    bool MatchProgress(TPos& P, int32_t First, int32_t Last);
    bool TestState(const TRegState& St, TPos& P);
    bool Consume(TPos& P);
    bool InSet(const TRegState& St, char32_t C) const;
    char32_t Fold(char32_t C) const;
    void Step();

    std::vector<TRegState> states_;
    std::vector<std::pair<TPos, int32_t>> backtrack_;
    bool caseSensitive_;
    std::u32string pattern_;
    const std::u32string* text_ = nullptr;
    int32_t len_ = 0;
    int32_t matchEnd_ = 0;
    bool matchEndSet_ = false;
    int64_t steps_ = 0;
};

// True for the patterns that match an empty line: "^", "$" and "^$".
bool EmptyLineStr(const std::u32string& Pattern);
