#include "warehouse/MagMainWindow.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Startup.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ColumnTools.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentCommands.h"
#include "warehouse/MagDocumentGrid.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseYear.h"

namespace qz::warehouse {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The tool bar button of a command shows the command's caption with its Alt
// letter underlined when that letter reaches the command (one of its own keys),
// else the caption without the mark. The button itself takes no key: the
// command's shortcut does the work, and a second holder of the same Alt letter
// would make the key ambiguous and dead.
void ShowLetterOn(QToolButton* button, QAction* a) {
    const QKeySequence letter = QKeySequence::mnemonic(a->text());
    const bool reaches = !letter.isEmpty() && a->shortcuts().contains(letter);
    if (reaches) {
        button->setText(a->text());
    } else {
        QString plain = a->text();
        plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        button->setText(plain.replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    button->setShortcut(QKeySequence());
}

// Gives each tool bar command the Alt letter of its caption where no other
// command, button or labelled field of the window holds that key, and shows the
// letters that reach their commands underlined on the buttons.
void ShowToolBarLetters(QMainWindow& window) {
    std::vector<std::pair<QToolButton*, QAction*>> buttons;
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) buttons.emplace_back(b, a);
    auto onToolBar = [&](const QObject* o) {
        for (const auto& [b, a] : buttons)
            if (o == b || o == a) return true;
        return false;
    };
    // The Alt keys the window holds elsewhere.
    QList<QKeySequence> taken;
    for (QAction* a : window.findChildren<QAction*>())
        if (!onToolBar(a)) taken += a->shortcuts();
    for (const auto& [b, a] : buttons) taken += a->shortcuts();
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (!onToolBar(b)) taken += QKeySequence::mnemonic(b->text());
    for (QLabel* l : window.findChildren<QLabel*>())
        if (l->buddy()) taken += QKeySequence::mnemonic(l->text());
    for (const auto& [b, a] : buttons) {
        const QKeySequence letter = QKeySequence::mnemonic(a->text());
        if (!letter.isEmpty() && !a->shortcuts().contains(letter) && !taken.contains(letter)) {
            a->setShortcuts(a->shortcuts() << letter);
            taken += letter;
        }
        ShowLetterOn(b, a);
        if (!a->property("qzLetterShown").toBool()) {
            a->setProperty("qzLetterShown", true);
            QToolButton* button = b;
            QAction* action = a;
            // The button takes the caption from the command again at each change.
            QObject::connect(a, &QAction::changed, button, [button, action] { ShowLetterOn(button, action); });
        }
    }
}
}  // namespace

TfrmMain::TfrmMain(bool runStartup, QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    auto* bar = addToolBar("Dokumenty");
    bar->setObjectName("RibbonDokumenty");
    // The document commands arrive with the document list and its forms.
    AddCommand("RibBtnNowy", "&Nowy", false);
    AddCommand("RibBtnPopraw", "&Popraw", false);
    AddCommand("RibBtnUsun", "&Usuń", false);
    AddCommand("RibBtnOdksieguj", "&Od/Księguj", false);
    AddCommand("RenumeracjaLpdziennika", "Renumeracja Lp dziennika", false);
    AddCommand("BtnKontrahenci", "&Kontrahenci < F3 >", false);
    AddCommand("BtnTowary", "&Towary < F4 >", false);
    AddCommand("RibBtnSubItemWydruki", "&Drukuj", false);
    AddCommand("LargeBtnNarzArchiwum", "Archiwizacja", false);
    AddCommand("dxBarLargeButtonOpcjeZamknijRok", "Zamknij rok", false);
    AddCommand("dxBarLargeButJPK_MAG", "JPK_MAG", false);
    AddCommand("FAKTEksport", "Eksport do pro&gramu QZ..", false);
    AddCommand("RibNowy10", QString::fromUtf8("&S   10- WZ - SPRZEDAŻ - ROZCHODY"), false);
    AddCommand("RibNowy20", QString::fromUtf8("&Z   20- PZ - ZAKUPY - PRZYCHODY"), false);
    // The settings, the export, the year's closing, the backstage and the JPK
    // take letters of their own captions: U, E and Z are those of "&Usuń",
    // "&Edytuj" and "&Zakończ", and a letter two commands share runs neither.
    AddCommand("Paramprogr", QString::fromUtf8("Ustaw&ienia < F8 >"), false);
    // Exports, tools, help and skins (provided by InstallWarehouseTools).
    AddCommand("Awaryjneindeks", "&Awaryjne indeksowanie głównych baz danych", false);
    AddCommand("PopEksportujdoExcela", "Eksportuj do Excela", false);
    AddCommand("PopEksportujdoExcelaCSV", "Eksportuj do Excela plik *.CSV", false);
    AddCommand("PopExcel", "Eksportuj do Excela", false);
    AddCommand("PopExcelOld", "Eksportuj do Excela 97 -2003", false);
    AddCommand("PopNotyExcel", "Eksportuj do Excela", false);
    AddCommand("PopNotyExcelOld", "Eksportuj do Excela 97 -2003", false);
    AddCommand("RibkaHelpButton", "Pomoc", false);
    AddCommand("BtnPlikPomocy", "Plik pomocy", false);
    AddCommand("PomocOnline1", "Pomoc On-line", false);
    AddCommand("StronaGlowna", "www.qztek.pl", false);
    AddCommand("SkinChooserGaleriaSkorek", "Galeria skórek", false);
    QAction* f2 = AddCommand("RibBtnZmienFirme", "Zmień varoror   <F2>", true);
    f2->setShortcut(Qt::Key_F2);
    connect(f2, &QAction::triggered, this, &TfrmMain::RibBtnZmienFirmeClick);
    QAction* menu = AddCommand("WybrZmianauytkownika1", "&Wybór / Zmiana  firmy", true);
    connect(menu, &QAction::triggered, this, &TfrmMain::WybrZmianauytkownika1Click);
    QAction* exit = AddCommand("RibBtnZakoncz", "&Zakończ", true);
    // Alt+Q, and the Alt letter of its caption: a tool bar shows the caption
    // without its letter, so the button would not answer to it by itself.
    exit->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Q), QKeySequence::mnemonic(exit->text())});
    connect(exit, &QAction::triggered, this, &TfrmMain::FileExitItemClick);
    // The commands lie on rows that each fit a 1366-pixel screen, so that none
    // hides behind a tool bar's overflow arrow: the documents first, then the
    // warehouse, its settings and the end of the program.
    for (const char* n : {"RibBtnNowy", "RibBtnPopraw", "RibBtnUsun", "RibBtnOdksieguj", "BtnKontrahenci", "BtnTowary",
                          "RibBtnSubItemWydruki"})
        bar->addAction(commands_[n]);
    companyGroupLabel_ = new QLabel(bar);
    companyGroupLabel_->setObjectName("BarManagerFolder");
    bar->addWidget(companyGroupLabel_);
    addToolBarBreak();
    auto* menuBar = addToolBar("Menu");
    menuBar->setObjectName("RibbonFirma");
    for (QAction* a : {f2, menu, commands_["RibBtnZakoncz"]}) menuBar->addAction(a);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    monthCombo_ = new QComboBox(central);
    monthCombo_->setObjectName("cxComboBoxMc");
    for (int m = 1; m <= 12; ++m) monthCombo_->addItem(Q(MonthName(m)));
    top->addWidget(monthCombo_);
    folderLabel_ = new QLabel(central);
    folderLabel_->setObjectName("cxLabelFolder");
    top->addWidget(folderLabel_, 1);
    layout->addLayout(top);
    auto* split = new QSplitter(Qt::Vertical, central);
    headersGrid_ = new QTableView(split);
    headersGrid_->setObjectName("cxGridDBTableView1");
    linesGrid_ = new QTableView(split);
    linesGrid_->setObjectName("cxGridDBTableView2");
    for (QTableView* g : {headersGrid_, linesGrid_}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->hide();
    }
    layout->addWidget(split, 1);
    setCentralWidget(central);
    connect(monthCombo_, &QComboBox::currentIndexChanged, this, [this] { cxComboBoxMcChange(); });
    resize(1100, 700);
    WireDocumentCommands(*this, headersGrid_);
    if (runStartup) FormCreate();
}

TfrmMain::~TfrmMain() = default;

QAction* TfrmMain::AddCommand(const char* name, const QString& caption, bool enabled) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setEnabled(enabled);
    addAction(a);
    commands_[name] = a;
    return a;
}

QAction* TfrmMain::Command(const std::string& name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

QAction* TfrmMain::ProvideCommand(const std::string& name, std::function<void()> work) {
    QAction* a = Command(name);
    if (!a) return nullptr;
    a->setProperty("formReady", true);
    // A command of the year's data is enabled while a year is open (every opening
    // under this program's lock enables it again); any other follows a rule of
    // its own, whenever it is provided.
    const bool yearCommand = std::find(std::begin(kWarehouseYearCommands), std::end(kWarehouseYearCommands),
                                       name) != std::end(kWarehouseYearCommands);
    a->setEnabled(!yearCommand || !Mag().DataEngineFailed);
    connect(a, &QAction::triggered, this, [work = std::move(work)] { qz::ui::GuardedRun(work); });
    return a;
}

void TfrmMain::ActivateDocumentsTab() {
    if (auto* analysis = findChild<QCheckBox*>("cxCheckBox1"); analysis && analysis->isChecked()) return;
    if (auto* bar = findChild<QToolBar*>("RibbonDokumenty")) bar->setVisible(true);
}

void TfrmMain::HoldCommandKeys(bool held) {
    // The commands by name and whatever else the tool bars show (the backstage's button).
    QList<QAction*> hidden;
    for (const auto& [name, a] : commands_) hidden << a;
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!hidden.contains(a)) hidden << a;
    static const char* const kHeld = "qzHeldKeys";
    for (QAction* a : hidden) {
        const QVariant kept = a->property(kHeld);
        if (held && !kept.isValid()) {
            a->setProperty(kHeld, QVariant::fromValue(a->shortcuts()));
            a->setShortcuts({});
        } else if (!held && kept.isValid()) {
            a->setProperty(kHeld, QVariant());
            a->setShortcuts(kept.value<QList<QKeySequence>>());
        }
    }
}

void TfrmMain::SetCommandEnabled(const std::string& name, bool enabled) {
    if (QAction* a = Command(name)) a->setEnabled(enabled && a->property("formReady").toBool());
}
void TfrmMain::SetCommandVisible(const std::string& name, bool visible) {
    if (QAction* a = Command(name)) a->setVisible(visible);
}
void TfrmMain::SetCommandCaption(const std::string& name, const std::string& caption) {
    if (QAction* a = Command(name)) a->setText(Q(caption));
}

void TfrmMain::SetColumnCaption(const std::string& field, const std::string& caption) {
    captions_[field] = caption;
    if (headersModel_ && field != "CENA") headersModel_->SetCaption(field, caption);
    if (linesModel_ && field == "CENA") linesModel_->SetCaption("CalcCena", caption);
}

void TfrmMain::SelectMonth(int month) {
    if (month >= 1 && month <= 12) monthCombo_->setCurrentIndex(month - 1);
}

void TfrmMain::SetWindowCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void TfrmMain::BindRegister(qz::data::ClientDataSet& ds) {
    if (!headersModel_) {
        headersModel_ = new qz::data::DataSetModel(&ds, this);
        auto bind = [](qz::data::DataSetModel* m, const std::vector<DocumentListColumn>& cols) {
            std::vector<std::string> fields;
            for (const auto& col : cols) fields.push_back(col.field);
            m->SetColumns(fields);
            for (const auto& col : cols) m->SetCaption(col.field, col.caption);
        };
        bind(headersModel_, DocumentListColumns());
        headersGrid_->setModel(headersModel_);
        linesModel_ = new qz::data::DataSetModel(&AppDataModule().cdsNotyM, this);
        bind(linesModel_, DocumentLineColumns());
        linesGrid_->setModel(new DocumentListDisplay(linesModel_));
        AttachDocumentGrid(headersGrid_);
        // Document numbers and amounts shown whole (and on one line), again as the
        // month's rows change; the header text and the goods name take the rest.
        auto columnOf = [](const std::vector<DocumentListColumn>& cols, const char* field) {
            for (int i = 0; i < int(cols.size()); ++i)
                if (std::string(cols[i].field) == field) return i;
            return -1;
        };
        qz::ui::FitColumns(headersGrid_, columnOf(DocumentListColumns(), "TEKST"));
        qz::ui::FitColumns(linesGrid_, columnOf(DocumentLineColumns(), "NAZWA"));
    }
    for (const auto& [field, caption] : captions_) SetColumnCaption(field, caption);
}

void TfrmMain::ShowCompanyLabels() {
    const WarehouseContext& c = Mag();
    companyGroupLabel_->setText(Q(" " + c.CurrentCompanySymbol + " "));
    folderLabel_->setText(Q(" " + c.CurrentYearText + "  " + c.CurrentCompanySymbol + "  " + c.CompanyShortName));
}

void TfrmMain::cxComboBoxMcChange() {
    WarehouseContext& c = Mag();
    if (!c.DataEventsEnabled) return;
    const int month = monthCombo_->currentIndex() + 1;
    c.CurrentMonth = month;
    c.CurrentMonthText = (month < 10 ? "0" : "") + std::to_string(month);
    c.CurrentMonthName = MonthName(month);
    qz::data::ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (!h.Active()) return;
    h.SetFilter("[DATAD] = '" + c.CurrentYearText + "-" + c.CurrentMonthText + "*'");
    h.SetFiltered(true);
    h.First();
}

void TfrmMain::FormCreate() {
    try {
        TdmMain::UstawSkorke();
        const QDate today = QDate::currentDate();
        WarehouseStartup(*this, today, qz::core::SystemShortDate(today));
    } catch (const std::exception& e) {
        terminate_ = HandleWarehouseException(e);
    }
}

void TfrmMain::FormShow() {
    WarehouseContext& c = Mag();
    c.NewDocument = false;
    c.VatPanelExpanded = 1;
    c.NotesPanelExpanded = 0;
    if (QAction* exit = Command("RibBtnZakoncz")) exit->setText(QString::fromUtf8("&Zakończ Varoror"));
    ShowCompanyLabels();
    ShowToolBarLetters(*this);
    headersGrid_->setFocus();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TfrmMain::FileExitItemClick() {
    if (ConfirmWarehouseExit()) close();
}

void TfrmMain::RibBtnZmienFirmeClick() {
    qz::ui::GuardedRun([&] { qz::warehouse::RibBtnZmienFirmeClick(*this, this); });
    headersGrid_->setFocus();
}

void TfrmMain::WybrZmianauytkownika1Click() {
    qz::ui::GuardedRun([&] { qz::warehouse::WybrZmianauytkownika1Click(*this); });
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (!closed_ && !terminate_) {
        closed_ = true;
        qz::ui::GuardedRun([&] { WarehouseShutdown(*this); });
    }
    e->accept();
}

}  // namespace qz::warehouse
