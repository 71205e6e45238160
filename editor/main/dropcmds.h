// The main window's side of the drag-and-drop window: the "Drag and Drop" menu's commands, the
// window made with the main window, and showing or hiding it by its option.
#pragma once

class TQorQEForm;

// Makes the drag-and-drop window (hidden) and binds the menu items. Call once the menus exist.
void BindDragDropCommands(TQorQEForm* Form);
// Shows the window when its option is on, hides it (keeping its place) when off. 0; 1 when
// there is no window.
int UpdateDragDropWindowOf(TQorQEForm* Form);
// The idle pass: the window is shown when its option is on and it is not visible.
void ShowDragDropWindowWhenDue(TQorQEForm* Form);
