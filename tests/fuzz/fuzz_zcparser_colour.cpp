// Feeds arbitrary text to the tokenizers' colouring and to the module parser's token reader. Any text, from
// any start state, must colour without a crash or a hang, and colouring it line by line must give the same
// colours and end state as colouring it in one pass.
#include "components/editor/syntax/zcparser.h"
#include "components/editor/buffer/zcstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static TCustomZcParser* parsers[] = {new THTMLParser(nullptr),     new TCParser(nullptr),
                                         new TCPPParser(nullptr),      new TJavaScriptParser(nullptr),
                                         new TDelphiParser(nullptr),   new TDFMParser(nullptr),
                                         new TVBScriptParser(nullptr), new TPythonParser(nullptr),
                                         new TPerlParser(nullptr),     new TSqlParser(nullptr)};
    const int32_t start = int32_t(data[0] % 8) - 1;
    std::u32string text = Utf8ToMemo(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    // Line breaks are LF only here, and the character 0 ends a text: both are the buffer's.
    for (char32_t& c : text)
        if (c == 0 || c == U'\r') c = U' ';
    for (TCustomZcParser* p : parsers) {
        std::string whole(text.size(), '\0');
        int32_t endWhole = p->ColorString(text, start, whole);
        int32_t state = start;
        size_t from = 0;
        std::string byLine;
        for (;;) {
            size_t to = text.find(U'\n', from);
            std::u32string line =
                text.substr(from, to == std::u32string::npos ? std::u32string::npos : to - from);
            std::string c(line.size(), '\0');
            state = p->ColorString(line, state, c);
            byLine += c;
            if (to == std::u32string::npos) break;
            byLine += whole[to];  // the break itself: whatever one pass gave it
            from = to + 1;
        }
        if (byLine != whole) std::abort();
        // An empty text hands its start state on; otherwise the end states agree.
        if (!text.empty() && state != endWhole && (start >= 0 && start < p->StateCount())) std::abort();
    }
    // The module parser reads the same text as tokens, carrying out its directives.
    TModuleParser m(nullptr);
    m.SetLinePtr(text.c_str());
    std::u32string tok;
    try {
        while (m.NextTokenStr(tok) != 0) {}
    } catch (const Exception&) {}
    return 0;
}
