/*
 * Runs a dialog in which the row focused in an account list decides which entries two further
 * lists show, and buttons act on those entries through update_. Row changes in a grid move the
 * cursor of the dataset behind it; the button handlers hand no row over and simply call update_.
 * After a load or an operation the caption and the buttons are refreshed from update_.
 * ignoreAccountChanges_ holds back reloading while the window is built or closing, and closed_
 * lets the closing work run once, whether done() or the destructor gets there first.
 */
#include "settlements/TRozrachAktualO.h"

#include <algorithm>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DocumentList.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessagePort.h"
#include "settlements/SettlementWindows.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::data::ClientDataSet;
using qz::data::DataSetModel;
using qz::ui::GridColumn;
using qz::ui::GridView;

namespace {

void ShowEngineError(const std::exception& e) { qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what()); }

}  // namespace

// The order of the steps matters: the account list comes first because the load asks it for the
// symbol, and the datasets are opened before the grids because columns are set up only over an
// open dataset. ignoreAccountChanges_ keeps its initial true until the last statement.
TRozrachAktualO::TRozrachAktualO(qz::core::TDM& dm, QWidget* parent)
    : SettlementAccountsWindow(parent), dm_(dm), update_(Ctx().SettlementUpdateSide) {
    setObjectName("RozrachAktualO");
    auto& c = Ctx();
    setWindowTitle(QString::fromStdString(c.ProgramTitle + "  Aktualizacja rozrachunków za rok : " + c.CurrentYearText + "   dla " +
                     c.CompanyCaption));
    const bool customers = update_.Customers();

    // The account list: the side's accounts only.
    CreateAccountList(dm.cdsKontaT, update_.Prefix(), update_.Prefix() + "-ZZZZZZZZZZ",
                      [this] { return update_.Account(); });
    KontaGroup = list_->Group;
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(KontaGroup, 1);

    // Opening, in the order of the window's showing.
    list_->Locate(c.SelectedAccountSymbol);
    // The first failure skips the remaining calls but not the rest of the window: the error is
    // shown and the controls are still built, so the code further down has to cope with a dataset
    // that is not open.
    try {
        update_.OpenTransactionTable();
        update_.OpenSettlementTable();
        update_.LoadUnsettledEntries(list_->Symbol());
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }

    AktualneKonto = new QGroupBox(this);
    auto* al = new QVBoxLayout(AktualneKonto);
    // The two entry lists, alike but for the register's columns on the transaction side.
    const FieldCaptions captions = {{"DOWOD", "Dowód"},   {"DATA", "Data ks."},  {"KWOTA", "Kwota"},
                                    {"DFAKTZ", "Faktura"}, {"OPIS", "Opis"},      {"DATAR", "Data rej."},
                                    {"NRTRANS", "Trans."}, {"IDNOTY", "IDNoty"}};
    // The grid and the model come in by reference, so the call fills the class members that the
    // connections and the destructor use later.
    auto entryList = [&](QGroupBox* group, GridView*& grid, DataSetModel*& model, ClientDataSet& entries,
                         const char* emptyText, const std::vector<std::string>& fields, const char* countCaption) {
        auto* box = new QVBoxLayout(group);
        grid = new GridView(group);
        grid->SetEmptyText(QString::fromUtf8(emptyText));
        model = ListModel(entries, fields, captions, this);
        grid->SetSource(model);
        if (entries.Active()) {
            std::vector<GridColumn> cols;
            // Read-only: the entries change only through the buttons, never by a typed cell.
            for (int i = 0; i < int(fields.size()); ++i) {
                cols.push_back(GridColumn{i});
                cols.back().readOnly = true;
            }
            // Columns are addressed by position: both field lists have DOWOD at 0, which is
            // counted, and KWOTA at 2, which is summed. A field inserted before either would move
            // the footer to the wrong column.
            cols[0].footer = qz::ui::FooterKind::Count;
            cols[0].footerPrefix = QString::fromUtf8(countCaption);
            cols[0].width = 150;
            cols[2].footer = qz::ui::FooterKind::Sum;
            grid->SetColumns(cols);
        }
        // Document numbers and amounts shown whole; the description takes the rest.
        const auto opis = std::find(fields.begin(), fields.end(), std::string("OPIS"));
        // The index of OPIS is 4 in the transaction list and 3 in the clearing list; -1 stands for
        // a list without it.
        qz::ui::FitColumns(grid->View(), opis == fields.end() ? -1 : int(opis - fields.begin()));
        box->addWidget(grid, 1);
        al->addWidget(group, 1);
    };
    TransGroup = new QGroupBox(QString::fromUtf8(customers ? "Transakcje  WN " : "Transakcje  MA "), AktualneKonto);
    entryList(TransGroup, TransGrid, transModel_, update_.TransactionSide(), "< Brak transakcji >",
              {"DOWOD", "DATA", "KWOTA", "DFAKTZ", "OPIS", "DATAR", "NRTRANS", "IDNOTY"}, "Suma transakcji ");
    RozlGroup = new QGroupBox(QString::fromUtf8(customers ? "Rozliczenia transakcji  MA" : "Rozliczenia transakcji  WN"),
                              AktualneKonto);
    entryList(RozlGroup, RozlGrid, rozlModel_, update_.ClearingSide(), "< Brak rozliczeń >",
              {"DOWOD", "DATA", "KWOTA", "OPIS", "NRTRANS", "IDNOTY"}, "Suma rozliczeń ");

    // This call sets the five button pointers, which are null until now, so it must come before
    // the connections and UpdateButtons.
    auto* buttons = ButtonRow(AktualneKonto, {{DodajDoRozl, "&Rozlicz z transakcją", "DodajDoRozl"},
                                              {DodajTrans, "Dodaj transakcje", "DodajTrans"},
                                              {DodajRozl, "Dodaj rozliczenie", "DodajRozl"},
                                              {PomocBtn, "&Pomoc         ", "PomocBtn"},
                                              {ZamknijBtn, "&Zamknij", "ZamknijBtn"}});
    al->addLayout(buttons);
    layout->addWidget(AktualneKonto, 3);

    connect(DodajDoRozl, &QPushButton::clicked, this, &TRozrachAktualO::DodajDoRozlClick);
    connect(DodajTrans, &QPushButton::clicked, this, &TRozrachAktualO::DodajTransClick);
    connect(DodajRozl, &QPushButton::clicked, this, &TRozrachAktualO::DodajRozlClick);
    connect(PomocBtn, &QPushButton::clicked, this, [] { qz::core::OpenHelpTopic(kSettlementHelpTopic); });
    connect(AccountGrid, &GridView::helpRequested, this, [] { qz::core::OpenHelpTopic(kSettlementHelpTopic); });
    // reject() ends in done(), which runs CloseForm.
    connect(ZamknijBtn, &QPushButton::clicked, this, [this] {
        // Asking to close stops following the account list.
        ignoreAccountChanges_ = true;
        reject();
    });
    // The dataset is moved to the row before the reload, since the reload takes the symbol from
    // list_. The move happens even while ignoreAccountChanges_ suppresses the reload.
    connect(AccountGrid, &GridView::currentRowChanged, this, [this](int row) {
        // The entries follow a row the list marks, never a list marking none.
        if (row < 0) return;
        MoveToGridRow(Accounts(), row);
        LoadUnsettledEntries();
    });
    connect(TransGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(update_.TransactionSide(), row);
    });
    connect(RozlGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(update_.ClearingSide(), row);
    });
    Szukaj->installEventFilter(this);
    AccountGrid->View()->installEventFilter(this);

    // RecNo counts from 1 and grid rows from 0, so record 1 is row 0. A row signal raised here
    // finds ignoreAccountChanges_ still true and does not load the entries a second time.
    if (Accounts().Active() && !Accounts().IsEmpty()) AccountGrid->SetCurrentSourceRow(Accounts().RecNo() - 1);
    UpdateCaption();
    UpdateButtons();
    ignoreAccountChanges_ = false;
}

// Grids and models are deleted here, views before the models they show, while update_ and its
// datasets still exist. Left to Qt's parent ownership they would die in the base destructor, after
// the members of this class are gone.
TRozrachAktualO::~TRozrachAktualO() {
    CloseForm();
    // The grids go first: their views must not reach the key filter while they die.
    Szukaj->removeEventFilter(this);
    AccountGrid->View()->removeEventFilter(this);
    for (GridView* g : {AccountGrid, TransGrid, RozlGrid}) delete g;
    for (DataSetModel* m : {list_->Model, transModel_, rozlModel_}) delete m;
}

void TRozrachAktualO::UpdateCaption() {
    const char* head = update_.Customers() ? "ROZRACHUNKI Z ODBIORCAMI dla : " : "ROZRACHUNKI Z DOSTAWCAMI dla : ";
    AktualneKonto->setTitle(QString::fromStdString(head + update_.Account() + "  " + list_->Name() + " "));
}

void TRozrachAktualO::UpdateButtons() {
    // The type needs its full name because inside the class the plain name finds this method.
    const qz::settlements::UpdateButtons b = update_.Buttons();
    DodajDoRozl->setEnabled(b.pair);
    DodajTrans->setEnabled(b.addTransaction);
    DodajRozl->setEnabled(b.addClearing);
}

// Both flags are tested because a focus event can clear ignoreAccountChanges_ again, while closed_
// stays set once the window has closed. After a failed load the caption and buttons are still
// refreshed, to match whatever state update_ is in.
void TRozrachAktualO::LoadUnsettledEntries() {
    if (ignoreAccountChanges_ || closed_) return;
    try {
        update_.LoadUnsettledEntries(list_->Symbol());
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    UpdateCaption();
    UpdateButtons();
}

// Runs after a failed operation as well as a successful one. If the focus really moves to the
// account list, the event filter sees it and switches the following of account changes back on.
void TRozrachAktualO::AfterOperation() {
    UpdateCaption();
    UpdateButtons();
    AccountGrid->View()->setFocus();
}

// The exception is caught here because it must not travel out through Qt's signal delivery; the
// two handlers below work the same way.
void TRozrachAktualO::DodajDoRozlClick() {
    try {
        update_.Pair();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    AfterOperation();
}

void TRozrachAktualO::DodajTransClick() {
    try {
        update_.AddTransaction();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    AfterOperation();
}

void TRozrachAktualO::DodajRozlClick() {
    try {
        update_.AddClearing();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    AfterOperation();
}

void TRozrachAktualO::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    shown_ = true;
    AccountGrid->View()->setFocus();
}

// Qt may send a resize before the constructor has made the grids, hence the null test. Stretch
// takes column widths out of the user's hands, so leaving the maximized state returns to
// Interactive, where they can be dragged.
void TRozrachAktualO::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Maximized, the entry lists share the window's width among their columns.
    const bool fit = isMaximized();
    for (GridView* g : {TransGrid, RozlGrid})
        if (g) g->View()->header()->setSectionResizeMode(fit ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// A search field event that list_ handles stops here and does not reach the field. The focus event
// is only observed and goes on to the base class.
bool TRozrachAktualO::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Szukaj) {
        if (list_->SearchEvent(event)) return true;
    } else if (watched == AccountGrid->View() && event->type() == QEvent::FocusIn) {
        // Entering the account list follows its changes again.
        ignoreAccountChanges_ = false;
    }
    return QDialog::eventFilter(watched, event);
}

// closed_ is set before anything else, so the destructor's call after done() returns at once.
// Reloading is switched off before the list is released, so that a row change during the release
// loads nothing.
void TRozrachAktualO::CloseForm() {
    if (closed_) return;
    closed_ = true;
    ignoreAccountChanges_ = true;
    if (list_) list_->Release(true);
    update_.Close();
    // The main window's month view of the register, its last document focused.
    qz::core::FilterDocumentsToMonth(dm_.cdsNotyRejT, Ctx());
}

// Accepting, rejecting and closing a visible dialog all pass through here. The cleanup comes
// before the base call, so the lists are already released when finished() is emitted and exec()
// returns.
void TRozrachAktualO::done(int r) {
    CloseForm();
    QDialog::done(r);
}

}  // namespace qz::settlements
