#pragma once
// The main window's commands of the data tools: the company change (F2), the
// emergency reindex, the archive copy, the imports and the skin gallery, on
// the ribbon tab "Narzędzia" (the archive copy keeps its button in the
// bookkeeping tab). A command whose form the program does not have stays
// disabled, whatever the year's opening does to it.
namespace qz::core {

class TfrmMain;

void InstallMainTools(TfrmMain& frame);

}  // namespace qz::core
