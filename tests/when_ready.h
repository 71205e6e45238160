// Acting on a window once it is in the state a step needs, for tests that drive a modal
// window, a menu or a popup from a timer while the code under test runs its own loop.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs Act(true) once Ready holds, looked at again every 10 ms from the event loop (so that the
// loop the code under test runs, a dialog's, a menu's, goes on meanwhile), or Act(false) when
// it has not held within TimeoutMs; nothing more once Scope, when one is given, is gone. A step
// is never taken once at a fixed time: a busy machine or an X server shows and activates
// windows late, and a key sent before that goes nowhere while the window waits for ever. On
// false Act should still end what the test waits for.
inline void WhenReady(std::function<bool()> Ready, std::function<void(bool)> Act, int TimeoutMs = 10000,
                      QObject* Scope = nullptr)
{
    struct Poll {
        std::function<bool()> ready;
        std::function<void(bool)> act;
        QDeadlineTimer until;
        QObject* context;  // the timers': Scope, else the application, which outlives every test
        static void next(const std::shared_ptr<Poll>& P)
        {
            QTimer::singleShot(10, P->context, [P] {
                if (P->ready()) return P->act(true);
                if (P->until.hasExpired()) return P->act(false);
                next(P);
            });
        }
    };
    QObject* context = Scope ? Scope : QCoreApplication::instance();
    Poll::next(std::make_shared<Poll>(Poll{std::move(Ready), std::move(Act), QDeadlineTimer(TimeoutMs), context}));
}

// Act with the window Which answers (QApplication::activePopupWidget for a menu,
// activeModalWidget for a dialog or a box) once it is shown. When none is within TimeoutMs the
// test fails, and one that is there all the same is closed, so that the loop that shows it
// ends instead of waiting for ever.
inline void WhenShown(std::function<QWidget*()> Which, std::function<void(QWidget*)> Act, int TimeoutMs = 10000,
                      QObject* Scope = nullptr)
{
    WhenReady([Which] { return Which() && Which()->isVisible(); },
              [Which, Act](bool up) {
                  if (up) return Act(Which());
                  ADD_FAILURE() << "the window the test waits for was not shown";
                  if (QWidget* w = Which()) w->close();
              },
              TimeoutMs, Scope);
}
