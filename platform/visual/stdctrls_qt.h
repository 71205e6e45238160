// Standard controls that wrap the Qt control of their kind (QorWidgetT<Q...>): the control
// keeps its properties and copies them into the widget; Qt's own signals come back as the
// control's events. Labels, the status bar and the up-down arrows are drawn by the layer.
// Each family has a header of its own (stdctrls_*.h); this one brings them all.
#pragma once

#include "platform/visual/stdctrls_buttons.h"
#include "platform/visual/stdctrls_combobox.h"
#include "platform/visual/stdctrls_common.h"
#include "platform/visual/stdctrls_edits.h"
#include "platform/visual/stdctrls_label.h"
#include "platform/visual/stdctrls_listview.h"
#include "platform/visual/stdctrls_pages.h"
#include "platform/visual/stdctrls_ranges.h"
#include "platform/visual/stdctrls_statusbar.h"
