#include "warehouse/TODowMag.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentPrint.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagOpeningBalance.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"

namespace qz::warehouse {

using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

std::string Std(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

std::unique_ptr<ClientDataSet> OwnLines() {
    auto all = AppDataModule().cdsNotyM.CloneCursor();
    all->SetMasterSource(nullptr, "", "");
    all->SetFiltered(false);
    return all;
}

std::string DisplayIso(const std::string& iso) {
    if (Mag().DateOrderIsYmd || iso.size() < 10) return iso;
    return iso.substr(8, 2) + "-" + iso.substr(5, 2) + "-" + iso.substr(0, 4);
}

std::string Num(double v, int decimals) {
    return QString::number(v, 'f', decimals).toStdString();
}

}  // namespace

TODowMag::TODowMag(QWidget* parent) : QDialog(parent) {
    WarehouseContext& c = Mag();
    editable_ = c.EditMode;
    setWindowTitle(QString::fromStdString("Dowód magazynowy : " + c.CurrentDocumentNumber));
    auto* top = new QVBoxLayout(this);
    auto* header = new QFormLayout;
    Dzien = new QLineEdit(QString::fromStdString(c.DocumentDate.size() >= 10 ? c.DocumentDate.substr(8, 2) : ""));
    Dzien->setMaxLength(2);
    cxData2 = new QLineEdit(QString::fromStdString(DisplayIso(c.DocumentVatDate.empty() ? c.DocumentDate : c.DocumentVatDate)));
    Kontrahent = new QLineEdit(QString::fromStdString(c.CurrentContractorSymbol));
    Faktura = new QLineEdit;
    Opis = new QLineEdit(QString::fromStdString(c.DocumentText));
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (h.Active() && h.Locate("DOWOD", {Value(c.CurrentDocumentNumber)})) {
        Faktura->setText(QString::fromStdString(h.FieldByName("DFAKTZ").AsString()));
        Opis->setText(QString::fromStdString(h.FieldByName("TEKST").AsString()));
        const std::string contractor = h.FieldByName("DSYMBOLKL").AsString();
        if (!contractor.empty()) Kontrahent->setText(QString::fromStdString(contractor));
        const std::string vatDate = h.FieldByName("DATAR").AsString();
        if (vatDate.size() == 10) cxData2->setText(QString::fromStdString(DisplayIso(vatDate)));
    }
    header->addRow("Dzień", Dzien);
    header->addRow("Data rozliczenia VAT", cxData2);
    header->addRow("Kontrahent", Kontrahent);
    header->addRow("Faktura", Faktura);
    header->addRow("Opis", Opis);
    top->addLayout(header);

    GridNoty = new QTableWidget(0, 8);
    GridNoty->setHorizontalHeaderLabels({"LP", "Symbol", "Cena", "Ilość", "NETTO", "VAT", "BRUTTO", "Vat%"});
    GridNoty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridNoty->setSelectionBehavior(QAbstractItemView::SelectRows);
    top->addWidget(GridNoty, 1);

    auto* line = new QHBoxLayout;
    CBWinien = new QLineEdit;
    cxEKWOTA = new QLineEdit;
    cxDBIlosc = new QLineEdit;
    line->addWidget(new QLabel("SYMBOL towaru"));
    line->addWidget(CBWinien);
    line->addWidget(new QLabel("CENA"));
    line->addWidget(cxEKWOTA);
    line->addWidget(new QLabel("ILOŚĆ"));
    line->addWidget(cxDBIlosc);
    Dodaj = new QPushButton("&Dodaj pozycję");
    Usun = new QPushButton("&Usuń pozycję");
    line->addWidget(Dodaj);
    line->addWidget(Usun);
    top->addLayout(line);
    Drukuj = new QPushButton("&Drukuj");
    Drukuj->setToolTip("Drukuj bieżący raport");
    Zapisz = new QPushButton("&Zapisz");
    ImportBZ = new QPushButton("&ImportBZ");
    ImportBZ->setObjectName("ImportBZ");
    ImportBZ->setToolTip("Import BO");
    ImportBZ->setVisible(editable_ && c.DocumentGroupCode == 0);  // an editable opening balance only
    connect(ImportBZ, &QPushButton::clicked, this, [this] { ImportBZClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ImportBZ);
    buttons->addWidget(Drukuj);
    buttons->addWidget(Zapisz);
    top->addLayout(buttons);
    connect(Drukuj, &QPushButton::clicked, this, [this] { PrintDocument(); });
    connect(Dodaj, &QPushButton::clicked, this, [this] { AddLine(); });
    connect(Usun, &QPushButton::clicked, this, [this] { DeleteSelectedLine(); });
    connect(Zapisz, &QPushButton::clicked, this, [this] { Save(); });
    for (QWidget* w : {static_cast<QWidget*>(Dzien), static_cast<QWidget*>(cxData2),
                       static_cast<QWidget*>(Kontrahent), static_cast<QWidget*>(Faktura), static_cast<QWidget*>(Opis),
                       static_cast<QWidget*>(CBWinien), static_cast<QWidget*>(cxEKWOTA),
                       static_cast<QWidget*>(cxDBIlosc), static_cast<QWidget*>(Dodaj), static_cast<QWidget*>(Usun)})
        w->setEnabled(editable_);

    if (editable_) {
        TakeBackStock();
        LoadLayers();
    }
    ComputeDocumentTotals();
    ShowLines();
}

void TODowMag::LoadLayers() {
    layers_.clear();
    if (Mag().DocumentGroupCode != 10) return;
    try {
        qz::db::Table& t = StankontT();
        for (t.First(); !t.Eof(); t.Next())
            layers_.push_back({t.FieldByName("SYMBOLCEN").AsString(),
                               qz::core::RoundAmount(-4, t.FieldByName("DILOSCP").AsDouble() - t.FieldByName("DILOSCR").AsDouble()),
                               0, 0});
    } catch (const std::exception&) {
    }
    // The document's own saved issue lines are in the layers' issued quantity:
    // they are counted back and stay reserved for their lines.
    std::vector<OwnLine> own;
    auto all = OwnLines();
    for (all->First(); !all->Eof(); all->Next()) {
        if (all->FieldByName("DOWOD").AsString() != Mag().CurrentDocumentNumber) continue;
        const std::string symbol = all->FieldByName("SYMBTOW").AsString();
        const double q = all->FieldByName("ILOSC").AsFloat(), price = all->FieldByName("CENA").AsFloat();
        if (LineMakesLayer(symbol, q, price))
            own.push_back({StockLayerKey(symbol, price), static_cast<int>(all->FieldByName("LP").AsInteger()), q});
    }
    ReserveOwnLines(layers_, own);
}

void TODowMag::ShowLines() {
    GridNoty->setRowCount(0);
    auto all = OwnLines();
    for (all->First(); !all->Eof(); all->Next()) {
        if (all->FieldByName("DOWOD").AsString() != Mag().CurrentDocumentNumber) continue;
        const int row = GridNoty->rowCount();
        GridNoty->insertRow(row);
        const LineValues v = ComputeLineValues(all->FieldByName("ILOSC").AsFloat(), all->FieldByName("CENA").AsFloat(),
                                               all->FieldByName("STVAT").AsFloat(), Mag().PricesGross != 0);
        const std::string cells[] = {std::to_string(all->FieldByName("LP").AsInteger()),
                                     all->FieldByName("SYMBTOW").AsString(),
                                     Num(all->FieldByName("CENA").AsFloat(), 2),
                                     Num(all->FieldByName("ILOSC").AsFloat(), 4),
                                     Num(v.net, 2), Num(v.vat, 2), Num(v.gross, 2),
                                     all->FieldByName("OPISVAT").AsString()};
        for (int i = 0; i < 8; ++i) GridNoty->setItem(row, i, new QTableWidgetItem(QString::fromStdString(cells[i])));
    }
}

void TODowMag::ImportBZClick() {
    ImportOpeningBalance();
    ShowLines();
    GridNoty->setFocus();
}

bool TODowMag::AddLine() {
    WarehouseContext& c = Mag();
    const std::string symbol = Std(CBWinien);
    if (symbol.empty()) {
        ShowWarning("UWAGA BŁĄD!", "BŁĄD ! \rBrak symbolu towaru/usługi.");
        return false;
    }
    auto goods = AppDataModule().cdsKontaM.CloneCursor();
    goods->SetMasterSource(nullptr, "", "");
    goods->SetFiltered(false);
    if (!goods->Locate("SYMBOL", {Value(symbol)}, {true, false})) {
        ShowWarning("UWAGA !", std::string("Brak towaru o symbolu : ") + "\r" + symbol);
        return false;
    }
    const auto price = qz::os::ParseAmount(Std(cxEKWOTA));
    const auto quantity = qz::os::ParseAmount(Std(cxDBIlosc));
    double p = price.value_or(0), q = quantity.value_or(0);
    if (!HasAtMostDecimals(p, 2)) {
        ShowWarning("UWAGA BŁĄD!", "Sprawdź wprowadzoną kwotę : " + Std(cxEKWOTA) + "\r" +
                                       "Maksymalna liczba cyfr po przecinku nie może przekroczyć 2");
        return false;
    }
    if (!HasAtMostDecimals(q, 4)) {
        ShowWarning("UWAGA BŁĄD!", "Sprawdź wprowadzaną kwotę : " + Std(cxDBIlosc) + "\r" +
                                       "Maksymalna liczba cyfr po przecinku(kropce) nie może przekroczyć 4");
        return false;
    }
    if (c.DocumentGroupCode != 10 && std::abs(p) < 0.001) p = goods->FieldByName("CENA").AsFloat();
    // A line still without goods (a new document starts with one) takes the
    // entry; otherwise a line is added after the last.
    int lp = 0, emptyLp = 0;
    {
        auto all = OwnLines();
        for (all->First(); !all->Eof(); all->Next())
            if (all->FieldByName("DOWOD").AsString() == c.CurrentDocumentNumber) {
                lp = std::max(lp, static_cast<int>(all->FieldByName("LP").AsInteger()));
                if (emptyLp == 0 && all->FieldByName("SYMBTOW").AsString().empty())
                    emptyLp = static_cast<int>(all->FieldByName("LP").AsInteger());
            }
    }
    lp = emptyLp > 0 ? emptyLp : lp + 1;
    const std::string stored = goods->FieldByName("SYMBOL").AsString();
    const std::string kind = goods->FieldByName("GRTOWUSL").AsString();
    if (c.DocumentGroupCode == 10 && (kind.empty() || kind == "1")) {
        const LayerTake t = TakeFromLayer(FindLayer(layers_, StockLayerKey(stored, p)), lp, q);
        if (t.outcome == LayerOutcome::NoLayer) {
            ShowWarning("UWAGA BŁĄD !", "Nie znaleziono symolu o podanej cenie \rlub towar w tej cennie został już "
                                         "całkowicie rozchodowany.");
            return false;
        }
        if (t.outcome == LayerOutcome::HeldByOther)
            ShowWarning("Uwaga !", "Symbol towaru : " + stored + " o wybranej cenie został już wprowadzony w poz.LP= " +
                                       std::to_string(t.holderLp) + "\r" +
                                       "Nie można wprowadzać symbolu o identycznej cenie w kilku pozycjach.");
        else if (t.outcome == LayerOutcome::Cut)
            ShowWarning("Uwaga !", "Przekroczenie stanu varororowego.");
        q = t.quantity;
    }
    const std::string code = goods->FieldByName("VAT").AsString();
    const VatCodeRate rate = RateForCode(code, c.CurrentYear, OpenYearVatRates());
    if (!rate.known) ShowWarning("Uwaga !", kMissingVatRateText);
    auto lines = OwnLines();
    ClientDataSet& l = *lines;
    bool reuse = false;
    if (emptyLp > 0)
        for (l.First(); !l.Eof(); l.Next())
            if (l.FieldByName("DOWOD").AsString() == c.CurrentDocumentNumber && l.FieldByName("LP").AsInteger() == emptyLp) {
                reuse = true;
                break;
            }
    if (reuse) {
        l.Edit();
    } else {
        int highest = 0;
        for (l.First(); !l.Eof(); l.Next()) highest = std::max(highest, static_cast<int>(l.FieldByName("IDNOTY").AsInteger()));
        l.Append();
        c.LastEntryId = std::max(highest, c.LastEntryId) + 1;
        l.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
    }
    l.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
    l.FieldByName("LP").SetAsInteger(lp);
    l.FieldByName("DATA").SetAsString(c.DocumentDate);
    l.FieldByName("SYMBTOW").SetAsString(stored);
    l.FieldByName("ILOSC").SetAsFloat(q);
    l.FieldByName("CENA").SetAsFloat(p);
    l.FieldByName("STVAT").SetAsFloat(rate.rate);
    l.FieldByName("SYMBVAT").SetAsString(rate.letter);
    l.FieldByName("OPISVAT").SetAsString(code);
    l.FieldByName("JM").SetAsString(goods->FieldByName("JM").AsString());
    l.FieldByName("NAZWA").SetAsString(goods->FieldByName("NAZWA").AsString() + goods->FieldByName("NAZWA_CD").AsString());
    l.FieldByName("OPIS").SetAsString(Std(Opis));
    l.Post();
    ComputeDocumentTotals();
    ShowLines();
    CBWinien->clear();
    cxEKWOTA->clear();
    cxDBIlosc->clear();
    return true;
}

void TODowMag::DeleteSelectedLine() {
    const int row = GridNoty->currentRow();
    if (row < 0 || !GridNoty->item(row, 0)) return;
    const int lp = GridNoty->item(row, 0)->text().toInt();
    auto all = OwnLines();
    for (all->First(); !all->Eof(); all->Next())
        if (all->FieldByName("DOWOD").AsString() == Mag().CurrentDocumentNumber && all->FieldByName("LP").AsInteger() == lp) {
            all->Delete();
            break;
        }
    FreeLayerOf(layers_, lp);
    ComputeDocumentTotals();
    ShowLines();
}

bool TODowMag::Save() {
    if (!editable_) {
        saved_ = true;
        accept();
        return true;
    }
    DocumentEntry e{Dzien->text().toStdString(), cxData2->text().toStdString(), Std(Kontrahent), Std(Faktura),
                    Std(Opis), true};
    const bool ok = SaveDocument(e);
    Dzien->setText(QString::fromStdString(e.dayText));
    cxData2->setText(QString::fromStdString(e.vatDateField));
    if (!ok) return false;
    saved_ = true;
    Mag().DialogConfirmed = false;
    accept();
    return true;
}

void TODowMag::PrintDocument() {
    DocumentEntry e{Dzien->text().toStdString(), cxData2->text().toStdString(), Std(Kontrahent), Std(Faktura),
                    Std(Opis), true};
    PrintWarehouseDocument(e, this);
    Dzien->setText(QString::fromStdString(e.dayText));
    cxData2->setText(QString::fromStdString(e.vatDateField));
    GridNoty->setFocus();
}

void TODowMag::reject() {
    // Every close saves; a refused check keeps the form open.
    if (saved_)
        QDialog::reject();
    else
        Save();
}

void ShowDocumentForm() {
    TODowMag form;
    qz::ui::Dialogs().RunModal(form);
}

}  // namespace qz::warehouse
