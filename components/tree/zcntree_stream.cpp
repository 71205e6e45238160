// The node stream: the binary form in which a tree view stores its nodes.
//
//   stream    = version:u16 (256) list 0xFE
//   list      = count:u32 { node }
//   node      = class:str list { index:u8 code:u8 value } 0xFE customdata
//   str       = len:u8 bytes (len <= 254) | 0xFF len:u32 bytes
//
// Property indexes: 0 AllowGrayed, 1 Expanded, 2 Font, 3 HasChildren, 4 ImageIndex, 5 NodeType,
// 6 OverlayIndex, 7 ParentFont, 8 ReadOnly, 9 SelectedIndex, 10 State, 11 StateIndex, 12 Text,
// 13 RightClickSelect, 14 Color, 15 ParentColor; a node's class is asked for the property by
// name. Type codes: 255 Boolean (1 byte), 1 integer (32-bit), 3 enumeration (element name),
// 6 set (element names, then an empty string), 5 and 10 string, 7 object (name, code, value
// triples, then an empty string). Ordinal values equal to their default and properties that
// are not stored are left out. All integers are little-endian.
//
// The reader trusts nothing: every count is checked against the bytes left (a node takes at
// least 6), every length against the bytes left, every type code against the list above and
// against the property's kind, element names against the type; nesting costs no stack (nodes
// are read by a loop; objects inside objects stop at 16 levels). A stream that fails leaves
// the tree empty. The writer builds the whole image first and writes it at once, so a
// failure writes nothing and no bytes are left behind the end mark.
#include "components/tree/zcntree_nodes.h"

#include "components/tree/zcntree_ops.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "platform/classes/typinfo.h"

#include <array>
#include <cstring>

namespace {
constexpr uint16_t kVersion = 256;
constexpr uint8_t kEnd = 254;
constexpr int kMaxObjectDepth = 16;
constexpr int64_t kMinNodeBytes = 6;  // empty class name, child count, end byte

constexpr std::array<const char*, 16> kPropNames = {
    "AllowGrayed",  "Expanded",         "Font",     "HasChildren",   "ImageIndex", "NodeType",
    "OverlayIndex", "ParentFont",       "ReadOnly", "SelectedIndex", "State",      "StateIndex",
    "Text",         "RightClickSelect", "Color",    "ParentColor"};

enum : uint8_t {
    codeInteger = 1,
    codeEnum = 3,
    codeShortStr = 5,
    codeSet = 6,
    codeObject = 7,
    codeLongStr = 10,
    codeBoolean = 255
};

[[noreturn]] void invalidType() { throw Exception("Invalid property type"); }
[[noreturn]] void badFormat() { throw EReadError("Invalid stream format"); }

bool isBoolean(const TPropInfo* p)
{
    return p->PropType == &TypeInfoBoolean || SameText(p->PropType->Name, "Boolean");
}

// ---- writing ---------------------------------------------------------------------------------

void putByte(TStream* s, uint8_t b) { s->WriteBuffer(&b, 1); }
void putInt32(TStream* s, int32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    s->WriteBuffer(b, 4);
}

uint8_t codeOf(const TPropInfo* p)
{
    switch (p->Kind()) {
        case tkInteger: return codeInteger;
        case tkEnumeration: return isBoolean(p) ? codeBoolean : codeEnum;
        case tkString: return codeLongStr;
        case tkSet: return codeSet;
        case tkClass: return codeObject;
        default: invalidType();
    }
}

// Whether a property's value is left out: not stored, or an ordinal equal to its default.
bool omitted(TObject* o, const TPropInfo* p)
{
    if (!IsStoredProp(o, p)) return true;
    switch (p->Kind()) {
        case tkInteger:
        case tkEnumeration:
        case tkSet: return p->HasDefault && GetOrdProp(o, p) == p->Default;
        default: return false;
    }
}

void writeValue(TStream* s, TObject* o, const TPropInfo* p, uint8_t code, int depth)
{
    switch (code) {
        case codeBoolean: putByte(s, GetOrdProp(o, p) ? 1 : 0); break;
        case codeInteger: putInt32(s, int32_t(GetOrdProp(o, p))); break;
        case codeEnum: WriteStrToStream(s, p->PropType->GetEnumName(GetOrdProp(o, p))); break;
        case codeSet: {
            int64_t v = GetOrdProp(o, p);
            const TTypeInfo* el = p->PropType->CompType;
            for (int i = 0; i < 32; ++i)
                if (v & (int64_t(1) << i)) WriteStrToStream(s, el ? el->GetEnumName(i) : IntToStr(i));
            WriteStrToStream(s, "");
            break;
        }
        case codeLongStr: WriteStrToStream(s, GetStrProp(o, p)); break;
        case codeObject: {
            if (depth >= kMaxObjectDepth) invalidType();
            TObject* obj = GetObjectProp(o, p);
            if (obj)
                for (const TPropInfo* q : GetPropList(obj)) {
                    if (omitted(obj, q)) continue;
                    uint8_t c = codeOf(q);
                    WriteStrToStream(s, q->Name);
                    putByte(s, c);
                    writeValue(s, obj, q, c, depth + 1);
                }
            WriteStrToStream(s, "");
            break;
        }
        default: invalidType();
    }
}

void writeProperties(TStream* s, TZcTreeNode* n)
{
    for (size_t i = 0; i < kPropNames.size(); ++i) {
        const TPropInfo* p = GetPropInfo(n, kPropNames[i]);
        if (!p || omitted(n, p)) continue;
        uint8_t code = codeOf(p);
        putByte(s, uint8_t(i));
        putByte(s, code);
        writeValue(s, n, p, code, 0);
    }
    putByte(s, kEnd);
}

// ---- reading ---------------------------------------------------------------------------------

uint8_t getByte(TStream* s)
{
    uint8_t b;
    s->ReadBuffer(&b, 1);
    return b;
}
uint32_t getUInt32(TStream* s)
{
    uint8_t b[4];
    s->ReadBuffer(b, 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];  // little-endian
    return v;
}
// A node count, checked against the bytes left.
int32_t getCount(TStream* s)
{
    uint32_t c = getUInt32(s);
    if (int64_t(c) > s->Remaining() / kMinNodeBytes) badFormat();
    return int32_t(c);
}

// Reads one value of the given code; stores it into p of o when p is given (and o exists).
void readValue(TStream* s, uint8_t code, TObject* o, const TPropInfo* p, int depth)
{
    if (!o) p = nullptr;
    auto need = [&](bool ok) {
        if (p && !ok) invalidType();
    };
    switch (code) {
        case codeBoolean: {
            uint8_t b = getByte(s);
            if (b > 1) badFormat();
            need(p && p->Kind() == tkEnumeration && isBoolean(p));
            if (p) SetOrdProp(o, p, b);
            break;
        }
        case codeInteger: {
            int32_t v = int32_t(getUInt32(s));
            need(p && p->Kind() == tkInteger);
            if (p) SetOrdProp(o, p, v);
            break;
        }
        case codeEnum: {
            std::string name;
            ReadStrFromStream(s, name);
            need(p && p->Kind() == tkEnumeration);
            if (p) {
                int v = p->PropType->GetEnumValue(name);
                if (v < 0) badFormat();
                SetOrdProp(o, p, v);
            }
            break;
        }
        case codeSet: {
            need(p && p->Kind() == tkSet);
            int64_t v = 0;
            const TTypeInfo* el = p ? p->PropType->CompType : nullptr;
            for (;;) {
                std::string name;
                ReadStrFromStream(s, name);
                if (name.empty()) break;
                int e = el ? el->GetEnumValue(name) : -1;
                if (e >= 0 && e < 32) v |= int64_t(1) << e;
            }
            if (p) SetOrdProp(o, p, v);
            break;
        }
        case codeShortStr:
        case codeLongStr: {
            std::string v;
            ReadStrFromStream(s, v);
            need(p && p->Kind() == tkString);
            if (p) SetStrProp(o, p, v);
            break;
        }
        case codeObject: {
            if (depth >= kMaxObjectDepth) badFormat();
            need(p && p->Kind() == tkClass);
            TObject* obj = p ? GetObjectProp(o, p) : nullptr;
            for (;;) {
                std::string name;
                ReadStrFromStream(s, name);
                if (name.empty()) break;
                uint8_t c = getByte(s);
                readValue(s, c, obj, obj ? GetPropInfo(obj, name) : nullptr, depth + 1);
            }
            break;
        }
        default: invalidType();
    }
}

void readProperties(TStream* s, TZcTreeNode* n)
{
    for (;;) {
        uint8_t idx = getByte(s);
        if (idx == kEnd) break;
        uint8_t code = getByte(s);
        const TPropInfo* p = idx < kPropNames.size() ? GetPropInfo(n, kPropNames[idx]) : nullptr;
        readValue(s, code, n, p, 0);
    }
}
}  // namespace

// ---- strings ---------------------------------------------------------------------------------

void WriteStrToStream(TStream* Stream, const std::string& S)
{
    if (S.size() <= 254) {
        putByte(Stream, uint8_t(S.size()));
    } else {
        if (S.size() > 0x7FFFFFFFu) throw EWriteError("Stream write error");
        putByte(Stream, 255);
        putInt32(Stream, int32_t(S.size()));
    }
    Stream->WriteBuffer(S.data(), int64_t(S.size()));
}

void ReadStrFromStream(TStream* Stream, std::string& S)
{
    uint32_t len = getByte(Stream);
    if (len == 255) len = getUInt32(Stream);
    if (int64_t(len) > Stream->Remaining()) throw EReadError("Stream read error");
    S.resize(len);
    if (len) Stream->ReadBuffer(S.data(), len);
}

// ---- the tree --------------------------------------------------------------------------------

void TZcTreeHost::WriteData(TStream* Stream)
{
    TMemoryStream img;
    uint8_t ver[2] = {uint8_t(kVersion & 0xFF), uint8_t(kVersion >> 8)};
    img.WriteBuffer(ver, 2);
    // Each open list remembers where its count goes and how many nodes it got, so that the
    // count written is the number of records that follow, whatever DoExpandNode did.
    struct Frame {
        TZcTreeNode* parent;
        TZcTreeNode* next;
        int64_t countPos;
        int32_t written;
    };
    std::vector<Frame> open;
    auto openList = [&](TZcTreeNode* parent) {
        open.push_back({parent, parent->GetFirstChild(), img.Position(), 0});
        putInt32(&img, 0);
    };
    auto patchCount = [&](const Frame& f) {
        int64_t here = img.Position();
        img.SetPosition(f.countPos);
        putInt32(&img, f.written);
        img.SetPosition(here);
    };
    openList(root_);
    while (!open.empty()) {
        Frame& f = open.back();
        if (!f.next) {
            Frame done = f;
            open.pop_back();
            patchCount(done);
            if (done.parent != root_) {
                writeProperties(&img, done.parent);
                done.parent->WriteCustomData(&img);
            }
            continue;
        }
        TZcTreeNode* c = f.next;
        f.next = c->GetNextSibling();
        ++f.written;
        WriteStrToStream(&img, c->ClassType() == baseNodeClass_ ? std::string() : c->ClassName());
        DoExpandNode(c);
        openList(c);
    }
    putByte(&img, kEnd);
    Stream->WriteBuffer(img.Memory(), img.Size());
}

void TZcTreeHost::ReadData(TStream* Stream)
{
    int64_t start = Stream->Position();
    int64_t size = Stream->Remaining();
    if (size <= 0) return;
    // The bytes are read once into memory; the parse checks every length against them.
    TMemoryStream mem;
    mem.CopyFrom(Stream, size);
    mem.SetPosition(0);

    TZcTreeNodeClass savedClass = defaultNodeClass_;
    items_->BeginUpdate();
    std::exception_ptr failure;
    try {
        items_->Clear();
        loading_ = true;
        freedWhileLoading_ = false;
        uint8_t ver[2];
        mem.ReadBuffer(ver, 2);
        struct Frame {
            TZcTreeNode* parent;  // null: the top level
            int32_t left;
        };
        std::vector<Frame> open;
        open.push_back({nullptr, getCount(&mem)});
        while (!open.empty()) {
            Frame& f = open.back();
            if (f.left == 0) {
                TZcTreeNode* done = f.parent;
                open.pop_back();
                if (done) {
                    readProperties(&mem, done);
                    if (freedWhileLoading_) throw EInvalidOperation("Invalid operation");
                    done->ReadCustomData(&mem);
                }
                continue;
            }
            --f.left;
            TZcTreeNode* parent = f.parent;
            std::string cls;
            ReadStrFromStream(&mem, cls);
            TZcTreeNodeClass c = baseNodeClass_;
            if (!cls.empty()) {
                TClass found = GetClass(cls);
                if (!found || !found->InheritsFrom(TZcTreeNode::StaticClass()) || !FindTreeNodeCreator(found))
                    throw EClassNotFound("Class " + cls + " not found");
                c = found;
            }
            defaultNodeClass_ = c;
            TZcTreeNode* n = items_->AddChild(parent, "");
            if (freedWhileLoading_) throw EInvalidOperation("Invalid operation");
            open.push_back({n, getCount(&mem)});
        }
        uint8_t end = getByte(&mem);
        if (end != kEnd) badFormat();
        // The end mark is left for the caller, as the format has it.
        Stream->SetPosition(start + mem.Position() - 1);
    } catch (...) {
        failure = std::current_exception();
    }
    if (loading_) {
        loading_ = false;
        TZcTreeModelOps::RecalcItemCounts(root_);
    }
    if (failure) {
        defaultNodeClass_ = savedClass;
        try {
            items_->Clear();
        } catch (...) {}
    }
    items_->EndUpdate();
    if (failure) std::rethrow_exception(failure);
}

void TZcTreeHost::LoadFromStream(TStream* Stream)
{
    items_->Clear();
    ReadData(Stream);
}

void TZcTreeHost::SaveToFile(const std::string& FileName)
{
    TFileStream f(FileName, fmCreate);
    WriteData(&f);
}

void TZcTreeHost::LoadFromFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}
