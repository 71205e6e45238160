// The spell component with its dialogs over the test dictionaries, for the window tests.
#pragma once

#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "spell/dialogs/configctrl.h"
#include "spell/dialogs/ortospell3.h"
#include "spell/dialogs/spelldialog.h"
#include "spell/spell_fixture.h"
#include "visual_app.h"

#include <QTimer>

class SpellDialogTest : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        previousUi = qor::platform::setUiService(&ui);
        spell = std::make_unique<TOrtoSpell3>(nullptr);
        folder = useTestDictionaries(*spell, "dlg-");
        spell->DialogInitialPos = qor::spell::ipScreenCenter;
        spell->EndMessage = qor::spell::emAlways;
    }
    void TearDown() override
    {
        spell.reset();
        Application->ProcessMessages();
        qor::platform::setUiService(previousUi);
    }

    // The spell dialog while a check waits at a word.
    TSpellDialog* dialog() { return dynamic_cast<TSpellDialog*>(spell->SpellDialogForm()); }

    static void click(TWinControl* c)
    {
        ASSERT_TRUE(c->GetVisible());
        ASSERT_TRUE(c->GetEnabled());
        QTest::mouseClick(c->Widget(), Qt::LeftButton);
    }

    // Runs `body` with the first form of class T that is up, from the event loop (a modal
    // dialog is shown by the call that follows).
    template <class T>
    static void whenShown(std::function<void(T*)> body)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, body] {
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* f = dynamic_cast<T*>(Screen->Forms(i)); f && f->Showing()) {
                    timer->stop();
                    timer->deleteLater();
                    body(f);
                    return;
                }
        });
        timer->start();
    }

    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previousUi = nullptr;
    std::string folder;
    std::unique_ptr<TOrtoSpell3> spell;
    std::string text;
};
