/*
 * Fills in missing VAT rates for a year and edits two lists, journals and description words, each
 * through a rule class over an open table with a Qt page on top. The table's cursor is the state
 * they share: the rules act on the row it stands on, and the grid selection steers it. When the
 * selection moves, the page stores the typed text in the old row, then moves the cursor, then
 * loads the editor. Buttons that change data call a rule and then Reload, which rebuilds the grid
 * from the table.
 */
#include "shared/JournalPages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/Application.h"
#include "platform/ui/MessagePort.h"

namespace qz::shared {

using qz::db::Value;
using qz::ui::MessageKind;

namespace {

void Warn(const std::string& text) { qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", text); }
bool Ask(const std::string& text) { return qz::ui::Messages().Show(MessageKind::WarningYesNo, "Uwaga !", text); }

// Goes through QString so that letters outside ASCII are raised too, such as "ł" to "Ł".
std::string Upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

QString Q(const char* s) { return QString::fromUtf8(s); }

QTableWidget* MakeGrid(const QStringList& headers, QWidget* parent) {
    auto* g = new QTableWidget(0, headers.size(), parent);
    g->setHorizontalHeaderLabels(headers);
    // Cells are never edited in place; text reaches the table through the line edit and the rule
    // class's Save. A single selected row matches the table's single cursor.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Fills the grid with the table's rows in its current order and selects the
// table's current row.
void FillGrid(QTableWidget* grid, qz::db::Table& t, const std::vector<std::string>& fields) {
    if (!t.Active()) return;
    const std::int64_t current = t.RowId();
    // Clearing and selecting would otherwise fire currentCellChanged, whose handler saves the
    // editor's text and moves the table's cursor in the middle of the fill.
    QSignalBlocker block(grid);
    grid->setRowCount(0);
    int select = -1;
    int r = 0;
    t.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
        grid->insertRow(r);
        for (std::size_t c = 0; c < fields.size(); ++c) {
            // A field the table lacks gives an empty cell instead of an index outside the row.
            const int f = t.FieldIndex(fields[c]);
            auto* item = new QTableWidgetItem(QString::fromStdString(f < 0 ? "" : row[f].AsString()));
            // The row id ties a grid line to its record. FollowGrid and StoreBeforeMove read it
            // from column 0, so that column must carry it.
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
            grid->setItem(r, static_cast<int>(c), item);
        }
        if (id == current) select = r;
        ++r;
    });
    // With no match for the current row the first line is selected; with no rows at all nothing
    // is.
    if (select < 0 && r > 0) select = 0;
    if (select >= 0) grid->selectRow(select);
}

// What the editor holds for the row the table stands on goes into that row by
// the page's own save before the list moves to another row, and the row's cell
// shows it; a refused save is said. Nothing is written when the editor shows the
// row as stored or takes no typing.
void StoreBeforeMove(qz::db::Table& t, QTableWidget* grid, QLineEdit* editor, const char* field, int column,
                     const std::function<void(const std::string&)>& save) {
    if (!t.Active() || t.IsEmpty() || editor->isReadOnly() || !editor->isEnabled()) return;
    const std::string typed = editor->text().toStdString();
    // Save stores capitals, so the typed text is compared in capitals: "kasa" over a stored "KASA"
    // is no change.
    if (Upper(typed) == t.FieldByName(field).AsString()) return;
    // Kept because a save can change the field the table is ordered by, after which the cursor is
    // put back by id.
    const std::int64_t id = t.RowId();
    try {
        save(typed);
    } catch (const std::exception& e) {
        // The caller goes on after a refusal, so the selection still moves and the typed text
        // gives way to the next row's.
        qz::ui::ReportUncaughtError(e);
        return;
    }
    if (!t.GotoRowId(id)) return;
    // The line is searched by id, not taken from the grid's current row, which is already the new
    // one when this runs from currentCellChanged. Only the cell's text changes; the line keeps its
    // place until the next Reload.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (auto* item = grid->item(r, 0); item && item->data(Qt::UserRole).toLongLong() == id)
            if (auto* cell = grid->item(r, column)) cell->setText(QString::fromStdString(t.FieldByName(field).AsString()));
}

void FollowGrid(QTableWidget* grid, qz::db::Table& t) {
    if (!t.Active()) return;
    const int r = grid->currentRow();
    // The current row is -1 when nothing is selected; the table's cursor then stays where it is.
    if (r < 0 || !grid->item(r, 0)) return;
    t.GotoRowId(grid->item(r, 0)->data(Qt::UserRole).toLongLong());
}

}  // namespace

// --- Rates ------------------------------------------------------------------------------

VatRates RepairZeroRates(VatRates r, int year) {
    // Pointers into the by-value copy let the loops fill the rates by position, so this order must
    // match both fill lists.
    double* rates[] = {&r.basic, &r.reduced, &r.extra1, &r.extra2};
    if (year <= 2010) {
        // For 2009, rates 22, 0, 0, 3 become 22, 7, 6, 3; for 2008 the third becomes 5.
        const double fill[] = {22, 7, year <= 2008 ? 5.0 : 6.0, 3};
        for (int i = 0; i < 4; ++i)
            if (*rates[i] == 0) *rates[i] = fill[i];
    } else {
        const double fill[] = {23, 8, 7, 5};
        for (int i = 0; i < 4; ++i)
            if (*rates[i] == 0) {
                *rates[i] = fill[i];
                // Stops after one repair: for 2012, rates 23, 0, 0, 5 become 23, 8, 0, 5, and only
                // another call turns the remaining 0 into 7.
                break;
            }
    }
    return r;
}

void RepairZeroRatesOfRow(qz::db::Table& p, int year) {
    // Same order as the members of VatRates, which the braces below fill by position.
    const char* names[] = {"STVAT22", "STVAT07", "STVAT05", "STVAT03"};
    VatRates r{p.FieldByName(names[0]).AsDouble(), p.FieldByName(names[1]).AsDouble(),
               p.FieldByName(names[2]).AsDouble(), p.FieldByName(names[3]).AsDouble()};
    r = RepairZeroRates(r, year);
    const double values[] = {r.basic, r.reduced, r.extra1, r.extra2};
    for (int i = 0; i < 4; ++i) p.SetField(names[i], Value(values[i]));
    p.SetField("STVAT00", Value(0.0));
    p.SetField("STVATZW", Value(0.0));
}

// --- Journals ---------------------------------------------------------------------------

JournalList::JournalList(qz::db::Table& table, JournalProfile profile) : t_(table), profile_(std::move(profile)) {}

int JournalList::CurrentNumber() const {
    // -1 keeps an empty table apart from journal 0, which is a real number with rules of its own.
    if (t_.IsEmpty()) return -1;
    return static_cast<int>(t_.FieldByName("Numer").AsInt());
}

int JournalList::Add() {
    int n = 0;
    // The search for a free number moves the cursor, so the row is remembered and restored before
    // the append. With journals 0, 1 and 3 in the table the loop stops at 2, filling the gap.
    const std::int64_t here = t_.RowId();
    while (t_.FindKey({Value(n)})) ++n;
    if (here) t_.GotoRowId(here);
    t_.Append();
    t_.SetField("Numer", Value(n));
    t_.SetField("Nazwadz", Value(std::string()));
    t_.Post();
    return n;
}

bool JournalList::Delete() {
    if (t_.IsEmpty()) return false;
    const int n = CurrentNumber();
    // Checked before the lookup in documents and the question, so the default journal is refused
    // whether or not anything uses it.
    if (n <= 0) {
        Warn("Nie można kasować domyślnego zapisu.\r");
        return false;
    }
    // Without a usedBy function no journal counts as used, and only the question stands before the
    // delete.
    const std::string document = profile_.usedBy ? profile_.usedBy(n) : std::string();
    if (!document.empty()) {
        Warn("Nie można kasować wybranego dziennika.\r\rIstnieje zapis tego dziennika w dowodzie : " + document +
             "\rOdksięguj i zmień numer dziennika w tym dowodzie i wówczas można\r"
             "kasować pozycję dziennika o ile nie występuje w innych dowodach.");
        return false;
    }
    if (!Ask("Kasowanie pozycji w zbiorze.\r\rOpis dziennika : " + t_.FieldByName("Nazwadz").AsString() +
             "\rNumer : " + std::to_string(n))) {
        // After a "no", an edit still open on the row is dropped, so the table is back in browse
        // state.
        if (t_.GetState() != qz::db::Table::State::Browse) t_.Cancel();
        return false;
    }
    t_.Delete();
    return true;
}

bool JournalList::MayEdit() {
    // An empty table gives -1 here, so it passes this test without a message and is refused by the
    // return below.
    if (CurrentNumber() == 0) {
        Warn("Nie można zmieniać domyślnego zapisu.\r");
        return false;
    }
    return !t_.IsEmpty();
}

void JournalList::Save(const std::string& name) {
    if (t_.IsEmpty() || CurrentNumber() == 0) return;  // journal 0 keeps its name
    t_.Edit();
    // Raised here as well as in the editor, so a caller other than the page stores the same form.
    t_.SetField("Nazwadz", Value(Upper(name)));
    t_.Post();
}

// --- Words ------------------------------------------------------------------------------

void WordList::Add() {
    t_.Append();
    t_.SetField("DOPISZ", Value(std::string()));
    try {
        t_.Post();
    } catch (...) {
        // A refused Post leaves the new row pending; Cancel discards it before the error goes on,
        // so the next action doesn't start inside a half-made insert.
        t_.Cancel();
        throw;
    }
}

bool WordList::Delete() {
    // Covers the empty table as well as the last remaining word.
    if (t_.RecordCount() < 2) {
        Warn("Nie można kasować zapisu.");
        return false;
    }
    if (!Ask("Kasowanie pozycji w zbiorze.\r\rOpis : " + t_.FieldByName("DOPISZ").AsString())) {
        if (t_.GetState() != qz::db::Table::State::Browse) t_.Cancel();
        return false;
    }
    t_.Delete();
    return true;
}

void WordList::Save(const std::string& word) {
    if (t_.IsEmpty()) return;
    t_.Edit();
    t_.SetField("DOPISZ", Value(Upper(word)));
    try {
        t_.Post();
    } catch (...) {
        // Drops the refused change, for example a word that is already in the list, so the row
        // keeps its stored text while the caller reports the error.
        t_.Cancel();
        throw;
    }
}

// --- Pages ------------------------------------------------------------------------------

namespace {

QPushButton* Button(const char* name, const char* text, QWidget* parent, QLayout* layout) {
    auto* b = new QPushButton(Q(text), parent);
    b->setObjectName(name);
    // In a dialog, an auto-default button would be pressed by Enter, which here belongs to the
    // grid and the line edit.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

// Grid keys shared by both pages: Enter edits, Insert or keypad "+" adds, Delete
// (no modifier) deletes and never reaches the grid, F1 opens the help.
bool GridKey(QKeyEvent* k, const std::function<void()>& edit, const std::function<void()>& add,
             const std::function<void()>& del, const std::function<void()>& help) {
    // Returning true tells the event filter that the key is used up, so the grid never sees it;
    // other keys go on to the grid.
    const int key = k->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        edit();
        return true;
    }
    // Only the keypad's plus adds; the plus of the main keyboard is left to the grid.
    if (key == Qt::Key_Insert || (key == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier))) {
        add();
        return true;
    }
    if (key == Qt::Key_Delete) {
        // With Shift, Alt or Ctrl held the key is swallowed without deleting.
        if ((k->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) == 0) del();
        return true;
    }
    if (key == Qt::Key_F1) {
        // The help function may be empty; F1 is used up either way.
        if (help) help();
        return true;
    }
    return false;
}

}  // namespace

// The profile is copied into list_ before it is moved into profile_. Members are initialised in
// the order the class declares them, so list_ must stay declared first, or it would copy a profile
// already moved from.
JournalPage::JournalPage(qz::db::Table& table, JournalProfile profile, QWidget* parent)
    : QWidget(parent), list_(table, profile), profile_(std::move(profile)) {
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(Q("Dzienniki księgowe"), this);
    outer->addWidget(group);
    auto* v = new QVBoxLayout(group);
    gvDzienniki = MakeGrid({Q("Numer"), Q("Nazwa dziennika")}, group);
    gvDzienniki->setObjectName("gvDzienniki");
    v->addWidget(gvDzienniki, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Q("Nr dziennika"), group));
    numberEdit = new QLineEdit(group);
    numberEdit->setReadOnly(true);
    numberEdit->setMaximumWidth(60);
    row->addWidget(numberEdit);
    row->addWidget(new QLabel(Q("Opis dziennika - dotyczy wydruku wybranego dziennika"), group));
    v->addLayout(row);
    cxDBNazwadz = new QLineEdit(group);
    cxDBNazwadz->setObjectName("cxDBNazwadz");
    cxDBNazwadz->setMaxLength(40);
    cxDBNazwadz->setProperty("qzOwnKeys", true);  // Enter saves the name
    v->addWidget(cxDBNazwadz);
    auto* buttons = new QHBoxLayout;
    DodajPozDz = Button("DodajPozDz", "Dodaj", group, buttons);
    BtnEdytujDz = Button("BtnEdytujDz", "Edytuj", group, buttons);
    KasujPozDz = Button("KasujPozDz", "Usuń", group, buttons);
    BtnZapiszDz = Button("BtnZapiszDz", "Zapisz", group, buttons);
    v->addLayout(buttons);

    connect(DodajPozDz, &QPushButton::clicked, this, &JournalPage::DodajPozDzClick);
    connect(KasujPozDz, &QPushButton::clicked, this, &JournalPage::KasujPozDzClick);
    connect(BtnEdytujDz, &QPushButton::clicked, this, &JournalPage::BtnEdytujDzClick);
    connect(BtnZapiszDz, &QPushButton::clicked, this, &JournalPage::BtnZapiszDzClick);
    connect(cxDBNazwadz, &QLineEdit::returnPressed, this, &JournalPage::BtnZapiszDzClick);
    connect(cxDBNazwadz, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText puts the cursor at the end, so the position is saved and restored to allow
        // typing in the middle of a name. setText doesn't emit textEdited, so the handler doesn't
        // call itself.
        const int pos = cxDBNazwadz->cursorPosition();
        cxDBNazwadz->setText(t.toUpper());
        cxDBNazwadz->setCursorPosition(pos);
    });
    connect(gvDzienniki, &QTableWidget::currentCellChanged, this, [this] {
        // When the signal arrives the grid is on the new line but the table still stands on the
        // old row. The save must therefore come before FollowGrid, and ShowCurrent last, since it
        // overwrites the editor.
        StoreBeforeMove(list_.Table(), gvDzienniki, cxDBNazwadz, "Nazwadz", 1,
                        [this](const std::string& name) { list_.Save(name); });
        FollowGrid(gvDzienniki, list_.Table());
        ShowCurrent();
    });
    connect(gvDzienniki, &QTableWidget::cellDoubleClicked, this, &JournalPage::BtnEdytujDzClick);
    gvDzienniki->installEventFilter(this);
    cxDBNazwadz->installEventFilter(this);
    // The fill selects the row the cursor stands on, so going to the first row beforehand opens
    // the page at the top.
    list_.Table().First();
    Reload();
}

void JournalPage::Reload() {
    FillGrid(gvDzienniki, list_.Table(), {"Numer", "Nazwadz"});
    // Needed because the fill blocks the grid's signals, so the selection handler doesn't refresh
    // the editor.
    ShowCurrent();
}

void JournalPage::ShowCurrent() {
    auto& t = list_.Table();
    // With no row to show, both edits are blank and the name is read-only, which also makes
    // StoreBeforeMove do nothing.
    const bool any = t.Active() && !t.IsEmpty();
    numberEdit->setText(any ? QString::number(list_.CurrentNumber()) : QString());
    cxDBNazwadz->setText(any ? QString::fromStdString(t.FieldByName("Nazwadz").AsString()) : QString());
    // Journal 0 keeps its name: nothing typed reaches it.
    cxDBNazwadz->setReadOnly(!any || list_.CurrentNumber() == 0);
}

// A table error in a button's work goes to the standard error box.
template <typename F>
void Guarded(F f) {
    // Qt doesn't support exceptions leaving a slot, so they are caught here and the slot goes on
    // to its reload and focus. Types not derived from std::exception pass through.
    try {
        f();
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
}

void JournalPage::DodajPozDzClick() {
    // Add moves the cursor to a new row and Reload refills the editor, so a name typed but not
    // saved is stored first.
    StoreBeforeMove(list_.Table(), gvDzienniki, cxDBNazwadz, "Nazwadz", 1,
                    [this](const std::string& name) { list_.Save(name); });
    Guarded([this] { list_.Add(); });
    Reload();
    cxDBNazwadz->setFocus();
}

void JournalPage::KasujPozDzClick() {
    // Unsaved typing isn't stored first: Reload replaces it with the current row's name, also when
    // the delete is refused or declined.
    Guarded([this] { list_.Delete(); });
    Reload();
    gvDzienniki->setFocus();
}

void JournalPage::BtnEdytujDzClick() {
    // MayEdit shows the message for journal 0 itself; there and on an empty table the focus goes
    // back to the grid.
    if (list_.MayEdit()) cxDBNazwadz->setFocus();
    else gvDzienniki->setFocus();
}

void JournalPage::BtnZapiszDzClick() {
    // Reached from the button and from Enter in the edit. The focus then returns to the grid,
    // where the arrow keys move on to another journal.
    Guarded([this] { list_.Save(cxDBNazwadz->text().toStdString()); });
    Reload();
    gvDzienniki->setFocus();
}

bool JournalPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gvDzienniki && event->type() == QEvent::KeyPress) {
        // The result decides whether the grid gets the key, so Enter and Delete act on the journal
        // instead of the cell.
        return GridKey(
            static_cast<QKeyEvent*>(event), [this] { BtnEdytujDzClick(); }, [this] { DodajPozDzClick(); },
            [this] { KasujPozDzClick(); }, profile_.openHelp);
    }
    return QWidget::eventFilter(watched, event);
}

WordPage::WordPage(qz::db::Table& table, std::function<void()> openHelp, QWidget* parent)
    : QWidget(parent), list_(table), openHelp_(std::move(openHelp)) {
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(Q("Podpowiedzi - szybkie pisanie"), this);
    outer->addWidget(group);
    auto* v = new QVBoxLayout(group);
    gvOpisy = MakeGrid({Q("Dopisz")}, group);
    gvOpisy->setObjectName("gvOpisy");
    v->addWidget(gvOpisy, 1);
    v->addWidget(new QLabel(Q(" Opis "), group));
    cxDBSlowoOpis = new QLineEdit(group);
    cxDBSlowoOpis->setObjectName("cxDBSlowoOpis");
    cxDBSlowoOpis->setMaxLength(40);
    cxDBSlowoOpis->setProperty("qzOwnKeys", true);  // Enter saves the word
    v->addWidget(cxDBSlowoOpis);
    auto* buttons = new QHBoxLayout;
    DodajPozOpisBut = Button("DodajPozOpisBut", "Dodaj", group, buttons);
    BtnEdytujOpis = Button("BtnEdytujOpis", "Edytuj", group, buttons);
    KasujPozOpis = Button("KasujPozOpis", "Usuń", group, buttons);
    BtnZapiszOpis = Button("BtnZapiszOpis", "Zapisz", group, buttons);
    v->addLayout(buttons);

    connect(DodajPozOpisBut, &QPushButton::clicked, this, &WordPage::DodajPozOpisButClick);
    connect(KasujPozOpis, &QPushButton::clicked, this, &WordPage::KasujPozOpisClick);
    connect(BtnEdytujOpis, &QPushButton::clicked, this, &WordPage::BtnEdytujOpisClick);
    connect(BtnZapiszOpis, &QPushButton::clicked, this, &WordPage::BtnZapiszOpisClick);
    connect(cxDBSlowoOpis, &QLineEdit::returnPressed, this, &WordPage::BtnZapiszOpisClick);
    connect(cxDBSlowoOpis, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = cxDBSlowoOpis->cursorPosition();
        cxDBSlowoOpis->setText(t.toUpper());
        cxDBSlowoOpis->setCursorPosition(pos);
    });
    connect(gvOpisy, &QTableWidget::currentCellChanged, this, [this] {
        // Same order as on the journal page: save to the old row, move the cursor, load the
        // editor. The word is the only column, hence 0.
        StoreBeforeMove(list_.Table(), gvOpisy, cxDBSlowoOpis, "DOPISZ", 0,
                        [this](const std::string& word) { list_.Save(word); });
        FollowGrid(gvOpisy, list_.Table());
        ShowCurrent();
    });
    connect(gvOpisy, &QTableWidget::cellDoubleClicked, this, &WordPage::BtnEdytujOpisClick);
    gvOpisy->installEventFilter(this);
    list_.Table().First();
    Reload();
}

void WordPage::Reload() {
    FillGrid(gvOpisy, list_.Table(), {"DOPISZ"});
    ShowCurrent();
}

void WordPage::ShowCurrent() {
    auto& t = list_.Table();
    // Setting the text from code doesn't emit textEdited, so showing a stored word never changes
    // its case.
    cxDBSlowoOpis->setText(!t.Active() || t.IsEmpty() ? QString() : QString::fromStdString(t.FieldByName("DOPISZ").AsString()));
}

void WordPage::DodajPozOpisButClick() {
    // Also frees the empty word: if one was just added and "KASA" typed over it without saving, it
    // is stored as "KASA" first, so the next empty word doesn't clash with it.
    StoreBeforeMove(list_.Table(), gvOpisy, cxDBSlowoOpis, "DOPISZ", 0,
                    [this](const std::string& word) { list_.Save(word); });
    try {
        list_.Add();
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);  // a second empty word: refused by the table's key
    }
    // Runs after a refusal too, so the grid and the editor show what the table really holds.
    Reload();
    cxDBSlowoOpis->setEnabled(true);
    cxDBSlowoOpis->setFocus();
}

void WordPage::KasujPozOpisClick() {
    Guarded([this] { list_.Delete(); });
    Reload();
    gvOpisy->setFocus();
}

// Words have no protected entry like journal 0, so there is nothing to ask before editing.
void WordPage::BtnEdytujOpisClick() { cxDBSlowoOpis->setFocus(); }

void WordPage::BtnZapiszOpisClick() {
    try {
        list_.Save(cxDBSlowoOpis->text().toStdString());
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
    // After a refused duplicate this puts the stored word back into the editor in place of the
    // typed one.
    Reload();
    gvOpisy->setFocus();
}

bool WordPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == gvOpisy && event->type() == QEvent::KeyPress) {
        // The help function is passed on as it is, since GridKey copes with an empty one.
        return GridKey(
            static_cast<QKeyEvent*>(event), [this] { BtnEdytujOpisClick(); }, [this] { DodajPozOpisButClick(); },
            [this] { KasujPozOpisClick(); }, openHelp_);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qz::shared
