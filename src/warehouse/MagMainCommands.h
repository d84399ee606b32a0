#pragma once
// The warehouse main window's exports, tools and links: the CSV export of the
// booked documents with their lines, the spreadsheet exports of the document
// grid, the JPK_MAG command, the export to the bookkeeping program, the
// emergency reindex and the archive copy, the help and home-page links and the
// skin gallery. InstallWarehouseTools gives the main window these commands.
#include <string>
#include <vector>

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

class TfrmMain;

// The CSV title line (24 titles, each followed by ";").
extern const char* const kWarehouseCsvTitle;
// The lines of the CSV export: the title, then per booked document of the
// headers as filtered its row and one row per line; an unbooked document is
// left out with its "Niezaksięgowany dowód : " box. The headers' position is kept.
std::vector<std::string> WarehouseCsvLines(qz::data::ClientDataSet& headers, qz::data::ClientDataSet& lines);
// Dokumenty/RejNot-Mag-<symbol>.csv in the data root.
std::string WarehouseCsvPath();
// The whole CSV command; true when the file was written.
bool PopEksportujdoExcelaCSVClick();

// The addresses of the help and home pages (settings under "\Software\Varoror\Linki\").
std::string WarehouseHelpAddress();
// The online help page of a topic ("Dowody.html").
std::string WarehouseHelpTopicAddress(const std::string& topic);
std::string WarehouseHomeAddress();
// "Plik pomocy": opens the help's start page. A help kept in a local folder
// whose start file is missing, or a page that cannot be opened, is told in a
// warning; false then.
bool OpenWarehouseHelpFile();

// Provides the commands on the main window and adds the missing ones.
void InstallWarehouseTools(TfrmMain& window);

}  // namespace qz::warehouse
