#pragma once
// "Import KONTRAHENTÓW": the contractor CSV import window of both programs. It
// reads the file the operator picks, cuts it into columns with the CSV splitter
// (first-line separator, quotes dropped), lets the operator delete rows and name
// the column of each contractor field through a stored scheme, converts the rows
// into the work table and writes the contractors the year lacks.
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "shared/ContractorImport.h"
#include "shared/YearList.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace qz::shared {

struct CsvImportSetup {
    Program program = Program::Bookkeeping;
    std::string paramFolder;    // where the file dialog starts
    std::string companyFolder;  // scheme and work tables
    std::string yearFolder;     // the postal-code table Miastau.db
    qz::data::ClientDataSet* contractors = nullptr;  // the year's contractors (working copy)
    std::function<bool(qz::data::ClientDataSet&)> apply;  // applies the working copy to its table
};

class TImpKontrahHO : public QDialog {
    Q_OBJECT
public:
    explicit TImpKontrahHO(const CsvImportSetup& setup, QWidget* parent = nullptr);
    ~TImpKontrahHO() override;

    // The file choice was cancelled: the window is not to be shown.
    bool CancelledAtCreation() const { return cancelled_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The column table: one row per record, 25 columns of at most 55 characters.
    const std::vector<std::vector<std::string>>& Columns() const { return columns_; }
    char Separator() const { return separator_; }
    const std::vector<CsvContractorRow>& WorkRows() const { return work_; }
    int Scheme() const { return scheme_; }
    const CsvColumnChoice& Choice() const { return choice_; }

    // Controls.
    QTableWidget *LinesGrid = nullptr, *ColumnsGrid = nullptr, *cxGrid1 = nullptr;
    QPushButton *TabelaBtn = nullptr, *UsunPozBut = nullptr, *WykonajBtn = nullptr, *cxOKBtn = nullptr,
                *CancelBtn = nullptr;
    QComboBox* cxComboBox1 = nullptr;  // the scheme
    std::array<QComboBox*, kCsvFieldBoxes> FieldBoxes{};  // cxComboBox2 .. cxComboBox10
    QGroupBox* ColumnGroup = nullptr;
    QLabel* LabCzekac = nullptr;
    QToolButton *NavFirst = nullptr, *NavPrior = nullptr, *NavNext = nullptr, *NavLast = nullptr;
    QLabel* NavInfo = nullptr;

    // A scheme chosen as if picked in its box (1..3, 0 "Brak wyboru").
    void ChooseScheme(int scheme);
    // A field box (0 symbol .. 8 flat number) set to a column (0 "Brak", 1..25).
    void ChooseColumn(int box, int column);

public slots:
    void FormShow();
    void TabelaBtnClick();
    void UsunPozButClick();
    void cxComboBox1Enter();
    void cxComboBox1CloseUp(int index);
    void WykonajBtnClick();
    void cxOKBtnClick();
    // Enter in the result grid: writes unless a navigator button was the last click.
    void ResultGridEnter();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ShowLines();
    void ShowColumns();
    void ShowWork();
    void Waiting(bool on);
    void SetBoxesEnabled(bool on);
    void CloseCancelled();

    CsvImportSetup s_;
    std::vector<std::string> lines_;
    std::vector<std::vector<std::string>> columns_;
    std::vector<CsvContractorRow> work_;
    char separator_ = 0;
    int scheme_ = 0;
    CsvColumnChoice choice_{};
    bool cancelled_ = false;
    bool shown_ = false;
    bool cut_ = false;
    bool navigatorClicked_ = false;
    bool settingBoxes_ = false;
};

}  // namespace qz::shared
