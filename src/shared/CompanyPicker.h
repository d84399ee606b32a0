#pragma once
// The company picker "Dostępne Firmy" of both programs: the companies of the
// program's list (Uzytk_QZ.db, Maguzytk.db) and the choice of the current one.
// Its creation brings a list of an old layout to the current one once per run.
// The working-context values it reads and writes go in and out through a
// PickerContext, so this form depends on neither program's core.
#include <QDialog>
#include <string>
#include <vector>

#include "shared/CompanyList.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace qz::shared {

struct PickerContext {
    // Read.
    std::string RootFolder;          // the data root (RQ/, MAG/)
    std::string SystemFolderName;    // "SYSTEM"
    std::string ProgramTitle;
    bool CompanyPickAtStart = false;
    std::string CurrentYearText;     // the year folder is made below a chosen company (bookkeeping)
    std::string YearFolderSuffix;    // "" / ".MRQ"
    bool MakeYearFolder = true;      // the bookkeeping picker makes the year folder, the warehouse one does not
    // Read and written.
    int CompanyListFieldCount = 0;
    std::string CurrentCompanySymbol;
    std::string PreviousCompanySymbol;
    std::string OpenedCompanySymbol;
    std::string CompanyCaption;
    std::string CompanyDataPath;
    int PreparedYear = 0;
    // Written when the picker closes.
    bool DialogConfirmed = false;
};

// What differs between the programs' pickers.
struct PickerProfile {
    const CompanyListProfile* list;
    std::string shortNameCaption;    // "Nazwa skrócona" / "Varoror-Nazwa skrócona"
    std::string helpUrl;
};

// Creation steps without the form: the layout check (the field count is
// remembered in CompanyListFieldCount) and PreviousCompanySymbol.
void PickerCreate(const PickerProfile& p, PickerContext& c);
// Whether a company may be chosen: its FOLDER must be a plain folder name (else
// the message and false).
bool PickerCanChoose(const CompanyRow& row);
// The choice: symbol, caption, data path, the company's folders created when
// missing; a change of company resets PreparedYear and sets OpenedCompanySymbol.
void PickerChoose(const CompanyRow& row, PickerContext& c);

class CompanyPicker : public QDialog {
    Q_OBJECT
public:
    // The picker works on its own copy of the context (Context()); the programs
    // copy it back into their working context when it is created and closed.
    CompanyPicker(const PickerProfile& profile, PickerContext context, QWidget* parent = nullptr);
    const PickerContext& Context() const { return c_; }

    QGroupBox* LayFirmy = nullptr;       // "Lista obsługiwanych firm"
    QPushButton* LayFirmyButton0 = nullptr;  // help
    QLabel* GroupByBox = nullptr;        // grouping box, shown from 20 companies on
    QTableWidget* gvUzytkow = nullptr;
    QLabel* NavigatorInfo = nullptr;     // "[RecordIndex] z [RecordCount]"
    QPushButton* cxButton1 = nullptr;    // "&Wybierz"
    QPushButton* CancelBtn = nullptr;    // "&Anuluj " / "&Zakończ"
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;

    const std::vector<CompanyRow>& Rows() const { return rows_; }
    int FocusedRow() const;
    void FocusCompany(const std::string& folder);

public slots:
    void FormCreate();
    void FormShow();
    void FormClose(int result);
    void gvUzytkowDblClick();
    void gvUzytkowMouseWheelDown();
    void gvUzytkowMouseWheelUp();
    void dsUzytkowTDataChange();
    void LayFirmyButton0Click();
    void cxButton1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called when the picker closes, after the context was written (the
    // programs copy it back into their working context).
    virtual void Closed() {}

private:
    const PickerProfile& p_;
    PickerContext c_;
    std::vector<CompanyRow> rows_;
};

}  // namespace qz::shared
