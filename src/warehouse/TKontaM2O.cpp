#include "warehouse/TKontaM2O.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <sstream>

#include "core/SharedProcedures.h"
#include "platform/data/DataSetModel.h"
#include "platform/export/GridExport.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/Phrases.h"
#include "warehouse/GoodsBackstage.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

ClientDataSet& Goods() { return AppDataModule().cdsKontaM; }

// Is the goods used by a line of the document open in the document form?
bool UsedByOpenDocument(const std::string& symbol) {
    ClientDataSet& lines = AppDataModule().cdsNotyM;
    if (!lines.Active()) return false;
    auto view = lines.CloneCursor();
    for (view->First(); !view->Eof(); view->Next())
        if (view->FieldByName("SYMBTOW").AsString() == symbol) return true;
    return false;
}

}  // namespace

std::string CleanGoodsSymbol(std::string_view typed) {
    const std::string folded = qz::core::UpperAsciiFold(typed);
    std::string out;
    for (char ch : folded)
        if (ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) out += ch;
    return out;
}

qz::ui::CharRule GoodsSymbolKeyRule() {
    return [](const std::string& ch) {
        const QString q = QString::fromStdString(ch);
        qz::ui::CharVerdict v;
        if (q.size() != 1 || !q.at(0).isLetterOrNumber()) {
            v.refused = true;
            return v;
        }
        v.text = q.toUpper().toStdString();
        return v;
    };
}

std::vector<std::string> GoodsVatItems(int year) {
    if (year <= 2010)
        return {"22 - Vat 22 [%]", "07 - Vat  7 [%]", "05 - Vat  6 [%] RR", "03 - Vat  3 [%]", "00 - Vat  0 [%]",
                "ZW - Vat  0 [%] zwol."};
    return {"23 - Vat 23 [%]", "08 - Vat  8 [%]", "07 - Vat  7 [%] RR", "05 - Vat  5 [%]", "00 - Vat  0 [%]",
            "ZW - Vat  0 [%] zwol."};
}

int GoodsVatItemOfCode(std::string_view code, int year) {
    const bool late = year > 2010;
    if (code == "23" || code == "22") return 0;
    if (code == "08") return 1;
    if (code == "07") return late ? 2 : 1;
    if (code == "05") return late ? 3 : 2;
    if (code == "03") return 3;
    if (code == "00") return 4;
    if (code == "ZW") return 5;
    return -1;
}

std::string GoodsGroupLabel(std::string_view code) {
    if (code == "1") return "Grupa: 1-TOWAR   ";
    if (code == "2") return "Grupa: 2-USŁUGA ";
    return "Grupa: Brak kodu";
}

// --- The window ------------------------------------------------------------------

TKontaM2O::TKontaM2O(QWidget* parent) : QDialog(parent) {
    setObjectName("KontaM2O");
    WarehouseContext& c = Mag();
    const bool choosing = c.CatalogueOpenMode == 1;
    if (choosing) c.SelectedAccountSymbol = qz::core::RemoveSpaces(c.SelectedAccountSymbol);
    setWindowTitle(Q(c.ProgramTitle + "  Lista towarów i usług     rok: " + c.CurrentYearText + "    dla: " +
                     c.CompanyCaption));
    c.DataEventsEnabled = true;

    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    Wybor = new QPushButton(Q(choosing ? "&Wczytaj <Enter>" : "&Wybór"), this);
    Nowe = new QPushButton(Q("&Nowe <Ins>"), this);
    Edytuj = new QPushButton(Q("&Edytuj <Enter>"), this);
    Kasuj = new QPushButton(Q("&Kasuj <Del>"), this);
    Zapisz = new QPushButton(Q("&Zapisz      "), this);
    ZamknijKonta = new QPushButton(Q("&Zamknij Konta"), this);
    for (QPushButton* b : {Wybor, Nowe, Edytuj, Kasuj, Zapisz, ZamknijKonta}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    if (!choosing) BuildExtraCommands(bar);
    bar->addStretch();
    v->addLayout(bar);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(Q("&Grupa:"), this));
    Grupa = new QTabBar(this);
    Grupa->addTab(Q("*"));
    Grupa->addTab(Q("Stan"));
    Grupa->addTab(Q("Brak"));
    filters->addWidget(Grupa);
    auto* searchLabel = new QLabel(Q("   &Szukaj..."), this);
    Szukaj = new QLineEdit(this);
    Szukaj->setPlaceholderText(Q("WPISZ  OPIS"));
    searchLabel->setBuddy(Szukaj);
    filters->addWidget(searchLabel);
    filters->addWidget(Szukaj, 1);
    v->addLayout(filters);

    Lista = new QTableView(this);
    Lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->verticalHeader()->hide();
    model_ = new qz::data::DataSetModel(&Goods(), this);
    std::vector<std::string> columns{"SYMBOL", "NAZWA", "JM", "VAT", "CENA", "ROZNICA", "STANP", "STANR"};
    if (!choosing)
        for (const char* f : {"Mincena", "Mincenar", "Maxcena", "Maxcenar"}) columns.push_back(f);
    model_->SetColumns(columns);
    model_->SetCaption("ROZNICA", " Stan");
    Lista->setModel(model_);
    v->addWidget(Lista, 1);

    DanePanel = new QWidget(this);
    auto* form = new QFormLayout(DanePanel);
    Nazwa = new QLineEdit(DanePanel);
    Nazwa->setMaxLength(80);
    qz::ui::SetCapitals(Nazwa);
    NazwaCd = new QLineEdit(DanePanel);
    NazwaCd->setMaxLength(80);
    GrTowUsl = new QComboBox(DanePanel);
    GrTowUsl->addItems({Q("1 - TOWAR"), Q("2 - USŁUGA")});
    Vat = new QComboBox(DanePanel);
    for (const std::string& item : GoodsVatItems(c.CurrentYear)) Vat->addItem(Q(item));
    Jm = new QLineEdit(DanePanel);
    Jm->setMaxLength(7);
    Pkwiu = new QLineEdit(DanePanel);
    Pkwiu->setMaxLength(15);
    form->addRow(Q("Nazwa towaru"), Nazwa);
    form->addRow(Q("Nazwa towaru cd"), NazwaCd);
    form->addRow(Q("Grupa"), GrTowUsl);
    form->addRow(Q("VAT"), Vat);
    form->addRow(Q("J.m."), Jm);
    form->addRow(Q("PKWiU"), Pkwiu);
    DanePanel->setEnabled(false);
    Zapisz->setEnabled(false);
    v->addWidget(DanePanel);

    connect(Wybor, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { WyborClick(); }); });
    connect(Nowe, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { NoweClick(); }); });
    connect(Edytuj, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { EdytujClick(); }); });
    connect(Kasuj, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { KasujClick(); }); });
    connect(Zapisz, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { ZapiszClick(); }); });
    connect(ZamknijKonta, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { ZamknijClick(); }); });
    connect(Grupa, &QTabBar::currentChanged, this, [this](int t) { SetTab(t); });
    connect(Szukaj, &QLineEdit::textEdited, this, &TKontaM2O::SearchChanged);
    connect(Lista, &QTableView::doubleClicked, this, [this] { qz::ui::GuardedRun([&] { WyborClick(); }); });
    connect(Lista->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SyncCursorToGrid(); });
    Lista->installEventFilter(this);

    ClientDataSet& g = Goods();
    if (g.Active()) g.SetIndexFieldNames("SYMBOL");
    if (!choosing) {
        Wybor->setVisible(false);
        SetTab(AllTab);
        if (!PositionOn(c.SelectedAccountSymbol) && g.Active()) g.First();
    } else {
        if (c.SelectedAccountSymbol.empty()) c.SelectedAccountSymbol = c.GoodsSearchText;
        c.SelectedAccountSymbol = QString::fromStdString(c.SelectedAccountSymbol).trimmed().toStdString();
        if (c.DocumentGroupCode == 10) {
            // An issue takes goods in stock only and creates none.
            Nowe->setVisible(false);
            SetTab(StockTab);
            if (!PositionOn(c.SelectedAccountSymbol) && g.Active()) g.First();
        } else {
            SetTab(AllTab);
            if (!PositionOn(c.SelectedAccountSymbol) && !c.SelectedAccountSymbol.empty()) NoweClick();
        }
    }
    SyncGridToCursor();
    resize(1000, 640);
}

TKontaM2O::~TKontaM2O() {
    ClientDataSet& g = Goods();
    g.OnFilterRecord = nullptr;
    if (g.Active()) g.SetFiltered(false);
}

bool TKontaM2O::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Lista && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: qz::ui::GuardedRun([&] { WyborClick(); }); return true;
        case Qt::Key_Insert:
            if (Nowe->isVisible()) qz::ui::GuardedRun([&] { NoweClick(); });
            return true;
        case Qt::Key_Plus:
            if (!(k->modifiers() & Qt::KeypadModifier)) break;
            if (Nowe->isVisible()) qz::ui::GuardedRun([&] { NoweClick(); });
            return true;
        case Qt::Key_Delete:
            if (k->modifiers() & Qt::ShiftModifier) break;
            qz::ui::GuardedRun([&] { KasujClick(); });
            return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TKontaM2O::ApplyFilter() {
    ClientDataSet& g = Goods();
    if (!g.Active()) return;
    const int tab = tab_;
    const std::string needle = qz::os::FoldCase(search_);
    g.SetFilter("");
    g.SetFiltered(false);
    if (tab == AllTab && needle.empty()) {
        g.OnFilterRecord = nullptr;
        return;
    }
    const int stanp = g.FieldByName("STANP").Index(), stanr = g.FieldByName("STANR").Index(),
              symbol = g.FieldByName("SYMBOL").Index(), name = g.FieldByName("NAZWA").Index();
    g.OnFilterRecord = [=](ClientDataSet& ds) {
        const double in = ds.Fields(stanp).AsFloat(), out = ds.Fields(stanr).AsFloat();
        if (tab == StockTab && !(in > out)) return false;
        if (tab == NoStockTab && in != out) return false;
        if (!needle.empty() && qz::os::FoldCase(ds.Fields(symbol).AsString()).find(needle) == std::string::npos &&
            qz::os::FoldCase(ds.Fields(name).AsString()).find(needle) == std::string::npos)
            return false;
        return true;
    };
    g.SetFiltered(true);
}

void TKontaM2O::SetTab(int tab) {
    tab_ = tab;
    if (Grupa->currentIndex() != tab) {
        const QSignalBlocker block(Grupa);
        Grupa->setCurrentIndex(tab);
    }
    ApplyFilter();
    SyncGridToCursor();
}

void TKontaM2O::SearchChanged(const QString& text) {
    search_ = qz::core::RemoveSpaces(text.left(Szukaj->cursorPosition() >= 0 ? Szukaj->cursorPosition() : text.size())
                                         .toStdString());
    ApplyFilter();
    Goods().First();
    SyncGridToCursor();
}

bool TKontaM2O::PositionOn(const std::string& symbol) {
    ClientDataSet& g = Goods();
    return g.Active() && !symbol.empty() && g.Locate("SYMBOL", {Value(symbol)});
}

void TKontaM2O::SyncCursorToGrid() {
    const QModelIndex i = Lista->currentIndex();
    ClientDataSet& g = Goods();
    if (i.isValid() && g.Active() && i.row() + 1 <= g.RecordCount() && g.RecNo() != i.row() + 1) g.SetRecNo(i.row() + 1);
}

void TKontaM2O::SyncGridToCursor() {
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return;
    const QSignalBlocker block(Lista->selectionModel());
    Lista->setCurrentIndex(model_->index(g.RecNo() - 1, 0));
}

void TKontaM2O::WyborClick() {
    WarehouseContext& c = Mag();
    if (c.CatalogueOpenMode != 1) {
        EdytujClick();
        return;
    }
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return;
    c.SelectedAccountSymbol = g.FieldByName("SYMBOL").AsString();
    c.DialogConfirmed = true;
    accept();
}

bool TKontaM2O::NoweClick() {
    WarehouseContext& c = Mag();
    ClientDataSet& g = Goods();
    if (!g.Active() || (c.CatalogueOpenMode == 1 && c.DocumentGroupCode == 10)) return false;
    qz::ui::InputLineRequest r;
    r.caption = "Nowy Towar/Usługa ";
    r.label = "&Symbol";
    r.width = 180;
    r.maxLength = 15;
    r.rule = GoodsSymbolKeyRule();
    r.text = c.CatalogueOpenMode == 1 ? c.SelectedAccountSymbol
                                      : (g.IsEmpty() ? std::string() : g.FieldByName("SYMBOL").AsString());
    const std::optional<std::string> typed = qz::ui::Dialogs().InputLine(r);
    if (!typed || typed->empty()) return false;
    std::string symbol = CleanGoodsSymbol(*typed);
    if (symbol != *typed &&
        !qz::core::AskQuestion("Pytanie ?", "Program zmienił wpisany symbol pomijając polskie litery [Ą,Ę..Ź].\rDodanie "
                                            "nowej pozycji o symbolu <" +
                                                symbol + ">." + "\r" + "Czy chcesz wprowadzić NOWY rekord ?"))
        return false;
    if (symbol.size() <= 4) {
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "Błąd !",
                            "Zaleca się aby symbol składał się z minimum 5 znaków. \r\rProgram pomija wprowadzanie "
                            "\"polskich\" liter ( Ą,Ć,Ś .. )   \ra także <spacji>,<_> i innych znaków graficznych.\r"
                            "Wprowadzać tylko litery i cyfry.");
        return false;
    }
    Szukaj->clear();
    search_.clear();
    SetTab(AllTab);
    if (PositionOn(symbol)) {
        qz::core::ShowWarning("Uwaga !", " Pozycja o symbolu » " + symbol + "« już istnieje.");
        SyncGridToCursor();
        return false;
    }
    std::string vat = c.BasicVatRate.substr(0, 2);
    if (vat.size() == 1) vat = "0" + vat;
    g.Append();
    g.FieldByName("SYMBOL").SetAsString(symbol);
    g.FieldByName("NAZWA").SetAsString(symbol);
    g.FieldByName("NAZWA_CD").SetAsString("");
    g.FieldByName("JM").SetAsString("SZT");
    g.FieldByName("VAT").SetAsString(vat);
    g.FieldByName("GRTOWUSL").SetAsString("1");
    g.FieldByName("PKWIU").SetAsString("");
    for (const char* f : {"CENA", "STANP", "STANR", "Mincena", "Maxcena"}) g.FieldByName(f).SetAsFloat(0);
    for (const char* f : {"OSTDATAP", "OSTDATAR", "OSTDOW"}) g.FieldByName(f).SetAsString("");
    g.FieldByName("NAOPAK").SetAsFloat(1);
    g.Post();
    g.ApplyUpdates();
    PositionOn(symbol);
    c.SelectedAccountSymbol = symbol;
    SyncGridToCursor();
    EdytujClick();
    return true;
}

void TKontaM2O::EdytujClick() {
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return;
    editing_ = true;
    DanePanel->setEnabled(true);
    Zapisz->setEnabled(true);
    vatAtStart_ = g.FieldByName("VAT").AsString();
    const int item = GoodsVatItemOfCode(vatAtStart_, Mag().CurrentYear);
    if (item >= 0) Vat->setCurrentIndex(item);
    else qz::core::ShowWarning("Uwaga !", "Brak stawki VAT w bazie kont.");
    nameAtStart_ = g.FieldByName("NAZWA").AsString();
    Nazwa->setText(Q(nameAtStart_));
    NazwaCd->setText(Q(g.FieldByName("NAZWA_CD").AsString()));
    GrTowUsl->setCurrentIndex(g.FieldByName("GRTOWUSL").AsString() == "2" ? 1 : 0);
    Jm->setText(Q(g.FieldByName("JM").AsString()));
    Pkwiu->setText(Q(g.FieldByName("PKWIU").AsString()));
    Nazwa->setFocus();
    Nazwa->end(false);
}

void TKontaM2O::ZapiszClick() {
    ClientDataSet& g = Goods();
    if (!editing_ || !g.Active() || g.IsEmpty()) return;
    const std::string symbol = g.FieldByName("SYMBOL").AsString();
    Szukaj->clear();
    search_.clear();
    SetTab(tab_ == AllTab ? AllTab : tab_);
    ApplyFilter();
    PositionOn(symbol);
    std::string vat = Vat->currentText().left(2).toStdString();
    if (vat.empty()) vat = "00";
    const std::string lastDocument = g.FieldByName("OSTDOW").AsString();
    if (!lastDocument.empty() && vat != vatAtStart_)
        qz::core::ShowWarning("Uwaga !",
                              "Zmiana stawki VAT.\r\r-Wczytaj wszystkie dowody, w których istnieją zapisy\r na tym "
                              "koncie aby odświeżyć zapisy dt.VAT.\r Ostatnio edytowany dowód : " +
                                  lastDocument);
    const std::string name = Nazwa->text().toUpper().toStdString();
    g.Edit();
    g.FieldByName("VAT").SetAsString(vat);
    g.FieldByName("NAZWA").SetAsString(name);
    g.FieldByName("NAZWA_CD").SetAsString(NazwaCd->text().toStdString());
    g.FieldByName("GRTOWUSL").SetAsString(GrTowUsl->currentText().left(1).toStdString());
    g.FieldByName("JM").SetAsString(Jm->text().toStdString());
    g.FieldByName("PKWIU").SetAsString(Pkwiu->text().toStdString());
    g.Post();
    if (g.ChangeCount() > 0) g.ApplyUpdates();
    if (name != nameAtStart_) {
        qz::shared::PhraseList phrases;
        phrases.Open(YearFolder());
        std::istringstream words(qz::core::BlankOutCharSet(name));
        std::string word;
        bool added = false;
        while (words >> word)
            if (QString::fromStdString(word).size() > 5) added |= phrases.Add(word);
        if (added) phrases.Save(YearFolder());
    }
    editing_ = false;
    DanePanel->setEnabled(false);
    Zapisz->setEnabled(false);
    SyncGridToCursor();
    Lista->setFocus();
}

bool TKontaM2O::KasujClick() {
    WarehouseContext& c = Mag();
    ClientDataSet& g = Goods();
    if (!g.Active() || g.IsEmpty()) return false;
    const std::string symbol = g.FieldByName("SYMBOL").AsString();
    const double moved = std::abs(g.FieldByName("STANP").AsFloat()) + std::abs(g.FieldByName("STANR").AsFloat());
    if (moved >= 0.00001) {
        qz::core::ShowInformation("Informacja !",
                                  "Kasowanie anulowane.\rProgram pozwala usunąć tylko pozycję o stanie zerowym.\r"
                                  "Istnieją zapisy w rejestrach na wybranym koncie.\r\rOstatni zapis - dowód : " +
                                      g.FieldByName("OSTDOW").AsString() + "    z dnia : " +
                                      g.FieldByName("OSTDATAR").AsString() + "   ");
        return false;
    }
    // The document form takes the stock of its own lines back while it is open,
    // so goods of the open document may show no movement: they stay.
    if (c.CatalogueOpenMode == 1 && UsedByOpenDocument(symbol)) {
        qz::core::ShowInformation("Informacja !", "Kasowanie anulowane.\rPozycja < " + symbol +
                                                      " > występuje w zapisach otwartego dowodu.");
        return false;
    }
    if (!qz::core::AskWarning("Uwaga ! - Kasowanie pozycji w zbiorze.",
                              "Nazwa : " + g.FieldByName("NAZWA").AsString() + "\r" + "Symbol: " + symbol + "\r\r" +
                                  " Czy chcesz skasować wybraną pozycję ?"))
        return false;
    g.Delete();
    g.ApplyUpdates();
    SyncGridToCursor();
    return true;
}

void TKontaM2O::ZamknijClick() {
    if (editing_) {
        ZapiszClick();
        return;
    }
    reject();
}

void TKontaM2O::done(int result) {
    ClientDataSet& g = Goods();
    if (g.Active() && !g.IsEmpty() && result != QDialog::Accepted)
        Mag().SelectedAccountSymbol = g.FieldByName("SYMBOL").AsString();
    if (result != QDialog::Accepted && Mag().CatalogueOpenMode == 1) Mag().DialogConfirmed = false;
    g.OnFilterRecord = nullptr;
    if (g.Active()) g.SetFiltered(false);
    QDialog::done(result);
}

void RunGoodsCatalogue(QWidget* parent) {
    Mag().CatalogueOpenMode = 0;
    TKontaM2O form(parent);
    qz::ui::Dialogs().RunModal(form);
}

void TKontaM2O::BuildExtraCommands(QHBoxLayout* bar) {
    // The stock commands run through the analytics; they wait for it.
    Aktualizuj = new QPushButton(Q("&Aktualizuj stany kont"), this);
    Obroty = new QPushButton(Q("&Obroty konta"), this);
    for (QPushButton* b : {Aktualizuj, Obroty}) b->setEnabled(GoodsAnalyticsAvailable());
    connect(Aktualizuj, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { RefreshAllStock(); }); });
    connect(Obroty, &QPushButton::clicked, this, [this] {
        qz::ui::GuardedRun([&] {
            if (Goods().Active() && !Goods().IsEmpty()) GoodsTurnover(Goods().FieldByName("SYMBOL").AsString());
        });
    });

    Drukuj = new QPushButton(Q("&Drukuj"), this);
    auto* print = new QMenu(Drukuj);
    QAction* a150 = print->addAction(Q("&1   150  Analityka - wybrany miesiąc - odświeżanie stanów kont"));
    a150->setEnabled(GoodsAnalyticsAvailable());
    connect(a150, &QAction::triggered, this, [] { qz::ui::GuardedRun([] { OpenAnalytics150(); }); });
    connect(print->addAction(Q("&2   180  Stany kont")), &QAction::triggered, this,
            [this] { qz::ui::GuardedRun([&] { PrintGoodsStock180(this); }); });
    connect(print->addAction(Q("&3   185  Plan kont")), &QAction::triggered, this,
            [this] { qz::ui::GuardedRun([&] { PrintGoodsList185(this); }); });
    connect(print->addAction(Q("&4   Eksportuj do Excela")), &QAction::triggered, this,
            [this] { qz::ui::GuardedRun([&] { ExportGoodsView(qz::xport::TableFromView(*Lista), false); }); });
    Drukuj->setMenu(print);

    // The backstage: the goods' lines, the analysis of all lines, the import.
    InneFunkcje = new QPushButton(Q("Inne funkcje"), this);
    auto* more = new QMenu(InneFunkcje);
    auto backstage = [this](int tab) {
        qz::ui::GuardedRun([&] {
            const bool any = Goods().Active() && !Goods().IsEmpty();
            OpenGoodsBackstage(any ? Goods().FieldByName("SYMBOL").AsString() : std::string(),
                               any ? Goods().FieldByName("NAZWA").AsString() : std::string(), tab, this);
        });
    };
    connect(more->addAction(Q("ZAPISY konta ")), &QAction::triggered, this, [backstage] { backstage(GoodsLinesTab); });
    connect(more->addAction(Q("ANALIZA zapisów kont")), &QAction::triggered, this,
            [backstage] { backstage(GoodsPivotTab); });
    connect(more->addAction(Q("Importuj konta")), &QAction::triggered, this,
            [backstage] { backstage(GoodsImportTab); });
    InneFunkcje->setMenu(more);

    for (QPushButton* b : {Aktualizuj, Obroty, Drukuj, InneFunkcje}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
}

}  // namespace qz::warehouse
