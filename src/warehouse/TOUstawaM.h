#pragma once
// The warehouse settings window TOUstawaM of the open year: VAT rates, the
// supply-cost percentage, printout copies, net or gross prices and the register
// numbering (the year's row of Param.db); the journals and description words
// (the pages shared with the bookkeeping program). Fields are written as they
// are left; closing hands the values to the working context.
#include <map>
#include <vector>
#include <string>

#include <QDialog>

#include "platform/db/Table.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qz::shared {
class JournalPage;
class WordPage;
}  // namespace qz::shared

namespace qz::warehouse {

struct WarehouseSettingsTables {
    qz::db::Table params;    // Param.db of the year folder
    qz::db::Table journals;  // Dziennik.db
    qz::db::Table words;     // Dopisz.db
};

// Opens the tables and stands on the year's row of Param.db, with its zero
// rates repaired (STVAT00 and STVATZW 0). No row: "Brak danych w zb. Param.db"
// and nothing repaired. Throws when a table cannot be opened.
void OpenWarehouseSettings(WarehouseSettingsTables& t);
// A field left with `text`, read as an amount is typed: a rate (STVAT22..STVAT03)
// must be a number from 0 to 99 of at most 2 decimals, PROCKOSZT a number below
// the amount limit, Kopie a whole number from 0 up; anything else is refused with
// a message and the stored value kept. True when stored (or unchanged).
bool StoreSettingsField(WarehouseSettingsTables& t, const std::string& field, const std::string& text);
// A choice written at once: BrutNeto (0/1) or NrRejMc ("0"/"1").
void StoreSettingsChoice(WarehouseSettingsTables& t, const std::string& field, const std::string& value);
// The row keeps the year; PrintCopies, PricesGross, CostPercent, BasicVatRate
// and MonthlyRegisterNumbering take its values; the tables are closed.
void CloseWarehouseSettings(WarehouseSettingsTables& t);

// The journal a warehouse document uses: the first header whose TRANSR is it.
std::string WarehouseJournalUsedBy(int journal);

class TOUstawaM : public QDialog {
    Q_OBJECT
public:
    explicit TOUstawaM(QWidget* parent = nullptr);
    ~TOUstawaM() override;

    QTabWidget* GrupaZakladek = nullptr;
    std::map<std::string, QLineEdit*> edits;
    QComboBox *BrutNeto = nullptr, *NrRejMc = nullptr;
    qz::shared::JournalPage* journalPage = nullptr;
    qz::shared::WordPage* wordPage = nullptr;
    QPushButton* Zamknij = nullptr;
    WarehouseSettingsTables& Tables() { return t_; }

    void FieldLeft(const std::string& field);

    // The editable number fields in their order (basic rate .. copies).
    std::vector<QLineEdit*> NumberFields() const { return order_; }

protected:
    void done(int result) override;
    // In the number fields Enter and Down (without Alt) go to the next field, Up
    // to the previous one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValues();
    std::vector<QLineEdit*> order_;
    WarehouseSettingsTables t_;
    bool closed_ = false;
    std::string refusedField_;  // the field whose refused text waits to be corrected
};

// The "Ustaw&ienia < F8 >" command: the settings window, modally.
void RunWarehouseSettings(QWidget* parent = nullptr);

}  // namespace qz::warehouse
