// The Qt application object of a program with windows, made first thing in main: it carries
// the program's safety net. Whatever an event's handling raises (a control's handler, the
// receiver of a Qt signal, a timer, a menu's or a popup's action) is caught where Qt delivered
// the event and reported through Application->HandleException (OnException, else its box);
// nothing leaves into Qt or the event loop, and the program goes on with its windows and
// documents as they were.
#pragma once

#include <QApplication>

class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* Receiver, QEvent* Event) override;
};
