// Help contents and index writers.
#include "components/editor/export/zcexport_help.h"

#include "platform/classes/streams.h"

#include <algorithm>
#include <cctype>

// Turns a nested walk over documentation sections into navigation output, with each StartSection
// matched by a FinishSection. The HTML contents writer emits markup as a section opens, while the
// HTML index writer only collects entries by path and writes them sorted in Flush. The RTF writers
// keep no document of their own: one sends numbered lines to a borrowed stream, and both add
// footnotes through the exporter. Both HTML writers open their document in the constructor and end
// it once, and a null stream_ marks them as finished.
TZcSectionKind ZcGetGroupSectionKind(TZcSectionKind Kind)
{
    switch (Kind) {
        case skClass: return skClassesGroup;
        case skInterface: return skInterfacesGroup;
        case skType: return skTypesGroup;
        case skProcedure: return skProceduresGroup;
        case skVariable: return skVariableGroup;
        case skUnit: return skUnitsGroup;
        default: return Kind;
    }
}

// A name that ends in a dot gives an empty string: "A.B" yields "B", "A." yields "".
// THTMLIndexWriter leaves such sections out of its entries.
std::string ZcSectionLastName(const std::string& Name)
{
    const size_t dot = Name.rfind('.');
    return dot == std::string::npos ? Name : Name.substr(dot + 1);
}

namespace {

// The last component without one trailing comma.
std::string pathComponent(const std::string& Name)
{
    std::string c = ZcSectionLastName(Name);
    // TRTFIndexWriter joins names with a comma, so "Outer," has to become "Outer" or its keyword
    // would read "Outer,,Inner".
    if (!c.empty() && c.back() == ',') c.pop_back();
    return c;
}

}  // namespace

// ---- HTML contents --------------------------------------------------------------------------

THTMLContentWriter::THTMLContentWriter(std::unique_ptr<TStream> Stream)
    : TZcHTMLExporter(Stream.get()), stream_(std::move(Stream))
{
    // The base received the raw pointer before stream_ took ownership, so writing already works
    // here.
    StartDocument("Content");
}

THTMLContentWriter::~THTMLContentWriter()
{
    try {
        Finish();
    } catch (...) {
        // A stream that fails while closing leaves the file short; the caller saw the writes.
    }
}

void THTMLContentWriter::Finish()
{
    if (!stream_) return;
    FinishDocument();
    stream_.reset();
    // The base holds a plain pointer to the stream just destroyed, so it is cleared with it.
    TZcExporter::Stream = nullptr;
}

void THTMLContentWriter::StartSection(const std::string& Name, const std::string& Topic)
{
    if (!stream_) return;
    NewLine();
    StartBulletedList();
    StartBulletListItem();
    // Naming the coming tag as the last one stops BeginComplexTag from putting a line break
    // between "li" and OBJECT.
    LastTag = "OBJECT";
    BeginTagEx("OBJECT", {"type"}, {"text/sitemap"});
    // The empty tag name lets the first attribute name supply the tag itself, giving <param
    // name="Name" value="...">.
    BeginTagEx("", {"param name", "value"}, {"Name", Name});
    // The test must look at Topic itself, because with ".html" appended the value is never empty
    // and BeginTagEx would not drop it.
    if (!Topic.empty()) BeginTagEx("", {"param name", "value"}, {"Local", Topic + ".html"});
    EndTag("OBJECT");
    FinishBulletListItem();
}

void THTMLContentWriter::FinishSection()
{
    if (stream_) FinishBulletedList();
}

void THTMLContentWriter::StartSectionEx(const std::string& Name, const std::string& Topic, TZcSectionKind,
                                        const std::string&, const std::string&)
{
    StartSection(Name, Topic);
}

// ---- HTML index -----------------------------------------------------------------------------

bool THTMLIndexWriter::NoCase::operator()(const std::string& A, const std::string& B) const
{
    // Keys that differ only in case count as equal, so ".Foo" and ".foo" share one entry under the
    // spelling that came first. The cast matters because tolower is undefined for negative char
    // values.
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
        return std::tolower((unsigned char)a) < std::tolower((unsigned char)b);
    });
}

THTMLIndexWriter::THTMLIndexWriter(std::unique_ptr<TStream> Stream)
    : TZcHTMLExporter(Stream.get()), stream_(std::move(Stream))
{
    StartDocument("Index");
}

THTMLIndexWriter::~THTMLIndexWriter()
{
    try {
        Flush();
    } catch (...) {
        // See THTMLContentWriter.
    }
}

void THTMLIndexWriter::StartSection(const std::string& Name, const std::string& Topic)
{
    // Pushed before the early return, so that FinishSection pops the right element even for a
    // section that gets no entry.
    SectionPath.push_back(pathComponent(Name));
    if (ZcSectionLastName(Name).empty() || Topic.empty()) return;
    std::string key;
    // Every component gets a leading dot: the path A, B becomes ".A.B", whose dot count is its
    // depth.
    for (const std::string& c : SectionPath) key += "." + c;
    entries_[key].insert(Name + "!" + Topic + ".html");
}

void THTMLIndexWriter::FinishSection()
{
    if (!SectionPath.empty()) SectionPath.pop_back();
}

void THTMLIndexWriter::param(const std::string& Name, const std::string& Value)
{
    BeginTagEx("", {"param name", "value"}, {Name, Value});
}

void THTMLIndexWriter::setCurrentLevel(const std::string& Key)
{
    // Components hold no dots of their own, so ".A.B" means level 2. Going from there to ".C"
    // closes one list, and an empty key closes them all.
    const int32_t level = int32_t(std::count(Key.begin(), Key.end(), '.'));
    for (; CurrentLevel < level; ++CurrentLevel) StartBulletedList();
    for (; CurrentLevel > level; --CurrentLevel) FinishBulletedList();
}

void THTMLIndexWriter::Flush()
{
    if (!stream_) return;
    for (const auto& [key, list] : entries_) {
        setCurrentLevel(key);
        if (list.empty()) continue;
        StartBulletListItem();
        LastTag = "OBJECT";
        BeginTagEx("OBJECT", {"type"}, {"text/sitemap"});
        param("Name", ZcSectionLastName(key));
        for (const std::string& entry : list) {
            const size_t bang = entry.find('!');
            param("Name", entry.substr(0, bang));
            param("Local", bang == std::string::npos ? std::string() : entry.substr(bang + 1));
        }
        EndTag("OBJECT");
        FinishBulletListItem();
    }
    // The lists still open after the last entry must be closed before the document ends.
    setCurrentLevel("");
    FinishDocument();
    entries_.clear();
    stream_.reset();
    TZcExporter::Stream = nullptr;
}

// ---- RTF contents and keywords --------------------------------------------------------------

void TRTFContentWriter::StartSection(const std::string& Name, const std::string& Topic)
{
    // Raised first, so an outermost section is level 1 and its line reads like "1 Intro=intro".
    ++Level;
    std::string line = std::to_string(Level) + " " + Name;
    if (!Topic.empty()) line += "=" + Topic;
    line += "\r\n";
    Stream->WriteBuffer(line.data(), int64_t(line.size()));
    TRTFWriterList::AddSorted(Exporter->RtfWriter().TopicFootnotes, Topic + "!" + ZcSectionLastName(Name));
}

void TRTFContentWriter::FinishSection() { --Level; }

void TRTFContentWriter::StartSectionEx(const std::string& Name, const std::string& Topic, TZcSectionKind,
                                       const std::string&, const std::string&)
{
    StartSection(Name, Topic);
}

void TRTFIndexWriter::StartSection(const std::string& Name, const std::string& Topic)
{
    const std::string last = ZcSectionLastName(Name);
    // Must be built before the push below, or the section would appear as its own parent. Only the
    // nearest parent is used: inside A and B, section C gives "B,C".
    const std::string keyword = SectionPath.empty() ? last : SectionPath.back() + "," + last;
    TRTFWriterList::AddSorted(Exporter->RtfWriter().KeywordFootnotes, Topic + "!" + keyword);
    SectionPath.push_back(pathComponent(Name));
}

void TRTFIndexWriter::FinishSection()
{
    if (!SectionPath.empty()) SectionPath.pop_back();
}
