// INI files.
#include "platform/classes/inifiles.h"

#include "platform/classes/streams.h"
#include "platform/heldfolder.h"
#include "platform/registry.h"
#include "platform/smallfile.h"

// Keeps settings as sections of key and value pairs, either as INI text held in memory or as
// registry keys. The base class converts integers, booleans, floats and binary data to and from
// strings, on top of ReadString and WriteString. TMemIniFile parses the whole file into content_
// when it is constructed, answers from there and calls changed() after an edit; UpdateFile writes
// the whole text back. TRegIniFile works on the registry directly: a section is a subkey below
// fileName_, and open() must select it before reg_ reads or writes a value. Failed registry reads
// give defaults, empty lists or false, while failed writes raise.
QOR_IMPLEMENT_CLASS(TCustomIniFile, TObject, "IniFiles") {}
QOR_IMPLEMENT_CLASS(TMemIniFile, TCustomIniFile, "IniFiles") {}
QOR_IMPLEMENT_CLASS(TIniFile, TMemIniFile, "IniFiles") {}
QOR_IMPLEMENT_CLASS(TRegIniFile, TCustomIniFile, "Registry") {}

// ---- TCustomIniFile ------------------------------------------------------------------------

bool TCustomIniFile::SectionExists(const std::string& Section)
{
    TStringList s;
    ReadSection(Section, &s);
    return s.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident)
{
    TStringList s;
    ReadSection(Section, &s);
    return s.IndexOf(Ident) >= 0;
}

int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default)
{
    std::string s = ReadString(Section, Ident, std::string());
    int32_t v;
    // Default covers text that does not convert as well as a missing value, so a malformed number
    // raises nothing.
    return TryStrToInt(s, v) ? v : Default;
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    // Default travels through ReadInteger as 1 or 0, so it also comes back when the stored text is
    // not a number. Any nonzero number is true: "5" reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default)
{
    std::string s = ReadString(Section, Ident, std::string());
    double v;
    return TryStrToFloat(s, v) ? v : Default;
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    WriteString(Section, Ident, FloatToStr(Value));
}

// Decodes pairs of hex digits and writes the bytes at the stream's current position, returning
// their count. Decoding ends quietly at the first pair that is not hex, keeping what came before:
// "0AFFx1" gives the two bytes 0A and FF.
int TCustomIniFile::ReadBinaryStream(const std::string& Section, const std::string& Name, TStream* Value)
{
    std::string s = ReadString(Section, Name, std::string());
    std::string bytes;
    bytes.reserve(s.size() / 2);
    auto hexv = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    // The bound i + 1 leaves out an odd last digit: "1A2" gives the single byte 1A.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int a = hexv(s[i]), b = hexv(s[i + 1]);
        if (a < 0 || b < 0) break;
        bytes += char(a << 4 | b);
    }
    Value->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return int(bytes.size());
}

// Encodes from the stream's current position to its end, so a caller that wants all of it must
// rewind first.
void TCustomIniFile::WriteBinaryStream(const std::string& Section, const std::string& Name, TStream* Value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    // The bytes must be unsigned, because their upper four bits index hex: 0x1A gives hex[1] and
    // hex[10], that is "1A".
    unsigned char buf[4096];
    int64_t n;
    while ((n = Value->Read(buf, sizeof buf)) > 0)
        for (int64_t i = 0; i < n; ++i) {
            s += hex[buf[i] >> 4];
            s += hex[buf[i] & 15];
        }
    WriteString(Section, Name, s);
}

// ---- the content -----------------------------------------------------------------------------

void TIniContent::Parse(const std::string& text)
{
    Sections.clear();
    Section* cur = nullptr;
    size_t i = 0, n = text.size();
    // Skips a UTF-8 byte order mark, which would otherwise hide a '[' at the start of the first
    // line. Text() does not write the mark back.
    if (n >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < n) {
        size_t j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
        std::string raw = text.substr(i, j - i);
        // Taking an optional CR and then an optional LF makes CR LF, a lone CR and a lone LF each
        // count as one line end.
        if (j < n && text[j] == '\r') ++j;
        if (j < n && text[j] == '\n') ++j;
        i = j;
        std::string line = Trim(raw);
        if (line.empty()) continue;
        if (line[0] == '[') {
            // For "[View]" close is 5, so four characters are taken. Text after the bracket is
            // ignored, and a header without one, such as "[View", still names the section.
            size_t close = line.find(']');
            std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A header that repeats an earlier name returns to that section, so its lines are
            // appended there and Text() later writes the two parts as one.
            cur = &Ensure(name);
            continue;
        }
        if (!cur) cur = &Ensure(std::string());  // lines before any section
        size_t eq = line.find('=');
        // Comments and lines without '=' are kept whole as Plain lines. Key lookups skip them, yet
        // Text() writes them back in their place.
        if (eq == std::string::npos || line[0] == ';') {
            cur->Lines.push_back({std::string(), line, true});
        } else {
            // Only the first '=' separates: "a = b=c" becomes key "a" with value "b=c".
            cur->Lines.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), false});
        }
    }
}

// Rebuilds the file with CR LF line ends and one blank line between sections. Since Parse drops
// blank lines and trims, the result can differ from the text that was read even without an edit.
std::string TIniContent::Text() const
{
    std::string r;
    bool first = true;
    for (const Section& s : Sections) {
        if (!first) r += "\r\n";
        first = false;
        // The unnamed section goes without a header only in first place, where Parse finds it
        // again. Further down it needs "[]", or its lines would join the section above.
        if (!s.Name.empty() || &s != &Sections.front()) r += "[" + s.Name + "]\r\n";
        for (const Line& l : s.Lines) r += (l.Plain ? l.Value : l.Key + "=" + l.Value) + "\r\n";
    }
    return r;
}

// Section names match without regard to case. The pointer goes into Sections, so use it before
// sections are added or erased.
TIniContent::Section* TIniContent::Find(const std::string& name)
{
    for (Section& s : Sections)
        if (SameText(s.Name, name)) return &s;
    return nullptr;
}

// Adds a section only when Find misses, which keeps names unique; the spelling that came first
// stays.
TIniContent::Section& TIniContent::Ensure(const std::string& name)
{
    if (Section* s = Find(name)) return *s;
    Sections.push_back({name, {}});
    return Sections.back();
}

void TIniContent::Erase(const std::string& name)
{
    for (auto it = Sections.begin(); it != Sections.end(); ++it)
        if (SameText(it->Name, name)) {
            // The erase invalidates the iterator, so the loop must end here.
            Sections.erase(it);
            return;
        }
}

// ---- TMemIniFile ---------------------------------------------------------------------------

static bool badSectionName(const std::string& s) { return s.find_first_of("]\r\n") != std::string::npos; }
// An '=' would move the split between key and value, a line break would cut the entry in two, and
// a leading '[' would be read back as a section header.
static bool badKey(const std::string& s)
{
    return s.empty() || s.find_first_of("=\r\n") != std::string::npos || s[0] == '[';
}
// A line break in a value would turn its remainder into a separate line, perhaps a key or a
// header, at the next load.
static bool badValue(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

TMemIniFile::TMemIniFile(const std::string& FileName) : TCustomIniFile(FileName) { load(); }

void TMemIniFile::load()
{
    // Cleared before reading, so an object without a file name, with a missing file or after a
    // failed reload holds no old content.
    content_.Sections.clear();
    if (fileName_.empty()) return;
    // Through the door: the person's own links are followed, another user's link on the way or
    // at the name is not; only a regular file within the size is read, never blocking on a pipe.
    const qor::platform::SmallFile file = qor::platform::readSmallFile(fileName_, uint64_t(MaxIniFileSize));
    if (!file.ok) {
        if (file.missing) return;  // a file that is not there yet is an empty file
        throw EIniFileException("Cannot read INI file \"" + fileName_ + "\": it " + file.reason);
    }
    // Rejects text containing a zero byte, as UTF-16 files of plain Latin text do.
    if (file.text.find('\0') != std::string::npos)
        throw EIniFileException("INI file \"" + fileName_ + "\" is not a text file");
    content_.Parse(file.text);
}

// Without Reload the content in memory stays and the next UpdateFile writes it under the new name.
// With Reload it is replaced by that file's content, and edits not yet written are lost.
void TMemIniFile::Rename(const std::string& FileName, bool Reload)
{
    fileName_ = FileName;
    if (Reload) load();
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default)
{
    if (TIniContent::Section* s = content_.Find(Section))
        for (const TIniContent::Line& l : s->Lines)
            if (!l.Plain && SameText(l.Key, Ident)) return l.Value;
    return Default;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // Checked before Ensure, so a refused write does not leave a new empty section behind.
    if (badSectionName(Section) || badKey(Ident) || badValue(Value))
        throw EIniFileException("Invalid section, key or value for INI file \"" + fileName_ + "\"");
    TIniContent::Section& s = content_.Ensure(Section);
    for (TIniContent::Line& l : s.Lines)
        if (!l.Plain && SameText(l.Key, Ident)) {
            // Changing the line in place keeps its position among the neighbouring keys and
            // comments; a new key goes to the end of the section.
            l.Value = Value;
            changed();
            return;
        }
    s.Lines.push_back({Ident, Value, false});
    changed();
}

void TMemIniFile::ReadSection(const std::string& Section, TStrings* Strings)
{
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        if (TIniContent::Section* s = content_.Find(Section))
            for (const TIniContent::Line& l : s->Lines)
                if (!l.Plain) Strings->Add(l.Key);
    } catch (...) {
        // EndUpdate must run on failure too, to balance BeginUpdate, before the exception goes on
        // to the caller.
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* Strings)
{
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (const TIniContent::Section& s : content_.Sections) Strings->Add(s.Name);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TMemIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings)
{
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        if (TIniContent::Section* s = content_.Find(Section))
            for (const TIniContent::Line& l : s->Lines)
                if (!l.Plain) Strings->Add(l.Key + "=" + l.Value);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

// Unlike ReadSectionValues this includes the Plain lines, so comments survive when the list is
// handed to WriteSectionLines.
void TMemIniFile::ReadSectionLines(const std::string& Section, TStrings* Strings)
{
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        if (TIniContent::Section* s = content_.Find(Section))
            for (const TIniContent::Line& l : s->Lines)
                Strings->Add(l.Plain ? l.Value : l.Key + "=" + l.Value);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

// Replaces all lines of the section, creating it if needed. Blank entries are dropped and the
// others are split by the same first '=' rule as in Parse.
void TMemIniFile::WriteSectionLines(const std::string& Section, TStrings* Strings)
{
    if (badSectionName(Section))
        throw EIniFileException("Invalid section for INI file \"" + fileName_ + "\"");
    TIniContent::Section& s = content_.Ensure(Section);
    s.Lines.clear();
    for (int i = 0; i < Strings->Count(); ++i) {
        std::string line = Trim(Strings->Get(i));
        if (badValue(line)) throw EIniFileException("Invalid line for INI file \"" + fileName_ + "\"");
        if (line.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || line[0] == ';' || line[0] == '[')
            s.Lines.push_back({std::string(), line, true});
        else
            s.Lines.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), false});
    }
    changed();
}

void TMemIniFile::EraseSection(const std::string& Section)
{
    // Nothing to erase means no changed() call.
    if (!content_.Find(Section)) return;
    content_.Erase(Section);
    changed();
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    TIniContent::Section* s = content_.Find(Section);
    if (!s) return;
    for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it)
        if (!it->Plain && SameText(it->Key, Ident)) {
            // Removes the first match only: with "a=1" and "a=2" present, ReadString then returns
            // "2".
            s->Lines.erase(it);
            changed();
            return;
        }
}

bool TMemIniFile::SectionExists(const std::string& Section) { return content_.Find(Section) != nullptr; }

void TMemIniFile::UpdateFile()
{
    // An object without a file name lives in memory only, so there is nothing to write.
    if (fileName_.empty()) return;
    // A new file in the held folder renamed over the name, so a failed write leaves the old file
    // whole; a link of the person's own at the name is followed to the file it names.
    std::string why;
    if (!qor::platform::writeWholeAt(qor::platform::holdName(fileName_), content_.Text(), 0666, &why))
        throw EIniFileException("Cannot write INI file \"" + fileName_ + "\": it " + why);
}

void TMemIniFile::GetStrings(TStrings* List) const { List->SetTextStr(content_.Text()); }

void TMemIniFile::SetStrings(TStrings* List)
{
    // Goes through Parse, so the list replaces the whole content and may hold headers and
    // comments, as GetStrings delivers them.
    content_.Parse(List->GetTextStr());
    changed();
}

// ---- TRegIniFile ---------------------------------------------------------------------------

TRegIniFile::TRegIniFile(const std::string& FileName)
    : TCustomIniFile(FileName), reg_(std::make_unique<qor::platform::TRegistry>())
{}

// Defined here because unique_ptr needs the complete TRegistry type to delete it.
TRegIniFile::~TRegIniFile() = default;

// Builds the full path on each call: fileName_ "Software\App" and section "View" give
// "\Software\App\View", and an empty section gives the key above the sections. On success the key
// stays open in reg_ for the calls that follow.
bool TRegIniFile::open(const std::string& section, bool create)
{
    std::string key = "\\" + fileName_;
    if (!section.empty()) key += "\\" + section;
    try {
        return reg_->OpenKey(key, create);
    } catch (const std::exception& e) {
        throw ERegistryException(e.what());
    }
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default)
{
    try {
        // Opening with create false keeps a mere read from adding keys.
        if (!open(Section, false) || !reg_->ValueExists(Ident)) return Default;
        // WriteInteger and WriteBool store numbers, so these are turned into text here: 42 comes
        // back as "42".
        if (reg_->GetDataType(Ident) == qor::platform::rdInteger) return IntToStr(reg_->ReadInteger(Ident));
        return reg_->ReadString(Ident);
    } catch (const std::exception&) {
        return Default;
    }
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    try {
        if (!open(Section, true)) throw ERegistryException("Failed to create key " + Section);
        reg_->WriteString(Ident, Value);
    } catch (const ERegistryException&) {
        throw;
    } catch (const std::exception& e) {
        throw ERegistryException(e.what());
    }
}

int32_t TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default)
{
    try {
        if (!open(Section, false) || !reg_->ValueExists(Ident)) return Default;
        // Accepts both stored forms: a number is returned directly, and text, as WriteString
        // leaves it, is converted below.
        if (reg_->GetDataType(Ident) == qor::platform::rdInteger) return reg_->ReadInteger(Ident);
        int32_t v;
        return TryStrToInt(reg_->ReadString(Ident), v) ? v : Default;
    } catch (const std::exception&) {
        return Default;
    }
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    try {
        if (!open(Section, true)) throw ERegistryException("Failed to create key " + Section);
        reg_->WriteInteger(Ident, Value);
    } catch (const ERegistryException&) {
        throw;
    } catch (const std::exception& e) {
        throw ERegistryException(e.what());
    }
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    // Stores a number, where the base class would store the text "1" or "0".
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

void TRegIniFile::ReadSection(const std::string& Section, TStrings* Strings)
{
    Strings->Clear();
    std::vector<std::string> names;
    try {
        if (!open(Section, false)) return;
        reg_->GetValueNames(names);
    } catch (const std::exception&) {
        return;
    }
    // The names are added only after the registry calls have succeeded, so a failure leaves the
    // list empty, and errors from the list itself are not swallowed.
    for (auto& n : names) Strings->Add(n);
}

void TRegIniFile::ReadSections(TStrings* Strings)
{
    Strings->Clear();
    std::vector<std::string> names;
    try {
        // The empty section opens the key of fileName_ itself, whose subkeys are the sections.
        if (!open(std::string(), false)) return;
        reg_->GetKeyNames(names);
    } catch (const std::exception&) {
        return;
    }
    for (auto& n : names) Strings->Add(n);
}

void TRegIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings)
{
    TStringList names;
    ReadSection(Section, &names);
    Strings->Clear();
    // ReadString opens the section again for each name and renders numbers as text, so a stored 10
    // under "Left" gives "Left=10".
    for (int i = 0; i < names.Count(); ++i)
        Strings->Add(names[i] + "=" + ReadString(Section, names[i], std::string()));
}

void TRegIniFile::EraseSection(const std::string& Section)
{
    try {
        // An earlier call may have left this very key open in reg_, so it is closed before being
        // deleted.
        reg_->CloseKey();
        reg_->DeleteKey("\\" + fileName_ + "\\" + Section);
    } catch (const std::exception& e) {
        throw ERegistryException(e.what());
    }
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    try {
        // A section that cannot be opened has nothing to delete and is passed over, but an
        // exception is raised to the caller, unlike in the read methods.
        if (open(Section, false)) reg_->DeleteValue(Ident);
    } catch (const std::exception& e) {
        throw ERegistryException(e.what());
    }
}

// Asks for the key itself, so a section without values also counts.
bool TRegIniFile::SectionExists(const std::string& Section)
{
    try {
        reg_->CloseKey();
        return reg_->KeyExists("\\" + fileName_ + "\\" + Section);
    } catch (const std::exception&) {
        return false;
    }
}

bool TRegIniFile::ValueExists(const std::string& Section, const std::string& Ident)
{
    try {
        return open(Section, false) && reg_->ValueExists(Ident);
    } catch (const std::exception&) {
        return false;
    }
}
