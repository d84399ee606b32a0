#pragma once
// The settings form TOUstawaH of the open company year: VAT rates, the CIT /
// PIT-5L rate, the tax scale and the register numbering; the journals and the
// description words (the pages shared with the warehouse); the account types;
// and the account mask of each account class. Fields are written to their
// tables as they change; closing hands the rates and the numbering back to the
// working context.
//
// The data rules are the plain functions below, which the form and the tests call.
#include <map>
#include <string>

#include <QDialog>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace qz::core {
struct WorkingContext;
}

namespace qz::shared {
class JournalPage;
class WordPage;
}

namespace qz::companies {

// --- Rules -------------------------------------------------------------------------------

// The tables the form works on.
struct SettingsTables {
    qz::db::Table params;      // Paramqz.db of the year folder
    qz::db::Table scale;       // Skalapodqz.db of the parameter folder
    qz::db::Table journals;    // Dzienniqz.db
    qz::db::Table words;       // Dopisz.db
    qz::db::Table types;       // Konta_typ.db of the system folder (may stay closed)
    qz::db::Table masks;       // Konta_maski.db of the system folder (may stay closed)
    qz::db::Table maskGroups;  // Konta_maski_gr.db of the year folder (may stay closed)
};

// FormCreate's data steps: opens the tables and stands on the year's rows. A
// year without its scale row or its parameter row gets one (after the
// message), so that no edit lands on another year's row. The parameter row has
// its zero rates repaired and STCIT 19 when it is 0. Throws when the
// parameters, the journals or the words cannot be opened.
void OpenSettings(SettingsTables& t, const qz::core::WorkingContext& c);
// FormClose's data steps: the parameter row keeps the year in ROK; CitRate,
// LinearTaxRate (PIT-5L) and MonthlyRegisterNumbering take its values; the
// tables are closed.
void CloseSettings(SettingsTables& t, qz::core::WorkingContext& c);

// A rate or scale value typed into its field, read as an amount is typed. Refused
// with a message, nothing written: a text that is not a number, or a value out of
// the limits of shared/SettingsLimits.h (a VAT rate outside 0..99, a rate of the
// scale outside 0..100, the CIT rate below 0, a scale amount below 0 or beyond
// the amount limit, more than 2 decimals). Otherwise the row is posted.
// True when written.
bool SetNumberField(qz::db::Table& t, const std::string& field, const std::string& text);
// Leaving STCIT: a rate above 99 becomes 19.
void CitRateLeft(qz::db::Table& params);
// Leaving PROG1 in 2008..2019: PROG1 85528, PROG2 999999 and the yearly
// reduction 556.02 when it is 0.
void FirstThresholdLeft(qz::db::Table& scale, int year);

// The second scale row's text, and whether the third row shows, by year.
struct ScaleRowLayout {
    std::string secondRowText;
    bool thirdRowShown = true;
};
ScaleRowLayout ScaleRowFor(int year);

// The first document of the register working copy whose TRANSR is the journal ("" when none).
std::string JournalUsedBy(qz::data::ClientDataSet& reg, int journal);

// Whether the current account class's mask may be changed (not class 2).
bool MaskChangeAllowed(const qz::db::Table& maskGroups);
// The current class takes the mask number and its mask text.
void SetClassMask(qz::db::Table& maskGroups, int maskNumber);

// --- Form --------------------------------------------------------------------------------

class TOUstawaH : public QDialog {
    Q_OBJECT
public:
    // `reg`: the register's working copy, read to tell whether a journal is in use.
    TOUstawaH(qz::data::ClientDataSet* reg, QWidget* parent = nullptr);
    ~TOUstawaH() override;

    QTabWidget* GrupaZakladek = nullptr;
    std::map<std::string, QLineEdit*> edits;  // by field name: STVAT22 ... ULGAPOD12X
    QLabel* secondRowText = nullptr;
    QWidget* thirdRow = nullptr;
    QRadioButton *nrRejMc0 = nullptr, *nrRejMc1 = nullptr;
    qz::shared::JournalPage* journalPage = nullptr;
    qz::shared::WordPage* wordPage = nullptr;
    QTableWidget* gvTypyKont = nullptr;
    QTableWidget* gvMaskiKont = nullptr;
    QComboBox* cxDBLookupComboBox1 = nullptr;
    QLabel* maskLabel = nullptr;
    QPushButton *HelpBtn = nullptr, *ZakonczBtn = nullptr;

    SettingsTables& Tables() { return t_; }

public slots:
    void FormShow();
    void GrupaZakladekTabChanged(int tab);
    void HelpBtnClick();
    void cxESTCITExit();
    void cxEDo1Exit();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* e) override;
    // The fixed Up chain of the rate and scale fields, the keys of the mask
    // grid and of the mask lookup.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    QWidget* BuildFirstTab();
    QWidget* BuildTypesTab();
    QWidget* BuildMasksTab();
    void ShowValues();
    void ShowMasks();
    void FieldLeft(const std::string& field);
    void MaskRowChanged();
    bool RateFieldKey(QLineEdit* edit, QKeyEvent* key);
    bool MaskLookupKey(QKeyEvent* key);
    void GoToMaskLookup();

    SettingsTables t_;
    qz::data::ClientDataSet* reg_;
    bool closed_ = false;
    std::string refusedField_;  // the field whose refused text waits to be corrected
};

}  // namespace qz::companies
