// Tests of the correction menu.
#include "spell_fixture.h"

using namespace qor::spell;

namespace {

// A menu of the test's own: records the items and clicks the one asked for.
struct ScriptMenu : TObject {
    struct Item : TObject {
        std::string caption;
        bool enabled = true;
        int32_t tag = 0;
        TObject* parent = nullptr;
    };
    std::vector<std::unique_ptr<Item>> items;
    std::string click;      // the caption to click ("" clicks nothing)
    int32_t clickTag = -1;  // with this tag
    TOrtoSpell3Base* spell = nullptr;

    void Create(TObject*, TComponent*, TObject*& menu) { menu = this; }
    void Add(TObject*, TObject*, TObject* sub, const std::string& caption, bool enable, bool, int32_t tag,
             TObject*& item)
    {
        auto it = std::make_unique<Item>();
        it->caption = caption;
        it->enabled = enable;
        it->tag = tag;
        it->parent = sub;
        item = it.get();
        items.push_back(std::move(it));
    }
    void Do(TObject*, TObject*, int32_t, int32_t, int32_t& action, std::string& word)
    {
        for (auto& i : items)
            if (i->caption == click && i->tag == clickTag) {
                action = i->tag;
                word = i->caption;
            }
    }
    std::vector<std::string> top() const
    {
        std::vector<std::string> r;
        for (auto& i : items)
            if (!i->parent) r.push_back(i->caption);
        return r;
    }
};

}  // namespace

TEST_F(SpellTest, CorrectionMenu)
{
    ScriptMenu menu;
    spell->OnPopupCreateMenu = TOrtoSpell3Base::TPopupCreateMenuEvent(&menu, &ScriptMenu::Create);
    spell->OnPopupAddMenuItem = TOrtoSpell3Base::TPopupAddMenuItemEvent(&menu, &ScriptMenu::Add);
    spell->OnPopupDoMenu = TOrtoSpell3Base::TPopupDoMenuEvent(&menu, &ScriptMenu::Do);
    const TSpellPopupOptions all = 0xFE;

    std::string word = "teh";
    menu.click = "the";
    menu.clickTag = spReplace;
    EXPECT_EQ(spell->ShowPopupMenu(spell.get(), all, 10, 10, word), spReplace);
    EXPECT_EQ(word, "the");
    const auto top = menu.top();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top[0], "the");
    EXPECT_NE(std::find(top.begin(), top.end(), "&Change All"), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), "A&uto Correct"), top.end());
    EXPECT_EQ(top.back(), "&Spelling ...");

    // Change All from the menu: the pair lives on for the rest of the run.
    menu.items.clear();
    word = "teh";
    menu.clickTag = spChangeAll;
    EXPECT_EQ(spell->ShowPopupMenu(spell.get(), all, 0, 0, word), spChangeAll);
    std::string r;
    EXPECT_TRUE(spell->InternalDictionary()->AutoCorrectExists("teh", r));

    // Only replacements and nothing to suggest: one disabled line and a separator.
    menu.items.clear();
    word = "zzzzzzzz";
    menu.click.clear();
    EXPECT_EQ(spell->ShowPopupMenu(spell.get(), TSpellPopupOptions(1u << spReplace), 0, 0, word), spCancel);
    ASSERT_GE(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0]->caption, "(no suggestions)");
    EXPECT_FALSE(menu.items[0]->enabled);
    EXPECT_EQ(menu.items[1]->caption, "-");

    // An empty word gives Cancel at once.
    word.clear();
    EXPECT_EQ(spell->ShowPopupMenu(spell.get(), all, 0, 0, word), spCancel);
}
