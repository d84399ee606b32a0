// The contractor register: the profiles of the two programs, the window built,
// shown and closed, and the routing of its keys.
#include "shared/ContractorRegister.h"
#include "platform/ui/FieldEntry.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/MessagePort.h"
#include "shared/ContractorRegister_Private.h"
#include "shared/ContractorRules.h"
#include "shared/Phrases.h"

namespace qz::shared {

using qz::data::ClientDataSet;
using qz::data::DataSetState;
using qz::db::Value;
using namespace contractorregister;

namespace {

// A combo's focus-out that is a real exit: not the focus moving into its own list.
bool ComboExit(QComboBox* combo, QEvent* event) {
    // The reason alone is not enough: a focus-out with another reason can still arrive while the
    // list hangs open, so the list's visibility is asked as well. Only when both tests pass does
    // eventFilter run the combo's exit rule.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
    return !(combo->view() && combo->view()->isVisible());
}

// The list's columns: field and caption.
const std::vector<std::pair<const char*, const char*>>& ListColumns() {
    // Built once and handed out by reference. The order here is the order on screen, and SYMBOLKL
    // has to stay first: the row-change handler in BuildControls reads column 0 as the
    // contractor's symbol.
    static const std::vector<std::pair<const char*, const char*>> cols = {
        {"SYMBOLKL", "Symbol"},        {"NAZWASKR", "Nazwa skrócona"},   {"NIP", "NIP"},
        {"KOD", "Kod"},                {"MIASTO", "Miejscowość"},         {"ULICA", "Ulica"},
        {"NRDOM", " Dom"},             {"NRLOK", "Lokal"},                {"NAZWA1", " Nazwa"},
        {"OSTDATA", " Ost.data."},     {"KONTOFIRM", "Konto firm."},      {"KONTODBIO", "Konto odb."},
        {"IDENTYFIK", "Identyfikator UE"}, {"KODDE", "Kod UE"},           {"DOPISEK", "Domyślny opis."},
        {"PRZELNAZ1", "Kontakt"},      {"PRZELNAZ2", "Adres e-mail"},     {"PRZELRACH", "Rachunek bank."}};
    return cols;
}

// The text is wrapped in std::string because comparing two const char* would compare addresses,
// not letters.
bool IsAccountField(const char* f) { return std::string(f) == "KONTOFIRM" || std::string(f) == "KONTODBIO"; }
bool IsEuField(const char* f) { return std::string(f) == "KODDE" || std::string(f) == "IDENTYFIK"; }

}  // namespace

// --- Profiles --------------------------------------------------------------------

int ContractorProfile::Length(const std::string& name) const {
    // A field the layout does not have gives 0, so callers get a number for every name and need no
    // test of their own.
    const auto* f = layout.FindField(name);
    return f ? f->size : 0;
}

// Sets no switch, so this program runs on the defaults of ContractorProfile; changing a default
// there changes this register, while the warehouse one sets its own.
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
    // Starting values for a new warehouse contractor. Each field is looked up first, so a layout
    // without one of them simply skips it.
    p.newContractorFields = [](ClientDataSet& ds) {
        if (auto* f = ds.FindField("WSPOLNOTA")) f->SetAsString("GRUPA DOMYŚLNA");
        if (auto* f = ds.FindField("LICZKOSZT")) f->SetAsFloat(1);
    };
    return p;
}

// --- Account creation ---------------------------------------------------------------

void AddContractorAccount(ContractorContext& c, const ContractorHooks& hooks, const std::string& symbol,
                          const std::string& name) {
    // The cleaned symbol goes into the context before any test, so it is there for the caller even
    // when the function returns early. On that early return DialogConfirmed keeps the value it
    // had.
    c.SelectedAccountSymbol = CleanContractorSymbol(symbol);
    if (c.SelectedAccountSymbol.empty() || !hooks.accounts) return;
    ClientDataSet& konta = *hooks.accounts;
    if (konta.Active()) {
        // A row still being edited is posted before the filter and the order change under it. The
        // filter is dropped so that an account it hides is found too; the dataset stays unfiltered
        // and ordered by SYMBOL afterwards.
        if (konta.State() != DataSetState::Browse) konta.Post();
        konta.SetFiltered(false);
        konta.SetIndexFieldNames("SYMBOL");
        qz::data::LocateOptions o;
        o.caseInsensitive = true;
        // An account that already exists counts as confirmed, and createAccount is not called, so
        // no second account with the same symbol is asked for. Letter case makes no difference
        // here.
        if (konta.Locate("SYMBOL", {Value(c.SelectedAccountSymbol)}, o)) {
            c.DialogConfirmed = true;
            return;
        }
    }
    // Cleared first, so without a createAccount hook the answer is "not confirmed" and not a
    // leftover from an earlier call.
    c.DialogConfirmed = false;
    if (hooks.createAccount) c.DialogConfirmed = hooks.createAccount(c, c.SelectedAccountSymbol, name);
}

// Checks the shape only: six bytes with a dash in third place. "12-345" passes and "12345" does
// not; the other characters are not looked at.
bool IsWellFormedPostcode(const std::string& kod) { return kod.size() == 6 && kod[2] == '-'; }

// --- The window ---------------------------------------------------------------------

TFirmyORAH::TFirmyORAH(const ContractorProfile& profile, ContractorContext& context, ContractorHooks hooks,
                       QWidget* parent)
    : QDialog(parent), p_(profile), c_(context), h_(std::move(hooks)) {
    setObjectName(p_.program == Program::Warehouse ? "FirmyM" : "FirmyORAH");
    phrases_ = std::make_unique<PhraseList>();
    BuildControls();
    ReloadAccountLists();
    edit_.end = [this] { return StoreEditing(true); };
    // Its close keeps what the edit panel's fields show in the working copy: the
    // focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
}

// Defined here and not in the header because the unique_ptr members need the full types of what
// they own, such as the phrase list and the grid model, to delete them.
TFirmyORAH::~TFirmyORAH() = default;

// Builds from top to bottom: ribbon, search edit, list with the edit panel beside it, then the
// pop-up menu, the model and the connections. What depends on the profile is settled here once;
// what depends on who opened the window is left to FormShow.
void TFirmyORAH::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* ribbon = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* caption, const char* name) {
        b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(name);
        // In a QDialog a push button is an auto-default one unless told otherwise, and Enter would
        // then click it. Enter has to stay free for the list and for walking through the fields.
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
    // The profile has the first word: FormShow can hide these two buttons for a picking caller but
    // never shows them again.
    ObrotyBtn->setVisible(p_.supplierAnalysis);
    PrzelewBtn->setVisible(p_.transferOrder);
    LayFirma = new QGroupBox;
    LayFirma->setObjectName("LayFirma");
    auto* firma = new QHBoxLayout(LayFirma);
    // Its own letter: "&Zapisz" of the edited record holds Z, and a shared letter runs neither.
    button(ZamknijBtn, "Za&mknij Kontrahentów", "ZamknijBtn");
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
    // With this policy Qt makes the pop-up menu from the actions added to the grid below, so the
    // order of the addAction calls is the order of the menu.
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
        // The grid owns the action, so it goes when the grid goes. The slot parameter is generic,
        // which lets the same helper take member functions and lambdas.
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

    // Without a contractor dataset the list gets no model and no row handler. FormShow and done
    // test h_.contractors again for the same reason before they touch the data.
    if (h_.contractors) {
        model_ = std::make_unique<qz::data::DataSetModel>(h_.contractors);
        std::vector<std::string> fields;
        for (const auto& [f, caption] : ListColumns()) {
            // A column needs its field in the layout and the profile's consent. With a full layout
            // the bookkeeping list can show 18 columns; the warehouse one drops the two account
            // and two EU columns and shows 14, even if its table has those fields.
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
        // Symbols, NIPs and names shown whole (again as the list changes); the full
        // name takes what width is left.
        const auto fullName = std::find(fields.begin(), fields.end(), std::string("NAZWA1"));
        // The position is counted in the filtered list, not in ListColumns, as columns may have
        // been left out. With nothing missing before it NAZWA1 is column 8; -1 stands for a layout
        // without it.
        qz::ui::FitColumns(cxGrid, fullName == fields.end() ? -1 : int(fullName - fields.begin()));
        // Connected after setModel on purpose: setModel gives the view a new selection model, and
        // a connection made to the earlier one would hear nothing.
        connect(cxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    // While syncing_ is set the mark is being moved by the window itself, and
                    // treating that as the user's choice would start another move from inside the
                    // first.
                    if (syncing_ || !current.isValid() || !Ds().Active()) return;
                    // RecNo counts from 1 and grid rows from 0, so row 4 is record 5. When they
                    // agree the dataset is already there and only the display has to follow.
                    if (Ds().RecNo() == current.row() + 1) return RowChanged();
                    // Another contractor taken while one is edited: the edit is stored
                    // first and what waits in the working copy is posted. Under a search
                    // either shows the rows anew, so the list goes to the contractor
                    // taken by its symbol (the first column) and marks it.
                    const std::string taken = S(model_->index(current.row(), 0).data().toString());
                    // The grid's mark has already moved by now, but the dataset has not. When the
                    // edit cannot be ended the dataset stays put, and SyncGrid is called to bring
                    // the list back in line with it.
                    if (!edit_.BeforeMove()) {
                        SyncGrid();
                        return;
                    }
                    if (Ds().State() != DataSetState::Browse) Ds().Post();
                    FocusSymbol(taken);
                });
        connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] { UpdateNavigator(); });
    }
    connect(cxGrid, &QTableView::doubleClicked, this, [this] {
        // A double click that belongs to the navigator must not open or pick a contractor.
        if (navigatorClicked_) return;
        // ListCaller 1 means the window was opened to pick a contractor, so a double click takes
        // the row; otherwise it opens the row for editing.
        if (c_.ListCaller == 1) WczytajClick();
        else EdytujBtnClick();
    });
    connect(WczytajBtn, &QPushButton::clicked, this, &TFirmyORAH::WczytajClick);
    connect(NowyBtn, &QPushButton::clicked, this, &TFirmyORAH::NowyClick);
    connect(EdytujBtn, &QPushButton::clicked, this, &TFirmyORAH::EdytujBtnClick);
    connect(KasujBtn, &QPushButton::clicked, this, &TFirmyORAH::KasujClick);
    connect(ZamknijBtn, &QPushButton::clicked, this, &TFirmyORAH::ZamknijClick);
    connect(help, &QPushButton::clicked, this, &TFirmyORAH::HelpClick);
    // Uses clicked and not toggled: clicked comes only from the user, so the setChecked calls here
    // and in FormShow do not run this handler again.
    connect(cbPokazDane, &QCheckBox::clicked, this, [this](bool on) {
        checkTouched_ = true;
        if (on) {
            EdytujBtnClick();
            // No contractor to show (the list shows none): the box stays clear.
            if (!editing_) cbPokazDane->setChecked(false);
        } else {
            // Clearing the box while a contractor is edited leaves the edit through
            // EndEditingWithoutSave, unlike closing the window, where done stores it.
            if (editing_) EndEditingWithoutSave();
            Panel->setVisible(false);
            cxGrid->setFocus();
        }
    });
    cxGrid->installEventFilter(this);
    edtSzukaj->installEventFilter(this);
}


// --- Showing and closing ---------------------------------------------------------------

void TFirmyORAH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time the window appears again, so the flag keeps FormShow to the
    // first time. A repeat would move the list and could start a new contractor once more.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFirmyORAH::FormShow() {
    // The contractor last left in the register comes first; the document's contractor is used only
    // when there is none.
    if (c_.CurrentContractorSymbol.empty()) c_.CurrentContractorSymbol = c_.DocumentContractorSymbol;
    if (h_.contractors && Ds().Active()) {
        // The order is set before the contractor is looked for, so the list is placed in its final
        // order.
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
    // The two labels may be missing, hence the tests; the account numbers come from the context
    // and can differ each time the window is opened.
    if (LabOdbiorca) LabOdbiorca->setText(Q("Odbiorca " + c_.ReceivablesAccount));
    if (LabDostawca) LabDostawca->setText(Q("Dostawca " + c_.PayablesAccount));
    UpdateNavigator();
    RowChanged();
    // The keyboard starts in the list, where Insert, Enter and Delete act.
    cxGrid->setFocus();
    // Comes last, when the dataset, the captions and the focus are settled, so the setFocus above
    // cannot take the keyboard away from the new record.
    if (!c_.ContractorSearchText.empty() && c_.ListCaller == 1) StartNew(c_.ContractorSearchText);
}

void TFirmyORAH::done(int r) {
    // The closing work is done once: with closing_ set, a further call goes straight to
    // QDialog::done.
    if (!closing_) {
        // A contractor still edited is saved as "Zamknij Kontrahentów" saves it.
        if (editing_ && h_.contractors && Ds().Active()) StoreEditing(false);
        closing_ = true;
        PhraseGrid->setVisible(false);
        if (h_.contractors && Ds().Active()) {
            // The order matters. Waiting changes are posted first, then the symbol of the focused
            // row is noted, and only then is the search cleared, since showing all rows again may
            // move the current one. FormShow returns to the noted symbol at the next opening.
            PostPending();
            c_.CurrentContractorSymbol = FocusedSymbol();
            ClearContractorSearch(Ds());
        }
    }
    QDialog::done(r);
}


// --- Keys ---------------------------------------------------------------------------------------

bool TFirmyORAH::MoveByKey(QWidget* from, int key, Qt::KeyboardModifiers mods) {
    // The street and the account combos: Enter and Down to the next field, Up to
    // the previous one, Alt+Up or Alt+Down open the list.
    const bool alt = mods & Qt::AltModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Each line names a combo with the field above and the field below it. A combo the profile did
    // not build is null and is skipped, and the key may come from the combo or from its inner line
    // edit.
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
            // A neighbour that is missing or hidden is passed over by following the tab order
            // instead.
            if (below && below->isVisible()) below->setFocus(Qt::TabFocusReason);
            else focusNextChild();
            return true;
        }
        // The key is taken even when there is nowhere to go, because a combo left with a plain Up
        // would change its chosen item.
        if (key == Qt::Key_Up) {
            if (above && above->isVisible()) above->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(from);
    if (!edit) return false;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::AltModifier)) {
        // Enter walks through the panel in tab order, and on the bank account, its last step, it
        // saves the contractor.
        if (edit == edtRachunek) {
            ZapiszBtnClick();
            return true;
        }
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Down) {
        // Down skips from the NIP straight to the short name, while Enter in the same field
        // follows the tab order.
        if (edit == edtNip) edtNazwaSkr->setFocus();
        else focusNextChild();
        return true;
    }
    if (key == Qt::Key_Up) {
        // Up follows this table and not the tab order. Either side may be null where the profile
        // leaves a field out, and such a pair is skipped; an edit with no usable pair keeps the
        // key for itself.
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
            // The keypad flag is left out of the mask on purpose, so Delete on the keypad counts
            // as a plain Delete.
            const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: WczytajClick(); return true;
            case Qt::Key_Insert: NowyClick(); return true;
            case Qt::Key_Plus:
                // Only the keypad's plus starts a new contractor; the one on the main keys goes on
                // to the table.
                if (k->modifiers() & Qt::KeypadModifier) {
                    NowyClick();
                    return true;
                }
                break;
            case Qt::Key_Delete:
                // With Shift, Ctrl or Alt nothing is deleted, but the key is still used up.
                if (!mods) KasujClick();
                return true;
            case Qt::Key_F1: HelpClick(); return true;
            default: break;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == edtSzukaj) {
        // True comes back for Enter and Escape alone; everything else still reaches the edit, so
        // typing works as usual.
        if (RouteSearchEditEvent(edtSzukaj, event,
                                 {[this] { edtSzukajEnter(); }, [this] { edtSzukajExit(); },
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
            // Escape leaves the phrase list without choosing and goes back to the field it serves.
            // It is used up here, as otherwise it would reach the dialog and close it.
            PhraseGrid->setVisible(false);
            edtDopisek->setFocus();
            return true;
        }
    }
    // Handled ahead of MoveByKey, because the meaning of the keys here depends on whether the
    // phrase list is open.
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
            // With the phrase list open both arrows step into it. With it closed, Down goes to the
            // contact and Up to the supplier account, if the panel has one.
            if (PhraseGrid->isVisible()) PhraseGrid->setFocus();
            else if (k->key() == Qt::Key_Down) edtKontakt->setFocus();
            else if (cbDostawca) cbDostawca->setFocus();
            return true;
        }
    }
    // The exit rules run beside the event, which is not used up: the field still gets its own
    // focus-out and repaints as usual.
    if (t == QEvent::FocusOut) {
        if (watched == edtNip) edtNipExit();
        else if (watched == edtKodDE) edtKodDEExit();
        else if (watched == edtIdentyfik) edtIdentyfikExit();
        else if (watched == edtKod) edtKodExit();
        // An editable combo keeps the focus itself (its line edit only paints
        // it), so its exit is the combo's own focus-out; the focus going to the
        // combo's list is no exit.
        else if (auto* combo = qobject_cast<QComboBox*>(watched); combo && ComboExit(combo, event)) {
            if (combo == cbPoczta) cbPocztaExit();
            else if (combo == cbOdbiorca) cbOdbiorcaExit();
            else if (combo == cbDostawca) cbDostawcaExit();
        }
    }
    if (t == QEvent::FocusIn) {
        // An empty full name is filled from the short one on entry, but only during an edit.
        // setText changes just what is shown, so the same text is also handed to WriteField.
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
        // Insert or Delete in an account combo clears its account.
        if (k->key() == Qt::Key_Insert || k->key() == Qt::Key_Delete) {
            // The key is taken whole: Delete here clears the account and not one character, also
            // when it comes from the combo's inner line edit.
            for (QComboBox* combo : {cbOdbiorca, cbDostawca})
                if (combo && (watched == combo || watched == combo->lineEdit())) {
                    ClearAccount(combo == cbOdbiorca);
                    return true;
                }
        }
        // Gets only the keys that no branch above has used, so the special cases of the grid, the
        // search edit and the phrases come first.
        if (MoveByKey(qobject_cast<QWidget*>(watched), k->key(), k->modifiers())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool RouteSearchEditEvent(QObject* edit, QEvent* event, const SearchEditHandlers& h) {
    const QEvent::Type t = event->type();
    // Asked of every event, so that the keyboard's comings and goings are
    // watched before the edit first loses it.
    const bool entered = qz::ui::IsFieldEntry(edit, event);
    if (t == QEvent::FocusIn) {
        // A focus-in that is no real entry, as IsFieldEntry judges it, does not run the enter
        // handler. Focus-out has no such test, so exit can run more often than enter and has to
        // allow for that.
        if (entered) h.enter();
    } else if (t == QEvent::FocusOut) {
        h.exit();
    } else if (t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            h.accept();
            // Enter and Escape are used up so that they do not travel on to the dialog, where
            // Escape would close the window.
            return true;
        }
        if (key == Qt::Key_Escape) {
            h.escape();
            return true;
        }
    } else if (t == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Runs on release, when the edit already holds the typed character. Enter and Escape are
        // left out because their press has already run accept or escape, and a keyUp after it
        // would act on the search again.
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) h.keyUp();
    }
    return false;
}


}  // namespace qz::shared
