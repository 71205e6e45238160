#pragma once

// Documents run through the validation loop against a small HTML-like tag database made in
// memory, for the tests of the tag parsing, identification, start-tag and closing-tag checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/validateargs.h"
#include "validation_fixture.h"

// A kept message by number and place.
struct Placed {
    int number;
    int line;
    int column;
    bool operator==(const Placed& o) const
    {
        return number == o.number && line == o.line && column == o.column;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Placed& p)
{
    return out << "{" << p.number << ", " << p.line << ", " << p.column << "}";
}

class TagChecksTest : public ValidationFixture {
protected:
    // Built-in tag-name entries and attribute-value entries of every database.
    static constexpr int Everywhere = 0;
    static constexpr int FirstTag = 1;
    static constexpr int StringValue = 6;      // "(string)", double quotes
    static constexpr int PositiveInteger = 4;  // "(pos integer)"

    void SetUp() override
    {
        ValidationFixture::SetUp();
        // Everything off that a test does not ask for, apart from the nesting check.
        config->Validator.ValidatorFlags40 = ValidatorBits::CheckNesting |
                                             ValidatorBits::AllowSpacesAroundEqual |
                                             ValidatorBits::AllowSpacesAroundTags;
        config->Validator.OutputFlags40 =
            OutputBits::ShowComments | OutputBits::ShowWarnings | OutputBits::ShowMessages;
        config->Validator.EntityFlags40 = 0;
        config->Validator.ValidatorFlags250 = 0;
    }

    CfgStore* db() { return config->GetCfgStore(); }

    void validatorBits(uint32_t mask, bool on)
    {
        setFlagBits(&config->Validator.ValidatorFlags40, mask, on ? 1 : 0);
    }
    void outputBits(uint32_t mask, bool on)
    {
        setFlagBits(&config->Validator.OutputFlags40, mask, on ? 1 : 0);
    }

    int category(const char* name)
    {
        CfgEntryRecord record{name, -1, 0, -1, {-1, -1, -1, -1, -1}};
        return db()->AddEntry(CfgTableCategories, record);
    }
    // A literal value (kind 0) or a typed one; quoting rule 7 accepts any quoting.
    int value(const char* name, int kind = 0, int quoting = 7, int caseRule = 6)
    {
        CfgEntryRecord record{name, -1, kind, 0, {quoting, caseRule, -1, -1, -1}};
        return db()->AddEntry(CfgTableValues, record);
    }
    // required: property 0 = 3; recommended: property 1 = 1.
    int attribute(const char* name, const std::vector<int>& values, bool required = false,
                  bool recommended = false, int categoryId = 0)
    {
        CfgEntryRecord record{name, -1, 0, categoryId, {required ? 3 : 0, recommended ? 1 : 0, 0, 0, 0}};
        const int id = db()->AddEntry(CfgTableAttributes, record);
        for (int v : values)
            db()->GetEntry(CfgTableAttributes, CfgById, id)->GetList(0)->addValue(v, nullptr);
        return id;
    }
    // endRule: 0 required, 1 optional, 2 forbidden. in: the containers it may be in (list 0),
    // notIn: those it may not be in (list 1), attributes: list 2.
    int tag(const char* name, int endRule, const std::vector<int>& in, const std::vector<int>& notIn = {},
            const std::vector<int>& attributes = {}, bool ignoreToClose = false,
            bool expectsAttributes = false, int categoryId = 0)
    {
        CfgEntryRecord record{
            name, -1, 0, categoryId, {endRule, ignoreToClose ? 1 : 0, 0, expectsAttributes ? 1 : 0, 0}};
        const int id = db()->AddEntry(CfgTableTagNames, record);
        TagStore* entry = db()->GetEntry(CfgTableTagNames, CfgById, id);
        for (int c : in) entry->GetList(0)->addValue(c, nullptr);
        for (int c : notIn) entry->GetList(1)->addValue(c, nullptr);
        for (int a : attributes) entry->GetList(2)->addValue(a, nullptr);
        entry->SetProperty(5, 0);
        return id;
    }
    // Adds ids to a list of a tag-name entry afterwards (for containers defined later).
    void addToList(int tagId, int list, const std::vector<int>& ids)
    {
        TagStore* entry = db()->GetEntry(CfgTableTagNames, CfgById, tagId);
        for (int id : ids) entry->GetList(list)->addValue(id, nullptr);
        entry->SetProperty(5, 0);
    }
    // Shows a text of the tag database when the entry is used (property 2, text 0).
    void displayWhenUsed(int table, int id, const char* text)
    {
        db()->SetProperty(table, CfgById, id, 2, 1);
        db()->SetTagStringStore(table, CfgById, id, 0, text);
    }

    // html (first tag), head and body in html, title in head, p, ul, ol, img, br, a, form in
    // body, li in ul or ol, b and i everywhere, a not in a, script everywhere with its text
    // ignored up to its closing tag.
    void buildHtml()
    {
        left = value("left", 0, 1);
        center = value("center", 0, 1);
        right = value("right", 0, 1);
        align = attribute("align", {left, center, right});
        alt = attribute("alt", {StringValue}, true);
        src = attribute("src", {StringValue}, true);
        href = attribute("href", {StringValue});
        title = attribute("title", {StringValue});
        width = attribute("width", {PositiveInteger});

        html = tag("html", 0, {FirstTag});
        head = tag("head", 0, {html});
        titleTag = tag("title", 0, {head});
        body = tag("body", 0, {html});
        p = tag("p", 0, {body}, {}, {align, title});
        ul = tag("ul", 0, {body});
        ol = tag("ol", 0, {body});
        li = tag("li", 1, {ul, ol});
        img = tag("img", 2, {body, p}, {}, {src, alt, width, align});
        br = tag("br", 2, {body, p});
        a = tag("a", 0, {body, p, li}, {}, {href, title});
        form = tag("form", 0, {body});
        b = tag("b", 0, {Everywhere});
        i = tag("i", 0, {Everywhere});
        script = tag("script", 0, {Everywhere}, {}, {}, true);
        addToList(p, 0, {li, form});
        addToList(a, 1, {a});
    }

    // Kept messages other than comments: number, line and column.
    std::vector<Placed> placed() const
    {
        std::vector<Placed> out;
        for (const auto& m : messages())
            if (m.severity != 5) out.push_back({m.number, m.line, m.column});
        return out;
    }
    // The same ordered by line, column and number, for messages that share a place.
    std::vector<Placed> placedByPlace() const
    {
        std::vector<Placed> out = placed();
        std::sort(out.begin(), out.end(), [](const Placed& x, const Placed& y) {
            if (x.line != y.line) return x.line < y.line;
            if (x.column != y.column) return x.column < y.column;
            return x.number < y.number;
        });
        return out;
    }
    std::vector<int> comments() const
    {
        std::vector<int> out;
        for (const auto& m : messages())
            if (m.severity == 5) out.push_back(m.number);
        return out;
    }
    std::string text(int number) const
    {
        auto m = find(number);
        return m ? m->text : std::string("(no message ") + std::to_string(number) + ")";
    }

    int left = -1, center = -1, right = -1;
    int align = -1, alt = -1, src = -1, href = -1, title = -1, width = -1;
    int html = -1, head = -1, titleTag = -1, body = -1, p = -1, ul = -1, ol = -1, li = -1, img = -1, br = -1,
        a = -1, form = -1, b = -1, i = -1, script = -1;
};
