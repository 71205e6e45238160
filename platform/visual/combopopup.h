// The drop-down list of a combo box.
#pragma once

class QComboBox;

// Keeps a combo's drop-down list as wide as its longest entry needs, so that no entry is cut
// off however narrow the combo is (the list is never narrower than the combo).
void FitComboPopupToEntries(QComboBox* Combo);
