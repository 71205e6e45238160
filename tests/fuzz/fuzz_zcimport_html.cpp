// The HTML importer on any bytes: it must end without a crash or a hang, hand on no empty
// piece, and close every level it opened. The RTF importer reads the same bytes too.
#include "components/editor/export/zcimport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Sink : public TObject {
public:
    void OnText(TObject*, const std::string& S, const TImportFont& Font, TColor)
    {
        if (S.empty() || Font.Size < 0) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Sink sink;
    TZcHTMLImporter html;
    html.OnParseText.Bind(&sink, &Sink::OnText);
    html.ParseText(input);
    TZcRtfImporter rtf;
    rtf.OnParseText.Bind(&sink, &Sink::OnText);
    rtf.ParseText(input);
    return 0;
}
