#pragma once
// The main window's document commands wired to the frame: the group commands
// under "&Nowy   <Ins>" (Nowy10 .. BtnNowy80), "&Edytuj" (RibBtnPopraw),
// "&Usuń" (RibBtnUsun) and the Delete key of the list (UsunKlawiszDel).
namespace qz::core {

class TfrmMain;

// Connects the commands once; the document list must be installed first.
void InstallDocumentCommands(TfrmMain& frame);

}  // namespace qz::core
