// Near-miss candidates for a word that is not accepted, and the phonetic map that reduces
// words to a sound key so that a main dictionary can list the words sounding alike.
#pragma once

#include "platform/classes/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::spell {

enum TSuggestionType : uint8_t {
    stSingleDeletion = 0,
    stTransposition = 1,
    stInsertion = 2,
    stSubstitution = 3,
    stSplitWord = 4,
};
using TSuggestionTypes = uint8_t;  // bit n for value n
inline constexpr TSuggestionTypes kAllSuggestionTypes = 0x1F;

// The dictionary test of a candidate.
using TExistsEvent = std::function<void(const std::string& word, bool& exists)>;

// A list of candidate texts; "contains" compares exactly.
using TSuggestionList = std::vector<std::string>;

class TSuggestionsGenerator : public TObject {
    QOR_CLASS(TSuggestionsGenerator)
public:
    TSuggestionsGenerator();

    // Adds candidates for word to list (below `maximum` + 1 entries; -1 means no limit).
    virtual void Suggest(const std::string& word, int32_t maximum, TSuggestionList& list,
                         const TExistsEvent& exists);
    virtual void InternalSuggest(const std::string& word, int32_t maximum, TSuggestionList& list,
                                 const TExistsEvent& exists);
    // A Windows language identifier; Czech, French and Russian add letters.
    virtual void WriteLanguage(int32_t language);
    virtual void WriteDefaultSuggestionTypes(bool flag);
    virtual void WriteSuggestionTypes(TSuggestionTypes types);
    int32_t Language() const { return language_; }
    TSuggestionTypes Types() const { return types_; }
    const std::string& UsageChars() const { return usage_; }
    const std::string& StartChars() const { return start_; }

    static std::string LowerSet();
    static std::string MixedSet();

protected:
    virtual bool CheckWord(const std::string& candidate);
    virtual bool Generate_SingleDeletion();
    virtual bool Generate_SingleTransposition(int distance);
    virtual bool Generate_SingleInsertion();
    virtual bool Generate_SingleSubstitution();
    virtual bool Generate_SplitWord();

private:
    bool exists(const std::string& w) const;
    bool contains(const std::string& w) const;

    std::string word_;
    TSuggestionList* list_ = nullptr;
    const TExistsEvent* exists_ = nullptr;
    int32_t language_ = 0;
    std::string usage_;
    std::string start_;
    int32_t maximum_ = 0;
    bool defaultTypes_ = true;
    TSuggestionTypes types_ = kAllSuggestionTypes;
};

// A node of a byte trie of replacement rules: source text -> destination text, consuming
// `source length` characters.
class TReplaceNode : public TObject {
    QOR_CLASS(TReplaceNode)
public:
    TReplaceNode() = default;
    ~TReplaceNode() override;
    // The longest rule whose source matches at `position` (1-based).
    virtual bool GetNextMap(const std::string& text, std::string& destination, size_t position,
                            int32_t& sourceLength) const;
    virtual void ClearMap();
    virtual void AddMap(const std::string& source, const std::string& destination, int32_t sourceLength);

private:
    TReplaceNode* child(unsigned char b) const;
    std::vector<std::pair<unsigned char, std::unique_ptr<TReplaceNode>>> children_;
    bool isDestination_ = false;
    std::string destination_;
    int32_t sourceLength_ = 0;
};

class TPhoneticsMap : public TReplaceNode {
    QOR_CLASS(TPhoneticsMap)
public:
    TPhoneticsMap() = default;
    // Loads the rules of the primary language of `language`: English, Russian, else the
    // default table. Nothing when the language does not change.
    virtual void WriteLanguage(int32_t language);
    virtual void WriteStartDepth(int32_t n);
    virtual std::string GetMapping(const std::string& word) const;
    virtual bool AcceptableDistance(const std::string& word, int32_t distance) const;

    int32_t Language() const { return language_; }
    int32_t StartDepth() const { return startDepth_; }
    bool RemoveDuplicates = true;
    int32_t Limit = 6;
    int32_t DistanceDivisor = 2;
    int32_t DistanceMaximum = 4;

private:
    int32_t startDepth_ = 2;
    int32_t language_ = -1;
};

}  // namespace qor::spell
