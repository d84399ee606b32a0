// The contractor register on a bookkeeping year and on a warehouse-layout
// contractor table, and the contractor search of the bank statement lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyleOption>
#include <QTableView>
#include <filesystem>
#include <functional>

#include "ContractorYear.h"
#include "Helpers.h"
#include "companies/Contractors.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/WindowAccelerators.h"
#include "shared/ContractorRegister.h"
#include "shared/GusLookup.h"
#include "platform/ui/UiTestSupport.h"
#include "support/AltLetters.h"
#include "support/QtApp.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "support/ScriptedUi.h"

using namespace qz::companies;
using qz::db::Value;
using qz::shared::TFirmyORAH;
using qz::ui::MessageKind;

namespace {

using qz::test::ContractorYear;
using qz::test::Row;

Row Contractor(const std::string& symbol, const std::string& ostdata = "", const std::string& account = "") {
    return {{"SYMBOLKL", Value(symbol)}, {"NAZWASKR", Value("FIRMA " + symbol)}, {"OSTDATA", Value(ostdata)},
            {"PRZELRACH", Value(account)}, {"MIASTO", Value("RADOM")}};
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

qz::shared::ContractorHooks HooksWithoutLookup() {
    auto hooks = BookkeepingContractorHooks(qz::core::AppDataModule());
    hooks.registerLookup = [] { return false; };   // the "&GUS" button on, never run here
    return hooks;
}

// The register shown over the year's contractors as the active window, its boxes
// and dialogs scripted.
struct RegisterOnScreen {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::shared::ContractorContext x = ContractorContextFrom(qz::core::Ctx());
    TFirmyORAH form{BookkeepingContractors(), x, HooksWithoutLookup()};
    RegisterOnScreen() { qz::test::ShowActive(form); }
};

// A contractor for each case of a table: the case's symbol and postal code, and
// a NIP of its own.
template <class Case>
std::vector<Row> ContractorsOfCases(const std::vector<Case>& cases) {
    std::vector<Row> contractors;
    for (const Case& c : cases) {
        Row row = Contractor(c.symbol);
        row.push_back({"NIP", Value("52610408" + std::to_string(10 + contractors.size()))});
        row.push_back({"KOD", Value(c.postcode)});
        contractors.push_back(row);
    }
    return contractors;
}

// The post office the year's postal-code table holds for `postcode`; with
// `takeOff` its row is deleted as well.
std::string PostOffice(const ContractorYear& y, const std::string& postcode, bool takeOff = false) {
    qz::db::Table t;
    t.Open(y.year, "Miastau.db");
    if (!t.FindKey({Value(postcode)})) return "<none>";
    const std::string office = t.FieldByName("POCZTA").AsString();
    if (takeOff) t.Delete();
    return office;
}

// The contractor `symbol` edited with the keyboard in `field` (a drop-down has the
// keyboard itself and hands the keys on to its line edit).
::testing::AssertionResult EditingIn(TFirmyORAH& form, const std::string& symbol, QWidget* field) {
    if (!form.FocusSymbol(symbol)) return ::testing::AssertionFailure() << symbol << " is not in the list";
    form.EdytujBtnClick();
    if (!form.Editing()) return ::testing::AssertionFailure() << "no edit of " << symbol;
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (QApplication::focusWidget() != field) return ::testing::AssertionFailure() << "the field has no keyboard";
    return ::testing::AssertionSuccess();
}

// "&Zapisz" clicked as the mouse does: the edit is stored and ends.
::testing::AssertionResult SavedByAClick(TFirmyORAH& form) {
    qz::test::ClickAsTheMouseDoes(form.ZapiszBtn);
    if (form.Editing()) return ::testing::AssertionFailure() << "the edit goes on after a click on \"&Zapisz\"";
    return ::testing::AssertionSuccess();
}

// What the register's drop-downs offer: a street of the year's list, a post office
// for 45-001 and the chart's accounts.
void OfferInDropDowns(const ContractorYear& y, const char* street, const char* postOffice,
                      std::initializer_list<const char*> accounts) {
    ContractorYear::WriteRows(y.year, "Dopisz.db", {{{"DOPISZ", Value(street)}}});
    ContractorYear::WriteRows(y.year, "Miastau.db", {{{"KOD", Value("45-001")}, {"POCZTA", Value(postOffice)}}});
    auto& chart = qz::core::AppDataModule().cdsKontaT;
    for (const char* account : accounts) {
        chart.Append();
        chart.FieldByName("SYMBOL").SetAsString(account);
        chart.Post();
    }
}

}  // namespace

TEST(ContractorRegister, NewSymbolChangeAndDeletion) {
    ContractorYear y({Contractor("DOMYSLNY"), Contractor("KOWAL1", "2014-05-01"), Contractor("NOWAK", "2019-02-01"),
                      Contractor("STARY", "2018-02-01"), Contractor("WIDMO", "2015-01-10")});
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    auto& dm = qz::core::AppDataModule();
    qz::shared::ContractorContext x = ContractorContextFrom(qz::core::Ctx());
    x.CurrentContractorSymbol = "nowak";
    TFirmyORAH form(BookkeepingContractors(), x, BookkeepingContractorHooks(dm));
    form.show();
    EXPECT_EQ(form.FocusedSymbol(), "NOWAK");
    EXPECT_FALSE(form.WczytajBtn->isVisibleTo(&form));
    EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "3 z 5");

    // A new contractor (typed in lower case) takes the company's town and postal code.
    dialogs.ExpectInputLine("lodz1");
    form.NowyClick();
    ASSERT_TRUE(form.Editing());
    EXPECT_EQ(x.CurrentContractorSymbol, "LODZ1");
    EXPECT_EQ(dialogs.InputRequests().back().caption, "Nowy kontrahent");
    EXPECT_EQ(form.edtMiasto->text().toStdString(), "RADOM");
    EXPECT_EQ(form.edtKod->text().toStdString(), "26-600");
    EXPECT_EQ(y.Stored("LODZ1", "SYMBOLKL"), "<none>");  // reaches the table with the save
    form.ZapiszBtnClick();
    EXPECT_FALSE(form.Editing());
    EXPECT_EQ(y.Stored("LODZ1", "NIP"), "LODZ1");
    EXPECT_EQ(y.Stored("LODZ1", "NAZWA1"), "LODZ1");
    EXPECT_EQ(y.Stored("LODZ1", "KOD"), "26-600");
    // The well-formed postal code got its row in the postal-code table.
    {
        qz::db::Table m;
        m.Open(y.year, qz::core::files::Postcodes);
        ASSERT_TRUE(m.FindKey({Value("26-600")}));
        EXPECT_EQ(m.FieldByName("POCZTA").AsString(), "RADOM");
    }

    // A symbol already there is refused; the list stands on it.
    dialogs.ExpectInputLine("kowal1");
    messages.Expect(MessageKind::InformationOk, "Informacja !", "Podany symbol już istnieje.");
    form.NowyClick();
    EXPECT_EQ(form.FocusedSymbol(), "KOWAL1");
    EXPECT_FALSE(form.Editing());

    // KOWAL1's last entry is from 2014: its symbol may change, the old one is gone.
    messages.Expect(MessageKind::InformationYesNo, "Informacja !", "", true);
    dialogs.ExpectInputLine("KOWAL2");
    form.ZmianaSymboluClick();
    ASSERT_TRUE(form.Editing());
    // The save leaves the empty NIP first, as a click does: its exit gives it the symbol.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Pole nie może by puste.");
    form.ZapiszBtnClick();
    EXPECT_EQ(y.Stored("KOWAL1", "SYMBOLKL"), "<none>");
    EXPECT_EQ(y.Stored("KOWAL2", "OSTDATA"), "");
    // WIDMO's (2015) may not; nor the default contractor's.
    ASSERT_TRUE(form.FocusSymbol("WIDMO"));
    messages.ExpectContaining(MessageKind::InformationOk, "Ostatni zapis z dnia : 2015-01-10");
    form.ZmianaSymboluClick();
    ASSERT_TRUE(form.FocusSymbol("DOMYSLNY"));
    messages.Expect(MessageKind::InformationOk, "Informacja !", "Nie można zmieniać domyślnego symbolu.");
    form.ZmianaSymboluClick();

    // Deletion: refused for this year's entries, No keeps, Shift+Delete does nothing, Yes deletes.
    ASSERT_TRUE(form.FocusSymbol("NOWAK"));
    messages.ExpectContaining(MessageKind::WarningOk, "Ostatni zapis z dnia : 2019-02-01");
    Key(form.cxGrid, Qt::Key_Delete);
    ASSERT_TRUE(form.FocusSymbol("STARY"));
    Key(form.cxGrid, Qt::Key_Delete, Qt::ShiftModifier);
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", "Kasowanie pozycji w zbiorze klientów.\rCzy kasować rekord ?",
                    false);
    form.KasujClick();
    EXPECT_EQ(y.Stored("STARY", "SYMBOLKL"), "STARY");
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    Key(form.cxGrid, Qt::Key_Delete);
    EXPECT_EQ(y.Stored("STARY", "SYMBOLKL"), "<none>");
    EXPECT_EQ(y.Stored("NOWAK", "SYMBOLKL"), "NOWAK");

    // Closing hands back the focused contractor.
    ASSERT_TRUE(form.FocusSymbol("WIDMO"));
    form.close();
    EXPECT_EQ(x.CurrentContractorSymbol, "WIDMO");
}

// After a hand-off file named another company's folder the register still works
// on the year open now: a new contractor's postcode joins that year's table.
TEST(ContractorRegister, WorksOnTheOpenYearWhateverFolderTheHandOffNamed) {
    ContractorYear y({Contractor("DOMYSLNY")});
    const std::string other = (y.root.Path() / "INNA" / "2019").string();
    std::filesystem::create_directories(other);
    for (const auto* t : qz::core::TablesOfFolder(qz::core::TableFolder::Year))
        qz::core::CreateDeclaredTable(other, t->def.fileName);
    qz::core::Ctx().YearFolderPath = other;
    RegisterOnScreen s;
    s.dialogs.ExpectInputLine("lodz1");
    s.form.NowyClick();
    s.form.ZapiszBtnClick();
    EXPECT_EQ(y.Stored("LODZ1", "KOD"), "26-600");
    qz::db::Table own;
    own.Open(y.year, qz::core::files::Postcodes);
    EXPECT_TRUE(own.FindKey({Value("26-600")}));
    qz::db::Table others;
    others.Open(other, qz::core::files::Postcodes);
    EXPECT_EQ(others.RecordCount(), 0);
}

// The checks on leaving the account and post-office combos run when the focus
// really leaves them (an editable combo keeps the focus itself, not its line edit).
TEST(ContractorRegister, AccountAndPostOfficeChecksRunWhenTheFocusLeaves) {
    ContractorYear y({Contractor("GAMMA")});
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::shared::ContractorContext x = ContractorContextFrom(qz::core::Ctx());
    auto hooks = BookkeepingContractorHooks(qz::core::AppDataModule());
    hooks.registerLookup = [] { return false; };   // the "&GUS" button on, never run here
    TFirmyORAH form(BookkeepingContractors(), x, hooks);
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.FocusSymbol("GAMMA"));
    form.EdytujBtnClick();
    ASSERT_TRUE(form.Editing());
    auto type = [](QWidget* w, const std::string& text) {
        for (char ch : text) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(ch)));
            QApplication::sendEvent(w, &e);
        }
    };
    auto focus = [](QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    };

    // NIP and Enter reach the "&GUS" button, whose focus mark shows where the next Enter acts.
    focus(form.edtNip);
    form.edtNip->selectAll();
    type(form.edtNip, "5260001111");
    Key(form.edtNip, Qt::Key_Return);
    ASSERT_TRUE(form.GusBtn->hasFocus());
    QStyleOptionButton look;
    look.initFrom(form.GusBtn);
    EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange) << "the style draws the focus mark";

    // "201" typed into "Odbiorca" is out of the receivables group 200.
    focus(form.cbOdbiorca);
    type(form.cbOdbiorca, "201");
    EXPECT_EQ(form.cbOdbiorca->currentText().toStdString(), "201");
    messages.Expect(MessageKind::WarningOk, "Uwaga błąd !",
                    "Konto odbiorcy musi być z grupy kont : 200\r\rBłędny zapis zostanie usunięty.");
    focus(form.cbDostawca);
    EXPECT_TRUE(form.cbOdbiorca->currentText().isEmpty());
    // A payables account of its group passes; Insert clears the account.
    type(form.cbDostawca, "201-GAMMA");
    focus(form.edtKontakt);
    EXPECT_EQ(form.cbDostawca->currentText().toStdString(), "201-GAMMA");
    focus(form.cbOdbiorca);
    type(form.cbOdbiorca, "200-GAMMA");
    Key(form.cbOdbiorca, Qt::Key_Insert);
    EXPECT_TRUE(form.cbOdbiorca->currentText().isEmpty());

    // The post office chosen is copied into an empty town.
    form.edtMiasto->clear();
    emit form.edtMiasto->textEdited(QString());
    focus(form.cbPoczta);
    type(form.cbPoczta, "KIELCE");
    focus(form.edtMiasto);
    EXPECT_EQ(form.edtMiasto->text().toStdString(), "KIELCE");
    form.ZapiszBtnClick();
    EXPECT_EQ(y.Stored("GAMMA", "MIASTO"), "KIELCE");
    EXPECT_EQ(y.Stored("GAMMA", "KONTOFIRM"), "201-GAMMA");
    EXPECT_EQ(y.Stored("GAMMA", "KONTODBIO"), "");
}

// The register's drop-down fields typed key by key where the keyboard is (an
// editable drop-down keeps it itself) and left by Enter, by Tab or by a click on
// "&Zapisz": letters typed in lower case are shown and stored in capitals, the
// last one too; the same typed in capitals are the controls. An entry of the
// field's list spelt in other letter case (as such fields once stored it) neither
// completes what is typed nor takes its place when the field is left.
TEST(ContractorRegister, LettersTypedIntoItsDropDownFieldsAreStoredInCapitals) {
    struct Field {
        const char* caption;
        QComboBox* TFirmyORAH::*box;
        const char* column;  // the contractor's column; empty: the post office of its postal code
        const char* value;   // typed as it is and in lower case; stored as it is
        const char* listed;  // an entry of the field's list, spelt otherwise than it is typed
    };
    const std::vector<Field> fields = {
        {"Odbiorca", &TFirmyORAH::cbOdbiorca, "KONTODBIO", "200-KOWAL", "200-NOWAk"},
        {"Dostawca", &TFirmyORAH::cbDostawca, "KONTOFIRM", "201-KOWAL", "201-NOWAk"},
        {"Ulica", &TFirmyORAH::cbUlica, "ULICA", "ŁĄKOWA", "SZKOLNa"},
        {"Poczta", &TFirmyORAH::cbPoczta, "", "KIELCE", "OPOLe"},
    };
    struct Case {
        const Field& field;
        QString typed;
        const char* leave;  // "Enter", "Tab" or "Zapisz"
        std::string symbol, postcode;  // each case edits a contractor of its own
    };
    std::vector<Case> cases;
    auto add = [&cases](const Field& f, const QString& typed, const char* leave) {
        const std::string n = std::to_string(cases.size());
        cases.push_back({f, typed, leave, "KOWAL" + n, "26-" + std::to_string(600 + cases.size())});
    };
    for (const Field& f : fields) {
        const QString value = QString::fromUtf8(f.value), listed = QString::fromUtf8(f.listed);
        for (const char* leave : {"Enter", "Tab", "Zapisz"})
            for (const QString& typed : {value.toLower(), value}) add(f, typed, leave);
        for (const QString& typed : {listed.toLower(), listed.toUpper()}) add(f, typed, "Tab");
    }
    ContractorYear y(ContractorsOfCases(cases));
    OfferInDropDowns(y, "SZKOLNa", "OPOLe", {"200-NOWAk", "201-NOWAk"});
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    // The post office stored for a postal code, taken off the table again so that
    // the next case finds the list as it was.
    auto takePostOffice = [&y](const std::string& postcode) { return PostOffice(y, postcode, true); };
    for (const Case& c : cases) {
        const std::string typed = c.typed.toStdString(), stored = c.typed.toUpper().toStdString();
        SCOPED_TRACE(std::string(c.field.caption) + " typed " + typed + ", left by " + c.leave);
        QComboBox* box = form.*c.field.box;
        ASSERT_TRUE(EditingIn(form, c.symbol, box));
        box->lineEdit()->selectAll();
        qz::test::Type(c.typed);
        EXPECT_EQ(box->currentText().toStdString(), stored);
        const std::string leave = c.leave;
        if (leave == "Enter") qz::test::Press(Qt::Key_Return, "\r");
        if (leave == "Tab") qz::test::Press(Qt::Key_Tab, "\t");
        ASSERT_TRUE(SavedByAClick(form));
        EXPECT_EQ(*c.field.column ? y.Stored(c.symbol, c.field.column) : takePostOffice(c.postcode), stored);
    }
}

// Text pasted by Ctrl+V over a field under the capitals rule, a drop-down's or a
// plain one's, is stored as the field shows it, in capitals, however the field is
// left: the record never takes the text as it was pasted. Pasted in capitals (the
// control rows) it is stored as it is.
TEST(ContractorRegister, TextPastedIntoItsCapitalsFieldsIsStoredInCapitals) {
    struct Field {
        const char* caption;
        QLineEdit* (*edit)(TFirmyORAH&);
        const char* column;  // the contractor's column; empty: the post office of its postal code
        const char* value;   // pasted in lower case and as it is; stored as it is
    };
    const Field fields[] = {
        {"Odbiorca", [](TFirmyORAH& f) { return f.cbOdbiorca->lineEdit(); }, "KONTODBIO", "200-KOWAL"},
        {"Dostawca", [](TFirmyORAH& f) { return f.cbDostawca->lineEdit(); }, "KONTOFIRM", "201-ŻAK"},
        {"Ulica", [](TFirmyORAH& f) { return f.cbUlica->lineEdit(); }, "ULICA", "POLNA"},
        {"Miejscowość", [](TFirmyORAH& f) { return f.edtMiasto; }, "MIASTO", "ŁÓDŹ"},
        {"Poczta", [](TFirmyORAH& f) { return f.cbPoczta->lineEdit(); }, "", "KIELCE"},
    };
    struct Case {
        const Field& field;
        QString pasted;
        bool tab;  // left by Tab before "Zapisz", or "Zapisz" straight from the field
        std::string symbol, postcode;  // each case edits a contractor of its own
    };
    std::vector<Case> cases;
    for (const Field& f : fields) {
        const QString value = QString::fromUtf8(f.value);
        for (const auto& [pasted, tab] : {std::pair{value.toLower(), true}, {value.toLower(), false}, {value, true}})
            cases.push_back({f, pasted, tab, "WKLEJ" + std::to_string(cases.size()),
                             "27-" + std::to_string(600 + cases.size())});
    }
    ContractorYear y(ContractorsOfCases(cases));
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    for (const Case& c : cases) {
        const std::string stored = c.pasted.toUpper().toStdString();
        SCOPED_TRACE(std::string(c.field.caption) + " pasted " + c.pasted.toStdString() + (c.tab ? ", Tab" : ""));
        QLineEdit* edit = c.field.edit(form);
        QWidget* field = qobject_cast<QComboBox*>(edit->parentWidget()) ? edit->parentWidget() : edit;
        ASSERT_TRUE(EditingIn(form, c.symbol, field));
        edit->selectAll();
        qz::test::PasteByCtrlV(c.pasted);
        EXPECT_EQ(edit->text().toStdString(), stored);
        if (c.tab) qz::test::Press(Qt::Key_Tab, "\t");
        ASSERT_TRUE(SavedByAClick(form));
        EXPECT_EQ(*c.field.column ? y.Stored(c.symbol, c.field.column) : PostOffice(y, c.postcode), stored);
        EXPECT_EQ(edit->text().toStdString(), stored);
    }
}

// Text pasted or dropped into a field with a character rule and a length keeps
// what the rule lets through: the rule drops the blanks and dashes first and the
// field's length cuts after, so a NIP pasted as it is written keeps all its digits
// and a postal code pasted with blanks about its dash keeps its last digit. Text
// the rule passes whole is stored as pasted (the control rows, the last one in a
// plain field of capitals).
TEST(ContractorRegister, TextPastedIntoAFieldWithALengthKeepsWhatItsRuleLetsThrough) {
    struct Case {
        const char* caption;
        QLineEdit* TFirmyORAH::*edit;
        const char* column;
        const char* pasted;
        const char* stored;
        std::string road;  // "Ctrl+V", "menu" (of the right button) or "drop"
        std::string symbol, postcode;  // each case edits a contractor of its own
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* caption, QLineEdit* TFirmyORAH::*edit, const char* column, const char* pasted,
                        const char* stored, const char* road) {
        cases.push_back({caption, edit, column, pasted, stored, road, "WKLEJ" + std::to_string(cases.size()),
                         "27-" + std::to_string(700 + cases.size())});
    };
    add("NIP", &TFirmyORAH::edtNip, "NIP", "PL 526-104-09-11", "PL5261040911", "Ctrl+V");
    add("NIP", &TFirmyORAH::edtNip, "NIP", "pl 526-104-09-12", "PL5261040912", "menu");
    add("NIP", &TFirmyORAH::edtNip, "NIP", "PL 526-104-09-13", "PL5261040913", "drop");
    add("Kod", &TFirmyORAH::edtKod, "KOD", "26 - 614", "26-614", "Ctrl+V");
    add("NIP", &TFirmyORAH::edtNip, "NIP", "PL5261040915", "PL5261040915", "Ctrl+V");
    add("Nazwa skr.", &TFirmyORAH::edtNazwaSkr, "NAZWASKR", "firma wklejona", "FIRMA WKLEJONA", "menu");
    ContractorYear y(ContractorsOfCases(cases));
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.pasted + " by " + c.road);
        QApplication::setActiveWindow(&form);   // back from the menu that had it
        QLineEdit* edit = form.*c.edit;
        ASSERT_TRUE(EditingIn(form, c.symbol, edit));
        const QString pasted = QString::fromUtf8(c.pasted);
        QApplication::clipboard()->setText(pasted);
        if (c.road == "drop") {
            edit->clear();
            qz::test::DropText(edit, pasted);
        } else {
            edit->selectAll();
            if (c.road == "Ctrl+V") {
                qz::test::PressCtrl(Qt::Key_V);
            } else {
                qz::test::RightClickAsTheMouseDoes(edit, edit->rect().center());
                ASSERT_TRUE(qz::test::PasteFromTheMenu());
            }
        }
        EXPECT_EQ(edit->text().toStdString(), c.stored);
        qz::test::Press(Qt::Key_Tab, "\t");
        ASSERT_TRUE(SavedByAClick(form));
        EXPECT_EQ(y.Stored(c.symbol, c.column), c.stored);
        EXPECT_EQ(edit->text().toStdString(), c.stored);
    }
}

// Ctrl+Z after a paste that the field's rule made takes back the paste alone: the
// field shows the text typed before it, and "&Zapisz" stores that text.
TEST(ContractorRegister, CtrlZAfterAPasteKeepsAndStoresTheTextTypedBeforeIt) {
    struct Case {
        const char* caption;
        QWidget* (*field)(TFirmyORAH&);
        const char* column;
        const char* typed;
        const char* pasted;
        const char* stored;
        std::string symbol, postcode;  // each case edits a contractor of its own
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* caption, QWidget* (*field)(TFirmyORAH&), const char* column, const char* typed,
                        const char* pasted, const char* stored) {
        cases.push_back({caption, field, column, typed, pasted, stored, "COFNIJ" + std::to_string(cases.size()),
                         "29-" + std::to_string(600 + cases.size())});
    };
    add("Ulica", [](TFirmyORAH& f) -> QWidget* { return f.cbUlica; }, "ULICA", "polna", " 5a", "POLNA");
    add("NIP", [](TFirmyORAH& f) -> QWidget* { return f.edtNip; }, "NIP", "5261040828", " pl", "5261040828");
    ContractorYear y(ContractorsOfCases(cases));
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + ": " + c.typed + ", pasted " + c.pasted);
        QWidget* field = c.field(form);
        auto* box = qobject_cast<QComboBox*>(field);
        QLineEdit* edit = box ? box->lineEdit() : qobject_cast<QLineEdit*>(field);
        ASSERT_TRUE(EditingIn(form, c.symbol, field));
        edit->selectAll();
        qz::test::Type(QString::fromUtf8(c.typed));
        qz::test::PasteByCtrlV(QString::fromUtf8(c.pasted));
        qz::test::PressCtrl(Qt::Key_Z);
        EXPECT_EQ(edit->text().toStdString(), c.stored);
        ASSERT_TRUE(SavedByAClick(form));
        EXPECT_EQ(y.Stored(c.symbol, c.column), c.stored);
    }
}

// An account typed or pasted into the customer's or the supplier's drop-down
// stops at the length of its column: what the field shows is what is stored.
TEST(ContractorRegister, AnAccountLongerThanItsColumnIsShownAsItIsStored) {
    struct Case {
        const char* caption;
        QComboBox* TFirmyORAH::*box;
        const char* column;
        const char* put;
        bool pasted;
        const char* stored;
        std::string symbol, postcode;  // each case edits a contractor of its own
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* caption, QComboBox* TFirmyORAH::*box, const char* column, const char* put,
                        bool pasted, const char* stored) {
        cases.push_back({caption, box, column, put, pasted, stored, "DLUGIE" + std::to_string(cases.size()),
                         "29-" + std::to_string(700 + cases.size())});
    };
    add("Odbiorca", &TFirmyORAH::cbOdbiorca, "KONTODBIO", "200-kowalskijanusz-123", false, "200-KOWALSKIJANUSZ-1");
    add("Dostawca", &TFirmyORAH::cbDostawca, "KONTOFIRM", "201-kowalskijanusz-123", false, "201-KOWALSKIJANUSZ-1");
    add("Odbiorca", &TFirmyORAH::cbOdbiorca, "KONTODBIO", "200-nowakowskiadam-45", true, "200-NOWAKOWSKIADAM-4");
    add("Dostawca", &TFirmyORAH::cbDostawca, "KONTOFIRM", "201-NOWAKOWSKIADAM-45", true, "201-NOWAKOWSKIADAM-4");
    ContractorYear y(ContractorsOfCases(cases));
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + (c.pasted ? " pasted " : " typed ") + c.put);
        QComboBox* box = form.*c.box;
        ASSERT_TRUE(EditingIn(form, c.symbol, box));
        box->lineEdit()->selectAll();
        if (c.pasted) {
            qz::test::PasteByCtrlV(QString::fromUtf8(c.put));
        } else {
            qz::test::Type(QString::fromUtf8(c.put));
        }
        EXPECT_EQ(box->currentText().toStdString(), c.stored);
        ASSERT_TRUE(SavedByAClick(form));
        EXPECT_EQ(y.Stored(c.symbol, c.column), c.stored);
        EXPECT_EQ(box->currentText().toStdString(), c.stored);
    }
}

// A code typed key by key into a drop-down field whose list holds a longer one
// that begins with it is shown and stored as typed, however the field is left (by
// Enter, by Tab or by a click on "&Zapisz"): the list completes nothing in the
// field. The longer one picked from the list is shown and stored as picked.
TEST(ContractorRegister, ACodeTypedIntoADropDownFieldIsTheCodeStored) {
    struct Field {
        const char* caption;
        QComboBox* TFirmyORAH::*box;
        const char* column;  // the contractor's column; empty: the post office of its postal code
        const char* typed;
        const char* listed;  // an entry of the field's list that begins with the typed text
    };
    const std::vector<Field> fields = {
        {"Odbiorca", &TFirmyORAH::cbOdbiorca, "KONTODBIO", "200-0", "200-05"},
        {"Dostawca", &TFirmyORAH::cbDostawca, "KONTOFIRM", "201-0", "201-05"},
        {"Ulica", &TFirmyORAH::cbUlica, "ULICA", "SZKOLN", "SZKOLNA"},
        {"Poczta", &TFirmyORAH::cbPoczta, "", "OPOL", "OPOLE"},
    };
    struct Case {
        const Field& field;
        std::string leave;  // "Enter", "Tab", "Zapisz", or "list": the listed entry picked
        std::string symbol, postcode;  // each case edits a contractor of its own
    };
    std::vector<Case> cases;
    for (const Field& f : fields)
        for (const char* leave : {"Enter", "Tab", "Zapisz", "list"})
            cases.push_back({f, leave, "KOD" + std::to_string(cases.size()), "28-" + std::to_string(600 + cases.size())});
    ContractorYear y(ContractorsOfCases(cases));
    OfferInDropDowns(y, "SZKOLNA", "OPOLE", {"200-05", "201-05"});
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    for (const Case& c : cases) {
        const std::string stored = c.leave == "list" ? c.field.listed : c.field.typed;
        SCOPED_TRACE(std::string(c.field.caption) + " typed " + c.field.typed + ", left by " + c.leave);
        QApplication::setActiveWindow(&form);   // back from the list that had it
        QComboBox* box = form.*c.field.box;
        ASSERT_TRUE(EditingIn(form, c.symbol, box));
        ASSERT_GE(box->findText(QString::fromUtf8(c.field.listed)), 0);
        box->lineEdit()->selectAll();
        qz::test::Type(QString::fromUtf8(c.field.typed));
        EXPECT_EQ(box->currentText().toStdString(), c.field.typed);
        if (c.leave == "Enter") qz::test::Press(Qt::Key_Return, "\r");
        if (c.leave == "Tab") qz::test::Press(Qt::Key_Tab, "\t");
        if (c.leave == "list") {
            ASSERT_TRUE(qz::test::PickFromListByKeys(box, box->findText(QString::fromUtf8(c.field.listed))));
        }
        EXPECT_EQ(box->currentText().toStdString(), stored);
        ASSERT_TRUE(SavedByAClick(form));
        EXPECT_EQ(*c.field.column ? y.Stored(c.symbol, c.field.column) : PostOffice(y, c.postcode, true), stored);
        EXPECT_EQ(box->currentText().toStdString(), stored);
    }
}

TEST(ContractorRegister, SearchNipWarningsAndDuplicateNip) {
    Row a = Contractor("ALFA1");
    a.push_back({"NIP", Value("5260001111")});
    Row b = Contractor("BETA2");
    b.push_back({"NAZWA1", Value("BETA HURT")});
    ContractorYear y({a, b, Contractor("GAMMA")});
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::shared::ContractorContext x = ContractorContextFrom(qz::core::Ctx());
    TFirmyORAH form(BookkeepingContractors(), x, BookkeepingContractorHooks(qz::core::AppDataModule()));
    form.show();

    // The text up to the caret, blanks removed, filters; blanks alone remove the
    // filter, the list staying on the contractor it marks.
    form.edtSzukaj->setText("BE TA XYZ");
    form.edtSzukaj->setCursorPosition(5);
    form.edtSzukajKeyUp();
    EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "1 z 1");
    EXPECT_EQ(form.FocusedSymbol(), "BETA2");
    // Esc empties the edit and keeps the filter; leaving shows the filter prompt.
    form.edtSzukajEscape();
    EXPECT_TRUE(form.edtSzukaj->text().isEmpty());
    form.edtSzukajExit();
    EXPECT_EQ(form.edtSzukaj->placeholderText().toStdString(), "USUŃ  FILTR");
    EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "1 z 1");
    // Entering the edit again removes the filter, and the prompt to remove it.
    form.edtSzukajEnter();
    EXPECT_EQ(form.edtSzukaj->placeholderText().toStdString(), "WPISZ  OPIS");
    EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "2 z 3");
    form.edtSzukaj->setText("   ");
    form.edtSzukaj->setCursorPosition(3);
    form.edtSzukajKeyUp();
    EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "2 z 3");
    EXPECT_EQ(form.FocusedSymbol(), "BETA2");
    form.edtSzukajExit();
    EXPECT_EQ(form.edtSzukaj->placeholderText().toStdString(), "WPISZ  OPIS");
    // Enter on a search that found nothing empties the edit and removes the filter.
    form.edtSzukaj->setText("QQQ");
    form.edtSzukaj->setCursorPosition(3);
    form.edtSzukajKeyUp();
    EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "< Brak danych >");
    form.edtSzukajAccept();
    EXPECT_TRUE(form.edtSzukaj->text().isEmpty());
    EXPECT_EQ(form.NavigatorInfo->text().toStdString().substr(1), " z 3");

    // Editing GAMMA: a NIP of five digits warns, ten digits pass; the same NIP and
    // town as ALFA1 warns on saving, and the list, ordered by NIP so that the two
    // stand together, stays on GAMMA.
    ASSERT_TRUE(form.FocusSymbol("GAMMA"));
    form.EdytujBtnClick();
    ASSERT_TRUE(form.Editing());
    form.edtNip->setText("12345");
    messages.ExpectContaining(MessageKind::WarningOk, "- NIP musi zawierać 10 znaków cyfrowych (bez -). ");
    form.edtNipExit();
    form.edtNip->setText("");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Pole nie może by puste.");
    form.edtNipExit();
    EXPECT_EQ(form.edtNip->text().toStdString(), "GAMMA");
    form.edtNip->setText("5260001111");
    emit form.edtNip->textEdited(form.edtNip->text());
    form.edtNipExit();
    // EU code: "DE" fills the identifier and shows the format; a letter and a digit clear both.
    form.edtKodDE->setText("DE");
    messages.ExpectContaining(MessageKind::InformationOk, "NIEMCY");
    form.edtKodDEExit();
    EXPECT_EQ(form.edtIdentyfik->text().toStdString(), "DE");
    form.edtKodDE->setText("D1");
    form.edtIdentyfik->clear();
    form.edtKodDEExit();
    EXPECT_TRUE(form.edtKodDE->text().isEmpty());
    // A receivables account out of its group is erased.
    form.cbOdbiorca->setEditText("201-GAMMA");
    messages.Expect(MessageKind::WarningOk, "Uwaga błąd !",
                    "Konto odbiorcy musi być z grupy kont : 200\r\rBłędny zapis zostanie usunięty.");
    form.cbOdbiorcaExit();
    EXPECT_TRUE(form.cbOdbiorca->currentText().isEmpty());
    messages.ExpectContaining(MessageKind::WarningOk, "Podany symbol NIP już istnieje dla firmy o symbolu < ALFA1> ");
    form.ZapiszBtnClick();
    EXPECT_EQ(y.Stored("GAMMA", "NIP"), "5260001111");
    EXPECT_EQ(form.FocusedSymbol(), "GAMMA");
    EXPECT_EQ(x.ContractorNip, "5260001111");
    EXPECT_EQ(qz::core::AppDataModule().cdsKlienciT.IndexFieldNames(), "NIP");
}

// A symbol change asked for under a search removes the search and leaves the list
// on the contractor it was asked for (on its new symbol once saved), whatever the
// answer; the closing hands that contractor back.
TEST(ContractorRegister, ASymbolChangeUnderASearchStaysOnItsContractor) {
    struct Case {
        const char* name;
        const char* symbol;
        std::function<void(RegisterOnScreen&)> answer;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"declined", "KOWAL1",
         [](RegisterOnScreen& r) { r.messages.Expect(MessageKind::InformationYesNo, "Informacja !", "", false); },
         "KOWAL1"},
        {"refused for this year's entries", "KOWAL2",
         [](RegisterOnScreen& r) {
             r.messages.ExpectContaining(MessageKind::InformationOk, "Ostatni zapis z dnia : 2019-01-05");
         },
         "KOWAL2"},
        {"changed and saved", "KOWAL1",
         [](RegisterOnScreen& r) {
             r.messages.Expect(MessageKind::InformationYesNo, "Informacja !", "", true);
             r.dialogs.ExpectInputLine("KOWAL9");
         },
         "KOWAL9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContractorYear y({Contractor("ALFA1"), Contractor("KOWAL1"), Contractor("KOWAL2", "2019-01-05")});
        RegisterOnScreen r;
        TFirmyORAH& form = r.form;
        form.edtSzukaj->setFocus();
        qz::test::Type("KOW");
        ASSERT_TRUE(form.FocusSymbol(c.symbol));
        c.answer(r);
        form.ZmianaSymbolu->trigger();
        if (form.Editing()) {
            // The save leaves the empty NIP, whose exit gives it the symbol and says so.
            r.messages.Expect(MessageKind::WarningOk, "Uwaga !", "Pole nie może by puste.");
            qz::test::ClickAsTheMouseDoes(form.ZapiszBtn);
        }
        EXPECT_EQ(form.NavigatorInfo->text().toStdString().substr(1), " z 3") << "the search is removed";
        EXPECT_EQ(form.FocusedSymbol(), c.after);
        EXPECT_EQ(qz::test::MarkFault(form.cxGrid), "");
        form.close();
        EXPECT_EQ(r.x.CurrentContractorSymbol, c.after);
    }
}

TEST(ContractorRegister, DescriptionWordsGoToThePhraseList) {
    EXPECT_EQ(DescriptionPhraseWords("KOMPUTER DRUKARKA 12/05/2019 MYSZ"),
              (std::vector<std::string>{"KOMPUTER", "DRUKARKA"}));
    EXPECT_EQ(DescriptionPhraseWords("PAPIER,TONERY"), (std::vector<std::string>{"PAPIER", "TONERY"}));
}

// The warehouse program's contractor table: no EU or account fields, a short
// name of 40 characters and the housing-community fields.
TEST(ContractorRegister, WarehouseLayout) {
    qz::test::EnsureApplication();
    qz::core::ResetContext();
    qz::test::TempFolder root;
    const std::string year = (root.Path() / "2019.MRQ").string();
    using namespace qz::db;
    TableDef layout;
    layout.fileName = "Klienci.db";
    layout.fields = {A("SYMBOLKL", 14), A("NAZWASKR", 40),  A("NIP", 13),       A("KOD", 6),         A("MIASTO", 26),
                     A("ULICA", 30),    A("NRDOM", 5),      A("NRLOK", 5),      A("NAZWA1", 80),     A("OSTDATA", 10),
                     I("GRUPA"),        A("PRZELNAZ1", 50), A("PRZELNAZ2", 50), A("PRZELRACH", 35),  A("DOPISEK", 40),
                     A("WSPOLNOTA", 40), N("LICZKOSZT")};
    layout.primaryKey = {"SYMBOLKL"};
    qz::test::WriteTable(year, layout,
                         {{{"SYMBOLKL", Value("MAGAZYN1")}, {"NAZWASKR", Value("HURTOWNIA")}},
                          {{"SYMBOLKL", Value("SKLEP22")}, {"NAZWASKR", Value("SKLEP")}, {"MIASTO", Value("KIELCE")}}});
    Table table;
    table.Open(year, "Klienci.db");
    qz::data::ClientDataSet ds("cdsKlienciT");
    ds.SetTable(&table);
    ds.Open();

    qz::shared::ContractorContext x;
    x.YearFolder = year;
    x.CurrentYear = 2019;
    x.CurrentYearText = "2019";
    x.CompanyCity = "KIELCE";
    x.CompanyPostcode = "25-001";
    qz::shared::ContractorHooks h;
    h.contractors = &ds;
    h.apply = [](qz::data::ClientDataSet& d) { return d.ApplyUpdates().Ok(); };
    h.descriptionWords = &DescriptionPhraseWords;
    const auto profile = qz::shared::WarehouseContractorProfile(layout);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::shared::TFirmyM form(profile, x, h);
    form.show();

    // No EU or account control, no such column; the short name takes 40 characters.
    EXPECT_EQ(form.edtKodDE, nullptr);
    EXPECT_EQ(form.edtIdentyfik, nullptr);
    EXPECT_EQ(form.cbOdbiorca, nullptr);
    EXPECT_EQ(form.cbDostawca, nullptr);
    EXPECT_FALSE(form.PrzelewBtn->isVisibleTo(&form));
    EXPECT_FALSE(form.ObrotyBtn->isVisibleTo(&form));
    EXPECT_EQ(form.edtNazwaSkr->maxLength(), 40);
    const auto* model = form.cxGrid->model();
    for (int i = 0; i < model->columnCount(); ++i) {
        const std::string h2 = model->headerData(i, Qt::Horizontal).toString().toStdString();
        EXPECT_TRUE(h2 != "Kod UE" && h2 != "Identyfikator UE" && h2 != "Konto firm." && h2 != "Konto odb.") << h2;
    }

    // Search.
    form.edtSzukaj->setText("KIEL");
    form.edtSzukaj->setCursorPosition(4);
    form.edtSzukajKeyUp();
    EXPECT_EQ(form.FocusedSymbol(), "SKLEP22");
    EXPECT_EQ(ds.RecordCount(), 1);

    // New contractor with the warehouse's own defaults, saved.
    dialogs.ExpectInputLine("NOWY-KLIENT");
    form.NowyClick();
    ASSERT_TRUE(form.Editing());
    EXPECT_EQ(ds.RecordCount(), 3);  // the search filter went away
    form.edtNazwaSkr->setText(QString(45, 'X'));
    emit form.edtNazwaSkr->textEdited(form.edtNazwaSkr->text());
    form.ZapiszBtnClick();
    {
        Table t;
        t.Open(year, "Klienci.db");
        ASSERT_TRUE(t.FindKey({Value("NOWY-KLIENT")}));
        EXPECT_EQ(t.FieldByName("WSPOLNOTA").AsString(), "GRUPA DOMYŚLNA");
        EXPECT_DOUBLE_EQ(t.FieldByName("LICZKOSZT").AsDouble(), 1.0);
        EXPECT_EQ(t.FieldByName("NAZWASKR").AsString(), std::string(40, 'X'));
        EXPECT_EQ(t.FieldByName("MIASTO").AsString(), "KIELCE");
        EXPECT_EQ(t.FieldByName("NIP").AsString(), "NOWY-KLIENT");
    }

    // Delete.
    ASSERT_TRUE(form.FocusSymbol("MAGAZYN1"));
    messages.Expect(MessageKind::InformationYesNo, "Uwaga !", "", true);
    form.KasujClick();
    {
        Table t;
        t.Open(year, "Klienci.db");
        EXPECT_FALSE(t.FindKey({Value("MAGAZYN1")}));
    }
    form.close();
}

TEST(ContractorSearchForBankLines, ChoosingAndClosing) {
    ContractorYear y({Contractor("BEZKONTA"), Contractor("ZKONTEM", "", "11 2222 3333 4444 5555 6666 7777")});
    auto& c = qz::core::Ctx();
    c.PartnerBankAccount = "99 8888 7777 6666 5555 4444 3333";
    c.DialogText = "-120,00";
    c.BankLineIsCredit = false;
    auto& dm = qz::core::AppDataModule();
    qz::test::ScriptedMessages messages;

    {   // Without an account: the double click only confirms, "&Zapisz" closes with it.
        TOFirmySzuk form(dm);
        form.show();
        EXPECT_EQ(form.LabRachunek->text().toStdString(), "Na rachunek");
        EXPECT_EQ(form.LabStrona->text().toStdString(), "Obciążenie");
        EXPECT_EQ(form.edtKwota->text().toStdString(), "-120,00 PLN");
        ASSERT_TRUE(form.FocusSymbol("BEZKONTA"));
        form.Choose();
        EXPECT_TRUE(c.DialogConfirmed);
        EXPECT_FALSE(form.Closed());
        form.ZapiszClick();
        EXPECT_TRUE(form.Closed());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(c.CurrentContractorSymbol, "BEZKONTA");
    }
    {   // With an account: the question names both accounts; No keeps the window open.
        TOFirmySzuk form(dm);
        form.show();
        ASSERT_TRUE(form.FocusSymbol("ZKONTEM"));
        messages.Expect(MessageKind::WarningYesNo, "Uwaga zmiana rachunku bankowego !",
                        "Wybrany kontrahent : \rZKONTEM\rma już zapisany rachunek bankowy. \r\rCzy chcesz zmienić obecny "
                        "zapis ?\r\rObecnie jest : 11 2222 3333 4444 5555 6666 7777\rPo zmianie   : 99 8888 7777 6666 "
                        "5555 4444 3333",
                        false);
        form.ZapiszClick();
        EXPECT_FALSE(form.Closed());
        EXPECT_FALSE(c.DialogConfirmed);
        messages.Expect(MessageKind::WarningYesNo, "", "", true);
        Key(form.cxGrid, Qt::Key_Return);
        EXPECT_TRUE(form.Closed());
        EXPECT_TRUE(c.DialogConfirmed);
        EXPECT_EQ(c.CurrentContractorSymbol, "ZKONTEM");
    }
    {   // The search: Esc empties the edit and keeps the filter.
        TOFirmySzuk form(dm);
        form.show();
        form.edtSzukaj->setText("NTEM");
        form.edtSzukaj->setCursorPosition(4);
        form.edtSzukajKeyUp();
        EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "1 z 1");
        form.edtSzukajEscape();
        form.edtSzukajExit();
        EXPECT_TRUE(form.edtSzukaj->text().isEmpty());
        EXPECT_EQ(form.edtSzukaj->placeholderText().toStdString(), "USUŃ  FILTR");
        EXPECT_EQ(dm.cdsKlienciT.RecordCount(), 1);
        form.AnulujClick();
        EXPECT_EQ(dm.cdsKlienciT.RecordCount(), 2);  // closing removes the filter
        EXPECT_EQ(c.CurrentContractorSymbol, "");
    }
    {   // A search typed stays while the keyboard goes to another program and back
        // and while a box is over the window; a click back into the box removes it.
        TOFirmySzuk form(dm);
        qz::test::ShowActive(form);
        qz::test::ClickAsTheMouseDoes(form.edtSzukaj);
        qz::test::Type("NTEM");
        EXPECT_EQ(dm.cdsKlienciT.RecordCount(), 1);
        qz::test::ToAnotherProgramAndBack(form);
        qz::test::BoxOverTheWindow(form);
        EXPECT_EQ(QApplication::focusWidget(), form.edtSzukaj);
        EXPECT_EQ(form.edtSzukaj->text().toStdString(), "NTEM");
        EXPECT_EQ(dm.cdsKlienciT.RecordCount(), 1);
        form.cxGrid->setFocus(Qt::TabFocusReason);
        qz::test::ClickAsTheMouseDoes(form.edtSzukaj);
        EXPECT_EQ(dm.cdsKlienciT.RecordCount(), 2);
        form.AnulujClick();
    }
    {   // The close box hands back nothing.
        c.BankLineIsCredit = true;
        TOFirmySzuk form(dm);
        form.show();
        EXPECT_EQ(form.LabRachunek->text().toStdString(), "Z rachunku");
        EXPECT_EQ(form.LabStrona->text().toStdString(), "Uznanie");
        ASSERT_TRUE(form.FocusSymbol("BEZKONTA"));
        form.close();
        EXPECT_TRUE(form.Closed());
        EXPECT_FALSE(c.DialogConfirmed);
        EXPECT_EQ(c.CurrentContractorSymbol, "");
    }
}

TEST(ContractorRegister, RegisterLookupTakesTheDifferingValues) {
    Row r = Contractor("GUSIK");
    r.push_back({"NIP", Value("526-000-11-11")});
    r.push_back({"KOD", Value("26-600")});
    r.push_back({"ULICA", Value("LIPOWA")});
    ContractorYear y({r});
    qz::test::ScriptedMessages messages;
    auto hooks = BookkeepingContractorHooks(qz::core::AppDataModule());
    std::string nipSeen;
    int callerSeen = 0;
    hooks.registerLookup = [&] {
        auto& s = qz::shared::GusState();
        nipSeen = s.NipDigits;
        callerSeen = s.LookupCaller;
        EXPECT_EQ(s.Held.Street, "LIPOWA");
        s.Gus.Name = "GUSIK SP. Z O.O.";
        s.Gus.Postcode = "26-601";
        s.Gus.Locality = "RADOM";
        s.Gus.Street = "LIPOWA";
        s.Gus.Building = "7";
        s.Gus.Flat = "";
        s.Gus.City = "RADOM 2";
        s.DialogConfirmed = true;  // "&Wstaw dane"
        return true;
    };
    qz::shared::ContractorContext x = ContractorContextFrom(qz::core::Ctx());
    TFirmyORAH form(BookkeepingContractors(), x, hooks);
    form.show();
    ASSERT_TRUE(form.FocusSymbol("GUSIK"));
    form.EdytujBtnClick();
    // The lookup runs from the "&GUS" menu's first item; the status checks are not offered.
    auto* gusMenu = form.findChild<QToolButton*>("GusMenuBtn");
    ASSERT_NE(gusMenu, nullptr);
    const auto items = gusMenu->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text().toStdString(), "&GUS-Pobierz dane podmiotu - NIP, NAZWA, ADRES itd");
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());
    items[0]->trigger();
    EXPECT_EQ(nipSeen, "5260001111");
    EXPECT_EQ(callerSeen, 2);
    EXPECT_EQ(form.edtNazwaSkr->text().toStdString(), "GUSIK SP. Z O.O.");
    EXPECT_EQ(form.edtNazwa1->text().toStdString(), "GUSIK SP. Z O.O.");
    EXPECT_EQ(form.edtKod->text().toStdString(), "26-601");
    EXPECT_EQ(form.edtDom->text().toStdString(), "7");
    {  // the new code's post office is written at once
        qz::db::Table m;
        m.Open(y.year, qz::core::files::Postcodes);
        ASSERT_TRUE(m.FindKey({Value("26-601")}));
        EXPECT_EQ(m.FieldByName("POCZTA").AsString(), "RADOM 2");
    }
    form.ZapiszBtnClick();
    EXPECT_EQ(y.Stored("GUSIK", "NAZWA1"), "GUSIK SP. Z O.O.");
    EXPECT_EQ(y.Stored("GUSIK", "KOD"), "26-601");
    EXPECT_EQ(y.Stored("GUSIK", "ULICA"), "LIPOWA");
    EXPECT_EQ(y.Stored("GUSIK", "NRDOM"), "7");
}

// The register from the keyboard: the list has the focus, Enter opens the
// editing, Enter walks the street, the account combos and the description
// without landing on their "+" buttons, and Enter in the bank account saves.
TEST(ContractorRegister, KeyboardRoadThroughTheEditPanel) {
    Row nowak = Contractor("NOWAK", "2019-02-01");
    nowak.push_back({"NIP", Value("5261040828")});
    nowak.push_back({"NAZWA1", Value("Jan Nowak")});
    ContractorYear y({Contractor("DOMYSLNY"), nowak});
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    auto& dm = qz::core::AppDataModule();
    qz::shared::ContractorContext x = ContractorContextFrom(qz::core::Ctx());
    x.CurrentContractorSymbol = "NOWAK";
    TFirmyORAH form(BookkeepingContractors(), x, BookkeepingContractorHooks(dm));
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form.cxGrid);
    auto press = [](int key) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
        QApplication::sendEvent(w, &e);
    };
    press(Qt::Key_Return);
    ASSERT_TRUE(form.Editing());
    EXPECT_EQ(QApplication::focusWidget(), form.edtNip);
    // At 1366x740 with the panel open the NIP is shown whole, in its edit and in the list.
    form.resize(1366, 740);
    QApplication::processEvents();
    EXPECT_GE(form.edtNip->width(), form.edtNip->fontMetrics().horizontalAdvance("5261040828") + 8);
    for (int col = 0; col < form.cxGrid->model()->columnCount(); ++col)
        if (form.cxGrid->model()->headerData(col, Qt::Horizontal).toString() == "NIP") {
            EXPECT_GE(form.cxGrid->columnWidth(col), form.cxGrid->fontMetrics().horizontalAdvance("5261040828"));
        }
    struct Step {
        QWidget* from;
        QWidget* to;
    };
    for (const Step& s : {Step{form.cbUlica, form.edtDom}, Step{form.cbOdbiorca, form.cbDostawca},
                          Step{form.cbDostawca, form.edtDopisek}, Step{form.edtDopisek, form.edtKontakt},
                          Step{form.edtKontakt, form.edtRachunek}}) {
        if (!s.from || !s.to) continue;
        s.from->setFocus();
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), s.to)
            << s.from->objectName().toStdString() << " -> "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    }
    form.edtRachunek->setFocus();
    form.edtRachunek->setCursorPosition(0);
    for (QChar c : QString("12345678901234567890123456")) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(form.edtRachunek, &e);
    }
    press(Qt::Key_Return);
    EXPECT_FALSE(form.Editing()) << "Enter in the bank account saves";
    EXPECT_EQ(y.Stored("NOWAK", "PRZELRACH"), "12 3456 7890 1234 5678 9012 3456");
    form.close();
}

// Every Alt letter of the register reaches one command, while browsing and while a
// contractor is edited (when "&Zapisz" shows beside the close button).
TEST(ContractorRegister, EveryAltLetterRunsOneCommandWhileBrowsingAndEditing) {
    ContractorYear y({Contractor("GAMMA")});
    RegisterOnScreen r;
    TFirmyORAH& form = r.form;
    auto& messages = r.messages;
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.FocusSymbol("GAMMA"));
    EXPECT_EQ(qz::ui::AcceleratorFaults(form), std::vector<std::string>{}) << "browsing";
    form.EdytujBtnClick();
    ASSERT_TRUE(form.Editing());
    QCoreApplication::processEvents();
    EXPECT_EQ(qz::ui::AcceleratorFaults(form), std::vector<std::string>{}) << "editing";
    // The save leaves the empty NIP, whose exit gives it the symbol and says so.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Pole nie może by puste.");
    form.ZapiszBtnClick();
}

// A value typed in a field of the edit panel, then the save by Alt+Z ("&Zapisz") or
// Alt+M ("Za&mknij Kontrahentów" while editing): the field's own exit judges it
// first, as a click does, and the table holds what the exit left.
TEST(ContractorRegister, ASaveByItsKeyRunsTheFocusedFieldsExit) {
    struct Case {
        const char* field;
        std::function<QWidget*(TFirmyORAH&)> at;
        const char* typed;
        MessageKind kind;
        const char* caption;  // empty: no box
        const char* stored;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"KONTODBIO", [](TFirmyORAH& f) { return static_cast<QWidget*>(f.cbOdbiorca); }, "201", MessageKind::WarningOk,
         "Uwaga błąd !", "KONTODBIO", ""},
        {"KONTOFIRM", [](TFirmyORAH& f) { return static_cast<QWidget*>(f.cbDostawca); }, "200", MessageKind::WarningOk,
         "Uwaga błąd !", "KONTOFIRM", ""},
        {"NIP", [](TFirmyORAH& f) { return static_cast<QWidget*>(f.edtNip); }, "12345", MessageKind::WarningOk,
         "Uwaga - błąd !", "NIP", "12345"},
        {"KODDE", [](TFirmyORAH& f) { return static_cast<QWidget*>(f.edtKodDE); }, "DE", MessageKind::InformationOk,
         "Informacja", "IDENTYFIK", "DE"},
        {"KOD", [](TFirmyORAH& f) { return static_cast<QWidget*>(f.edtKod); }, "00-950", MessageKind::WarningOk, "",
         "MIASTO", ""},
    };
    for (const Case& c : cases) {
        for (int letter : {Qt::Key_Z, Qt::Key_M}) {
            SCOPED_TRACE(std::string(c.field) + (letter == Qt::Key_Z ? " by Alt+Z" : " by Alt+M"));
            Row gamma = Contractor("GAMMA");
            gamma.push_back({"NIP", Value("5261040828")});
            ContractorYear y({gamma});
            RegisterOnScreen r;
            TFirmyORAH& form = r.form;
            auto& messages = r.messages;
            ASSERT_TRUE(form.FocusSymbol("GAMMA"));
            form.EdytujBtnClick();
            ASSERT_TRUE(form.Editing());
            QWidget* field = c.at(form);
            ASSERT_TRUE(field);
            field->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
            for (char ch : std::string(c.typed)) {
                QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(ch)));
                QApplication::sendEvent(QApplication::focusWidget(), &e);
            }
            if (*c.caption) messages.Expect(c.kind, c.caption);
            const QString text = QString(QChar(letter)).toLower();
            qt_sendShortcutOverrideEvent(QApplication::focusWidget(), 1, letter, Qt::AltModifier, text, false, 1);
            QApplication::processEvents();
            EXPECT_FALSE(form.Editing()) << "saved";
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(y.Stored("GAMMA", c.stored), c.value);
        }
    }
}

// Whatever moves the register's current row moves its mark with it (the keys with
// Ctrl held, a click on a column's header, Ctrl on a click or on Space): one row
// marked, the contractor the commands take.
TEST(ContractorRegister, TheListMarksTheContractorItsCommandsActOn) {
    ContractorYear y({Contractor("ALFA"), Contractor("BETA"), Contractor("GAMMA")});
    RegisterOnScreen r;
    ASSERT_TRUE(r.form.FocusSymbol("BETA"));
    for (const auto& road : qz::test::MarkRoads()) {
        SCOPED_TRACE(road.name);
        road.take(r.form.cxGrid);
        EXPECT_EQ(qz::test::MarkFault(r.form.cxGrid), "");
        const QModelIndex at = r.form.cxGrid->currentIndex();
        EXPECT_EQ(r.form.FocusedSymbol(), at.sibling(at.row(), 0).data().toString().toStdString())
            << "the commands take the marked contractor";
    }
}

namespace {

// Every contractor of the year's table with every field, as stored.
std::vector<std::string> StoredContractors(const ContractorYear& y) {
    std::vector<std::string> rows;
    qz::db::Table t;
    t.Open(y.year, qz::core::files::Contractors);
    t.ForEachRow([&](const std::vector<Value>& row) {
        std::string line;
        for (const Value& v : row) line += v.AsString() + "|";
        rows.push_back(line);
    });
    return rows;
}

// The command of the list's pop-up menu, or of the "Inne funkcje" menu, by its caption.
QAction* MenuCommand(const QList<QAction*>& actions, const char* caption) {
    for (QAction* a : actions)
        if (a->text() == QString::fromUtf8(caption)) return a;
    ADD_FAILURE() << "no command " << caption;
    return nullptr;
}
QAction* ListMenuCommand(TFirmyORAH& f, const char* caption) { return MenuCommand(f.cxGrid->actions(), caption); }
QAction* OtherFunction(TFirmyORAH& f, const char* caption) {
    return MenuCommand(f.findChild<QPushButton*>("InneBtn")->menu()->actions(), caption);
}

}  // namespace

// While the list shows no row (a search that finds none, or no contractor at all)
// a command on a row, by any of its roads, acts on nothing and says so: nothing
// is deleted, renamed, edited, printed or handed on, the register stays open on
// its search and the table is as it was. The controls take the same roads with a
// row marked, and the command acts on it as ever.
TEST(ContractorRegister, ACommandOnARowActsOnNothingAndSaysSoWhileTheListShowsNone) {
    const std::string filtered =
        "Nie wybrano kontrahenta.\r\rLista nie pokazuje żadnego kontrahenta - zmień lub usuń filtr.";
    const std::string empty = "Nie wybrano kontrahenta.\r\rZbiór kontrahentów jest pusty.";
    using Road = std::function<void(TFirmyORAH&)>;
    const Road del = [](TFirmyORAH&) { qz::test::Press(Qt::Key_Delete); };
    const Road enter = [](TFirmyORAH&) { qz::test::Press(Qt::Key_Return); };
    const Road symbolChange = [](TFirmyORAH& f) { f.ZmianaSymbolu->trigger(); };
    const Road showData = [](TFirmyORAH& f) { qz::test::PressButtonLetter(f.cbPokazDane, Qt::Key_P, "p"); };
    const Road turnover = [](TFirmyORAH& f) { qz::test::ClickAsTheMouseDoes(f.ObrotyBtn); };
    struct Case {
        const char* name;
        const char* search;  // typed in the box, then Esc gives the keyboard to the list
        Road road;
        // Controls: what the command asks of the marked KOWAL1 (nullptr: the list
        // shows none and the warning is expected).
        std::function<void(RegisterOnScreen&)> asks = nullptr;
        bool edits = false;         // the command opens KOWAL1's edit
        const char* deletes = "";   // the contractor the command deletes
        bool noContractors = false; // the year has none at all
    };
    const std::vector<Case> cases = {
        {"Delete in the list", "ZZQ", del},
        {"\"Kasuj\" clicked", "ZZQ", [](TFirmyORAH& f) { qz::test::ClickAsTheMouseDoes(f.KasujBtn); }},
        {"\"Kasuj\" by its letter", "ZZQ",
         [](TFirmyORAH& f) { qz::test::PressButtonLetter(f.KasujBtn, Qt::Key_K, "k"); }},
        {"\"Kasuj\" of the list's menu", "ZZQ", [](TFirmyORAH& f) { ListMenuCommand(f, "Kasuj")->trigger(); }},
        {"\"Zmiana symbolu\" of the list's menu", "ZZQ", symbolChange},
        {"Enter in the list (the edit)", "ZZQ", enter},
        {"\"Edytuj\" clicked", "ZZQ", [](TFirmyORAH& f) { qz::test::ClickAsTheMouseDoes(f.EdytujBtn); }},
        {"\"Edytuj\" by its letter", "ZZQ",
         [](TFirmyORAH& f) { qz::test::PressButtonLetter(f.EdytujBtn, Qt::Key_E, "e"); }},
        {"\"Wczytaj\" of the list's menu (the edit)", "ZZQ",
         [](TFirmyORAH& f) { ListMenuCommand(f, "Wczytaj")->trigger(); }},
        {"\"Pokaż okno danych adresowych\" by its letter", "ZZQ", showData},
        {"\"Obroty\" clicked", "ZZQ", turnover},
        {"\"Przelew\" clicked", "ZZQ", [](TFirmyORAH& f) { qz::test::ClickAsTheMouseDoes(f.PrzelewBtn); }},
        {"\"ZAPISY dla kontrahenta\" of \"Inne funkcje\"", "ZZQ",
         [](TFirmyORAH& f) { OtherFunction(f, "ZAPISY dla kontrahenta")->trigger(); }},
        {"no contractor at all: Delete in the list", "", del, nullptr, false, "", true},
        {"no contractor at all: Enter in the list", "", enter, nullptr, false, "", true},
        {"control: Delete in the list deletes the marked one", "KOW", del,
         [](RegisterOnScreen& r) {
             r.messages.Expect(MessageKind::InformationYesNo, "Uwaga !",
                               "Kasowanie pozycji w zbiorze klientów.\rCzy kasować rekord ?", true);
         },
         false, "KOWAL1"},
        {"control: Enter in the list edits the marked one", "KOW", enter, [](RegisterOnScreen&) {}, true},
        {"control: \"Pokaż okno danych adresowych\" edits the marked one", "KOW", showData,
         [](RegisterOnScreen&) {}, true},
        {"control: \"Zmiana symbolu\" asks about the marked one", "KOW", symbolChange,
         [](RegisterOnScreen& r) {
             r.messages.Expect(MessageKind::InformationYesNo, "Informacja !",
                               "Zmiana symbolu kontrahenta : KOWAL1\r\rBrak zapisów lub ostatni zapis starszy niż 5 "
                               "lat.\r\rCzy chcesz zmienić symbol ?",
                               false);
         }},
        {"control: \"Obroty\" asks for the marked one's period", "KOW", turnover,
         [](RegisterOnScreen& r) { r.dialogs.ExpectForm("TDataQueryDlgH", [](QDialog&) { return 0; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row kowal1 = Contractor("KOWAL1", "2014-05-01");
        kowal1.push_back({"NIP", Value("5261040810")});  // its edit is left without a word
        ContractorYear y(c.noContractors ? std::vector<Row>{}
                                         : std::vector<Row>{Contractor("ALFA1"), kowal1, Contractor("KOWAL2")});
        RegisterOnScreen r;
        TFirmyORAH& form = r.form;
        if (*c.search) {
            qz::test::ClickAsTheMouseDoes(form.edtSzukaj);
            qz::test::Type(c.search);
            qz::test::Press(Qt::Key_Escape);  // the keyboard to the list; the search stays
        }
        ASSERT_EQ(QApplication::focusWidget(), form.cxGrid);
        const bool noneShown = !c.asks;
        if (noneShown) {
            EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "< Brak danych >");
            r.messages.Expect(MessageKind::WarningOk, "UWAGA !", c.noContractors ? empty : filtered);
        } else {
            EXPECT_EQ(form.FocusedSymbol(), "KOWAL1");
            c.asks(r);
        }
        const std::vector<std::string> before = StoredContractors(y);
        c.road(form);
        EXPECT_EQ(r.messages.Pending(), 0u);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Editing(), c.edits);
        EXPECT_EQ(form.Panel->isVisible(), c.edits);
        EXPECT_EQ(form.cbPokazDane->isChecked(), c.edits);
        if (noneShown) {
            EXPECT_EQ(form.NavigatorInfo->text().toStdString(), "< Brak danych >") << "the search stays";
            EXPECT_EQ(form.FocusedSymbol(), "");
        }
        if (*c.deletes) {
            EXPECT_EQ(y.Stored(c.deletes, "SYMBOLKL"), "<none>");
            EXPECT_EQ(StoredContractors(y).size(), before.size() - 1);
        } else {
            EXPECT_EQ(StoredContractors(y), before);
        }
        form.hide();
    }
}
