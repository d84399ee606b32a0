#pragma once
// Wires the warehouse main window's commands whose forms live beside it: the
// contractor window "&Kontrahenci < F3 >", the backstage tab "OBSŁUGA Varororu"
// and the print menu "&Drukuj" with the material settlement (report 200).
class QAction;
class QMenu;

namespace qz::warehouse {

class TfrmMain;

void ProvideServiceCommands(TfrmMain& window);
// The print menu's item "200  Rozliczenie materiałowe" (the print menu adds it
// where it lists the warehouse reports).
QAction* AddMaterialSettlementItem(QMenu& menu, TfrmMain& window);

}  // namespace qz::warehouse
