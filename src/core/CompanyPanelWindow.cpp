#include "core/CompanyPanelWindow.h"

#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/ListTools.h"
#include "core/MainWindow.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Get(const std::map<std::string, std::string>& row, const std::string& field) {
    const auto it = row.find(field);
    return it == row.end() ? std::string() : it->second;
}

double ToNumber(const std::string& text) {
    std::string t = Trim(text);
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return std::strtod(t.c_str(), nullptr);
}

// The text a masked edit holds: "" while no digit has been typed (the mask's
// separators alone are no value).
std::string MaskedText(const QLineEdit* e) {
    const std::string t = S(e->text());
    for (char ch : t)
        if (ch >= '0' && ch <= '9') return Trim(t);
    return {};
}

// Digits and the comma of the account fields.
qz::ui::CharRule AccountRule() {
    return [](const std::string& ch) {
        qz::ui::CharVerdict v;
        v.refused = !(ch.size() == 1 && ((ch[0] >= '0' && ch[0] <= '9') || ch[0] == ','));
        v.text = ch;
        return v;
    };
}

// The commands disabled while the page is open.
const char* const kPanelCommands[] = {"RibBtnNowy",           "RibBtnOdksieguj",       "RibBtnPopraw", "RibBtnUsun",
                                      "RibBtnRozrachunki",    "RibBtnSubItemWydruki",  "RibBtnSubItemSzablony",
                                      "BtnNarzedzia",         "RibBtnZakoncz",         "RibBtnUstawienia"};

// Company fields of the layout tabs with their maximum lengths.
struct FieldSpec {
    const char* field;
    int maxLength;
};
const char* const kBankMask = "99 9999 9999 9999 9999 9999 9999;_";
const char* const kDateMask = "0000-00-00;_";
const char* const kMaskedCompany[] = {"RACHBANK3", "RACHBANK1", "RACHBANK2", "DATAUR"};
const char* const kCompanyFields[] = {"FOLDER",    "NIP",       "REGON",      "NAZWASKR",   "NAZWA1",    "NAZWA2",
                                      "KOD",       "MIASTO",    "ULICA",      "NRDOM",      "NRLOK",     "GMINA",
                                      "RACHBANK3", "RACHBANK1", "RACHBANK2",  "URZSKARVAT", "URZSKARCIT", "NAZWISKO",
                                      "IMIE",      "NAZWPLATN", "IMIEPLATN",  "DATAUR"};
const char* const kParamAccounts[] = {"KTOODBIOR", "KTODOST", "PKTO490", "PKASA", "PBANK",
                                      "KTOZAK",    "KTOSRTRW", "PZVAT",  "PSVAT"};

// Reads every field of the current row as text.
std::map<std::string, std::string> RowTexts(const qz::db::Table& t) {
    std::map<std::string, std::string> row;
    for (const auto& f : t.Fields()) row[f.name] = t.FieldByName(f.name).AsString();
    return row;
}

PartnerValues ReadPartner(std::int64_t id, const WorkingContext& c) {
    PartnerValues v;
    const std::string folder = YearFolderOf(c);
    if (!qz::db::Table::Exists(folder, files::Partners)) return v;
    qz::db::Table t;
    t.Open(folder, files::Partners);
    if (!t.FindKey({id})) return v;
    for (const auto& f : t.Fields()) v[f.name] = t.FieldByName(f.name);
    return v;
}

}  // namespace

// --- Rules of the page ---------------------------------------------------------------

std::vector<TaxOffice> TaxOfficeList() {
    std::vector<TaxOffice> all;
    auto& ds = KodyUST();
    if (!ds.Active() || !ds.FindField("Kodus") || !ds.FindField("Nazwaurzskarb")) return all;
    const auto mark = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        all.push_back({ds.FieldByName("Kodus").AsString(), ds.FieldByName("Nazwaurzskarb").AsString()});
    if (ds.BookmarkValid(mark)) ds.GotoBookmark(mark);
    return all;
}

std::vector<TaxOffice> TaxOfficesMatching(const std::vector<TaxOffice>& all, const std::string& typed) {
    std::string wanted;
    for (char ch : typed)
        if (ch != ' ') wanted += ch;
    if (wanted.empty()) return all;
    wanted = qz::os::FoldCase(wanted);
    std::vector<TaxOffice> kept;
    for (const auto& o : all)
        if (qz::os::FoldCase(o.code).find(wanted) != std::string::npos ||
            qz::os::FoldCase(o.name).find(wanted) != std::string::npos)
            kept.push_back(o);
    return kept;
}

std::optional<YearParameters> ReadPanelYearParameters(const std::string& yearFolder, const std::string& yearText) {
    if (!qz::db::Table::Exists(yearFolder, files::YearParams)) return std::nullopt;
    qz::db::Table t;
    t.Open(yearFolder, files::YearParams);
    if (!t.FindKey({yearText})) return std::nullopt;
    return RowTexts(t);
}

void StoreYearParameters(const YearParameters& p, bool quarterly, WorkingContext& c) {
    const std::string folder = YearFolderOf(c);
    if (!qz::db::Table::Exists(folder, files::YearParams)) CreateDeclaredTable(folder, files::YearParams);
    qz::db::Table t;
    t.Open(folder, files::YearParams);
    if (t.FindKey({c.CurrentYearText})) {
        t.Edit();
    } else {
        t.Append();
    }
    for (const char* f : kParamAccounts) t.SetField(f, Get(p, f));
    if (p.count("RozlNALICZ")) t.SetField("RozlNALICZ", ToNumber(Get(p, "RozlNALICZ")));
    if (p.count("CITPIT")) t.SetField("CITPIT", Get(p, "CITPIT"));
    if (p.count("DataBO")) t.SetField("DataBO", Get(p, "DataBO"));
    t.SetField("ROK", c.CurrentYearText);
    t.SetField("VATKWART", static_cast<std::int64_t>(quarterly ? 1 : 0));
    t.Post();
    c.QuarterlyVat = quarterly ? 1 : 0;
    c.CostSettlementAccount = t.FieldByName("PKTO490").AsString();
    c.CashAccount = t.FieldByName("PKASA").AsString();
    c.BankAccount = t.FieldByName("PBANK").AsString();
    c.ReceivablesAccount = t.FieldByName("KTOODBIOR").AsString();
    c.PayablesAccount = t.FieldByName("KTODOST").AsString();
    c.VatDeductionRatio = t.FieldByName("RozlNALICZ").AsDouble();
    c.InputVatAccount = t.FieldByName("PZVAT").AsString();
    c.OutputVatAccount = t.FieldByName("PSVAT").AsString();
    c.CitRate = t.FieldByName("STCIT").AsDouble();
    c.LinearTaxRate = c.CitRate;
    c.CitPitFlag = t.FieldByName("CITPIT").AsString();
}

void ApplyVatCommands(MainWindowPort& w, const WorkingContext& c) {
    static const char* const kRegisterPrintouts[] = {"BtnSubMenuSprz170", "BtnSubMenuZakup160", "BtnSubMenuSrTrw165"};
    static const char* const kRateColumns[] = {"D1NETTO22", "D1VAT22", "D1NETTO07", "D1VAT07",   "D1NETTO05",
                                               "D1VAT05",   "D1NETTO03", "D1VAT03", "D1NETTO00", "D1NETTOZW"};
    const bool payer = c.CompanyVatPayer == "0";
    if (payer) {
        for (const char* n : {"RibBtnSubItemSzablony", "SeparatorWdrVAT", "SubMenuVAT"}) w.SetCommandVisible(n, true);
        for (const char* n : kRegisterPrintouts) w.SetCommandVisible(n, true);
        for (const char* n : {"BtnNowy13", "BtnNowy14", "BtnNowy15", "BtnNowy21", "BtnNowy22", "BtnNowy23",
                              "BtnNowy25", "BtnNowy26", "BtnNowy27"})
            w.SetCommandVisible(n, true);
        const bool partial = c.VatDeductionRatio < 100;
        w.SetCommandVisible("BtnNowy23", partial);
        w.SetCommandVisible("BtnNowy27", partial);
        for (const char* f : {"DATAR", "DATAZ", "SUMNETTO", "SUMVAT", "SUMBRUTTO"}) w.SetColumnVisible(f, true);
        for (const char* f : kRateColumns) w.SetColumnVisible(f, true);
        for (const char* f : {"DSTRANSPOZ", "DZTYP"}) w.SetColumnVisible(f, true);
    } else {
        for (const char* n : {"SeparatorWdrVAT", "SubMenuVAT", "BtnNowy13", "BtnNowy14", "BtnNowy15", "BtnNowy21",
                              "BtnNowy23", "BtnNowy26", "BtnNowy27"})
            w.SetCommandVisible(n, false);
        for (const char* n : kRegisterPrintouts) w.SetCommandVisible(n, false);
        w.SetCommandVisible("BtnNowy22", c.CurrentYear > 2018);
        for (const char* f : kRateColumns) w.SetColumnVisible(f, false);
    }
    const bool before2019 = c.CurrentYear <= 2018;
    w.SetCommandCaption("BtnNowy22",
                        before2019 ? (payer ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy"
                                            : "22-  ZAKUPY - paliwo i inne - samochód osobowy")
                                   : (payer ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy - 20% - 75% "
                                              "- 100% koszt podatkowy"
                                            : "22-  ZAKUPY - paliwo i inne - samochód osobowy - 20% - 75% - 100%  "
                                              "koszt podatkowy"));
}

std::string OtherCompanyWarning(const std::string& loaded, const std::string& button) {
    return "Program blokuje możliwość edytowania innych firm.\r- Ustaw się na wczytanej firmie " + loaded +
           " i kliknij <" + button + ">" + "\r" + "  lub Wybierz inną firmę" + "\r" +
           "  Kliknij przycisk <Zmień Firmę/Rok> aby wczytać nową firmę.";
}

// --- Building the page -----------------------------------------------------------------

TCompanyPanel::TCompanyPanel(MainWindowPort& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName("BackstageView");
    setWindowTitle(Q("Firma"));
    auto* layout = new QVBoxLayout(this);
    view_ = new QTabWidget(this);
    view_->setObjectName("BackstageViewTabs");
    auto* companyPage = new QWidget(view_);
    auto* partnersPage = new QWidget(view_);
    view_->addTab(companyPage, Q("OBSŁUGA FIRMY"));
    view_->addTab(partnersPage, Q("WSPÓLNICY"));
    layout->addWidget(view_);
    BuildCompanyTab(companyPage);
    BuildPartnersTab(partnersPage);
    connect(view_, &QTabWidget::currentChanged, this, [this](int index) {
        // BackstageViewTabChanged
        if (!Ctx().DataEventsEnabled) return;
        if (index == 0) {
            dataTabs_->setCurrentIndex(0);
            postOfficeLabel_->setVisible(!Editing());
        } else if (index == 1) {
            OpenPartnersTab();
        }
    });
    resize(1000, 650);
}

TCompanyPanel::~TCompanyPanel() = default;

QLineEdit* TCompanyPanel::AddEdit(std::map<std::string, QLineEdit*>& edits, const std::string& field, int maxLength,
                                  const char* objectPrefix) {
    auto* e = new QLineEdit(this);
    e->setObjectName(Q(std::string(objectPrefix) + field));
    if (maxLength > 0) e->setMaxLength(maxLength);
    qz::ui::SetCapitals(e);
    edits[field] = e;
    return e;
}

QString TCompanyPanel::Text(const std::string& field) const {
    const auto it = edits_.find(field);
    return it == edits_.end() ? QString() : it->second->text();
}

void TCompanyPanel::SetText(const std::string& field, const std::string& text) {
    if (auto it = edits_.find(field); it != edits_.end()) it->second->setText(Q(text));
}

void TCompanyPanel::BuildCompanyTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    listCaption_ = new QLabel(page);
    listCaption_->setObjectName("LayGorny");
    layout->addWidget(listCaption_);
    companies_ = new QTableWidget(0, 8, page);
    companies_->setObjectName("gvUzytkow");
    companies_->setHorizontalHeaderLabels({Q("FOLDER"), Q("Nazwa skrócona"), Q("NIP"), Q("Miejscowość"), Q("Kod"),
                                           Q("Ulica"), Q("Dom"), Q("Lokal")});
    companies_->setSelectionBehavior(QAbstractItemView::SelectRows);
    companies_->setSelectionMode(QAbstractItemView::SingleSelection);
    companies_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    companies_->verticalHeader()->hide();
    layout->addWidget(companies_, 1);
    connect(companies_, &QTableWidget::currentCellChanged, this, [this] { FocusedCompanyChanged(); });
    connect(companies_, &QTableWidget::cellDoubleClicked, this, [this] { gvUzytkowDblClick(); });

    auto* buttons = new QHBoxLayout;
    editButton_ = new QPushButton(Q("&Edytuj    "), page);
    editButton_->setObjectName("EdytujBtnU");
    auto* newButton = new QPushButton(Q("&Nowa    "), page);
    newButton->setObjectName("NowyBtnU");
    auto* deleteButton = new QPushButton(Q("&Usuń"), page);
    deleteButton->setObjectName("KasujBtnU");
    auto* changeButton = new QPushButton(Q("Zmień Firmę / Rok"), page);
    changeButton->setObjectName("ZmienUzytkownika");
    gusButton_ = new QToolButton(page);
    gusButton_->setObjectName("ButGUS");
    gusButton_->setText(Q("&GUS"));
    gusButton_->setToolTip(Q("Sprawdź dane firmy z bazy GUS, MF i KRS"));
    gusButton_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* gusMenu = new QMenu(gusButton_);
    QAction* gusItem = gusMenu->addAction(Q("&GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd"));
    gusItem->setObjectName("PopVat1");
    QAction* vatItem = gusMenu->addAction(Q("MF- Sprawdź status podmiotu w VAT - NIP - czy jest podmiotem czynnym"));
    vatItem->setObjectName("PopVat2");
    QAction* krsItem = gusMenu->addAction(Q("KRS -Sprawdź status podmiotu - NIP jako parametr"));
    krsItem->setObjectName("PopVat3");  // no action
    gusButton_->setMenu(gusMenu);
    for (QWidget* b : std::initializer_list<QWidget*>{editButton_, newButton, deleteButton, changeButton, gusButton_})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(editButton_, &QPushButton::clicked, this, [this] { LayGlownyAdrUzCaptionClick(); });
    connect(newButton, &QPushButton::clicked, this, [this] { NowyBtnUClick(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { KasujBtnUClick(); });
    connect(changeButton, &QPushButton::clicked, this, [this] { ZmienUzytkownikaExecute(); });
    connect(gusButton_, &QToolButton::clicked, this, [this] { ButGUSClick(); });
    connect(gusItem, &QAction::triggered, this, [this] { ButGUSClick(); });
    connect(vatItem, &QAction::triggered, this, [this] { PopVat2Click(); });

    dataTabs_ = new QTabWidget(page);
    dataTabs_->setObjectName("GrupaZakladekAdresy");
    layout->addWidget(dataTabs_, 1);

    // " Dane adresowe " (0)
    auto* t0 = new QWidget(dataTabs_);
    auto* f0 = new QFormLayout(t0);
    AddEdit(edits_, "FOLDER", 8)->setReadOnly(true);
    f0->addRow(Q("Symbol"), edits_["FOLDER"]);
    f0->addRow(Q("NIP"), AddEdit(edits_, "NIP", 13));
    f0->addRow(Q("REGON"), AddEdit(edits_, "REGON", 14));
    qz::ui::SetDigitsOnly(edits_["NIP"]);
    qz::ui::SetDigitsOnly(edits_["REGON"]);
    f0->addRow(Q("Nazwa skrócona"), AddEdit(edits_, "NAZWASKR", 40));
    f0->addRow(Q("Nazwa pełna"), AddEdit(edits_, "NAZWA1", 60));
    f0->addRow(Q("c.d."), AddEdit(edits_, "NAZWA2", 60));
    auto* post = new QHBoxLayout;
    post->addWidget(AddEdit(edits_, "KOD", 6));
    postOfficeEdit_ = AddEdit(edits_, "POCZTA", 30, "cxPocztaM_");
    postOfficeEdit_->setObjectName("cxPocztaM");
    postOfficeLabel_ = new QLabel(t0);
    postOfficeLabel_->setObjectName("cxLabelPoczta");
    post->addWidget(postOfficeEdit_);
    post->addWidget(postOfficeLabel_);
    f0->addRow(Q("Poczta"), post);
    f0->addRow(Q("Miejscowość"), AddEdit(edits_, "MIASTO", 30));
    f0->addRow(Q("Ulica"), AddEdit(edits_, "ULICA", 30));
    f0->addRow(Q(" Dom"), AddEdit(edits_, "NRDOM", 5));
    f0->addRow(Q(" Lokal"), AddEdit(edits_, "NRLOK", 5));
    f0->addRow(Q("Gmina"), AddEdit(edits_, "GMINA", 26));
    f0->addRow(Q("Powiat"), AddEdit(edits_, "POWIAT", 30));
    f0->addRow(Q("Województwo"), AddEdit(edits_, "WOJEW", 30));
    dataTabs_->addTab(t0, Q(" Dane adresowe "));

    // "  Rachunki bankowe  " (1)
    auto* t1 = new QWidget(dataTabs_);
    auto* f1 = new QFormLayout(t1);
    f1->addRow(Q("Rachunek bankowy firmy"), AddEdit(edits_, "RACHBANK3", 0));
    for (int i = 0; i < 2; ++i) {
        officeFilter_[i] = new QLineEdit(t1);
        officeFilter_[i]->setObjectName(i == 0 ? "UrzadSkarbN" : "UrzadSkarbCit");
        officeList_[i] = new QListWidget(t1);
        officeList_[i]->setObjectName(i == 0 ? "UrzadSkarbNList" : "UrzadSkarbCitList");
        officeList_[i]->setMaximumHeight(90);
        auto* box = new QVBoxLayout;
        box->addWidget(officeFilter_[i]);
        box->addWidget(officeList_[i]);
        const bool vat = i == 0;
        f1->addRow(Q(vat ? "Kod US VAT" : "Kod US CIT / PIT"), box);
        f1->addRow(QString(), AddEdit(edits_, vat ? "URZSKARVAT" : "URZSKARCIT", 50));
        edits_[vat ? "URZSKARVAT" : "URZSKARCIT"]->setReadOnly(true);
        f1->addRow(Q("  Rach. bankowy"), AddEdit(edits_, vat ? "RACHBANK1" : "RACHBANK2", 0));
        connect(officeFilter_[i], &QLineEdit::textEdited, this,
                [this, vat](const QString& text) { ChooserTextEdited(vat, text); });
        connect(officeFilter_[i], &QLineEdit::editingFinished, this, [this, vat] { ChooserExit(vat); });
        connect(officeList_[i], &QListWidget::itemClicked, this, [this, vat] {
            PanelState().TaxOfficePicked = true;
            ChooserExit(vat);
        });
    }
    f1->addRow(Q("Nazwisko"), AddEdit(edits_, "NAZWISKO", 30));
    f1->addRow(Q("         Imię"), AddEdit(edits_, "IMIE", 15));
    dataTabs_->addTab(t1, Q("  Rachunki bankowe  "));

    // "  Rodzaj płatnika  " (2)
    auto* t2 = new QWidget(dataTabs_);
    auto* f2 = new QFormLayout(t2);
    auto* bo = new QHBoxLayout;
    boYear_ = new QLabel(t2);
    boMonth_ = new QComboBox(t2);
    boMonth_->setObjectName("cxComboBox1");
    for (int m = 1; m <= 12; ++m) boMonth_->addItem(Q((m < 10 ? "0" : "") + std::to_string(m)));
    bo->addWidget(boYear_);
    bo->addWidget(boMonth_);
    bo->addWidget(new QLabel(Q("-01"), t2));
    bo->addStretch();
    f2->addRow(Q("Zmiana miesiąca Bilansu Otwarcia"), bo);
    citpit_ = new QComboBox(t2);
    citpit_->setObjectName("CITPIT");
    citpit_->addItems({Q("CIT-8  - podatnicy nie będący osobami fizycznymi"), Q("PIT-5 - według skali podatkowej"),
                       Q("PIT-5L - podatek liniowy")});
    f2->addRow(Q("Rodzaj deklaracji rozliczeniowej z Urzędem Skarbowym"), citpit_);
    payerKind_ = new QComboBox(t2);
    payerKind_->setObjectName("RODZPLAT");
    payerKind_->addItems({Q("Płatnik niebędący osobą fizyczną"), Q("Osoba fizyczna")});
    f2->addRow(Q("Rodzaj płatnika"), payerKind_);
    personGroup_ = new QGroupBox(Q("Dane dla osoby fizycznej"), t2);
    auto* fp = new QFormLayout(personGroup_);
    fp->addRow(Q("Nazwisko os.fiz."), AddEdit(edits_, "NAZWPLATN", 32));
    fp->addRow(Q("Imię os.fiz."), AddEdit(edits_, "IMIEPLATN", 22));
    fp->addRow(Q("Data ur. (rrrr-mm-dd)"), AddEdit(edits_, "DATAUR", 0));
    f2->addRow(personGroup_);
    dataTabs_->addTab(t2, Q("  Rodzaj płatnika  "));
    connect(payerKind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Ctx().CompanyPanelShown) personGroup_->setVisible(index != 0);
    });
    connect(boMonth_, &QComboBox::activated, this, [this] {
        // Leaving the opening-balance month: the change is asked and stored with the page.
        if (!params_ || !Editing()) return;
        const std::string stored = Get(*params_, "DataBO");
        const auto outcome = ChangeOpeningBalanceMonth(
            Ctx(), stored, S(boMonth_->currentText()), AppDataModule().cdsNotyRejT,
            [this](const std::string& date) { (*params_)["DataBO"] = date; });
        if (outcome == OpeningBalanceOutcome::Cancelled && stored.size() >= 7)
            boMonth_->setCurrentText(Q(stored.substr(5, 2)));
    });

    // "  Ustawienia VAT  " (3)
    auto* t3 = new QWidget(dataTabs_);
    auto* f3 = new QVBoxLayout(t3);
    vatPayer_ = new QComboBox(t3);
    vatPayer_->setObjectName("VATOWIEC");
    vatPayer_->addItems({Q("Tak- jest płatnikiem podatku VAT"), Q("Nie")});
    f3->addWidget(vatPayer_);
    vatGroup_ = new QGroupBox(Q("Rozliczenie VAT"), t3);
    auto* vg = new QVBoxLayout(vatGroup_);
    quarterly_ = new QCheckBox(Q("VAT rozliczany kwartalnie   "), vatGroup_);
    quarterly_->setObjectName("VATKWART");
    vg->addWidget(quarterly_);
    f3->addWidget(vatGroup_);
    ratioGroup_ = new QGroupBox(Q("Współczynnik proporcji - dotyczy rejestru zakupów"), t3);
    auto* rg = new QVBoxLayout(ratioGroup_);
    rg->addWidget(AddEdit(edits_, "RozlNALICZ", 6));
    edits_["RozlNALICZ"]->setObjectName("ROZLNALICZ");
    f3->addWidget(ratioGroup_);
    f3->addStretch();
    dataTabs_->addTab(t3, Q("  Ustawienia VAT  "));
    connect(vatPayer_, &QComboBox::currentIndexChanged, this, [this] { ShowVatGroups(); });

    // "Domyślne konta " (4) and " Konta VAT " (5)
    auto* t4 = new QWidget(dataTabs_);
    auto* f4 = new QFormLayout(t4);
    const std::pair<const char*, const char*> accounts4[] = {
        {"KTOODBIOR", "Odbiorcy"}, {"KTODOST", "Dostawcy"}, {"PKTO490", "Kontrola kosztów"},
        {"PKASA", "KASA"},         {"PBANK", "BANK"}};
    for (const auto& [field, caption] : accounts4) f4->addRow(Q(caption), AddEdit(edits_, field, 3));
    f4->addRow(new QLabel(Q("000 - brak kontroli"), t4));
    dataTabs_->addTab(t4, Q("Domyślne konta "));
    auto* t5 = new QWidget(dataTabs_);
    auto* f5 = new QFormLayout(t5);
    const std::pair<const char*, const char*> accounts5[] = {
        {"KTOZAK", "ZAKUPY"}, {"KTOSRTRW", "Konto Netto WN"}, {"PZVAT", "VAT naliczony"}, {"PSVAT", "VAT należny"}};
    for (const auto& [field, caption] : accounts5) f5->addRow(Q(caption), AddEdit(edits_, field, 3));
    f5->addRow(new QLabel(Q("000 - brak rozliczenia zakupu materiałów"), t5));
    f5->addRow(new QLabel(Q("000 - brak rozliczenia zakupu środków trwałych"), t5));
    dataTabs_->addTab(t5, Q(" Konta VAT "));
    for (const char* f : kParamAccounts) {
        qz::ui::SetInputRule(edits_[f], AccountRule());
        const std::string field = f;
        connect(edits_[f], &QLineEdit::editingFinished, this, [this, field] { AccountExit(field); });
    }
    for (const char* f : {"RACHBANK3", "RACHBANK1", "RACHBANK2"}) {
        qz::ui::SetInputRule(edits_[f], {});
        edits_[f]->setInputMask(Q(kBankMask));
    }
    qz::ui::SetInputRule(edits_["DATAUR"], {});
    edits_["DATAUR"]->setInputMask(Q(kDateMask));

    // Field exits.
    connect(edits_["NIP"], &QLineEdit::editingFinished, this, [this] { cxDBEditNipExit(); });
    connect(edits_["KOD"], &QLineEdit::editingFinished, this, [this] { cxEKODExit(); });
    connect(postOfficeEdit_, &QLineEdit::editingFinished, this, [this] { cxPocztaMExit(); });
    connect(edits_["NAZWASKR"], &QLineEdit::editingFinished, this, [this] { cxDBEditNazwaSkrExit(); });
    connect(edits_["URZSKARVAT"], &QLineEdit::editingFinished, this, [this] { cxEUrzSkarbVExit(); });
    connect(edits_["RACHBANK1"], &QLineEdit::editingFinished, this, [this] { cxERACHBANK1Exit(); });
    connect(edits_["RACHBANK2"], &QLineEdit::editingFinished, this, [this] { cxERACHBANK1Exit(); });
    dataTabs_->setEnabled(false);
}

void TCompanyPanel::BuildPartnersTab(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* caption = new QLabel(Q("Dane wspólników"), page);
    layout->addWidget(caption);
    partners_ = new QTableWidget(0, 4, page);
    partners_->setObjectName("gvKprWlasT");
    partners_->setHorizontalHeaderLabels({Q("Nazwisko"), Q("Imię"), Q("Udział [%]"), Q("NIP")});
    partners_->setSelectionBehavior(QAbstractItemView::SelectRows);
    partners_->setSelectionMode(QAbstractItemView::SingleSelection);
    partners_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    partners_->verticalHeader()->hide();
    layout->addWidget(partners_, 1);
    connect(partners_, &QTableWidget::currentCellChanged, this, [this] {
        if (Ctx().CompanyPanelOpen && !partnerTabs_->isEnabled()) ShowPartner();
    });
    connect(partners_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!partnerTabs_->isEnabled() && FocusedPartner() > 0) SetPartnerEditing(true);
    });

    auto* buttons = new QHBoxLayout;
    partnerEdit_ = new QPushButton(Q("&Edytuj    "), page);
    partnerEdit_->setObjectName("EdytujBtnKsiegU");
    partnerEdit_->setToolTip(Q("Edytuj dane udziałowców / Zapisz zmiany"));
    partnerNew_ = new QPushButton(Q("&Nowy "), page);
    partnerNew_->setObjectName("EdytujBtnNowyUdz");
    partnerNew_->setToolTip(Q("Dodaj nowego udziałowca"));
    partnerDelete_ = new QPushButton(Q("&Usun"), page);
    partnerDelete_->setObjectName("EdytujBtnKasujUdz");
    partnerDelete_->setToolTip(Q("Usuń  udziałowca"));
    for (QPushButton* b : {partnerEdit_, partnerNew_, partnerDelete_}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(partnerEdit_, &QPushButton::clicked, this, [this] { LayGlownyUstawWspolnicyCaptionClick(); });
    connect(partnerNew_, &QPushButton::clicked, this, [this] { EdytujBtnNowyUdzClick(); });
    connect(partnerDelete_, &QPushButton::clicked, this, [this] { EdytujBtnKasujUdzClick(); });

    partnerTabs_ = new QTabWidget(page);
    partnerTabs_->setObjectName("Dane wspólnika");
    layout->addWidget(partnerTabs_, 1);
    auto* p0 = new QWidget(partnerTabs_);
    auto* f0 = new QFormLayout(p0);
    f0->addRow(Q("Udział procentowy"), AddEdit(partnerEdits_, "UDZIAL", 0, "W"));
    qz::ui::SetInputRule(partnerEdits_["UDZIAL"], qz::ui::CommaToDotRule());
    f0->addRow(Q("Nazwisko"), AddEdit(partnerEdits_, "NAZWISKO", 30, "W"));
    f0->addRow(Q("Imię"), AddEdit(partnerEdits_, "IMIE", 15, "W"));
    f0->addRow(Q("NIP"), AddEdit(partnerEdits_, "NIP", 14, "W"));
    f0->addRow(Q("      REGON"), AddEdit(partnerEdits_, "RegonW", 14, "W"));
    qz::ui::SetDigitsOnly(partnerEdits_["RegonW"]);
    pit5l_ = new QComboBox(p0);
    pit5l_->setObjectName("WPIT5L");
    pit5l_->addItems({Q("PIT-5 - według skali podatkowej"), Q("PIT-5L - podatek liniowy")});
    f0->addRow(Q("Rodzaj deklaracji rozliczeniowej z Urzędem Skarbowym"), pit5l_);
    auto* post = new QHBoxLayout;
    post->addWidget(AddEdit(partnerEdits_, "KODPOCZT", 6, "W"));
    partnerPostOffice_ = new QLabel(p0);
    partnerPostOffice_->setObjectName("cxLabelPocztaW");
    post->addWidget(partnerPostOffice_);
    f0->addRow(Q("Poczta"), post);
    f0->addRow(Q("Miejscowość"), AddEdit(partnerEdits_, "MIASTO", 30, "W"));
    f0->addRow(Q("Ulica"), AddEdit(partnerEdits_, "ULICA", 30, "W"));
    f0->addRow(Q(" Dom"), AddEdit(partnerEdits_, "NRDOM", 10, "W"));
    f0->addRow(Q(" Lokal"), AddEdit(partnerEdits_, "NRLOK", 5, "W"));
    f0->addRow(Q("Miejsce prowadzenia działalności"), AddEdit(partnerEdits_, "MIEJSCE", 30, "W"));
    partnerOffice_ = new QComboBox(p0);
    partnerOffice_->setObjectName("UrzadSkarbPit");
    f0->addRow(Q("Kod US PIT  "), partnerOffice_);
    f0->addRow(QString(), AddEdit(partnerEdits_, "URZSKARB", 50, "W"));
    partnerEdits_["URZSKARB"]->setReadOnly(true);
    f0->addRow(Q("Rachunek bankowy"), AddEdit(partnerEdits_, "RACHBANK", 0, "W"));
    qz::ui::SetInputRule(partnerEdits_["RACHBANK"], {});
    partnerEdits_["RACHBANK"]->setInputMask(Q(kBankMask));
    partnerTabs_->addTab(p0, Q("  Dane adresowe do PIT  "));
    auto* p1 = new QWidget(partnerTabs_);
    auto* f1 = new QFormLayout(p1);
    f1->addRow(Q("Kraj"), AddEdit(partnerEdits_, "KRAJ", 20, "W"));
    f1->addRow(Q("Skrót"), AddEdit(partnerEdits_, "KodDE", 2, "W"));
    f1->addRow(Q("Obywatelstwo"), AddEdit(partnerEdits_, "OBYWATEL", 20, "W"));
    f1->addRow(Q("Gmina"), AddEdit(partnerEdits_, "GMINA", 26, "W"));
    f1->addRow(Q("Data urodzennia"), AddEdit(partnerEdits_, "DATAUR", 0, "W"));
    qz::ui::SetInputRule(partnerEdits_["DATAUR"], {});
    partnerEdits_["DATAUR"]->setInputMask(Q("0000-00-00;_"));
    f1->addRow(Q("Rodzaj działalności"), AddEdit(partnerEdits_, "NAZWROD", 30, "W"));
    partnerTabs_->addTab(p1, Q("  Pozostałe dane  "));
    partnerTabs_->setEnabled(false);
    connect(partnerEdits_["KODPOCZT"], &QLineEdit::editingFinished, this, [this] { cxKODPOCZTWExit(); });
    connect(partnerOffice_, &QComboBox::activated, this, [this](int index) {
        // Leaving the chooser: the chosen office's name goes with the partner.
        if (index >= 0 && index < static_cast<int>(offices_.size()))
            partnerEdits_["URZSKARB"]->setText(Q(offices_[static_cast<std::size_t>(index)].name));
        PanelState().TaxOfficePicked = true;
    });
}

// --- Opening and closing ------------------------------------------------------------------

void TCompanyPanel::BackstageViewPopup() {
    WorkingContext& c = Ctx();
    const bool events = c.DataEventsEnabled;
    c.DataEventsEnabled = false;  // the tab changes below are the page's own
    dataTabs_->setCurrentIndex(0);
    view_->setCurrentIndex(0);
    view_->setTabEnabled(1, true);
    for (const char* n : kPanelCommands) window_.SetCommandEnabled(n, false);
    c.PreviousCompanySymbol = c.CurrentCompanySymbol;
    editButton_->setText(Q("&Edytuj"));
    listCaption_->setText(
        Q("< " + c.PreviousCompanySymbol + " >     za rok : " + c.CurrentYearText + "   - wczytana firma"));
    c.CompanyPanelOpen = true;
    c.CompanyPanelShown = true;
    postOfficeLabel_->setVisible(true);
    offices_ = TaxOfficeList();
    partnerOffice_->clear();
    for (const auto& o : offices_) partnerOffice_->addItem(Q(o.code + "  " + o.name));
    company_ = ReadCompany(SystemFolderOf(c), c.CurrentCompanySymbol).value_or(CompanyRow{});
    FillCompanyList();
    SelectCompany(c.CurrentCompanySymbol);
    if (companies_->currentRow() < 0 && companies_->rowCount() > 0) companies_->setCurrentCell(0, 0);
    SetEditing(false);
    FocusedCompanyChanged();

    params_ = ReadPanelYearParameters(YearFolderOf(c), c.CurrentYearText);
    if (!params_) {
        // The page opens without the year's settings; closing it writes a row
        // with the default accounts rather than empty ones.
        ShowWarning("Uwaga !", "Brak danych w zb. Paramqz.db");
        YearParameters defaults;
        for (const auto& a : DefaultAccounts()) defaults[a.field] = a.value;
        defaults["RozlNALICZ"] = "100";
        defaults["CITPIT"] = "0";
        defaults["DataBO"] = c.CurrentYearText + "-01-01";
        params_ = defaults;
        quarterly_->setChecked(c.QuarterlyVat == 1);
    } else {
        const bool q = ToNumber(Get(*params_, "VATKWART")) == 1;
        quarterly_->setChecked(q);
        c.QuarterlyVat = q ? 1 : 0;
        c.OpeningBalanceDate = Get(*params_, "DataBO");
    }
    for (const char* f : kParamAccounts) SetText(f, Get(*params_, f));
    SetText("RozlNALICZ", FloatToStrFixed(ToNumber(Get(*params_, "RozlNALICZ")), 0, 0));
    citpit_->setCurrentIndex(std::max(0, std::min(2, std::atoi(Get(*params_, "CITPIT").c_str()))));
    const std::string bo = Get(*params_, "DataBO");
    boYear_->setText(Q(bo.size() >= 4 ? bo.substr(0, 4) + "-" : c.CurrentYearText + "-"));
    if (bo.size() >= 7) boMonth_->setCurrentText(Q(bo.substr(5, 2)));
    c.DataEventsEnabled = events;
}

bool TCompanyPanel::BackstageViewCloseUp() {
    WorkingContext& c = Ctx();
    if (!c.CompanyPanelOpen) return true;
    const std::string focused = c.CurrentCompanySymbol;
    const std::string symbol = c.PreviousCompanySymbol;
    c.CurrentCompanySymbol = symbol;
    if (Editing()) {
        GatherCompany();
        // A refused NIP keeps the panel open on it with everything typed.
        if (!SaveCompanyData(company_, c)) {
            c.CurrentCompanySymbol = focused;
            edits_["NIP"]->setFocus();
            return false;
        }
    }
    c.CompanyPanelOpen = false;
    if (partnerTabs_->isEnabled() && FocusedPartner() > 0) SavePartner(FocusedPartner(), GatherPartner(), c);
    SetPartnerEditing(false);
    SetEditing(false);

    // Year parameters.
    if (params_) {
        for (const char* f : kParamAccounts) (*params_)[f] = DefaultAccountOnExit(f, S(Text(f)));
        (*params_)["RozlNALICZ"] = S(Text("RozlNALICZ"));
        (*params_)["CITPIT"] = std::to_string(citpit_->currentIndex());
        StoreYearParameters(*params_, quarterly_->isChecked(), c);
    }

    // Company.
    if (const auto row = ReadCompany(SystemFolderOf(c), symbol)) {
        CopyCompanyToContext(*row, PostOfficeOf(YearFolderOf(c), Get(*row, "KOD")), c);
        ApplyVatCommands(window_, c);
    }
    c.CompanyDataPath = c.RqRootFolder + c.CurrentCompanySymbol;
    for (const char* n : kPanelCommands) window_.SetCommandEnabled(n, true);
    return true;
}

void TCompanyPanel::SetCompanyListVisible(bool visible) { companies_->setVisible(visible); }

void TCompanyPanel::MarkLoadedCompany() {
    listCaption_->setStyleSheet("color: red");
    companies_->setFocus();
}

// --- "OBSŁUGA FIRMY" ----------------------------------------------------------------------

void TCompanyPanel::FillCompanyList() {
    WorkingContext& c = Ctx();
    const bool open = c.CompanyPanelOpen;
    c.CompanyPanelOpen = false;  // no record-change handling while the grid is refilled
    companies_->setRowCount(0);
    qz::db::Table t;
    const std::string folder = SystemFolderOf(c);
    if (qz::db::Table::Exists(folder, files::CompanyList)) {
        t.Open(folder, files::CompanyList);
        int r = 0;
        for (t.First(); !t.Eof(); t.Next(), ++r) {
            companies_->insertRow(r);
            int col = 0;
            for (const char* f : {"FOLDER", "NAZWASKR", "NIP", "MIASTO", "KOD", "ULICA", "NRDOM", "NRLOK"})
                companies_->setItem(r, col++, new QTableWidgetItem(Q(t.FieldByName(f).AsString())));
        }
    }
    c.CompanyCount = companies_->rowCount();
    c.CompanyPanelOpen = open;
}

void TCompanyPanel::SelectCompany(const std::string& symbol) {
    for (int r = 0; r < companies_->rowCount(); ++r)
        if (S(companies_->item(r, 0)->text()) == symbol) {
            companies_->setCurrentCell(r, 0);
            return;
        }
}

std::string TCompanyPanel::FocusedSymbol() const {
    const int r = companies_->currentRow();
    return r < 0 ? std::string() : S(companies_->item(r, 0)->text());
}

bool TCompanyPanel::Editing() const { return dataTabs_->isEnabled(); }

std::string TCompanyPanel::PostOfficeOfKey(const std::string& kod) const {
    return PostOfficeOf(YearFolderOf(Ctx()), kod);
}

void TCompanyPanel::ShowCompany(const CompanyRow& row) {
    for (const char* f : kCompanyFields) SetText(f, Get(row, f));
    const std::string kod = Get(row, "KOD");
    std::string poczta, powiat, wojew;
    const std::string year = YearFolderOf(Ctx());
    if (!kod.empty() && qz::db::Table::Exists(year, files::Postcodes)) {
        qz::db::Table t;
        t.Open(year, files::Postcodes);
        if (t.FindKey({kod})) {
            poczta = t.FieldByName("POCZTA").AsString();
            powiat = t.FieldByName("POWIAT").AsString();
            wojew = t.FieldByName("WOJEW").AsString();
        }
    }
    postOfficeLabel_->setText(Q(poczta));
    postOfficeEdit_->setText(Q(poczta));
    SetText("POWIAT", powiat);
    SetText("WOJEW", wojew);
    payerKind_->setCurrentIndex(Get(row, "RODZPLAT") == "1" ? 1 : 0);
    personGroup_->setVisible(Get(row, "RODZPLAT") != "0" && !Get(row, "RODZPLAT").empty());
    vatPayer_->setCurrentIndex(Get(row, "VATOWIEC") == "1" ? 1 : 0);
    ShowVatGroups();
    for (int i = 0; i < 2; ++i) {
        officeFilter_[i]->clear();
        FillChooser(i == 0, "");
        const std::string code = Get(row, i == 0 ? "KodusVAT" : "KodusCIT");
        for (int r = 0; r < officeList_[i]->count(); ++r)
            if (S(officeList_[i]->item(r)->data(Qt::UserRole).toString()) == code) officeList_[i]->setCurrentRow(r);
        if (officeList_[i]->currentRow() < 0 && officeList_[i]->count() > 0) officeList_[i]->setCurrentRow(0);
    }
}

void TCompanyPanel::GatherCompany() {
    for (const char* f : kCompanyFields) {
        if (std::string(f) == "FOLDER") continue;
        bool masked = false;
        for (const char* m : kMaskedCompany) masked = masked || std::string(m) == f;
        company_[f] = masked ? MaskedText(edits_[f]) : Trim(S(Text(f)));
    }
    company_["RODZPLAT"] = payerKind_->currentIndex() == 1 ? "1" : "0";
    company_["VATOWIEC"] = vatPayer_->currentIndex() == 1 ? "1" : "0";
}

void TCompanyPanel::ShowVatGroups() {
    const bool payer = vatPayer_->currentIndex() == 0;
    vatPayer_->setToolTip(Q(payer ? "Płatnik podatku VAT " : "Nie jest płatnikiem podatku VAT"));
    vatGroup_->setVisible(payer);
    ratioGroup_->setVisible(payer);
}

void TCompanyPanel::FocusedCompanyChanged() {
    WorkingContext& c = Ctx();
    if (!c.CompanyPanelOpen) return;
    const std::string symbol = FocusedSymbol();
    if (!Editing()) {
        postOfficeEdit_->setVisible(false);
        postOfficeLabel_->setVisible(true);
        if (symbol == c.PreviousCompanySymbol)
            ShowCompany(company_);
        else
            ShowCompany(ReadCompany(SystemFolderOf(c), symbol).value_or(CompanyRow{}));
    }
    // Only the loaded company can be edited; its partners only while it is focused.
    const bool loaded = symbol == c.PreviousCompanySymbol;
    editButton_->setEnabled(loaded);
    if (!loaded) dataTabs_->setEnabled(false);
    view_->setTabEnabled(1, loaded);
}

void TCompanyPanel::SetEditing(bool on) {
    dataTabs_->setEnabled(on);
    postOfficeEdit_->setVisible(on);
    postOfficeLabel_->setVisible(!on);
    editButton_->setText(Q(on ? "&Zapisz" : "&Edytuj"));
    if (!on) return;
    PanelState().CompanyPostcodeKey = Get(company_, "KOD");
    static const char* const kFirst[] = {"NIP", "RACHBANK3", nullptr, nullptr, "KTOODBIOR", "KTOZAK"};
    const int tab = dataTabs_->currentIndex();
    if (tab == 2) boMonth_->setFocus();
    else if (tab >= 0 && tab < 6 && kFirst[tab]) edits_[kFirst[tab]]->setFocus();
}

void TCompanyPanel::gvUzytkowDblClick() {
    const WorkingContext& c = Ctx();
    if (FocusedSymbol() != c.PreviousCompanySymbol) {
        ShowWarning("Uwaga ", OtherCompanyWarning(c.PreviousCompanySymbol, "Edytuj"));
        return;
    }
    SetEditing(true);
}

void TCompanyPanel::LayGlownyAdrUzCaptionClick() {
    WorkingContext& c = Ctx();
    if (FocusedSymbol() != c.PreviousCompanySymbol) {
        ShowWarning("Uwaga ", OtherCompanyWarning(c.PreviousCompanySymbol, "Zapisz"));
        return;
    }
    RegisterCompanyPostcode(YearFolderOf(c), Editing() ? Trim(S(Text("KOD"))) : Get(company_, "KOD"));
    if (!Editing()) {
        SetEditing(true);
        return;
    }
    if (!EdytujBtnUClick()) return;  // a refused NIP keeps the data in editing
    SetEditing(false);
    const std::string citpit = std::to_string(citpit_->currentIndex());
    view_->setTabEnabled(1, citpit != "0");
}

bool TCompanyPanel::EdytujBtnUClick() {
    WorkingContext& c = Ctx();
    GatherCompany();
    if (!SaveCompanyData(company_, c)) {
        edits_["NIP"]->setFocus();
        return false;
    }
    ShowCompany(company_);
    const bool open = c.CompanyPanelOpen;
    FillCompanyList();
    c.CompanyPanelOpen = false;
    SelectCompany(c.PreviousCompanySymbol);
    c.CompanyPanelOpen = open;
    view_->setCurrentIndex(0);
    companies_->setFocus();
    return true;
}

void TCompanyPanel::NowyBtnUClick() {
    WorkingContext& c = Ctx();
    const auto result = NewCompany(c);
    if (result == NewCompanyResult::Added) {
        const std::string added = qz::os::UpperCase(Trim(c.DialogText));
        FillCompanyList();
        SelectCompany(added);
    }
    companies_->setFocus();
}

void TCompanyPanel::KasujBtnUClick() {
    WorkingContext& c = Ctx();
    const std::string symbol = FocusedSymbol();
    if (!symbol.empty() && RemoveCompany(symbol, c)) {
        FillCompanyList();
        SelectCompany(c.PreviousCompanySymbol);
    }
    companies_->setFocus();
}

void TCompanyPanel::ZmienUzytkownikaExecute() {
    const int r = companies_->currentRow();
    if (r < 0) return;
    ChangeCompanyOrYear(FocusedSymbol(), S(companies_->item(r, 1)->text()), window_, *this);
}

void TCompanyPanel::ButGUSClick() {
    if (!Editing()) return;
    GatherCompany();
    if (RegisterLookup(company_, Ctx())) ShowCompany(company_);
    edits_["NIP"]->setFocus();
}

void TCompanyPanel::PopVat2Click() {
    OpenVatStatusPage();
    edits_["NIP"]->setFocus();
}

void TCompanyPanel::cxDBEditNipExit() {
    if (!Editing()) return;
    if (!CheckCompanyNip(S(Text("NIP")), Ctx())) edits_["NIP"]->setFocus();  // refused until corrected
}

void TCompanyPanel::cxEKODExit() {
    if (!Editing()) return;
    const std::string kod = Trim(S(Text("KOD")));
    if (kod == PanelState().CompanyPostcodeKey) return;
    SetText("MIASTO", "");
    company_["KOD"] = kod;
    RegisterCompanyPostcode(YearFolderOf(Ctx()), kod);
    const std::string poczta = PostOfficeOfKey(kod);
    postOfficeEdit_->setText(Q(poczta));
    postOfficeLabel_->setText(Q(poczta));
}

void TCompanyPanel::cxPocztaMExit() {
    if (!Editing()) return;
    // The post office, district and province are edits of the postcode's row.
    const std::string year = YearFolderOf(Ctx());
    const std::string kod = Trim(S(Text("KOD")));
    if (!kod.empty() && qz::db::Table::Exists(year, files::Postcodes)) {
        qz::db::Table t;
        t.Open(year, files::Postcodes);
        if (t.FindKey({kod})) {
            t.Edit();
            t.SetField("POCZTA", Trim(S(postOfficeEdit_->text())));
            t.SetField("POWIAT", Trim(S(Text("POWIAT"))));
            t.SetField("WOJEW", Trim(S(Text("WOJEW"))));
            t.Post();
        }
    }
    if (Trim(S(Text("MIASTO"))).empty()) SetText("MIASTO", Trim(S(postOfficeEdit_->text())));
}

void TCompanyPanel::cxDBEditNazwaSkrExit() {
    if (Editing() && Trim(S(Text("NAZWA1"))).empty()) SetText("NAZWA1", S(Text("NAZWASKR")));
}

void TCompanyPanel::cxEUrzSkarbVExit() {
    if (Editing() && Trim(S(Text("URZSKARCIT"))).empty()) SetText("URZSKARCIT", S(Text("URZSKARVAT")));
}

void TCompanyPanel::cxERACHBANK1Exit() {
    if (Editing() && MaskedText(edits_["RACHBANK2"]).empty()) SetText("RACHBANK2", S(Text("RACHBANK1")));
}

void TCompanyPanel::AccountExit(const std::string& field) {
    if (!Editing()) return;
    SetText(field, DefaultAccountOnExit(field, Trim(S(Text(field)))));
}

void TCompanyPanel::FillChooser(bool vat, const std::string& typed) {
    QListWidget* list = officeList_[vat ? 0 : 1];
    list->clear();
    for (const auto& o : TaxOfficesMatching(offices_, typed)) {
        auto* item = new QListWidgetItem(Q(o.code + "  " + o.name), list);
        item->setData(Qt::UserRole, Q(o.code));
        item->setData(Qt::UserRole + 1, Q(o.name));
    }
    if (list->count() > 0) list->setCurrentRow(0);
}

void TCompanyPanel::ChooserTextEdited(bool vat, const QString& text) {
    QLineEdit* e = officeFilter_[vat ? 0 : 1];
    FillChooser(vat, S(text.left(e->cursorPosition() > 0 ? e->cursorPosition() : text.size())));
    PanelState().TaxOfficePicked = true;
}

void TCompanyPanel::ChooserExit(bool vat) {
    if (!Editing()) return;
    QListWidgetItem* item = officeList_[vat ? 0 : 1]->currentItem();
    if (!item) return;
    company_[vat ? "KodusVAT" : "KodusCIT"] = S(item->data(Qt::UserRole).toString());
    SetText(vat ? "URZSKARVAT" : "URZSKARCIT", S(item->data(Qt::UserRole + 1).toString()));
    if (vat) cxEUrzSkarbVExit();
    PanelState().TaxOfficePicked = true;
}

// --- "WSPÓLNICY" ----------------------------------------------------------------------------

void TCompanyPanel::OpenPartnersTab() {
    const std::string citpit = std::to_string(citpit_->currentIndex());
    QWidget* page = view_->widget(1);
    if (!PartnersTabAllowed(citpit)) {
        page->setEnabled(false);
        return;
    }
    page->setEnabled(true);
    partnerTabs_->setCurrentIndex(0);
    partnerPostOffice_->setVisible(true);
    FillPartners(0);
}

void TCompanyPanel::FillPartners(std::int64_t focus) {
    WorkingContext& c = Ctx();
    const bool open = c.CompanyPanelOpen;
    c.CompanyPanelOpen = false;
    partners_->setRowCount(0);
    const std::string folder = YearFolderOf(c);
    if (qz::db::Table::Exists(folder, files::Partners)) {
        qz::db::Table t;
        t.Open(folder, files::Partners);
        int r = 0;
        for (t.First(); !t.Eof(); t.Next(), ++r) {
            partners_->insertRow(r);
            auto* first = new QTableWidgetItem(Q(t.FieldByName("NAZWISKO").AsString()));
            first->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.FieldByName("ID").AsInt()));
            partners_->setItem(r, 0, first);
            partners_->setItem(r, 1, new QTableWidgetItem(Q(t.FieldByName("IMIE").AsString())));
            partners_->setItem(r, 2, new QTableWidgetItem(Q(t.FieldByName("UDZIAL").AsString())));
            partners_->setItem(r, 3, new QTableWidgetItem(Q(t.FieldByName("NIP").AsString())));
            if (t.FieldByName("ID").AsInt() == focus) partners_->setCurrentCell(r, 0);
        }
    }
    if (partners_->currentRow() < 0 && partners_->rowCount() > 0) partners_->setCurrentCell(0, 0);
    c.CompanyPanelOpen = open;
    const bool any = partners_->rowCount() > 0;
    partnerEdit_->setEnabled(any);
    partnerDelete_->setEnabled(any);
    partnerNew_->setEnabled(true);
    ShowPartner();
}

std::int64_t TCompanyPanel::FocusedPartner() const {
    const int r = partners_->currentRow();
    return r < 0 ? 0 : partners_->item(r, 0)->data(Qt::UserRole).toLongLong();
}

void TCompanyPanel::ShowPartner() {
    const PartnerValues v = ReadPartner(FocusedPartner(), Ctx());
    auto text = [&](const std::string& f) {
        const auto it = v.find(f);
        return it == v.end() ? std::string() : it->second.AsString();
    };
    for (auto& [field, edit] : partnerEdits_) edit->setText(Q(text(field)));
    const auto share = v.find("UDZIAL");
    partnerEdits_["UDZIAL"]->setText(
        Q(share == v.end() ? std::string() : FloatToStrFixed(share->second.AsDouble(), 0, 2)));
    pit5l_->setCurrentIndex(text("PIT5L") == "1" ? 1 : 0);
    for (std::size_t i = 0; i < offices_.size(); ++i)
        if (offices_[i].code == text("KodusWSP")) partnerOffice_->setCurrentIndex(static_cast<int>(i));
    PanelState().PartnerPostcodeKey = text("KODPOCZT");
    partnerPostOffice_->setText(Q(PostOfficeOfKey(text("KODPOCZT"))));
}

PartnerValues TCompanyPanel::GatherPartner() const {
    PartnerValues v;
    for (const auto& [field, edit] : partnerEdits_) {
        if (field == "UDZIAL") continue;
        v[field] = (field == "RACHBANK" || field == "DATAUR") ? MaskedText(edit) : Trim(S(edit->text()));
    }
    v["UDZIAL"] = ToNumber(S(partnerEdits_.at("UDZIAL")->text()));
    v["PIT5L"] = std::string(pit5l_->currentIndex() == 1 ? "1" : "0");
    const int office = partnerOffice_->currentIndex();
    if (office >= 0 && office < static_cast<int>(offices_.size()))
        v["KodusWSP"] = offices_[static_cast<std::size_t>(office)].code;
    return v;
}

void TCompanyPanel::SetPartnerEditing(bool on) {
    partnerTabs_->setEnabled(on);
    partnerEdit_->setText(Q(on ? "&Zapisz" : "&Edytuj"));
    partnerPostOffice_->setVisible(!on);
    if (on) partnerEdits_[partnerTabs_->currentIndex() == 1 ? "KRAJ" : "UDZIAL"]->setFocus();
}

void TCompanyPanel::LayGlownyUstawWspolnicyCaptionClick() {
    if (!partnerTabs_->isEnabled()) {
        if (FocusedPartner() > 0) SetPartnerEditing(true);
        return;
    }
    const std::int64_t id = FocusedPartner();
    SavePartner(id, GatherPartner(), Ctx());
    SetPartnerEditing(false);
    FillPartners(id);
    partners_->setFocus();
}

void TCompanyPanel::EdytujBtnNowyUdzClick() {
    if (partnerTabs_->isEnabled() && FocusedPartner() > 0) SavePartner(FocusedPartner(), GatherPartner(), Ctx());
    GatherCompany();
    const std::int64_t id = AddPartner(company_, Ctx());
    SetPartnerEditing(false);
    FillPartners(id);
    partnerTabs_->setCurrentIndex(0);
    SetPartnerEditing(true);
}

void TCompanyPanel::EdytujBtnKasujUdzClick() {
    if (!partnerDelete_->isEnabled()) return;
    if (RemovePartner(FocusedPartner(), Ctx())) FillPartners(0);
    partners_->setFocus();
}

void TCompanyPanel::cxKODPOCZTWExit() {
    if (!partnerTabs_->isEnabled()) return;
    const std::string kod = Trim(S(partnerEdits_["KODPOCZT"]->text()));
    if (kod == PanelState().PartnerPostcodeKey) return;
    partnerEdits_["MIASTO"]->clear();
    RegisterPartnerPostcode(YearFolderOf(Ctx()), kod);
}

// --- Running the page -------------------------------------------------------------------------

void OpenCompanyPanel(MainWindowPort& window, QWidget* parent) {
    TCompanyPanel panel(window, parent);
    panel.BackstageViewPopup();
    do {
        qz::ui::Dialogs().RunModal(panel);
    } while (!panel.BackstageViewCloseUp());  // a refused NIP: back to the panel
}

void InstallCompanyPanel(TfrmMain& window) {
    QToolButton* button = window.Ribbon()->ApplicationButton();
    button->setText(Q("Firma"));
    button->setCheckable(false);  // the page runs as its own modal view
    QObject::connect(button, &QToolButton::clicked, &window, [&window] { OpenCompanyPanel(window, &window); });
}

}  // namespace qz::core
