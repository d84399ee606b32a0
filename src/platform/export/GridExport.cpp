/*
 * Turns what a Qt model, view or grid holds into a plain GridTable of captions and cells, and
 * writes that table as XLSX, XLS or CSV. The functions that build a table copy every text and
 * number out of the model, so the writers work on the copy alone. A save from the dialog goes
 * through ExportToChosenFile, which settles the name and any overwrite, then through ExportGrid,
 * which picks the writer. Failures come back as false or an outcome, with the text in an optional
 * `error`.
 */
#include "platform/export/GridExport.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/export/XlsWriter.h"
#include "platform/export/ZipCheck.h"
#include "platform/os/DurableFile.h"
#include "platform/os/Launch.h"
#include "platform/os/NumberText.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessagePort.h"

namespace qz::xport {

// Reads two roles: the text comes from DisplayRole, while the type stored under EditRole alone
// decides whether the cell is a number. A string "12" under EditRole therefore stays text.
GridCell CellAt(const QAbstractItemModel& model, const QModelIndex& index) {
    GridCell cell;
    cell.text = model.data(index, Qt::DisplayRole).toString().toStdString();
    const QVariant v = model.data(index, Qt::EditRole);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        cell.numeric = true;
        // `integer` makes WriteXlsx leave out the two-decimal format, so a count of 7 does not
        // turn into 7.00.
        cell.integer = true;
        cell.number = v.toDouble();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and infinity have no number form in a sheet: such a cell stays non-numeric and is
        // exported by its display text.
        cell.numeric = std::isfinite(v.toDouble());
        cell.number = v.toDouble();
        break;
    default:
        break;
    }
    return cell;
}

namespace {

// Returns false so that a writer can leave with `return Fail(...)`; a null `error` just drops the
// text.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

GridTable TableFromModel(const QAbstractItemModel& model, const std::vector<int>& columns,
                         const std::function<bool(int row)>& rowVisible) {
    std::vector<int> cols = columns;
    // An empty list means all columns, so a caller that found no visible column must stop before
    // this call, as TableFromView does.
    if (cols.empty())
        for (int c = 0; c < model.columnCount(); ++c) cols.push_back(c);
    GridTable t;
    for (int c : cols) t.captions.push_back(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        // The function is tested before it is called because calling an empty std::function
        // throws. `r` counts top-level rows; children of a tree's rows are not visited.
        if (rowVisible && !rowVisible(r)) continue;
        std::vector<GridCell> row;
        row.reserve(cols.size());
        for (int c : cols) row.push_back(CellAt(model, model.index(r, c)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

GridTable TableFromGrid(const qz::ui::GridView& grid) {
    const qz::ui::GridModel& m = grid.Model();
    const QAbstractItemModel* source = m.Source();
    if (!source) return {};
    std::vector<int> columns;
    const auto& cols = m.Columns();
    // `c` is the column's place in the grid, and `source` its column in the source model.
    // Visibility is asked by the first, data and captions are read by the second; mixing them up
    // would export the wrong columns.
    for (int c = 0; c < static_cast<int>(cols.size()); ++c)
        if (!grid.View()->isColumnHidden(c)) columns.push_back(cols[c].source);
    GridTable table;
    for (int c : columns)
        table.captions.push_back(source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    const int count = source->rowCount();
    table.rows.reserve(m.VisibleSourceRows().size());
    for (int r : m.VisibleSourceRows()) {
        // Rows without a source row, such as group rows, are skipped, and so is a number past the
        // model's end: with 5 source rows both -1 and 5 are left out.
        if (r < 0 || r >= count) continue;
        std::vector<GridCell> row;
        row.reserve(columns.size());
        for (int c : columns) row.push_back(CellAt(*source, source->index(r, c)));
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Table and tree views supply a header and a row test. For another kind of view both stay empty,
// and all columns and rows are taken in the model's order.
GridTable TableFromView(const QAbstractItemView& view) {
    const QAbstractItemModel* model = view.model();
    if (!model) return {};
    const QHeaderView* header = nullptr;
    std::function<bool(int)> rowVisible;
    if (auto* table = qobject_cast<const QTableView*>(&view)) {
        header = table->horizontalHeader();
        rowVisible = [table](int r) { return !table->isRowHidden(r); };
    } else if (auto* tree = qobject_cast<const QTreeView*>(&view)) {
        header = tree->header();
        rowVisible = [tree](int r) { return !tree->isRowHidden(r, QModelIndex()); };
    }
    std::vector<int> cols;
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        // Walking by visual position keeps columns the user has dragged where they are seen: with
        // the third of three columns moved to the front, the list becomes 2, 0, 1.
        const int logical = header ? header->logicalIndex(visual) : visual;
        if (logical < 0 || (header && header->isSectionHidden(logical))) continue;
        cols.push_back(logical);
    }
    // Passing the empty list on would export all the columns, the hidden ones included.
    if (cols.empty()) return {};
    return TableFromModel(*model, cols, rowVisible);
}

GridFormat FormatForPath(const std::string& path) {
    const std::string lower = os::FoldCase(path);
    // The size test comes first because the subtraction would wrap for a path shorter than the
    // extension. "a.xlsx" does not match ".xls", as its last four characters are "xlsx".
    auto ends = [&](const std::string& ext) {
        return lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (ends(".xlsx")) return GridFormat::Xlsx;
    if (ends(".xls")) return GridFormat::Xls;
    return GridFormat::Csv;
}

namespace {

// Cells the sheet of `table` holds: the captions and every cell with a number or a text.
std::size_t CellCount(const GridTable& table) {
    // Must follow the same rule as the writing loops in WriteXlsx, or a good file is rejected.
    // Empty captions count too: written with a format, they still become blank cells. Three
    // captions and two rows of three cells, one of them empty, give 3 + 5 = 8.
    std::size_t count = table.captions.size();
    for (const auto& row : table.rows)
        for (const GridCell& cell : row) count += cell.numeric || !cell.text.empty();
    return count;
}

// The workbook the library wrote, read back whole: every zip entry inflates to
// its checksum, every part is well-formed XML, and the sheet holds every cell
// written. The library's writes (of the file and of its own temporary files) are
// buffered and a failed one can pass unreported: a part cut short or with a piece
// lost still makes a zip whose checksums agree with what was lost.
bool WorkbookIsWhole(const std::string& file, std::size_t cells, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in) {
        *why = "cannot read back";
        return false;
    }
    bool sheetSeen = false;
    const bool whole = ZipIsWhole(bytes.view(), why, [&](const std::string& name, std::string_view content) {
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) return true;
        // fromRawData does not copy: the reader looks straight into `content`, which is enough
        // because it is gone before the callback returns.
        QXmlStreamReader xml(QByteArray::fromRawData(content.data(), static_cast<qsizetype>(content.size())));
        std::size_t found = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("c")) ++found;
        // XML that breaks off early also ends the loop above, and only the error state tells it
        // from a complete part.
        if (xml.hasError()) return false;
        if (name != "xl/worksheets/sheet1.xml") return true;
        sheetSeen = true;
        return found == cells;
    });
    // `why` is filled here only when the zip itself passed, so a reason already given by
    // ZipIsWhole is not overwritten.
    if (whole && !sheetSeen) *why = "no sheet";
    return whole && sheetSeen;
}

}  // namespace

bool WriteXlsx(const GridTable& table, const std::string& path, const std::string& sheetName, std::string* error) {
    // The library writes cell values and widths with printf: under a Polish
    // locale "1234,5" would make a number cell text Excel cannot read as one.
    const os::CNumbersInThread pointNumbers;
    // Written beside the destination, checked whole, then put in its place: the
    // older file stays as it was until the new one is complete.
    // The side file is made here, with the mode of the file it replaces, before the
    // library writes into it.
    const std::string side = os::SidePathFor(path);
    const int fd = os::CreateSideFile(side, path);
    if (fd < 0) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
    (void)::close(fd);  // empty yet: nothing of it is lost
    lxw_workbook* wb = workbook_new(side.c_str());
    if (!wb) {
        std::remove(side.c_str());
        return Fail(error, "cannot create " + path);
    }
    // Sheet names: at most 31 characters, none of []:*?/\ .
    std::string name = sheetName.empty() ? std::string("Arkusz1") : sheetName;
    // Forbidden characters are replaced one for one, so "2024/05" becomes "2024_05". The cut to 31
    // follows and counts characters, not bytes, because a Polish letter takes two bytes in UTF-8.
    for (char& c : name)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
    name = os::LeftChars(name, 31);
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    // The library returns a null sheet for a name it rejects. `err` then holds the failure, the
    // loops below are skipped, and the workbook is still closed and freed.
    lxw_error err = ws ? LXW_NO_ERROR : LXW_ERROR_PARAMETER_VALIDATION;
    std::vector<double> widths(table.captions.size(), 8);
    auto widen = [&](std::size_t c, const std::string& text) {
        if (c >= widths.size()) widths.resize(c + 1, 8);
        // Width is the text's length plus 2, kept between 8 and 60: 3 characters give 8, 20 give
        // 22, 100 give 60. A row longer than the captions adds columns as it goes.
        widths[c] = std::max(widths[c], std::min(60.0, static_cast<double>(os::CharCount(text)) + 2));
    };
    for (std::size_t c = 0; ws && err == LXW_NO_ERROR && c < table.captions.size(); ++c) {
        err = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), table.captions[c].c_str(), bold);
        widen(c, table.captions[c]);
    }
    // Captions take sheet row 0, so table row 0 lands in sheet row 1. The first cell the library
    // refuses, such as one past the sheet's last row or a text over Excel's limit, ends the loops
    // and fails the whole export.
    for (std::size_t r = 0; ws && err == LXW_NO_ERROR && r < table.rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; err == LXW_NO_ERROR && c < table.rows[r].size(); ++c) {
            const GridCell& cell = table.rows[r][c];
            const auto col = static_cast<lxw_col_t>(c);
            if (cell.numeric) err = worksheet_write_number(ws, row, col, cell.number, cell.integer ? nullptr : amount);
            else if (!cell.text.empty()) err = worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
            widen(c, cell.text);
        }
    }
    for (std::size_t c = 0; ws && err == LXW_NO_ERROR && c < widths.size(); ++c)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    // The cells are held in memory until this call prints them as XML and zips them, so
    // `pointNumbers` must still be alive here, and a full disk shows up here at the earliest.
    const lxw_error closeErr = workbook_close(wb);  // frees the workbook in every case
    std::string why;
    // A cell error is reported ahead of a close error, as it came first. The file is read back
    // only when the library reported neither.
    if (err != LXW_NO_ERROR || closeErr != LXW_NO_ERROR) why = lxw_strerror(err != LXW_NO_ERROR ? err : closeErr);
    else if (!WorkbookIsWhole(side, CellCount(table), &why)) why = "the file written is damaged (" + why + ")";
    if (!why.empty()) {
        std::remove(side.c_str());
        return Fail(error, "cannot write " + path + ": " + why);
    }
    if (!os::PlaceSideFile(side, path, os::Placing::Replace, &why)) return Fail(error, "cannot write " + path + ": " + why);
    return true;
}

namespace {
// Through a side file: the older file stays as it was unless the new one is whole.
bool WriteBytes(const std::string& bytes, const std::string& path, std::string* error) {
    std::string why;
    if (!os::WriteFileDurably(path, bytes, &why)) return Fail(error, "cannot write " + path + ": " + why);
    return true;
}

// Quotes a cell only when it holds a separator, a quote or a line break, and doubles the quotes
// inside: a;"b" becomes "a;""b""". A decimal comma needs no quoting, since ";" separates the
// cells.
void CsvCell(std::string& out, const std::string& cell) {
    if (cell.find_first_of(";\"\r\n") == std::string::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}
}  // namespace

bool WriteXls(const GridTable& table, const std::string& path, const std::string& sheetName, std::string* error) {
    std::string bytes;
    // The workbook is built whole in memory before the disk is touched, so a table that raises
    // length_error leaves an older file alone. Other exceptions pass to the caller.
    try {
        bytes = BuildXls(table, sheetName);
    } catch (const std::length_error& e) {
        return Fail(error, e.what());
    }
    return WriteBytes(bytes, path, error);
}

bool WriteCsv(const GridTable& table, const std::string& path, std::string* error) {
    std::string out;
    // One lambda serves both captions and cells; `text` says how to get the string from either.
    // Rows are written at their own length, not padded to the captions.
    auto line = [&](const auto& cells, auto text) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ';';
            CsvCell(out, text(cells[i]));
        }
        out += "\r\n";
    };
    line(table.captions, [](const std::string& s) { return s; });
    // Numbers go out as their display text, so they look as they do in the grid, unlike in the
    // XLSX, which gets the value itself.
    for (const auto& row : table.rows) line(row, [](const GridCell& c) { return c.text; });
    return WriteBytes(os::ToCp1250(out), path, error);
}

// `format` alone picks the writer; the path's extension is not consulted, so the caller has to
// keep the two in step.
bool ExportGrid(const GridTable& table, const std::string& path, GridFormat format, const ExportOptions& options,
                std::string* error) {
    bool ok = false;
    switch (format) {
    case GridFormat::Xlsx: ok = WriteXlsx(table, path, options.sheetName, error); break;
    case GridFormat::Xls: ok = WriteXls(table, path, options.sheetName, error); break;
    case GridFormat::Csv: ok = WriteCsv(table, path, error); break;
    }
    // Opening comes after the result is settled: `ok` speaks only of the writing.
    if (ok && options.openAfter) os::OpenDocument(path);
    return ok;
}

std::string UpperCasedExportName(const std::string& chosen, ExportCase how) {
    const std::filesystem::path p(chosen);
    // Only the last extension keeps its case under BaseName: "raport.v2.xlsx" becomes
    // "RAPORT.V2.xlsx". The folder is never upper-cased, as that could point to another directory.
    const std::string name = how == ExportCase::WholeName
                                 ? os::UpperCase(p.filename().string())
                                 : os::UpperCase(p.stem().string()) + p.extension().string();
    return p.has_parent_path() ? (p.parent_path() / name).string() : name;
}

ExportOutcome ExportToChosenFile(const GridTable& table, const std::string& chosen, ExportCase how, GridFormat format,
                                 const ExportOptions& options, std::string* path, std::string* error) {
    const std::string name = UpperCasedExportName(chosen, how);
    // Set before the question and the writing, so the caller has the final name for Declined and
    // Failed too.
    if (path) *path = name;
    std::error_code ec;
    // An unchanged name was already confirmed in the save dialog and is not asked about twice. The
    // error_code form does not throw: a failed lookup counts as no file, and the export goes on.
    if (name != chosen && std::filesystem::exists(name, ec)) {
        const std::filesystem::path p(name);
        const std::string text = "Plik o nazwie : " + p.filename().string() + "\r" + "w lokalizacji : " +
                                 p.parent_path().string() + "\r" + "już istnieje i zostanie zastąpiony." + "\r\r" +
                                 "Czy zastąpić ten plik ?";
        if (!ui::Messages().Show(ui::MessageKind::WarningYesNo, "Uwaga - nadpisanie pliku !", text))
            return ExportOutcome::Declined;
    }
    return ExportGrid(table, name, format, options, error) ? ExportOutcome::Written : ExportOutcome::Failed;
}

}  // namespace qz::xport
