// Writing windows as PNG pictures to the screenshot folder.
#include "platform/visual/screenshot.h"

#include "platform/visual/controls.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

// Grabs a widget's picture and saves it in the folder the environment names, answering an empty
// string without a widget, without a folder or when saving fails; the control overload only finds
// the widget.
std::string SaveScreenshot(QWidget* Widget, const std::string& Name)
{
    const char* dir = std::getenv("QOR_SCREENSHOT_DIR");
    if (!Widget || !dir || !*dir) return std::string();
    QDir().mkpath(QString::fromUtf8(dir));
    // Events still queued are handled first, so that their effects show in the picture.
    QCoreApplication::processEvents();
    QPixmap p = Widget->grab();
    std::string file = std::string(dir) + "/" + Name + ".png";
    return p.save(QString::fromStdString(file), "PNG") ? file : std::string();
}

std::string SaveScreenshot(TWinControl* Control, const std::string& Name)
{
    return Control ? SaveScreenshot(Control->Widget(), Name) : std::string();
}
