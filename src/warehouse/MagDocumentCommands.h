#pragma once
// Wires the document list of the warehouse main window: the document commands
// (new receipt and issue, edit, delete, book, renumber), the goods and settings
// commands, the grid's keys, the group and month tabs and the search edit.
// The new and edit commands are provided only while the document form exists
// (DocumentFormAvailable); the others at once.
class QTableView;

namespace qz::warehouse {

class TfrmMain;

// Called once by the main window's constructor.
void WireDocumentCommands(TfrmMain& window, QTableView* headersGrid);
// Called when the headers' model is on the grid (after the year opened).
void AttachDocumentGrid(QTableView* headersGrid);

}  // namespace qz::warehouse
