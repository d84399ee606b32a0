// The document form's lines: adding and deleting, the goods field with its list
// and the goods catalogue, the price with the stock-layer grid, the
// quantity with its stock and decimals checks, the line note, the grid and the
// status bar.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/StoreRule.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/FieldEntry.h"
#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/TODowMag.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

void PostLine(ClientDataSet& l) {
    if (l.State() != qz::data::DataSetState::Browse) l.Post();
}
void EditLine(ClientDataSet& l) {
    if (l.State() == qz::data::DataSetState::Browse) l.Edit();
}

// The goods row of a symbol (letter case ignored) on a cursor of its own.
std::unique_ptr<ClientDataSet> GoodsCursor() {
    auto g = AppDataModule().cdsKontaM.CloneCursor();
    g->SetMasterSource(nullptr, "");
    g->SetFiltered(false);
    return g;
}

// A guard against an exit handler running inside another (a message box or a
// modal form moves the focus while a handler runs).
struct Reentry {
    explicit Reentry(bool& flag) : flag_(flag), busy_(flag) { flag_ = true; }
    ~Reentry() {
        if (!busy_) flag_ = false;
    }
    bool Busy() const { return busy_; }
    bool& flag_;
    bool busy_;
};

// A quantity fits its field with its 4 decimals in 15 digits.
constexpr double kQuantityLimit = 1e11;

// The line's value, quantity times price, is an amount: below 10^13 zł.
std::string LineValueBeyondLimitText(double quantity, double price) {
    return "Wartość pozycji (ILOŚĆ × CENA) : " + qz::os::FormatAmount(quantity, 4) + " × " +
           qz::os::FormatAmount(price) + " jest zbyt duża.\r" +
           "Wartość pozycji musi być mniejsza niż 10 000 000 000 000,00 zł (najwyżej 9 999 999 999 999,99 zł).";
}
}  // namespace

// --- The line in hand -----------------------------------------------------------------------

long long TODowMag::CurrentLineId() const {
    const ClientDataSet& l = Lines();
    return l.Active() && !l.IsEmpty() ? l.FieldByName("IDNOTY").AsInteger() : -1;
}

bool TODowMag::LineEditorFocused() const {
    const QWidget* at = focusWidget();
    return at && (at == CBWinien || at == cxEKWOTA || at == cxDBIlosc || at == edtSlowka2) && at->hasFocus();
}

bool TODowMag::LineEditorKeepsKeyboard() const {
    const QWidget* at = focusWidget();
    return at && (at == CBWinien || at == cxEKWOTA || at == cxDBIlosc || at == edtSlowka2);
}

void TODowMag::MarkLineInGrid() {
    ClientDataSet& l = Lines();
    if (!l.Active() || l.IsEmpty() || !linesModel_ || l.RecNo() < 1) return;
    const int col = std::max(1, GridNoty->currentIndex().column());
    gridFollowsLine_ = true;
    GridNoty->setCurrentIndex(linesModel_->index(l.RecNo() - 1, col));
    gridFollowsLine_ = false;
}

bool TODowMag::AtBoundLine() {
    ClientDataSet& l = Lines();
    if (boundLine_ < 0 || !l.Active() || l.IsEmpty() || CurrentLineId() == boundLine_) return true;
    // The editors never write into a line they were not filled from.
    PostLine(l);
    const int at = l.RecNo();
    for (l.First(); !l.Eof(); l.Next())
        if (l.FieldByName("IDNOTY").AsInteger() == boundLine_) return true;
    l.SetRecNo(at);
    return false;
}

void TODowMag::LineFromGrid() {
    if (gridFollowsLine_) return;
    // An editor keeping the keyboard (its exit refused what it holds, or the
    // operator is typing there) keeps its line: the grid goes back to it.
    if (LineEditorFocused()) {
        ShowLineInEditors();
        return;
    }
    ClientDataSet& l = Lines();
    const int row = GridNoty->currentIndex().row();
    if (row >= 0 && row < l.RecordCount() && l.RecNo() != row + 1) {
        PostLine(l);
        l.SetRecNo(row + 1);
    }
    ShowLineInEditors();
}

void TODowMag::ShowLineInEditors(bool all) {
    ClientDataSet& l = Lines();
    const bool any = l.Active() && !l.IsEmpty();
    // Another line in hand is shown in every editor: no typed text stays over it.
    const long long id = CurrentLineId();
    if (id != boundLine_) all = true;
    boundLine_ = id;
    auto show = [all](QLineEdit* e, const QString& text) {
        if (all || !e->hasFocus()) e->setText(text);
    };
    auto f = [&](const char* n) { return any ? l.FieldByName(n).AsString() : std::string(); };
    cxDBEditLP->setText(any ? QString::number(l.FieldByName("LP").AsInteger()) : QString());
    show(CBWinien, Q(f("SYMBTOW")));
    show(cxEKWOTA, any ? Q(qz::os::FormatAmount(l.FieldByName("CENA").AsFloat())) : QString());
    show(cxDBIlosc, any ? Q(qz::os::FormatAmount(l.FieldByName("ILOSC").AsFloat(), 4)) : QString());
    cxNetto->setText(any ? Q(qz::os::FormatAmount(l.FieldByName("CNETTO").AsFloat())) : QString());
    cxVat->setText(any ? Q(qz::os::FormatAmount(l.FieldByName("CVAT").AsFloat())) : QString());
    cxBrutto->setText(any ? Q(qz::os::FormatAmount(l.FieldByName("CBRUTTO").AsFloat())) : QString());
    cxDBDopisek->setText(Q(f("OPIS")));
    // The note editor shows the line's note as it does when it is shown.
    if (Editable()) {
        const std::string note = f("OPIS");
        show(edtSlowka2, Q(note.empty() ? S(edtSlowka->text()) : note));
    }
    // The status bar: LP, VAT code, unit and the goods' name.
    std::string name;
    if (any) {
        auto g = GoodsCursor();
        if (!f("SYMBTOW").empty() && g->Locate("SYMBOL", {Value(f("SYMBTOW"))}, {true, false}))
            name = g->FieldByName("NAZWA").AsString() + " " + g->FieldByName("NAZWA_CD").AsString();
    }
    StatusPanels[1]->setText(cxDBEditLP->text());
    StatusPanels[3]->setText(Q(f("OPISVAT")));
    StatusPanels[4]->setText(Q(f("JM")));
    StatusPanels[5]->setText(Q(name));
    // The grid marks the line the editors show (the view is told, so it draws
    // the mark and scrolls to it); its own move does not move the line again.
    if (any && GridNoty->currentIndex().row() != l.RecNo() - 1) MarkLineInGrid();
}

// --- Adding and deleting ----------------------------------------------------------------------

void TODowMag::AddLine() {
    if (!NowyRekBtn->isEnabled() || !Editable()) return;
    // The line being typed is finished first, through the exit of the editor
    // that has the keyboard (Ins in the note editor): a refusal adds nothing.
    if (LineEditorFocused() && !LeaveField(focusWidget())) return;
    WarehouseContext& c = Mag();
    ClientDataSet& l = Lines();
    PostLine(l);
    if (l.IsEmpty()) LabEdycja->setEnabled(true);
    if (!l.IsEmpty()) {
        l.Last();
        if (l.FieldByName("SYMBTOW").AsString().empty()) {
            ShowLineInEditors();
            CBWinien->setFocus();
            return;
        }
        LineNoteText = l.FieldByName("OPIS").AsString();
    } else {
        LineNoteText.clear();
    }
    ++c.EntryLineCounter;
    ++c.LastEntryId;
    l.Append();
    l.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
    l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
    l.FieldByName("DATA").SetAsString(c.DocumentDate);
    l.FieldByName("LP").SetAsInteger(c.EntryLineCounter);
    l.FieldByName("SYMBTOW").SetAsString("");
    l.FieldByName("ILOSC").SetAsFloat(1);
    l.FieldByName("CENA").SetAsFloat(0);
    l.FieldByName("STVAT").SetAsFloat(rate22_);
    l.FieldByName("OPISVAT").SetAsString(S(QString::number(rate22_)));
    l.FieldByName("SYMBVAT").SetAsString("A");
    l.FieldByName("OPIS").SetAsString(LineNoteText);
    l.FieldByName("JM").SetAsString("");
    l.FieldByName("NAZWA").SetAsString("");
    l.FieldByName("PKWIU").SetAsString("");
    l.FieldByName("ILNAOPK").SetAsFloat(1);
    l.Post();
    l.Last();
    CBWinien->clear();
    ShowLineInEditors();
    CBWinien->setFocus();
}

void TODowMag::DeleteLine() {
    if (!Editable()) return;
    WarehouseContext& c = Mag();
    ClientDataSet& l = Lines();
    PostLine(l);
    if (l.IsEmpty()) {
        LabEdycja->setEnabled(false);
        ZapisDow->setFocus();
        return;
    }
    if (qz::core::AskInformation(
            "Informacja !",
            "Kasujesz rekord: \r- Po zapisaniu dowodu, sprawdź kolejne zapisy LP od nr 1.\r- Jeżeli LP zapisu NIE są "
            "uporządkowane, ponownie odksięguj i wczytaj\r  aby program zaktualizował liczbę porządkową.")) {
        // What the editors hold for the line is thrown away with it, before the
        // focus or the line in hand moves: they show the line as stored.
        if (l.State() != qz::data::DataSetState::Browse) l.Cancel();
        ShowLineInEditors(true);
        refusedField_ = nullptr;
        const int lp = static_cast<int>(l.FieldByName("LP").AsInteger());
        // A receipt line that issues already took from stays.
        if (const auto shortage = LineChangeShortage(static_cast<int>(l.FieldByName("IDNOTY").AsInteger()), 0, 0, true)) {
            ShowLayerShortage(*shortage);
            GridNoty->setFocus();
            return;
        }
        // A deleted line's layer serves the other lines again.
        FreeLayerOf(layers_, lp);
        if (l.RecordCount() < 2) {
            l.Edit();
            l.FieldByName("LP").SetAsInteger(1);
            l.FieldByName("SYMBTOW").SetAsString("");
            l.FieldByName("ILOSC").SetAsFloat(1);
            l.FieldByName("CENA").SetAsFloat(0);
            l.FieldByName("STVAT").SetAsFloat(rate22_);
            l.FieldByName("OPISVAT").SetAsString(S(QString::number(rate22_)));
            l.FieldByName("SYMBVAT").SetAsString("A");
            for (const char* f : {"OPIS", "JM", "NAZWA", "PKWIU"}) l.FieldByName(f).SetAsString("");
            l.FieldByName("ILNAOPK").SetAsFloat(1);
            l.Post();
        } else {
            // The deletion stays pending: it is stored with the document's save.
            l.Delete();
            --DocumentLineCount;
            if (lp == c.EntryLineCounter) --c.EntryLineCounter;
            if (l.IsEmpty()) {
                LabEdycja->setEnabled(false);
                NowyRekBtn->setEnabled(false);
            }
        }
    } else if (qz::ui::LeavingToDiscard(cxEKWOTA)) {
        // Nothing is thrown away: the keyboard stays in the editor it was in,
        // with what it holds (a click gives it back to that editor).
        return;
    }
    RefreshTotals();
    ShowLineInEditors(true);
    GridNoty->setFocus();
}

// --- Goods ---------------------------------------------------------------------------------------

void TODowMag::CBWinienEnter() {
    KeyDownSeen = false;
    ShowLayerGrid(false);
    Mag().GoodsSearchText = S(CBWinien->text());
    if (cdsSymbolWN_) cdsSymbolWN_->Locate("SYMBOL", {Value(Mag().GoodsSearchText)}, {true, true});
    CBWinien->deselect();
    CBWinien->setCursorPosition(CBWinien->text().size());
    if (!edtSlowka2->isVisible()) ShowLineNoteEditor();
}

void TODowMag::FilterGoodsList() {
    if (!cdsSymbolWN_) return;
    goodsTyped_ = GoodsSymbolOf(S(CBWinien->text().left(CBWinien->cursorPosition())));
    cdsSymbolWN_->SetFiltered(!goodsTyped_.empty());
    cdsSymbolWN_->RefreshView();
    if (cdsSymbolWN_->Filtered() && cdsSymbolWN_->RecordCount() > 0) {
        gvKonta->setMinimumWidth(560);
        PlaceBelow(gvKonta, CBWinien, 180);
        gvKonta->setCurrentIndex(goodsModel_->index(0, 0));
        listMarks_.Forget(gvKonta);
    } else {
        gvKonta->setVisible(false);
    }
}

void TODowMag::CBWinienExit() {
    if (closing_ || !Editable()) return;
    Reentry guard(inExit_);
    if (guard.Busy()) return;
    gvKonta->setVisible(false);
    if (!AtBoundLine()) return;
    if (cdsSymbolWN_) {
        goodsTyped_.clear();
        cdsSymbolWN_->SetFiltered(false);
    }
    AcceptGoods();
}

void TODowMag::AcceptGoods() {
    WarehouseContext& c = Mag();
    ClientDataSet& l = Lines();
    const int g = c.DocumentGroupCode;
    c.SelectedAccountSymbol = GoodsSymbolOf(S(CBWinien->text()));
    auto finish = [&] {
        KeyDownSeen = false;
        LineQuantityLimit = l.IsEmpty() ? 0 : l.FieldByName("ILOSC").AsFloat();
        ShowLineInEditors();
    };
    if (c.SelectedAccountSymbol.empty() || l.IsEmpty()) return finish();
    auto goods = GoodsCursor();
    bool found = goods->Locate("SYMBOL", {Value(c.SelectedAccountSymbol)}, {true, false});
    const std::string typed = c.SelectedAccountSymbol;
    if (!found && g == 10) {
        EditLine(l);
        l.FieldByName("SYMBTOW").SetAsString("");
        l.Post();
        qz::core::ShowInformation("Uwaga !", "Brak konta o symbolu : " + typed + "  " + "\r" +
                                                 "Nowe konta można wprowadzać tylko z dokumentów grup 20 i 0. ");
    } else if (!found) {
        // Goods not in the catalogue: chosen or created there.
        c.CatalogueOpenMode = 1;
        c.DataEventsEnabled = false;
        c.GoodsSearchText = typed;
        {
            TKontaM2O catalogue(this);
            qz::ui::Dialogs().RunModal(catalogue);
        }
        c.CatalogueOpenMode = 0;
        c.DataEventsEnabled = true;
        activateWindow();
        CBWinien->setText(Q(c.SelectedAccountSymbol));
        goods = GoodsCursor();
        found = goods->Locate("SYMBOL", {Value(c.SelectedAccountSymbol)}, {true, false});
    }
    if (found) {
        const std::string was = l.FieldByName("SYMBTOW").AsString();
        c.SelectedAccountSymbol = goods->FieldByName("SYMBOL").AsString();
        c.LinePrice = l.FieldByName("CENA").AsFloat();
        // The goods' last price enters the line rounded to the grosz, as a typed one.
        if (g != 10 && std::abs(c.LinePrice) < 0.001)
            c.LinePrice = qz::core::RoundAmount(-2, goods->FieldByName("CENA").AsFloat());
        // A receipt line moved to other goods leaves its layer: the layer may
        // not go below what issues took from it. (An issue line's new layer is
        // judged by its price and quantity.)
        if (g != 10 && !was.empty() && qz::os::UpperCase(was) != qz::os::UpperCase(c.SelectedAccountSymbol)) {
            if (const auto shortage =
                    LineChangeShortage(static_cast<int>(l.FieldByName("IDNOTY").AsInteger()), c.LinePrice,
                                       l.FieldByName("ILOSC").AsFloat(), false, c.SelectedAccountSymbol)) {
                c.SelectedAccountSymbol = was;
                CBWinien->setText(Q(was));
                KeepFocus(CBWinien);
                ShowLayerShortage(*shortage);
                return finish();
            }
        }
        CBWinien->setText(Q(c.SelectedAccountSymbol));
        const std::string code = goods->FieldByName("VAT").AsString();
        const VatCodeRate rate = RateForCode(code, c.CurrentYear, OpenYearVatRates());
        if (!rate.known) ShowWarning("Uwaga !", kMissingVatRateText);
        c.LineVatRate = rate.rate;
        EditLine(l);
        l.FieldByName("DATA").SetAsString(c.DocumentDate);
        l.FieldByName("SYMBTOW").SetAsString(c.SelectedAccountSymbol);
        l.FieldByName("CENA").SetAsFloat(c.LinePrice);
        l.FieldByName("STVAT").SetAsFloat(c.LineVatRate);
        l.FieldByName("JM").SetAsString(goods->FieldByName("JM").AsString());
        l.FieldByName("SYMBVAT").SetAsString(rate.letter);
        l.FieldByName("OPISVAT").SetAsString(code);
        l.FieldByName("NAZWA").SetAsString(goods->FieldByName("NAZWA").AsString() +
                                           goods->FieldByName("NAZWA_CD").AsString());
        l.FieldByName("PKWIU").SetAsString(goods->FieldByName("PKWIU").AsString());
        l.Post();
        cxEKWOTA->setText(Q(qz::os::FormatAmount(c.LinePrice)));
        // The price is typed over once the focus has settled (a modal catalogue may have taken it).
        QTimer::singleShot(0, this, [this] {
            if (cxEKWOTA->hasFocus()) cxEKWOTA->selectAll();
        });
    } else {
        CBWinien->setFocus();
        ShowWarning("UWAGA !", std::string("Brak towaru o symbolu : ") + "\r" + typed);
        if (g == 10) CBWinien->clear();
    }
    finish();
}

// --- Price and layers ----------------------------------------------------------------------------

// The box about a missing goods symbol comes up while the focus is moving
// between the line fields, and when it closes the window system leaves no
// window active, so the keys go nowhere. The form takes the activation back
// and the goods field the keys.
void TODowMag::BackToGoodsAfterMessage() {
    if (!isVisible()) return;
    activateWindow();
    KeepFocus(CBWinien);
}

void TODowMag::cxEKWOTAEnter() {
    WarehouseContext& c = Mag();
    ClientDataSet& l = Lines();
    if (l.IsEmpty() || l.FieldByName("SYMBTOW").AsString().empty()) {
        KeepFocus(CBWinien);
        return;
    }
    cxEKWOTA->selectAll();
    if (c.DocumentGroupCode == 10) {
        c.SelectedAccountSymbol = l.FieldByName("SYMBTOW").AsString();
        shownLayers_ = LayersWithStock(layers_, c.SelectedAccountSymbol);
        if (!shownLayers_.empty()) {
            if (l.FieldByName("CENA").AsFloat() == 0) {
                // A new line takes the price of the first layer that still holds
                // something for it (the document's other lines counted, checked
                // as a typed price is) and a quantity of 1, cut to what it holds.
                // A layer another line of the document holds is passed over: one
                // issue never takes a layer in two lines, so the quantity field
                // would refuse it.
                const int id = static_cast<int>(l.FieldByName("IDNOTY").AsInteger());
                const int lp = static_cast<int>(l.FieldByName("LP").AsInteger());
                const LayerLines lines = CollectLayerLines(c.CurrentDocumentNumber);
                // The lines holding a layer are gathered: with no layer left for
                // this line they are named.
                std::vector<int> holders;
                const auto heldByOther = [&](const LayerState* s) {
                    bool held = false;
                    if (s->holderLp >= 1 && s->holderLp != lp) {
                        holders.push_back(s->holderLp);
                        held = true;
                    }
                    const std::string folded = qz::os::UpperCase(s->symbol);
                    for (const LayerLine& o : lines.own)
                        if (o.id != id && o.group == 10 && o.quantity > 0.00005 &&
                            PriceInGrosze(o.price) == PriceInGrosze(s->price) && qz::os::UpperCase(o.symbol) == folded) {
                            holders.push_back(o.lp);
                            held = true;
                        }
                    return held;
                };
                std::optional<LayerShortage> first;
                const LayerState* proposed = nullptr;
                double quantity = 1;
                for (const LayerState* s : shownLayers_) {
                    const auto shortage = LineChangeShortage(lines, id, s->price, 1, false);
                    if (!heldByOther(s) && (!shortage || (!shortage->receipt && shortage->available > 0.00005))) {
                        proposed = s;
                        if (shortage) quantity = shortage->available;
                        break;
                    }
                    if (!first) first = shortage;
                }
                std::sort(holders.begin(), holders.end());
                holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
                if (proposed) {
                    const double price = qz::core::RoundAmount(-2, proposed->price);
                    EditLine(l);
                    l.FieldByName("CENA").SetAsFloat(price);
                    l.FieldByName("ILOSC").SetAsFloat(quantity);
                    l.Post();
                    cxEKWOTA->setText(Q(qz::os::FormatAmount(price)));
                    cxDBIlosc->setText(Q(qz::os::FormatAmount(quantity, 4)));
                    ShowLineInEditors();
                    cxEKWOTA->selectAll();
                } else if (!holders.empty()) {
                    // Every layer of the goods is another line's: said once (the
                    // keyboard coming back from the box is no new entry), and the
                    // operator goes on as they choose.
                    std::string named;
                    for (int h : holders) named += (named.empty() ? "" : ", ") + std::to_string(h);
                    ShowWarning("Uwaga !", "Symbol towaru : " + c.SelectedAccountSymbol +
                                               " o wybranej cenie został już wprowadzony w poz.LP= " + named + "\r" +
                                               "Nie można wprowadzać symbolu o identycznej cenie w kilku pozycjach.");
                } else if (first) {
                    ShowLayerShortage(*first);
                }
            }
            ShowLayerGrid(true);
        } else {
            ShowLayerGrid(false);
        }
    } else {
        ShowLayerGrid(false);
    }
    if (!edtSlowka2->isVisible()) ShowLineNoteEditor();
}

void TODowMag::FillLayerGrid() {
    DBGridCeny->setRowCount(0);
    for (const LayerState* s : shownLayers_) {
        const int r = DBGridCeny->rowCount();
        DBGridCeny->insertRow(r);
        const QString cells[] = {Q(qz::os::FormatAmount(s->price)), Q(s->date),
                                 Q(qz::os::FormatAmount(s->available, 4)),
                                 Q(qz::os::FormatAmount(s->reserved, 4)),
                                 s->holderLp >= 1 ? QString::number(s->holderLp) : QString(),
                                 Q(qz::os::FormatAmount(s->Left(), 4))};
        for (int i = 0; i < 6; ++i) DBGridCeny->setItem(r, i, new QTableWidgetItem(cells[i]));
    }
    DBGridCeny->resizeColumnsToContents();
}

void TODowMag::ShowLayerGrid(bool show) {
    if (!show) {
        DBGridCeny->setVisible(false);
        return;
    }
    FillLayerGrid();
    // Wide enough for every column: the stock left is the last one.
    DBGridCeny->setMinimumWidth(
        std::max(520, DBGridCeny->horizontalHeader()->length() + 2 * DBGridCeny->frameWidth()));
    PlaceBelow(DBGridCeny, cxEKWOTA, 140);
}

bool TODowMag::Judged(QLineEdit* field, bool taken) {
    if (!taken) refusedField_ = field;
    else if (refusedField_ == field) refusedField_ = nullptr;
    return taken;
}

bool TODowMag::cxEKWOTAExit() { return Judged(cxEKWOTA, TakePrice()); }

bool TODowMag::cxDBIloscExit() { return Judged(cxDBIlosc, TakeQuantity()); }

bool TODowMag::RefusedFieldTaken() {
    if (!refusedField_) return true;
    QLineEdit* field = refusedField_;
    const bool price = field == cxEKWOTA;
    const std::string typed = S(field->text());
    if (qz::shared::ReadTypedAmount(typed).fault == qz::shared::TypedAmountFault::NotAmount) {
        KeepFocus(field);
        ShowWarning("UWAGA BŁĄD!", (price ? qz::shared::NotAnAmountText(typed) : qz::shared::NotAQuantityText(typed)) +
                                       "\r\rPole : " + (price ? "CENA" : "ILOŚĆ") + "\rDowód nie został zapisany.");
        field->selectAll();
        return false;
    }
    // Another text is judged by the field as it is left.
    return price ? cxEKWOTAExit() : cxDBIloscExit();
}

bool TODowMag::TakePrice() {
    if (closing_ || !Editable()) return true;
    WarehouseContext& c = Mag();
    ClientDataSet& l = Lines();
    if (l.IsEmpty() || !AtBoundLine()) return true;
    if (l.FieldByName("SYMBTOW").AsString().empty()) {
        EditLine(l);
        l.FieldByName("CENA").SetAsFloat(0);
        l.Post();
        cxEKWOTA->setText(Q(qz::os::FormatAmount(0)));
        KeepFocus(CBWinien);
        ShowWarning("UWAGA BŁĄD!", "BŁĄD ! \rBrak symbolu towaru/usługi.");
        BackToGoodsAfterMessage();
        return true;
    }
    // An empty price is 0; a text that is not an amount is refused as typed.
    const std::string typedPrice = S(cxEKWOTA->text());
    const qz::shared::TypedAmount readPrice = qz::shared::ReadTypedAmount(typedPrice);
    if (readPrice.fault == qz::shared::TypedAmountFault::NotAmount) {
        KeepFocus(cxEKWOTA);
        ShowWarning("UWAGA BŁĄD!", qz::shared::NotAnAmountText(typedPrice));
        cxEKWOTA->selectAll();
        return false;
    }
    double price = readPrice.value;
    if (!HasAtMostDecimals(price, 2)) {
        KeepFocus(cxEKWOTA);
        ShowWarning("UWAGA BŁĄD!", "Sprawdź wprowadzoną kwotę : " + qz::os::FormatAmount(price, 3, 15) + "\r" +
                                       "Maksymalna liczba cyfr po przecinku nie może przekroczyć 2" + "\r" +
                                       "Program wyświetla liczby z dwoma miejscami po przecinku." + "\r\r" +
                                       "Wpisz ponownie wprowadzaną kwotę,nawet gdy widzisz poprawną wartość.");
        return false;
    }
    if (!qz::shared::ImportableAmount(price)) {
        KeepFocus(cxEKWOTA);
        ShowWarning("UWAGA BŁĄD!", qz::shared::AmountBeyondLimitText("CENA", price));
        return false;
    }
    if (!qz::db::LineValueBelowLimit(price, l.FieldByName("ILOSC").AsFloat())) {
        KeepFocus(cxEKWOTA);
        ShowWarning("UWAGA BŁĄD!", LineValueBeyondLimitText(l.FieldByName("ILOSC").AsFloat(), price));
        return false;
    }
    // Stored to the grosz, so the line's layer is the same by either key.
    price = qz::core::RoundAmount(-2, price);
    // A new price moves the line to another layer: neither may go below zero.
    PostLine(l);
    const double oldPrice = l.FieldByName("CENA").AsFloat();
    if (std::llround(price * 100) != std::llround(oldPrice * 100)) {
        const int id = static_cast<int>(l.FieldByName("IDNOTY").AsInteger());
        auto shortage = LineChangeShortage(id, price, l.FieldByName("ILOSC").AsFloat(), false);
        // An issue takes the price of a layer that still holds something for the
        // line, and its quantity is then cut to what the layer holds.
        if (shortage && c.DocumentGroupCode == 10 && !shortage->receipt && shortage->available > 0.00005 &&
            !LineChangeShortage(id, price, shortage->available, false)) {
            const double held = shortage->available;
            shortage.reset();
            EditLine(l);
            l.FieldByName("ILOSC").SetAsFloat(held);
            l.Post();
            cxDBIlosc->setText(Q(qz::os::FormatAmount(held, 4)));
            ShowWarning("Uwaga !", "Przekroczenie stanu varororowego.");
        }
        if (shortage) {
            // The refused price stays in the field as typed, selected, and keeps
            // the keyboard: the next keys correct it (the line keeps its old price
            // until a price is taken).
            KeepFocus(cxEKWOTA);
            // The layer list steps aside for the message and comes back with the
            // price to choose again.
            const bool layersShown = DBGridCeny->isVisible();
            ShowLayerGrid(false);
            ShowLayerShortage(*shortage);
            if (layersShown) ShowLayerGrid(true);
            cxEKWOTA->selectAll();
            return false;
        }
    }
    EditLine(l);
    if (l.FieldByName("OPIS").AsString().empty()) {
        l.FieldByName("OPIS").SetAsString(c.DocumentText);
        edtSlowka2->setText(Q(c.DocumentText));
    }
    l.FieldByName("CENA").SetAsFloat(price);
    if (c.DocumentGroupCode == 10) {
        if (shownLayers_.empty()) {
            LineQuantityLimit = l.FieldByName("ILOSC").AsFloat();
        } else {
            c.LineGoodsSymbol = l.FieldByName("SYMBTOW").AsString();
            const LayerState* layer = FindLayer(layers_, StockLayerKey(c.LineGoodsSymbol, price));
            if (layer) {
                LineQuantityLimit = layer->Left() <= 0.00005 ? l.FieldByName("ILOSC").AsFloat() : layer->available;
            } else {
                LineQuantityLimit = l.FieldByName("ILOSC").AsFloat();
                l.Post();
                ShowWarning("UWAGA BŁĄD !", "Nie znaleziono symolu o podanej cenie \rlub towar w tej cennie został już "
                                           "całkowicie rozchodowany.");
            }
        }
    }
    PostLine(l);
    cxEKWOTA->setText(Q(qz::os::FormatAmount(price)));
    ShowLineInEditors();
    return true;
}

// --- Quantity ---------------------------------------------------------------------------------------

void TODowMag::cxDBIloscEnter() {
    ClientDataSet& l = Lines();
    if (l.IsEmpty() || l.FieldByName("SYMBTOW").AsString().empty()) CBWinien->setFocus();
    else cxDBIlosc->selectAll();
}

bool TODowMag::TakeQuantity() {
    if (closing_ || !Editable()) return true;
    WarehouseContext& c = Mag();
    ClientDataSet& l = Lines();
    if (l.IsEmpty() || !AtBoundLine()) return true;
    if (l.FieldByName("SYMBTOW").AsString().empty()) {
        EditLine(l);
        l.FieldByName("ILOSC").SetAsFloat(0);
        l.Post();
        cxDBIlosc->setText(Q(qz::os::FormatAmount(0, 4)));
        KeepFocus(CBWinien);
        ShowWarning("Uwaga !", "Brak symbolu towaru/usługi.");
        BackToGoodsAfterMessage();
        return true;
    }
    // An empty quantity is 0; a text that is not a number is refused as typed.
    const std::string typedQuantity = S(cxDBIlosc->text());
    const qz::shared::TypedAmount readQuantity = qz::shared::ReadTypedAmount(typedQuantity);
    if (readQuantity.fault == qz::shared::TypedAmountFault::NotAmount) {
        qz::core::ErrorBeep();
        KeepFocus(cxDBIlosc);
        ShowWarning("UWAGA BŁĄD!", qz::shared::NotAQuantityText(typedQuantity));
        cxDBIlosc->selectAll();
        return false;
    }
    double q = readQuantity.value;
    if (!HasAtMostDecimals(q, 4)) {
        qz::core::ErrorBeep();
        KeepFocus(cxDBIlosc);
        ShowWarning("UWAGA BŁĄD!", "Sprawdź wprowadzaną kwotę : " + qz::os::FormatAmount(q, 5, 15) + "\r" +
                                       "Maksymalna liczba cyfr po przecinku(kropce) nie może przekroczyć 4" + "\r" +
                                       "Program wyświetla liczby z czterema miejscami po przecinku." + "\r\r" +
                                       "Wpisz ponownie wprowadzaną kwotę,nawet gdy widzisz poprawną wartość.");
        return false;
    }
    if (q < 0) {
        // Receipts and issues alike hold quantities of 0 and above; a return is
        // a document of its own.
        qz::core::ErrorBeep();
        cxDBIlosc->setText(Q(qz::os::FormatAmount(l.FieldByName("ILOSC").AsFloat(), 4)));
        KeepFocus(cxDBIlosc);
        ShowWarning("UWAGA BŁĄD!", "Ilość nie może być ujemna : " + qz::os::FormatAmount(q, 4) + "\r" +
                                       "Wpisz ilość równą zero lub większą.");
        return false;
    }
    if (!qz::db::LineValueBelowLimit(l.FieldByName("CENA").AsFloat(), q) || std::fabs(q) >= kQuantityLimit) {
        qz::core::ErrorBeep();
        cxDBIlosc->setText(Q(qz::os::FormatAmount(l.FieldByName("ILOSC").AsFloat(), 4)));
        KeepFocus(cxDBIlosc);
        ShowWarning("UWAGA BŁĄD!", std::fabs(q) >= kQuantityLimit
                                       ? "Ilość : " + qz::os::FormatAmount(q, 4) + " jest zbyt duża.\r" +
                                             "Ilość musi być mniejsza niż 100 000 000 000."
                                       : LineValueBeyondLimitText(q, l.FieldByName("CENA").AsFloat()));
        return false;
    }
    const std::string symbol = l.FieldByName("SYMBTOW").AsString();
    // Goods while any catalogue row of the symbol is goods, as every rule judges it.
    bool goodsLine = false;
    {
        auto g = GoodsCursor();
        goodsLine = LocateGoods(*g, symbol) && !SymbolIsService(AppDataModule().cdsKontaM, symbol);
    }
    if (c.DocumentGroupCode == 10 && goodsLine) {
        const int lp = static_cast<int>(l.FieldByName("LP").AsInteger());
        c.LineGoodsSymbol = symbol;
        LayerState* layer = FindLayer(layers_, StockLayerKey(symbol, l.FieldByName("CENA").AsFloat()));
        if (!layer) {
            if (!layersUnread_ && q > LineQuantityLimit + 0.00009) {
                q = LineQuantityLimit;
                KeepFocus(cxDBIlosc);
                ShowWarning("Uwaga !", "Przekroczenie stanu varororowego.");
            }
        } else {
            // The line gives up a layer it held at another price.
            for (auto& s : layers_)
                if (s.holderLp == lp && &s != layer) {
                    s.holderLp = 0;
                    s.reserved = 0;
                }
            const LayerTake t = TakeFromLayer(layer, lp, q);
            q = t.quantity;
            if (t.outcome == LayerOutcome::Cut) {
                KeepFocus(cxDBIlosc);
                ShowWarning("Uwaga !", "Przekroczenie stanu varororowego.");
            } else if (t.outcome == LayerOutcome::HeldByOther) {
                ShowWarning("Uwaga !", "Symbol towaru : " + symbol +
                                           " o wybranej cenie został już wprowadzony w poz.LP= " +
                                           std::to_string(t.holderLp) + "\r" +
                                           "Nie można wprowadzać symbolu o identycznej cenie w kilku pozycjach.");
            }
        }
    }
    // Whatever the layer grid holds, the line may not take its layer below zero:
    // an issue is cut to what the layer offers it, a receipt lower than what
    // issues already took is refused.
    PostLine(l);
    if (goodsLine) {
        const double was = l.FieldByName("ILOSC").AsFloat();
        const double price = l.FieldByName("CENA").AsFloat();
        if (const auto shortage =
                LineChangeShortage(static_cast<int>(l.FieldByName("IDNOTY").AsInteger()), price, q, false)) {
            // The price's layer list is done with: it is not left on the form
            // over the shortage message and the quantity.
            ShowLayerGrid(false);
            if (shortage->receipt) {
                cxDBIlosc->setText(Q(qz::os::FormatAmount(was, 4)));
                KeepFocus(cxDBIlosc);
                ShowLayerShortage(*shortage);
                return false;
            }
            q = std::max(0.0, shortage->available);
            const int lp = static_cast<int>(l.FieldByName("LP").AsInteger());
            LayerState* held = FindLayer(layers_, StockLayerKey(symbol, price));
            if (held && held->holderLp == lp) held->reserved = q;
            KeepFocus(cxDBIlosc);
            // An issue line without a price has chosen no layer: there is no
            // price to name, only the stock it exceeds.
            if (!held && PriceInGrosze(price) == 0)
                ShowWarning("Uwaga !", "Przekroczenie stanu varororowego.");
            else
                ShowLayerShortage(*shortage);
        }
    }
    EditLine(l);
    l.FieldByName("DATA").SetAsString(c.DocumentDate);
    l.FieldByName("ILOSC").SetAsFloat(q);
    if (l.FieldByName("OPIS").AsString().empty()) {
        l.FieldByName("OPIS").SetAsString(c.DocumentText);
        edtSlowka2->setText(Q(c.DocumentText));
    }
    l.Post();
    cxDBIlosc->setText(Q(qz::os::FormatAmount(q, 4)));
    RefreshTotals();
    ShowLineInEditors();
    ShowLayerGrid(false);
    return true;
}

// --- Line note --------------------------------------------------------------------------------------

void TODowMag::ShowLineNoteEditor() {
    if (!Editable()) return;
    ClientDataSet& l = Lines();
    const std::string note = l.IsEmpty() ? std::string() : l.FieldByName("OPIS").AsString();
    edtSlowka2->setText(Q(note.empty() ? S(edtSlowka->text()) : note));
    cxDBDopisek->setVisible(false);
    edtSlowka2->setVisible(true);
    BtnOpis2->setVisible(true);
}

void TODowMag::edtSlowka2Exit() {
    if (!Editable()) return;
    ClientDataSet& l = Lines();
    if (!AtBoundLine()) return;
    LineNoteText = S(edtSlowka2->text());
    if (l.IsEmpty() || LineNoteText == l.FieldByName("OPIS").AsString()) return;
    EditLine(l);
    l.FieldByName("OPIS").SetAsString(LineNoteText);
    l.Post();
    cxDBDopisek->setText(Q(LineNoteText));
}

void TODowMag::GridNotyEnter() {
    if (!Editable()) return;
    DBGridSlowka->setVisible(false);
    ShowLayerGrid(false);
    PhraseTarget = PhraseTargetKind::None;
    edtSlowka2->setVisible(false);
    BtnOpis2->setVisible(false);
    cxDBDopisek->setVisible(true);
}

}  // namespace qz::warehouse
