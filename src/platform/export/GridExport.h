#pragma once
// Export of a grid's visible columns and rows to XLSX, XLS (Excel 97-2003) and
// CSV. The grid is read through its Qt model; the captions are the model's
// horizontal header texts. After a successful export the file is opened with the
// desktop's default application (qz::os::OpenDocument, replaceable by its hook).
#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QModelIndex;
class QAbstractItemView;

namespace qz::ui {
class GridView;
}

namespace qz::xport {

struct GridCell {
    std::string text;     // display text (UTF-8)
    bool numeric = false; // the value is a number: spreadsheets get `number`
    bool integer = false;
    double number = 0;
};

struct GridTable {
    std::vector<std::string> captions;
    std::vector<std::vector<GridCell>> rows;
};

// One cell of a model: its display text, and its number when EditRole holds one.
GridCell CellAt(const QAbstractItemModel& model, const QModelIndex& index);

// Columns in the given order (empty: all) and the rows `rowVisible` accepts
// (empty: all). A cell is numeric when the model's EditRole holds a number.
GridTable TableFromModel(const QAbstractItemModel& model, const std::vector<int>& columns = {},
                         const std::function<bool(int row)>& rowVisible = {});
// What a grid view shows: its model's columns that are not hidden, in the order
// the header shows them, and (table views) the rows that are not hidden.
GridTable TableFromView(const QAbstractItemView& view);
// What a grid shows: its columns that are not hidden, and the source rows of its
// rows in the order shown (group rows have none).
GridTable TableFromGrid(const qz::ui::GridView& grid);

enum class GridFormat { Xlsx, Xls, Csv };
// By the file's extension (".xlsx", ".xls", anything else CSV), regardless of letter case.
GridFormat FormatForPath(const std::string& path);

bool WriteXlsx(const GridTable& table, const std::string& path, const std::string& sheetName, std::string* error = nullptr);
bool WriteXls(const GridTable& table, const std::string& path, const std::string& sheetName, std::string* error = nullptr);
// ";" between cells, Windows-1250, CRLF; the captions first.
bool WriteCsv(const GridTable& table, const std::string& path, std::string* error = nullptr);

struct ExportOptions {
    std::string sheetName = "Arkusz1";
    bool openAfter = true;  // open with the default application when written
};

// Writes in the given format and, when that succeeded and `openAfter` is set,
// opens the file. False (with `error`) when the file could not be written.
bool ExportGrid(const GridTable& table, const std::string& path, GridFormat format, const ExportOptions& options = {},
                std::string* error = nullptr);

// How a grid export upper-cases the name chosen in the save dialog: the base name
// only ("raport.xlsx" -> "RAPORT.xlsx"), or the whole name ("RAPORT.XLSX").
enum class ExportCase { BaseName, WholeName };
std::string UpperCasedExportName(const std::string& chosen, ExportCase how);

enum class ExportOutcome {
    Written,   // written whole (and opened, when the options say so)
    Declined,  // the operator would not replace the file of the upper-cased name
    Failed,    // not written; an older file of the name is as it was
};

// The grid export to a file chosen in the save dialog: written under the
// upper-cased name (`path`). The save dialog asked only about the name chosen:
// when the upper-cased name is another one and a file holds it, the operator is
// asked before it is replaced, and No writes nothing.
ExportOutcome ExportToChosenFile(const GridTable& table, const std::string& chosen, ExportCase how, GridFormat format,
                                 const ExportOptions& options, std::string* path, std::string* error = nullptr);

}  // namespace qz::xport
