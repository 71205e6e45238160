// The stored data of the property store: chosen published properties written and read back.
#include "components/base/zcsystem_propstore.h"

#include "components/base/zcsystem_streams.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"

#include <algorithm>
#include <memory>

namespace {

// Saves named properties of several components as one stream value and applies them again as all
// or nothing. Both directions turn the property list into groups with StoredPropGroups and resolve
// each group with FindStoredPropComponent. Writing emits a name, the property names and a partial
// image per group, with this marker standing in for a component that was not found. Reading first
// parses all groups and filters their images into a pending list, and only then touches
// components, taking a backup of each just before its image is read. A failure walks the pending
// list backwards to restore those backups.
const char* const NoComponent = "0";

std::string joinLines(const std::vector<std::string>& Lines)
{
    std::string text;
    // The separator goes before each line but the first, so "Text" and "Color" become "Text", CR
    // LF, "Color" with nothing after the last name.
    for (size_t i = 0; i < Lines.size(); ++i) text += (i ? "\r\n" : "") + Lines[i];
    return text;
}

std::vector<std::string> splitLines(const std::string& Text)
{
    TStringList list;
    list.SetText(Text);
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        if (!list.Get(i).empty()) lines.push_back(list.Get(i));
    return lines;
}

bool containsText(const std::vector<std::string>& Names, const std::string& S)
{
    return std::any_of(Names.begin(), Names.end(), [&](const std::string& n) { return SameText(n, S); });
}

// Children of a stored image are skipped, never read; they nest no deeper than a reader allows.
void skipComponent(TReader& Reader, int Depth)
{
    // FilterComponentImage starts at depth 1 for the root's direct children. The limit bounds the
    // recursion, so a corrupt image cannot exhaust the stack.
    if (Depth > MaxNesting) Reader.ReadError("Objects nested too deeply to read");
    uint8_t flags;
    int32_t position;
    Reader.ReadPrefix(flags, position);
    Reader.ReadStr();
    Reader.ReadStr();
    while (!Reader.EndOfList()) {
        Reader.ReadStr();
        Reader.SkipValue();
    }
    // Ends the property list; the child list follows and has an end mark of its own.
    Reader.ReadListEnd();
    while (!Reader.EndOfList()) skipComponent(Reader, Depth + 1);
    Reader.ReadListEnd();
}

// One stored group as read, before anything is applied.
struct StoredGroup {
    std::string Name;
    std::vector<std::string> PropNames;
    std::string Image;  // after the count
};

std::vector<StoredGroup> readStoredGroups(TStream* Stream)
{
    std::vector<StoredGroup> groups;
    TReader reader(Stream);
    while (reader.ReadBoolean()) {
        StoredGroup g;
        g.Name = reader.ReadString();
        // A group marked "0" has neither names nor an image, so the next Boolean follows at once.
        // It is still added to the result, with only its name set.
        if (g.Name != NoComponent) {
            g.PropNames = splitLines(reader.ReadString());
            unsigned char count[4];
            reader.Read(count, 4);
            const uint32_t n = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                               uint32_t(count[3]) << 24;
            // Checked before the resize, so a corrupt count raises an error instead of asking for
            // up to 4 GB. With 100 bytes left in the stream, a count of 101 is refused.
            if (int64_t(n) > Stream->Size() - Stream->Position()) throw EReadError("Stream read error");
            g.Image.resize(n);
            if (n) reader.Read(g.Image.data(), n);
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

// A component to be read and the values it had, to put back when a later read fails.
struct PendingRead {
    TComponent* Component;
    std::vector<std::string> Names;
    std::string Image;
    std::string Backup;                  // the values before, as a filtered image
    std::vector<std::string> AtDefault;  // named properties the backup leaves out (at their default)
};

// Hands the reader's errors to the caller's handler.
struct ErrorRelay {
    const TStoredPropsError& Handler;
    void OnError(TReader*, const std::string& Message, bool& Handled)
    {
        Handled = Handler && Handler(Message);
    }
};

void readImage(TComponent* Component, const std::string& Image, const TStoredPropsError& OnError)
{
    TStringStream in(Image);
    TPropReader reader(&in);
    // Lets TPropReader recognise the component itself and pass over the data it defines beyond its
    // published properties.
    reader.RootObject = Component;
    ErrorRelay relay{OnError};
    reader.OnError.Bind(&relay, &ErrorRelay::OnError);
    reader.ReadRootComponent(Component);
}

// Gives a property the value a writer leaves out as its default.
void setToDefault(TComponent* Component, const std::string& Name)
{
    const TPropInfo* p = Component->ClassType()->FindProp(Name);
    if (!p || !p->Writable()) return;
    switch (p->Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkInt64:
            // An ordinal property without a declared default keeps its current value, as there is
            // nothing to set it to.
            if (p->HasDefault) SetOrdProp(Component, p, p->Default);
            break;
        case tkFloat: SetFloatProp(Component, p, 0); break;
        case tkString: SetStrProp(Component, p, std::string()); break;
        case tkVariant: SetVariantProp(Component, p, Variant()); break;
        case tkMethod: SetMethodProp(Component, p, TMethod()); break;
        default: break;
    }
}

}  // namespace

std::vector<TStoredPropGroup> StoredPropGroups(TStrings* PropList)
{
    std::vector<TStoredPropGroup> groups;
    if (!PropList) return groups;
    for (int i = 0; i < PropList->Count(); ++i) {
        const std::string line = Trim(PropList->Get(i));
        if (line.empty()) continue;
        // The last full stop divides the line, so "Form2.Edit1.Text" names property "Text" of
        // component "Form2.Edit1".
        const size_t dot = line.rfind('.');
        std::string component = dot == std::string::npos ? std::string() : line.substr(0, dot);
        std::string prop = dot == std::string::npos ? line : line.substr(dot + 1);
        if (prop.empty()) continue;
        // Only the latest group is compared. Edit1.Text, Edit2.Text, Edit1.Color therefore give
        // three groups, and reading has to cope with two groups for Edit1.
        if (groups.empty() || !SameText(groups.back().ComponentName, component))
            groups.push_back({component, {}});
        groups.back().PropNames.push_back(prop);
    }
    return groups;
}

TComponent* FindStoredPropComponent(TComponent* Owner, const std::string& Name,
                                    const TFindStoredComponent& GlobalFind)
{
    if (Name.empty()) return Owner;
    if (Owner)
        if (TComponent* c = Owner->FindComponent(Name)) return c;
    if (!GlobalFind) return nullptr;
    if (Owner && !Owner->GetName().empty())
        if (TComponent* c = GlobalFind(Owner->GetName() + "." + Name)) return c;
    return GlobalFind(Name);
}

void WriteStoredProps(TStream* Stream, TComponent* Owner, TStrings* PropList,
                      const TFindStoredComponent& GlobalFind)
{
    TMWriter writer(Stream);
    for (const TStoredPropGroup& g : StoredPropGroups(PropList)) {
        writer.WriteBoolean(true);
        TComponent* c = FindStoredPropComponent(Owner, g.ComponentName, GlobalFind);
        if (!c) {
            writer.WriteString(NoComponent);
            continue;
        }
        // The component's own name is stored, not the one in the list: the owner's group gets the
        // owner's name and "Form2.Edit1" is stored as "Edit1". ReadStoredProps matches on the same
        // GetName, so the two must stay alike.
        writer.WriteString(c->GetName());
        writer.WriteString(joinLines(g.PropNames));
        TStringList names;
        for (const std::string& n : g.PropNames) names.Add(n);
        _WritePropsToStream(&writer, c, &names);
    }
    writer.WriteBoolean(false);
}

void ReadStoredProps(TStream* Stream, TComponent* Owner, TStrings* PropList,
                     const TFindStoredComponent& GlobalFind, const TStoredPropsError& OnError)
{
    // Everything is read and checked first: the stored groups, then each image cut down to
    // the properties that will be applied.
    const std::vector<StoredGroup> stored = readStoredGroups(Stream);
    std::vector<std::unique_ptr<PendingRead>> pending;
    // Marks stored groups already matched, so that a second group of the same component takes the
    // next stored one rather than the first again.
    std::vector<bool> used(stored.size(), false);
    for (const TStoredPropGroup& g : StoredPropGroups(PropList)) {
        TComponent* c = FindStoredPropComponent(Owner, g.ComponentName, GlobalFind);
        if (!c) continue;
        // The first stored group of the same component not taken yet, wherever it is: lines
        // moved or removed in the list since the save do not shift the values onto others.
        size_t i = 0;
        while (i < stored.size() && (used[i] || !SameText(stored[i].Name, c->GetName()))) ++i;
        if (i == stored.size()) continue;
        used[i] = true;
        const StoredGroup& s = stored[i];
        std::vector<std::string> kept;
        for (const std::string& n : g.PropNames)
            if (containsText(s.PropNames, n) && !containsText(kept, n)) kept.push_back(n);
        // Nothing is both stored and wanted, so the component is left out of the pending list. Its
        // stored group stays marked as used.
        if (kept.empty()) continue;
        auto p = std::make_unique<PendingRead>();
        p->Component = c;
        p->Names = kept;
        // Also checks the image through to its end. An exception here leaves all components
        // untouched, because applying starts only after this loop.
        p->Image = FilterComponentImage(s.Image, kept, c->ClassName(), c->GetName());
        pending.push_back(std::move(p));
    }

    // Declared outside the try block because the handler needs to know which component was being
    // read.
    size_t applied = 0;
    try {
        for (; applied < pending.size(); ++applied) {
            PendingRead& p = *pending[applied];
            TStringList names;
            for (const std::string& n : p.Names) names.Add(n);
            TStringStream backup(std::string{});
            WritePropsToStream(&backup, p.Component, &names);
            std::vector<std::string> inBackup;
            // The first 4 bytes are the count that WritePropsToStream puts before the image; the
            // filter expects the image's signature first.
            p.Backup = FilterComponentImage(backup.DataString().substr(4), p.Names, p.Component->ClassName(),
                                            p.Component->GetName(), &inBackup);
            // The writer omits properties that are at their default. Their names are remembered,
            // as reading the backup image alone would not bring those values back.
            for (const std::string& n : p.Names)
                if (!containsText(inBackup, n)) p.AtDefault.push_back(n);
            readImage(p.Component, p.Image, OnError);
        }
    } catch (...) {
        // Put back what was changed, the failing component first.
        for (size_t i = std::min(applied + 1, pending.size()); i-- > 0;) {
            PendingRead& p = *pending[i];
            // An empty backup means the failure came before this component was read, so it has
            // nothing to undo.
            if (p.Backup.empty()) continue;
            try {
                for (const std::string& n : p.AtDefault) setToDefault(p.Component, n);
                // Errors are reported as handled, so one value that cannot be restored does not
                // stop the others. The catch below likewise lets the remaining components have
                // their turn and keeps the first exception for the rethrow.
                readImage(p.Component, p.Backup, [](const std::string&) { return true; });
            } catch (...) {}
        }
        throw;
    }
}

std::string FilterComponentImage(const std::string& Image, const std::vector<std::string>& Names,
                                 const std::string& ClassName, const std::string& Name,
                                 std::vector<std::string>* Kept)
{
    TStringStream in(Image);
    TStringStream out(std::string{});
    TReader reader(&in);
    TWriter writer(&out);
    reader.ReadSignature();
    uint8_t flags;
    int32_t position;
    reader.ReadPrefix(flags, position);
    reader.ReadStr();
    reader.ReadStr();
    writer.WriteSignature();
    writer.WriteStr(ClassName);
    writer.WriteStr(Name);
    const std::vector<unsigned char>& bytes = in.Bytes();
    while (!reader.EndOfList()) {
        // The positions before the name and after the value enclose one whole property, which is
        // then copied byte for byte without being decoded.
        const int64_t start = in.Position();
        const std::string prop = reader.ReadStr();
        reader.SkipValue();
        const int64_t end = in.Position();
        // Nested values are stored under dotted names, so asking for "Font" keeps both "Font.Name"
        // and "Font.Size", while Kept receives "Font" once.
        const std::string top = prop.substr(0, prop.find('.'));
        if (!containsText(Names, top)) continue;
        writer.Write(bytes.data() + start, end - start);
        if (Kept && !containsText(*Kept, top)) Kept->push_back(top);
    }
    reader.ReadListEnd();
    while (!reader.EndOfList()) skipComponent(reader, 1);
    reader.ReadListEnd();
    // Bytes left over after the root's child list make the image malformed.
    if (in.Position() != in.Size()) throw EReadError("Invalid stream format");
    // The first mark ends the properties, the second an empty child list; a reader expects both.
    writer.WriteListEnd();
    writer.WriteListEnd();
    return out.DataString();
}
