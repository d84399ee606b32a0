// An edit beside a list stays with the row it was opened on, in the goods
// catalogue, the chart of accounts, the contractor register and the partners'
// tab: whatever moves the list while the edit is open, and whatever saves it
// afterwards, no row but the edited one changes in the stored table, and the
// edited one holds what its editors showed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWheelEvent>

#include "DocumentYear.h"
#include "companies/ContractorYear.h"
#include "companies/Contractors.h"
#include "core/CompanyPanel.h"
#include "core/CompanyPanelWindow.h"
#include "core/Tables.h"
#include "documents/TKontaHO.h"
#include "documents/TONewKontoH.h"
#include "platform/db/Table.h"
#include "shared/ContractorRegister.h"
#include "support/AltLetters.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "warehouse/MagDocsFixture.h"
#include "warehouse/TKontaM2O.h"
#include "support/HeldLock.h"

using qz::db::Value;

namespace {

// Each case builds a window over freshly seeded tables, opens an edit on one row and types into
// its editors, then reads the stored table, makes one move, saves in one way and reads the table
// again. Judge compares the two readings: the edited row must hold the typed texts, the other rows
// what they held before. Catalogue, Chart and Contractors share the Window interface, so RunCases
// can drive them as separate steps. Partners stands apart, because its panel runs inside
// OpenCompanyPanel and the whole sequence has to be scripted before that call. The first reading
// must come before the save, since it is the record of the untouched rows.
enum class Move { WheelOverList, Search, TabClick, WheelOverTabs, NewExisting, NewSymbol, Delete, OtherRow, DownKey, Synthetic, IntoList };
enum class Save { Button, AltLetter, Close, NewPartner };

// The names go into the trace of a failing case. The switch has no default, so a compiler that
// checks enumerations can point at a move added without a name; the empty text after it serves
// only a value outside the enumeration.
const char* Name(Move m) {
    switch (m) {
    case Move::WheelOverList: return "wheel over the list";
    case Move::Search: return "search";
    case Move::TabClick: return "tab click";
    case Move::WheelOverTabs: return "wheel over the tabs";
    case Move::NewExisting: return "new with an existing symbol";
    case Move::NewSymbol: return "new with a new symbol";
    case Move::Delete: return "delete";
    case Move::OtherRow: return "another row taken";
    case Move::DownKey: return "Down in the list";
    case Move::Synthetic: return "the synthetic list";
    case Move::IntoList: return "Tab into the list";
    }
    return "";
}
const char* Name(Save s) {
    switch (s) {
    case Save::Button: return "save button";
    case Save::AltLetter: return "Alt letter";
    case Save::Close: return "close";
    case Save::NewPartner: return "new partner";
    }
    return "";
}

using Rows = std::map<std::string, std::map<std::string, std::string>>;

// Every message said is recorded and every question answered Yes.
struct SayYes : qz::ui::MessagePort {
    // Declared before the scope, so it is built before the scope receives this object and
    // destroyed after the scope has gone. It grows with each message; a test that counts the
    // messages of one step clears it first.
    std::vector<std::string> said;
    qz::ui::MessagePortScope scope{*this};
    bool Show(qz::ui::MessageKind, const std::string& caption, const std::string& text) override {
        said.push_back(caption + " / " + text);
        return true;
    }
};

// Opens the table by a handle of its own, so it gives what is stored and not what a window still
// holds in its editors or its dataset. The outer key is the text of the key field and the inner
// one the field name; two records with the same key would merge into one entry, the later
// overwriting the earlier. An empty table gives an empty map.
Rows ReadRows(const std::string& folder, const std::string& file, const std::string& key,
              const std::vector<std::string>& fields) {
    Rows out;
    qz::db::Table t;
    t.Open(folder, file);
    for (t.First(); !t.Eof(); t.Next())
        for (const auto& f : fields) out[t.FieldByName(key).AsString()][f] = t.FieldByName(f).AsString();
    return out;
}

// Each character goes as a key press with the same key code, because a line edit inserts the
// event's text and not its code. No releases are sent, so whatever listens for a key release does
// not run; Key sends those.
void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &e);
    }
}

void Key(QWidget* w, int key, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The delta is in eighths of a degree, where 120 is one notch of a common wheel, so -120 turns it
// one notch towards the user. The position counts as both local and global.
void Wheel(QWidget* w, int delta) {
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void AltLetter(QWidget& window, int key, const char* text) {
    // Window shortcuts answer only in the active window, so it is activated before the key is
    // sent.
    QApplication::setActiveWindow(&window);
    // The key starts at the widget with the focus, as a real one would. When the focus is nowhere,
    // or in another window, the window itself receives it.
    QWidget* at = QApplication::focusWidget() && window.isAncestorOf(QApplication::focusWidget())
                      ? QApplication::focusWidget()
                      : &window;
    // An event passed to sendEvent, as in Key, goes straight to the widget and misses Qt's
    // shortcut map. This call consults the map, so an Alt letter can trigger the button or label
    // that carries it.
    qt_sendShortcutOverrideEvent(at, 1, key, Qt::AltModifier, text, false, 1);
    QApplication::processEvents();
}

// What each editor shows for the edited row after typing, by stored field.
struct Case {
    Move move;
    Save save;
};

// A window with an edit open on row `edited` of its list, typed into every editor.
struct Window {
    virtual ~Window() = default;
    virtual Rows Stored() = 0;
    virtual void Move(Move m) = 0;
    virtual void Save(Save s) = 0;
    // The value of the key field of the row under edit, the same text that keys the map given by
    // Stored().
    std::string edited;
    // Maps a stored field to the text expected in it after the save. A field of the edited row
    // that is absent here is not judged.
    std::map<std::string, std::string> typed;
};

// --- The goods catalogue --------------------------------------------------------

struct WarehouseYear : qz::test::MagDocsFixture {
    // The fixture is a googletest class with a pure TestBody; the empty one lets it be created as
    // an ordinary member, outside a registered test.
    void TestBody() override {}
    // googletest calls SetUp and TearDown only for tests it runs itself, so here Start and Stop
    // call them, and each Start needs its Stop.
    void Start() {
        SetUp();
        OpenYear(3);
    }
    void Stop() { TearDown(); }
    std::string Folder() { return Year("WZOR", 2019).string(); }
};

struct Catalogue : Window {
    WarehouseYear year;
    SayYes messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<qz::warehouse::TKontaM2O> form;
    Catalogue() {
        year.Start();
        auto& g = qz::warehouse::AppDataModule().cdsKontaM;
        // One of the goods has stock and the other two, the edited one among them, have none, so
        // the stock tab is tried while the edit is on goods without stock.
        for (auto [symbol, stock] : {std::pair{"AAAAA1", 5.0}, {"BBBBB2", 0.0}, {"CCCCC3", 0.0}}) {
            g.Append();
            g.FieldByName("SYMBOL").SetAsString(symbol);
            g.FieldByName("NAZWA").SetAsString(std::string("TOWAR ") + symbol);
            g.FieldByName("JM").SetAsString("SZT");
            g.FieldByName("VAT").SetAsString("23");
            g.FieldByName("GRTOWUSL").SetAsString("1");
            g.FieldByName("STANP").SetAsFloat(stock);
            g.FieldByName("STANR").SetAsFloat(0);
            g.Post();
        }
        // Post leaves the rows in the client dataset; applying them writes the table. Without it
        // the first Stored() would miss them, and Judge, which walks that first reading, would
        // have nothing to compare.
        g.ApplyUpdates();
        qz::warehouse::Mag().CatalogueOpenMode = 0;
        // Chosen before the form is built, so that the edit opens on it. It is the middle one of
        // three symbols, with a neighbour on either side for a stray save to hit.
        qz::warehouse::Mag().SelectedAccountSymbol = edited = "BBBBB2";
        form = std::make_unique<qz::warehouse::TKontaM2O>();
        form->show();
        form->EdytujClick();
        form->Nazwa->setText("NOWA NAZWA");
        form->NazwaCd->setText("CIĄG DALSZY");
        form->Jm->setText("KG");
        form->Pkwiu->setText("10.11");
        form->Vat->setCurrentIndex(1);
        form->GrTowUsl->setCurrentIndex(1);
        // Each value differs from the seeded one, so an edit that was lost cannot pass. The two
        // lists are set by index but judged by the stored code: index 1 must give "08" where "23"
        // was, and "2" where "1" was.
        typed = {{"NAZWA", "NOWA NAZWA"}, {"NAZWA_CD", "CIĄG DALSZY"}, {"JM", "KG"},
                 {"PKWIU", "10.11"},     {"VAT", "08"},                {"GRTOWUSL", "2"}};
    }
    // The form goes first, while the year's data it works on is still open. Left to the members'
    // own destruction, it would outlive Stop().
    ~Catalogue() override {
        form.reset();
        year.Stop();
    }
    Rows Stored() override {
        return ReadRows(year.Folder(), "Kontab.db", "SYMBOL", {"NAZWA", "NAZWA_CD", "JM", "PKWIU", "VAT", "GRTOWUSL"});
    }
    // Inside these structs the plain name Move is the method, so the parameter's type needs the
    // leading colons. Before "::" the lookup skips functions, so the case labels work without
    // them.
    void Move(::Move m) override {
        switch (m) {
        // A scrolling view takes its wheel events on the viewport, not on its frame.
        case Move::WheelOverList: Wheel(form->Lista->viewport(), -120); break;
        case Move::Search:
            // setText does not emit textEdited as typing does, so the search is also called
            // directly.
            form->Szukaj->setText("AAA");
            form->SearchChanged("AAA");
            break;
        case Move::TabClick: form->Grupa->setCurrentIndex(qz::warehouse::TKontaM2O::StockTab); break;
        case Move::WheelOverTabs: Wheel(form->Grupa, -120); break;
        // The answer has to be queued before the click, because the click does not return until
        // the input dialog has been answered. CCCCC3 is among the seeded goods and DDDDD4, below,
        // is not; a row added for it does not disturb Judge, which looks only at rows present
        // before.
        case Move::NewExisting:
            dialogs.ExpectInputLine("CCCCC3");
            form->NoweClick();
            break;
        case Move::NewSymbol:
            dialogs.ExpectInputLine("DDDDD4");
            form->NoweClick();
            break;
        // SayYes agrees to any question asked, so a deletion that went through would reach Judge
        // as a missing row.
        case Move::Delete: form->Kasuj->click(); break;
        case Move::OtherRow:
            QApplication::setActiveWindow(form.get());
            qz::test::ClickCellAsTheMouseDoes(form->Lista, form->Lista->model()->index(0, 0));
            break;
        case Move::IntoList:
            // Keyboard focus takes effect only in the active window, so the form is activated
            // before the list is given the focus with the Tab reason.
            QApplication::setActiveWindow(form.get());
            form->Lista->setFocus(Qt::TabFocusReason);
            qz::test::Settle();
            break;
        // A move this window does not offer fails the test. FAIL leaves only this method, so the
        // case still goes on to its save and to Judge.
        default: FAIL();
        }
    }
    void Save(::Save s) override {
        switch (s) {
        case Save::Button: form->Zapisz->click(); break;
        case Save::AltLetter: AltLetter(*form, Qt::Key_M, "m"); break;  // "Za&mknij Konta"
        case Save::Close: form->close(); break;
        default: FAIL();
        }
    }
};

// --- The chart of accounts ------------------------------------------------------

struct Chart : Window {
    qz::test::DocumentYear year;
    SayYes messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<qz::documents::TKontaHO> form;
    Chart() {
        qz::test::EnsureApplication();
        // The accounts are added before the year is opened. The edited 401-01 is the first, so a
        // search for 403 has to travel past 402-02.
        for (const char* s : {"401-01", "402-02", "403-03"}) year.AddAccount(s, 0, 0);
        auto& dm = year.Open();
        qz::core::Ctx().ListCaller = 0;
        qz::core::Ctx().SelectedAccountSymbol = edited = "401-01";
        form = std::make_unique<qz::documents::TKontaHO>(dm);
        form->show();
        form->EdytujClick();
        form->edtNazwa->setText("NAZWA WPISANA");
        typed = {{"NAZWA", "NAZWA WPISANA"}};
    }
    ~Chart() override { form.reset(); }
    Rows Stored() override { return ReadRows(year.year, qz::core::files::Accounts, "SYMBOL", {"NAZWA"}); }
    // The script is registered before the click that opens the dialog and runs while the dialog is
    // up. The two texts are captured by value; the cast relies on the form name given to
    // ExpectForm.
    void NewAccount(const char* synt, const char* anal) {
        dialogs.ExpectForm("qz::documents::TONewKontoH", [=](QDialog& d) {
            auto& f = static_cast<qz::documents::TONewKontoH&>(d);
            f.EdtSynt->setText(synt);
            f.EdtAnal->setText(anal);
            f.accept();
            return f.result();
        });
        form->BtnNowe->click();
    }
    void Move(::Move m) override {
        switch (m) {
        case Move::Search:
            form->edtSzukaj->setText("403");
            form->SzukajChanged();
            break;
        // The parts 402 and 02 make the seeded 402-02, while 404 and 04 make an account that is
        // not there yet.
        case Move::NewExisting: NewAccount("402", "02"); break;
        case Move::NewSymbol: NewAccount("404", "04"); break;
        case Move::Synthetic: form->BtnSyntetyczne->click(); break;
        default: FAIL();
        }
    }
    void Save(::Save s) override {
        switch (s) {
        case Save::Button: form->BtnZapisz->click(); break;
        case Save::AltLetter: AltLetter(*form, Qt::Key_Z, "z"); break;
        case Save::Close: form->close(); break;
        default: FAIL();
        }
    }
};

// --- The contractor register ----------------------------------------------------

qz::test::Row Contractor(const std::string& symbol, const std::string& nip, const std::string& town) {
    // The descriptive texts are built from the symbol, as "FIRMA ALFA1" for ALFA1, so a value
    // saved into the wrong row shows whose it was.
    return {{"SYMBOLKL", Value(symbol)}, {"NAZWASKR", Value("FIRMA " + symbol)}, {"NAZWA1", Value("PEŁNA " + symbol)},
            {"NIP", Value(nip)},         {"MIASTO", Value(town)},                {"KOD", Value("26-600")},
            {"DOPISEK", Value("OPIS " + symbol)}, {"PRZELNAZ1", Value("TEL " + symbol)}};
}

struct Contractors : Window {
    qz::test::ContractorYear year{{Contractor("ALFA1", "5261040828", "RADOM"), Contractor("BETA2", "7010002137", "KIELCE"),
                                   Contractor("GAMMA3", "1132853869", "OPOLE")}};
    SayYes messages;
    qz::test::ScriptedDialogs dialogs;
    // Members are initialised in the order of declaration, so the year is built before the working
    // context is read here.
    qz::shared::ContractorContext x = qz::companies::ContractorContextFrom(qz::core::Ctx());
    std::unique_ptr<qz::shared::TFirmyORAH> form;
    Contractors() {
        auto hooks = qz::companies::BookkeepingContractorHooks(qz::core::AppDataModule());
        // Replaced before the hooks are handed to the form's constructor; it answers false
        // whenever the form calls it.
        hooks.registerLookup = [] { return false; };
        form = std::make_unique<qz::shared::TFirmyORAH>(qz::companies::BookkeepingContractors(), x, hooks);
        form->show();
        edited = "ALFA1";
        form->FocusSymbol(edited);
        form->EdytujBtnClick();
        for (auto [edit, text] : {std::pair{form->edtNazwaSkr, "ALFA NOWA"}, {form->edtNazwa1, "ALFA PEŁNA NOWA"},
                                  {form->edtKontakt, "TEL NOWY"}, {form->edtDopisek, "OPIS NOWY"}}) {
            // Type inserts at the cursor, so the old text is removed first. Real key presses make
            // the editors emit textEdited, which setText would not.
            edit->clear();
            Type(edit, text);
        }
        typed = {{"NAZWASKR", "ALFA NOWA"}, {"NAZWA1", "ALFA PEŁNA NOWA"}, {"PRZELNAZ1", "TEL NOWY"},
                 {"DOPISEK", "OPIS NOWY"}};
    }
    ~Contractors() override { form.reset(); }
    Rows Stored() override {
        return ReadRows(year.year, qz::core::files::Contractors, "SYMBOLKL",
                        {"NAZWASKR", "NAZWA1", "NIP", "MIASTO", "DOPISEK", "PRZELNAZ1"});
    }
    void Move(::Move m) override {
        // FAIL returns from the method, so no other move falls through to the search.
        if (m != Move::Search) FAIL();
        form->edtSzukaj->setText("GAMMA");
        // setText sends no key events; the release that ends a keystroke is sent separately, for a
        // search that waits for it.
        Key(form->edtSzukaj, Qt::Key_A, QEvent::KeyRelease);
    }
    void Save(::Save s) override {
        switch (s) {
        case Save::Button: form->ZapiszBtn->click(); break;
        case Save::AltLetter: AltLetter(*form, Qt::Key_Z, "z"); break;
        case Save::Close: form->close(); break;
        default: FAIL();
        }
    }
};

// --- The partners' tab ------------------------------------------------------------

struct Quiet : qz::core::MainWindowPort {};

// The panel exists only while OpenCompanyPanel runs, so Run takes the move and the save together,
// in place of the separate calls that Window has.
struct Partners {
    qz::test::DocumentYear year;
    Quiet window;
    std::map<std::string, std::string> typed = {{"NAZWISKO", "NOWAK"}, {"IMIE", "ADAM"}, {"ULICA", "KRÓTKA"}};
    Partners() {
        qz::test::EnsureApplication();
        qz::core::WriteCompany(year.system, {{"FOLDER", "FIRMA"}, {"NAZWASKR", "FIRMA SP"}, {"NIP", "1111111111"},
                                             {"VATOWIEC", "0"}, {"RODZPLAT", "0"}});
        qz::db::Table p;
        p.Open(year.year, qz::core::files::YearParams);
        p.Append();
        p.SetField("ROK", "2019");
        p.SetField("CITPIT", "1");
        p.Post();
        qz::db::Table t;
        t.Open(year.year, qz::core::files::Partners);
        for (auto [name, nip] : {std::pair{"KOWALSKI", "5261040828"}, {"ZIELIŃSKI", "7010002137"}, {"WIŚNIEWSKI", "1132853869"}}) {
            t.Append();
            t.SetField("FOLDER", "FIRMA");
            t.SetField("NAZWISKO", name);
            t.SetField("IMIE", "JAN");
            t.SetField("NIP", nip);
            t.SetField("ULICA", "DŁUGA");
            // Three shares of 30 make 90. With one raised to 40, as the refused-share test does,
            // they make 100.
            t.SetField("UDZIAL", 30.0);
            t.Post();
        }
        qz::core::Ctx().DataEventsEnabled = true;
        // The panel's state lives outside this object, so it is put back to its defaults for each
        // new Partners; otherwise one case would start from what the last one left.
        qz::core::PanelState() = qz::core::CompanyPanelState{};
    }
    // Keyed by NIP because the surname is among the edited fields: after the save KOWALSKI is
    // stored as NOWAK and could not be found by name.
    Rows Stored() { return ReadRows(year.year, qz::core::files::Partners, "NIP", {"NAZWISKO", "IMIE", "ULICA"}); }
    // The panel run with the partner on the first row edited, moved and saved.
    void Run(::Move m, ::Save s) {
        qz::test::ScriptedDialogs dialogs;
        SayYes messages;
        // Registered here but run inside OpenCompanyPanel below, while the locals it captures by
        // reference are still alive. The cast to a reference throws if another form comes up under
        // this name.
        dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
            auto& panel = dynamic_cast<qz::core::TCompanyPanel&>(d);
            panel.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);
            auto* grid = panel.findChild<QTableWidget*>("gvKprWlasT");
            grid->setCurrentCell(0, 0);
            // The same button opens the edit and, pressed again further down, saves it. The row is
            // made current before the first press, since that decides which partner is edited.
            panel.findChild<QPushButton*>("EdytujBtnKsiegU")->click();
            for (const auto& [field, text] : typed) panel.findChild<QLineEdit*>(QString::fromStdString("W" + field))->setText(QString::fromStdString(text));
            if (m == Move::OtherRow) grid->setCurrentCell(2, 0);
            else Key(grid, Qt::Key_Down);
            // Save::Close matches neither line, so the script returns with the edit still open.
            if (s == Save::Button) panel.findChild<QPushButton*>("EdytujBtnKsiegU")->click();
            if (s == Save::NewPartner) panel.findChild<QPushButton*>("EdytujBtnNowyUdz")->click();
            return 0;  // the panel's close stores what is edited
        });
        // Taken before the panel opens and kept until Run returns, so the lock is held for the
        // panel's whole run, its closing save included.
        qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
        qz::core::OpenCompanyPanel(window);
    }
};

// For KOWALSKI the three typed fields must read NOWAK, ADAM and KRÓTKA, while the other partners
// must keep their old values. A missing row ends the comparison at once, because looking it up
// would throw. Rows that appear only in the second reading are ignored, so a move or save may add
// one.
void Judge(const Rows& before, const Rows& after, const std::string& edited,
           const std::map<std::string, std::string>& typed) {
    for (const auto& [key, fields] : before) {
        ASSERT_TRUE(after.count(key)) << key << " is gone";
        for (const auto& [field, value] : fields) {
            const std::string now = after.at(key).at(field);
            if (key == edited && typed.count(field)) {
                EXPECT_EQ(now, typed.at(field)) << key << " " << field;
            } else if (key != edited) {
                EXPECT_EQ(now, value) << key << " " << field << " changed";
            }
        }
    }
}

// The window is built anew for each case and destroyed before the next, so no case sees another's
// changes. The first reading is made with the edit already typed but not yet saved.
template <class W>
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.move)) + ", then " + Name(c.save));
        W w;
        const Rows before = w.Stored();
        w.Move(c.move);
        w.Save(c.save);
        Judge(before, w.Stored(), w.edited, w.typed);
    }
}

// Pairs each move with each save, the saves varying fastest; nine moves and three saves, as for
// the goods, give 27 cases.
std::vector<Case> Cross(const std::vector<Move>& moves, const std::vector<Save>& saves) {
    std::vector<Case> out;
    for (Move m : moves)
        for (Save s : saves) out.push_back({m, s});
    return out;
}

}  // namespace

TEST(EditStaysWithItsRow, GoodsCatalogue) {
    RunCases<Catalogue>(Cross({Move::WheelOverList, Move::Search, Move::TabClick, Move::WheelOverTabs, Move::NewExisting,
                               Move::NewSymbol, Move::Delete, Move::OtherRow, Move::IntoList},
                              {Save::Button, Save::AltLetter, Save::Close}));
}

TEST(EditStaysWithItsRow, ChartOfAccounts) {
    RunCases<Chart>(Cross({Move::Search, Move::NewExisting, Move::NewSymbol, Move::Synthetic}, {Save::Button, Save::AltLetter, Save::Close}));
}

TEST(EditStaysWithItsRow, ContractorRegister) {
    RunCases<Contractors>(Cross({Move::Search}, {Save::Button, Save::AltLetter, Save::Close}));
}

// This loop repeats that of RunCases because Partners has no separate Move and Save. The judged
// NIP is that of the first partner seeded, the one Run edits on grid row 0.
TEST(EditStaysWithItsRow, PartnersTab) {
    for (const Case& c : Cross({Move::OtherRow, Move::DownKey}, {Save::Button, Save::NewPartner, Save::Close})) {
        SCOPED_TRACE(std::string(Name(c.move)) + ", then " + Name(c.save));
        Partners p;
        const Rows before = p.Stored();
        p.Run(c.move, c.save);
        Judge(before, p.Stored(), "5261040828", p.typed);
    }
}

// A partner whose share is refused keeps the partners' grid on it: a click on
// another partner's row moves neither the grid's current row nor its selection,
// and the share corrected, the save stores what was typed into that partner.
TEST(EditStaysWithItsRow, ARefusedShareKeepsThePartnersGridOnItsPartner) {
    Partners p;
    const Rows before = p.Stored();
    qz::test::ScriptedDialogs dialogs;
    SayYes messages;
    // The results are kept outside the script because the panel is gone by the time they are
    // checked. Their starting values all fail the expectations, so a script that never ran cannot
    // pass.
    std::set<int> marked;
    int current = -1;
    std::size_t said = 0;
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& panel = dynamic_cast<qz::core::TCompanyPanel&>(d);
        // Unlike in Run, the panel is shown and activated, since the click below is made as a
        // mouse makes it.
        panel.show();
        panel.activateWindow();
        panel.findChild<QTabWidget*>("BackstageViewTabs")->setCurrentIndex(1);
        qz::test::Settle();
        auto* grid = panel.findChild<QTableWidget*>("gvKprWlasT");
        grid->setCurrentCell(0, 0);
        panel.findChild<QPushButton*>("EdytujBtnKsiegU")->click();
        for (const auto& [field, text] : p.typed)
            panel.findChild<QLineEdit*>(QString::fromStdString("W" + field))->setText(QString::fromStdString(text));
        qz::test::TypeOver(panel.findChild<QLineEdit*>("WUDZIAL"), "abc");
        // Cleared just before the click, so that the count read after it covers the refusal alone
        // and no message from opening the edit.
        messages.said.clear();
        qz::test::ClickCellAsTheMouseDoes(grid, grid->model()->index(2, 1));
        // The count, the current row and the selection are read before the share is corrected, so
        // they show the grid as the refusal left it.
        said = messages.said.size();
        current = grid->currentRow();
        marked = qz::test::SelectedRows(grid);
        // A valid share lets the pending edit be saved by the next press of the button.
        panel.findChild<QLineEdit*>("WUDZIAL")->setText("40");
        panel.findChild<QPushButton*>("EdytujBtnKsiegU")->click();
        return 0;
    });
    qz::test::HeldCompanyLock held(qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath));
    qz::core::OpenCompanyPanel(p.window);
    EXPECT_EQ(said, 1u) << "the refusal, once";
    EXPECT_EQ(current, 0);
    EXPECT_EQ(marked, std::set<int>{0});
    Judge(before, p.Stored(), "5261040828", p.typed);
}
