#pragma once
// The main window's commands of the data tools: the company change (F2), the
// emergency reindex, the archive copy, the imports and the skin gallery, on
// the ribbon tab "Narzędzia" (the archive copy keeps its button in the
// bookkeeping tab). A command whose form the program does not have stays
// disabled, whatever the year's opening does to it.
#include <functional>

class QAction;

namespace qz::core {

class TfrmMain;

void InstallMainTools(TfrmMain& frame);

// Keeps `action` disabled while `available` is false, even when something enables it later.
void KeepDisabledUnless(QAction* action, std::function<bool()> available);

}  // namespace qz::core
