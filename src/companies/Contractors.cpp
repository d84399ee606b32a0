/*
 * Connects the bookkeeping program's working context and data module to the shared contractor
 * register, and implements the dialog that finds a contractor for a bank statement line. The
 * register works on a ContractorContext copied from the working context, calls back through hooks
 * while its window runs, and is handed back afterwards. The search dialog instead moves and
 * filters the data module's contractor dataset directly, with the grid following the dataset's
 * current row. Its answer is left in the working context as DialogConfirmed and
 * CurrentContractorSymbol, settled when the dialog closes. Both entry points return false when the
 * contractor dataset is not open.
 */
#include "companies/Contractors.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>

#include "core/CompanyPanel.h"
#include "core/DataModule.h"
#include "core/HandOff.h"
#include "core/RangeDialogs.h"
#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRules.h"
#include "shared/ContractorWindow.h"
#include "shared/GusLookup.h"
#include "shared/LookupField.h"

namespace qz::companies {

using qz::core::Ctx;
using qz::core::TDM;
using qz::core::WorkingContext;
using qz::data::ClientDataSet;
using qz::db::Value;
using qz::shared::ContractorContext;
using qz::ui::MessageKind;

namespace {
// Qt converts as UTF-8 in both directions, so the std::string side has to hold UTF-8 for the
// Polish letters to survive.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

// --- The register --------------------------------------------------------------------

ContractorContext ContractorContextFrom(const WorkingContext& c) {
    // The shared copy comes first and the fields below are set on top of it. Which values return
    // to the working context is decided by HandBackContractorContext, so a field added here does
    // not come back by itself.
    ContractorContext x = qz::shared::CopyContractorContext(c);
    x.ListCaller = c.ListCaller;
    x.YearFolder = qz::core::YearFolderOf(c);
    x.RqRootFolder = c.RqRootFolder;
    x.ReceivablesAccount = c.ReceivablesAccount;
    x.PayablesAccount = c.PayablesAccount;
    x.CompanyBankAccount3 = c.CompanyBankAccount3;
    return x;
}

void ContractorContextBack(const ContractorContext& x, WorkingContext& c) {
    qz::shared::HandBackContractorContext(x, c);
}

const qz::shared::ContractorProfile& BookkeepingContractors() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Later changes to the table layout would not be seen.
    static const qz::shared::ContractorProfile p = [] {
        auto profile = qz::shared::BookkeepingContractorProfile(qz::core::TableLayout(qz::core::files::Contractors));
        profile.registerFile = qz::core::files::Register;
        return profile;
    }();
    return p;
}

// Splits a description into its longer words. The splitting runs through SearchRest, SearchWord
// and SearchBlankPos of the working context, so whatever the caller held in those fields is
// overwritten.
std::vector<std::string> DescriptionPhraseWords(const std::string& description) {
    WorkingContext& c = Ctx();
    std::vector<std::string> words;
    // The added " ]" is the end mark: once the words before it are taken, a rest of just "]" stops
    // the loop.
    c.SearchRest = qz::core::BlankOutCharSet(description) + " ]";
    // The bound ends the loop after 100 words even if the end mark is never reached.
    for (int guard = 0; guard < 100; ++guard) {
        qz::core::TakeSearchWord();
        // A word of six characters is kept, one of five is dropped.
        if (qz::os::CharCount(c.SearchWord) > 5) words.push_back(c.SearchWord);
        // Tested after the word was taken and kept, so the last word of the description is not
        // lost.
        if (c.SearchRest == "]" || c.SearchBlankPos == 0) break;
    }
    return words;
}

// The hooks keep pointers and a reference to the datasets of dm, so dm must outlive them. Most of
// them pass values through the working context, because the launcher's forms read their input
// there and not from the register's copy.
qz::shared::ContractorHooks BookkeepingContractorHooks(TDM& dm) {
    qz::shared::ContractorHooks h;
    h.contractors = &dm.cdsKlienciT;
    h.accounts = &dm.cdsKontaT;
    h.apply = [](ClientDataSet& ds) { return qz::core::ApplyAndReport(ds, qz::core::files::Contractors); };
    h.descriptionWords = &DescriptionPhraseWords;
    h.createAccount = [](ContractorContext& x, const std::string& symbol, const std::string& name) {
        WorkingContext& c = Ctx();
        c.SelectedAccountSymbol = symbol;
        c.ProposedAccountSymbol = name;
        // Cleared before the call, so that an earlier dialog's confirmation cannot be taken for a
        // created account.
        c.DialogConfirmed = false;
        const int saved = c.ListCaller;
        // In mode 2 the launcher creates the chart form without showing it, and the creation
        // itself adds the account.
        c.ListCaller = 2;
        c.DataEventsEnabled = false;
        qz::core::Launch().OpenChartOfAccounts();
        // ListCaller is also the mode the contractor register was opened in, so the borrowed value
        // is put back.
        c.ListCaller = saved;
        // The symbol is read back from the context, since the chart may leave a different one
        // there than was proposed.
        x.SelectedAccountSymbol = c.SelectedAccountSymbol;
        return c.DialogConfirmed;
    };
    // Without a lookup in the launcher the hook stays empty.
    if (qz::core::Launch().HasRegisterLookup())
        h.registerLookup = [] {
            WorkingContext& c = Ctx();
            // The launcher copies NipDigits from the working context into the lookup's state
            // before it opens the dialog. Without this line it would overwrite the digits already
            // held there with an older value.
            c.NipDigits = qz::shared::GusState().NipDigits;
            c.LookupCaller = 2;
            return qz::core::Launch().OpenRegisterLookup();
        };
    h.openUrl = [](const std::string& url) { qz::os::OpenUrl(url); };

    h.documents = &dm.cdsNotyRejT;
    // The shared date-range dialog of the working context; the register's copy
    // of the values goes in and comes back.
    h.dateRange = [](ContractorContext& x, const std::string& caption) {
        WorkingContext& c = Ctx();
        c.DateFrom = x.DateFrom;
        qz::core::ShowDateRangeDialog(caption, 0, false);
        // Both dates come back even when the dialog was cancelled; the returned flag tells whether
        // they were confirmed.
        x.DateFrom = c.DateFrom;
        x.DateTo = c.DateTo;
        x.DialogConfirmed = c.DialogConfirmed;
        return c.DialogConfirmed;
    };
    if (qz::core::Launch().HasAccountAnalysis())
        h.supplierAnalysis = [](ContractorContext& x) {
            WorkingContext& c = Ctx();
            c.SelectedAccountSymbol = x.SelectedAccountSymbol;
            // The same symbol at both ends narrows the analysis to this one account.
            c.AccountFrom = x.SelectedAccountSymbol;
            c.AccountTo = x.SelectedAccountSymbol;
            c.DateFrom = x.DateFrom;
            c.DateTo = x.DateTo;
            c.ReportCode = 150;
            // Must be set before the window is created, because the analysis runs during creation
            // and the window is not shown.
            c.RunAnalysisAtOnce = true;
            qz::core::Launch().CreateAccountAnalysis();
            // Switched off again, so that the next ordinary opening of the analysis does not start
            // by itself.
            c.RunAnalysisAtOnce = false;
        };
    h.transferOrder = [](ContractorContext& x, const qz::shared::TransferPayee& payee) {
        WorkingContext& c = Ctx();
        const std::string folder = qz::os::ResolvePath(c.RqRootFolder, "-PARAM-");
        try {
            // An existing folder is no error here; a folder that cannot be made throws and ends in
            // the general handler below.
            std::filesystem::create_directories(folder);
            // The transfer form takes its data from this file, so the record has to be written
            // before the form opens.
            qz::core::WriteHandOffRecord(qz::core::HandOffPath(folder), qz::core::HandOffLayout::TransferOrder,
                                         [&](ClientDataSet& r) {
                                             r.FieldByName("NRMC").SetAsInteger(c.CurrentMonth);
                                             r.FieldByName("NAZWAODB").SetAsString(payee.name);
                                             r.FieldByName("ADRESODB").SetAsString(payee.address);
                                             r.FieldByName("RACHODB").SetAsString(payee.account);
                                             r.FieldByName("NAZWAU").SetAsString(c.CompanyName1);
                                             r.FieldByName("ADRESU").SetAsString(c.CompanyAddress);
                                             r.FieldByName("RACHUNU").SetAsString(c.CompanyBankAccount3);
                                             // No amount is taken from the register: it starts at
                                             // zero, and the text fields in the loop below start
                                             // empty.
                                             r.FieldByName("KWOTA").SetAsFloat(0);
                                             for (const char* f : {"SCIEZKABAZ", "SCIEZKASYS", "SYMBOLU", "SYSTEM",
                                                                   "MIASTOSYS", "Tytulem", "TytulemCd"})
                                                 r.FieldByName(f).SetAsString("");
                                         });
        } catch (const qz::data::DataSetError& e) {
            // A value the file cannot carry: the field first, in the program's words.
            qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !",
                                    qz::core::HandOffRefusalText(e.what(), "- Popraw dane kontrahenta lub firmy"));
            // Leaves before the form is opened, as the handler below does too, so no transfer
            // order is shown over a record that was not written.
            return;
        } catch (const std::exception& e) {
            qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", e.what());
            return;
        }
        (void)x;
        qz::core::Launch().OpenTransferOrder();
    };
    h.loadRegisterCopy = [](ClientDataSet& copy, std::string& fileName) {
        WorkingContext& c = Ctx();
        // The name is handed out before anything can fail, so the caller has it even when the
        // result is false.
        fileName = std::string("cdsNotyRejT") + ".xml";
        qz::core::InstallRegisterCalcFields(copy, true);
        try {
            const std::string path = qz::os::FindFileNoCase(qz::core::YearFolderOf(c), fileName);
            if (path.empty()) return false;
            copy.LoadFromFile(path);
            // Rows without a contractor symbol are hidden, which leaves the documents that name a
            // contractor.
            copy.SetFilter("[DSYMBOLKL] <> ''");
            copy.SetFiltered(true);
            return true;
        } catch (const std::exception&) {
            // A load that fails midway must not leave a partly filled copy open, so it is closed
            // before false is returned.
            copy.Close();
            return false;
        }
    };
    h.reloadContractors = [&dm] {
        // The year folder is worked out at each call, so the reload follows the year the working
        // context holds at that moment.
        qz::core::OpenDataSetOnTable(dm.KlienciT, dm.cdsKlienciT, qz::core::YearFolderOf(Ctx()),
                                     qz::core::files::Contractors, "");
    };
    return h;
}

bool RunContractorRegister(QWidget* parent) {
    WorkingContext& c = Ctx();
    TDM& dm = qz::core::AppDataModule();
    // Checked before any value is copied, so a refused call leaves the working context as it was.
    if (!dm.cdsKlienciT.Active()) return false;
    ContractorContext x = ContractorContextFrom(c);
    qz::shared::RunContractorWindow<qz::shared::TFirmyORAH>(BookkeepingContractors(), x,
                                                            BookkeepingContractorHooks(dm), parent);
    // The copy is handed back after the window has returned. Hooks that change the context
    // meanwhile also write their results into x, because x is what this step reads.
    ContractorContextBack(x, c);
    return true;
}

// --- The search for bank lines ----------------------------------------------------------

TOFirmySzuk::TOFirmySzuk(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setWindowTitle(QString::fromUtf8("Szukaj kontrahentów"));
    auto* root = new QVBoxLayout(this);
    LabFirma = new QLabel;
    LabAdres = new QLabel;
    root->addWidget(LabFirma);
    root->addWidget(LabAdres);
    root->addWidget(new QLabel(QString::fromUtf8(
        "Na podstawie informacji z przelewu odszukaj kontrahenta. Ustaw się na wyszukanej pozycji w tabeli niżej i "
        "zapisz dane lub anuluj .")));
    auto* info = new QGroupBox(QString::fromUtf8("Informacje z przelewu"));
    auto* iv = new QVBoxLayout(info);
    LabOpis1 = new QLabel;
    LabOpis2 = new QLabel;
    LabOpis3 = new QLabel;
    iv->addWidget(LabOpis1);
    iv->addWidget(LabOpis2);
    iv->addWidget(LabOpis3);
    root->addWidget(info);
    auto* pay = new QGroupBox(QString::fromUtf8("&3  Płatność"));
    auto* pg = new QGridLayout(pay);
    edtKwota = new QLineEdit;
    // The amount and the account describe the bank line being matched, so the user can read and
    // copy them but not change them.
    edtKwota->setReadOnly(true);
    edtRachunek = new QLineEdit;
    edtRachunek->setReadOnly(true);
    LabRachunek = new QLabel;
    LabStrona = new QLabel;
    pg->addWidget(new QLabel("Kwota"), 0, 0);
    pg->addWidget(edtKwota, 0, 1);
    pg->addWidget(LabStrona, 0, 2);
    pg->addWidget(LabRachunek, 1, 0);
    pg->addWidget(edtRachunek, 1, 1, 1, 2);
    root->addWidget(pay);

    auto* list = new QGroupBox(QString::fromUtf8("&1 Kontrahenci"));
    auto* lv = new QVBoxLayout(list);
    edtSzukaj = new QLineEdit;
    edtSzukaj->setObjectName("edtSzukaj");
    edtSzukaj->setPlaceholderText(QString::fromUtf8(qz::shared::SearchPrompt));
    edtSzukaj->setProperty("qzOwnKeys", true);
    qz::ui::SetCapitals(edtSzukaj);
    lv->addWidget(edtSzukaj);
    cxGrid = new QTableView;
    cxGrid->setObjectName("cxGrid");
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->addWidget(cxGrid, 1);
    NavigatorInfo = new QLabel;
    lv->addWidget(NavigatorInfo);
    root->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    ZapiszBtn = new QPushButton("&Zapisz");
    AnulujBtn = new QPushButton("&Anuluj");
    PomocBtn = new QPushButton("&Pomoc  ");
    PomocBtn->setEnabled(false);
    for (QPushButton* b : {ZapiszBtn, AnulujBtn, PomocBtn}) {
        // In a QDialog an auto-default button is pressed by Enter from other fields. Enter has its
        // own meaning in the search box and in the grid, so this is turned off.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    // The model sits on the data module's own dataset, not on a copy: a filter or a move made here
    // is seen by everything else that uses cdsKlienciT.
    model_ = std::make_unique<qz::data::DataSetModel>(&dm_.cdsKlienciT);
    const std::vector<std::pair<std::string, std::string>> cols = {
        {"SYMBOLKL", "Symbol"},       {"NAZWASKR", "Nazwa skrócona"}, {"PRZELRACH", "Rachunek bankowy"},
        {"KONTOFIRM", "Konto dostawcy"}, {"KONTODBIO", "Konto odbiorcy"}, {"NIP", "NIP"},
        {"KOD", "Kod poczt."},       {"MIASTO", "Miejscowość"},       {"ULICA", "Ulica"},
        {"NRDOM", "Nr domu"},        {"NRLOK", "Nr lok."},            {"NAZWA1", "Nazwa pełna"},
        {"OSTDATA", "Ost.data"},     {"PRZELNAZ1", "Kontakt"},        {"PRZELNAZ2", "e-mail"},
        {"DOPISEK", "Domyślny opis"}};
    std::vector<std::string> fields;
    for (const auto& [f, caption] : cols) fields.push_back(f);
    model_->SetColumns(fields);
    for (const auto& [f, caption] : cols) {
        model_->SetCaption(f, caption);
        model_->SetReadOnly(f, true);
    }
    cxGrid->setModel(model_.get());
    // Connected after setModel, since setting a model gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(cxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // SyncGrid moves the grid's current row itself; without the syncing_ check that
                // move would come back here as if the user had made it.
                if (syncing_ || !current.isValid() || !dm_.cdsKlienciT.Active()) return;
                // Grid rows count from 0 and record numbers from 1, so the first row, 0, is record
                // 1.
                dm_.cdsKlienciT.SetRecNo(current.row() + 1);
                SyncGrid();
            });
    connect(cxGrid, &QTableView::doubleClicked, this, &TOFirmySzuk::Choose);
    connect(ZapiszBtn, &QPushButton::clicked, this, &TOFirmySzuk::ZapiszClick);
    connect(AnulujBtn, &QPushButton::clicked, this, &TOFirmySzuk::AnulujClick);
    cxGrid->installEventFilter(this);
    edtSzukaj->installEventFilter(this);
}

TOFirmySzuk::~TOFirmySzuk() = default;

void TOFirmySzuk::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A show event can come more than once for one dialog; the labels are filled at the first.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Shows the bank line that the caller put into the working context. The texts, DialogText,
// PartnerBankAccount and BankLineIsCredit must therefore be set before the dialog is shown.
void TOFirmySzuk::FormShow() {
    const WorkingContext& c = Ctx();
    LabFirma->setText(Q(c.CompanyName1));
    LabAdres->setText(Q(c.CompanyAddress));
    LabOpis1->setText(Q(c.BankLineText1));
    LabOpis2->setText(Q(c.BankLineText2));
    LabOpis3->setText(Q(c.BankLineText3));
    // DialogText carries the amount as ready text: "125,00" is shown as "125,00 PLN".
    edtKwota->setText(Q(c.DialogText + " PLN"));
    edtRachunek->setText(Q(c.PartnerBankAccount));
    // For a credit the account shown is the one the money came from, for a debit the one it went
    // to; the debit is marked in red.
    if (c.BankLineIsCredit) {
        LabRachunek->setText("Z rachunku");
        LabStrona->setText("Uznanie");
        LabStrona->setStyleSheet("color: black;");
    } else {
        LabRachunek->setText("Na rachunek");
        LabStrona->setText(QString::fromUtf8("Obciążenie"));
        LabStrona->setStyleSheet("color: red;");
    }
    SyncGrid();
}

std::string TOFirmySzuk::FocusedSymbol() const {
    const ClientDataSet& ds = dm_.cdsKlienciT;
    // A closed or empty dataset has no current row to read, so the answer is an empty symbol.
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName("SYMBOLKL").AsString();
}

bool TOFirmySzuk::FocusSymbol(const std::string& symbol) {
    // The symbol is matched without regard to letter case. The grid is synchronised whether or not
    // it was found, and a closed dataset gives false.
    qz::data::LocateOptions o;
    o.caseInsensitive = true;
    const bool found = dm_.cdsKlienciT.Active() && dm_.cdsKlienciT.Locate("SYMBOLKL", {Value(symbol)}, o);
    SyncGrid();
    return found;
}

// Brings the grid and the counter to the dataset's current row; the dataset leads. It has to be
// called after each move or filter made on the dataset from here.
void TOFirmySzuk::SyncGrid() {
    ClientDataSet& ds = dm_.cdsKlienciT;
    if (!ds.Active() || ds.IsEmpty()) {
        NavigatorInfo->setText("< Brak danych >");
        return;
    }
    syncing_ = true;
    // Record 3 of 120 selects grid row 2, and the counter below reads "3 z 120".
    cxGrid->setCurrentIndex(model_->index(ds.RecNo() - 1, 0));
    syncing_ = false;
    NavigatorInfo->setText(Q(std::to_string(ds.RecNo()) + " z " + std::to_string(ds.RecordCount())));
}

// Decides whether the current contractor may be taken. It writes nothing to the contractor's row:
// the answer goes into DialogConfirmed, and the new account number is merely shown in the
// question.
void TOFirmySzuk::Choose() {
    WorkingContext& c = Ctx();
    ClientDataSet& ds = dm_.cdsKlienciT;
    if (!ds.Active() || ds.IsEmpty()) {
        c.DialogConfirmed = false;
        return;
    }
    const std::string account = ds.FieldByName("PRZELRACH").AsString();
    // True for an empty account and for one of spaces alone. Nothing would be replaced, so no
    // question is asked; the choice is confirmed but the dialog stays open with the focus on the
    // save button.
    if (account.find_first_not_of(' ') == std::string::npos) {
        c.DialogConfirmed = true;
        ZapiszBtn->setFocus();
        return;
    }
    const std::string text = "Wybrany kontrahent : \r" + ds.FieldByName("SYMBOLKL").AsString() + "\r" +
                             "ma już zapisany rachunek bankowy. " + "\r\r" + "Czy chcesz zmienić obecny zapis ?" +
                             "\r\r" + "Obecnie jest : " + account + "\r" + "Po zmianie   : " + c.PartnerBankAccount;
    if (qz::ui::Messages().Show(MessageKind::WarningYesNo, "Uwaga zmiana rachunku bankowego !", text)) {
        ZapiszBtn->setFocus();
        c.DialogConfirmed = true;
        // Closes through done(), which also removes the search filter. ZapiszClick, when it made
        // the call, must not close a second time.
        accept();
    } else {
        c.DialogConfirmed = false;
        // After a refusal the user is back in the grid and can pick another contractor.
        cxGrid->setFocus();
    }
}

void TOFirmySzuk::ZapiszClick() {
    Choose();
    // Choose has already closed the dialog if the user agreed to replace an account. closed_ tells
    // that case from a contractor without an account, which is closed here.
    if (Ctx().DialogConfirmed && !closed_) accept();
}

void TOFirmySzuk::AnulujClick() {
    Ctx().DialogConfirmed = false;
    reject();
}

void TOFirmySzuk::done(int r) {
    // Saving, cancelling, closing the window and the last step of RunContractorSearch all lead
    // here. The result is settled on the first pass, so a later call cannot overwrite it.
    if (!closed_) {
        closed_ = true;
        WorkingContext& c = Ctx();
        if (r == QDialog::Accepted) {
            c.DialogConfirmed = true;
            // Read before the filter is cleared below, because the current row is what the user
            // chose and clearing may move it.
            c.CurrentContractorSymbol = FocusedSymbol();
        } else {
            c.DialogConfirmed = false;
            c.CurrentContractorSymbol.clear();
        }
        // The dataset outlives the dialog, so a filter left on would hide contractors from its
        // other users.
        qz::shared::ClearContractorSearch(dm_.cdsKlienciT);
    }
    QDialog::done(r);
}

// Starts a new search: empties the box and shows the full list again. It runs when the box is
// entered and when an accepted search has no rows.
void TOFirmySzuk::edtSzukajEnter() {
    edtSzukaj->clear();
    if (filtered_) {
        qz::shared::ClearContractorSearch(dm_.cdsKlienciT);
        filtered_ = false;
        SyncGrid();
    }
}

void TOFirmySzuk::edtSzukajKeyUp() {
    ClientDataSet& ds = dm_.cdsKlienciT;
    if (!ds.Active()) return;
    // The cursor position goes in with the text, so the searched text may differ from everything
    // the box holds.
    const std::string text = qz::shared::ContractorSearchText(S(edtSzukaj->text()), edtSzukaj->cursorPosition());
    if (!text.empty()) {
        qz::shared::FilterContractors(ds, text);
        filtered_ = true;
    } else {
        // With no text left to search for, the whole list returns.
        qz::shared::ClearContractorSearch(ds);
        filtered_ = false;
    }
    SyncGrid();
}

void TOFirmySzuk::edtSzukajAccept() {
    ClientDataSet& ds = dm_.cdsKlienciT;
    // No contractor matches: the search starts over and the focus stays in the box, as an empty
    // grid offers nothing to choose.
    if (ds.Active() && ds.RecordCount() == 0) {
        edtSzukajEnter();
        return;
    }
    // The grid is ordered by symbol, so its first row is often another contractor
    // holding the text (a NIP symbol named after the typed one). A text that is
    // exactly a symbol marks that contractor, for the next Enter to choose. The
    // grid's row is still where the search put it: a move in the grid takes the
    // keyboard from the box, and coming back to the box empties it.
    if (ds.Active()) {
        const std::string typed =
            qz::shared::ContractorSearchText(S(edtSzukaj->text()), edtSzukaj->cursorPosition());
        const std::string focused = FocusedSymbol();
        const std::string code =
            qz::shared::LookupFieldTakes(typed, qz::shared::StoredCode(ds, "SYMBOLKL", typed), focused, false);
        // The dataset moves when the typed text points to another contractor than the current one;
        // otherwise the row found by the search stays.
        if (code != focused && ds.Locate("SYMBOLKL", {Value(code)})) SyncGrid();
    }
    cxGrid->setFocus();
}

// Empties the text alone. The filter stays until edtSzukajKeyUp sees the empty box or
// edtSzukajEnter runs.
void TOFirmySzuk::edtSzukajEscape() { edtSzukaj->clear(); }

void TOFirmySzuk::edtSzukajExit() {
    // A placeholder is visible while the box is empty, so it is the sign that the list is still
    // narrowed by a search.
    edtSzukaj->setPlaceholderText(
        QString::fromUtf8(filtered_ ? qz::shared::SearchFilterPrompt : qz::shared::SearchPrompt));
}

bool TOFirmySzuk::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (watched == cxGrid && t == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both choose
        // the row.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Choose();
            // Reporting the key as handled keeps it from the table and the dialog, which would
            // otherwise act on it again.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            AnulujClick();
            return true;
        }
    }
    // The five handlers are passed by position: entering, leaving, accepting, escape and key
    // release. Swapping two would still compile.
    if (watched == edtSzukaj &&
        qz::shared::RouteSearchEditEvent(edtSzukaj, event,
                                         {[this] { edtSzukajEnter(); }, [this] { edtSzukajExit(); },
                                          [this] { edtSzukajAccept(); }, [this] { edtSzukajEscape(); },
                                          [this] { edtSzukajKeyUp(); }}))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool RunContractorSearch(QWidget* parent) {
    TDM& dm = qz::core::AppDataModule();
    if (!dm.cdsKlienciT.Active()) return false;
    TOFirmySzuk form(dm, parent);
    qz::ui::Dialogs().RunModal(form);
    // If the modal run ended without passing through done(), it is called here as a cancel.
    // Otherwise an old symbol could stay in the context and the filter on the dataset.
    if (!form.Closed()) form.done(QDialog::Rejected);
    // True means that the search was run, not that a contractor was chosen; the caller reads
    // DialogConfirmed and CurrentContractorSymbol for that.
    return true;
}

}  // namespace qz::companies
