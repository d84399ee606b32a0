/*
 * Shows the list of warehouses beside an address page and lets the loaded one be edited, stored
 * and handed back to the shared context. The free functions read and write the list table as maps
 * from column name to text; the dialog keeps such a copy in rows_ and moves it into and out of the
 * edits. Popup fixes PreviousCompanySymbol as the loaded warehouse, and saves go to that row
 * whatever row is focused. Editing opens through StartEditing; a save first leaves the focused
 * field, then stores the postcode's place, then the warehouse row, and a refusal at one step stops
 * the later ones. Closing stores an open edit and then refreshes the context from the table.
 */
#include "warehouse/MagBackstage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "shared/ContractorRegister.h"
#include "shared/GusLookup.h"
#include "shared/TQzGUSO.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagStartup.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// A column the map lacks reads as an empty text, so callers treat an absent and an empty value
// alike.
std::string Get(const CompanyRow& row, const std::string& f) {
    const auto it = row.find(f);
    return it == row.end() ? std::string() : it->second;
}
// Cuts spaces only, not tabs. For "  ab " the first kept position is 2 and the last is 3, so
// substr(2, 2) gives "ab"; a text of spaces alone gives an empty one.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}
std::string ListFolder() { return qz::os::JoinPath(Mag().MagRootFolder, Mag().SystemFolderName); }
// The postcode's place on the page: fields of the postcode table, not of the list.
bool IsPlaceField(const std::string& f) { return f == "POCZTA" || f == "POWIAT" || f == "WOJEW"; }
// The code and the name of the office a row of the tax-office box's list stands for.
constexpr int kOfficeCode = Qt::UserRole;
constexpr int kOfficeName = Qt::UserRole + 1;
}  // namespace

// Adding and removing a warehouse both take this place, so they work on the same list table that
// ReadWarehouseList and SaveWarehouseRow open.
qz::core::CompanyListPlace WarehouseListPlace() {
    qz::core::CompanyListPlace p;
    p.rootFolder = Mag().MagRootFolder;
    p.systemFolderName = Mag().SystemFolderName;
    p.listFile = files::CompanyList;
    p.starter = {{"NIP", "000-000-00-00"}, {"KOD", "34-500"},  {"MIASTO", "ZAKOPANE"}, {"GMINA", "ZAKOPANE"},
                 {"VATOWIEC", "0"},        {"FAKTDOM", "0"},   {"POKAZMEMO", "0"}};
    return p;
}

// Copies the whole table, each column as text under its own name, so a row can go back to
// SaveWarehouseRow without losing columns the page does not show. A list table that does not exist
// gives an empty list, not an error.
std::vector<CompanyRow> ReadWarehouseList() {
    std::vector<CompanyRow> rows;
    if (!qz::db::Table::Exists(ListFolder(), files::CompanyList)) return rows;
    qz::db::Table t;
    t.Open(ListFolder(), files::CompanyList);
    for (t.First(); !t.Eof(); t.Next()) {
        CompanyRow r;
        for (const auto& f : t.Fields()) r[f.name] = t.FieldByName(f.name).AsString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// An unknown symbol gives an empty map; CloseWarehouseBackstage tests for that before it copies
// anything into the context.
CompanyRow ReadWarehouse(const std::string& symbol) {
    for (auto& r : ReadWarehouseList())
        if (Get(r, "FOLDER") == symbol) return r;
    return {};
}

// Completes the caller's row in place and then writes it, so the caller's map holds the filled
// defaults afterwards. A NIP of nothing but spaces is refused before the table is opened, and
// false then means nothing was written.
bool SaveWarehouseRow(CompanyRow& row) {
    WarehouseContext& c = Mag();
    if (Trim(Get(row, "NIP")).empty()) {
        qz::core::ShowWarning("UWAGA !", "Pole nie może byc puste.   ");
        return false;
    }
    row["NIP"] = Trim(row["NIP"]);
    row["VATOWIEC"] = "0";
    // A row without a postcode gets a default code and town together, so a town typed without a
    // code is replaced here too.
    if (Get(row, "KOD").empty()) {
        row["KOD"] = "00-000";
        row["MIASTO"] = "DOMYŚLNE MIASTO";
    }
    if (Get(row, "NAZWASKR").empty()) row["NAZWASKR"] = c.CurrentCompanySymbol;
    // The key is forced to the loaded warehouse, whatever FOLDER the row came with; a row built
    // from another list entry would overwrite the loaded one. The current symbol serves only when
    // no previous one is set.
    row["FOLDER"] = c.PreviousCompanySymbol.empty() ? c.CurrentCompanySymbol : c.PreviousCompanySymbol;
    c.YearFolderSuffix = ".MRQ";
    qz::db::Table t;
    t.Open(ListFolder(), files::CompanyList);
    // The symbol is the search key: a row found is edited, a missing one is appended, so saving
    // twice does not produce a second row.
    if (t.FindKey({Value(row["FOLDER"])})) t.Edit();
    else t.Append();
    // Names the table has no column for are passed over, so the map may carry more than the table
    // stores.
    for (const auto& [field, value] : row)
        if (t.FieldIndex(field) >= 0) t.SetField(field, value);
    t.Post();
    return true;
}

// Fills the shared context from a stored row. An empty first name is replaced by the current
// symbol, so CurrentCompanySymbol must be right before the call; CloseWarehouseBackstage sets it
// first for that reason.
void CopyWarehouseToMag(const CompanyRow& row, const std::string& postOffice) {
    WarehouseContext& c = Mag();
    c.CompanyShortName = Get(row, "NAZWASKR");
    c.CompanyNip = Get(row, "NIP");
    c.CompanyName1 = Get(row, "NAZWA1").empty() ? c.CurrentCompanySymbol : Get(row, "NAZWA1");
    c.CompanyName2 = Get(row, "NAZWA2");
    c.CompanyCity = Get(row, "MIASTO");
    c.CompanyPostcode = Get(row, "KOD");
    // The postcode field's exit compares what was typed with this key to tell a changed code from
    // an unchanged one.
    qz::core::PanelState().CompanyPostcodeKey = Get(row, "KOD");
    // A post office named like the town is left out so the name does not appear twice. With code
    // 34-500, office and town ZAKOPANE, street LIPOWA, house 5 and flat 2 the address becomes
    // "34-500  ZAKOPANE LIPOWA 5 /2": the omitted office leaves its two separators side by side,
    // and the flat follows the space after the house number.
    const std::string p = postOffice == Get(row, "MIASTO") ? std::string() : postOffice;
    c.CompanyAddress = Get(row, "KOD") + " " + p + " " + Get(row, "MIASTO") + " " + Get(row, "ULICA") + " " +
                       Get(row, "NRDOM") + " ";
    if (!Get(row, "NRLOK").empty()) c.CompanyAddress += "/" + Get(row, "NRLOK");
}

// Reads the row back from the table, not from the page, so the context receives what was really
// stored. If the row is gone, the symbol and the data path are still set and the other company
// fields keep their values.
void CloseWarehouseBackstage() {
    WarehouseContext& c = Mag();
    const CompanyRow row = ReadWarehouse(c.PreviousCompanySymbol);
    // The warehouse in use stays the one in use, whatever row was focused.
    c.CurrentCompanySymbol = c.PreviousCompanySymbol;
    c.CompanyDataPath = CompanyFolderOf(c.PreviousCompanySymbol);
    if (!row.empty()) {
        // A postcode table that cannot be read must not stop the closing: the office stays empty
        // and the address is built without it.
        std::string office;
        try {
            office = qz::core::PostOfficeOf(YearFolder(), Get(row, "KOD"));
        } catch (const std::exception&) {
        }
        CopyWarehouseToMag(row, office);
    }
}

// Runs one register lookup for a row. The place of the row's postcode is read first, the lookup
// works through the shared GUS state, and accepted values go into the row and the postcode table.
// The warehouse list itself is not written here; that waits for the user's save. False means no
// lookup was given, it failed or it was not confirmed, and the page then keeps its address values.
bool WarehouseRegisterLookup(CompanyRow& row, const std::function<bool()>& lookup) {
    WarehouseContext& c = Mag();
    const std::string yearFolder = YearFolder();
    qz::core::PostcodeRow pc;
    pc.KOD = Get(row, "KOD");
    if (!pc.KOD.empty() && qz::db::Table::Exists(yearFolder, files::Postcodes)) {
        qz::db::Table t;
        t.Open(yearFolder, files::Postcodes);
        if (t.FindKey({Value(pc.KOD)})) {
            pc.POCZTA = t.FieldByName("POCZTA").AsString();
            pc.POWIAT = t.FieldByName("POWIAT").AsString();
            pc.WOJEW = t.FieldByName("WOJEW").AsString();
        }
    }
    auto& s = qz::shared::GusState();
    s.Held = qz::core::HeldFromCompany(row, pc);
    c.LookupCaller = 0;
    c.NipDigits = qz::core::RemoveThreeChars(Get(row, "NIP"), "-", " ", "");
    s.LookupCaller = 0;
    s.NipDigits = c.NipDigits;
    // Both flags are cleared before the lookup, so a confirmation left from an earlier one cannot
    // be taken for this one.
    s.DialogConfirmed = false;
    c.DialogConfirmed = false;
    if (!lookup || !lookup()) return false;
    c.DialogConfirmed = s.DialogConfirmed;
    if (!c.DialogConfirmed) return false;
    // Registration comes before the block below, which only edits a row of the code that already
    // exists and adds none.
    if (qz::core::ApplyRegisterValues(s, row, pc)) qz::core::RegisterCompanyPostcode(yearFolder, Get(row, "KOD"));
    // The code is read from the row again, since the register may have put in another one than the
    // code looked up at the start.
    if (!Get(row, "KOD").empty() && qz::db::Table::Exists(yearFolder, files::Postcodes)) {
        qz::db::Table t;
        t.Open(yearFolder, files::Postcodes);
        if (t.FindKey({Value(Get(row, "KOD"))})) {
            t.Edit();
            t.SetField("POCZTA", pc.POCZTA);
            t.SetField("POWIAT", pc.POWIAT);
            t.SetField("WOJEW", pc.WOJEW);
            t.Post();
        }
    }
    return true;
}

// Walks a cursor of its own with the filter off, so the offices come out complete even when the
// shared dataset is filtered, and that dataset's position is not used for the walk. A dataset that
// is not open gives an empty list.
std::vector<qz::core::TaxOffice> WarehouseTaxOffices() {
    std::vector<qz::core::TaxOffice> out;
    auto& ds = AppDataModule().cdsKodyUST;
    if (!ds.Active()) return out;
    auto k = ds.CloneCursor();
    k->SetFiltered(false);
    for (k->First(); !k->Eof(); k->Next())
        out.push_back({k->FieldByName("Kodus").AsString(), k->FieldByName("Nazwaurzskarb").AsString()});
    return out;
}

// --- The view -----------------------------------------------------------------------------

namespace {
// The address page's fields in their order; the last three are the postcode's.
const std::vector<std::pair<const char*, const char*>> kFields{
    {"FOLDER", "Symbol"},   {"NIP", "NIP"},         {"REGON", "REGON"},     {"NAZWASKR", "Varoror"},
    {"NAZWA1", "Nazwa"},    {"NAZWA2", "Nazwa cd"}, {"KOD", "Kod"},         {"POCZTA", "Poczta"},
    {"MIASTO", "Miejsc."},  {"ULICA", "Ulica"},     {"NRDOM", "Dom"},       {"NRLOK", "Lokal"},
    {"GMINA", "Gmina"},     {"POWIAT", "Powiat"},   {"WOJEW", "Województwo"}, {"URZSKARVAT", "Urząd Skarbowy"}};
// The address fields walked by Enter, Down and Up, in the page's order; the
// tax-office box follows the province.
const char* const kKeyOrder[] = {"NIP",   "REGON", "NAZWASKR", "NAZWA1", "NAZWA2", "KOD",    "POCZTA",
                                 "MIASTO", "ULICA", "NRDOM",    "NRLOK",  "GMINA",  "POWIAT", "WOJEW"};
}  // namespace

// Builds the widgets, then connects the handlers, and fills the page last through
// BackstageViewPopup, which needs the labels, the list and the edits to exist.
TMagBackstage::TMagBackstage(qz::core::MainWindowPort& window, QWidget* parent)
    : QDialog(parent), window_(window) {
    setObjectName("BackstageView");
    setWindowTitle(QString::fromUtf8("OBSŁUGA Varororu"));
    // Its close stores the company data: the focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    LayGornyCaption = new QLabel;
    left->addWidget(LayGornyCaption);
    gvUzytkow = new QTableWidget(0, 2);
    gvUzytkow->setObjectName("gvUzytkow");
    gvUzytkow->setHorizontalHeaderLabels({"Symbol", "Nazwa"});
    gvUzytkow->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvUzytkow->setSelectionMode(QAbstractItemView::SingleSelection);
    gvUzytkow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gvUzytkow->verticalHeader()->hide();
    left->addWidget(gvUzytkow, 1);
    auto* lb = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* caption, const char* name, const char* hint, QHBoxLayout* l) {
        b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(name);
        b->setToolTip(QString::fromUtf8(hint));
        // Inside a dialog Qt makes push buttons auto-default, and Enter in a field would then
        // press one; here Enter must only move between fields.
        b->setAutoDefault(false);
        l->addWidget(b);
    };
    button(NowyBtnU, "&Nowy    ", "NowyBtnU", "Dodaj nową pozycję", lb);
    button(KasujBtnU, "&Usuń", "KasujBtnU", "Usuń daną pozycję", lb);
    button(ZmienBtn, "Zmień Varoror / Rok", "ZmienUzytkownika", "", lb);
    left->addLayout(lb);
    LabWersja = new QLabel(Q(Mag().ProgramTitle));
    left->addWidget(LabWersja);
    root->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* rb = new QHBoxLayout;
    button(EdytujBtn, "&Edytuj    ", "LayGlownyAdrUzCaption", "Edytuj dane adresowe firmy / Zapisz zmiany", rb);
    button(ButGUS, "&GUS", "ButGUS", "Sprawdź dane firmy z bazy GUS, MF i KRS", rb);
    button(VatStatusBtn, "MF- Sprawdź status podmiotu w VAT - NIP - czy jest podmiotem czynnym", "PopVat2", "", rb);
    right->addLayout(rb);
    LayGlownyAdrUz = new QGroupBox(QString::fromUtf8("Dane adresowe"));
    auto* g = new QGridLayout(LayGlownyAdrUz);
    int r = 0;
    for (const auto& [field, label] : kFields) {
        g->addWidget(new QLabel(QString::fromUtf8(label)), r, 0);
        auto* e = new QLineEdit;
        e->setObjectName(field);
        // The editors are keyed by column name, which lets LoadRow, RowFromEdits and the length
        // limits work by looping over the map. A new entry in kFields therefore takes part in
        // loading and saving by its name alone.
        edits[field] = e;
        if (std::string(field) == "URZSKARVAT") {
            // The office's code box holds a code; its name beside it takes the rest of
            // the row, so that the longest office name reads whole.
            UrzadSkarbN = new QComboBox;
            UrzadSkarbN->setObjectName("UrzadSkarbN");
            UrzadSkarbN->setEditable(true);
            UrzadSkarbN->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            UrzadSkarbN->setMinimumContentsLength(6);
            // The closed box may shrink to about 6 characters, while the opened list is at least
            // 50 average characters wide, because its items show code and name together.
            UrzadSkarbN->view()->setMinimumWidth(UrzadSkarbN->fontMetrics().averageCharWidth() * 50);
            auto* office = new QHBoxLayout;
            office->addWidget(UrzadSkarbN);
            office->addWidget(e, 1);
            g->addLayout(office, r, 1, 1, 2);
        } else {
            g->addWidget(e, r, 1);
        }
        ++r;
    }
    edits["FOLDER"]->setReadOnly(true);
    edits["URZSKARVAT"]->setReadOnly(true);
    // Each field takes no more than its column holds, so that what it shows is what
    // is stored: the warehouse list's columns, the postcode table's for the place.
    const qz::db::TableDef& list = WarehouseLayout(files::CompanyList);
    for (auto& [f, e] : edits)
        if (const qz::db::FieldDef* column = list.FindField(f)) e->setMaxLength(column->size);
    for (const char* f : {"POCZTA", "POWIAT", "WOJEW"}) edits[f]->setMaxLength(30);
    // Typing is turned into capitals at once. setText moves the cursor to the end, so its place is
    // put back, or typing in the middle of a word would jump. textEdited fires for user input
    // only, so the setText here does not call the handler again.
    for (auto& [f, e] : edits)
        connect(e, &QLineEdit::textEdited, e, [e](const QString& s) {
            const int pos = e->cursorPosition();
            e->setText(s.toUpper());
            e->setCursorPosition(pos);
        });
    LabPoczta = new QLabel;
    // Row 7 is the post office's row, counted from 0 in kFields (FOLDER is 0, KOD is 6); the
    // number must follow if fields are inserted before it.
    g->addWidget(LabPoczta, 7, 2);
    place_.Attach(edits["POCZTA"], edits["POWIAT"], edits["WOJEW"], LabPoczta);
    right->addWidget(LayGlownyAdrUz);
    right->addStretch();
    root->addLayout(right, 1);

    connect(NowyBtnU, &QPushButton::clicked, this, &TMagBackstage::NowyBtnUClick);
    connect(KasujBtnU, &QPushButton::clicked, this, &TMagBackstage::KasujBtnUClick);
    connect(EdytujBtn, &QPushButton::clicked, this, &TMagBackstage::LayGlownyAdrUzCaptionClick);
    connect(ButGUS, &QPushButton::clicked, this, &TMagBackstage::ButGUSClick);
    connect(ZmienBtn, &QPushButton::clicked, this, &TMagBackstage::ZmienUzytkownikaExecute);
    connect(VatStatusBtn, &QPushButton::clicked, this, [this] {
        qz::os::OpenUrl(qz::shared::VatStatusUrl);
        edits["NIP"]->setFocus();
    });
    gvUzytkow->installEventFilter(this);
    // FOLDER and URZSKARVAT are not in the key order: both are read-only and get no key handling
    // of their own.
    for (const char* f : kKeyOrder) edits[f]->installEventFilter(this);
    UrzadSkarbN->installEventFilter(this);
    connect(gvUzytkow, &QTableWidget::currentCellChanged, this, [this] { gvUzytkowFocusedRecordChanged(); });
    connect(gvUzytkow, &QTableWidget::cellDoubleClicked, this, [this] { StartEditing(false); });
    connect(edits["NIP"], &QLineEdit::editingFinished, this, [this] {
        if (editing_ && Trim(S(edits["NIP"]->text())).empty()) {
            qz::core::ShowWarning("UWAGA !", "Pole nie może byc puste.   ");
            edits["NIP"]->setText(Q(Mag().CurrentCompanySymbol));
        }
    });
    // Leaving the code after a change empties the town, as it belonged to the old code. If the key
    // is 34-500 and 00-950 is typed, the town is cleared and the new code registered; a
    // registration that fails does not hold the user in the field.
    connect(edits["KOD"], &QLineEdit::editingFinished, this, [this] {
        if (!editing_) return;
        const std::string kod = S(edits["KOD"]->text());
        if (kod != qz::core::PanelState().CompanyPostcodeKey) {
            edits["MIASTO"]->clear();
            try {
                qz::core::RegisterCompanyPostcode(YearFolder(), kod);
            } catch (const std::exception&) {
            }
        }
        // Another code shows its own place (none yet for a new one), never the old code's.
        if (kod != place_.Code()) ShowPlace(kod);
    });
    // The post office, district and province are the postcode's: each is stored
    // in the code's row when it is left after typing.
    connect(edits["POCZTA"], &QLineEdit::editingFinished, this, [this] {
        if (!editing_) return;
        StorePlace({"POCZTA"});
        // A town emptied by the postcode's exit is refilled from the post office; a town already
        // typed is left alone.
        if (edits["MIASTO"]->text().isEmpty()) edits["MIASTO"]->setText(edits["POCZTA"]->text());
    });
    for (const char* f : {"POWIAT", "WOJEW"}) {
        const std::string field = f;
        connect(edits[f], &QLineEdit::editingFinished, this, [this, field] {
            if (editing_) StorePlace({field});
        });
    }
    connect(edits["NAZWASKR"], &QLineEdit::editingFinished, this, [this] {
        if (editing_ && edits["NAZWA1"]->text().isEmpty()) edits["NAZWA1"]->setText(edits["NAZWASKR"]->text());
    });
    // The typed text filters the list and is never stored itself: leaving the box
    // takes the office of the list's current row. The box keeps the text as typed
    // (no completion puts another office's code in it) and the name beside it shows
    // the office the typed text selects, the one leaving takes; none when it selects none.
    UrzadSkarbN->setInsertPolicy(QComboBox::NoInsert);
    UrzadSkarbN->setCompleter(nullptr);
    // Only the text left of the cursor filters: with "1234" typed and the cursor after the 2,
    // offices are matched on "12" while the box still shows "1234". Refilling the list resets the
    // edit text, so text and cursor are put back afterwards. officeCode_ stays unchanged until the
    // box is left.
    connect(UrzadSkarbN->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        officeTyped_ = true;
        const int cursor = UrzadSkarbN->lineEdit()->cursorPosition();
        FillOffices(S(typed.left(cursor)));
        UrzadSkarbN->setEditText(typed);
        UrzadSkarbN->lineEdit()->setCursorPosition(cursor);
        const int i = UrzadSkarbN->currentIndex();
        edits["URZSKARVAT"]->setText(i >= 0 && !typed.trimmed().isEmpty()
                                         ? UrzadSkarbN->itemData(i, kOfficeName).toString()
                                         : QString());
    });
    // A pick from the list settles the office at once and clears officeTyped_, so the exit has
    // nothing left to decide. The item's text holds code and name, hence the box is set back to
    // the code alone.
    connect(UrzadSkarbN, &QComboBox::activated, this, [this](int i) {
        officeTyped_ = false;
        officeCode_ = S(UrzadSkarbN->itemData(i, kOfficeCode).toString());
        UrzadSkarbN->setEditText(Q(officeCode_));
        edits["URZSKARVAT"]->setText(UrzadSkarbN->itemData(i, kOfficeName).toString());
    });
    qz::ui::WatchField(UrzadSkarbN, {}, [this] { UrzadSkarbNExit(); });
    edit_.end = [this] { return StoreBeforeMove(); };
    BackstageViewPopup();
}

// Enter or Down (not with Alt held) moves to the next address field, Up to
// the one before it (NIP, the first, keeps the focus).
bool TMagBackstage::AddressFieldKey(QObject* field, QKeyEvent* k) {
    const int count = static_cast<int>(std::size(kKeyOrder));
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (edits[kKeyOrder[i]] == field) at = i;
    // A widget outside the key order gives false, and the event goes on to its normal handling.
    if (at < 0) return false;
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            if (k->modifiers() & Qt::AltModifier) return false;
            // WOJEW is the last of the 14 fields, index 13; 13 + 1 is no longer below 14, so the
            // focus goes on to the tax-office box. Since Enter is consumed here, the edit does not
            // see it, and editingFinished comes from the loss of focus alone.
            if (at + 1 < count) edits[kKeyOrder[at + 1]]->setFocus(Qt::TabFocusReason);
            else UrzadSkarbN->setFocus(Qt::TabFocusReason);
            return true;
        case Qt::Key_Up:
            // The key counts as handled on the first field too, where the focus just stays.
            if (at > 0) edits[kKeyOrder[at - 1]]->setFocus(Qt::BacktabFocusReason);
            return true;
        default:
            return false;
    }
}

// Rebuilds the list with signals blocked and keeps code and name as item data, so that no caller
// has to cut them out of the shown text. The first match becomes current, which is the office the
// exit takes; with no match the index is -1.
void TMagBackstage::FillOffices(const std::string& typed) {
    const QSignalBlocker block(UrzadSkarbN);
    UrzadSkarbN->clear();
    for (const auto& o : qz::core::TaxOfficesMatching(WarehouseTaxOffices(), typed)) {
        UrzadSkarbN->addItem(Q(o.code + "  " + o.name));
        const int i = UrzadSkarbN->count() - 1;
        UrzadSkarbN->setItemData(i, Q(o.code), kOfficeCode);
        UrzadSkarbN->setItemData(i, Q(o.name), kOfficeName);
    }
    UrzadSkarbN->setCurrentIndex(UrzadSkarbN->count() > 0 ? 0 : -1);
}

// Sets the chosen office from a stored code and drops a half-typed one. The empty filter puts the
// full list back before the code is searched in it.
void TMagBackstage::ShowOffice(const std::string& code) {
    officeCode_ = code;
    officeTyped_ = false;
    FillOffices("");
    const QSignalBlocker block(UrzadSkarbN);
    // A code that is not in the list gives index -1, which would leave the box blank; setting the
    // edit text next still shows the stored code.
    UrzadSkarbN->setCurrentIndex(UrzadSkarbN->findData(Q(code), kOfficeCode));
    UrzadSkarbN->setEditText(Q(code));
    // The name beside the box is the office's own, whatever the row held, so that
    // a save stores the code with its name; a code the list does not hold names none.
    if (const auto name = qz::core::TaxOfficeNameOf(WarehouseTaxOffices(), code)) edits["URZSKARVAT"]->setText(Q(*name));
}

// Decides what typed text means once the box is left. Without typing since the last choice there
// is nothing to do, so walking through the box changes no office.
void TMagBackstage::UrzadSkarbNExit() {
    if (!editing_ || !officeTyped_) return;
    // Cleared before the warning below can move the focus, so that a second exit finds nothing to
    // judge.
    officeTyped_ = false;
    const std::string typed = S(UrzadSkarbN->currentText());
    const int i = UrzadSkarbN->currentIndex();
    // An emptied box chooses nothing: the whole list stands in it.
    if (!Trim(typed).empty() && i >= 0) {
        officeCode_ = S(UrzadSkarbN->itemData(i, kOfficeCode).toString());
        edits["URZSKARVAT"]->setText(UrzadSkarbN->itemData(i, kOfficeName).toString());
        const QSignalBlocker block(UrzadSkarbN);
        UrzadSkarbN->setEditText(Q(officeCode_));
        return;
    }
    // Nothing was chosen: the office held before is shown again with the whole list, and the
    // message tells which one was kept. officeCode_ keeps its value, so a save stores the old
    // office.
    const std::string held = officeCode_;
    ShowOffice(held);
    const std::string name = S(edits["URZSKARVAT"]->text());
    qz::core::ShowWarning("Uwaga !", qz::core::TaxOfficeKeptText(typed, held, name));
}

// The tax-office box with its list closed: Alt alone with Up or Down opens the
// list; otherwise Up, Down and Enter go back to the province.
bool TMagBackstage::TaxOfficeKey(QKeyEvent* k) {
    // An open list handles its arrows and Enter itself.
    if (UrzadSkarbN->view() && UrzadSkarbN->view()->isVisible()) return false;
    switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (k->modifiers() == Qt::AltModifier) UrzadSkarbN->showPopup();
            else edits["WOJEW"]->setFocus(Qt::BacktabFocusReason);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            edits["WOJEW"]->setFocus(Qt::BacktabFocusReason);
            return true;
        default:
            return false;
    }
}

// The order of the tests matters: the tax-office box is taken out first, since the next test
// treats whatever is not the list as an address field. Returning true keeps the key from the
// widget.
bool TMagBackstage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == UrzadSkarbN)
        return TaxOfficeKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyPress && watched != gvUzytkow)
        return AddressFieldKey(watched, static_cast<QKeyEvent*>(event));
    if (watched != gvUzytkow || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Only Shift, Ctrl and Alt are kept. Qt marks keypad keys with a modifier of their own, which
    // would otherwise make the keypad's Delete look like a combination.
    const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            StartEditing(false);
            return true;
        case Qt::Key_Insert:
        case Qt::Key_Plus:
            NowyBtnUClick();
            return true;
        case Qt::Key_Delete:
            // With Shift, Ctrl or Alt held nothing is removed.
            if (!mods) KasujBtnUClick();
            return true;
        case Qt::Key_F1:
            qz::os::OpenUrl("https://www.qztek.pl/pomoc/ModFirmy.html");
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

// Starts the view from the loaded warehouse with editing off. PreviousCompanySymbol taken here is
// what later edits, saves and the closing refer to, so it must be set before Reload.
void TMagBackstage::BackstageViewPopup() {
    WarehouseContext& c = Mag();
    c.PreviousCompanySymbol = c.CurrentCompanySymbol;
    LayGornyCaption->setText(Q("< " + c.CurrentCompanySymbol + " >     za rok : " + c.CurrentYearText +
                               "     - wczytany varoror"));
    LabWersja->setText(Q(c.ProgramTitle));
    editing_ = false;
    LayGlownyAdrUz->setEnabled(false);
    EdytujBtn->setText(QString::fromUtf8("&Edytuj    "));
    Reload(c.CurrentCompanySymbol);
}

// Reads the table again and rebuilds the list. Signals are blocked because each change of the
// current cell would run the focus handler on a half-filled list; LoadRow is called by hand at the
// end instead. A symbol that is not found puts the focus on the first row, and an empty list
// clears the page.
void TMagBackstage::Reload(const std::string& focus) {
    rows_ = ReadWarehouseList();
    const QSignalBlocker block(gvUzytkow);
    gvUzytkow->setRowCount(static_cast<int>(rows_.size()));
    int at = rows_.empty() ? -1 : 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        gvUzytkow->setItem(i, 0, new QTableWidgetItem(Q(Get(rows_[i], "FOLDER"))));
        gvUzytkow->setItem(i, 1, new QTableWidgetItem(Q(Get(rows_[i], "NAZWASKR"))));
        if (Get(rows_[i], "FOLDER") == focus) at = i;
    }
    if (at >= 0) gvUzytkow->setCurrentCell(at, 0);
    LoadRow();
}

// Takes the symbol from rows_ by the list's row number, so rows_ and the shown list must keep the
// same order and length.
std::string TMagBackstage::FocusedSymbol() const {
    const int r = gvUzytkow->currentRow();
    return r >= 0 && r < static_cast<int>(rows_.size()) ? Get(rows_[static_cast<std::size_t>(r)], "FOLDER")
                                                        : std::string();
}

// Moves the focus without touching the page itself; a caller that must not set off the focus
// handler blocks the list's signals first.
bool TMagBackstage::FocusSymbol(const std::string& symbol) {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (Get(rows_[static_cast<std::size_t>(i)], "FOLDER") == symbol) {
            gvUzytkow->setCurrentCell(i, 0);
            return true;
        }
    return false;
}

// With no row focused an empty map is used, which blanks the page. The office comes after the
// loop, since the loop writes the name stored in the row and ShowOffice puts the list's own name
// over it.
void TMagBackstage::LoadRow() {
    const int r = gvUzytkow->currentRow();
    CompanyRow row = r >= 0 && r < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(r)] : CompanyRow{};
    for (auto& [f, e] : edits)
        if (!IsPlaceField(f)) e->setText(Q(Get(row, f)));
    ShowPlace(Get(row, "KOD"));
    ShowOffice(Get(row, "KodusVAT"));
}

void TMagBackstage::ShowPlace(const std::string& kod) {
    try {
        place_.Show(YearFolder(), kod);
    } catch (const std::exception&) {
        place_.Show({}, {});  // an unreadable table shows no place
    }
}

// Writes to the row of the code whose place is shown, which need not be the code in the KOD
// editor. With no code shown there is nothing to store, and that counts as success.
bool TMagBackstage::StorePlace(const std::vector<std::string>& fields) {
    const std::string kod = place_.Code();
    if (kod.empty()) return true;
    try {
        qz::core::RegisterCompanyPostcode(YearFolder(), kod);
        place_.Store(YearFolder(), fields);
        return true;
    } catch (const std::exception& e) {
        // Said; what was typed stays in the editors, still typed, for the next save.
        qz::ui::ReportUncaughtError(e);
        return false;
    }
}

// Runs before the warehouse row is saved; false tells the caller to stop there and stay in
// editing.
bool TMagBackstage::StorePostcode(const CompanyRow& row) {
    if (!StorePlace(qz::core::PostcodePlaceEditors::Fields())) {
        edits["POCZTA"]->setFocus();
        return false;
    }
    // The code shown was taken over with its place; another one (none shown) is taken over here.
    const std::string kod = Get(row, "KOD");
    if (kod == place_.Code()) return true;
    // Failing to register a code whose place is not shown does not block the save, so the result
    // is still true.
    try {
        qz::core::RegisterCompanyPostcode(YearFolder(), kod);
    } catch (const std::exception&) {
    }
    return true;
}

// Starts from the complete row and lays the editors over it, so that columns without an editor
// keep their stored values. The place fields are left out, as they go to the postcode table.
CompanyRow TMagBackstage::RowFromEdits() const {
    const int r = gvUzytkow->currentRow();
    CompanyRow row = r >= 0 && r < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(r)] : CompanyRow{};
    // While an edit is open its own company is the base. When the user clicks another row, the
    // list has already moved before the save, and the focused row would lend its hidden columns to
    // the wrong company.
    if (edit_.IsOpen())
        for (const CompanyRow& bound : rows_)
            if (Get(bound, "FOLDER") == edit_.Key()) row = bound;
    for (const auto& [f, e] : edits)
        if (!IsPlaceField(f)) row[f] = S(e->text());
    // The settled code is stored, not the box's text, which can still be a part of a typed one.
    row["KodusVAT"] = officeCode_;
    return row;
}

// Runs after the focus has moved. An open edit of another company is stored first; if that fails,
// the list is put back with signals blocked so this handler does not start again. Editing is
// offered for the loaded warehouse only.
void TMagBackstage::gvUzytkowFocusedRecordChanged() {
    if (editing_ && FocusedSymbol() != edit_.Key() && !edit_.BeforeMove()) {
        // The edited company could not be stored: the list goes back to it.
        const QSignalBlocker block(gvUzytkow);
        FocusSymbol(edit_.Key());
        return;
    }
    const bool inUse = FocusedSymbol() == Mag().PreviousCompanySymbol;
    EdytujBtn->setEnabled(inUse);
    if (!inUse && editing_) StopEditing();
    // During an edit the page is not reloaded, for instance when only the column changes within
    // the row; that would wipe out what was typed.
    if (!editing_) LoadRow();
}

void TMagBackstage::StopEditing() {
    editing_ = false;
    edit_.Close();
    LayGlownyAdrUz->setEnabled(false);
    EdytujBtn->setText(QString::fromUtf8("&Edytuj    "));
}

// The focused field is left before the row is built, because its exit may still change other
// fields, such as clearing the town. False at one of the steps keeps the edit open and lets the
// list go back.
bool TMagBackstage::StoreBeforeMove() {
    // Another company taken while the loaded one is edited: what its fields hold
    // is judged by the focused field's exit and stored into it first.
    QWidget* focused = focusWidget();
    if (focused && LayGlownyAdrUz->isAncestorOf(focused) && !qz::ui::LeaveFocusedField(this, gvUzytkow)) return false;
    CompanyRow row = RowFromEdits();
    if (!StorePostcode(row)) return false;
    if (!SaveWarehouseRow(row)) {
        edits["NIP"]->setFocus();
        return false;
    }
    StopEditing();
    gvUzytkow->setFocus();
    rows_ = ReadWarehouseList();
    const QSignalBlocker block(gvUzytkow);
    // Only the names are written into the existing cells. A full Reload would set the current row
    // and load the page while the list is in the middle of its own move.
    for (int i = 0; i < static_cast<int>(rows_.size()) && i < gvUzytkow->rowCount(); ++i)
        if (auto* item = gvUzytkow->item(i, 1)) item->setText(Q(Get(rows_[static_cast<std::size_t>(i)], "NAZWASKR")));
    return true;
}

// The checks come before anything changes, so on false the view is as it was. The message's
// wording follows fromButton; with the button the shown postcode is also registered first, and a
// failure there does not prevent editing.
bool TMagBackstage::StartEditing(bool fromButton) {
    const WarehouseContext& c = Mag();
    if (FocusedSymbol() != c.PreviousCompanySymbol) {
        qz::core::ShowWarning("Uwaga ", "Program blokuje możliwość edytowania innych firm.\r- Ustaw się na wczytanej firmie " +
                                            c.PreviousCompanySymbol +
                                            (fromButton ? " i kliknij <Zapisz>" : " i kliknij <Edytuj>") + "\r" +
                                            "  lub Wybierz inną firmę" + "\r" +
                                            "  Kliknij przycisk <Zmień Firmę/Rok> aby wczytać nową firmę.");
        return false;
    }
    // A warehouse whose lock this program does not hold is shown, never edited:
    // its place and its row are written only under that lock.
    if (!WarehouseLockHeld(true)) return false;
    if (fromButton) {
        try {
            qz::core::RegisterCompanyPostcode(YearFolder(), S(edits["KOD"]->text()));
        } catch (const std::exception&) {
        }
    }
    editing_ = true;
    // The key names the company being edited from here on; RowFromEdits and the focus handler
    // compare with it even when the list points elsewhere.
    edit_.Open(c.PreviousCompanySymbol);
    LayGlownyAdrUz->setEnabled(true);
    EdytujBtn->setText(QString::fromUtf8("&Zapisz"));
    edits["NIP"]->setFocus();
    return true;
}

// The place is stored before the warehouse row, so a failed row save can leave a new place already
// in the postcode table. Editing ends only after both succeed, and the list is then read again to
// show what was stored.
void TMagBackstage::EndEditing() {
    CompanyRow row = RowFromEdits();
    if (!StorePostcode(row)) return;  // still editing, the place as typed
    if (!SaveWarehouseRow(row)) {
        edits["NIP"]->setFocus();
        return;  // still editing until the NIP is corrected
    }
    StopEditing();
    EdytujBtn->setText(QString::fromUtf8("&Edytuj"));
    Reload(Mag().PreviousCompanySymbol);
    gvUzytkow->setFocus();
}

void TMagBackstage::LayGlownyAdrUzCaptionClick() {
    if (editing_) EndEditing();
    else StartEditing(true);
}

void TMagBackstage::NowyBtnUClick() {
    qz::ui::InputLineRequest req;
    req.caption = "Nowa firma";
    req.label = "&Folder-Symbol";
    req.width = 112;
    req.maxLength = 8;
    req.rule = qz::ui::SymbolRule();
    const auto typed = qz::ui::Dialogs().InputLine(req);
    if (typed) {
        // The text is cut to 8 characters, trimmed and then capitalised: " mag2" becomes "MAG2". A
        // cancelled input gives no value and skips all this.
        const std::string symbol = qz::os::UpperCase(Trim(qz::os::LeftChars(*typed, 8)));
        // The counter and the list change only when the warehouse was really added; the focus then
        // goes to the new row.
        if (qz::core::AddCompany(symbol, WarehouseListPlace()) == qz::core::NewCompanyResult::Added) {
            ++Mag().CompanyCount;
            Reload(symbol);
        }
    }
    gvUzytkow->setFocus();
}

void TMagBackstage::KasujBtnUClick() {
    const std::string symbol = FocusedSymbol();
    // The loaded symbol goes along with the one to remove. After a removal the focus returns to
    // the loaded warehouse, as the focused row no longer exists.
    if (!symbol.empty() && qz::core::RemoveCompany(symbol, Mag().PreviousCompanySymbol, WarehouseListPlace())) {
        --Mag().CompanyCount;
        Reload(Mag().PreviousCompanySymbol);
    }
    gvUzytkow->setFocus();
}

// A lookup needs an open edit, so one is started if necessary, and a refusal there ends the click.
// The register's values land in the editors and reach the warehouse list only on saving, while the
// place of the postcode is written during the lookup.
void TMagBackstage::ButGUSClick() {
    if (!editing_ && !StartEditing(true)) return;
    CompanyRow row = RowFromEdits();
    if (WarehouseRegisterLookup(row, [this] { return qz::shared::RunGusLookupDialog(this, true); })) {
        for (auto& [f, e] : edits)
            if (row.count(f) && !IsPlaceField(f)) e->setText(Q(row[f]));
        ShowPlace(Get(row, "KOD"));  // the register's place, stored in the row of its code
        ShowOffice(Get(row, "KodusVAT"));  // the office taken in this edit, beside its name
    }
    edits["NIP"]->setFocus();
}

void TMagBackstage::ZmienUzytkownikaExecute() {
    const std::string symbol = FocusedSymbol();
    if (symbol.empty()) return;
    // The row number needs no check of its own: a symbol that is not empty proves it lies inside
    // rows_.
    const int r = gvUzytkow->currentRow();
    const std::string name = Get(rows_[static_cast<std::size_t>(r)], "NAZWASKR");
    // The full qualification picks the free function; the bare name would find this method and
    // call it again.
    qz::warehouse::ZmienUzytkownikaExecute(symbol, name, window_, *this);
}

// False keeps the dialog open. It is returned when the focused field, the place or the row cannot
// be settled, and the context is then left as it was.
bool TMagBackstage::BackstageViewCloseUp() {
    if (editing_) {
        // Closed however (Escape, the close box, another road), the focused field
        // is left first, as "&Zapisz" leaves it: a retyped postcode clears the
        // town, a short name fills an empty full name, an emptied NIP is said
        // once and refilled; then the page is stored as "&Zapisz" stores it.
        if (!qz::ui::LeaveFocusedField(this)) return false;
        CompanyRow row = RowFromEdits();
        // The row is not saved once the place has failed, as the second call is then never made.
        if (!StorePostcode(row) || !SaveWarehouseRow(row)) return false;
        editing_ = false;
        edit_.Close();
    }
    // Comes after the save, because it reads the row from the table again to fill the context.
    CloseWarehouseBackstage();
    return true;
}

void TMagBackstage::SetCompanyListVisible(bool visible) { gvUzytkow->setVisible(visible); }

void TMagBackstage::MarkLoadedCompany() {
    LayGornyCaption->setStyleSheet("color: red");
    gvUzytkow->setFocus();
}

// The closing work succeeds once at most: closed_ is set only after it, so a refused close can be
// tried again and a later call goes straight to the base class.
void TMagBackstage::done(int r) {
    if (!closed_) {
        if (!BackstageViewCloseUp()) return;
        closed_ = true;
        window_.ShowCompanyLabels();
    }
    QDialog::done(r);
}

void RunWarehouseBackstage(qz::core::MainWindowPort& window, QWidget* parent) {
    TMagBackstage view(window, parent);
    qz::ui::Dialogs().RunModal(view);
    // Covers a modal run that ended without passing through done; if it did pass, closed_ makes
    // this call skip the storing and the labels.
    view.done(QDialog::Rejected);
}

}  // namespace qz::warehouse
