#pragma once
// The converter window of a CSV import (the bank statement, the VAT invoices):
// reads a file, splits it into columns, lets the operator pick a column scheme,
// converts the split rows into staged rows and exports them to the import's list.
// Its creator calls FormCreate() (the reading); when that returns false the file
// dialog was cancelled or the file refused, and the window is not shown.
// Otherwise FormShow() splits the lines and the window is run modally.
//
// The imports differ only in their profile: captions, files, the notes they give,
// and the steps of reading and splitting the lines, the scheme table, the
// conversion and the export.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace qz::core {
class TDM;
}

namespace qz::imports {

using CsvRows = std::vector<std::vector<std::string>>;  // Kol1..Kol25 of each row
using WarnPort = std::function<void(const std::string& caption, const std::string& text)>;

struct ConverterProfile {
    const char* objectName = "";
    const char* title = "";           // until FormShow
    const char* shownTitle = nullptr;  // FormShow's title between the program's name and the year, when given
    const char* schemeCaption = "";
    std::vector<std::string> schemes;  // 0 is no scheme
    std::vector<std::string> columns;  // the captions of the column choices
    int columnsPerRow = 8;             // choices in one row of the choice box
    const char* exportCaption = "";
    std::string schemesFile, stagingFile, listFile;
    const char* binaryNote = "";  // ends the refusal of a file that is no text: "Należy wygenerować plik *.csv ..."
    std::string noDataText;       // given when the file has at most one line ("" none)
    bool waitNotice = false;      // splitting, converting and exporting show the wait notice
    bool stagedNavigator = false;  // the staged rows are selected as rows and have a navigator
    bool deleteFromSplitOnly = false;  // "&Kasuj " is enabled only while the split rows have the focus
    std::vector<std::string> stagedHeaders;
    int width = 1200, height = 700;

    // The lines of a file known to be text.
    std::function<std::vector<std::string>(std::string_view bytes)> readLines;
    // The split rows of the lines; false when no separator was found.
    std::function<bool(const std::vector<std::string>& lines, CsvRows& rows)> split;
    // Creates the scheme table when missing; the scheme's column choices.
    // Both throw qz::db::DbError.
    std::function<void()> ensureSchemes;
    std::function<std::vector<int>(int scheme)> loadScheme;
    // The choice box as the chosen scheme wants it (before its columns are set); may be empty.
    std::function<void(int scheme)> showScheme;
    // Remembers the columns in the scheme.
    std::function<void(int scheme, const std::vector<int>& columns)> saveScheme;
    // Converts the split rows into the staged rows; true when a reading error stopped it.
    // rowNumbers holds each row's number as the grid of split rows shows it.
    std::function<bool(const CsvRows& rows, const std::vector<int>& rowNumbers, int scheme,
                       const std::vector<int>& columns, const WarnPort& warn)>
        convert;
    // Writes the staged rows to the staging table (throws qz::db::DbError), or drops them.
    std::function<void()> writeStaged, dropStaged;
    std::function<std::vector<QStringList>()> stagedTexts;
    // Exports the staged rows to the list; throws on failure.
    std::function<void(const WarnPort& warn)> exportStaged;
};

class CsvConverterWindow : public QDialog {
    Q_OBJECT
public:
    // Reads the file; false when nothing was read (cancelled, unreadable, no text).
    bool FormCreate();
    void FormShow();
    // Reads the file and, unless that or the showing failed, runs the window modally.
    void Run();

    QComboBox* SchemeCombo() const { return schemeCombo_; }
    QComboBox* ColumnCombo(int i) const { return columnCombos_[static_cast<std::size_t>(i)]; }
    QLabel* ColumnLabel(int i) const { return columnLabels_[static_cast<std::size_t>(i)]; }
    QPushButton* ConvertButton() const { return convertBtn_; }
    QPushButton* ExportButton() const { return exportBtn_; }
    QPushButton* DeleteButton() const { return deleteBtn_; }
    QTableView* SplitGrid() const { return splitGrid_; }
    QTableView* StagedGrid() const { return stagedGrid_; }
    const CsvRows& SplitRows() const { return rows_; }

public slots:
    void SchemeChosen(int index);
    void WykonajBtnClick();  // "&Wykonaj konwersję"
    void cxOKBtnClick();     // the export
    void KasujBtnClick();    // "&Kasuj "

protected:
    CsvConverterWindow(qz::core::TDM& dm, ConverterProfile profile, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    qz::core::TDM& dm_;

private:
    void ShowSplitRows();
    void ShowStaged();
    void CreationFailed(const std::string& error, const std::string& table);

    const ConverterProfile profile_;
    std::vector<std::string> lines_;
    CsvRows rows_;
    std::vector<int> rowNumbers_;  // each split row's number in the grid: the file's, kept after deletions
    int scheme_ = 0;
    int staged_ = 0;

    QTableView* splitGrid_ = nullptr;
    QStandardItemModel* splitModel_ = nullptr;
    QTableView* stagedGrid_ = nullptr;
    QStandardItemModel* stagedModel_ = nullptr;
    QGroupBox* choice_ = nullptr;
    QComboBox* schemeCombo_ = nullptr;
    std::vector<QComboBox*> columnCombos_;
    std::vector<QLabel*> columnLabels_;
    QPushButton* convertBtn_ = nullptr;
    QPushButton* exportBtn_ = nullptr;
    QPushButton* deleteBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
};

// The program's name, the text, the year and the company, as the import windows title themselves.
std::string ImportWindowTitle(const std::string& text);

// The warnings (OK) and the questions (Yes/No) of the imports' steps, through the message port.
void WarnByMessage(const std::string& caption, const std::string& text);
bool AskByMessage(const std::string& caption, const std::string& text);

}  // namespace qz::imports
