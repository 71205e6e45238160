// Navigation files of a help system, written while a documentation generator walks its topics:
// the table of contents and the keyword index, each as an HTML sitemap and in the help
// compiler's RTF dialect (a contents file of numbered lines, and keyword footnotes in the topic
// file).
//
// A caller opens nested sections with StartSection(Name, Topic) and closes them with
// FinishSection. Name may be a dotted path; the writers show its last component. Topic is a
// topic file name without extension (the HTML writers append ".html") or a help context string
// (the RTF writers).
#pragma once

#include "components/editor/export/zcexport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TStream;

// The kind of a documentation section.
enum TZcSectionKind : uint8_t {
    skTitle,
    skClassesGroup,
    skInterfacesGroup,
    skTypesGroup,
    skProceduresGroup,
    skUnitsGroup,
    skUnitHeader,
    skAuxiliaryGroup,
    skIndex,
    skClass,
    skInterface,
    skType,
    skProcedure,
    skVariable,
    skUnit,
    skMethod,
    skProperty,
    skEvent,
    skCategorySectionClass,
    skCategoryGroupSectionIntf,
    skCategoryGroupSectionType,
    skCategoryGroupSectionProc,
    skCategoryGroupSectionVar,
    skSubCategorySection,
    skDefCategorySection,
    skUserDefinedGroup,
    skUserDefinedNode,
    skVariableGroup,
};

// The group kind of an item kind (skClass gives skClassesGroup, ...); other kinds unchanged.
TZcSectionKind ZcGetGroupSectionKind(TZcSectionKind Kind);

// The text after the last "." of a section name (all of it when there is none).
std::string ZcSectionLastName(const std::string& Name);

class IZcSectionWriter {
public:
    virtual ~IZcSectionWriter() = default;
    virtual void StartSection(const std::string& Name, const std::string& Topic) = 0;
    virtual void FinishSection() = 0;
};

class IZcSectionWriterEx : public IZcSectionWriter {
public:
    // The writers here take only the name and the topic.
    virtual void StartSectionEx(const std::string& Name, const std::string& Topic, TZcSectionKind Kind,
                                const std::string& Extra1, const std::string& Extra2) = 0;
};

// An HTML sitemap of the contents: every section an "li" holding an OBJECT inside its own
// "ul", its subsections after it inside that "ul". Owns its stream; Finish (or the destructor)
// closes the document.
class THTMLContentWriter : public TZcHTMLExporter, public IZcSectionWriterEx {
public:
    explicit THTMLContentWriter(std::unique_ptr<TStream> Stream);
    ~THTMLContentWriter() override;
    void StartSection(const std::string& Name, const std::string& Topic) override;
    void FinishSection() override;
    void StartSectionEx(const std::string& Name, const std::string& Topic, TZcSectionKind Kind,
                        const std::string& Extra1, const std::string& Extra2) override;
    // Closes the document and the stream; later calls do nothing.
    void Finish();

private:
    std::unique_ptr<TStream> stream_;
};

// An HTML sitemap of the index, written as a whole by Flush (or the destructor): every distinct
// open path that registered topics becomes one entry, named after its innermost section and
// listing each topic, nested by path depth, in sorted order.
class THTMLIndexWriter : public TZcHTMLExporter, public IZcSectionWriter {
public:
    explicit THTMLIndexWriter(std::unique_ptr<TStream> Stream);
    ~THTMLIndexWriter() override;
    void StartSection(const std::string& Name, const std::string& Topic) override;
    void FinishSection() override;
    void Flush();

    // Last components of the open sections, outermost first.
    std::vector<std::string> SectionPath;
    int32_t CurrentLevel = 0;

private:
    struct NoCase {
        bool operator()(const std::string& A, const std::string& B) const;
    };
    // Key ".a.b" of an open path: its entries "Name!Topic.html".
    std::map<std::string, std::set<std::string, NoCase>, NoCase> entries_;
    std::unique_ptr<TStream> stream_;
    void setCurrentLevel(const std::string& Key);
    void param(const std::string& Name, const std::string& Value);
};

// A help contents file: one line "LEVEL Name[=Topic]" per section, the level its depth; each
// topic's title goes to the exporter's topic footnotes.
class TRTFContentWriter : public IZcSectionWriterEx {
public:
    TRTFContentWriter(TZcRTFExporter* Exporter, TStream* Stream) : Stream(Stream), Exporter(Exporter) {}
    void StartSection(const std::string& Name, const std::string& Topic) override;
    void FinishSection() override;
    void StartSectionEx(const std::string& Name, const std::string& Topic, TZcSectionKind Kind,
                        const std::string& Extra1, const std::string& Extra2) override;

    TStream* Stream;           // not owned
    TZcRTFExporter* Exporter;  // not owned
    int32_t Level = 0;
};

// Keywords of the RTF topic file: a section's name under the keyword of its enclosing section
// ("Outer,Inner"), added to the exporter's keyword footnotes for its topic.
class TRTFIndexWriter : public IZcSectionWriter {
public:
    explicit TRTFIndexWriter(TZcRTFExporter* Exporter) : Exporter(Exporter) {}
    void StartSection(const std::string& Name, const std::string& Topic) override;
    void FinishSection() override;
    void Flush() {}

    TZcRTFExporter* Exporter;  // not owned
    std::vector<std::string> SectionPath;
};
