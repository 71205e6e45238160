// Helpers of the text-buffer tests: buffers made from UTF-8 text, a change recorder, a
// colouring parser that counts its calls and one whose colours are document data.
#pragma once

#include "components/base/zcsystem_parser.h"
#include "components/editor/buffer/zcstring.h"

#include <memory>
#include <string>
#include <vector>

inline std::unique_ptr<TCustomMemoSource> makeMemo(const std::string& text = "",
                                                   TStringsOptions options = DefaultStringsOptions)
{
    auto m = std::make_unique<TCustomMemoSource>(nullptr);
    m->SetOptions(options);
    if (!text.empty()) m->SetTextUtf8(text);
    return m;
}

inline std::string text(const TCustomMemoSource& m) { return m.GetTextUtf8(); }
inline std::string line(const TCustomMemoSource& m, int i) { return MemoToUtf8(m.GetStoredLine(i)); }
inline TMemoString U(const std::string& s) { return Utf8ToMemo(s); }

// Records every change notification.
class ChangeRecorder : public TObject {
public:
    struct Call {
        int32_t first, last;
        TMemoStates state;
    };
    explicit ChangeRecorder(TCustomMemoSource* m) : memo(m)
    {
        m->RegisterNotifier(MakeEvent(this, &ChangeRecorder::Changed), false);
    }
    ~ChangeRecorder() override
    {
        if (memo) memo->UnregisterNotifier(MakeEvent(this, &ChangeRecorder::Changed));
    }
    void Changed(TObject*, int32_t first, int32_t last) { calls.push_back({first, last, memo->MemoState}); }
    bool has(TMemoState s) const { return !calls.empty() && (calls.back().state & MemoStateBit(s)); }
    TCustomMemoSource* memo;
    std::vector<Call> calls;
};

// A parser that colours "/*" ... "*/" as comments (style 2) across lines and counts the lines
// it colours. State 1 = inside a comment.
class CountingParser : public TSimpleParser {
public:
    CountingParser() : TSimpleParser(nullptr) {}
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override
    {
        ++calls;
        colored.push_back(LinePos);
        int32_t st = StartState;
        for (size_t i = 0; i < S.size(); ++i) {
            if (st == 0 && i + 1 < S.size() && S[i] == U'/' && S[i + 1] == U'*') st = 1;
            ColorData[i] = st ? 2 : 3;
            if (st == 1 && i > 0 && S[i - 1] == U'*' && S[i] == U'/') {
                st = 0;
            }
        }
        return st;
    }
    int calls = 0;
    std::vector<int32_t> colored;
};

// A parser whose colour bytes are document data: it keeps what the buffer hands it.
struct StoringParser : TSimpleParser {
    StoringParser() : TSimpleParser(nullptr) {}
    bool StoreColorData() override { return true; }
    void PrepareColorData(int32_t, const std::u32string& S, std::string& C) override
    {
        C.resize(S.size(), '\0');
    }
    int32_t ColorString(const std::u32string&, int32_t s, std::string&) override { return s; }
};
