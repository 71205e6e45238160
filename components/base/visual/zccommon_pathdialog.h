// The desktop's folder chooser behind TZcPathDialog and QueryDir (zcapi_pathdialog.h).
#pragma once

#include "components/base/zcapi_pathdialog.h"

#include <functional>

class QFileDialog;

// Installs the folder chooser drawn by the toolkit (once; later calls do nothing). The
// program calls it at start-up, after making its application object.
void InstallFolderChooser();

// Test hook: called with each chooser once it is shown (to look at it, fill it in and accept
// or reject it); null in the program.
extern std::function<void(QFileDialog*)> OnFolderDialogShown;
