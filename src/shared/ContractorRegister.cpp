#include "shared/ContractorRegister.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>
#include <tuple>

#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRules.h"
#include "shared/GusLookup.h"
#include "shared/InputLineDialog.h"
#include "shared/Phrases.h"

namespace qz::shared {

using qz::data::ClientDataSet;
using qz::data::DataSetState;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

inline constexpr const char* PostcodesFile = "Miastau.db";
inline constexpr const char* NoTown = "< WPISZ MIASTO >";

// The list's columns: field and caption.
const std::vector<std::pair<const char*, const char*>>& ListColumns() {
    static const std::vector<std::pair<const char*, const char*>> cols = {
        {"SYMBOLKL", "Symbol"},        {"NAZWASKR", "Nazwa skrócona"},   {"NIP", "NIP"},
        {"KOD", "Kod"},                {"MIASTO", "Miejscowość"},         {"ULICA", "Ulica"},
        {"NRDOM", " Dom"},             {"NRLOK", "Lokal"},                {"NAZWA1", " Nazwa"},
        {"OSTDATA", " Ost.data."},     {"KONTOFIRM", "Konto firm."},      {"KONTODBIO", "Konto odb."},
        {"IDENTYFIK", "Identyfikator UE"}, {"KODDE", "Kod UE"},           {"DOPISEK", "Domyślny opis."},
        {"PRZELNAZ1", "Kontakt"},      {"PRZELNAZ2", "Adres e-mail"},     {"PRZELRACH", "Rachunek bank."}};
    return cols;
}

bool IsAccountField(const char* f) { return std::string(f) == "KONTOFIRM" || std::string(f) == "KONTODBIO"; }
bool IsEuField(const char* f) { return std::string(f) == "KODDE" || std::string(f) == "IDENTYFIK"; }

}  // namespace

// --- Profiles --------------------------------------------------------------------

int ContractorProfile::Length(const std::string& name) const {
    const auto* f = layout.FindField(name);
    return f ? f->size : 0;
}

ContractorProfile BookkeepingContractorProfile(const qz::db::TableDef& layout) {
    ContractorProfile p;
    p.program = Program::Bookkeeping;
    p.layout = layout;
    return p;
}

ContractorProfile WarehouseContractorProfile(const qz::db::TableDef& layout) {
    ContractorProfile p;
    p.program = Program::Warehouse;
    p.layout = layout;
    p.euFields = false;
    p.accountFields = false;
    p.transferOrder = false;
    p.supplierAnalysis = false;
    p.newContractorFields = [](ClientDataSet& ds) {
        if (auto* f = ds.FindField("WSPOLNOTA")) f->SetAsString("GRUPA DOMYŚLNA");
        if (auto* f = ds.FindField("LICZKOSZT")) f->SetAsFloat(1);
    };
    return p;
}

// --- Account creation ---------------------------------------------------------------

void AddContractorAccount(ContractorContext& c, const ContractorHooks& hooks, const std::string& symbol,
                          const std::string& name) {
    c.SelectedAccountSymbol = CleanContractorSymbol(symbol);
    if (c.SelectedAccountSymbol.empty() || !hooks.accounts) return;
    ClientDataSet& konta = *hooks.accounts;
    if (konta.Active()) {
        if (konta.State() != DataSetState::Browse) konta.Post();
        konta.SetFiltered(false);
        konta.SetIndexFieldNames("SYMBOL");
        qz::data::LocateOptions o;
        o.caseInsensitive = true;
        if (konta.Locate("SYMBOL", {Value(c.SelectedAccountSymbol)}, o)) {
            c.DialogConfirmed = true;
            return;
        }
    }
    c.DialogConfirmed = false;
    if (hooks.createAccount) c.DialogConfirmed = hooks.createAccount(c, c.SelectedAccountSymbol, name);
}

bool IsWellFormedPostcode(const std::string& kod) { return kod.size() == 6 && kod[2] == '-'; }

// --- The window ---------------------------------------------------------------------

TFirmyORAH::TFirmyORAH(const ContractorProfile& profile, ContractorContext& context, ContractorHooks hooks,
                       QWidget* parent)
    : QDialog(parent), p_(profile), c_(context), h_(std::move(hooks)) {
    setObjectName(p_.program == Program::Warehouse ? "FirmyM" : "FirmyORAH");
    phrases_ = std::make_unique<PhraseList>();
    BuildControls();
    ReloadAccountLists();
}

TFirmyORAH::~TFirmyORAH() = default;

void TFirmyORAH::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* ribbon = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* caption, const char* name) {
        b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(name);
        b->setAutoDefault(false);
        ribbon->addWidget(b);
    };
    button(WczytajBtn, "&Wczytaj", "WczytajBtn");
    button(NowyBtn, "&Nowy <Ins>", "NowyBtn");
    button(EdytujBtn, "&Edytuj <Enter>", "EdytujBtn");
    button(KasujBtn, "&Kasuj <Del>", "KasujBtn");
    button(ObrotyBtn, "&Obroty ", "ObrotyBtn");
    button(DrukujBtn, "&Drukuj", "DrukujBtn");
    button(PrzelewBtn, "P&rzelew", "PrzelewBtn");
    BuildOutputCommands(ribbon);
    ObrotyBtn->setVisible(p_.supplierAnalysis);
    PrzelewBtn->setVisible(p_.transferOrder);
    LayFirma = new QGroupBox;
    LayFirma->setObjectName("LayFirma");
    auto* firma = new QHBoxLayout(LayFirma);
    button(ZamknijBtn, "&Zamknij Kontrahentów", "ZamknijBtn");
    firma->addWidget(ZamknijBtn);
    ribbon->addWidget(LayFirma);
    auto* help = new QPushButton("?");
    help->setAutoDefault(false);
    ribbon->addWidget(help);
    ribbon->addStretch();
    root->addLayout(ribbon);

    edtSzukaj = new QLineEdit;
    edtSzukaj->setObjectName("edtSzukaj");
    edtSzukaj->setPlaceholderText(QString::fromUtf8(SearchPrompt));
    edtSzukaj->setProperty("qzOwnKeys", true);
    qz::ui::SetCapitals(edtSzukaj);
    root->addWidget(edtSzukaj);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    cxGrid = new QTableView;
    cxGrid->setObjectName("cxGrid");
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    left->addWidget(cxGrid, 1);
    NavigatorInfo = new QLabel;
    left->addWidget(NavigatorInfo);
    cbPokazDane = new QCheckBox(QString::fromUtf8("&Pokaż okno danych adresowych"));
    cbPokazDane->setObjectName("cbPokazDane");
    left->addWidget(cbPokazDane);
    middle->addLayout(left, 3);
    Panel = new QWidget;
    Panel->setObjectName("Panel");
    BuildPanel(Panel);
    Panel->setVisible(false);
    middle->addWidget(Panel, 2);
    root->addLayout(middle, 1);

    // The list's pop-up menu.
    auto addAction = [&](const char* caption, auto slot) {
        auto* a = new QAction(QString::fromUtf8(caption), cxGrid);
        cxGrid->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAction("Wczytaj", &TFirmyORAH::WczytajClick);
    addAction("Nowy", &TFirmyORAH::NowyClick);
    addAction("Kasuj", &TFirmyORAH::KasujClick);
    ZmianaSymbolu = addAction("Zmiana symbolu - dla nowych kontrahentów lub ost. zapis sprzed 5 lat",
                              &TFirmyORAH::ZmianaSymboluClick);
    addAction("Eksportuj do Excela", [this] { ExportClick(false); });
    addAction("Eksportuj do Excela 97 -2003", [this] { ExportClick(true); });

    if (h_.contractors) {
        model_ = std::make_unique<qz::data::DataSetModel>(h_.contractors);
        std::vector<std::string> fields;
        for (const auto& [f, caption] : ListColumns()) {
            if (!p_.HasField(f) || (!p_.accountFields && IsAccountField(f)) || (!p_.euFields && IsEuField(f)))
                continue;
            fields.push_back(f);
        }
        model_->SetColumns(fields);
        for (const auto& [f, caption] : ListColumns())
            if (std::find(fields.begin(), fields.end(), f) != fields.end()) {
                model_->SetCaption(f, caption);
                model_->SetReadOnly(f, true);
            }
        cxGrid->setModel(model_.get());
        connect(cxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    if (syncing_ || !current.isValid() || !Ds().Active()) return;
                    if (Ds().RecNo() != current.row() + 1) Ds().SetRecNo(current.row() + 1);
                    RowChanged();
                });
        connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] { UpdateNavigator(); });
    }
    connect(cxGrid, &QTableView::doubleClicked, this, [this] {
        if (navigatorClicked_) return;
        if (c_.ListCaller == 1) WczytajClick();
        else EdytujBtnClick();
    });
    connect(WczytajBtn, &QPushButton::clicked, this, &TFirmyORAH::WczytajClick);
    connect(NowyBtn, &QPushButton::clicked, this, &TFirmyORAH::NowyClick);
    connect(EdytujBtn, &QPushButton::clicked, this, &TFirmyORAH::EdytujBtnClick);
    connect(KasujBtn, &QPushButton::clicked, this, &TFirmyORAH::KasujClick);
    connect(ZamknijBtn, &QPushButton::clicked, this, &TFirmyORAH::ZamknijClick);
    connect(help, &QPushButton::clicked, this, &TFirmyORAH::HelpClick);
    connect(cbPokazDane, &QCheckBox::clicked, this, [this](bool on) {
        checkTouched_ = true;
        if (on) {
            EdytujBtnClick();
        } else {
            if (editing_) EndEditingWithoutSave();
            Panel->setVisible(false);
            cxGrid->setFocus();
        }
    });
    cxGrid->installEventFilter(this);
    edtSzukaj->installEventFilter(this);
}

QLineEdit* TFirmyORAH::FieldEdit(const char* field, bool upper) {
    auto* e = new QLineEdit;
    e->setObjectName(QString("edt_") + field);
    const int n = p_.Length(field);
    if (n > 0) e->setMaxLength(n);
    if (upper) qz::ui::SetCapitals(e);
    // The panel's own keys (MoveByKey) move between its fields; Enter in the bank
    // account saves.
    e->setProperty("qzOwnKeys", true);
    bound_.emplace_back(e, field);
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { WriteField(field, S(t)); });
    e->installEventFilter(this);
    return e;
}

void TFirmyORAH::BuildPanel(QWidget* panel) {
    // The fields scroll inside the panel, "Zapisz" stays below them: the window
    // keeps its size on a small screen when the panel opens.
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("PanelScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fields = new QWidget;
    auto* v = new QVBoxLayout(fields);
    auto row = [](QGridLayout* g, int r, const char* caption, QWidget* w, int span = 1) {
        g->addWidget(new QLabel(QString::fromUtf8(caption)), r, 0);
        g->addWidget(w, r, 1, 1, span);
    };
    auto* top = new QGridLayout;
    edtSymbol = new QLineEdit;
    edtSymbol->setObjectName("edtSymbol");
    edtSymbol->setReadOnly(true);
    edtOstData = new QLineEdit;
    edtOstData->setReadOnly(true);
    row(top, 0, "Symbol :", edtSymbol);
    row(top, 1, "Ostatnia data rej.", edtOstData);
    v->addLayout(top);

    Lay1 = new QGroupBox(QString::fromUtf8("&1. Dane główne"));
    auto* g1 = new QGridLayout(Lay1);
    edtNip = FieldEdit("NIP");
    qz::ui::SetInputRule(edtNip, qz::ui::SymbolRule(false));
    row(g1, 0, "NIP", edtNip);
    GusBtn = new QPushButton("&GUS");
    GusBtn->setObjectName("GusBtn");
    GusBtn->setAutoDefault(false);
    GusBtn->setEnabled(static_cast<bool>(h_.registerLookup));
    {
        // The button's menu: the lookup again, and the two status checks (not offered).
        auto* gusMenuBtn = new QToolButton;
        gusMenuBtn->setObjectName("GusMenuBtn");
        gusMenuBtn->setArrowType(Qt::DownArrow);
        gusMenuBtn->setPopupMode(QToolButton::InstantPopup);
        gusMenuBtn->setFocusPolicy(Qt::NoFocus);
        auto* menu = new QMenu(gusMenuBtn);
        QAction* lookup = menu->addAction(QString::fromUtf8("&GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd"));
        lookup->setEnabled(GusBtn->isEnabled());
        connect(lookup, &QAction::triggered, this, [this] { GusBtnClick(); });
        menu->addAction(QString::fromUtf8("GUS-Sprawdź status podmiotu - NIP, REGON, KRS"))->setEnabled(false);
        menu->addAction(QString::fromUtf8("KRS -Sprawdź status podmiotu - NIP jako parametr"))->setEnabled(false);
        gusMenuBtn->setMenu(menu);
        auto* gus = new QHBoxLayout;
        gus->setSpacing(0);
        gus->addWidget(GusBtn);
        gus->addWidget(gusMenuBtn);
        g1->addLayout(gus, 0, 2);
    }
    VatStatusBtn = new QPushButton(
        QString::fromUtf8("MF- Sprawdź status podmiotu w VAT - NIP - czy jest podmiotem czynnym"));
    VatStatusBtn->setAutoDefault(false);
    g1->addWidget(VatStatusBtn, 0, 3);
    int r = 1;
    if (p_.euFields && p_.HasField("KODDE")) {
        edtKodDE = FieldEdit("KODDE");
        edtIdentyfik = FieldEdit("IDENTYFIK");
        auto* eu = new QHBoxLayout;
        eu->addWidget(edtKodDE);
        eu->addWidget(edtIdentyfik, 1);
        g1->addWidget(new QLabel(" UE-identyfikator"), r, 0);
        g1->addLayout(eu, r, 1, 1, 3);
        ++r;
    }
    edtNazwa1 = FieldEdit("NAZWA1");
    row(g1, r++, "Nazwa pełna", edtNazwa1, 3);
    edtNazwaSkr = FieldEdit("NAZWASKR");
    row(g1, r++, "Nazwa skr.", edtNazwaSkr, 3);
    v->addWidget(Lay1);

    Lay2 = new QGroupBox(QString::fromUtf8("&2. Dane adresowe"));
    auto* g2 = new QGridLayout(Lay2);
    edtKod = FieldEdit("KOD");
    qz::ui::SetInputRule(edtKod, [](const std::string& ch) {
        return (ch == "-" || (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9')) ? qz::ui::CharVerdict{false, ch}
                                                                              : qz::ui::CharVerdict{true, {}};
    });
    row(g2, 0, "Poczta", edtKod);
    cbPoczta = new QComboBox;
    cbPoczta->setObjectName("cbPoczta");
    cbPoczta->setEditable(true);
    cbPoczta->lineEdit()->setMaxLength(30);
    qz::ui::SetCapitals(cbPoczta->lineEdit());
    LabPoczta = new QLabel;
    LabPoczta->setObjectName("LabPoczta");
    g2->addWidget(cbPoczta, 0, 2);
    g2->addWidget(LabPoczta, 0, 3);
    cbPoczta->setVisible(false);
    edtMiasto = FieldEdit("MIASTO");
    row(g2, 1, "Miejscowość", edtMiasto, 3);
    cbUlica = new QComboBox;
    cbUlica->setObjectName("cbUlica");
    cbUlica->setEditable(true);
    if (p_.Length("ULICA") > 0) cbUlica->lineEdit()->setMaxLength(p_.Length("ULICA"));
    qz::ui::SetCapitals(cbUlica->lineEdit());
    connect(cbUlica->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { WriteField("ULICA", S(t)); });
    cbUlica->setProperty("qzOwnKeys", true);  // Enter goes to the house number, not to its "+" button
    cbUlica->installEventFilter(this);
    connect(cbUlica, &QComboBox::textActivated, this, [this](const QString& t) { WriteField("ULICA", S(t)); });
    UlicaDodajBtn = new QPushButton("+");
    UlicaDodajBtn->setAutoDefault(false);
    row(g2, 2, "Ulica", cbUlica, 2);
    g2->addWidget(UlicaDodajBtn, 2, 3);
    edtDom = FieldEdit("NRDOM");
    row(g2, 3, "Dom", edtDom);
    edtLokal = FieldEdit("NRLOK");
    row(g2, 4, "Lokal", edtLokal);
    v->addWidget(Lay2);

    Lay3 = new QGroupBox(QString::fromUtf8("&3. Ustawienia księgowe"));
    auto* g3 = new QGridLayout(Lay3);
    r = 0;
    if (p_.accountFields && p_.HasField("KONTODBIO")) {
        auto combo = [&](QComboBox*& cb, QLabel*& lab, QPushButton*& add, const char* caption, const char* field,
                         const char* name) {
            cb = new QComboBox;
            cb->setObjectName(name);
            cb->setEditable(true);
            qz::ui::SetCapitals(cb->lineEdit());
            cb->lineEdit()->installEventFilter(this);
            cb->setProperty("qzOwnKeys", true);  // Enter moves on to the next field, not to "+"
            cb->installEventFilter(this);
            lab = new QLabel(caption);
            add = new QPushButton("+");
            add->setAutoDefault(false);
            add->setEnabled(static_cast<bool>(h_.createAccount));
            g3->addWidget(lab, r, 0);
            g3->addWidget(cb, r, 1);
            g3->addWidget(add, r, 2);
            ++r;
            connect(cb->lineEdit(), &QLineEdit::textEdited, this,
                    [this, field](const QString& t) { WriteField(field, S(t)); });
            connect(cb, &QComboBox::textActivated, this, [this, field](const QString& t) { WriteField(field, S(t)); });
        };
        combo(cbOdbiorca, LabOdbiorca, OdbiorcaDodajBtn, "Odbiorca", "KONTODBIO", "cbOdbiorca");
        combo(cbDostawca, LabDostawca, DostawcaDodajBtn, "Dostawca", "KONTOFIRM", "cbDostawca");
        connect(OdbiorcaDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::OdbiorcaDodajClick);
        connect(DostawcaDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::DostawcaDodajClick);
    }
    edtDopisek = new QLineEdit;
    edtDopisek->setObjectName("edtDopisek");
    edtDopisek->setMaxLength(40);
    qz::ui::SetCapitals(edtDopisek);
    edtDopisek->installEventFilter(this);
    edtDopisek->setProperty("qzOwnKeys", true);
    edtDopisekRO = new QLineEdit;
    edtDopisekRO->setReadOnly(true);
    DopisekDodajBtn = new QPushButton("+");
    DopisekDodajBtn->setToolTip(QString::fromUtf8("Dodaj opis do listy podpowiadanych zdań"));
    DopisekDodajBtn->setAutoDefault(false);
    auto* desc = new QHBoxLayout;
    desc->addWidget(edtDopisek, 1);
    desc->addWidget(edtDopisekRO, 1);
    desc->addWidget(DopisekDodajBtn);
    g3->addWidget(new QLabel(QString::fromUtf8("Domyślny opis")), r, 0);
    g3->addLayout(desc, r, 1, 1, 2);
    ++r;
    PhraseGrid = new QListWidget;
    PhraseGrid->setObjectName("PhraseGrid");
    PhraseGrid->setFixedHeight(130);
    PhraseGrid->setVisible(false);
    PhraseGrid->installEventFilter(this);
    g3->addWidget(PhraseGrid, r, 1, 1, 2);
    edtDopisek->setVisible(false);
    v->addWidget(Lay3);

    Lay4 = new QGroupBox(QString::fromUtf8("&4. Pozostałe dane"));
    auto* g4 = new QGridLayout(Lay4);
    edtKontakt = FieldEdit("PRZELNAZ1");
    row(g4, 0, "Kontakt tel.", edtKontakt);
    edtRachunek = FieldEdit("PRZELRACH", false);
    edtRachunek->setInputMask("99 9999 9999 9999 9999 9999 9999;_");
    row(g4, 1, "Rach.bankowy", edtRachunek);
    edtEmail = FieldEdit("PRZELNAZ2");
    row(g4, 2, "Adres e-mail", edtEmail);
    v->addWidget(Lay4);
    if (p_.extraControls) p_.extraControls(*this, *Lay4);

    ZapiszBtn = new QPushButton("&Zapisz");
    ZapiszBtn->setObjectName("ZapiszBtn");
    ZapiszBtn->setAutoDefault(false);
    ZapiszBtn->setEnabled(false);
    v->addStretch();
    scroll->setWidget(fields);
    scroll->setMinimumWidth(fields->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    outer->addWidget(scroll, 1);
    outer->addWidget(ZapiszBtn);
    // A field reached by the keyboard is scrolled into view.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, fields](QWidget*, QWidget* now) {
        if (now && fields->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 4, 16);
    });
    SetEditGroupsEnabled(false);

    connect(ZapiszBtn, &QPushButton::clicked, this, &TFirmyORAH::ZapiszBtnClick);
    connect(GusBtn, &QPushButton::clicked, this, &TFirmyORAH::GusBtnClick);
    connect(VatStatusBtn, &QPushButton::clicked, this, &TFirmyORAH::VatStatusClick);
    connect(UlicaDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::UlicaDodajClick);
    connect(DopisekDodajBtn, &QPushButton::clicked, this, &TFirmyORAH::DopisekDodajClick);
    connect(edtDopisek, &QLineEdit::textEdited, this, &TFirmyORAH::edtDopisekChanged);
    connect(PhraseGrid, &QListWidget::itemDoubleClicked, this, &TFirmyORAH::PhraseChosen);
    connect(cbPoczta->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (loading_ || postKod_.empty()) return;
        postOffice_ = S(t);
        postDirty_ = true;
    });
    connect(cbPoczta, &QComboBox::textActivated, this, [this](const QString& t) {
        if (loading_ || postKod_.empty()) return;
        postOffice_ = S(t);
        postDirty_ = true;
    });
    cbPoczta->lineEdit()->installEventFilter(this);
}

// --- Showing and closing ---------------------------------------------------------------

void TFirmyORAH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFirmyORAH::FormShow() {
    if (c_.CurrentContractorSymbol.empty()) c_.CurrentContractorSymbol = c_.DocumentContractorSymbol;
    if (h_.contractors && Ds().Active()) {
        Ds().SetIndexFieldNames("SYMBOLKL");
        FocusSymbol(c_.CurrentContractorSymbol);
    }
    setWindowTitle(QString::fromUtf8((c_.ProgramTitle + "   - Lista KONTRAHENTÓW     rok: " + c_.CurrentYearText +
                                      "    dla: " + c_.CompanyCaption)
                                         .c_str()));
    if (c_.ListCaller == 1) {
        WczytajBtn->setText(QString::fromUtf8("&Wczytaj <Enter>"));
        WczytajBtn->setVisible(true);
        EdytujBtn->setText("&Edytuj");
        ObrotyBtn->setVisible(false);
        DrukujBtn->setVisible(false);
        PrzelewBtn->setVisible(false);
    } else {
        WczytajBtn->setVisible(false);
        EdytujBtn->setText("&Edytuj <Enter>");
    }
    navigatorClicked_ = false;
    LayFirma->setTitle(Q(" " + c_.CurrentCompanySymbol + " "));
    cbPokazDane->setChecked(false);
    checkTouched_ = false;
    if (LabOdbiorca) LabOdbiorca->setText(Q("Odbiorca " + c_.ReceivablesAccount));
    if (LabDostawca) LabDostawca->setText(Q("Dostawca " + c_.PayablesAccount));
    UpdateNavigator();
    RowChanged();
    // The keyboard starts in the list, where Insert, Enter and Delete act.
    cxGrid->setFocus();
    if (!c_.ContractorSearchText.empty() && c_.ListCaller == 1) StartNew(c_.ContractorSearchText);
}

void TFirmyORAH::done(int r) {
    if (!closing_) {
        closing_ = true;
        PhraseGrid->setVisible(false);
        if (h_.contractors && Ds().Active()) {
            if (Ds().State() != DataSetState::Browse) Ds().Post();
            c_.CurrentContractorSymbol = FocusedSymbol();
            ClearContractorSearch(Ds());
        }
    }
    QDialog::done(r);
}

std::string TFirmyORAH::FocusedSymbol() const {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) return {};
    return Ds().FieldByName("SYMBOLKL").AsString();
}

bool TFirmyORAH::FocusSymbol(const std::string& symbol) {
    if (symbol.empty() || !Ds().Active()) return false;
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    const bool found = Ds().Locate("SYMBOLKL", {Value(symbol)}, o);
    SyncGrid();
    return found;
}

void TFirmyORAH::SyncGrid() {
    if (!model_ || !Ds().Active()) return;
    const int row = Ds().RecNo() - 1;
    syncing_ = true;
    if (row >= 0) cxGrid->setCurrentIndex(model_->index(row, 0));
    syncing_ = false;
    UpdateNavigator();
    RowChanged();
}

void TFirmyORAH::UpdateNavigator() {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) {
        NavigatorInfo->setText("< Brak danych >");
        return;
    }
    NavigatorInfo->setText(Q(std::to_string(Ds().RecNo()) + " z " + std::to_string(Ds().RecordCount())));
}

void TFirmyORAH::RowChanged() {
    UpdateNavigator();
    if (editing_ || !h_.contractors || !Ds().Active()) return;
    const std::string symbol = FocusedSymbol();
    Lay1->setTitle(Q("&1. Dane główne dla symbolu : " + symbol));
    LabPoczta->setText(Q(PostOfficeOf(Field("KOD"))));
    LoadEdits();
}

std::string TFirmyORAH::Field(const char* field) const {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) return {};
    const auto* f = Ds().FindField(field);
    return f ? f->AsString() : std::string();
}

void TFirmyORAH::WriteField(const char* field, const std::string& value) {
    if (loading_ || !editing_ || !Ds().Active() || Ds().IsEmpty()) return;
    auto* f = Ds().FindField(field);
    if (!f) return;
    if (Ds().State() == DataSetState::Browse) Ds().Edit();
    // The bank account's mask leaves its blanks in an account not typed: that is no account.
    if (std::string(field) == "PRZELRACH" && value.find_first_not_of(' ') == std::string::npos) {
        f->SetAsString("");
        return;
    }
    f->SetAsString(value);
}

void TFirmyORAH::LoadEdits() {
    loading_ = true;
    for (auto& [w, field] : bound_)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(Q(Field(field)));
    edtSymbol->setText(Q(Field("SYMBOLKL")));
    edtOstData->setText(Q(Field("OSTDATA")));
    cbUlica->setEditText(Q(Field("ULICA")));
    if (cbOdbiorca) cbOdbiorca->setEditText(Q(Field("KONTODBIO")));
    if (cbDostawca) cbDostawca->setEditText(Q(Field("KONTOFIRM")));
    edtDopisekRO->setText(Q(Field("DOPISEK")));
    loading_ = false;
    if (p_.afterLoad) p_.afterLoad(*this);
}

void TFirmyORAH::SetEditGroupsEnabled(bool on) {
    for (QGroupBox* g : {Lay1, Lay2, Lay3, Lay4}) g->setEnabled(on);
}

void TFirmyORAH::ReloadAccountLists() {
    if (!cbOdbiorca || !h_.accounts || !h_.accounts->Active()) return;
    auto fill = [&](QComboBox* cb, const std::string& group) {
        cb->clear();
        if (group.empty()) return;
        const std::string from = group + "-", to = group + "-ZZZZZZZZZZ";
        auto k = h_.accounts->CloneCursor();
        k->SetFiltered(false);
        k->SetIndexFieldNames("SYMBOL");
        for (k->First(); !k->Eof(); k->Next()) {
            const std::string s = k->FieldByName("SYMBOL").AsString();
            if (s >= from && s <= to) cb->addItem(Q(s));
        }
    };
    fill(cbOdbiorca, c_.ReceivablesAccount);
    fill(cbDostawca, c_.PayablesAccount);
}

// --- Post offices -----------------------------------------------------------------------

std::string TFirmyORAH::PostOfficeOf(const std::string& kod, bool* found) const {
    if (found) *found = false;
    if (kod.empty() || c_.YearFolder.empty() || !qz::db::Table::Exists(c_.YearFolder, PostcodesFile)) return {};
    try {
        qz::db::Table t;
        t.Open(c_.YearFolder, PostcodesFile);
        if (!t.FindKey({Value(kod)})) return {};
        if (found) *found = true;
        return t.FieldByName("POCZTA").AsString();
    } catch (const std::exception&) {
        return {};
    }
}

void TFirmyORAH::SyncPostOffice() {
    heldKod_ = Field("KOD");
    bool found = false;
    const std::string office = PostOfficeOf(heldKod_, &found);
    postKod_.clear();
    postOffice_.clear();
    postDirty_ = false;
    if (found) {
        postKod_ = heldKod_;
        postOffice_ = office;
    } else if (IsWellFormedPostcode(heldKod_)) {
        postKod_ = heldKod_;
        postOffice_ = qz::os::LeftChars(Field("MIASTO"), 30);
        postDirty_ = true;
    }
    loading_ = true;
    cbPoczta->setEditText(Q(postOffice_));
    loading_ = false;
    LabPoczta->setText(Q(postOffice_));
}

void TFirmyORAH::SavePostOffice() {
    if (!postDirty_ || postKod_.empty() || c_.YearFolder.empty()) return;
    try {
        if (!qz::db::Table::Exists(c_.YearFolder, PostcodesFile)) {
            qz::db::TableDef def;
            def.fileName = PostcodesFile;
            def.fields = {qz::db::A("KOD", 6), qz::db::A("POCZTA", 30), qz::db::A("POWIAT", 30),
                          qz::db::A("WOJEW", 30)};
            def.primaryKey = {"KOD"};
            qz::db::Table::Create(c_.YearFolder, def);
        }
        qz::db::Table t;
        t.Open(c_.YearFolder, PostcodesFile);
        if (t.FindKey({Value(postKod_)})) {
            t.Edit();
        } else {
            t.Append();
            t.SetField("KOD", Value(postKod_));
        }
        t.SetField("POCZTA", Value(postOffice_));
        t.Post();
        postDirty_ = false;
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    LabPoczta->setText(Q(postOffice_));
}

// --- Commands ---------------------------------------------------------------------------

void TFirmyORAH::WczytajClick() {
    if (c_.ListCaller == 1) {
        if (Ds().Active() && Ds().State() != DataSetState::Browse) Ds().Post();
        c_.DialogConfirmed = true;
        accept();
        return;
    }
    EdytujBtnClick();
}

void TFirmyORAH::NowyClick() { StartNew(c_.ListCaller == 1 ? c_.ContractorSearchText : std::string()); }

void TFirmyORAH::StartNew(const std::string& proposed) {
    if (!h_.contractors || !Ds().Active()) return;
    if (editing_) EndEditingWithoutSave();
    c_.DialogConfirmed = true;
    ShowInputLineDialog(c_, 5, "Nowy kontrahent", "&Symbol", proposed, 14, 180);
    if (!c_.DialogConfirmed) return;
    std::string symbol = c_.DialogText;
    if (!CheckNewSymbol(symbol)) {
        c_.DialogConfirmed = false;
        c_.DialogText = symbol;
        return;
    }
    c_.DialogText = symbol;
    ClearContractorFilter();
    Ds().SetIndexFieldNames("SYMBOLKL");
    if (symbol.empty()) {
        if (Ds().State() != DataSetState::Browse) Ds().Cancel();
        cxGrid->setFocus();
        return;
    }
    if (FocusSymbol(symbol)) {
        cxGrid->setFocus();
        qz::ui::Messages().Show(MessageKind::InformationOk, "Informacja !", "Podany symbol już istnieje.");
        if (Ds().State() != DataSetState::Browse) Ds().Cancel();
        return;
    }
    Ds().Append();
    Ds().FieldByName("SYMBOLKL").SetAsString(symbol);
    if (auto* f = Ds().FindField("NIP")) f->SetAsString(symbol);
    if (auto* f = Ds().FindField("NAZWASKR")) f->SetAsString(symbol);
    if (auto* f = Ds().FindField("MIASTO")) f->SetAsString(c_.CompanyCity);
    if (auto* f = Ds().FindField("KOD")) f->SetAsString(c_.CompanyPostcode);
    if (auto* f = Ds().FindField("GRUPA")) f->SetAsInteger(0);
    if (auto* f = Ds().FindField("DOPISEK")) f->SetAsString("");
    if (p_.newContractorFields) p_.newContractorFields(Ds());
    Ds().Post();
    c_.CurrentContractorSymbol = symbol;
    SyncGrid();
    EdytujBtnClick();
}

void TFirmyORAH::EdytujBtnClick() {
    if (!h_.contractors || !Ds().Active()) return;
    checkTouched_ = false;
    c_.CurrentContractorSymbol = FocusedSymbol();
    if (c_.CurrentContractorSymbol.empty()) return;
    editing_ = true;
    PrepareEditing();
    cbPokazDane->setChecked(true);
    ZapiszBtn->setEnabled(true);
    Panel->setVisible(true);
    SetEditGroupsEnabled(true);
    Lay1->setTitle(Q("&1. Dane główne dla symbolu : " + c_.CurrentContractorSymbol));
    cbPoczta->setVisible(true);
    LabPoczta->setVisible(false);
    edtNip->setFocus();
}

void TFirmyORAH::PrepareEditing() {
    duplicateNip_ = false;
    // The post offices met so far.
    std::set<std::string> offices;
    if (!c_.YearFolder.empty() && qz::db::Table::Exists(c_.YearFolder, PostcodesFile)) {
        try {
            qz::db::Table t;
            t.Open(c_.YearFolder, PostcodesFile);
            const int col = t.FieldIndex("POCZTA");
            t.ForEachRow([&](const std::vector<Value>& row) {
                const std::string s = col >= 0 ? row.at(static_cast<std::size_t>(col)).AsString() : std::string();
                if (!s.empty()) offices.insert(s);
            });
        } catch (const std::exception&) {
        }
    }
    loading_ = true;
    cbPoczta->clear();
    for (const auto& o : offices) cbPoczta->addItem(Q(o));
    loading_ = false;
    phrases_->Open(c_.YearFolder);
    cbUlica->clear();
    for (const auto& s : phrases_->Visible()) cbUlica->addItem(Q(s));
    LoadEdits();
    edtDopisek->setText(Q(Field("DOPISEK")));
    edtDopisek->setCursorPosition(edtDopisek->text().size());
    SyncPostOffice();
    if (Field("MIASTO").empty()) {
        const std::string town = S(cbPoczta->currentText()).empty() ? NoTown : S(cbPoczta->currentText());
        WriteField("MIASTO", town);
    }
    if (Field("NAZWASKR").empty()) WriteField("NAZWASKR", c_.CurrentContractorSymbol);
    heldDescription_ = Field("DOPISEK");
    LoadEdits();
    edtDopisekRO->setVisible(false);
    edtDopisek->setVisible(true);
}

void TFirmyORAH::EndEditingWithoutSave() {
    editing_ = false;
    LabPoczta->setVisible(true);
    ZapiszBtn->setEnabled(false);
    SetEditGroupsEnabled(false);
    cbPoczta->setVisible(false);
    PhraseGrid->setVisible(false);
    edtDopisek->setVisible(false);
    edtDopisekRO->setVisible(true);
}

void TFirmyORAH::GridGotFocus() {
    if (!Panel->isVisible()) {
        Lay1->setEnabled(false);
        c_.DataEventsEnabled = true;
        return;
    }
    LabPoczta->setVisible(true);
    ZapiszBtn->setEnabled(false);
    if (editing_) EndEditingWithoutSave();
}

void TFirmyORAH::ZapiszBtnClick() {
    if (!editing_ || !Ds().Active() || Ds().IsEmpty()) return;
    const std::string symbol = c_.CurrentContractorSymbol;
    // Another contractor with the same NIP in the same town only warns.
    const std::string nip = S(edtNip->text().trimmed());
    if (auto owner = DuplicateNipOwner(Ds(), nip, Field("MIASTO"), symbol)) {
        duplicateNip_ = true;
        qz::ui::Messages().Show(MessageKind::WarningOk, "UWAGA !",
                                "Podany symbol NIP już istnieje dla firmy o symbolu < " + *owner + "> \r" +
                                    "Sprawdź poprawność NIP lub pozostaw jeżli dotyczy to oddziału firmy.");
    }
    if (Ds().State() == DataSetState::Browse) Ds().Edit();
    const std::string description = S(edtDopisek->text());
    CompleteContractorRecord(Ds(), symbol, postOffice_, description);
    Ds().Post();
    if (Ds().ChangeCount() > 0 && h_.apply) h_.apply(Ds());
    SavePostOffice();
    PhraseGrid->setVisible(false);
    if (description != heldDescription_ && h_.descriptionWords) {
        for (const auto& w : h_.descriptionWords(description)) phrases_->Add(w);
    }
    try {
        phrases_->Save(c_.YearFolder);
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
    }
    if (p_.afterSave) p_.afterSave(Ds(), c_);
    if (duplicateNip_) {
        c_.ContractorNip = Field("NIP");
        ClearContractorFilter();
        Ds().SetIndexFieldNames("NIP");
        qz::data::LocateOptions o;
        o.caseInsensitive = true;
        Ds().Locate("NIP", {Value(c_.ContractorNip)}, o);
        duplicateNip_ = false;
    }
    ClearContractorFilter();
    EndEditingWithoutSave();
    SyncGrid();
    cxGrid->setFocus();
}

void TFirmyORAH::ZamknijClick() {
    if (editing_) {
        ZapiszBtnClick();
        return;
    }
    reject();
}

void TFirmyORAH::KasujClick() {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) return;
    if (editing_) EndEditingWithoutSave();
    const std::string symbol = FocusedSymbol();
    if (auto refusal = DeleteRefusal(symbol, Field("OSTDATA"), c_.CurrentYearText)) {
        qz::ui::Messages().Show(MessageKind::WarningOk, refusal->caption, refusal->text);
    } else if (qz::ui::Messages().Show(MessageKind::InformationYesNo, "Uwaga !",
                                       "Kasowanie pozycji w zbiorze klientów.\rCzy kasować rekord ?")) {
        if (Ds().State() != DataSetState::Browse) Ds().Cancel();
        Ds().Delete();
        if (Ds().ChangeCount() > 0 && h_.apply) h_.apply(Ds());
    } else if (Ds().State() != DataSetState::Browse) {
        Ds().Cancel();
    }
    SyncGrid();
    cxGrid->setFocus();
}

void TFirmyORAH::ZmianaSymboluClick() {
    if (!h_.contractors || !Ds().Active() || Ds().IsEmpty()) return;
    if (editing_) EndEditingWithoutSave();
    if (Ds().State() != DataSetState::Browse) Ds().Post();
    const std::string old = FocusedSymbol();
    c_.DialogConfirmed = true;
    c_.DialogText = old;
    auto finish = [this] { ClearContractorFilter(); };
    if (auto refusal = SymbolChangeRefusal(old, Field("OSTDATA"), Field("KONTODBIO"), Field("KONTOFIRM"),
                                           c_.CurrentYear)) {
        qz::ui::Messages().Show(MessageKind::InformationOk, refusal->caption, refusal->text);
        return finish();
    }
    if (!qz::ui::Messages().Show(MessageKind::InformationYesNo, "Informacja !",
                                 "Zmiana symbolu kontrahenta : " + old + "\r\r" +
                                     "Brak zapisów lub ostatni zapis starszy niż 5 lat.\r\r" +
                                     "Czy chcesz zmienić symbol ?"))
        return finish();
    ShowInputLineDialog(c_, 5, "Zmień symbol", "&Symbol", old, 14, 180);
    if (!c_.DialogConfirmed) return finish();
    std::string symbol = c_.DialogText;
    if (!CheckNewSymbol(symbol)) {
        c_.DialogConfirmed = false;
        return finish();
    }
    c_.DialogText = symbol;
    ClearContractorFilter();
    Ds().SetIndexFieldNames("SYMBOLKL");
    if (symbol.empty()) {
        cxGrid->setFocus();
        return finish();
    }
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    auto other = Ds().CloneCursor();
    other->SetFiltered(false);
    if (!qz::os::EqualNoCase(symbol, old) && other->Locate("SYMBOLKL", {Value(symbol)}, o)) {
        const std::string name = other->FieldByName("NAZWASKR").AsString();
        const std::string nip = other->FieldByName("NIP").AsString();
        qz::ui::Messages().Show(MessageKind::WarningOk, "UWAGA !",
                                "Podany symbol kontrahenta <" + symbol + "> już istnieje.\r" +
                                    "Sprawdź kontrahenta : " + name + "\r" + "NIP: " + nip + "\r" +
                                    "Wprowadź inny symbol kontrahenta. ");
        FocusSymbol(symbol);
        cxGrid->setFocus();
        return finish();
    }
    Ds().Locate("SYMBOLKL", {Value(old)}, o);
    Ds().Edit();
    Ds().FieldByName("SYMBOLKL").SetAsString(symbol);
    if (auto* f = Ds().FindField("OSTDATA")) f->SetAsString("");
    Ds().Post();
    c_.CurrentContractorSymbol = symbol;
    FocusSymbol(symbol);
    EdytujBtnClick();
    finish();
}

void TFirmyORAH::HelpClick() {
    if (h_.openUrl) h_.openUrl(HelpUrl);
}

void TFirmyORAH::VatStatusClick() {
    if (h_.openUrl) h_.openUrl(VatStatusUrl);
    edtNip->setFocus();
}

void TFirmyORAH::GusBtnClick() {
    if (!h_.registerLookup || !Ds().Active() || Ds().IsEmpty()) return;
    GusLookupState& s = GusState();
    s.Held = GusHeld{};
    s.Held.Name = Field("NAZWA1");
    s.Held.Postcode = Field("KOD");
    s.Held.PostOffice = postKod_.empty() ? PostOfficeOf(Field("KOD")) : postOffice_;
    s.Held.City = Field("MIASTO");
    s.Held.Street = Field("ULICA");
    s.Held.HouseNo = Field("NRDOM");
    s.Held.FlatNo = Field("NRLOK");
    s.LookupCaller = 2;
    std::string digits;
    for (char ch : Field("NIP"))
        if (ch != '-' && ch != ' ') digits += ch;
    s.NipDigits = digits;
    s.DialogConfirmed = false;
    const bool ran = h_.registerLookup();
    if (ran && s.DialogConfirmed) {
        const bool wasEditing = editing_;
        editing_ = true;  // the values go into the record whether or not the panel is in edit mode
        const GusHeld held = s.Held;
        const GusValues& g = s.Gus;
        if (g.Name != held.Name) {
            WriteField("NAZWASKR", g.Name);
            WriteField("NAZWA1", g.Name);
        }
        const bool newKod = g.Postcode != held.Postcode;
        if (newKod) WriteField("KOD", g.Postcode);
        if (g.Locality != held.City) WriteField("MIASTO", g.Locality);
        if (g.Street != held.Street) WriteField("ULICA", g.Street);
        if (g.Building != held.HouseNo) WriteField("NRDOM", g.Building);
        if (g.Flat != held.FlatNo) WriteField("NRLOK", g.Flat);
        if (newKod) SyncPostOffice();
        if (!postKod_.empty() && postOffice_ != g.City) {
            postOffice_ = g.City;
            postDirty_ = true;
            SavePostOffice();
            loading_ = true;
            cbPoczta->setEditText(Q(postOffice_));
            loading_ = false;
        }
        editing_ = wasEditing;
        LoadEdits();
    }
    edtNip->setFocus();
}

// --- Search --------------------------------------------------------------------------------

void TFirmyORAH::ClearContractorFilter() {
    if (!h_.contractors) return;
    if (searchFiltered_ || Ds().Filtered()) ClearContractorSearch(Ds());
    searchFiltered_ = false;
    edtSzukaj->clear();
    edtSzukaj->setPlaceholderText(QString::fromUtf8(SearchPrompt));
}

void TFirmyORAH::edtSzukajEnter() {
    edtSzukaj->clear();
    if (searchFiltered_) {
        const std::string at = FocusedSymbol();
        ClearContractorSearch(Ds());
        searchFiltered_ = false;
        FocusSymbol(at);
    }
}

void TFirmyORAH::edtSzukajKeyUp() {
    if (!h_.contractors || !Ds().Active()) return;
    const std::string text = ContractorSearchText(S(edtSzukaj->text()), edtSzukaj->cursorPosition());
    if (!text.empty()) {
        FilterContractors(Ds(), text);
        searchFiltered_ = true;
    } else {
        ClearContractorSearch(Ds());
        searchFiltered_ = false;
    }
    SyncGrid();
}

void TFirmyORAH::edtSzukajAccept() {
    if (Ds().Active() && Ds().RecordCount() == 0) {
        edtSzukajEnter();
        return;
    }
    cxGrid->setFocus();
}

void TFirmyORAH::edtSzukajEscape() {
    edtSzukaj->clear();
    cxGrid->setFocus();
}

void TFirmyORAH::edtSzukajExit() {
    edtSzukaj->setPlaceholderText(QString::fromUtf8(searchFiltered_ ? SearchFilterPrompt : SearchPrompt));
}

// --- Field exits -----------------------------------------------------------------------------

void TFirmyORAH::edtNipExit() {
    if (!editing_) return;
    const std::string symbol = c_.CurrentContractorSymbol;
    const std::string nip = S(edtNip->text());
    if (nip.empty()) {
        edtNip->setText(Q(symbol));
        WriteField("NIP", symbol);
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", "Pole nie może by puste.");
        return;
    }
    if (auto w = NipWarning(nip, symbol, Field("KODDE"), Field("IDENTYFIK")))
        qz::ui::Messages().Show(MessageKind::WarningOk, NipWarningCaption, *w);
}

void TFirmyORAH::edtKodDEExit() {
    if (!editing_ || !edtKodDE) return;
    const EuFields r = LeaveEuCode(S(edtKodDE->text()), S(edtIdentyfik->text()));
    edtKodDE->setText(Q(r.kodde));
    edtIdentyfik->setText(Q(r.identyfik));
    WriteField("KODDE", r.kodde);
    WriteField("IDENTYFIK", r.identyfik);
    if (r.showFormat) qz::ui::Messages().Show(MessageKind::InformationOk, "Informacja", EuVatIdFormatText(r.kodde));
}

void TFirmyORAH::edtIdentyfikExit() {
    if (!editing_ || !edtIdentyfik) return;
    const EuFields r = LeaveEuIdentifier(S(edtKodDE->text()), S(edtIdentyfik->text()));
    edtKodDE->setText(Q(r.kodde));
    edtIdentyfik->setText(Q(r.identyfik));
    WriteField("KODDE", r.kodde);
    WriteField("IDENTYFIK", r.identyfik);
}

void TFirmyORAH::edtKodExit() {
    if (!editing_) return;
    if (Field("KOD") != heldKod_) {
        WriteField("MIASTO", "");
        edtMiasto->clear();
        SyncPostOffice();
    }
}

void TFirmyORAH::cbPocztaExit() {
    if (!editing_) return;
    if (Field("MIASTO").empty()) {
        WriteField("MIASTO", S(cbPoczta->currentText()));
        edtMiasto->setText(cbPoczta->currentText());
    }
}

void TFirmyORAH::cbOdbiorcaExit() {
    if (!editing_ || !cbOdbiorca) return;
    const std::string text = S(cbOdbiorca->currentText());
    if (AccountInGroup(text, c_.ReceivablesAccount)) return;
    cbOdbiorca->setEditText("");
    WriteField("KONTODBIO", "");
    qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga błąd !",
                            "Konto odbiorcy musi być z grupy kont : " + c_.ReceivablesAccount +
                                "\r\rBłędny zapis zostanie usunięty.");
}

void TFirmyORAH::cbDostawcaExit() {
    if (!editing_ || !cbDostawca) return;
    const std::string text = S(cbDostawca->currentText());
    if (AccountInGroup(text, c_.PayablesAccount)) return;
    cbDostawca->setEditText("");
    WriteField("KONTOFIRM", "");
    qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga błąd !",
                            "Konto dostawcy musi być z grupy kont : " + c_.PayablesAccount +
                                "\r\rBłędny zapis zostanie usunięty.");
}

void TFirmyORAH::OdbiorcaDodajClick() {
    if (!editing_ || !cbOdbiorca) return;
    if (!Field("KONTODBIO").empty()) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !",
                                " Konto odbiorcy istnieje. \r-Usuń istniejący zapis aby dodać nowe konto.");
    } else {
        AddContractorAccount(c_, h_, ProposedContractorAccount(c_.ReceivablesAccount, c_.CurrentContractorSymbol),
                             S(edtNazwaSkr->text()));
        if (!c_.SelectedAccountSymbol.empty() && c_.DialogConfirmed) {
            WriteField("KONTODBIO", c_.SelectedAccountSymbol);
            ReloadAccountLists();
            cbOdbiorca->setEditText(Q(c_.SelectedAccountSymbol));
        }
    }
    cbOdbiorca->setFocus();
}

void TFirmyORAH::DostawcaDodajClick() {
    if (!editing_ || !cbDostawca) return;
    if (!Field("KONTOFIRM").empty()) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !",
                                " Konto dostawcy istnieje. \r-Usuń istniejący zapis aby dodać nowe konto.");
    } else {
        AddContractorAccount(c_, h_, ProposedContractorAccount(c_.PayablesAccount, c_.CurrentContractorSymbol),
                             S(edtNazwaSkr->text()));
        if (!c_.SelectedAccountSymbol.empty() && c_.DialogConfirmed) {
            WriteField("KONTOFIRM", c_.SelectedAccountSymbol);
            ReloadAccountLists();
            cbDostawca->setEditText(Q(c_.SelectedAccountSymbol));
        }
    }
    cbDostawca->setFocus();
}

void TFirmyORAH::UlicaDodajClick() {
    if (!editing_) return;
    if (phrases_->Add(Field("ULICA"))) cbUlica->addItem(Q(*PhraseForList(Field("ULICA"))));
    cbUlica->setFocus();
}

void TFirmyORAH::DopisekDodajClick() {
    if (!editing_) return;
    phrases_->Add(S(edtDopisek->text()));
    edtDopisek->setFocus();
}

// The last word typed narrows the phrase list; three characters or more show it.
void TFirmyORAH::edtDopisekChanged() {
    const std::string text = S(edtDopisek->text().toUpper());
    const auto blank = text.find_last_of(' ');
    const std::string word = blank == std::string::npos ? text : text.substr(blank + 1);
    if (word.empty()) {
        PhraseGrid->setVisible(false);
        return;
    }
    const PhraseList::Outcome o = phrases_->Filter(word);
    PhraseGrid->clear();
    for (const auto& s : phrases_->Visible()) PhraseGrid->addItem(Q(s));
    if (o.show) {
        PhraseGrid->setCurrentRow(0);
        PhraseGrid->setVisible(true);
    } else if (o.hide || !o.show) {
        PhraseGrid->setVisible(false);
        edtDopisek->setFocus();
    }
}

// The chosen phrase takes the place of the word being typed.
void TFirmyORAH::PhraseChosen() {
    QListWidgetItem* item = PhraseGrid->currentItem();
    if (!item) return;
    QString text = edtDopisek->text();
    const int blank = text.lastIndexOf(' ');
    text = (blank < 0 ? QString() : text.left(blank + 1)) + item->text() + " ";
    edtDopisek->setText(text.left(40));
    PhraseGrid->setVisible(false);
    edtDopisek->setFocus();
}

// --- Keys ---------------------------------------------------------------------------------------

bool TFirmyORAH::MoveByKey(QWidget* from, int key, Qt::KeyboardModifiers mods) {
    // The street and the account combos: Enter and Down to the next field, Up to
    // the previous one, Alt+Up or Alt+Down open the list.
    const bool alt = mods & Qt::AltModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    for (auto [combo, above, below] :
         {std::tuple<QComboBox*, QWidget*, QWidget*>{cbUlica, edtMiasto, edtDom},
          {cbOdbiorca, edtLokal, cbDostawca},
          {cbDostawca, cbOdbiorca, edtDopisek}}) {
        if (!combo || (from != combo && from != combo->lineEdit())) continue;
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
            combo->showPopup();
            return true;
        }
        if ((enter || key == Qt::Key_Down) && !alt) {
            if (below && below->isVisible()) below->setFocus(Qt::TabFocusReason);
            else focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            if (above && above->isVisible()) above->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(from);
    if (!edit) return false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::AltModifier)) {
        if (edit == edtRachunek) {
            ZapiszBtnClick();
            return true;
        }
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Down) {
        if (edit == edtNip) edtNazwaSkr->setFocus();
        else focusNextChild();
        return true;
    }
    if (key == Qt::Key_Up) {
        const std::vector<std::pair<QWidget*, QWidget*>> up = {
            {edtNazwaSkr, edtNip},   {edtKodDE, edtNip},   {edtIdentyfik, edtKodDE}, {edtNazwa1, edtNazwaSkr},
            {edtKod, edtNazwa1},     {edtMiasto, cbPoczta}, {edtDom, cbUlica},        {edtLokal, edtDom},
            {edtKontakt, edtDopisek}, {edtEmail, edtKontakt}, {edtRachunek, edtEmail}};
        for (const auto& [a, b] : up)
            if (a && a == edit && b) {
                b->setFocus();
                return true;
            }
    }
    return false;
}

bool TFirmyORAH::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == cxGrid) {
        if (t == QEvent::FocusIn) GridGotFocus();
        if (t == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: WczytajClick(); return true;
            case Qt::Key_Insert: NowyClick(); return true;
            case Qt::Key_Plus:
                if (k->modifiers() & Qt::KeypadModifier) {
                    NowyClick();
                    return true;
                }
                break;
            case Qt::Key_Delete:
                if (!mods) KasujClick();
                return true;
            case Qt::Key_F1: HelpClick(); return true;
            default: break;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == edtSzukaj) {
        if (RouteSearchEditEvent(event, {[this] { edtSzukajEnter(); }, [this] { edtSzukajExit(); },
                                         [this] { edtSzukajAccept(); }, [this] { edtSzukajEscape(); },
                                         [this] { edtSzukajKeyUp(); }}))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (watched == PhraseGrid && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            PhraseChosen();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            PhraseGrid->setVisible(false);
            edtDopisek->setFocus();
            return true;
        }
    }
    if (watched == edtDopisek && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (PhraseGrid->isVisible()) PhraseChosen();
            else edtKontakt->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            PhraseGrid->setVisible(false);
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            if (PhraseGrid->isVisible()) PhraseGrid->setFocus();
            else if (k->key() == Qt::Key_Down) edtKontakt->setFocus();
            else if (cbDostawca) cbDostawca->setFocus();
            return true;
        }
    }
    if (t == QEvent::FocusOut) {
        if (watched == edtNip) edtNipExit();
        else if (watched == edtKodDE) edtKodDEExit();
        else if (watched == edtIdentyfik) edtIdentyfikExit();
        else if (watched == edtKod) edtKodExit();
        else if (cbPoczta && watched == cbPoczta->lineEdit()) cbPocztaExit();
        else if (cbOdbiorca && watched == cbOdbiorca->lineEdit()) cbOdbiorcaExit();
        else if (cbDostawca && watched == cbDostawca->lineEdit()) cbDostawcaExit();
    }
    if (t == QEvent::FocusIn) {
        if (watched == edtNazwa1 && editing_ && edtNazwa1->text().isEmpty()) {
            edtNazwa1->setText(edtNazwaSkr->text());
            WriteField("NAZWA1", S(edtNazwaSkr->text()));
        } else if (watched == edtKontakt && editing_ && edtKontakt->text().isEmpty()) {
            edtKontakt->setText(edtNazwaSkr->text());
            WriteField("PRZELNAZ1", S(edtNazwaSkr->text()));
            PhraseGrid->setVisible(false);
        }
    }
    if (t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (MoveByKey(qobject_cast<QWidget*>(watched), k->key(), k->modifiers())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool RouteSearchEditEvent(QEvent* event, const SearchEditHandlers& h) {
    const QEvent::Type t = event->type();
    if (t == QEvent::FocusIn) {
        h.enter();
    } else if (t == QEvent::FocusOut) {
        h.exit();
    } else if (t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            h.accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            h.escape();
            return true;
        }
    } else if (t == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) h.keyUp();
    }
    return false;
}

}  // namespace qz::shared
