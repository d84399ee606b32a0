// The synthetic list of the chart of accounts: the three-digit accounts of
// Kontsyntqz.db (the data module's KontSynT) with their types from the system
// folder's Konta_typ.db (TypKont). The ribbon's commands act on this list while it
// is shown; the close command brings the analytic list back.
#include <functional>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/ChartOfAccounts.h"
#include "documents/SyntheticAccounts.h"
#include "documents/TKontaHO.h"
#include "platform/os/Paths.h"
#include "platform/ui/InputRules.h"
#include "shared/InputLineDialog.h"

namespace qz::documents {

using qz::core::Ctx;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Runs a handler for the key presses of one widget; true from the handler eats the key.
class KeyHook : public QObject {
public:
    // The parent owns the hook, so it is freed with its widget. Creating it does not connect it:
    // the caller must still pass it to installEventFilter.
    KeyHook(QObject* parent, std::function<bool(QKeyEvent*)> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is tested first, so the handler runs for key presses only and the cast to
        // QKeyEvent is valid. Other events, and keys the handler leaves, go on to the widget.
        if (event->type() == QEvent::KeyPress && handler_(static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> handler_;
};

bool AltHeld(const QKeyEvent* k) { return k->modifiers() & Qt::AltModifier; }

}  // namespace

// Adds the synthetic controls to the finished window. It must run after the main layout is built:
// it takes the root to be a vertical box whose first item is the ribbon, and it places its own
// parts relative to BtnZamknij and cxGrid. The new list and its panel start hidden;
// SyntetyczneClick shows the list.
void TKontaHO::BuildSynthetic() {
    auto* root = static_cast<QVBoxLayout*>(layout());
    auto* ribbon = static_cast<QHBoxLayout*>(root->itemAt(0)->layout());
    BtnSyntetyczne = new QPushButton("Syntety&czne");
    BtnSyntetyczne->setAutoDefault(false);
    ribbon->insertWidget(ribbon->indexOf(BtnZamknij), BtnSyntetyczne);
    connect(BtnSyntetyczne, &QPushButton::clicked, this, &TKontaHO::SyntetyczneClick);

    LabPoziom = new QLabel(" Konta ANALITYCZNE ");
    LabLista = new QLabel("Lista kont  ANALITYCZNYCH");
    // Both captions go in at the grid's old index, so the one inserted last ends on top. With the
    // grid at 2, LabLista takes 2, then LabPoziom takes 2 and pushes LabLista to 3 and the grid to
    // 4.
    const int gridAt = root->indexOf(cxGrid);
    root->insertWidget(gridAt, LabLista);
    root->insertWidget(gridAt, LabPoziom);

    cxGridSynt = new QTableView;
    cxGridSynt->setObjectName("cxGridSynt");
    cxGridSynt->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridSynt->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGridSynt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    syntModel_ = new QStandardItemModel(0, 3, this);
    syntModel_->setHorizontalHeaderLabels({"SSYMBOL", "SNAZWA", "GRP"});
    cxGridSynt->setModel(syntModel_);
    cxGridSynt->setVisible(false);
    // Placed right under the analytic grid with a stretch of 1. One of the two grids is hidden at
    // a time, so this one fills the same space.
    root->insertWidget(root->indexOf(cxGrid) + 1, cxGridSynt, 1);
    connect(cxGridSynt->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // While syncing_ is set, the rows are being refilled or removed by the code.
                // Reacting to those row changes would post an edit or move the table in the middle
                // of the work.
                if (syncing_ || !current.isValid() || !dm_.KontSynT.Active()) return;
                SyntPost();
                dm_.KontSynT.FindKey({Value(S(syntModel_->item(current.row(), 0)->text()))});
                if (LayDaneSynt->isVisible()) SyntEdytuj(false);
            });
    connect(cxGridSynt, &QTableView::doubleClicked, this, [this] {
        if (!Ctx().NavigatorClicked) WyborClick();
    });
    cxGridSynt->installEventFilter(this);

    LayDaneSynt = new QGroupBox("Konto syntetyczne   < kliknij tutaj aby przejść do Edycji >");
    auto* panel = new QGridLayout(LayDaneSynt);
    edtSNazwa = new QLineEdit;
    edtSNazwa->setObjectName("edtSNazwa");
    edtSNazwa->setMaxLength(50);
    qz::ui::SetCapitals(edtSNazwa);
    cbTypKonta = new QComboBox;
    cbTypKonta->setObjectName("cbTypKonta");
    LabTypNazwa = new QLabel;
    panel->addWidget(new QLabel("Nazwa Konta   (max. 50 zn.)"), 0, 0);
    panel->addWidget(edtSNazwa, 0, 1, 1, 2);
    panel->addWidget(new QLabel("Typ konta"), 1, 0);
    panel->addWidget(cbTypKonta, 1, 1);
    panel->addWidget(LabTypNazwa, 1, 2);
    LayDaneSynt->setVisible(false);
    root->addWidget(LayDaneSynt);
    connect(cbTypKonta, &QComboBox::currentIndexChanged, this, [this](int i) {
        LabTypNazwa->setText(i < 0 ? QString() : cbTypKonta->itemData(i, Qt::ToolTipRole).toString());
    });
    // Name: Enter or Down (without Alt) go on to the type.
    edtSNazwa->installEventFilter(new KeyHook(edtSNazwa, [this](QKeyEvent* k) {
        if (AltHeld(k)) return false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
            cbTypKonta->setFocus();
            return true;
        }
        return false;
    }));
    // Type: Enter ends the editing, Up goes back to the name, Down goes on; Alt+Up/Down open the list.
    cbTypKonta->installEventFilter(new KeyHook(cbTypKonta, [this](QKeyEvent* k) {
        const int key = k->key();
        // Alt is tested before the plain keys; otherwise Alt+Up would be taken for Up and move to
        // the name instead of opening the list.
        if (AltHeld(k)) {
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                cbTypKonta->showPopup();
                return true;
            }
            return false;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SyntPost();
            cxGridSynt->setFocus();
            return true;
        }
        // Plain Up and Down are taken here for moving between fields. Left to the combo box they
        // would change the selected type.
        if (key == Qt::Key_Up) {
            edtSNazwa->setFocus();
            return true;
        }
        if (key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        return false;
    }));
}

std::string TKontaHO::CurrentSyntheticSymbol() const {
    const auto& t = dm_.KontSynT;
    if (!t.Active() || t.IsEmpty()) return {};
    return t.FieldByName("SSYMBOL").AsString();
}

// Refills the grid from KontSynT and puts grid and table on the same account. When standOn is not
// found, the first row is taken; with an empty table nothing is selected. Call it after any change
// to the table, since the grid holds copies of the values.
void TKontaHO::SyntReload(const std::string& standOn) {
    auto& t = dm_.KontSynT;
    syncing_ = true;
    syntModel_->removeRows(0, syntModel_->rowCount());
    int row = -1;
    for (t.First(); !t.IsEmpty() && !t.Eof(); t.Next()) {
        const std::string symbol = t.FieldByName("SSYMBOL").AsString();
        // The row count before the append is the index the new row will get: with four rows
        // already in, a match becomes row 4.
        if (symbol == standOn) row = syntModel_->rowCount();
        syntModel_->appendRow({new QStandardItem(Q(symbol)), new QStandardItem(Q(t.FieldByName("SNAZWA").AsString())),
                               new QStandardItem(Q(t.FieldByName("GRP").AsString()))});
    }
    if (row < 0 && syntModel_->rowCount() > 0) row = 0;
    if (row >= 0) {
        // The loop has left the table at its end, so it is moved back to the chosen symbol; later
        // edits and deletions work on the table's current record, not on the grid's row.
        t.FindKey({Value(S(syntModel_->item(row, 0)->text()))});
        cxGridSynt->setCurrentIndex(syntModel_->index(row, 0));
    }
    syncing_ = false;
}

// Switches the window from the analytic to the synthetic list. The tables are opened before
// anything on the screen changes, so when KontSynT cannot be opened the operator gets the message
// and stays on the analytic list.
void TKontaHO::SyntetyczneClick() {
    if (synthetic_) return;
    auto& c = Ctx();
    try {
        if (!dm_.KontSynT.Active()) dm_.KontSynT.Open(YearFolder(), qz::core::files::SyntheticAccounts);
        dm_.KontSynT.SetIndexName("");
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", e.what());
        return;
    }
    try {
        if (!dm_.TypKont.Active())
            dm_.TypKont.Open(qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName), qz::core::files::AccountTypes);
    } catch (const std::exception& e) {
        // Without the types the list still works; the type field stays empty.
        qz::core::ShowWarning("Uwaga !", e.what());
    }
    {
        QSignalBlocker block(cbTypKonta);
        cbTypKonta->clear();
        auto& types = dm_.TypKont;
        if (types.Active())
            for (types.First(); !types.IsEmpty() && !types.Eof(); types.Next()) {
                const QString grp = Q(types.FieldByName("GRP").AsString());
                // The group is stored as the item's data as well as its text: SyntEdytuj finds the
                // row's type by it and SyntPost reads the chosen type from it. The longer name
                // travels as the tooltip, from which LabTypNazwa is filled.
                cbTypKonta->addItem(grp, grp);
                cbTypKonta->setItemData(cbTypKonta->count() - 1, Q(types.FieldByName("NazwaGRP").AsString()),
                                        Qt::ToolTipRole);
            }
    }
    // A name being edited is stored into its account before the list changes,
    // as a search or "&Nowe" stores it: the switch is no leaving of the edit.
    edit_.BeforeMove();
    editing_ = false;
    edtNazwa->setReadOnly(true);
    BtnZapisz->setEnabled(false);
    synthetic_ = true;
    LabPoziom->setText(" Konta SYNTETYCZNE ");
    LabLista->setText("Lista kont  SYNTETYCZNYCH");
    BtnZamknij->setText("&Zamknij Konta SYNT.");
    edtSzukaj->setVisible(false);
    LayDane->setVisible(false);
    cxGrid->setVisible(false);
    cxGridSynt->setVisible(true);
    // These commands do not apply to the synthetic list, so they are blocked until SyntZamknij.
    // The pointers start as null, hence the test.
    for (QPushButton* b : {BtnSyntetyczne, BtnAktualizuj, BtnDrukuj, BtnObroty})
        if (b) b->setEnabled(false);
    SyntReload({});
    SyntEdytuj(false);
    // SyntEdytuj has just shown the panel while filling it, so it is hidden again and the list
    // opens alone.
    LayDaneSynt->setVisible(false);
    cxGridSynt->setFocus();
}

// Loads the table's current record into the panel, either for reading or for editing. Nothing is
// written here; the values go back to the table in SyntPost. On an empty table it returns and
// leaves the panel as it was.
void TKontaHO::SyntEdytuj(bool editing) {
    auto& t = dm_.KontSynT;
    if (!t.Active() || t.IsEmpty()) return;
    LayDaneSynt->setVisible(true);
    edtSNazwa->setText(Q(t.FieldByName("SNAZWA").AsString()));
    // A type missing from the list gives index -1, so the box shows no choice; SyntPost then keeps
    // the type stored in the row.
    cbTypKonta->setCurrentIndex(cbTypKonta->findData(Q(t.FieldByName("GRP").AsString())));
    syntEditing_ = editing;
    edtSNazwa->setEnabled(editing);
    cbTypKonta->setEnabled(editing);
    // The keyboard moves to the name only while the window is on screen, with the caret at the end
    // so that typing continues the name.
    if (editing && isVisible()) {
        edtSNazwa->setFocus();
        edtSNazwa->setCursorPosition(edtSNazwa->text().size());
    }
}

// Ends the panel's editing and writes the name and type if they changed. It is called before
// adding, deleting, changing rows and leaving the list. The flag is cleared first, so a second
// call for the same edit returns at once.
void TKontaHO::SyntPost() {
    if (!syntEditing_) return;
    syntEditing_ = false;
    edtSNazwa->setEnabled(false);
    cbTypKonta->setEnabled(false);
    auto& t = dm_.KontSynT;
    if (!t.Active() || t.IsEmpty()) return;
    const std::string symbol = t.FieldByName("SSYMBOL").AsString();
    const std::string name = S(edtSNazwa->text());
    // A type outside the list keeps the row's own.
    const std::string type = cbTypKonta->currentIndex() < 0 ? t.FieldByName("GRP").AsString()
                                                             : S(cbTypKonta->currentData().toString());
    // An unchanged record is neither written nor followed by a reload of the list.
    if (name == t.FieldByName("SNAZWA").AsString() && type == t.FieldByName("GRP").AsString()) return;
    try {
        // Both fields go in as one change. If the table refuses it, Cancel drops the whole change,
        // and the reload below shows the stored values again.
        t.Edit();
        t.SetField("SNAZWA", Value(name));
        t.SetField("GRP", Value(type));
        t.Post();
    } catch (const std::exception& e) {
        t.Cancel();
        qz::core::ShowWarning("Uwaga !", e.what());
    }
    SyntReload(symbol);
}

// Asks for a three-digit symbol and adds the account. An open edit is posted first, while the
// table still stands on its record. A cancelled dialog or an input that gives no symbol ends the
// method with nothing added.
void TKontaHO::SyntNowe() {
    SyntPost();
    auto& c = Ctx();
    c.DialogText.clear();
    qz::shared::ShowInputLineDialog(c, 2, "Nowe konto syntetyczne ", "&Symbol konta (3 cyfry)", c.DialogText, 3, 45);
    const auto symbol = SyntheticSymbolFromInput(c.DialogConfirmed, c.DialogText);
    if (!symbol) return;
    try {
        const SyntheticAddOutcome outcome = AddSyntheticAccount(dm_.KontSynT, *symbol);
        SyntReload(*symbol);
        // Only a newly added account opens for editing, to be given its name and type; with any
        // other outcome the list is just placed on the symbol.
        if (outcome == SyntheticAddOutcome::Added) SyntEdytuj(true);
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", e.what());
        SyntReload(*symbol);
    }
}

// Posts an open edit, then deletes the table's current record. The symbol to stand on is read
// after the deletion, so the list follows the table to the record it has moved to.
void TKontaHO::SyntKasuj() {
    SyntPost();
    auto& t = dm_.KontSynT;
    try {
        if (DeleteCurrentSynthetic(t)) {
            SyntReload(CurrentSyntheticSymbol());
            if (LayDaneSynt->isVisible()) SyntEdytuj(false);
        }
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", e.what());
    }
    cxGridSynt->setFocus();
}

// Leaves the synthetic list and brings back the analytic one. The open edit must be posted before
// the tables close: SyntPost gives up on a closed table and the typed name would be lost.
void TKontaHO::SyntZamknij() {
    if (!synthetic_) return;
    SyntPost();
    dm_.KontSynT.Close();
    dm_.TypKont.Close();
    synthetic_ = false;
    // Removing the rows changes the current row; the flag keeps the row handler from acting on
    // that.
    syncing_ = true;
    syntModel_->removeRows(0, syntModel_->rowCount());
    syncing_ = false;
    cbTypKonta->clear();
    LayDaneSynt->setVisible(false);
    cxGridSynt->setVisible(false);
    cxGrid->setVisible(true);
    edtSzukaj->setVisible(true);
    LabPoziom->setText(" Konta ANALITYCZNE ");
    LabLista->setText("Lista kont  ANALITYCZNYCH");
    BtnZamknij->setText("&Zamknij Konta");
    for (QPushButton* b : {BtnSyntetyczne, BtnAktualizuj, BtnDrukuj, BtnObroty})
        if (b) b->setEnabled(true);
    auto& ds = dm_.cdsKontaT;
    edtSzukaj->clear();
    searchActive_ = false;
    if (ds.Active()) {
        ClearAccountSearch(ds);
        ds.SetIndexFieldNames("SYMBOL");
        // The analytic list returns to the account held in the context, or to its first row when
        // that account is not there.
        if (!GoToAccount(Ctx().SelectedAccountSymbol)) ds.First();
        SyncGridToCursor();
    }
    // When the whole window is closing, the keyboard is not sent back to the grid.
    if (!closing_) cxGrid->setFocus();
}

}  // namespace qz::documents
