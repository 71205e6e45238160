// The include parser: the module parser that follows include directives.
#include "components/editor/syntax/zcparser.h"

#include "components/editor/syntax/zcparser_files.h"
#include "components/editor/buffer/zcstring.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"

// Lets the module parser read included text as if it stood in place of the directive.
// ParseIncludeFile searches for the file, AddIncludeStream saves the current state and points the
// parser at the new text, and NextToken returns to the including text when the new one runs out.
// The texts live on the buffers_ stack, and operations noted through StoreOperation let a popped
// state undo changes to that stack.
QOR_IMPLEMENT_CLASS(TZcIncludeTokenData, TTokenData, "Zcparser") {}
QOR_IMPLEMENT_CLASS(TZcIncludeParser, TModuleParser, "Zcparser") {}

namespace {
using namespace zcparser_files;
// Bounds the retries in ParseIncludeFile, so a confirm handler that keeps giving names that are
// not found ends in an exception instead of an endless loop.
constexpr int kMaxConfirms = 64;
}  // namespace

// ---- saved states ----------------------------------------------------------------------------

void TZcIncludeTokenData::ProcessSinglePop(TCustomZcParser* Parser)
{
    auto* p = dynamic_cast<TZcIncludeParser*>(Parser);
    if (!p) return;
    // Undo runs newest first. If B was added over A and then removed, this puts B back and takes
    // it off again, leaving A; the forward order would leave B.
    for (size_t i = operations_.size(); i-- > 0;) {
        Operation& op = operations_[i];
        if (op.Removed) {
            if (op.Buffer) p->buffers_.push_back(std::move(op.Buffer));
        } else if (!p->buffers_.empty()) {
            p->buffers_.pop_back();
        }
    }
    operations_.clear();
}

// ---- the include parser ----------------------------------------------------------------------

void TZcIncludeParser::LoadUnitPaths(const std::string& Paths)
{
    unitPaths_.Clear();
    for (std::string p : splitSemicolons(Paths)) {
        if (p.back() != '/') p += '/';
        unitPaths_.Add(p);
    }
}

bool TZcIncludeParser::StoreOperation(std::unique_ptr<std::u32string> Buffer, bool Removed)
{
    auto* item = dynamic_cast<TZcIncludeTokenData*>(TopTokenData());
    if (!item) return false;
    item->AddOperation(std::move(Buffer), Removed);
    return true;
}

void TZcIncludeParser::AddIncludeStream(TStream* Stream)
{
    SoftPushState();
    std::unique_ptr<std::u32string> buf;
    try {
        buf = std::make_unique<std::u32string>(Utf8ToMemo(readAll(Stream)));
    } catch (...) {
        // Drops the state pushed above, so a failed read leaves no saved state without a matching
        // buffer.
        SoftPopState();
        throw;
    }
    LinePos = 0;
    ResetLinePtr(buf->c_str());
    // The line pointer refers to the characters of this string. The stack holds pointers to
    // strings, so its growth does not move the text being parsed.
    buffers_.push_back(std::move(buf));
    StoreOperation(nullptr, false);
}

void TZcIncludeParser::AddIncludeFile(const std::string& FileName, bool IsSource)
{
    if (FileName == ParsedFileName) return;
    included_.AddObject(UpperCase(FileName), reinterpret_cast<TObject*>(intptr_t(IsSource ? 1 : 0)));
    if (!IsSource) return;
    TFileStream f(FileName, fmOpenRead);
    AddIncludeStream(&f);
}

bool TZcIncludeParser::TryInclude(const std::string& Folder, const std::string& Name, bool IsSource)
{
    std::string n = Name;
    // A star takes the base name of the parsed file: "*.res" in "/src/Main.pas" becomes
    // "Main.res".
    if (n.find('*') != std::string::npos) {
        std::string base = ParsedFileName.substr(folderOf(ParsedFileName).size());
        n = withoutExtension(base) + extensionOf(Name);
    }
    std::string path = !n.empty() && n[0] == '/' ? n : Folder + n;
    if (fileExists(path)) {
        AddIncludeFile(path, IsSource);
        return true;
    }
    if (extensionOf(n).empty()) {
        path += IsSource ? ".pas" : ".res";
        if (fileExists(path)) {
            AddIncludeFile(path, IsSource);
            return true;
        }
    }
    return false;
}

void TZcIncludeParser::ParseIncludeFile(const std::string& FileName, bool IsSource)
{
    std::string name = FileName;
    for (int attempt = 0; attempt < kMaxConfirms; ++attempt) {
        if (TryInclude(folderOf(ParsedFileName), name, IsSource)) return;
        if (name.find('/') == std::string::npos)
            for (int i = 0; i < unitPaths_.Count(); ++i)
                if (TryInclude(unitPaths_.Get(i), name, IsSource)) return;
        // A resource that is not found is passed over silently. For a source the handler may
        // change the name, which the next attempt then searches for from the start.
        if (!IsSource) return;
        bool skip = false;
        DoFileConfirm(name, skip);
        if (skip) return;
    }
    throw Exception("File " + name + " not found");
}

void TZcIncludeParser::DoFileConfirm(std::string& FileName, bool& Skip)
{
    if (!OnFileConfirm) throw Exception("File " + FileName + " not found");
    OnFileConfirm(this, FileName, Skip);
}

bool TZcIncludeParser::PopIncludeStream()
{
    if (buffers_.empty()) return false;
    if (!SoftPopState()) {
        // Ownership passes to the noted operation, so that undoing it can put the same text back.
        std::unique_ptr<std::u32string> last = std::move(buffers_.back());
        buffers_.pop_back();
        StoreOperation(std::move(last), true);
    }
    return true;
}

int32_t TZcIncludeParser::NextToken()
{
    for (;;) {
        int32_t k = TModuleParser::NextToken();
        if (k != 0 || !PopIncludeStream()) return k;
    }
}
