// The chart window's print menu and backstage commands: the printouts 180, 185,
// 186, the balance confirmations 190, the entries of the current account, the
// spreadsheet exports of the account list and the import of missing accounts.
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/RangeDialogs.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/BalanceConfirmations.h"
#include "documents/ChartBackstage.h"
#include "documents/ChartOfAccounts.h"
#include "documents/ChartPrintouts.h"
#include "documents/TKontaHO.h"
#include "platform/ui/DialogPort.h"

namespace qz::documents {

using qz::core::Ctx;

// Fills the ribbon row with the turnover button, the print button and the menu of other functions.
// AccountAnalysisAvailable is asked here, while the window is being built, and decides both the
// state of the print items and that of BtnObroty. Every command is wired to a method of this
// class, so the buttons and menus hold no logic of their own.
void TKontaHO::BuildBackstage(QHBoxLayout* ribbon) {
    BtnDrukuj = new QPushButton("&Drukuj");
    BtnDrukuj->setAutoDefault(false);
    auto* print = new QMenu(BtnDrukuj);
    for (const auto& item : ChartPrintItems(AccountAnalysisAvailable())) {
        QAction* a = print->addAction(QString::fromStdString(item.caption));
        a->setEnabled(item.enabled);
        // The number is copied for the lambda to keep: item is a loop reference that ends long
        // before the operator opens the menu.
        const int code = item.code;
        connect(a, &QAction::triggered, this, [this, code] { PrintClick(code); });
    }
    BtnDrukuj->setMenu(print);
    BtnObroty = new QPushButton("&Obroty konta");
    BtnObroty->setObjectName("BtnObroty");
    BtnObroty->setAutoDefault(false);
    BtnObroty->setEnabled(AccountAnalysisAvailable());
    connect(BtnObroty, &QPushButton::clicked, this, &TKontaHO::ObrotyBtnClick);
    BtnInne = new QPushButton("Inne funkcje");
    BtnInne->setAutoDefault(false);
    auto* other = new QMenu(BtnInne);
    connect(other->addAction("ZAPISY konta "), &QAction::triggered, this, &TKontaHO::EntriesClick);
    connect(other->addAction("Drzewo"), &QAction::triggered, this, &TKontaHO::TreeClick);
    connect(other->addAction("ANALIZA zapisów kont"), &QAction::triggered, this, &TKontaHO::PivotClick);
    connect(other->addAction("Eksportuj do Excela"), &QAction::triggered, this, [this] { ExportClick(false); });
    connect(other->addAction("Eksportuj do Excela 97 -2003"), &QAction::triggered, this, [this] { ExportClick(true); });
    // "IMPORT kont": what the import takes, then its button.
    QMenu* importTab = other->addMenu("IMPORT kont");
    importTab->setObjectName("TabImportKont");
    // The two sentences are instructions, not commands: they go in as disabled actions, so they
    // can be read in the submenu but not chosen.
    for (const char* text : {"Odszukaj folder użytkownika, z którego chcesz zaimportować plik \"Kontaqz.db\"",
                             "Program importuje tylko symbole, których brak bez zmiany danych dla istniejących kont. "})
        importTab->addAction(QString::fromUtf8(text))->setEnabled(false);
    importTab->addSeparator();
    QAction* importAccounts = importTab->addAction("Importuj konta");
    importAccounts->setObjectName("ImportujKonta");
    connect(importAccounts, &QAction::triggered, this, &TKontaHO::ImportClick);
    BtnInne->setMenu(other);
    ribbon->addWidget(BtnObroty);
    ribbon->addWidget(BtnDrukuj);
    ribbon->addWidget(BtnInne);
}

// Runs one item of the print menu on the chart without a search filter, then puts the list back in
// symbol order on the account it stood on. The account is passed to the printouts, and remembered
// for the return, through SelectedAccountSymbol in the working context.
void TKontaHO::PrintClick(int code) {
    auto& c = Ctx();
    auto& ds = dm_.cdsKontaT;
    if (!ds.Active()) return;
    // Taken before the search is cleared, because clearing it can move the cursor and the way back
    // below depends on this symbol.
    c.SelectedAccountSymbol = CurrentSymbol();
    edtSzukaj->clear();
    ClearAccountSearch(ds);
    searchActive_ = false;
    switch (code) {
        case 180: PrintCurrentBalances(ds, c); break;
        case 185: PrintChartOfAccounts(ds, c); break;
        case 186: PrintSyntheticAccounts(YearFolder(), c); break;
        // The list stays filtered to the receivables range afterwards.
        case 190: RunBalanceConfirmations(dm_, c); break;
        case 150:
        case 152:
        case 154:
            // The widest range of accounts: as text, a symbol such as 201-ABC falls between these
            // two bounds. The operator is asked for the dates only.
            c.AccountFrom = "000-";
            c.AccountTo = "999-ZZZZZZZZZZ";
            qz::core::ShowDateRangeDialog("OBROTY za okres Od ... Do ", 0, false);
            if (c.DialogConfirmed) {
                // OpenAccountAnalysis takes no arguments, so the report code and the run flag must
                // stand in the context before the call.
                c.ReportCode = code;
                c.RunAnalysisAtOnce = false;
                qz::core::Launch().OpenAccountAnalysis();
                c.RunAnalysisAtOnce = false;
            }
            break;
        default: return;
    }
    // A printout may leave the dataset in another order or, like 190, filtered. The symbol order
    // is set first, then the account is looked up; when it is not among the rows, the list goes to
    // the first one.
    ds.SetIndexFieldNames("SYMBOL");
    if (!GoToAccount(c.SelectedAccountSymbol)) ds.First();
    SyncGridToCursor();
    setResult(0);
    cxGrid->setFocus();
}

// The analysis 150 narrowed to one account: both ends of the range get the same symbol, so with
// 201-ABC selected the range is 201-ABC to 201-ABC. Unlike PrintClick, the search is dropped only
// after the dates are confirmed; the symbol order and the position are restored in either case.
void TKontaHO::ObrotyBtnClick() {
    auto& c = Ctx();
    auto& ds = dm_.cdsKontaT;
    if (synthetic_ || !ds.Active() || ds.IsEmpty()) return;
    const std::string symbol = CurrentSymbol();
    if (symbol.empty()) return;
    c.SelectedAccountSymbol = symbol;
    c.AccountFrom = symbol;
    c.AccountTo = symbol;
    qz::core::ShowDateRangeDialog("ANALITYKA za okres Od ... Do ", 0, false);
    if (c.DialogConfirmed) {
        edtSzukaj->clear();
        ClearAccountSearch(ds);
        searchActive_ = false;
        c.ReportCode = 150;
        // The flag lives in the shared context, so it is raised for this one call and lowered
        // right after; left up, it would still be set for the next opening of the analysis.
        c.RunAnalysisAtOnce = true;
        qz::core::Launch().OpenAccountAnalysis();
        c.RunAnalysisAtOnce = false;
    }
    ds.SetIndexFieldNames("SYMBOL");
    if (!GoToAccount(symbol)) ds.First();
    SyncGridToCursor();
    cxGrid->setFocus();
}

// Loads the entries of the current account and shows them in a read-only grid. The window is a
// local object and its layout, labels and grid are its children, so they all go when the method
// returns.
void TKontaHO::EntriesClick() {
    auto& c = Ctx();
    if (!dm_.cdsKontaT.Active() || dm_.cdsKontaT.IsEmpty()) return;
    c.SelectedAccountSymbol = CurrentSymbol();
    const auto entries = LoadAccountEntries(YearFolder(), c.SelectedAccountSymbol);
    if (entries.empty()) return;  // reported by the loading
    const auto table = AccountEntriesTable(entries);
    QDialog view(this);
    view.setObjectName("ZapisyKonta");
    view.setWindowTitle("ZAPISY konta ");
    auto* layout = new QVBoxLayout(&view);
    layout->addWidget(new QLabel(QString::fromStdString(
        AccountEntriesCaption(c.SelectedAccountSymbol, dm_.cdsKontaT.FieldByName("NAZWA").AsString()))));
    auto* grid = new QTableWidget(int(table.rows.size()), int(table.captions.size()), &view);
    grid->setObjectName("gridZapisy");
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int col = 0; col < int(table.captions.size()); ++col)
        grid->setHorizontalHeaderItem(col, new QTableWidgetItem(QString::fromStdString(table.captions[col])));
    for (int row = 0; row < int(table.rows.size()); ++row)
        for (int col = 0; col < int(table.rows[row].size()); ++col)
            grid->setItem(row, col, new QTableWidgetItem(QString::fromStdString(table.rows[row][col].text)));
    layout->addWidget(grid);
    qz::ui::Dialogs().RunModal(view);
    // The list returns to the account whose entries were shown, by the symbol stored before the
    // loading.
    GoToAccount(c.SelectedAccountSymbol);
}

// Takes the rows from cdsKontaT itself, not from the grid; xls chooses between the two spreadsheet
// formats.
void TKontaHO::ExportClick(bool xls) {
    if (!dm_.cdsKontaT.Active()) return;
    ExportChartView(AccountListTable(dm_.cdsKontaT), xls, false);
}

// Imports the missing accounts with the chart closed and comes back to the account the list stood
// on. The symbol is read first, since neither the cursor nor the rows survive the closing.
void TKontaHO::ImportClick() {
    auto& ds = dm_.cdsKontaT;
    const std::string symbol = CurrentSymbol();
    edtSzukaj->clear();
    ClearAccountSearch(ds);
    searchActive_ = false;
    // The import writes straight into the chart table: the table and the dataset
    // are closed first and reopened from it afterwards.
    // Closing drops the change log: changes the table refuses stop the import.
    if (ds.Active() && !qz::core::ApplyAndReport(ds, qz::core::files::Accounts)) return;
    ds.Close();
    dm_.KontaT.Close();
    ImportAccounts(YearFolder());
    // Reopened whatever the import brought, because the rest of the window works on an open
    // cdsKontaT; this also makes the added accounts visible.
    qz::core::OpenDataSetOnTable(dm_.KontaT, ds, YearFolder(), qz::core::files::Accounts, "");
    ds.SetIndexFieldNames("SYMBOL");
    if (!GoToAccount(symbol)) ds.First();
    SyncGridToCursor();
}

}  // namespace qz::documents
