#pragma once
// The run panel both programs' JPK forms share: it reads the hand-off file, shows
// the taxpayer, lets the operator choose the purpose number at "&Utwórz plik",
// warns before overwriting a file of the same name, runs the form's writer at
// "&Wykonaj" and shows its totals and check grid. While it is open the program's
// CurrentMonth is the month of DateFrom; closing or destroying it restores it.
//
// A form is this panel with a profile (the program's context, the kinds it
// writes, the totals groups and the purpose range) and a subclass that runs its
// writer and fills its totals: the bookkeeping program's JPK_VAT and JPK_KR, the
// warehouse's JPK_MAG.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "core/JpkFrame.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace qz::data {
class ClientDataSet;
}

namespace qz::core {

// Address of the outside page that verifies JPK files ("&Weryfikuj").
inline constexpr const char* JpkVerificationUrl = "https://e-mikrofirma.mf.gov.pl/jpk-client";

// The values of the program's working context the panel reads, and the month it sets.
struct JpkFormContext {
    int* currentMonth = nullptr;
    int jpkKind = 0;
    std::string paramFolderPath;
    std::string dateFrom, dateTo;
    std::string companySymbol;
    std::string nipDigits;
    std::string companyAddress;
};

// A totals group: its title and the captions of its two boxes, as the panel is built.
struct JpkTotalsGroup {
    const char* title;
    const char* firstCaption;
    const char* secondCaption;
};

struct JpkFormProfile {
    const char* objectName;
    const char* gridName;
    // The program's context, read afresh at each step.
    JpkFormContext (*context)();
    // 0: any kind JpkHeaderOf knows, the form's kind following JpkKind; otherwise
    // the one JpkKind value the form writes.
    int onlyKind = 0;
    JpkFormKind defaultKind = JpkFormKind::Vat;
    int purposeMinimum = 0;
    // Enter, or a character other than a digit, in the purpose box moves on to "&Wykonaj".
    bool purposeKeysMoveOn = false;
    // "&Utwórz plik" hides the totals of the previous run.
    bool newFileHidesTotals = false;
    // A run that wrote nothing leaves the focus in the check grid.
    bool failedRunFocusesGrid = false;
    std::vector<JpkTotalsGroup> totals;
};

class JpkRunForm : public QDialog {
    Q_OBJECT
public:
    ~JpkRunForm() override;

    // False when the hand-off file could not be read (reported; the form is not shown).
    bool Loaded() const { return loaded_; }
    // The form's kind, and whether the context's JpkKind is one the form writes.
    JpkFormKind Kind() const { return kind_; }
    bool KnownKind() const { return knownKind_; }
    const std::string& Timestamp() const { return timestamp_; }
    const std::string& JpkFileName() const { return fileName_; }
    qz::data::ClientDataSet& HandOff() { return *cdsDll_; }

    QGroupBox *LayDanePodatnika = nullptr, *LayUtworz = nullptr, *LayWykonaj = nullptr;
    QLabel *cxLabelNazwaPliku = nullptr, *LayOpisNrCelu = nullptr;
    QLabel *NipLabel = nullptr, *NazwaLabel = nullptr, *AdresLabel = nullptr;
    QSpinBox* cxLicznik = nullptr;
    QPushButton *UtworzBtn = nullptr, *WykonajBtn = nullptr, *CancelBtn = nullptr, *WeryfikBtn = nullptr;

public slots:
    void UtworzBtnClick();
    void WykonajBtnClick();
    void CancelBtnClick();
    void WeryfikBtnClick();

protected:
    JpkRunForm(const JpkFormProfile& profile, QWidget* parent);

    // Reads the hand-off file and fills the panel; the subclass calls it once its
    // check datasets and grid model are in place.
    void FormCreate();
    // The form's writer (with whatever it clears first); true when its files were written.
    virtual bool RunWriter(int purpose) = 0;
    // Shows the totals of the run just written.
    virtual void ShowTotals() = 0;
    // Makes the folder of the files when the writer expects it; false (reported) stops the run.
    virtual bool PrepareFolder(const std::string& folder);
    // Closes the check datasets when the form closes.
    virtual void CloseChecks() = 0;
    // After FormCreate has read the hand-off file and chosen the kind.
    virtual void KindChosen() {}

    // The hand-off field's text (name regardless of letter case; "" when missing).
    std::string HandOffText(std::string_view name) const;
    QGroupBox* TotalsBox(int group) const { return totalsBoxes_[static_cast<std::size_t>(group)]; }
    QLineEdit* TotalsEdit(int box) const { return totalsEdits_[static_cast<std::size_t>(box)]; }
    // Sets the caption shown beside a totals box.
    void SetTotalsCaption(int box, const char* caption);
    void SetTotalsVisible(bool visible);
    QTableView* Grid() const { return grid_; }
    JpkFormContext Context() const { return profile_.context(); }

    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<qz::data::ClientDataSet> cdsDll_;
    JpkFormKind kind_;

private:
    void BuildWidgets();
    void RestoreMonth();

    const JpkFormProfile& profile_;
    std::vector<QGroupBox*> totalsBoxes_;
    std::vector<QLineEdit*> totalsEdits_;
    QTableView* grid_ = nullptr;
    bool knownKind_ = false;
    bool loaded_ = false;
    std::string timestamp_;
    std::string fileName_;
    int savedMonth_ = 0;
    bool monthRestored_ = true;  // until FormCreate sets the month
};

}  // namespace qz::core
