// The verb dispatcher: controls follow their verb's state and run it on a click.

#include "visual_app.h"

#include "components/base/visual/zccommon_verbs.h"
#include "components/base/zcsystem_broadcast.h"
#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls_qt.h"

#include <QPushButton>

namespace {

// Binds a button and a menu item to one registered verb and checks both directions: the verb's
// state reaches the controls, and a click reaches the verb. The tests change saveState and then
// ask for an update, directly or through the broadcast, while the execute callback counts its
// runs. These variables are global because the verb is registered with plain functions, so SetUp
// resets the state and the counters before each test.
TVerbStates saveState = vsVisible | vsEnabled;
int stateAsked = 0;
int saved = 0;
int updatesDuringSave = -1;

void saveGetState(TVerbStates& s)
{
    ++stateAsked;
    s = saveState;
}
void saveExecute()
{
    ++saved;
    // Read while the verb runs, because the count is meant to be raised just for the duration of
    // the call.
    updatesDuringSave = IDEUpdateCount;
}

// Counts how often a button is given a state.
int buttonAssigns = 0;

class CountingButton : public TButton {
    QOR_CLASS(CountingButton)
public:
    using TButton::TButton;
    // Counts calls, even those that repeat the present value, so a needless update becomes
    // visible.
    void SetEnabled(bool Value) override
    {
        ++buttonAssigns;
        TButton::SetEnabled(Value);
    }
};

struct Verbs : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        // SetUp runs for each test, but the registration outlives the fixture, so the verb is
        // registered once per process.
        static bool registered = false;
        if (!registered) {
            registered = true;
            RegisterVerb("Verbs.Save", saveGetState, saveExecute);
        }
        saveState = vsVisible | vsEnabled;
        stateAsked = saved = buttonAssigns = 0;
        form = new TForm(nullptr);
        button = new CountingButton(form);
        button->SetName("SaveButton");
        button->SetParent(form);
        item = new TMenuItem(form);
        item->SetName("SaveItem");
        dispatcher = new TVerbDispatcher(form);
    }
    void TearDown() override { delete form; }

    // Adds an entry to the dispatcher's list, which keeps it; the name is set before the control.
    TVerbListItem* bind(const std::string& verb, TComponent* control)
    {
        auto* i = static_cast<TVerbListItem*>(dispatcher->GetVerbList()->Add());
        i->SetVerbName(verb);
        i->SetVerbComp(control);
        return i;
    }

    TForm* form = nullptr;
    CountingButton* button = nullptr;
    TMenuItem* item = nullptr;
    TVerbDispatcher* dispatcher = nullptr;
};

}  // namespace

QOR_IMPLEMENT_CLASS(CountingButton, TButton, "test") {}

TEST_F(Verbs, ControlsFollowTheStateAndClicksExecute)
{
    TVerbListItem* b = bind("  verbs.save ", button);  // trimmed; names ignore case
    bind("Verbs.Save", item);
    EXPECT_EQ(b->GetVerbName(), "verbs.save");
    EXPECT_EQ(b->GetDisplayName(), "SaveButton - verbs.save");
    EXPECT_TRUE(button->GetEnabled());
    EXPECT_TRUE(item->Enabled);
    EXPECT_FALSE(item->Checked);

    saveState = vsVisible | vsChecked;  // not enabled
    dispatcher->UpdateControls();
    EXPECT_FALSE(button->GetEnabled());
    EXPECT_FALSE(item->Enabled);
    EXPECT_TRUE(item->Checked);
    // Compared with the count after a second update, so earlier assignments don't matter.
    const int assigns = buttonAssigns;
    dispatcher->UpdateControls();
    EXPECT_EQ(buttonAssigns, assigns) << "an unchanged state is not applied again";

    // A design-environment change updates them through the broadcast list.
    saveState = vsVisible | vsEnabled;
    IDEChanged();
    EXPECT_TRUE(button->GetEnabled());

    // A click runs the verb inside a design-update bracket.
    button->Widget();
    static_cast<QPushButton*>(button->Widget())->click();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(updatesDuringSave, 1);
    item->Click();
    EXPECT_EQ(saved, 2);
}

TEST_F(Verbs, UnknownVerbsAndFreedItemsLeaveNoHandler)
{
    TNotifyEvent own;
    // An unknown name hooks nothing, and the button stays enabled instead of being switched off
    // for lack of a state.
    bind("Verbs.NoSuchVerb", button);
    EXPECT_FALSE(button->OnClick.Assigned());
    EXPECT_TRUE(button->GetEnabled());

    TVerbListItem* i = bind("Verbs.Save", item);
    EXPECT_TRUE(item->OnClick.Assigned());
    // Deleting the entry takes its click handler off the menu item, so the click below runs
    // nothing.
    delete i;
    EXPECT_FALSE(item->OnClick.Assigned());
    item->Click();
    EXPECT_EQ(saved, 0);

    // A bound control that is freed leaves its item without a component.
    TVerbListItem* j = bind("Verbs.Save", button);
    // The entry outlives its control here and must drop the pointer, or it would refer to freed
    // memory.
    delete button;
    EXPECT_EQ(j->GetVerbComp(), nullptr);
}
