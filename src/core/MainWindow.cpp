#include "core/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/CompanyPanelWindow.h"
#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "platform/ui/Grid.h"
#include "core/NewDocumentCommands.h"
#include "core/Launcher.h"
#include "core/MainToolsCommands.h"
#include "core/ReportDispatcher.h"
#include "core/Startup.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

namespace {
qz::ui::RibbonCommand Cmd(const char* name, const char* caption) {
    qz::ui::RibbonCommand c;
    c.name = name;
    c.caption = QString::fromUtf8(caption);
    return c;
}
}  // namespace

TfrmMain::TfrmMain(bool startUp, QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    BuildFrame();
    InstallDocumentList(*this);  // the month's document list fills the document area
    InstallDocumentCommands(*this);  // new, edit and delete commands of the documents
    InstallWebLinks(*this);      // help, web links and settlements commands
    InstallReportCommands(*this);  // printouts, form commands, add-ins and suite programs
    InstallCompanyPanel(*this);    // "Firma": the company panel
    InstallMainTools(*this);       // company change, reindex, archive, imports, skins
    if (startUp) FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildFrame() {
    ribbon_ = new qz::ui::Ribbon(this);
    QWidget* tab = ribbon_->AddTab(QString::fromUtf8("&Księgowość"), "RibkaTabKsiegowosc");
    auto* docs = ribbon_->AddGroup(tab, "Dokumenty");
    ribbon_->AddLargeButton(docs, Cmd("RibBtnNowy", "&Nowy dokument"));
    ribbon_->AddSmallButton(docs, Cmd("RibBtnPopraw", "&Popraw"));
    ribbon_->AddSmallButton(docs, Cmd("RibBtnUsun", "&Usuń"));
    ribbon_->AddSmallButton(docs, Cmd("RibBtnOdksieguj", "Zaksięguj / odksięguj"));
    auto* lists = ribbon_->AddGroup(tab, "Kartoteki");
    ribbon_->AddLargeButton(lists, Cmd("Kontrahenci1", "Kontrahenci <F3>"));
    ribbon_->AddLargeButton(lists, Cmd("Plankont1", "Plan Kont  <F4>"));
    ribbon_->AddLargeButton(lists, Cmd("RibBtnRozrachunki", "&Rozrachunki <F5>"));
    auto* prints = ribbon_->AddGroup(tab, "Wydruki");
    ribbon_->AddLargeButton(prints, Cmd("RibBtnSubItemWydruki", "&Wydruki"));
    ribbon_->AddSmallButton(prints, Cmd("RibBtnSubItemSzablony", "Szablony"));
    auto* tools = ribbon_->AddGroup(tab, QString::fromUtf8("Narzędzia"));
    ribbon_->AddSmallButton(tools, Cmd("RenumeracjaLpdziennika", "Renumeracja Lp dziennika"));
    ribbon_->AddSmallButton(tools, Cmd("LargeBtnNarzArchiwum", "Archiwizacja"));
    // No two commands shown together share an Alt letter, so that each letter runs
    // its command at once (a shared one would only move the focus between them).
    ribbon_->AddSmallButton(tools, Cmd("dxBarLargeButtonOpcjeZamknijRok",
                                       "Zamknij rok-utwórz &bilans zamknięcia roku za m-c grudzień"));
    ribbon_->AddSmallButton(tools, Cmd("dxBarLargeButtonOpcjeJPK_SprzZak", "&JPK_VAT"));
    companyGroup_ = ribbon_->AddGroup(tab, " ");
    ribbon_->AddLargeButton(companyGroup_, Cmd("RibBtnUstawienia", "Ustaw&ienia < F8 >"));
    ribbon_->AddLargeButton(companyGroup_, Cmd("RibBtnAdministrator", "Zmiana h&asła"));
    ribbon_->AddLargeButton(companyGroup_, Cmd("RibBtnZakoncz", "&Zakończ"));
    connect(ribbon_->Action("RibBtnZakoncz"), &QAction::triggered, this, &TfrmMain::FileExitItemClick);
    connect(ribbon_->Action("Plankont1"), &QAction::triggered, this, [] {
        // The chart of accounts in maintenance mode, standing on the current entry's account.
        auto& c = Ctx();
        if (c.DataEngineFailed) return;
        auto& entries = AppDataModule().cdsNotyT;
        std::string symbol;
        if (entries.Active() && !entries.IsEmpty()) {
            symbol = entries.FieldByName("KONTO1").AsString();
            if (symbol.empty()) symbol = entries.FieldByName("KONTO2").AsString();
        }
        c.SelectedAccountSymbol = symbol;
        c.ListCaller = 0;
        c.DataEventsEnabled = false;
        Launch().OpenChartOfAccounts();
        c.DataEventsEnabled = true;
    });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ribbon_);
    monthCombo_ = new QComboBox(central);
    monthCombo_->setObjectName("cxCombMcKsieg");
    // The combo's own items, with their Polish letters; the context's month names
    // serve captions and messages.
    for (const char* m : {"STYCZEŃ", "LUTY", "MARZEC", "KWIECIEŃ", "MAJ", "CZERWIEC", "LIPIEC", "SIERPIEŃ",
                          "WRZESIEŃ", "PAŹDZIERNIK", "LISTOPAD", "GRUDZIEŃ"})
        monthCombo_->addItem(QString::fromUtf8(m));
    monthCombo_->setToolTip(QString::fromUtf8("Wybór miesiąca rozliczeniowego. "));
    auto* top = new QHBoxLayout;
    auto* monthLabel = new QLabel(QString::fromUtf8("&Mc księgi"), central);
    monthLabel->setBuddy(monthCombo_);
    top->addWidget(monthLabel);
    top->addWidget(monthCombo_);
    top->addStretch();
    layout->addLayout(top);
    documentArea_ = new QWidget(central);
    documentArea_->setObjectName("GridMaster");
    new QVBoxLayout(documentArea_);
    layout->addWidget(documentArea_, 1);
    setCentralWidget(central);
    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName("cxLabelFolder");
    statusBar()->addWidget(folderLabel_);
    resize(1100, 700);
}

UnknownCommand::UnknownCommand(const std::string& name, const std::string& why)
    : std::logic_error("Polecenie " + name + ": " + why) {}

QAction* TfrmMain::Command(const std::string& name) const {
    const QList<QAction*> found = findChildren<QAction*>(QString::fromStdString(name));
    if (found.isEmpty()) throw UnknownCommand(name, "brak polecenia o tej nazwie w oknie głównym");
    if (found.size() > 1) throw UnknownCommand(name, "nazwa niejednoznaczna w oknie głównym");
    return found.front();
}

QAction* TfrmMain::AddCommand(const std::string& name, const QString& caption) {
    const QString n = QString::fromStdString(name);
    if (findChild<QAction*>(n)) throw UnknownCommand(name, "nazwa zajęta przez inne polecenie");
    auto* a = new QAction(caption, this);
    a->setObjectName(n);
    return a;
}

QMenu* TfrmMain::NameSubMenu(QMenu* subMenu, const char* name) {
    subMenu->setObjectName(QString::fromUtf8(name));
    subMenu->menuAction()->setObjectName(QString::fromUtf8(name));
    return subMenu;
}

void TfrmMain::SetCommandEnabled(const std::string& name, bool enabled) {
    QAction* command = Command(name);
    // A sub-menu's command is its menu's action, which Qt sets to the menu's own
    // state whenever the menu is enabled or disabled with what holds it (the
    // printouts' button as the company panel opens and closes). The menu itself
    // carries the rule, so that such a change brings back the state the rule gave.
    if (QMenu* subMenu = command->menu(); subMenu && subMenu->menuAction() == command) subMenu->setEnabled(enabled);
    command->setEnabled(enabled);
}

void TfrmMain::SetCommandVisible(const std::string& name, bool visible) {
    Command(name)->setVisible(visible);
    if (QToolButton* b = ribbon_->Button(QString::fromStdString(name))) b->setVisible(visible);
}

void TfrmMain::SetCommandCaption(const std::string& name, const std::string& caption) {
    Command(name)->setText(QString::fromStdString(caption));
}

void TfrmMain::SetColumnCaption(const std::string& field, const std::string& caption) {
    columnCaptions_[field] = caption;
    // The list shows the year's captions as soon as the year sets them.
    if (auto* list = findChild<DocumentListPanel*>()) list->ApplyColumnSettings();
}

void TfrmMain::SetColumnVisible(const std::string& field, bool visible) {
    columnVisible_[field] = visible;
    // The list shows or hides the column at once (the company panel's VAT payer).
    if (auto* list = findChild<DocumentListPanel*>()) list->ApplyColumnSettings();
}

void TfrmMain::SelectMonth(int month) {
    if (month >= 1 && month <= 12) monthCombo_->setCurrentIndex(month - 1);
}

void TfrmMain::SetWindowCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TfrmMain::ActivateBookkeepingTab() { ribbon_->SetCurrentTab(QString::fromUtf8("Księgowość")); }

void TfrmMain::BindRegister(qz::data::ClientDataSet& ds) { register_ = &ds; }

void TfrmMain::ShowCompanyLabels() {
    const WorkingContext& c = Ctx();
    if (companyGroup_) {
        if (auto* label = companyGroup_->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            label->setText(QString::fromStdString(" " + c.CurrentCompanySymbol + " "));
    }
    folderLabel_->setText(
        QString::fromStdString(" " + c.CurrentYearText + "  " + c.CurrentCompanySymbol + "  " + c.CompanyShortName));
}

void TfrmMain::FormCreate() {
    try {
        TDM::UstawSkorke("");
        const QDate today = QDate::currentDate();
        ProgramStartup(*this, today, SystemShortDate(today));
    } catch (const std::exception& e) {
        terminate_ = HandleApplicationException(e);
    }
}

void TfrmMain::FormShow() {
    WorkingContext& c = Ctx();
    c.NewDocument = false;
    c.YearClosingMode = false;
    c.FilterControlsMuted = false;
    c.NavigatorClicked = false;
    c.CompanyPanelShown = false;
    // The button shows the command's caption.
    if (QAction* exit = ribbon_->Action("RibBtnZakoncz")) exit->setText(QString::fromUtf8("&Zakończ QZ100"));
    ShowCompanyLabels();
    // The keyboard starts in the document list's grid, where Insert and Enter act.
    if (auto* list = documentArea_->findChild<DocumentListPanel*>()) list->GridMaster()->View()->setFocus();
    else documentArea_->setFocus();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

bool TfrmMain::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    // The window comes back to the front when a window over it closes: the
    // document list takes the focus back (unless the month box or the list's
    // search box keeps it), so that Insert and Enter act there at once and not on
    // the command button that opened the window.
    if (e->type() == QEvent::WindowActivate) {
        QWidget* now = focusWidget();
        auto* list = documentArea_ ? documentArea_->findChild<DocumentListPanel*>() : nullptr;
        const bool inEditor = now && now->isVisible() && now->isEnabled() &&
                              (qobject_cast<QComboBox*>(now) || (now->parentWidget() &&
                                                                 qobject_cast<QComboBox*>(now->parentWidget())) ||
                               (list && now == list->edtSzukaj()));
        if (list && list->isVisible() && !inEditor) list->GridMaster()->View()->setFocus(Qt::ActiveWindowFocusReason);
    }
    return handled;
}

void TfrmMain::FileExitItemClick() {
    if (ConfirmExit()) close();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (!closed_ && !terminate_) {
        closed_ = true;
        qz::ui::GuardedRun([&] { ProgramShutdown(*this); });
    }
    e->accept();
}

}  // namespace qz::core
