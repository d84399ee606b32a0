#pragma once
// The partner's monthly income-tax advance forms: TOPit5H (PIT-5, on the scale)
// and TOPit5LH (PIT-5L, at the linear rate), one implementation driven by the
// variant. The form reads the partner from Par_dll.XML, keeps the year's formula
// and month tables, loads a month's revenue and costs from the books, computes
// the advance in the month rows and, when it closes, saves the month and writes
// the month and the amount to pay back into Par_dll.XML.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "taxfiles/Pit5.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QGroupBox;

namespace qz::data {
class DataSetModel;
}
namespace qz::ui {
class GridView;
}

namespace qz::taxfiles {

class TOPit5Form : public QDialog {
    Q_OBJECT
public:
    TOPit5Form(const Pit5Variant& variant, QWidget* parent = nullptr);
    ~TOPit5Form() override;

    // False when the hand-off file or a table was missing (reported already):
    // the form closes itself.
    bool Loaded() const { return loaded_; }
    const Pit5RunState& State() const { return st_; }
    // The sum of the year's advances of the last e-declaration written.
    double YearAdvanceTotal() const { return yearAdvanceTotal_; }
    qz::data::ClientDataSet& Months() { return months_; }
    qz::data::ClientDataSet& Formulas() { return formulas_; }
    QTabWidget* Pages() const { return pages_; }
    qz::ui::GridView* MonthGrid() const { return monthGrid_; }
    qz::ui::GridView* FormulaGrid() const { return formulaGrid_; }
    // The box of a month-row field on the pages (nullptr when it has none).
    QLineEdit* Box(const std::string& field) const;
    QLineEdit* FormulaEditor() const { return formulaEdit_; }
    QLabel* PanelValue(int i) const { return panelValues_[i]; }  // company revenue, costs, partner's, share

    QPushButton *Wczytaj = nullptr, *Import = nullptr, *Drukuj = nullptr, *EDeklar = nullptr, *Pomoc = nullptr,
                *Zakoncz = nullptr;

public slots:
    void BtnWczytajClick();
    void ImportBtnClick();
    // Leaving a box: stores its value in the month row (and fills the month's
    // health contribution when the box is one of the health or section-K boxes).
    void BoxExit(const std::string& field);
    void FormulaExit();
    // The month's printout (saves the entry month first) in the simplified or full form.
    void DrukujBtnClick();
    // The yearly e-declaration (PIT-36 / PIT-36L) once December is loaded, then the help.
    void EDeklarClick();
    void ShowPit36ImportHelp();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CreatePit5Tables();
    void BuildPages();
    void RefreshBoxes();
    void SetEditablePages(bool on);
    void SetCaption();
    // ReportMonthText, DateFrom, LastDayOfMonth and DateTo of a month of the year.
    void SetPeriod(int month);
    void ShowPanel(double share, int month);
    void FormClose();
    bool ApplyMonths();
    // Puts the month grid on the row the month dataset stands on.
    void SyncGridToMonth();
    // A page opened: a grid on another month than the one loaded switches the
    // section pages and the print off; otherwise the page opens on its first box.
    void PageChange(int index);
    // "Zmiana miesiąca." for a grid standing on `rowMonth`, not the month loaded.
    void ShowMonthChange(int rowMonth);
    std::string MonthName(int m) const;
    std::string HandOffText(const char* field) const;
    // Writes the e-declaration file baseName + ".xml"; false after reporting a failure.
    bool WritePit36Xml(const std::string& baseName);

    const Pit5Variant& v_;
    Pit5RunState st_;
    TaxScale scale_;
    double rate_ = 0;
    bool scaleMissing_ = false;
    std::string folder_;  // the year folder of the PIT tables
    std::unique_ptr<qz::data::ClientDataSet> handOff_;
    qz::db::Table monthTable_, formulaTable_;
    qz::data::ClientDataSet months_{"cdsPit5T"}, formulas_{"cdsPit5FormT"};
    qz::data::ClientDataSet print_;  // the printout's one record while a preview is open
    // The e-declaration's run state.
    int declarationYear_ = 0;
    std::string interactiveFormName_, declarationFormCode_, declarationFile_;
    double yearAdvanceTotal_ = 0;
    qz::data::DataSetModel *monthModel_ = nullptr, *formulaModel_ = nullptr;
    qz::ui::GridView *monthGrid_ = nullptr, *formulaGrid_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QGroupBox *companyBox_ = nullptr, *partnerBox_ = nullptr;
    QLabel* panelValues_[5] = {};
    QLineEdit* formulaEdit_ = nullptr;
    std::vector<std::pair<std::string, QLineEdit*>> boxes_;
    std::vector<QLineEdit*> pageFirstBox_;  // by page index; none for the months and the formulas
    // The first box a page's opening focused, and its text then, until it is left.
    QLineEdit* untouchedBox_ = nullptr;
    QString untouchedText_;
    int formulaPage_ = 0;
    bool loaded_ = false;
    bool closed_ = false;
};

class TOPit5H : public TOPit5Form {
    Q_OBJECT
public:
    explicit TOPit5H(QWidget* parent = nullptr) : TOPit5Form(Pit5Scale(), parent) {}
};

class TOPit5LH : public TOPit5Form {
    Q_OBJECT
public:
    explicit TOPit5LH(QWidget* parent = nullptr) : TOPit5Form(Pit5Linear(), parent) {}
};

}  // namespace qz::taxfiles
