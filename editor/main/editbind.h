// The editing, search and block commands on the main window's menu items, toolbar buttons and
// popup items, found by their names.
#pragma once

class TQorQEForm;

// Sets the click of every editing item the window has; items it lacks are left out.
void BindEditCommands(TQorQEForm* Form);
