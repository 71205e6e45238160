// Near-miss candidates for a word that is not accepted, and the phonetic map that reduces words to
// a sound key so that a main dictionary can list the words sounding alike.
#include "spell/suggest.h"

#include "platform/classes/typinfo.h"
#include "spell/codepage.h"

#include <algorithm>

using namespace qor::spell;

// Proposes corrections for a rejected word and reduces words to sound keys. Suggest runs
// InternalSuggest on the word as typed, and again on a re-cased form when its case is mixed; the
// Generate methods undo one typing slip at a time and ask the caller's exists handler about the
// results. Word, list and handler are shared through members, so a generator serves one call at a
// time. TPhoneticsMap is the root of a byte tree of rules: WriteLanguage fills it, and GetMapping
// walks a word through it.
QOR_IMPLEMENT_CLASS(TSuggestionsGenerator, TObject, "Orto") {}
QOR_IMPLEMENT_CLASS(TReplaceNode, TObject, "Orto") {}
QOR_IMPLEMENT_CLASS(TPhoneticsMap, TReplaceNode, "Orto") {}

namespace qor::spell {

namespace {

std::string bytes(std::initializer_list<unsigned char> list)
{
    std::string s;
    for (unsigned char b : list) s += char(b);
    return s;
}

bool allLower(const std::string& s) { return s == lowerCase(s); }
bool allUpper(const std::string& s) { return s == upperCase(s); }

}  // namespace

std::string TSuggestionsGenerator::LowerSet()
{
    std::string s = "'abcdefghijklmnopqrstuvwxyz";
    s += bytes({0xD7, 0xDE, 0xDF});
    for (int b = 0xE0; b <= 0xFF; ++b) s += char(b);
    s += bytes({0xB8, 0xA8, 0xB9, 0xB3, 0xBF});
    return s;
}

std::string TSuggestionsGenerator::MixedSet()
{
    std::string s = "'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int b = 0xC0; b <= 0xFF; ++b) s += char(b);
    s += bytes({0xB8, 0xA8, 0xB9, 0xB3, 0xBF});
    return s;
}

TSuggestionsGenerator::TSuggestionsGenerator() : usage_(LowerSet()), start_(MixedSet())
{
    WriteDefaultSuggestionTypes(true);
}

void TSuggestionsGenerator::WriteLanguage(int32_t language)
{
    if (language == language_) return;
    language_ = language;
    WriteDefaultSuggestionTypes(defaultTypes_);
    std::string add;
    if (language == 1029)
        add =
            bytes({0xE1, 0xE8, 0xEF, 0xE9, 0xEC, 0xED, 0xF2, 0xF3, 0xF8, 0x9A, 0x9D, 0xFA, 0xF9, 0xFD, 0x9E,
                   0xC1, 0xC8, 0xCF, 0xC9, 0xCC, 0xCD, 0xD2, 0xD3, 0xD8, 0x8A, 0x8D, 0xDA, 0xD9, 0xDD, 0x8E});
    else if (language == 1036)
        add = bytes({0x9C});
    else if (language == 1049)
        add = bytes({0xB2, 0xA2, 0xB1, 0xA1, 0xBC, 0xAC, 0xB6, 0xA6});
    usage_ += add;
    start_ += add;
}

void TSuggestionsGenerator::WriteDefaultSuggestionTypes(bool flag)
{
    defaultTypes_ = flag;
    if (flag) {
        types_ = kAllSuggestionTypes;
        if (language_ == 1053) types_ = TSuggestionTypes(types_ & ~(1u << stSplitWord));
    }
}

void TSuggestionsGenerator::WriteSuggestionTypes(TSuggestionTypes types)
{
    types_ = types;
    // Clears the flag so that a later WriteLanguage does not put the default set over this choice.
    defaultTypes_ = false;
}

bool TSuggestionsGenerator::exists(const std::string& w) const
{
    bool e = false;
    if (exists_ && *exists_) (*exists_)(w, e);
    return e;
}

bool TSuggestionsGenerator::contains(const std::string& w) const
{
    return std::find(list_->begin(), list_->end(), w) != list_->end();
}

// The result tells the generators to stop, not that the word was taken: true comes only when an
// accepted candidate finds the list over its maximum.
bool TSuggestionsGenerator::CheckWord(const std::string& c)
{
    if (c.size() < 2) return false;
    if (!exists(c)) return false;
    // With a maximum of 10 the eleventh word is still added, and the next accepted candidate finds
    // 11 > 10 and stops the search. Entries the caller left in the list count too.
    if (int64_t(list_->size()) > maximum_) return true;
    const bool o = allLower(word_);
    const bool l = allLower(c);
    // For "he" the candidate "The" is dropped when "the" is accepted too, as that form is tried on
    // its own; "Paris" for "aris" stays when "paris" is unknown.
    if (o && !l && exists(lowerCase(c))) return false;
    if (!l) {
        const std::string rest = c.substr(1);
        if (!allLower(rest) && !allUpper(rest)) return false;
    }
    if (!contains(c)) list_->push_back(c);
    return false;
}

// Undoes a missing letter by putting one in at each gap, the end first: "helo" becomes "hello"
// with "l" at p = 4. With 67 bytes for inner gaps and 122 for the front, a full run for a
// five-letter lower-case word makes at least 5 * 67 + 122 = 457 checks.
bool TSuggestionsGenerator::Generate_SingleDeletion()
{
    const size_t n = word_.size();
    std::string w;
    for (size_t p = n + 1; p >= 2; --p) {
        for (char ch : usage_) {
            w = word_;
            w.insert(p - 1, 1, ch);
            if (CheckWord(w)) return true;
        }
    }
    for (char ch : start_) {
        w = word_;
        w.insert(0, 1, ch);
        if (CheckWord(w)) return true;
    }
    return false;
}

bool TSuggestionsGenerator::Generate_SingleTransposition(int d)
{
    const size_t n = word_.size();
    if (n <= size_t(d) + 1) return false;
    std::string w = word_;
    for (size_t i = n - size_t(d); i >= 1; --i) {
        std::swap(w[i - 1], w[i - 1 + size_t(d)]);
        const bool stop = CheckWord(w);
        // Swapped back before the result is looked at, so each i starts from the typed word: for
        // "form" and d = 1, i = 2 gives "from".
        std::swap(w[i - 1], w[i - 1 + size_t(d)]);
        if (stop) return true;
    }
    return false;
}

bool TSuggestionsGenerator::Generate_SingleInsertion()
{
    const size_t n = word_.size();
    for (size_t p = n; p >= 1; --p) {
        std::string w = word_;
        w.erase(p - 1, 1);
        if (CheckWord(w)) return true;
    }
    return false;
}

// When the typed letter is in the set, the unchanged word is a candidate too. This is how the
// second pass of Suggest can find "Hello" for "HEllo".
bool TSuggestionsGenerator::Generate_SingleSubstitution()
{
    const size_t n = word_.size();
    std::string w = word_;
    for (size_t p = n; p >= 2; --p) {
        const char keep = w[p - 1];
        for (char ch : usage_) {
            w[p - 1] = ch;
            if (CheckWord(w)) {
                w[p - 1] = keep;
                return true;
            }
        }
        w[p - 1] = keep;
    }
    if (n >= 1) {
        const char keep = w[0];
        for (char ch : start_) {
            w[0] = ch;
            if (CheckWord(w)) return true;
        }
        w[0] = keep;
    }
    return false;
}

bool TSuggestionsGenerator::Generate_SplitWord()
{
    const size_t n = word_.size();
    // Each half has at least two letters, and with n unsigned, n - 2 would wrap for the shortest
    // words.
    if (n < 4) return false;
    for (size_t k = 2; k <= n - 2; ++k) {
        const std::string a = word_.substr(0, k), b = word_.substr(k);
        if (exists(a) && exists(b)) {
            if (int64_t(list_->size()) > maximum_) return true;
            std::string joined = a + " " + b;
            if (!contains(joined)) list_->push_back(joined);
        }
    }
    const size_t p0 = word_.find('.');  // 0-based; the Part's p is p0 + 1
    // A sentence end without its blanks: one full stop, inside the word, with a capital after it.
    // "end.Then" has p0 = 3 and gives "end.  Then", with two blanks.
    if (p0 != std::string::npos && p0 > 0 && p0 + 1 < n && word_.find('.', p0 + 1) == std::string::npos &&
        isUpper1252(static_cast<unsigned char>(word_[p0 + 1])) && exists(word_.substr(0, p0)) &&
        exists(word_.substr(p0 + 1)) && int64_t(list_->size()) <= maximum_) {
        std::string joined = word_.substr(0, p0 + 1) + "  " + word_.substr(p0 + 1);
        if (!contains(joined)) list_->push_back(joined);
    }
    return false;
}

void TSuggestionsGenerator::InternalSuggest(const std::string& word, int32_t maximum, TSuggestionList& list,
                                            const TExistsEvent& exists)
{
    if (maximum == -1) maximum = 65535;
    if (!exists || word.empty() || maximum <= 0 || word.size() > 250) return;
    word_ = word;
    // These point at the caller's objects, so they are valid for this call alone; Restore clears
    // them on every way out.
    list_ = &list;
    exists_ = &exists;
    maximum_ = maximum;
    const std::string savedUsage = usage_;
    usage_ = allLower(word) ? LowerSet() : MixedSet();
    struct Restore {
        TSuggestionsGenerator* g;
        const std::string& saved;
        ~Restore()
        {
            g->usage_ = saved;
            g->list_ = nullptr;
            g->exists_ = nullptr;
        }
    } restore{this, savedUsage};
    auto has = [&](TSuggestionType t) { return (types_ >> t) & 1u; };
    // The order is a ranking: when the list fills up, the later generators do not run. One option
    // bit covers both transpositions, neighbours first and letters two apart after the other
    // single slips.
    if (has(stTransposition) && Generate_SingleTransposition(1)) return;
    if (has(stSingleDeletion) && Generate_SingleDeletion()) return;
    if (has(stInsertion) && Generate_SingleInsertion()) return;
    if (has(stSubstitution) && Generate_SingleSubstitution()) return;
    if (has(stTransposition) && Generate_SingleTransposition(2)) return;
    if (has(stSplitWord)) Generate_SplitWord();
}

void TSuggestionsGenerator::Suggest(const std::string& word, int32_t maximum, TSuggestionList& list,
                                    const TExistsEvent& exists)
{
    InternalSuggest(word, maximum, list, exists);
    // An empty word equals its upper-case form, so word[0] is not reached for it. "HEllo" goes on
    // as "Hello", "hELLO" as "hello"; both passes fill one list under one maximum.
    if (!allUpper(word) && !allLower(word)) {
        if (isUpper1252(static_cast<unsigned char>(word[0])))
            InternalSuggest(word.substr(0, 1) + lowerCase(word.substr(1)), maximum, list, exists);
        else
            InternalSuggest(lowerCase(word), maximum, list, exists);
    }
}

// ---- TReplaceNode -------------------------------------------------------------------------

TReplaceNode::~TReplaceNode() = default;

TReplaceNode* TReplaceNode::child(unsigned char b) const
{
    for (auto& c : children_)
        if (c.first == b) return c.second.get();
    return nullptr;
}

void TReplaceNode::ClearMap()
{
    children_.clear();
    isDestination_ = false;
    destination_.clear();
    sourceLength_ = 0;
}

// Rules with a common beginning share nodes: "ci" marks the node that "cia" passes through. Adding
// a source again replaces its rule.
void TReplaceNode::AddMap(const std::string& source, const std::string& destination, int32_t sourceLength)
{
    TReplaceNode* node = this;
    for (char ch : source) {
        unsigned char b = static_cast<unsigned char>(ch);
        TReplaceNode* next = node->child(b);
        if (!next) {
            node->children_.emplace_back(b, std::make_unique<TReplaceNode>());
            next = node->children_.back().second.get();
        }
        node = next;
    }
    node->isDestination_ = true;
    node->destination_ = destination;
    node->sourceLength_ = sourceLength;
}

// Goes down as far as the text matches and falls back to the nearest rule on the way: in "facial"
// the rule "cia" beats "ci", while "city" ends at "ci". The position counts from 1, and
// sourceLength is left untouched when nothing matches.
bool TReplaceNode::GetNextMap(const std::string& text, std::string& destination, size_t position,
                              int32_t& sourceLength) const
{
    destination.clear();
    if (position >= 1 && position <= text.size()) {
        if (const TReplaceNode* c = child(static_cast<unsigned char>(text[position - 1])))
            if (c->GetNextMap(text, destination, position + 1, sourceLength)) return true;
    }
    if (isDestination_) {
        destination = destination_;
        sourceLength = sourceLength_;
        return true;
    }
    return false;
}

// ---- TPhoneticsMap ------------------------------------------------------------------------

namespace {

struct Rule {
    const char* source;
    const char* destination;
    // How far the text moves on, which may be less than the source: "tia" looks at three letters
    // but takes one, so the "i" and "a" are then matched afresh.
    int32_t consumed;
};

// English: the first letters of a word stay as they are; the rest is reduced to consonant
// sounds. "0" stands for th.
constexpr Rule kEnglish[] = {
    {"b", "b", 1},   {"cia", "x", 1}, {"ch", "x", 2},  {"ci", "s", 1},  {"ce", "s", 1},  {"cy", "s", 1},
    {"c", "k", 1},   {"dge", "j", 2}, {"dgy", "j", 2}, {"dgi", "j", 2}, {"d", "t", 1},   {"f", "f", 1},
    {"gha", "k", 2}, {"ghe", "k", 2}, {"ghi", "k", 2}, {"gho", "k", 2}, {"ghu", "k", 2}, {"ghy", "k", 2},
    {"gh", "", 2},   {"gn", "n", 2},  {"gi", "j", 1},  {"ge", "j", 1},  {"gy", "j", 1},  {"g", "k", 1},
    {"h", "h", 1},   {"aha", "h", 2}, {"ahe", "h", 2}, {"ahi", "h", 2}, {"aho", "h", 2}, {"ahu", "h", 2},
    {"eha", "h", 2}, {"ehe", "h", 2}, {"ehi", "h", 2}, {"eho", "h", 2}, {"ehu", "h", 2}, {"iha", "h", 2},
    {"ihe", "h", 2}, {"ihi", "h", 2}, {"iho", "h", 2}, {"ihu", "h", 2}, {"oha", "h", 2}, {"ohe", "h", 2},
    {"ohi", "h", 2}, {"oho", "h", 2}, {"ohu", "h", 2}, {"uha", "h", 2}, {"uhe", "h", 2}, {"uhi", "h", 2},
    {"uho", "h", 2}, {"uhu", "h", 2}, {"ah", "", 2},   {"eh", "", 2},   {"ih", "", 2},   {"oh", "", 2},
    {"uh", "", 2},   {"j", "j", 1},   {"ck", "k", 2},  {"k", "k", 1},   {"l", "l", 1},   {"m", "m", 1},
    {"n", "n", 1},   {"ph", "f", 2},  {"p", "p", 1},   {"q", "k", 1},   {"r", "r", 1},   {"sh", "x", 2},
    {"sio", "x", 1}, {"sia", "x", 1}, {"s", "s", 1},   {"tia", "x", 1}, {"tio", "x", 1}, {"th", "0", 2},
    {"tch", "x", 3}, {"t", "t", 1},   {"v", "f", 1},   {"wa", "w", 1},  {"we", "w", 1},  {"wi", "w", 1},
    {"wo", "w", 1},  {"wu", "w", 1},  {"wy", "w", 1},  {"x", "ks", 1},  {"ya", "y", 1},  {"ye", "y", 1},
    {"yi", "y", 1},  {"yo", "y", 1},  {"yu", "y", 1},  {"yy", "y", 2},  {"z", "s", 1},
};
static_assert(std::size(kEnglish) == 89);

// Russian, in bytes of the Cyrillic code page.
constexpr Rule kRussian[] = {
    {"\xE1", "\xE1\xFC", 1},
    {"\xE2", "\xE2\xFC", 1},
    {"\xE3", "\xE3\xFC", 1},
    {"\xE4", "\xF2", 1},
    {"\xE7", "\xF1", 1},
    {"\xEA", "\xE3", 1},
    {"\xEB", "\xEB\xFC", 1},
    {"\xEC", "\xEC\xFC", 1},
    {"\xED", "\xED\xFC", 1},
    {"\xEF", "\xEF\xFC", 1},
    {"\xF0", "\xF0\xFC", 1},
    {"\xF1", "\xF1\xFC", 1},
    {"\xF2", "\xF2\xFC", 1},
    {"\xE6", "\xF8", 1},
    {"\xEE", "\xE0", 1},
    {"\xEE\xF0\xEE", "\xEE\xF0\xE0", 3},
    {"\xEE\xEB\xEE", "\xEE\xEB\xE0", 3},
    {"\xED\xED", "\xED", 2},
    {"\xF1\xF1", "\xF1", 2},
    {"\xE5\xE5", "\xE5", 2},
    {"\xE6\xE8", "\xE6\xFB", 2},
    {"\xF8\xE8", "\xF8\xFB", 2},
    {"\xF9", "\xF8\xFC", 1},
    {"\xF9\xF3", "\xF8\xFE", 2},
    {"\xF1\xF7", "\xF9", 2},
    {"\xF1\xF8", "\xF8", 1},
};
static_assert(std::size(kRussian) == 26);

// Vowels have no entry and so add nothing to a key; several consonants share one letter, so "m"
// and "n" map alike.
constexpr Rule kDefault[] = {
    {"b", "b", 1}, {"f", "b", 1}, {"p", "b", 1}, {"v", "b", 1}, {"c", "k", 1}, {"g", "k", 1},
    {"j", "k", 1}, {"k", "k", 1}, {"q", "k", 1}, {"s", "k", 1}, {"x", "k", 1}, {"z", "k", 1},
    {"d", "d", 1}, {"t", "d", 1}, {"l", "l", 1}, {"m", "m", 1}, {"n", "m", 1}, {"r", "r", 1},
};
static_assert(std::size(kDefault) == 18);

}  // namespace

void TPhoneticsMap::WriteLanguage(int32_t language)
{
    if (language == language_) return;
    language_ = language;
    ClearMap();
    auto load = [this](const auto& rules) {
        for (const Rule& r : rules) AddMap(r.source, r.destination, r.consumed);
    };
    // The low byte names the language without its region, so 0x0409 and 0x0809 both load the
    // English rules.
    switch (language & 0xFF) {
        case 0x09: load(kEnglish); break;
        case 0x19: load(kRussian); break;
        default: load(kDefault); break;
    }
}

void TPhoneticsMap::WriteStartDepth(int32_t n)
{
    if (n > 0) startDepth_ = n;
}

// With the English rules, a start depth of 1 and room in Limit, "nation" gives "nxn": "n" is
// copied, "a" has no match, "tio" adds "x", "i" and "o" add nothing, and "n" adds "n".
std::string TPhoneticsMap::GetMapping(const std::string& word) const
{
    std::string w = lowerCase(word);
    std::string key;
    int32_t remaining = Limit;
    size_t at = 0;  // the front of w
    if (!w.empty() && startDepth_ > 0) {
        size_t d = std::min(w.size(), size_t(startDepth_));
        key = w.substr(0, d);
        at = d;
    }
    std::string d;
    while (at < w.size()) {
        int32_t n = 1;
        if (GetNextMap(w, d, at + 1, n)) {
            // Vowels leave no trace in the key, so equal sounds on both sides of one collapse too:
            // with the English rules and a start depth of 1, "potato" gives "pt". Rules that
            // consume more than one letter are exempt.
            if (RemoveDuplicates && !key.empty() && n == 1 && !d.empty() && key.back() == d[0]) {
                // A doubled sound counts once.
            } else {
                key += d;
                // Limit is charged for rule output alone, not for the copied start, and is tested
                // after the append, so a two-letter output can pass it by one.
                remaining -= int32_t(d.size());
                if (remaining <= 0) break;
            }
        }
        at += size_t(n < 1 ? 1 : n);
    }
    return key;
}

bool TPhoneticsMap::AcceptableDistance(const std::string& word, int32_t distance) const
{
    // A divisor of 0 turns the word down instead of dividing by it. With a divisor of 2 and a
    // maximum of 3, a nine-letter word allows 9 / 2 = 4, cut to 3.
    if (DistanceDivisor == 0) return false;
    return distance <= int32_t(word.size()) / DistanceDivisor && distance <= DistanceMaximum;
}

}  // namespace qor::spell
