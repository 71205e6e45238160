// The include parser and the source tools built on the Pascal parsers: removing conditional
// regions, interface files, character-set definitions, and string ids.
#include "components/editor/zcparser.h"

#include "components/editor/zcstring.h"
#include "platform/classes/sysutils.h"
#include "platform/classes/streams.h"

#include <unistd.h>

#include <cstdio>

// Parses Pascal source through a stack of text buffers, so that an included stream is read to its
// end before the text that included it continues. AddIncludeStream saves the parser state and
// pushes a buffer, and NextToken drops back to the includer when that buffer runs out. Changes to
// the stack are noted in the saved state on top, which lets a return to that state undo them. The
// free functions each run a parser of their own over a whole text to collect a result, while
// TZcIDStringConvert works apart from the parsers.
QOR_IMPLEMENT_CLASS(TZcIncludeTokenData, TTokenData, "Zcparser") {}
QOR_IMPLEMENT_CLASS(TZcIncludeParser, TModuleParser, "Zcparser") {}

namespace {
bool fileExists(const std::string& p) { return !p.empty() && access(p.c_str(), R_OK) == 0; }
std::string folderOf(const std::string& p)
{
    // The slash stays on, so folder and file name can simply be joined; a bare name gives an empty
    // folder.
    size_t s = p.rfind('/');
    return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}
std::string extensionOf(const std::string& p)
{
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, "/a/c.pas" has
    // ".pas".
    size_t s = p.rfind('/'), d = p.rfind('.');
    return d == std::string::npos || (s != std::string::npos && d < s) ? std::string() : p.substr(d);
}
std::string withoutExtension(const std::string& p) { return p.substr(0, p.size() - extensionOf(p).size()); }
// Parts are trimmed and empty ones dropped, so "A; ;B" gives "A" and "B", and callers may rely on
// every part having a character.
std::vector<std::string> splitSemicolons(const std::string& s)
{
    std::vector<std::string> r;
    size_t from = 0;
    for (;;) {
        size_t to = s.find(';', from);
        std::string part = Trim(s.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (!part.empty()) r.push_back(part);
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return r;
}
std::string readAll(TStream* Stream)
{
    // Reads from the stream's current position, not from its start; a negative remainder counts as
    // nothing to read.
    std::string bytes(size_t(std::max<int64_t>(0, Stream->Remaining())), '\0');
    if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}
constexpr int kMaxConfirms = 64;
}    // namespace

// ---- saved states ----------------------------------------------------------------------------

void TZcIncludeTokenData::ProcessSinglePop(TCustomZcParser* Parser)
{
    auto* p = dynamic_cast<TZcIncludeParser*>(Parser);
    if (!p) return;
    // Undone newest first: after an add followed by a removal, the removed buffer is put back
    // before undoing the add drops it. The other order would drop a different buffer.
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
        // TryInclude joins folder and name without a separator, so every path has to end in a
        // slash.
        if (p.back() != '/') p += '/';
        unitPaths_.Add(p);
    }
}

// Passes a removed buffer to the topmost saved state, which keeps the characters alive in case
// parsing returns to a position inside them. If that state is not a TZcIncludeTokenData, the
// result is false and the buffer is freed on return.
bool TZcIncludeParser::StoreOperation(std::unique_ptr<std::u32string> Buffer, bool Removed)
{
    auto* item = dynamic_cast<TZcIncludeTokenData*>(TopTokenData());
    if (!item) return false;
    item->AddOperation(std::move(Buffer), Removed);
    return true;
}

void TZcIncludeParser::AddIncludeStream(TStream* Stream)
{
    // Saved before the line number and line pointer change, so that the state holds the place in
    // the including text. If reading or converting fails, the catch block takes the state off
    // again.
    SoftPushState();
    std::unique_ptr<std::u32string> buf;
    try {
        buf = std::make_unique<std::u32string>(Utf8ToMemo(readAll(Stream)));
    } catch (...) {
        SoftPopState();
        throw;
    }
    LinePos = 0;
    ResetLinePtr(buf->c_str());
    // Moving the pointer leaves the string object where it is, so the line pointer set above stays
    // valid.
    buffers_.push_back(std::move(buf));
    // Recorded after the push so that the note lands in the state just saved; restoring that state
    // then drops this buffer.
    StoreOperation(nullptr, false);
}

void TZcIncludeParser::AddIncludeFile(const std::string& FileName, bool IsSource)
{
    if (FileName == ParsedFileName) return;
    // The object slot carries a flag, not a pointer: 1 for source, 0 for other files. The latter
    // are only listed and never opened here.
    included_.AddObject(UpperCase(FileName), reinterpret_cast<TObject*>(intptr_t(IsSource ? 1 : 0)));
    if (!IsSource) return;
    TFileStream f(FileName, fmOpenRead);
    AddIncludeStream(&f);
}

bool TZcIncludeParser::TryInclude(const std::string& Folder, const std::string& Name, bool IsSource)
{
    std::string n = Name;
    // A star takes the name of the file being parsed: with "/src/Main.pas", the name "*.res"
    // becomes "Main.res".
    if (n.find('*') != std::string::npos) {
        std::string base = ParsedFileName.substr(folderOf(ParsedFileName).size());
        n = withoutExtension(base) + extensionOf(Name);
    }
    std::string path = !n.empty() && n[0] == '/' ? n : Folder + n;
    if (fileExists(path)) {
        AddIncludeFile(path, IsSource);
        return true;
    }
    // The default extension is a second try, made only for a name without one: "defs" is looked up
    // as it stands, then as "defs.pas" or "defs.res".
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
    // Each round may try a new name supplied by the confirm handler; the limit ends the search
    // when the handler keeps naming files that cannot be found.
    for (int attempt = 0; attempt < kMaxConfirms; ++attempt) {
        if (TryInclude(folderOf(ParsedFileName), name, IsSource)) return;
        // The parsed file's own folder goes first, then the unit paths in their order. A name with
        // a slash is not tried against the unit paths.
        if (name.find('/') == std::string::npos)
            for (int i = 0; i < unitPaths_.Count(); ++i)
                if (TryInclude(unitPaths_.Get(i), name, IsSource)) return;
        // A missing file that is not source is passed over silently; only missing source reaches
        // the handler or the exception.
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
    // Normally restoring the saved state also removes the buffer through ProcessSinglePop. When no
    // state can be popped, the buffer is taken off by hand and noted as a removal.
    if (!SoftPopState()) {
        std::unique_ptr<std::u32string> last = std::move(buffers_.back());
        buffers_.pop_back();
        StoreOperation(std::move(last), true);
    }
    return true;
}

int32_t TZcIncludeParser::NextToken()
{
    for (;;) {
        // Kind 0 marks the end of the current buffer only; callers see it once no included buffer
        // is left.
        int32_t k = TModuleParser::NextToken();
        if (k != 0 || !PopIncludeStream()) return k;
    }
}

// ---- source tools ----------------------------------------------------------------------------

void ZcRemoveIfDefsEx(const std::string& Source, const std::string& Defines, const std::string& IgnoreDefines,
                      std::string& Result, const TZcFileConfirmEvent& FileConfirm, bool IsFile,
                      const std::string& UnitPaths)
{
    TZcIncludeParser p(nullptr);
    // The inherited token table is replaced: state 0 reads ordinary text, while states 1 and 2
    // carry on a comment left open on an earlier line.
    p.ClearParserStates();
    p.InitCommon();
    p.RegisterProc({0}, &TCustomZcParser::ParseWhiteChar, TZcCharSet::Of(" "));
    p.RegisterProc({0}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Of("{"));
    p.RegisterProc({0}, &TCustomZcParser::ParseIdentifier, TZcCharSet::Letters() | TZcCharSet::Of("_"));
    p.RegisterProc({0}, &TCustomZcParser::ParseComplexComment, TZcCharSet::Of("("));
    p.RegisterProc({0}, &TCustomZcParser::ParseCComment, TZcCharSet::Of("/"));
    p.RegisterProc({1}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Range(33, 255));
    p.RegisterProc({2}, &TCustomZcParser::ParseComplexCommentEnd, TZcCharSet::Range(33, 255));
    p.InitEolState(2);
    p.InitEolState(1);
    p.OnFileConfirm = FileConfirm;
    p.Defines()->Clear();
    p.IgnoreDefines()->Clear();
    if (IsFile) p.ParsedFileName = Source;
    for (const std::string& d : splitSemicolons(Defines)) p.Defines()->Add(d);
    for (const std::string& d : splitSemicolons(IgnoreDefines)) p.IgnoreDefines()->Add(d);
    p.LoadUnitPaths(UnitPaths);
    p.LinePos = 0;
    // The parser reads through a raw pointer into this string, so it must stay alive and unchanged
    // until the loop below ends.
    std::u32string text;
    if (IsFile) {
        // The file itself is read as the first include (its own name is never included again).
        p.SetLinePtr(text.c_str());
        TFileStream f(Source, fmOpenRead);
        p.AddIncludeStream(&f);
    } else {
        text = Utf8ToMemo(Source);
        p.SetLinePtr(text.c_str());
    }
    Result.clear();
    int32_t prev = 0;
    while (p.TokenKind() != 0) {
        if (p.LinePos != prev) Result += "\r\n";
        Result += MemoToUtf8(p.TokenText());
        prev = p.LinePos;
        p.NextValidToken();
    }
}

void ZcRemoveIfDefs(const std::string& Source, const std::string& Defines, const std::string& IgnoreDefines,
                    std::string& Result, bool IsFile, const std::string& UnitPaths)
{
    // The empty event means that a missing source include raises an exception instead of asking
    // for another name.
    ZcRemoveIfDefsEx(Source, Defines, IgnoreDefines, Result, TZcFileConfirmEvent(), IsFile, UnitPaths);
}

void LoadAndParseIfDefs(const std::string& FileName, const std::string& Defines, const std::string& IgnoreDefines,
                        std::string& Result, const std::string& UnitPaths)
{
    ZcRemoveIfDefs(FileName, Defines, IgnoreDefines, Result, true, UnitPaths);
}

void CreateIntFile(const std::string& FileName)
{
    std::u32string text;
    {
        TFileStream f(FileName, fmOpenRead);
        text = Utf8ToMemo(readAll(&f));
    }
    TModuleParser p(nullptr);
    p.SetLinePtr(text.c_str());
    const char32_t* base = text.c_str();
    size_t end = std::u32string::npos;
    while (p.NextValidToken() != 0)
        if (p.IsTokenResWord(41)) {
            // Line start plus column gives the offset in the whole text, taken once the word has
            // been read. It counts UTF-32 characters, so the cut is made before converting back to
            // UTF-8.
            end = size_t(p.LinePtr() - base) + size_t(p.GetCharPos());
            break;
        }
    // Without that word nothing is written, and an existing target stays as it is.
    if (end == std::u32string::npos) return;
    const std::string out = MemoToUtf8(text.substr(0, std::min(text.size(), end)));
    const std::string target = withoutExtension(FileName) + ".INT";
    // The text goes to a temporary file that is closed before the rename, so a failed write leaves
    // an existing target untouched.
    const std::string temp = target + ".tmp";
    {
        TFileStream o(temp, fmCreate);
        o.WriteBuffer(out.data(), int64_t(out.size()));
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        throw EFCreateError("Cannot create file \"" + target + "\"");
    }
}

// Reads quoted strings separated by commas, where two dots between strings make a range:
// 'a'..'c','x' sets a, b, c and x. The set is cleared first, so an exception can leave it partly
// filled. Characters from 256 up are ignored.
void ParseCharSetDef(const std::string& S, std::bitset<256>& CharSet)
{
    CharSet.reset();
    std::u32string text = Utf8ToMemo(S);
    TModuleParser p(nullptr);
    p.SetLinePtr(text.c_str());
    auto invalid = [] { throw Exception("Invalid charset definition"); };
    auto add = [&](const std::u32string& t) {
        for (char32_t c : t)
            if (c < 256) CharSet.set(size_t(c));
    };
    std::u32string s;
    for (;;) {
        if (p.NextTokenStr(s) != tokString) invalid();
        add(s);
        const char32_t first = s.empty() ? 0 : s[0];
        int32_t k = p.NextToken();
        // After a plain string, anything other than a comma or a dot ends the definition without
        // an error; after a range, only a comma or the end is accepted.
        if (k != tokDelimiter) return;
        if (p.IsTokenChar(U',')) continue;
        if (!p.IsTokenChar(U'.')) return;
        p.CheckNextChar(U'.');
        if (p.NextTokenStr(s) != tokString || s.empty()) invalid();
        // The start is already set by add, so the loop begins one past it. Only the first
        // character of each string bounds the range, and a reversed range adds nothing.
        for (char32_t c = first + 1; c <= s[0] && c < 256; ++c) CharSet.set(size_t(c));
        k = p.NextToken();
        if (k == 0) return;
        if (!p.IsTokenChar(U',')) invalid();
    }
}

// ---- string ids ------------------------------------------------------------------------------

TZcIDStringConvert::TZcIDStringConvert() { StringToID(std::string(1, '\0')); }

std::string TZcIDStringConvert::IDToString(int32_t ID) const
{
    return ID >= 0 && size_t(ID) < strings_.size() ? strings_[size_t(ID)] : std::string();
}

int32_t TZcIDStringConvert::StringToID(const std::string& S)
{
    auto it = lookup_.find(S);
    if (it != lookup_.end()) return it->second;
    // The id is the string's index in strings_, so both containers must grow together and entries
    // must keep their places.
    int32_t id = int32_t(strings_.size());
    strings_.push_back(S);
    lookup_.emplace(S, id);
    return id;
}
