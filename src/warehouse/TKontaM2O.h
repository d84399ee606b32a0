#pragma once
// The goods catalogue TKontaM2O of the open warehouse year (cdsKontaM over
// Kontab.db): new goods with a cleaned symbol, editing of name, unit, VAT code,
// goods/service group and PKWiU, deleting goods without stock movement, the
// stock tabs and the search. Mode 0 (CatalogueOpenMode) browses and edits;
// mode 1 chooses the goods of a document line and hands it back in
// SelectedAccountSymbol with DialogConfirmed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QRect>

#include "platform/ui/BoundEdit.h"
#include "platform/ui/InputRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QHBoxLayout;
class QTabBar;
class QTableView;
class QWidget;

namespace qz::data {
class DataSetModel;
}
namespace qz::shared {
class PhraseList;
}

namespace qz::warehouse {

// --- Rules ---------------------------------------------------------------------

// A typed symbol as the catalogue keeps it: upper case, Polish letters folded to
// their base letters, everything but "-", 0-9 and A-Z dropped.
std::string CleanGoodsSymbol(std::string_view typed);
// The key filter of the new-goods dialog: digits and letters (upper-cased)
// pass; any other key is refused.
qz::ui::CharRule GoodsSymbolKeyRule();
// The VAT list of a year and the item a stored code selects (-1: none).
std::vector<std::string> GoodsVatItems(int year);
int GoodsVatItemOfCode(std::string_view code, int year);
// The group label: "Grupa: 1-TOWAR   ", "Grupa: 2-USŁUGA " or "Grupa: Brak kodu".
std::string GoodsGroupLabel(std::string_view code);
// The cost-percent label: the percent fixed, width 5, 2 decimals, then " [%]".
std::string CostPercentLabel(double percent);
// The name with its last word (the one being typed) replaced by a phrase and a
// blank, cut to `maxLength` characters.
std::string NameWithPhrase(std::string_view name, std::string_view phrase, int maxLength = 80);
// The list draws a price or a stock value of 0.00005 or less in red.
bool IsGoodsValueRed(double value);

class TKontaM2O : public QDialog {
    Q_OBJECT
public:
    explicit TKontaM2O(QWidget* parent = nullptr);
    ~TKontaM2O() override;

    enum Tab { AllTab = 0, StockTab = 1, NoStockTab = 2 };

    QTabBar* Grupa = nullptr;
    QLineEdit* Szukaj = nullptr;
    QTableView* Lista = nullptr;
    QPushButton *Wybor = nullptr, *Nowe = nullptr, *Edytuj = nullptr, *Kasuj = nullptr, *Zapisz = nullptr,
                *ZamknijKonta = nullptr;
    QPushButton* Pomoc = nullptr;  // the catalogue's help page (F1 too)
    // Beyond the list (the main window's catalogue only): stock commands, printouts
    // and export, and the backstage with the goods' lines, the analysis and the import.
    QPushButton *Aktualizuj = nullptr, *Obroty = nullptr, *Drukuj = nullptr, *InneFunkcje = nullptr;
    QWidget* DanePanel = nullptr;
    QGroupBox* DaneGrupa = nullptr;  // the data group around DanePanel; a click on its caption edits
    QCheckBox* PokazOknoDanych = nullptr;  // "&Pokaż okno danych "
    QLineEdit *Nazwa = nullptr, *NazwaCd = nullptr, *Jm = nullptr, *Pkwiu = nullptr;
    QComboBox *GrTowUsl = nullptr, *Vat = nullptr;
    QLabel *GrupaLabel = nullptr, *KosztLabel = nullptr;
    // The phrases proposed while the name is typed, and the button that adds the name.
    QListWidget* Podpowiedzi = nullptr;
    QPushButton* DodajNazwe = nullptr;

    bool Editing() const { return editing_; }
    // The symbol of the goods the open edit belongs to ("" when none is edited).
    const std::string& EditedSymbol() const { return edit_.Key(); }

public slots:
    void WyborClick();   // mode 1 chooses, mode 0 edits
    bool NoweClick();    // true when goods were added
    void EdytujClick();
    void ZapiszClick();
    bool KasujClick();   // true when deleted
    void ZamknijClick();
    void SetTab(int tab);
    void SearchChanged(const QString& text);
    // The name editor: the phrases that contain the word being typed.
    void NazwaChanged(const QString& text);
    void PhraseChosen();
    void PhraseListClosed();
    void DodajNazweClick();

protected:
    void done(int result) override;
    // Enter chooses (mode 1) or edits, Ins and the keypad "+" add, Del deletes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildExtraCommands(QHBoxLayout* bar);
    QRect DataGroupCaptionRect() const;
    void EndEditing();
    // Writes the editors into the edited goods and stores it; false when the
    // store refused (said why) and the edit stays open.
    bool StoreEdit();
    // The current goods shown in the editors while none is edited.
    void ShowCurrentGoods();
    bool FieldKey(QWidget* field, QKeyEvent* key);
    bool SearchEvent(QEvent* event);
    void ApplyFilter();
    void SyncCursorToGrid();
    void SyncGridToCursor();
    bool PositionOn(const std::string& symbol);

    qz::data::DataSetModel* model_ = nullptr;
    int tab_ = AllTab;
    std::string search_;
    bool editing_ = false;
    qz::ui::BoundEdit edit_;
    std::string vatAtStart_, nameAtStart_;
    std::unique_ptr<qz::shared::PhraseList> phrases_;
};

// The catalogue's own help page, and opening it in the browser.
std::string GoodsCatalogueHelpAddress();
void OpenGoodsCatalogueHelp();

// The goods command of the main window (mode 0).
void RunGoodsCatalogue(QWidget* parent = nullptr);

}  // namespace qz::warehouse
