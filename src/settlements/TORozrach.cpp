/*
 * Runs the settlement editor, where the operator matches clearing entries to an account's
 * transactions, and the small dialog that asks how much of a clearing to settle. The book_ member
 * holds the data sets behind the right-hand grids and makes every change; the windows here only
 * show rows, pass on commands and refresh. Choosing an account loads its lists through book_, then
 * Recalc updates the balance labels and the grid cursor. Most button slots call one method of
 * book_, recalculate and give the focus to a list, because the focused list decides which buttons
 * work. CloseEditor must run before the grids, models and book_ are destroyed.
 */
#include "settlements/TORozrach.h"

#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/Grid.h"
#include "platform/os/Text.h"
#include "settlements/SettlementWindows.h"
#include "settlements/SettlementPrintouts.h"
#include "shared/TypedAmount.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::data::DataSetModel;
using qz::ui::GridColumn;
using qz::ui::GridView;

namespace {

// The number is the column's position in the field list given to ListModel, so the column loops in
// the editor's constructor must run exactly as far as those lists are long.
GridColumn ReadOnlyColumn(int i) {
    GridColumn c{i};
    c.readOnly = true;
    return c;
}

// Amounts as every grid of the program shows them ("2 000,00").
QString Amount(double x) { return QString::fromStdString(qz::os::FormatAmount(x)); }

}  // namespace

// --- TORozrach2 -------------------------------------------------------------------------------------------

TORozrach2::TORozrach2(const AmountRequest& request, QWidget* parent) : QDialog(parent), request_(request) {
    setObjectName("ORozrach2");
    setWindowTitle(QString::fromUtf8("Rozliczenie transakcji"));
    auto* layout = new QGridLayout(this);
    LabTransakcja = new QLabel(QString::fromStdString(request.transactionDowod), this);
    LabRozliczenie = new QLabel(QString::fromStdString(request.clearingDowod), this);
    // Builds one amount field. Its text starts in the grouped form of Amount, and the same text is
    // read back if the operator saves without typing, so the shared amount reader has to accept
    // that form.
    auto field = [this](double v, bool readOnly) {
        auto* e = new QLineEdit(Amount(v), this);
        e->setReadOnly(readOnly);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    cxSaldoWn = field(request.saldoWn, true);
    cxSaldoMa = field(request.saldoMa, true);
    cxKwotaWn = field(request.kwotaWn, false);
    cxKwotaMa = field(request.kwotaMa, false);
    layout->addWidget(new QLabel(QString::fromUtf8("Transakcja"), this), 0, 0);
    layout->addWidget(LabTransakcja, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QString::fromUtf8("Rozliczenie"), this), 1, 0);
    layout->addWidget(LabRozliczenie, 1, 1, 1, 2);
    layout->addWidget(new QLabel(QString::fromUtf8("Saldo WN / MA"), this), 2, 0);
    layout->addWidget(cxSaldoWn, 2, 1);
    layout->addWidget(cxSaldoMa, 2, 2);
    auto* group = new QGroupBox(QString::fromUtf8("Dopasuj kwoty rozliczeń"), this);
    auto* g = new QHBoxLayout(group);
    g->addWidget(cxKwotaWn);
    g->addWidget(cxKwotaMa);
    layout->addWidget(group, 3, 0, 1, 3);
    ZapiszBtn = new QPushButton(QString::fromUtf8("&Zapisz    "), this);
    AnulujBtn = new QPushButton(QString::fromUtf8("&Anuluj     "), this);
    layout->addWidget(ZapiszBtn, 4, 1);
    layout->addWidget(AnulujBtn, 4, 2);
    // The dialog works on the clearing's side: the other amount field is skipped.
    const bool wnZero = std::fabs(request.kwotaWn) < 0.001, maZero = std::fabs(request.kwotaMa) < 0.001;
    if (wnZero) cxKwotaWn->setFocusPolicy(Qt::NoFocus);
    else cxKwotaMa->setEnabled(false);
    if (maZero) cxKwotaMa->setFocusPolicy(Qt::NoFocus);
    else cxKwotaWn->setEnabled(false);
    // The answer starts as the clearing's own amounts. Each AmountExit clears both and fills in
    // only the side that passed the check.
    settledWn_ = request.kwotaWn;
    settledMa_ = request.kwotaMa;
    // The operator starts in the amount of the clearing's side.
    (wnZero ? cxKwotaMa : cxKwotaWn)->setFocus();
    // The event filter takes Enter before the edit sees it, so the check runs when the focus
    // leaves the field, whether by Enter, Tab or mouse.
    connect(cxKwotaWn, &QLineEdit::editingFinished, this, [this] { AmountExit(true); });
    connect(cxKwotaMa, &QLineEdit::editingFinished, this, [this] { AmountExit(false); });
    for (QLineEdit* e : {cxSaldoWn, cxSaldoMa, cxKwotaWn, cxKwotaMa}) e->installEventFilter(this);
    connect(ZapiszBtn, &QPushButton::clicked, this, &TORozrach2::ZapiszBtnClick);
    connect(AnulujBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks the amount on the clearing's side and keeps it as the settled amount. The side comes from
// the request and not from the field that was left: a debit amount of at least 0.001 makes it a
// debit clearing. Both settled amounts are cleared first, so after a refusal neither side keeps an
// earlier value.
void TORozrach2::AmountExit(bool debit) {
    settledWn_ = settledMa_ = 0;
    const bool debitSide = std::fabs(request_.kwotaWn) >= 0.001;
    if (debit != debitSide) return;
    QLineEdit* edit = debit ? cxKwotaWn : cxKwotaMa;
    // A clearing can only use up the balance of the opposite side. With kwotaWn 500, kwotaMa 0 and
    // saldoMa 300 the debit field is active and the limit is 300; an accepted entry of 300 gives
    // settledWn_ = 300 and settledMa_ = 0.
    const double cap = debit ? request_.saldoMa : request_.saldoWn;
    const std::string typedText = edit->text().toStdString();
    const std::string refusal = SettledAmountRefusal(qz::shared::ReadTypedGrosze(typedText), typedText, cap, debit);
    if (!refusal.empty()) {
        // The flag is not cleared again while the dialog lives: the field gets its first amount
        // back, but a later save ends the dialog as cancelled.
        refused_ = true;
        edit->setText(Amount(debit ? request_.kwotaWn : request_.kwotaMa));
        qz::core::ShowWarning("Uwaga !", refusal);
        return;
    }
    const double typed = qz::shared::ReadTypedAmount(typedText).value;
    (debit ? settledWn_ : settledMa_) = typed;
    // Shows the accepted amount in the program's usual form, so a typed 2000 becomes "2 000,00".
    // Saving checks the field once more and reads this rewritten text.
    edit->setText(Amount(typed));
}

// Returning true keeps Enter from reaching the dialog, where it could press a default button and
// save before the amount is finished.
bool TORozrach2::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves to the next field unless Alt alone is held.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() != Qt::AltModifier) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Clicking the button takes the focus from the amount field, so a refusal may already have been
// reported by then. In that case the dialog closes as cancelled at once, without a second warning.
void TORozrach2::ZapiszBtnClick() {
    if (refused_) {
        reject();
        return;
    }
    // "&Zapisz" may come before the amount field was left (its shortcut, or the
    // dialog just opened): the typed amount gets the same check as on leaving it.
    AmountExit(std::fabs(request_.kwotaWn) >= 0.001);
    if (refused_) reject();
    else accept();
}

// The amounts are filled in whether or not the dialog was accepted, so a caller has to look at
// confirmed before using them.
AmountAnswer TORozrach2::Answer() const {
    AmountAnswer a;
    a.confirmed = result() == QDialog::Accepted;
    a.wn = settledWn_;
    a.ma = settledMa_;
    return a;
}

// Runs the dialog through the dialog port and lets the port's return value decide on confirmation,
// in place of the dialog's own result. The outcome is also left in the shared context as
// DialogConfirmed.
AmountAnswer AskSettledAmount(const AmountRequest& request, QWidget* parent) {
    TORozrach2 dialog(request, parent);
    const int r = qz::ui::Dialogs().RunModal(dialog);
    AmountAnswer a = dialog.Answer();
    a.confirmed = r == QDialog::Accepted;
    Ctx().DialogConfirmed = a.confirmed;
    return a;
}

// --- TORozrach --------------------------------------------------------------------------------------------

TORozrach::TORozrach(qz::core::TDM& dm, QWidget* parent) : SettlementAccountsWindow(parent), dm_(dm), book_(dm) {
    setObjectName("ORozrach");
    auto& c = Ctx();
    setWindowTitle(QString::fromStdString(c.ProgramTitle + "  Edycja rozrachunków za rok : " + c.CurrentYearText + "   dla " +
                     c.CompanyCaption));

    // The derivation first; an engine error ends it but the editor still opens.
    try {
        // This comes before OpenLists so that the lists open on entries already derived. The catch
        // covers this call alone; OpenLists runs whether or not the derivation succeeded.
        book_.RefreshSettlementEntries();
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what());
    }
    book_.OpenLists();

    // The account list: the chart's settlement accounts, between the two prefixes.
    std::string lo = c.ReceivablesAccount, hi = c.PayablesAccount;
    if (!(hi > lo)) std::swap(lo, hi);
    // The suffix moves the upper bound past the subaccounts of the higher account. With accounts
    // 201 and 202, in either order, the range is "201" to "202-ZZZZZZZZZZZZZZZZ", and as text
    // "202-15" lies inside it. This call also has to come before the layout code, which uses
    // list_.
    CreateAccountList(dm.cdsKontaT, lo, hi + "-ZZZZZZZZZZZZZZZZ", [this] { return book_.Account(); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_->Group, 1);

    auto* right = new QBoxLayout(QBoxLayout::TopToBottom);
    rightLayout_ = right;
    AktualneKonto = new QGroupBox(QString::fromUtf8("Aktualne konto"), this);
    auto* al = new QVBoxLayout(AktualneKonto);
    auto* transGroup = new QGroupBox(QString::fromUtf8(
        "Transakcje: Zaznacz transakcję <Enter> przejdź do  Rozliczenie w tabeli (0) i kliknij <Rozlicz z transakcją> lub <Enter>"),
        AktualneKonto);
    auto* tl = new QVBoxLayout(transGroup);
    TransGrid = new GridView(transGroup);
    TransGrid->SetEmptyText(QString::fromUtf8("< Brak transakcji nierozliczonych >"));
    transModel_ = ListModel(book_.Transactions(),
                            {"NRTRANS", "DOWOD", "KWOTAWN", "KWOTAMA", "DATAD", "TERMINPL", "KONTO", "IDNOTY", "CHECKROZL", "OPIS"},
                            {{"NRTRANS", "Nr Trans"}, {"DOWOD", "Dowód księgowy"}, {"KWOTAWN", "WN"}, {"KWOTAMA", "MA"},
                             {"DATAD", "Data księg."}, {"TERMINPL", "Termin pł."}, {"CHECKROZL", "V"}, {"OPIS", "Opis"}},
                            this);
    TransGrid->SetSource(transModel_);
    if (book_.Transactions().Active()) {
        std::vector<GridColumn> cols;
        // Every list is read-only: every change goes through the buttons and the menu.
        for (int i = 0; i < 10; ++i) cols.push_back(ReadOnlyColumn(i));
        // Column numbers follow the field list above: 1 is DOWOD, 2 and 3 are KWOTAWN and KWOTAMA,
        // 8 is CHECKROZL. Moving a field in that list means changing these numbers and the one
        // given to FitColumns, where 9 is OPIS.
        cols[1].footer = qz::ui::FooterKind::Count;
        cols[1].footerPrefix = QString::fromUtf8("Suma ");
        cols[2].footer = cols[3].footer = qz::ui::FooterKind::Sum;
        cols[8].checkBox = true;   // CHECKROZL, "V"
        TransGrid->SetColumns(cols);
    }
    // Document numbers and amounts shown whole; the description takes the rest.
    qz::ui::FitColumns(TransGrid->View(), 9);
    tl->addWidget(TransGrid, 1);
    PokazWszystkie = new QCheckBox(QString::fromUtf8("&Pokaż wszystkie transakcje - także rozliczone "), transGroup);
    tl->addWidget(PokazWszystkie);
    al->addWidget(transGroup, 2);

    auto* linkGroup = new QGroupBox(QString::fromUtf8("1 - Rozliczenia wybranej transakcji"), AktualneKonto);
    auto* lk = new QVBoxLayout(linkGroup);
    LinkGrid = new GridView(linkGroup);
    linkModel_ = ListModel(book_.Clearings(),
                           {"NRTRANS", "DOWOD", "KWOTAWN", "KWOTAMA", "DATAD", "OPIS", "CHECKROZL", "TERMINPL", "KONTO", "IDNOTY"},
                           {{"NRTRANS", "Nr trans."}, {"DOWOD", "Dowód księgowy"}, {"KWOTAWN", "WN"}, {"KWOTAMA", "MA"},
                            {"DATAD", "Data księg."}, {"OPIS", "Opis"}},
                           this);
    LinkGrid->SetSource(linkModel_);
    if (book_.Clearings().Active()) {
        std::vector<GridColumn> cols;
        for (int i = 0; i < 10; ++i) cols.push_back(ReadOnlyColumn(i));
        cols[6].checkBox = true;   // CHECKROZL: a flag, ticked or not, as in the transactions
        LinkGrid->SetColumns(cols);
    }
    // Here OPIS is column 5 and CHECKROZL column 6, since this list orders its fields differently
    // from the transactions.
    qz::ui::FitColumns(LinkGrid->View(), 5);
    lk->addWidget(LinkGrid, 1);
    al->addWidget(linkGroup, 1);

    auto* sums = new QHBoxLayout;
    SumGroup = new QGroupBox(QString::fromUtf8("Suma Transakcji"), AktualneKonto);
    auto* sg = new QHBoxLayout(SumGroup);
    LabSumaWn = new QLabel(SumGroup);
    LabSumaMa = new QLabel(SumGroup);
    sg->addWidget(LabSumaWn);
    sg->addWidget(LabSumaMa);
    SaldoGroup = new QGroupBox(QString::fromUtf8("Saldo Transakcji i Rozliczeń"), AktualneKonto);
    SaldoGroup->setToolTip(QString::fromUtf8("Zapisy transakcji i rozliczeń, dla których saldo jest zerowe znikają z listy."));
    auto* dg = new QHBoxLayout(SaldoGroup);
    LabSaldoWn = new QLabel(SaldoGroup);
    LabSaldoMa = new QLabel(SaldoGroup);
    dg->addWidget(LabSaldoWn);
    dg->addWidget(LabSaldoMa);
    LabNierozliczona = new QLabel(QString::fromUtf8("   TRANSAKCJA  NIEROZLICZONA "), AktualneKonto);
    sums->addWidget(SumGroup);
    sums->addWidget(SaldoGroup);
    sums->addWidget(LabNierozliczona);
    al->addLayout(sums);
    right->addWidget(AktualneKonto, 3);

    NierozliczoneGroup = new QGroupBox(
        QString::fromUtf8("0 - Nierozliczone zapisy - dla wybranej transakcji wybierz nierozliczony zapis i kliknij <Rozlicz z transakcją> "),
        this);
    auto* nl = new QVBoxLayout(NierozliczoneGroup);
    UnlinkedGrid = new GridView(NierozliczoneGroup);
    unlinkedModel_ = ListModel(book_.Unlinked(),
                               {"IDROZL", "NRTRANS", "CHECKROZL", "DATAD", "DOWOD", "TERMINPL", "KWOTAWN", "KWOTAMA",
                                "OPIS", "KONTO", "IDNOTY"},
                               {{"DATAD", "Data księg."}, {"DOWOD", "Dowód księg."}, {"KWOTAWN", "Rozl. WN"},
                                {"KWOTAMA", "Rozl. MA"}, {"OPIS", "Opis"}},
                               this);
    UnlinkedGrid->SetSource(unlinkedModel_);
    if (book_.Unlinked().Active()) {
        std::vector<GridColumn> cols;
        for (int i = 0; i < 11; ++i) cols.push_back(ReadOnlyColumn(i));
        cols[2].checkBox = true;   // CHECKROZL
        UnlinkedGrid->SetColumns(cols);
    }
    // In this list the description is column 8, because IDROZL comes first and both dates stand
    // before the amounts.
    qz::ui::FitColumns(UnlinkedGrid->View(), 8);
    nl->addWidget(UnlinkedGrid, 1);
    nl->addLayout(ButtonRow(NierozliczoneGroup, {{DodajDoRozl, "&Rozlicz 0 z transakcją", "DodajDoRozl"},
                                                 {OdlaczBtn, "&Odłącz rozliczenie 1", "OdlaczBtn"},
                                                 {OdlaczTrBtn, "Usuń &Transakcje", "OdlaczTrBtn"},
                                                 {DodajDoTrans, "Zamień &Nierozliczone na transakcję", "DodajDoTrans"},
                                                 {KasujBtn, "&Usuń rozliczenie 0", "KasujBtn"},
                                                 {DrukujBtn, "&Drukuj", "DrukujBtn"},
                                                 {ZamknijBtn, "&Zamknij", "ZamknijBtn"}}));
    right->addWidget(NierozliczoneGroup, 2);
    layout->addLayout(right, 3);

    // The printout menu.
    PrintMenu = new QMenu(this);
    PrintMenu->setObjectName("WDRMenu");
    // Creates a menu entry, stores it in the given member and ties it to its slot. The number
    // shown in each caption is the report code that the slot sets.
    auto item = [this](QAction*& a, const char* caption, void (TORozrach::*slot)()) {
        a = PrintMenu->addAction(QString::fromUtf8(caption));
        connect(a, &QAction::triggered, this, slot);
    };
    item(Wdr1, "&1   140  Transakcje NIErozliczone - dla wybranego konta", &TORozrach::Wdr1Click);
    item(Wdr2, "&2   141  Transakcje rozliczone - dla wybranego konta", &TORozrach::Wdr2Click);
    item(Wdr3, "&3   142  Wszystkie transakcje - dla wybranego konta", &TORozrach::Wdr3Click);
    PrintMenu->addSeparator();
    item(Wdr4, "&4   145  Transakcje NIErozliczone - dla wszystkich kont od ... do", &TORozrach::Wdr4Click);
    item(Wdr5, "&5   146  Transakcje NIErozliczone - Ilość dni od terminu płatności", &TORozrach::Wdr5Click);
    // The menu opens at the button's upper right corner. popup returns without waiting for a
    // choice, so the focus call runs while the menu is still open.
    connect(DrukujBtn, &QPushButton::clicked, this, [this] {
        if (PrintMenu->isEmpty()) return;
        PrintMenu->popup(DrukujBtn->mapToGlobal(QPoint(DrukujBtn->width(), 0)));
        TransGrid->View()->setFocus();
    });

    // Transaction context menu.
    TerminItem1 = new QAction(QString::fromUtf8("&1   Edytuj termin płatności transakcji"), this);
    TransGrid->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    TransGrid->View()->addAction(TerminItem1);
    connect(TerminItem1, &QAction::triggered, this, &TORozrach::TerminItem1Click);

    connect(DodajDoRozl, &QPushButton::clicked, this, &TORozrach::DodajDoRozlClick);
    connect(OdlaczBtn, &QPushButton::clicked, this, &TORozrach::OdlaczBtnClick);
    connect(OdlaczTrBtn, &QPushButton::clicked, this, &TORozrach::OdlaczTrBtnClick);
    connect(DodajDoTrans, &QPushButton::clicked, this, &TORozrach::DodajDoTransClick);
    connect(KasujBtn, &QPushButton::clicked, this, &TORozrach::KasujBtnClick);
    connect(ZamknijBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PokazWszystkie, &QCheckBox::toggled, this, &TORozrach::PokazWszystkieClick);
    connect(TransGrid, &GridView::deleteRequested, this, &TORozrach::OdlaczTrBtnClick);
    connect(UnlinkedGrid, &GridView::enterPressed, this, [this](int) { DodajDoRozlClick(); });
    // Enter leads the operator through the work: from the accounts to the transactions, from there
    // to the unlinked entries, and there it starts the linking. A step is skipped when the next
    // list is empty, so the focus stays where it is.
    connect(AccountGrid, &GridView::enterPressed, this, [this](int) {
        if (!book_.Transactions().IsEmpty()) TransGrid->View()->setFocus();
    });
    connect(TransGrid, &GridView::enterPressed, this, [this](int) {
        if (book_.Unlinked().Active() && !book_.Unlinked().IsEmpty()) UnlinkedGrid->View()->setFocus();
    });
    for (GridView* g : {AccountGrid, TransGrid, UnlinkedGrid})
        connect(g, &GridView::helpRequested, this, [] { qz::core::OpenHelpTopic(kSettlementHelpTopic); });
    connect(AccountGrid, &GridView::currentRowChanged, this, [this](int row) {
        // The right side follows a row the list marks, never a list marking none.
        if (row < 0 || !Accounts().Active()) return;
        // Grid rows count from 0 and records from 1, so row 0 is record 1. The record must be
        // current before ShowAccountSettlements asks list_ for the account symbol.
        Accounts().SetRecNo(row + 1);
        ShowAccountSettlements();
    });
    // The data set follows the grid first, because Recalc reads the amounts from the current
    // transaction record. Merely moving between rows passes false, so it does not allow the
    // recalculation to close anything.
    connect(TransGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(book_.Transactions(), row);
        if (recalcAllowed_) Recalc(false);
    });
    connect(UnlinkedGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(book_.Unlinked(), row);
    });
    connect(LinkGrid, &GridView::currentRowChanged, this, [this](int row) {
        MoveToGridRow(book_.Clearings(), row);
    });
    Szukaj->installEventFilter(this);
    // The FocusIn events of these four views drive ListEntered; without the filter the buttons
    // would not follow the list the operator is in.
    for (GridView* g : {AccountGrid, TransGrid, LinkGrid, UnlinkedGrid}) g->View()->installEventFilter(this);

    // The first balance is worked out before recalcAllowed_ is set. Until then a row change in the
    // transaction grid moves the data set but starts no recalculation of its own.
    Recalc(true);
    recalcAllowed_ = true;
    ListEntered(0);
}

// Members of this class are destroyed before the base class deletes its child widgets. Grids left
// to their Qt parent would therefore outlive book_ and its data sets, so they are deleted here by
// hand, views before the models they show. Deleting a child also takes it off its parent's list,
// so it is not deleted twice.
TORozrach::~TORozrach() {
    CloseEditor();
    // The grids and models go before the account copy they read; their views must
    // not reach the key filter while they die.
    Szukaj->removeEventFilter(this);
    for (GridView* g : {AccountGrid, TransGrid, LinkGrid, UnlinkedGrid}) g->View()->removeEventFilter(this);
    for (GridView* g : {AccountGrid, TransGrid, LinkGrid, UnlinkedGrid}) delete g;
    for (DataSetModel* m : {list_->Model, transModel_, linkModel_, unlinkedModel_}) delete m;
}

// The printout receives this title as its account text, so a change of its wording or spacing
// shows there too.
void TORozrach::UpdateCaption() {
    AktualneKonto->setTitle(QString::fromStdString(Ctx().SelectedAccountSymbol + "     " + list_->Name() + " "));
}

// Selects the account held in the shared context, if the list has it; otherwise the grid keeps its
// row. ListEntered is called directly as well, because a view that already has the focus sends no
// FocusIn.
void TORozrach::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (list_->Locate(Ctx().SelectedAccountSymbol)) AccountGrid->SetCurrentSourceRow(Accounts().RecNo() - 1);
    UpdateCaption();
    AccountGrid->View()->setFocus();
    ListEntered(0);
}

// Loads the current account into the right-hand lists, with or without the settled transactions as
// the check box says. It does nothing once the editor is closed, while account changes are ignored
// or when there is no account, so late grid signals cannot reach closed data sets.
void TORozrach::ShowAccountSettlements() {
    if (ignoreAccountChanges_ || closed_ || !Accounts().Active() || Accounts().IsEmpty()) return;
    book_.ShowAccount(list_->Symbol(), PokazWszystkie->isChecked());
    UpdateCaption();
    Recalc(true);
}

void TORozrach::PokazWszystkieClick() {
    ShowAccountSettlements();
    AccountGrid->View()->setFocus();
}

// Sets the buttons for the list that has just got the focus: 0 accounts, 1 transactions, 2
// clearings of the chosen transaction, 3 unlinked entries. All five start disabled and only those
// acting on that list come back. Linking needs a row on both sides, so in list 3 it also requires
// a transaction. Entering the accounts lets account changes take effect again.
void TORozrach::ListEntered(int list) {
    if (list == 0) ignoreAccountChanges_ = false;
    const bool trans = !book_.Transactions().IsEmpty();
    for (QPushButton* b : {DodajDoRozl, OdlaczBtn, OdlaczTrBtn, DodajDoTrans, KasujBtn}) b->setEnabled(false);
    switch (list) {
    case 1: OdlaczTrBtn->setEnabled(trans); break;
    case 2: OdlaczBtn->setEnabled(book_.Clearings().Active() && !book_.Clearings().IsEmpty()); break;
    case 3:
        if (book_.Unlinked().Active() && !book_.Unlinked().IsEmpty()) {
            DodajDoTrans->setEnabled(true);
            KasujBtn->setEnabled(true);
            DodajDoRozl->setEnabled(trans);
        }
        break;
    default: break;
    }
}

// Puts the grid on the data set's current transaction, the opposite direction to the grid's row
// signal. It is needed after book_ has moved or removed records on its own.
void TORozrach::SyncCursors() {
    auto& t = book_.Transactions();
    if (t.Active() && !t.IsEmpty()) TransGrid->SetCurrentSourceRow(t.RecNo() - 1);
}

// Recalculates the current transaction's balance and shows it. The argument tells book_ whether
// closing is allowed: true after loading an account, linking or unlinking, false after a row
// change, a deletion, a conversion or a due date edit. The amounts are read only after that call,
// from the record that is current then, and stay 0 when the list is empty.
void TORozrach::Recalc(bool closingAllowed) {
    balance_ = book_.RecalcTransactionBalance(closingAllowed);
    auto& t = book_.Transactions();
    const bool rows = t.Active() && !t.IsEmpty();
    SumGroup->setVisible(rows);
    SaldoGroup->setVisible(rows);
    double wn = 0, ma = 0;
    if (rows) {
        wn = t.FieldByName("KWOTAWN").AsFloat();
        ma = t.FieldByName("KWOTAMA").AsFloat();
    }
    LabSumaWn->setText(Amount(wn));
    LabSumaMa->setText(Amount(ma));
    LabSaldoWn->setText(Amount(balance_.saldoWn));
    LabSaldoMa->setText(Amount(balance_.saldoMa));
    // Balances below 0.001 count as zero, so rounding remains of sums do not mark a transaction as
    // open. A remainder of 0.01 on either side is enough to turn both balances red and show the
    // unsettled label.
    const bool open = rows && !(std::fabs(balance_.saldoWn) < 0.001 && std::fabs(balance_.saldoMa) < 0.001);
    const QString colour = open ? "color: red" : "color: black";
    LabSaldoWn->setStyleSheet(colour);
    LabSaldoMa->setStyleSheet(colour);
    LabNierozliczona->setVisible(open);
    SyncCursors();
}

// book_ gets the amount dialog as a callback, so it can ask the operator in the middle of linking
// without knowing the window. Afterwards the focus returns to the accounts, which disables the row
// buttons until a list is entered again.
void TORozrach::DodajDoRozlClick() {
    book_.Link([this](const AmountRequest& q) { return AskSettledAmount(q, this); });
    Recalc(true);
    AccountGrid->View()->setFocus();
    ListEntered(0);
}

void TORozrach::OdlaczBtnClick() {
    book_.Unlink();
    Recalc(true);
    AccountGrid->View()->setFocus();
    ListEntered(0);
}

// No recalculation follows, since an unlinked entry is not part of the balance shown for the
// current transaction.
void TORozrach::KasujBtnClick() {
    book_.DeleteUnlinked();
    AccountGrid->View()->setFocus();
    ListEntered(0);
}

// The focus goes to the transactions, where the new one is expected, or back to the unlinked
// entries when there are none. The buttons are left to the FocusIn event of that view.
void TORozrach::DodajDoTransClick() {
    book_.ConvertToTransaction();
    Recalc(false);
    if (!book_.Transactions().IsEmpty()) TransGrid->View()->setFocus();
    else UnlinkedGrid->View()->setFocus();
}

void TORozrach::OdlaczTrBtnClick() {
    book_.DeleteTransaction();
    Recalc(false);
    AccountGrid->View()->setFocus();
    ListEntered(0);
}

void TORozrach::TerminItem1Click() {
    book_.EditDueDate();
    Recalc(false);
}

// The printout call takes no report code, so each of these slots has to store its own in the
// shared context before the common step runs.
void TORozrach::Wdr1Click() {
    Ctx().ReportCode = 140;
    PrepareSettlementPrintout();
}
void TORozrach::Wdr2Click() {
    Ctx().ReportCode = 141;
    PrepareSettlementPrintout();
}
void TORozrach::Wdr3Click() {
    Ctx().ReportCode = 142;
    PrepareSettlementPrintout();
}
void TORozrach::Wdr4Click() {
    Ctx().ReportCode = 145;
    PrepareSettlementPrintout();
}
void TORozrach::Wdr5Click() {
    Ctx().ReportCode = 146;
    PrepareSettlementPrintout();
}

void TORozrach::PrepareSettlementPrintout() {
    // The selection reads the tables: what the editor shows goes there first.
    book_.ApplyPending();
    try {
        RunSettlementPrintout(book_.YearFolder(), AktualneKonto->title().toStdString(), this);
    } catch (const std::exception& e) {
        qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what());
    }
    AccountGrid->View()->setFocus();
}

// Qt may send a resize before the constructor has built the right-hand layout, hence the null
// check. At a width of 1599 the groups are stacked, at 1600 they stand side by side.
void TORozrach::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The two right-hand groups stand side by side on a wide window.
    if (rightLayout_)
        rightLayout_->setDirection(width() >= 1600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The search field's events go to the account list first, and only those it does not use continue
// to the dialog. Focus events are just noted and passed on, so the views still handle them.
bool TORozrach::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Szukaj) return list_->SearchEvent(event) || QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        if (watched == AccountGrid->View()) ListEntered(0);
        else if (watched == TransGrid->View()) ListEntered(1);
        else if (watched == LinkGrid->View()) ListEntered(2);
        else if (watched == UnlinkedGrid->View()) ListEntered(3);
    }
    return QDialog::eventFilter(watched, event);
}

// Closing by button, by the window frame or by destruction can lead here more than once; closed_
// lets the work happen a single time. The flags are set before book_ closes, so grid signals
// caused by the closing neither load an account nor recalculate.
void TORozrach::CloseEditor() {
    if (closed_) return;
    closed_ = true;
    ignoreAccountChanges_ = true;
    recalcAllowed_ = false;
    book_.Close();
    if (list_) list_->Release(false);
}

void TORozrach::done(int r) {
    CloseEditor();
    QDialog::done(r);
}

void TORozrach::closeEvent(QCloseEvent* e) {
    CloseEditor();
    QDialog::closeEvent(e);
}

}  // namespace qz::settlements
