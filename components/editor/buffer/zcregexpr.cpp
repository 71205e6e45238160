// The editor's regular expressions: compilation into a flat state list and the backtracking
// walk over one line.
#include "components/editor/buffer/zcregexpr.h"

#include "components/editor/buffer/zcstring.h"

#include <string>

namespace {
// Groups nest at most this deep, so that the walk's recursion stays shallow.
constexpr int MaxGroupDepth = 200;

// Turns a pattern into states and searches a line with them. InitRegStates writes the states and
// ties each repeated stretch to its quantifier through Link. Find calls FindRegExpr, which tries
// one start position after another; Match walks the states from there, TestState compares one
// state with the text, and fallback points collect in backtrack_ for FindRegExpr to resume from.
// The line, step count, fallbacks and match end are members, so one object can run only one search
// at a time.
bool isSetEscape(char32_t c)
{
    switch (c) {
        case U'$':
        case U'*':
        case U'+':
        case U'.':
        case U'[':
        case U']':
        case U'^':
        case U'{':
        case U'}':
        case U'-': return true;
        default: return false;
    }
}
}  // namespace

bool EmptyLineStr(const std::u32string& Pattern)
{
    return Pattern == U"^" || Pattern == U"$" || Pattern == U"^$";
}

TRegExpr::TRegExpr(const std::u32string& Pattern, bool CaseSensitive)
    : caseSensitive_(CaseSensitive), pattern_(Pattern)
{
    InitRegStates(Pattern);
}

// Applied to the pattern while compiling and to the text while matching; both sides have to go
// through it or letters would stop comparing equal.
char32_t TRegExpr::Fold(char32_t C) const { return caseSensitive_ ? C : MemoUpCase(C); }

void TRegExpr::InitRegStates(const std::u32string& Pattern)
{
    pattern_ = Pattern;
    states_.clear();
    std::vector<int32_t> open;
    int depth = 0;
    int32_t lastGroup = -1;
    const size_t n = Pattern.size();
    auto error = [&](size_t pos1) {
        throw Exception(MemoToUtf8(Pattern) + " is invalid mask at (" + std::to_string(pos1) + ")");
    };
    // Resets lastGroup, so a quantifier applies to a whole group only when it comes directly after
    // the group's end.
    auto add = [&](TStateKind k, char32_t c = 0) {
        TRegState s;
        s.Kind = k;
        s.Char = c;
        states_.push_back(std::move(s));
        lastGroup = -1;
    };
    // Looks at the character after index i, so for a set i has to be the closing bracket.
    auto wrapped = [&](size_t i) { return i + 1 < n && (Pattern[i + 1] == U'*' || Pattern[i + 1] == U'+'); };
    // A literal or set followed by a quantifier goes inside a group of its own.
    auto addItem = [&](TRegState s, bool wrap) {
        if (!wrap) {
            states_.push_back(std::move(s));
            lastGroup = -1;
            return;
        }
        add(rkGroupStart);
        const int32_t g = int32_t(states_.size()) - 1;
        states_.push_back(std::move(s));
        TRegState e;
        e.Kind = rkGroupEnd;
        states_.push_back(std::move(e));
        lastGroup = g;
    };
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = Pattern[i];
        switch (c) {
            case U'^': add(rkTextStart); break;
            case U'$': add(rkTextEnd); break;
            case U'.': add(rkAny); break;
            case U'[': {
                TRegState s;
                s.Kind = rkSet;
                size_t j = i + 1;
                if (j < n && Pattern[j] == U'^') {
                    s.Char = 1;
                    ++j;
                }
                bool any = false, havePrev = false;
                char32_t prev = 0;
                auto member = [&](char32_t ch) {
                    ch = Fold(ch);
                    if (ch < 256)
                        s.Set.set(ch);
                    else
                        s.Wide.emplace_back(ch, ch);
                    prev = ch;
                    havePrev = any = true;
                };
                for (;;) {
                    if (j >= n) error(n + 1);
                    const char32_t ch = Pattern[j];
                    if (ch == U']') break;
                    if (ch == U'\\') {
                        // A backslash before any other character is itself a member: [\d] holds
                        // the backslash and d.
                        if (j + 1 < n && isSetEscape(Pattern[j + 1])) {
                            member(Pattern[j + 1]);
                            j += 2;
                        } else {
                            member(U'\\');
                            ++j;
                        }
                        continue;
                    }
                    // A minus sign that comes first or just before the closing bracket is an
                    // ordinary member, as in [-a] and [a-].
                    if (ch == U'-' && havePrev && j + 1 < n && Pattern[j + 1] != U']') {
                        const char32_t from = prev, to = Fold(Pattern[j + 1]);
                        // A range is split at 256: from 0xF0 to 0x120 it sets bits 0xF0 to 0xFF
                        // and adds the wide range 0x100 to 0x120. A reversed range adds nothing.
                        for (char32_t k = from; k <= to && k < 256; ++k) s.Set.set(k);
                        if (to >= 256 && to >= from) s.Wide.emplace_back(std::max<char32_t>(from, 256), to);
                        any = true;
                        j += 2;
                        continue;
                    }
                    member(ch);
                    ++j;
                }
                // Reached by [] and [^], since a closing bracket ends the set even in first place.
                if (!any) error(j + 1);
                i = j;
                addItem(std::move(s), wrapped(i));
                break;
            }
            case U'\\':
                if (i + 1 >= n) error(i + 1);
                // The escape state consumes nothing; the literal after it does the matching, and a
                // following quantifier repeats that literal alone.
                add(rkEscape, Pattern[i + 1]);
                add(rkLiteral, Fold(Pattern[i + 1]));
                ++i;
                break;
            case U'{':
                add(rkGroupStart);
                open.push_back(int32_t(states_.size()) - 1);
                if (++depth > MaxGroupDepth) error(i + 1);
                break;
            case U'}':
                add(rkGroupEnd);
                if (!open.empty()) {
                    // Has to come after add, which clears lastGroup.
                    lastGroup = open.back();
                    open.pop_back();
                }
                --depth;
                break;
            case U'*':
            case U'+': {
                if (states_.empty()) error(i + 1);
                // For a+ the states are group start, a, group end at 0 to 2, so first is 0 and
                // last is 2; both the links and the quantifier at 3 follow from that.
                const int32_t first = lastGroup >= 0 ? lastGroup : int32_t(states_.size()) - 1;
                const TStateKind k = states_[size_t(first)].Kind;
                if (k == rkTextStart || k == rkTextEnd || k == rkEscape || k == rkOneOrMore ||
                    k == rkZeroOrMore)
                    error(i + 1);
                const int32_t last = int32_t(states_.size()) - 1;
                // Links set earlier belong to inner quantifiers and stay, so that nested repeats
                // keep their own extent.
                for (int32_t s = first; s <= last; ++s)
                    if (states_[size_t(s)].Link == -1) states_[size_t(s)].Link = last;
                add(c == U'+' ? rkOneOrMore : rkZeroOrMore);
                break;
            }
            default: {
                TRegState s;
                s.Kind = rkLiteral;
                s.Char = Fold(c);
                addItem(std::move(s), wrapped(i));
                break;
            }
        }
    }
    // The end marker. TestState knows it by its place at the back of the list, and it guarantees
    // that the state two past any Link exists.
    add(rkLiteral, 0);
    if (depth != 0) error(n + 1);
}

void TRegExpr::Step()
{
    // The count is reset once per FindRegExpr call, so the budget covers all start positions
    // together.
    if (StepBudget > 0 && ++steps_ > StepBudget)
        throw ERegExprBudget("Search stopped: the regular expression needs too many steps");
}

bool TRegExpr::InSet(const TRegState& St, char32_t C) const
{
    if (C < 256) return St.Set.test(C);
    for (auto& r : St.Wide)
        if (C >= r.first && C <= r.second) return true;
    return false;
}

bool TRegExpr::Consume(TPos& P)
{
    // Past the last character this succeeds a single time by setting AtEnd, without moving I.
    if (P.I <= len_) {
        ++P.I;
        return true;
    }
    if (!P.AtEnd) {
        P.AtEnd = true;
        return true;
    }
    return false;
}

bool TRegExpr::TestState(const TRegState& St, TPos& P)
{
    const bool isEnd = &St == &states_.back();
    if (!isEnd) matchEndSet_ = false;
    const bool have = P.I <= len_;
    const char32_t c = have ? Fold((*text_)[size_t(P.I - 1)]) : 0;
    switch (St.Kind) {
        case rkLiteral:
            if (isEnd) {
                if (!matchEndSet_) {
                    matchEnd_ = P.I - 1;
                    matchEndSet_ = true;
                }
                return true;
            }
            return have && c == St.Char && Consume(P);
        case rkSet:
            // At the end of the line only a negated set can succeed, and only once, through
            // Consume.
            if (!have) return St.Char && Consume(P);
            return InSet(St, c) != bool(St.Char) && Consume(P);
        case rkAny: return Consume(P);
        case rkTextStart: return P.I == 1 && !P.AtEnd;
        case rkTextEnd: return !have;
        default: return true;
    }
}

bool TRegExpr::MatchProgress(TPos& P, int32_t First, int32_t Last)
{
    const TPos save = P;
    // A repetition that matched without advancing counts as failed; otherwise a group that can
    // match nothing would repeat forever.
    if (Match(P, First, Last) && P.I != save.I) return true;
    P = save;
    return false;
}

bool TRegExpr::Match(TPos& P, int32_t First, int32_t Last)
{
    int32_t i = First;
    while (i <= Last) {
        Step();
        const TRegState& st = states_[size_t(i)];
        // A Link other than Last marks the start of a repeated stretch. When MatchProgress runs
        // the stretch itself, Link equals Last and its states are tested one by one.
        if (st.Link != -1 && st.Link != Last) {
            const TStateKind q = states_[size_t(st.Link + 1)].Kind;
            if (P.I > len_) {
                if (q == rkZeroOrMore) {
                    i = st.Link + 2;
                    continue;
                }
                return false;
            }
            if (q == rkOneOrMore && !MatchProgress(P, i, st.Link)) return false;
            // Saves a fallback before the greedy loop, which adds one per repetition. With a*ab on
            // aab, a* first takes both letters and the next a fails; the fallback at position 2
            // then lets ab match. Link + 2 steps over the quantifier state.
            backtrack_.push_back({P, st.Link + 2});
            while (P.I <= len_ && MatchProgress(P, i, st.Link)) backtrack_.push_back({P, st.Link + 2});
            i = st.Link + 2;
            continue;
        }
        if (!TestState(st, P)) return false;
        if (i == int32_t(states_.size()) - 1) return true;
        ++i;
    }
    return true;
}

bool TRegExpr::FindRegExpr(const std::u32string& S, int32_t& Pos, bool Forward, int32_t& MatchEnd)
{
    MatchEnd = 0;
    len_ = int32_t(S.size());
    text_ = &S;
    Pos = std::min(Pos, len_);
    // Any pattern but these three, even x*, finds nothing in an empty line.
    if (len_ == 0) return EmptyLineStr(pattern_);
    backtrack_.clear();
    steps_ = 0;
    const int32_t endState = int32_t(states_.size()) - 1;
    int32_t start = Pos <= 0 ? 1 : Pos;
    for (;;) {
        Pos = start;
        TPos P{start, false};
        matchEndSet_ = false;
        bool ok = Match(P, 0, endState);
        while (!ok && !backtrack_.empty()) {
            // The newest fallback comes first, so repetitions are given back from the longest
            // down.
            auto [bp, st] = backtrack_.back();
            backtrack_.pop_back();
            P = bp;
            ok = Match(P, st, endState);
        }
        if (ok) {
            backtrack_.clear();
            MatchEnd = matchEnd_;
            return true;
        }
        if (Forward) {
            if (++start > len_) break;
        } else {
            // Backwards only the start position moves left; the match itself still runs forwards
            // and may reach past the Pos passed in.
            if (--start < 1) break;
        }
    }
    backtrack_.clear();
    Pos = 0;
    MatchEnd = 0;
    return false;
}

bool TRegExpr::Find(const std::u32string& S, int32_t& Pos, bool Forward, int32_t& Len)
{
    const int32_t len = int32_t(S.size());
    // FindRegExpr tries no start beyond the last character, so a lone $ is answered here with the
    // place just after it.
    if (pattern_ == U"$" && (Forward || Pos == len)) {
        Pos = len + 1;
        Len = 0;
        return true;
    }
    int32_t me = 0;
    if (!FindRegExpr(S, Pos, Forward, me)) {
        Len = 0;
        return false;
    }
    // The end is inclusive: start 2 and end 2 give length 1. An empty match at position 1 has end
    // 0 and comes out as -1, which the next line turns into 0.
    Len = me > 0 ? me + 1 - Pos : 0 - Pos;
    if (Len < 0) Len = 0;
    return true;
}
