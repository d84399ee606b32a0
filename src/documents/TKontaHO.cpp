/*
 * Runs the account list dialog: browsing and searching the chart in the data module's cdsKontaT,
 * adding, naming and deleting accounts, and handing a picked one back through the shared context.
 * The grid, the search and the data panel share that dataset's single cursor, so a name being
 * edited is stored by its account's symbol and not by the current row. ListCaller, read at
 * construction, sets the mode: 1 picks an account for a document, 2 only adds one from the
 * constructor, and 0 opens the list for upkeep. Closing goes through done(), which stores an open
 * name, writes the result to the context and lifts the search.
 */
#include "documents/TKontaHO.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/ChartOfAccounts.h"
#include "documents/DocumentRules.h"
#include "documents/Entries.h"
#include "documents/OpenDocument.h"
#include "documents/TONewKontoH.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/ColumnTools.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/WindowAccelerators.h"
#include "shared/LookupField.h"
#include "shared/Phrases.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr const char* EmptySearchText = "WPISZ  OPIS";
constexpr const char* ActiveSearchText = "USUŃ  FILTR";

// Offers a phrase to the year's phrase list (Dopisz.db) when it is not there yet.
void OfferPhrase(const std::string& yearFolder, const std::string& text) {
    const auto phrase = PhraseForList(text);
    if (!phrase) return;
    // The table is opened for this one offer only. A failure is shown and goes no further, so the
    // saving of the name that led here carries on.
    try {
        qz::db::Table t;
        t.Open(yearFolder, qz::core::files::Phrases);
        if (t.Locate("DOPISZ", {Value(*phrase)}, {true, false})) return;
        t.Append();
        t.SetField("DOPISZ", Value(*phrase));
        t.Post();
    } catch (const std::exception& e) {
        ShowMessages({{qz::ui::MessageKind::Error, "Uwaga !", e.what()}});
    }
}

// Keeps a button enabled exactly while another one is.
class EnabledWith : public QObject {
public:
    // Parented to the follower, so Qt deletes this filter together with the button it drives. The
    // state is copied once here because the event filter sees only later changes.
    EnabledWith(QWidget& leader, QWidget& follower) : QObject(&follower), follower_(follower) {
        follower.setEnabled(leader.isEnabled());
        leader.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends EnabledChange after the state has switched, so isEnabled() already gives the
        // new value. Returning false lets the leader handle the event as well.
        if (event->type() == QEvent::EnabledChange) follower_.setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    QWidget& follower_;
};

}  // namespace

TKontaHO::TKontaHO(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("KontaHO");
    auto& c = Ctx();
    // The mode and the selected symbol are copied now because NewAccountStep can overwrite the
    // symbol in the context. done() puts selectedAtOpen_ back when mode 1 ends without a pick.
    mode_ = c.ListCaller;
    selectedAtOpen_ = c.SelectedAccountSymbol;
    // Stores the open name when the edit has to end before the list moves. StoreName deals with a
    // vanished account itself, so the callback reports true in either case.
    edit_.end = [this] {
        StoreName();
        return true;
    };
    // Needed in mode 2 as well, since NewAccountStep works on the search field and the grid.
    BuildLayout();
    if (mode_ == 2) {
        // Created only to add the contractor's account: nothing is shown.
        NewAccountStep(c.SelectedAccountSymbol, c.ProposedAccountSymbol);
        // Accepted is set even when the symbol dialog was cancelled; DialogConfirmed in the
        // context tells the two apart.
        setResult(QDialog::Accepted);
    }
}

TKontaHO::~TKontaHO() {
    // model_ is a member and is destroyed before the base class deletes the grid, so the view lets
    // go of it first.
    if (cxGrid) cxGrid->setModel(nullptr);
    // cdsKontaT belongs to the data module and outlives this window, so a search must not stay on
    // it. When closing_ is set, done() has already lifted it.
    if (!closing_ && dm_.cdsKontaT.Active() && searchActive_) ClearAccountSearch(dm_.cdsKontaT);
}

std::string TKontaHO::YearFolder() const { return qz::core::YearFolderOf(Ctx()); }

void TKontaHO::BuildLayout() {
    auto* root = new QVBoxLayout(this);
    auto* ribbon = new QHBoxLayout;
    BtnWybor = new QPushButton("&Wybór");
    BtnNowe = new QPushButton("&Nowe <Ins>");
    BtnEdytuj = new QPushButton("&Edytuj <Enter>");
    BtnKasuj = new QPushButton("&Kasuj <Del>");
    BtnAktualizuj = new QPushButton("&Aktualizuj stany kont");
    BtnAktualizuj->setToolTip("Odśwież stany kont na koniec bieżącego miesiąca");
    BtnZamknij = new QPushButton("&Zamknij Konta");
    for (QPushButton* b : {BtnWybor, BtnNowe, BtnEdytuj, BtnKasuj, BtnAktualizuj, BtnZamknij}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them. The grid, the search and the name field give Enter their own meaning.
        b->setAutoDefault(false);
        ribbon->addWidget(b);
    }
    BuildBackstage(ribbon);
    ribbon->addStretch();
    root->addLayout(ribbon);

    edtSzukaj = new QLineEdit;
    edtSzukaj->setObjectName("edtSzukaj");
    edtSzukaj->setToolTip("Szukaj : Nazwa konta , Symbol konta");
    edtSzukaj->setPlaceholderText(EmptySearchText);
    edtSzukaj->setProperty("qzOwnKeys", true);
    qz::ui::SetCapitals(edtSzukaj);
    root->addWidget(edtSzukaj);

    cxGrid = new QTableView;
    cxGrid->setObjectName("cxGrid");
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(cxGrid, 1);

    LayDane = new QGroupBox("Konto analityczne   < kliknij tutaj aby przejść do Edycji >");
    auto* panel = new QGridLayout(LayDane);
    edtSymbol = new QLineEdit;
    edtSymbol->setReadOnly(true);
    edtNazwa = new QLineEdit;
    edtNazwa->setObjectName("edtNazwa");
    edtNazwa->setMaxLength(80);
    edtNazwa->setReadOnly(true);
    qz::ui::SetCapitals(edtNazwa);
    LabOstData = new QLabel;
    LabOstDow = new QLabel;
    LabStanWN = new QLabel;
    LabStanMA = new QLabel;
    BtnZapisz = new QPushButton("&Zapisz");
    BtnZapisz->setToolTip("Zakończenie edycji - Zapis zmian");
    BtnZapisz->setAutoDefault(false);
    BtnZapisz->setEnabled(false);
    panel->addWidget(new QLabel("Symbol"), 0, 0);
    panel->addWidget(edtSymbol, 0, 1);
    panel->addWidget(new QLabel("Nazwa Konta   (max. 80 zn.)"), 1, 0);
    panel->addWidget(edtNazwa, 1, 1, 1, 3);
    panel->addWidget(new QLabel("Ostatnie zapisy:  Data"), 2, 0);
    panel->addWidget(LabOstData, 2, 1);
    panel->addWidget(new QLabel("Dowód"), 2, 2);
    panel->addWidget(LabOstDow, 2, 3);
    panel->addWidget(new QLabel("Stan konta:  WN"), 3, 0);
    panel->addWidget(LabStanWN, 3, 1);
    panel->addWidget(new QLabel("MA"), 3, 2);
    panel->addWidget(LabStanMA, 3, 3);
    panel->addWidget(BtnZapisz, 4, 3);
    // The add-phrase button is offered with the save, while a name is edited;
    // its letter reaches it from the name.
    BtnDodajNazwe = new QPushButton("+ do &listy");
    BtnDodajNazwe->setObjectName("BtnDodajNazwe");
    BtnDodajNazwe->setToolTip("Dodaj nową nazwę do listy podpowiadanych zdań");
    BtnDodajNazwe->setAutoDefault(false);
    // No pointer is kept because the filter belongs to BtnDodajNazwe. BtnZapisz is already
    // disabled here, so the phrase button starts disabled too.
    new EnabledWith(*BtnZapisz, *BtnDodajNazwe);
    panel->addWidget(BtnDodajNazwe, 4, 2);
    connect(BtnDodajNazwe, &QPushButton::clicked, this, &TKontaHO::DodajNazweClick);
    LayDane->setVisible(false);
    // Alt+Z is both the save's and the close command's letter; while a name is
    // edited both are offered (and both save), and the letter saves.
    qz::ui::ResolveLetter(*BtnZapisz, *BtnZamknij);
    edtNazwa->setProperty("qzOwnKeys", true);
    // A child of the dialog itself and part of no layout, so NameKeyUp can lay it over the panel
    // under the name field.
    Podpowiedzi = new QListWidget(this);
    Podpowiedzi->setObjectName("Podpowiedzi");
    Podpowiedzi->setProperty("qzOwnKeys", true);
    Podpowiedzi->hide();
    connect(Podpowiedzi, &QListWidget::itemDoubleClicked, this, [this] { PhraseChosen(); });
    cbPokazDane = new QCheckBox("&Pokaż okno danych");
    root->addWidget(cbPokazDane);
    root->addWidget(LayDane);

    model_ = std::make_unique<qz::data::DataSetModel>(&dm_.cdsKontaT);
    model_->SetColumns({"SYMBOL", "NAZWA", "STANWN", "STANMA", "ROZNICA", "OSTDATA", "OSTDOW"});
    model_->SetCaption("SYMBOL", "Symbol");
    model_->SetCaption("NAZWA", "Nazwa");
    model_->SetCaption("ROZNICA", "Różnica  WN-MA");
    model_->SetCaption("OSTDATA", "Ostatnia data");
    model_->SetCaption("OSTDOW", "Ostatni dowód");
    for (const char* f : {"SYMBOL", "NAZWA", "STANWN", "STANMA", "ROZNICA", "OSTDATA", "OSTDOW"})
        model_->SetReadOnly(f, true);
    cxGrid->setModel(model_.get());
    qz::ui::FitColumns(cxGrid, 1);  // the name takes the width the others leave
    // An empty list (a search that finds nothing) says so in the grid.
    auto* emptyText = new QLabel("< Brak danych >", cxGrid->viewport());
    emptyText->setObjectName("EmptyText");
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyText->resize(300, 40);
    emptyText->move(20, 30);
    auto showEmpty = [this, emptyText] { emptyText->setVisible(model_->rowCount() == 0); };
    // The label is the context object, so these connections end with it. They cover a reset, a new
    // order and rows coming or going; the direct call below sets the first state.
    connect(model_.get(), &QAbstractItemModel::modelReset, emptyText, showEmpty);
    connect(model_.get(), &QAbstractItemModel::layoutChanged, emptyText, showEmpty);
    connect(model_.get(), &QAbstractItemModel::rowsInserted, emptyText, showEmpty);
    connect(model_.get(), &QAbstractItemModel::rowsRemoved, emptyText, showEmpty);
    showEmpty();
    // Connected after setModel, because the view gets a new selection model with each model and a
    // connection to the earlier one would hear nothing.
    connect(cxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_ || !current.isValid() || !dm_.cdsKontaT.Active()) return;
                // Another account taken while a name is edited: the name is stored first.
                const int row = current.row() + 1;
                // Record numbers start at 1, so grid row 4 is record 5. Storing the name can move
                // the cursor and lift the search, so the row number is read before this call and
                // checked against the record count after it.
                edit_.BeforeMove();
                if (row <= dm_.cdsKontaT.RecordCount()) dm_.cdsKontaT.SetRecNo(row);
                ShowRowIfBrowsing();
            });
    connect(cxGrid, &QTableView::doubleClicked, this, [this] {
        if (Ctx().NavigatorClicked) return;
        WyborClick();
    });

    connect(BtnWybor, &QPushButton::clicked, this, &TKontaHO::WyborClick);
    connect(BtnNowe, &QPushButton::clicked, this, &TKontaHO::NoweClick);
    connect(BtnEdytuj, &QPushButton::clicked, this, &TKontaHO::EdytujClick);
    connect(BtnKasuj, &QPushButton::clicked, this, &TKontaHO::KasujClick);
    connect(BtnAktualizuj, &QPushButton::clicked, this, &TKontaHO::AktualizujClick);
    connect(BtnZamknij, &QPushButton::clicked, this, &TKontaHO::ZamknijClick);
    connect(BtnZapisz, &QPushButton::clicked, this, &TKontaHO::ZapiszClick);
    connect(edtSzukaj, &QLineEdit::textEdited, this, &TKontaHO::SzukajChanged);
    connect(cbPokazDane, &QCheckBox::toggled, this, [this](bool on) {
        if (on) EdytujClick();
        else LayDane->setVisible(false);
    });
    BuildSynthetic();
    for (QWidget* w : std::initializer_list<QWidget*>{cxGrid, edtSzukaj, edtNazwa, Podpowiedzi})
        w->installEventFilter(this);
}

void TKontaHO::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time a hidden window appears again. FormShow resets the search
    // words and may open the new-account dialog, so it runs for the first one only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TKontaHO::FormShow() {
    auto& c = Ctx();
    c.ReportCode = 0;
    setWindowTitle(Q(c.ProgramTitle + "   - Lista KONT    rok " + c.CurrentYearText + "   dla " + c.CompanyCaption));
    auto& ds = dm_.cdsKontaT;
    if (mode_ == 1) {
        BtnWybor->setText("&Wczytaj <Enter>");
        BtnWybor->setVisible(true);
        BtnEdytuj->setText("&Edytuj");
        BtnAktualizuj->setVisible(false);
    } else {
        BtnWybor->setVisible(false);
    }
    {
        // Keeps the toggled handler from running for a change the user did not make.
        QSignalBlocker block(cbPokazDane);
        cbPokazDane->setChecked(false);
    }
    c.SearchPrefix.clear();
    c.SearchWord.clear();
    c.SearchRest.clear();
    if (!ds.Active()) return;
    ds.SetIndexFieldNames("SYMBOL");
    if (mode_ == 1) {
        // The account already selected goes before the text typed in the entry. Trimming makes an
        // input of blanks count as empty, so it opens no dialog; a symbol the chart lacks goes
        // straight to the new-account step.
        std::string symbol = c.SelectedAccountSymbol.empty() ? c.EntryAccountInput : c.SelectedAccountSymbol;
        symbol = S(Q(symbol).trimmed());
        if (!symbol.empty() && !GoToAccount(symbol)) NewAccountStep(symbol, NoAccountName);
    } else if (!GoToAccount(c.SelectedAccountSymbol)) {
        ds.First();
    }
    SyncGridToCursor();
    cxGrid->setFocus();
}

// An empty result stands for "no current row". WyborClick then refuses the pick, and
// AktualizujClick falls back to the first row because GoToAccount returns false for an empty
// symbol.
std::string TKontaHO::CurrentSymbol() const {
    const auto& ds = dm_.cdsKontaT;
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName("SYMBOL").AsString();
}

// The grid follows only when the account is found. On false the caller chooses what comes next:
// the first row or the new-account step.
bool TKontaHO::GoToAccount(const std::string& symbol) {
    if (symbol.empty() || !dm_.cdsKontaT.Active()) return false;
    const bool found = dm_.cdsKontaT.Locate("SYMBOL", {Value(symbol)}, {true, false});
    if (found) SyncGridToCursor();
    return found;
}

void TKontaHO::SyncGridToCursor() {
    if (!cxGrid || !dm_.cdsKontaT.Active()) return;
    // Record 1 is grid row 0. A record number of 0 gives -1 and leaves the grid as it is.
    const int row = dm_.cdsKontaT.RecNo() - 1;
    if (row < 0) return;
    // setCurrentIndex raises currentRowChanged. The flag stops that handler from storing an open
    // name and setting the record number again for a move that came from the dataset.
    syncing_ = true;
    cxGrid->setCurrentIndex(model_->index(row, 0));
    syncing_ = false;
}

// Trades the symbol with TONewKontoH through DialogText: the starting symbol goes in and the typed
// one is read back. A cancelled dialog and a symbol refused by CheckNewAccountSymbol both leave
// DialogConfirmed false and the chart unchanged.
void TKontaHO::NewAccountStep(const std::string& startSymbol, const std::string& name) {
    auto& c = Ctx();
    c.DialogConfirmed = true;
    c.DialogText = startSymbol;
    {
        TONewKontoH dialog(this);
        const int result = qz::ui::Dialogs().RunModal(dialog);
        c.DialogConfirmed = result == QDialog::Accepted;
    }
    if (!c.DialogConfirmed) return;
    const auto symbol = CheckNewAccountSymbol(c.DialogText);
    if (!symbol) {
        c.DialogConfirmed = false;
        return;
    }
    // A name in edit is stored before the list goes to the symbol.
    edit_.BeforeMove();
    c.SelectedAccountSymbol = *symbol;
    edtSzukaj->clear();
    searchActive_ = false;
    const NewAccountOutcome outcome = AddAnalyticAccount(dm_.cdsKontaT, *symbol, name);
    SyncGridToCursor();
    // An added account opens at once so that its name can be typed. In mode 2 the caller has
    // supplied the name and no window is shown, so this is skipped there.
    if (outcome == NewAccountOutcome::Added && mode_ != 2) ShowDataPanel(true);
    else ShowRowIfBrowsing();
}

void TKontaHO::WyborClick() {
    // The pick, new, edit, delete and close commands serve two lists. While synthetic_ is set,
    // each passes to its Synt counterpart and leaves the analytic account alone.
    if (synthetic_) return SyntEdytuj(true);
    if (mode_ == 0) {
        EdytujClick();
        return;
    }
    if (CurrentSymbol().empty()) return;
    // Set before accept(), because done() hands the account back only when both this flag and the
    // Accepted result are present.
    picked_ = true;
    Ctx().DialogConfirmed = true;
    accept();
}

void TKontaHO::NoweClick() {
    if (synthetic_) return SyntNowe();
    const auto& c = Ctx();
    // In mode 0 the proposal is the account the list stands on, which suits adding a neighbour;
    // otherwise it is the symbol held in the context.
    const std::string start = mode_ == 0 ? CurrentSymbol() : c.SelectedAccountSymbol;
    NewAccountStep(start, mode_ == 2 ? c.ProposedAccountSymbol : NoAccountName);
}

// Fills the panel from the current row, for viewing or for editing. Opening an edit records the
// row's symbol as its key, because the cursor may stand elsewhere by the time StoreName runs.
void TKontaHO::ShowDataPanel(bool editing) {
    auto& ds = dm_.cdsKontaT;
    if (!ds.Active() || ds.IsEmpty()) return;
    LayDane->setVisible(true);
    edtSymbol->setText(Q(ds.FieldByName("SYMBOL").AsString()));
    LabOstData->setText(Q(ds.FieldByName("OSTDATA").AsString()));
    LabOstDow->setText(Q(ds.FieldByName("OSTDOW").AsString()));
    LabStanWN->setText(Q(qz::core::FormatAmountGrouped(ds.FieldByName("STANWN").AsFloat())));
    LabStanMA->setText(Q(qz::core::FormatAmountGrouped(ds.FieldByName("STANMA").AsFloat())));
    edtNazwa->setText(Q(ds.FieldByName("NAZWA").AsString()));
    editing_ = editing;
    if (editing) edit_.Open(ds.FieldByName("SYMBOL").AsString());
    else edit_.Close();
    edtNazwa->setReadOnly(!editing);
    BtnZapisz->setEnabled(editing);
    Podpowiedzi->hide();
    if (!editing) return;
    // The search words live in the shared context and may hold what another field left there, so
    // they are emptied before the phrase search starts on this name.
    auto& c = Ctx();
    c.SearchPrefix.clear();
    c.SearchWord.clear();
    c.SearchRest.clear();
    if (!phrases_) phrases_ = std::make_unique<qz::shared::PhraseList>();
    phrases_->Open(YearFolder());
    // StoreName compares against this text and offers words to the phrase list only when the name
    // has changed.
    nameBeforeEdit_ = S(edtNazwa->text());
    c.SearchMatch = nameBeforeEdit_;
    c.SearchPending = nameBeforeEdit_.empty();
    c.SearchWordStart = qz::core::LastWordStart(nameBeforeEdit_);
    edtNazwa->setCursorPosition(edtNazwa->text().size());
    if (isVisible()) edtNazwa->setFocus();
}

void TKontaHO::EdytujClick() {
    if (synthetic_) return SyntEdytuj(true);
    ShowDataPanel(true);
}

void TKontaHO::ZapiszClick() {
    if (!editing_) return;
    auto& ds = dm_.cdsKontaT;
    // clear() raises no textEdited, so SzukajChanged does not run and the search on the dataset
    // has to be lifted separately.
    edtSzukaj->clear();
    if (searchActive_) {
        ClearAccountSearch(ds);
        searchActive_ = false;
    }
    // Must come before the grid takes the keyboard. It ends the edit, whereas focus reaching the
    // grid with editing_ still set can make eventFilter drop the typed name.
    StoreName();
    SyncGridToCursor();
    cxGrid->setFocus();
}

// Writes the typed name to the account the edit was opened on and ends the edit. The cursor is
// left on that account, which ZapiszClick relies on when it brings the grid back in line.
void TKontaHO::StoreName() {
    if (!editing_) return;
    auto& ds = dm_.cdsKontaT;
    // The name belongs to the account the edit was opened on, wherever the list stands.
    const std::string symbol = edit_.Key();
    if (!qz::ui::StandOnRow(ds, "SYMBOL", symbol)) {
        // A search may be hiding the account, so it is lifted before the second look. Only a miss
        // in the full list counts as the account being gone.
        if (searchActive_) {
            edtSzukaj->clear();
            ClearAccountSearch(ds);
            searchActive_ = false;
        }
        if (!qz::ui::StandOnRow(ds, "SYMBOL", symbol)) {
            // Gone meanwhile: nothing is left to name.
            EndEditingUnsaved();
            return;
        }
    }
    const std::string name = S(edtNazwa->text());
    ds.Edit();
    ds.FieldByName("NAZWA").SetAsString(name);
    ds.Post();
    // Post changes the dataset only, and ApplyUpdates sends the changes on. While an open document
    // holds the chart they stay pending here. Errors are shown one by one, and the edit ends all
    // the same.
    if (ds.ChangeCount() > 0 && !ChartHeldByOpenDocument()) {
        const auto r = ds.ApplyUpdates(-1);
        for (const auto& e : r.errors) ShowMessages({{qz::ui::MessageKind::Error, "Uwaga !", e.message}});
    }
    if (name != nameBeforeEdit_) {
        // The longer words of a new name go to the phrase list.
        const std::string words = qz::core::BlankOutCharSet(name);
        // Six characters or more are needed: "BANK" has four and is passed over, "SPÓŁKA" has six
        // and is offered. The count is taken on the QString, where Ó and Ł are one unit each, not
        // two bytes as in UTF-8.
        for (const QString& w : Q(words).split(' ', Qt::SkipEmptyParts))
            if (w.size() > 5) OfferPhrase(YearFolder(), S(w));
    }
    editing_ = false;
    edit_.Close();
    edtNazwa->setReadOnly(true);
    BtnZapisz->setEnabled(false);
    Podpowiedzi->hide();
}

void TKontaHO::ShowRowIfBrowsing() {
    // An open edit is left alone, since ShowDataPanel(false) would put the stored name over the
    // typed one and close the edit.
    if (!editing_ && !synthetic_ && LayDane->isVisible()) ShowDataPanel(false);
}

void TKontaHO::DodajNazweClick() {
    if (!editing_) return;
    // The whole text is offered here, not its single words as in StoreName, and the edit stays
    // open.
    OfferPhrase(YearFolder(), S(edtNazwa->text()));
    // The phrases proposed under the name hold it from now on.
    if (phrases_) phrases_->Open(YearFolder());
    Podpowiedzi->hide();
    edtNazwa->setFocus();
}

// Ends the edit without writing. The typed text gives way to the stored name of the row the cursor
// stands on now, which need not be the account that was being edited.
void TKontaHO::EndEditingUnsaved() {
    editing_ = false;
    edit_.Close();
    BtnZapisz->setEnabled(false);
    Podpowiedzi->hide();
    edtNazwa->setReadOnly(true);
    if (dm_.cdsKontaT.Active() && !dm_.cdsKontaT.IsEmpty())
        edtNazwa->setText(Q(dm_.cdsKontaT.FieldByName("NAZWA").AsString()));
}

bool TKontaHO::NameKey(QKeyEvent* key) {
    // Alt and Ctrl combinations pass through, so button letters and the field's own shortcuts keep
    // working during an edit.
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) return false;
    const bool listShown = Podpowiedzi->isVisible();
    auto intoList = [this] {
        if (!Podpowiedzi->currentItem()) Podpowiedzi->setCurrentRow(0);
        Podpowiedzi->setFocus();
    };
    // With the phrase list shown, Enter takes the phrase and the arrows move into the list. With
    // it hidden, Enter and Down save the name, and Up is swallowed.
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (listShown) PhraseChosen();
            else ZapiszClick();
            return true;
        case Qt::Key_Escape: PhraseFinish(); return true;
        case Qt::Key_Up:
            if (listShown) intoList();
            return true;
        case Qt::Key_Down:
            if (listShown) intoList();
            else ZapiszClick();
            return true;
        default: break;
    }
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        // The filter runs before the field gets the key, so this text and caret are those from
        // before the character. Returning false afterwards lets the field insert it.
        const qz::core::SearchEdit edit{S(edtNazwa->text()), edtNazwa->cursorPosition(), edtNazwa->maxLength(), false,
                                        true};
        qz::core::SearchEditKeyPress(edit, text.toUcs4().value(0));
    }
    return false;
}

void TKontaHO::NameKeyUp() {
    if (!phrases_) return;
    // Called on key release, when the field already holds the new character. The prefix is raised
    // to capitals as a QString so that Polish letters change too. When the answer asks neither to
    // hide nor to show, the list stays as it is.
    const auto o = phrases_->Filter(S(Q(Ctx().SearchPrefix).toUpper()));
    if (o.hide) Podpowiedzi->hide();
    if (!o.show) return;
    Podpowiedzi->clear();
    for (const std::string& p : phrases_->Visible()) Podpowiedzi->addItem(Q(p));
    Podpowiedzi->setCurrentRow(0);
    // The field sits inside LayDane while the list belongs to the dialog, so the position is
    // converted to the dialog's coordinates. raise() then puts the list above the panel.
    const QPoint at = edtNazwa->mapTo(this, QPoint(0, edtNazwa->height() + 3));
    Podpowiedzi->setGeometry(at.x(), at.y(), edtNazwa->width(), 130);
    Podpowiedzi->raise();
    Podpowiedzi->show();
}

void TKontaHO::PhraseChosen() {
    if (QListWidgetItem* item = Podpowiedzi->currentItem()) {
        // The phrase is worked into a copy of the text and caret, and both are then written back
        // to the field. With no current item the list just closes.
        qz::core::SearchEdit e{S(edtNazwa->text()), edtNazwa->cursorPosition(), edtNazwa->maxLength(), false, true};
        qz::core::SearchEditAccept(e, S(item->text()));
        qz::ui::ReplaceText(edtNazwa, Q(e.text), e.caret);
    }
    Podpowiedzi->hide();
    edtNazwa->setFocus();
}

// Escape leaves the phrase step but not the edit: only the caret is taken from the result, and the
// text of the field stays.
void TKontaHO::PhraseFinish() {
    qz::core::SearchEdit e{S(edtNazwa->text()), edtNazwa->cursorPosition(), edtNazwa->maxLength(), false, true};
    qz::core::SearchEditFinish(e);
    edtNazwa->setCursorPosition(e.caret);
    Podpowiedzi->hide();
    edtNazwa->setFocus();
}

void TKontaHO::KasujClick() {
    if (synthetic_) return SyntKasuj();
    // The row under an open edit is not deleted; the command does nothing until the name has been
    // saved or dropped.
    if (editing_) return;
    DeleteCurrentAccount(dm_.cdsKontaT, &dm_.cdsNotyT, YearFolder());
    SyncGridToCursor();
    if (mode_ != 2) cxGrid->setFocus();
}

void TKontaHO::AktualizujClick() {
    auto& ds = dm_.cdsKontaT;
    if (!ds.Active()) return;
    // Remembered because lifting the search and recomputing can leave the cursor elsewhere; the
    // account is looked up again at the end.
    const std::string symbol = CurrentSymbol();
    edtSzukaj->clear();
    // Lifted before the dataset goes to the recomputation, so accounts the search had filtered out
    // are present again.
    ClearAccountSearch(ds);
    searchActive_ = false;
    RecomputeAccountBalances(ds, YearEntries(&dm_.cdsNotyT, YearFolder()));
    if (ds.ChangeCount() > 0 && !ChartHeldByOpenDocument()) {
        const auto r = ds.ApplyUpdates(-1);
        for (const auto& e : r.errors) ShowMessages({{qz::ui::MessageKind::Error, "Uwaga !", e.message}});
    }
    if (!GoToAccount(symbol)) ds.First();
    SyncGridToCursor();
}

void TKontaHO::ZamknijClick() {
    if (synthetic_) return SyntZamknij();
    // While a name is being edited this command only saves it; a second use closes the window.
    if (editing_) {
        ZapiszClick();
        return;
    }
    reject();
}

void TKontaHO::SzukajChanged() {
    auto& ds = dm_.cdsKontaT;
    if (!ds.Active()) return;
    // A search is no leaving of the edit: the name typed is stored before the list moves.
    edit_.BeforeMove();
    // Only the text before the caret is searched: with "BANKOWE" and the caret after the K, the
    // search gets "BANK".
    const QString before = edtSzukaj->text().left(edtSzukaj->cursorPosition());
    searchActive_ = ApplyAccountSearch(ds, S(before));
    // An account typed exactly is that account, whatever else the search lists first.
    if (!qz::shared::GoToStoredCode(ds, "SYMBOL", AccountListFilterText(S(before)))) ds.First();
    SyncGridToCursor();
    ShowRowIfBrowsing();
}

bool TKontaHO::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxGrid && event->type() == QEvent::FocusIn) {
        // The list taking the keyboard from an edited name ends the edit unsaved;
        // the first time it gets it after the window opens does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // FormShow may open a new account's name and then focuses the grid itself, so listFocused_
        // lets that first focus pass. Returning to the window or closing a popup also moves the
        // focus without the user leaving the name, hence the two excepted reasons.
        if (listFocused_ && editing_ && !synthetic_ && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            EndEditingUnsaved();
        listFocused_ = true;
    }
    if (watched == edtNazwa && editing_ && event->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        // NameKey has dealt with these keys on the press. Their release must not run the phrase
        // filter, which could show again the list that Enter or Escape has just closed.
        if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape && k != Qt::Key_Up && k != Qt::Key_Down)
            NameKeyUp();
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    if (watched == edtNazwa && editing_ && NameKey(static_cast<QKeyEvent*>(event))) return true;
    if (watched == Podpowiedzi) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: PhraseChosen(); return true;
            case Qt::Key_Escape: PhraseFinish(); return true;
            default: return QDialog::eventFilter(watched, event);
        }
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (watched == cxGrid || watched == cxGridSynt) {
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Qt reports the keypad's Enter as Key_Enter with KeypadModifier; it is left to
                // the default handling and does not pick or edit.
                if (key->key() == Qt::Key_Enter && (key->modifiers() & Qt::KeypadModifier)) break;
                WyborClick();
                return true;
            case Qt::Key_Insert: NoweClick(); return true;
            case Qt::Key_Plus:
                // Only the keypad's plus adds an account; the plus of the main keyboard goes on to
                // the grid.
                if (key->modifiers() & Qt::KeypadModifier) {
                    NoweClick();
                    return true;
                }
                break;
            case Qt::Key_Delete:
                // With Shift, Ctrl or Alt held, the key is swallowed and nothing is deleted.
                if (!mods) KasujClick();
                return true;
            default: break;
        }
    } else if (watched == edtSzukaj) {
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // With accounts listed, Enter moves on to them. With an empty list it clears the
                // search, so the full chart comes back.
                if (dm_.cdsKontaT.Active() && !dm_.cdsKontaT.IsEmpty()) {
                    cxGrid->setFocus();
                } else {
                    edtSzukaj->clear();
                    // Called by hand because clearing the field from code raises no textEdited.
                    SzukajChanged();
                }
                return true;
            case Qt::Key_Escape:
            case Qt::Key_Delete:
                // Delete empties the whole search, not one character, and stays in the field;
                // Escape also moves to the list.
                edtSzukaj->clear();
                SzukajChanged();
                if (key->key() == Qt::Key_Escape) cxGrid->setFocus();
                return true;
            default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TKontaHO::done(int result) {
    // accept() and reject() both end in done(), so a repeated call while closing must not write
    // the result to the context twice.
    if (closing_) return;
    // A name still being edited is stored as the close command stores it.
    if (editing_ && !synthetic_) ZapiszClick();
    closing_ = true;
    if (synthetic_) SyntZamknij();
    auto& c = Ctx();
    // Read after the name is stored, which puts the cursor on the edited account, and before the
    // search is lifted, which may move it.
    const std::string symbol = CurrentSymbol();
    if (mode_ == 1) {
        // Only a picked account goes back to the document; leaving the window
        // without a pick hands nothing back.
        c.DialogConfirmed = picked_ && result == QDialog::Accepted;
        // Without a pick the symbol held at opening goes back, since NewAccountStep may have
        // replaced it in the meantime.
        c.SelectedAccountSymbol = c.DialogConfirmed ? symbol : selectedAtOpen_;
    } else if (mode_ == 0) {
        // Kept so that the next opening in this mode starts on the same account, as FormShow looks
        // it up.
        c.SelectedAccountSymbol = symbol;
    }
    if (dm_.cdsKontaT.Active()) ClearAccountSearch(dm_.cdsKontaT);
    searchActive_ = false;
    cxGrid->setModel(nullptr);
    QDialog::done(result);
}

}  // namespace qz::documents
