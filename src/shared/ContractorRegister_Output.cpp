// The contractor register's output and imports: report 211 (the list), the
// supplier-account analysis with report 212 (posted documents of the contractor),
// the spreadsheet exports, the backstage with the entries view, the pivot and the
// two imports, and the transfer order.
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/data/DataSetModel.h"
#include "platform/export/GridExport.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorImport.h"
#include "shared/ContractorOutput.h"
#include "shared/ContractorRegister.h"
#include "shared/ContractorRules.h"
#include "shared/DateRange.h"
#include "shared/TImpKontrahHO.h"

namespace qz::shared {

using qz::ui::MessageKind;

namespace {

// Strings in this code are UTF-8 and Qt's are UTF-16, so captions and cell texts pass through
// here. The conversion goes through c_str(), so a text ends at its first zero byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The list columns an export leaves out, so that it carries the address columns.
const char* const kExportHidden[] = {"Symbol",     "NIP",              " Nazwa",  " Ost.data.",
                                     "Konto firm.", "Konto odb.",       "Identyfikator UE", "Kod UE",
                                     "Domyślny opis.", "Kontakt",       "Adres e-mail", "Rachunek bank."};

// Replaces the whole content of the grid with the table. A row may hold fewer cells than there are
// captions. The cells it lacks get no item, so code that walks the grid afterwards must expect
// item() to return null, as ShowPivot does.
void FillGrid(QTableWidget* grid, const qz::xport::GridTable& t) {
    // clear() deletes the items and the headers but keeps the old dimensions, so both counts are
    // set anew before anything is filled in.
    grid->clear();
    grid->setColumnCount(int(t.captions.size()));
    grid->setRowCount(int(t.rows.size()));
    for (int col = 0; col < int(t.captions.size()); ++col)
        grid->setHorizontalHeaderItem(col, new QTableWidgetItem(Q(t.captions[std::size_t(col)])));
    for (int row = 0; row < int(t.rows.size()); ++row)
        for (int col = 0; col < int(t.rows[std::size_t(row)].size()); ++col) {
            const auto& cell = t.rows[std::size_t(row)][std::size_t(col)];
            auto* item = new QTableWidgetItem;
            // A numeric cell is stored as a number, not as text: a whole one as a 64-bit integer,
            // any other as a double. The red mark concerns the non-integer cells only, so 0.00 and
            // -5.20 turn red while an integer 0 keeps the normal colour.
            if (cell.numeric) {
                item->setData(Qt::DisplayRole,
                              cell.integer ? QVariant(qlonglong(cell.number)) : QVariant(cell.number));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // Amounts of 0.001 or less are painted red.
                if (!cell.integer && cell.number <= 0.001) item->setForeground(Qt::red);
            } else {
                item->setText(Q(cell.text));
            }
            // The grid takes ownership of the item and deletes it at the next clear() or when the
            // grid itself goes.
            grid->setItem(row, col, item);
        }
}

// The grid is created without a parent; the caller must add it to a layout, which then owns it.
// Rows are selected whole, but currentRow() still gives the single row the fold keys act on.
QTableWidget* ReadOnlyGrid(const char* name) {
    auto* g = new QTableWidget;
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

}  // namespace

// --- The backstage window ------------------------------------------------------------

TFirmyBackstage::~TFirmyBackstage() = default;

// Takes its own copy of the pivot, since the caller may pass a temporary, and starts with every
// row unfolded. From here on a grid row number is also the index into pivot_->rows and folded_, so
// ContractorPivotTable must give one row for each pivot row, in the same order.
void TFirmyBackstage::ShowPivot(const ContractorPivot& pivot) {
    pivot_ = std::make_unique<ContractorPivot>(pivot);
    folded_.assign(pivot.rows.size(), false);
    FillGrid(PivotGrid, ContractorPivotTable(*pivot_));
    for (int row = 0; row < PivotGrid->rowCount(); ++row)
        if (pivot_->rows[std::size_t(row)].kind != PivotRowKind::Document)
            for (int col = 0; col < PivotGrid->columnCount(); ++col)
                if (auto* item = PivotGrid->item(row, col)) {
                    // Only the font's weight is changed, on a copy of the item's own font, so the
                    // totals stand out from the document rows and keep the rest of their look.
                    QFont bold = item->font();
                    bold.setBold(true);
                    item->setFont(bold);
                }
    // Has to come after FillGrid, which cleared the row headers: this call writes the fold marks
    // again and sets which rows are visible.
    ShowPivotFolds();
}

// Gives false for a row outside the pivot. That covers -1, which currentRow() returns when no cell
// is current, and any row before the first ShowPivot, when folded_ is still empty.
bool TFirmyBackstage::PivotFolded(int row) const {
    return row >= 0 && std::size_t(row) < folded_.size() && folded_[std::size_t(row)];
}

// Folds or unfolds one total. Document rows have nothing beneath them to fold and are ignored, as
// are rows out of range, so the key and mouse handlers can pass on whatever row they have. folded_
// has the size of pivot_->rows, so the one range check covers both.
void TFirmyBackstage::SetPivotFolded(int row, bool folded) {
    if (!pivot_ || row < 0 || std::size_t(row) >= pivot_->rows.size()) return;
    if (pivot_->rows[std::size_t(row)].kind == PivotRowKind::Document) return;
    folded_[std::size_t(row)] = folded;
    ShowPivotFolds();
}

// Works out the visibility of all rows again from the flags instead of changing only those under
// one total, so nested totals need no handling of their own here. Rows are hidden, never removed,
// which keeps the row numbers valid as indexes.
void TFirmyBackstage::ShowPivotFolds() {
    if (!pivot_) return;
    const std::vector<bool> shown = PivotRowsShown(*pivot_, folded_);
    for (int row = 0; row < PivotGrid->rowCount(); ++row) {
        PivotGrid->setRowHidden(row, !shown[std::size_t(row)]);
        // The row header marks the totals: "-" unfolded, "+" folded.
        const bool total = pivot_->rows[std::size_t(row)].kind != PivotRowKind::Document;
        // A document row gets an empty header item on purpose: without an item Qt would show the
        // row's number there. Setting a new item deletes the one before it.
        PivotGrid->setVerticalHeaderItem(
            row, new QTableWidgetItem(total ? (folded_[std::size_t(row)] ? "+" : "-") : QString()));
    }
}

// Builds the table from the stored pivot and not from the grid, so folding does not affect what is
// exported. The grid is read only while no pivot has been loaded.
qz::xport::GridTable TFirmyBackstage::PivotTable() const {
    return pivot_ ? ContractorPivotTable(*pivot_) : qz::xport::TableFromView(*PivotGrid);
}

// Sees the pivot grid's key presses before the grid does. Returning true stops the key there, even
// on a document row where nothing folds, so Enter does not travel on to the dialog. Other keys and
// other objects take the normal way.
bool TFirmyBackstage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PivotGrid && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int row = PivotGrid->currentRow();
        switch (k->key()) {
        case Qt::Key_Minus: SetPivotFolded(row, true); return true;
        case Qt::Key_Plus: SetPivotFolded(row, false); return true;
        // Return is the main key and Enter the one on the numeric keypad; Qt reports them as
        // different keys, and both toggle the current total.
        case Qt::Key_Return:
        case Qt::Key_Enter: SetPivotFolded(row, !PivotFolded(row)); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Builds the window without any data and connects only the pivot's folding and the way back;
// OpenBackstage fills the grids and connects the export and import buttons. The order of the
// addTab calls matters: OpenBackstage and BackstageTabChanged use EntriesTab, PivotTab and the
// import constants as tab indexes, so a moved tab needs its constant moved too.
TFirmyBackstage::TFirmyBackstage(QWidget* parent) : QDialog(parent) {
    setObjectName("TFirmyBackstage");
    setWindowTitle("Inne funkcje");
    auto* root = new QVBoxLayout(this);
    Tabs = new QTabWidget;
    root->addWidget(Tabs, 1);

    auto* entries = new QWidget;
    auto* ev = new QVBoxLayout(entries);
    EntriesCaption = new QLabel;
    EntriesCaption->setObjectName("EntriesCaption");
    ev->addWidget(EntriesCaption);
    EntriesGrid = ReadOnlyGrid("EntriesGrid");
    ev->addWidget(EntriesGrid, 1);
    Tabs->addTab(entries, "ZAPISY dla kontrahenta");

    auto* pivot = new QWidget;
    auto* pv = new QVBoxLayout(pivot);
    PivotGrid = ReadOnlyGrid("PivotGrid");
    PivotGrid->setToolTip(Q("Podsumowanie: dwuklik, Enter, \"-\" zwija i \"+\" rozwija jego zapisy"));
    PivotGrid->installEventFilter(this);
    // A double click toggles like Enter. PivotFolded and SetPivotFolded both check the row, so a
    // click before a pivot is shown does nothing.
    connect(PivotGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { SetPivotFolded(row, !PivotFolded(row)); });
    pv->addWidget(PivotGrid, 1);
    Tabs->addTab(pivot, Q("ANALIZA zapisów kontrahentów"));

    auto* table = new QWidget;
    auto* tv = new QVBoxLayout(table);
    tv->addWidget(new QLabel(Q("Import kontrahentów z tabeli")));
    tv->addWidget(new QLabel(Q("Wskaż folder użytkownika, w którym znajduje się tabela kontrahentów do importu,\n"
                               "np. ..\\RQ\\FIRMA\\2019\\Klienciqz.db")));
    tv->addWidget(new QLabel(
        Q("Program importuje tylko symbole, których brak bez zmiany danych dla istniejących kontrahentów. ")));
    ImportBtn = new QPushButton(Q("Importuj kontrahentów"));
    ImportBtn->setObjectName("ImportBtn");
    // Push buttons inside a QDialog are auto-default, which would let Enter start the import from
    // elsewhere in the window. The other buttons here switch it off for the same reason.
    ImportBtn->setAutoDefault(false);
    tv->addWidget(ImportBtn);
    tv->addStretch();
    Tabs->addTab(table, Q("IMPORT kontrahentów"));

    auto* csv = new QWidget;
    auto* cv = new QVBoxLayout(csv);
    cv->addWidget(new QLabel(Q("Import kontrahentów z pliku *.CSV")));
    for (const char* line :
         {"1. Plik z EXCELa zapisać jako *.CSV", "2. Skopiować plik *.CSV domyślnie do folderu     ..\\ RQ \\ -PARAM-   ",
          "3. Kliknąć w przycisk <Importuj kontrahentów z  * CSV>  i wczytać  dany plik",
          "Program pomija początkowe polskie litery Ą,Ć ... z pola oznaczonego jako SYMBOL",
          "W sytuacji braku pola SYMBOL, program jako Symbol wstawia NIP.",
          "Zapisy bez pól SYMBOL i NIP są pomijane przy eksporcie do  bazy kontrahentów.",
          "Program eksportuje tylko symbole, których brak bez zmiany danych dla istniejących kontrahentów. "})
        cv->addWidget(new QLabel(Q(line)));
    ImportCsvBtn = new QPushButton(Q("Importuj kontrahentów z *.CSV"));
    ImportCsvBtn->setObjectName("ImportCsvBtn");
    ImportCsvBtn->setAutoDefault(false);
    cv->addWidget(ImportCsvBtn);
    cv->addStretch();
    Tabs->addTab(csv, Q("IMPORT z pliku *.csv"));

    auto* buttons = new QHBoxLayout;
    ExportBtn = new QPushButton(Q("Eksportuj do Excela"));
    ExportXlsBtn = new QPushButton(Q("Eksportuj do Excela 97 -2003"));
    auto* back = new QPushButton(Q("Kontrahenci"));
    for (auto* b : {ExportBtn, ExportXlsBtn, back}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    root->addLayout(buttons);
    // Closing by this button ends the modal run, after which OpenBackstage goes back to the list.
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

// --- Commands in the register ----------------------------------------------------------

void TFirmyORAH::BuildOutputCommands(QHBoxLayout* ribbon) {
    (void)ribbon;
    // The commands are enabled once, while the ribbon is built, from what the host supplied: the
    // dataset, the callbacks and the register file. A hook set later would not enable its button,
    // and the click handlers check the needed ones again themselves.
    const bool hasList = h_.contractors != nullptr;
    ObrotyBtn->setEnabled(hasList && p_.supplierAnalysis && !p_.registerFile.empty() &&
                          static_cast<bool>(h_.dateRange));
    auto* print = new QMenu(DrukujBtn);
    QAction* list = print->addAction(Q("Lista kontrahentów - sort według symbolu"));
    connect(list, &QAction::triggered, this, &TFirmyORAH::PrintListClick);
    DrukujBtn->setMenu(print);
    DrukujBtn->setEnabled(hasList);
    PrzelewBtn->setEnabled(hasList && static_cast<bool>(h_.transferOrder));
    connect(ObrotyBtn, &QPushButton::clicked, this, &TFirmyORAH::ObrotyClick);
    connect(PrzelewBtn, &QPushButton::clicked, this, &TFirmyORAH::PrzelewClick);

    auto* export1 = new QPushButton(Q("Eksportuj do Excela"));
    export1->setObjectName("EksportBtn");
    export1->setAutoDefault(false);
    export1->setEnabled(hasList);
    connect(export1, &QPushButton::clicked, this, [this] { ExportClick(false); });
    ribbon->addWidget(export1);

    auto* other = new QPushButton(Q("Inne funkcje"));
    other->setObjectName("InneBtn");
    other->setAutoDefault(false);
    auto* menu = new QMenu(other);
    QAction* entries = menu->addAction(Q("ZAPISY dla kontrahenta"));
    entries->setEnabled(h_.documents != nullptr);
    connect(entries, &QAction::triggered, this, [this] { OpenBackstage(EntriesTab); });
    QAction* pivot = menu->addAction(Q("ANALIZA zapisów kontrahentów"));
    // The entries and pivot items depend on their own data sources, while the two imports need
    // only the contractors and so follow the state of the whole button.
    pivot->setEnabled(static_cast<bool>(h_.loadRegisterCopy));
    connect(pivot, &QAction::triggered, this, [this] { OpenBackstage(PivotTab); });
    connect(menu->addAction(Q("IMPORT kontrahentów")), &QAction::triggered, this,
            [this] { OpenBackstage(TableImportTab); });
    connect(menu->addAction(Q("IMPORT z pliku *.csv")), &QAction::triggered, this,
            [this] { OpenBackstage(CsvImportTab); });
    other->setMenu(menu);
    other->setEnabled(hasList);
    ribbon->addWidget(other);
}

// Copies the values out of the shared context at the moment of the call. Later changes to c_ do
// not reach the result, so a report whose period is chosen afterwards must set its dates again.
ContractorReportValues TFirmyORAH::ReportValues(int code) const {
    ContractorReportValues v;
    v.reportCode = code;
    v.programTitle = c_.ProgramTitle;
    v.companyCity = c_.CompanyCity;
    v.printDate = c_.PrintDate;
    v.companyName1 = c_.CompanyName1;
    v.companyName2 = c_.CompanyName2;
    v.companyAddress = c_.CompanyAddress;
    v.companyNip = c_.CompanyNip;
    v.dateFrom = c_.DateFrom;
    v.dateTo = c_.DateTo;
    return v;
}

// The filter goes first, because a contractor hidden by a search could not be located. It also
// ends a search the user had open, so the whole list shows again after the output.
void TFirmyORAH::ReturnToList(const std::string& symbol) {
    ClearContractorFilter();
    FocusSymbol(symbol);
    cxGrid->setFocus();
}

// An edit in progress is closed without saving, and PostPending then posts what the dataset still
// holds open, so the rows are read from a dataset in browse state. The focused symbol is kept in
// c_ because the return to the list needs it.
void TFirmyORAH::PrintListClick() {
    if (!h_.contractors || !Ds().Active()) return;
    if (editing_) EndEditingWithoutSave();
    PostPending();
    c_.CurrentContractorSymbol = FocusedSymbol();
    c_.ReportCode = 211;
    auto rows = ContractorListRows(Ds());
    const ContractorReportValues values = ReportValues(211);
    qz::report::Report r(ContractorListTemplate());
    // The rows are passed by address, so they must outlive the report; declared before it, they
    // are destroyed after it. The handler captures its values by copy and has no such tie.
    r.SetDataSource("Kontrahenci", &rows);
    r.SetValueHandler([values](const std::string& name, qz::db::Value& v) { ContractorReportValue(values, name, v); });
    r.ShowPreview(this);
    ReturnToList(c_.CurrentContractorSymbol);
}

// Runs up to two outputs in turn. With a supplier account, a period is asked for and the analysis
// is started with report code 150; without one the account becomes "000" and the analysis is
// skipped. Either way the contractor's entries follow, with a period question of their own, so
// cancelling the first question drops only the analysis.
void TFirmyORAH::ObrotyClick() {
    if (!h_.contractors || !Ds().Active() || !h_.dateRange || !TakeMarkedContractor()) return;
    if (editing_) EndEditingWithoutSave();
    c_.SelectedAccountSymbol = Field("KONTOFIRM");
    if (!c_.SelectedAccountSymbol.empty()) {
        if (h_.dateRange(c_, "ANALITYKA za okres Od ... Do ") && h_.supplierAnalysis) {
            c_.ReportCode = 150;
            h_.supplierAnalysis(c_);
        }
    } else {
        c_.SelectedAccountSymbol = "000";
    }
    PrintContractorEntries();
}

// Prints the posted documents of the marked contractor for a chosen period. The symbol is copied
// at the start, and each way out after that, be it a cancelled period, a failure, no entries or a
// shown preview, returns to that contractor.
void TFirmyORAH::PrintContractorEntries() {
    if (!h_.contractors || !Ds().Active() || !h_.dateRange || !TakeMarkedContractor()) return;
    const std::string symbol = FocusedSymbol();
    c_.CurrentContractorSymbol = symbol;
    ContractorReportValues values = ReportValues(212);
    values.contractorName = Field("NAZWA1");
    values.contractorAddress = ContractorAddressLine(Ds());
    if (h_.dateRange(c_, "ZAPISY dla kontrahenta : " + symbol + " za okres : ")) {
        std::vector<ContractorEntry> entries;
        try {
            // A failure while the entries are collected arrives as an exception; its text is shown
            // and no report is made.
            entries = CollectContractorEntries(c_.CompanyDataPath, c_.YearFolderSuffix, p_.registerFile, symbol,
                                               c_.DateFrom, c_.DateTo);
        } catch (const std::exception& e) {
            qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
            return ReturnToList(symbol);
        }
        if (entries.empty()) {
            qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", "Brak danych do wydruku w wybranym okresie.");
        } else {
            // Set only once there is something to print, so a period without entries leaves the
            // earlier report code in the context.
            c_.ReportCode = 212;
            // The values were copied before the period was asked for, so the chosen dates have to
            // be taken over here; otherwise the report would carry the old ones.
            values.dateFrom = c_.DateFrom;
            values.dateTo = c_.DateTo;
            auto rows = ContractorEntryRows(entries);
            qz::report::Report r(ContractorEntriesTemplate());
            r.SetDataSource("Zapisy", &rows);
            r.SetValueHandler(
                [values](const std::string& name, qz::db::Value& v) { ContractorReportValue(values, name, v); });
            r.ShowPreview(this);
        }
    }
    ReturnToList(symbol);
}

// One export serves three sources, chosen by exportSource_: 0 is the list, 1 the backstage entries
// and 2 the pivot. The flag picks the old XLS format instead of XLSX.
void TFirmyORAH::ExportClick(bool xls) {
    if (!h_.contractors || !Ds().Active()) return;
    if (editing_) EndEditingWithoutSave();
    PostPending();
    // The list's export carries the address columns only.
    std::vector<int> hidden;
    // Captions are compared exactly, leading spaces included, so a renamed list column must be
    // renamed in kExportHidden too. Only columns visible until now are noted, so the restore does
    // not reveal one that was hidden before.
    if (exportSource_ == 0 && model_) {
        for (int col = 0; col < model_->columnCount(); ++col) {
            const std::string caption = model_->headerData(col, Qt::Horizontal).toString().toStdString();
            for (const char* h : kExportHidden)
                if (caption == h && !cxGrid->isColumnHidden(col)) {
                    cxGrid->setColumnHidden(col, true);
                    hidden.push_back(col);
                }
        }
    }
    // Once the columns are hidden, each way out of the method has to run this, the cancelled
    // dialog as well as the finished export; a new early return must call it too.
    auto restore = [&] {
        for (int col : hidden) cxGrid->setColumnHidden(col, false);
        cxGrid->setFocus();
    };
    qz::ui::FileDialogRequest req;
    req.initialFolder = qz::os::JoinPath(c_.RqRootFolder, "Dokumenty");
    if (xls) {
        req.fileName = "Kontrahenci.xls";
    } else {
        req.fileName = "Kontrahenci.xlsx";
        exportExtension_ = "xlsx";
        exportFilter_ = "Nazwa pliku|*.xlsx";
    }
    // The XLS export keeps the dialog's extension and filter as they stand.
    req.defaultExtension = exportExtension_;
    req.filter = exportFilter_;
    const auto chosen = qz::ui::Dialogs().SaveFile(req);
    if (!chosen) return restore();
    qz::xport::GridTable table;
    if (exportSource_ == 1 && backstage_) table = qz::xport::TableFromView(*backstage_->EntriesGrid);
    else if (exportSource_ == 2 && backstage_) table = backstage_->PivotTable();   // every row, unfolded
    else table = qz::xport::TableFromView(*cxGrid);
    std::string error;
    qz::xport::ExportOptions options;
    options.sheetName = "Kontrahenci";
    // The file is opened only when it was written completely.
    std::string path;
    // Only a failed export is reported here; any other outcome passes without a message. The path
    // in the message is filled in by the call itself.
    if (qz::xport::ExportToChosenFile(table, *chosen, qz::xport::ExportCase::WholeName,
                                      xls ? qz::xport::GridFormat::Xls : qz::xport::GridFormat::Xlsx, options, &path,
                                      &error) == qz::xport::ExportOutcome::Failed)
        qz::ui::Messages().Show(MessageKind::InformationOk, "Uwaga !",
                                "Wystąpił błąd przy tworzeniu zbioru : " + path);
    restore();
}

// The pending row is posted before the payee is read from it. The symbol is remembered because the
// transfer order may move the list; unlike the reports, this command puts the mark back without
// dropping the search.
void TFirmyORAH::PrzelewClick() {
    if (!h_.contractors || !Ds().Active() || !h_.transferOrder || !TakeMarkedContractor()) return;
    if (editing_) EndEditingWithoutSave();
    PostPending();
    TransferPayee payee;
    payee.name = Field("NAZWASKR");
    payee.address = ContractorAddressLine(Ds());
    payee.account = Field("PRZELRACH");
    const std::string symbol = FocusedSymbol();
    h_.transferOrder(c_, payee);
    FocusSymbol(symbol);
}

// --- The backstage ---------------------------------------------------------------------

void TFirmyORAH::OpenBackstage(int tab) {
    // A non-null backstage_ means the window is already open, so a second one is refused.
    if (!h_.contractors || !Ds().Active() || backstage_) return;
    // The entries view is the marked contractor's; the pivot and the imports need none.
    if (tab == EntriesTab && !TakeMarkedContractor()) return;
    if (editing_) EndEditingWithoutSave();
    PostPending();
    TFirmyBackstage view(this);
    // The window lives on this method's stack and the pointer is valid only while it runs.
    // ExportClick, the imports and BackstageTabChanged test it to learn whether they were called
    // from the backstage.
    backstage_ = &view;
    const std::string symbol = FocusedSymbol();
    c_.CurrentContractorSymbol = symbol;
    // The period runs from 1 January to the last day of the current month: with year 2023 and
    // month 04 it is 2023-01-01 to 2023-04-30. It replaces any period chosen earlier and stays in
    // the context after the window closes.
    c_.DateFrom = c_.CurrentYearText + "-01-01";
    c_.DateTo = c_.CurrentYearText + "-" + c_.CurrentMonthText + "-" +
                LastDayOfMonthText(c_.CurrentMonth, c_.CurrentYear);
    view.EntriesCaption->setText(Q(ContractorEntriesCaption(symbol, c_.DateFrom, c_.DateTo)));
    if (h_.documents) {
        qz::xport::GridTable entries = ContractorEntriesView(*h_.documents, symbol, c_.DateFrom, c_.DateTo);
        // With no contractor marked the view lists no entries, not those of the
        // documents that name none.
        if (symbol.empty()) entries.rows.clear();
        FillGrid(view.EntriesGrid, entries);
    }
    exportSource_ = 1;
    // The pivot reads the register as saved when the year was last closed.
    if (h_.loadRegisterCopy) {
        qz::data::ClientDataSet copy("cdsNotyRejAnaliza");
        std::string file;
        // Without the saved copy the user gets a message and the window still opens, with an empty
        // pivot grid and its other tabs usable.
        if (h_.loadRegisterCopy(copy, file)) {
            view.ShowPivot(BuildContractorPivot(copy));
        } else {
            qz::ui::Messages().Show(MessageKind::InformationOk, "Uwaga !",
                                    "Brak zbioru : " + file + "\r" +
                                        "Zamknij program i uruchom ponownie aby utworzyć szukany plik.");
        }
    }
    connect(view.ExportBtn, &QPushButton::clicked, this, [this] { ExportClick(false); });
    connect(view.ExportXlsBtn, &QPushButton::clicked, this, [this] { ExportClick(true); });
    connect(view.ImportBtn, &QPushButton::clicked, this, &TFirmyORAH::ImportTableClick);
    connect(view.ImportCsvBtn, &QPushButton::clicked, this, &TFirmyORAH::ImportCsvClick);
    view.Tabs->setCurrentIndex(tab);
    // Called by hand because currentChanged is not emitted when the wanted tab is already the
    // current one. The signal is connected only afterwards, so opening straight on the pivot shows
    // its notice once, not twice.
    BackstageTabChanged(tab);
    connect(view.Tabs, &QTabWidget::currentChanged, this, &TFirmyORAH::BackstageTabChanged);
    qz::ui::Dialogs().RunModal(view);
    // Cleared before the window is destroyed, so nothing can reach it later. Source 0 makes the
    // register's own export button mean the list again.
    backstage_ = nullptr;
    exportSource_ = 0;
    ReturnToList(c_.CurrentContractorSymbol);
}

// Keeps the export source in step with the visible tab. On the import tabs the source is 0, which
// ExportClick would take as the list, so the window's export buttons are disabled there. The
// pivot's notice appears each time its tab is entered.
void TFirmyORAH::BackstageTabChanged(int tab) {
    if (tab == EntriesTab) {
        exportSource_ = 1;
    } else if (tab == PivotTab) {
        exportSource_ = 2;
        qz::ui::Messages().Show(MessageKind::InformationOk, "Uwaga !", PivotNotice);
    } else {
        exportSource_ = 0;
    }
    if (backstage_) {
        backstage_->ExportBtn->setEnabled(exportSource_ != 0);
        backstage_->ExportXlsBtn->setEnabled(exportSource_ != 0);
    }
}

// --- Imports -------------------------------------------------------------------------------

void TFirmyORAH::ImportTableClick() {
    if (!h_.contractors || !Ds().Active()) return;
    qz::ui::FileDialogRequest req;
    req.fileName = "Klienci*.db";
    req.filter = "Nazwa pliku|Klienci*.db";
    req.defaultExtension = "DB";
    req.initialFolder = c_.RqRootFolder;
    req.mustExist = true;
    const auto chosen = qz::ui::Dialogs().OpenFile(req);
    if (!chosen) return;
    const std::string symbol = FocusedSymbol();
    // The import writes into the table: the working copy's changes go there first,
    // and the copy is read again afterwards.
    if (editing_) EndEditingWithoutSave();
    PostPending();
    // When the changes cannot be written, the import stops before touching the table: reading the
    // copy again would lose them.
    if (Ds().ChangeCount() > 0 && h_.apply && !h_.apply(Ds())) return;
    ImportContractorsFromTable(c_.YearFolder, p_.layout.fileName, *chosen);
    if (h_.reloadContractors) h_.reloadContractors();
    // The order by NAZWASKR is set again after the reload, and only then is the earlier contractor
    // looked up.
    Ds().SetIndexFieldNames("NAZWASKR");
    if (!FocusSymbol(symbol)) SyncGrid();
    if (backstage_) backstage_->ImportBtn->setFocus();
}

// The import window works on the same dataset the list shows, so the edit is closed and the filter
// dropped before it opens. The button is locked and shows a waiting text meanwhile; it is null
// when the command does not come from the backstage.
void TFirmyORAH::ImportCsvClick() {
    if (!h_.contractors || !Ds().Active()) return;
    QPushButton* button = backstage_ ? backstage_->ImportCsvBtn : nullptr;
    if (button) {
        button->setEnabled(false);
        button->setText(Q("Proszę czekać ..."));
    }
    if (editing_) EndEditingWithoutSave();
    ClearContractorFilter();
    CsvImportSetup setup;
    setup.program = p_.program;
    setup.paramFolder = qz::os::JoinPath(c_.RqRootFolder, "-PARAM-");
    setup.companyFolder = c_.CompanyDataPath;
    setup.yearFolder = c_.YearFolder;
    setup.contractors = h_.contractors;
    setup.apply = h_.apply;
    {
        // Creating the window can already end in a cancel, in which case it is not run. The inner
        // block destroys it before the button is released and the grid synchronised.
        TImpKontrahHO window(setup, this);
        if (!window.CancelledAtCreation()) qz::ui::Dialogs().RunModal(window);
    }
    if (button) {
        button->setText(Q("Importuj kontrahentów z *.CSV"));
        button->setEnabled(true);
        button->setFocus();
    }
    // The dataset may have gained rows or moved, so the grid's mark, the navigator and the edit
    // fields are brought to its current row.
    SyncGrid();
}

}  // namespace qz::shared
