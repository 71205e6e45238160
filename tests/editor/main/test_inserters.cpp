// The inserter toolbars: the Tag Inserter's shipped file offers what the Tags menu offers,
// item for item and in both document forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/app/inserteritems.h"
#include "editor/main/tagcmds_table.h"

namespace {

std::string installDir()
{
    const char* d = std::getenv("QOR_INSTALL_DIR");
    return d ? d : ".";
}

TEST(TagInserterFile, OffersEveryTagsMenuCommandInBothForms)
{
    PointerArrayManager* items = nullptr;
    ASSERT_EQ(LoadInserterConfiguration(items, (installDir() + "/taginsertercfg.txt").c_str()), 0);
    int index = 0;
    int matched = 0;
    auto next = [&]() -> ticlass* {
        while (index < items->getCount()) {
            auto* t = static_cast<ticlass*>(items->getPointer(index++));
            if (!(t->Flags & ticlass::Separator)) return t;
        }
        return nullptr;
    };
    for (int i = 0; i < TagCommandCount; ++i) {
        const TagCommand& c = TagCommands[i];
        if (!c.name) continue;
        SCOPED_TRACE(c.name);
        ticlass* t = next();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Caption.getString(), TagCaptionText(c.caption));
        EXPECT_EQ(t->Menu.getString(), *c.menu ? TagCaptionText(c.menu) : std::string("Tags"));
        for (bool xhtml : {false, true}) {
            const TagInsertion& want = xhtml && c.xhtml.start ? c.xhtml : c.html;
            StrStore start, end;
            int flags = 0;
            t->GetInsertion(xhtml, start, end, flags);
            std::string expected = want.start;
            // A command of two insertions puts the Enter of the first between them.
            if (c.then) expected += std::string("\r") + c.then;
            EXPECT_EQ(start.getString(), expected) << xhtml;
            EXPECT_EQ(end.getString(), std::string(want.end)) << xhtml;
            EXPECT_EQ(flags, want.flags) << xhtml;
        }
        ++matched;
    }
    EXPECT_EQ(matched, 91);
    EXPECT_EQ(next(), nullptr);
    delete items;
}

}  // namespace
