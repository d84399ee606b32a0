// The company's year list of both programs, adding and removing years, the
// period written when the dialog closes, and the dialog itself offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include <QStyleOption>

#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "shared/TORokH.h"
#include "shared/YearList.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::shared;
using qz::ui::MessageKind;

namespace {

// Exercises the year list from its table on disk up to the dialog that chooses the accounting
// period. EnsureYearList creates the list from the folders found, AddYearFromBox and
// RemoveYearAsked change it after a question, and ClosePeriod writes the chosen year, month and
// print date into a PeriodContext. TORokH and TORokM offer the same steps through controls, on a
// bookkeeping and a warehouse list kept in separate tables. Company gives a test its own temporary
// folder and context; expected messages and answers have to be scripted before the call that
// raises them.
const char* kMonths[] = {"Brak",   "STYCZEŃ",  "LUTY",     "MARZEC",      "KWIECIEŃ", "MAJ",      "CZERWIEC",
                         "LIPIEC", "SIERPIEŃ", "WRZESIEŃ", "PAZDZIERNIK", "LISTOPAD", "GRUDZIEŃ", "KOREKTA BO"};

// A company in a temporary folder, with the context as it stands before the dialog opens.
// BuildYear 2019 caps the years the list accepts. The symbol matters: WZOR gets no message about
// the folder scan, while ALFA does, so a test with ALFA has to expect one.
struct Company {
    qz::test::TempFolder tmp;
    PeriodContext c;
    explicit Company(const std::string& symbol = "ALFA") {
        c.BuildYear = 2019;
        c.CompanyDataPath = (tmp.Path() / symbol).string();
        c.CurrentCompanySymbol = symbol;
        c.CompanyCaption = symbol + " - SPÓŁKA";
        c.ProgramTitle = " QZ100 19.11 ";
        c.CurrentYear = 2019;
        c.CurrentYearText = "2019";
        c.DateSeparator = "-";
        c.ShortDateFormat = "yyyy-MM-dd";
        c.Today = "2019-11-15";
        c.TodayIso = "2019-11-15";
        // Indexed by month number, with 1 as STYCZEŃ and 12 as GRUDZIEŃ; entry 0 keeps the
        // numbering straight.
        c.MonthNames.assign(std::begin(kMonths), std::end(kMonths));
        std::filesystem::create_directories(CommonFolder(c.CompanyDataPath));
    }
    // An empty folder is enough, since the scan goes by the folder's name.
    void Folder(const std::string& name) { std::filesystem::create_directories(qz::os::JoinPath(c.CompanyDataPath, name)); }
    std::vector<int> Years(const YearProgram& p) const {
        std::vector<int> y;
        // Rows come in order of Rok, not of entry: 2015 appended after 2019 is still listed first.
        for (const auto& r : ReadYearList(p, c.CompanyDataPath)) y.push_back(r.Rok);
        return y;
    }
};

const char* kScan2008 = "Program sprawdza istnienie folderów rocznych od 2008 r.";

TEST(YearList, CreatedFromTheBuildYearAndExistingYearFolders) {
    Company co;
    // 2007 lies before the first year scanned and 2020 after the build year, so only 2015, 2017
    // and 2019 reach the list.
    for (const char* f : {"2007", "2015", "2017", "2019", "2020"}) co.Folder(f);
    {
        // A table under another name with only Rok; creating the new list must remove it.
        qz::db::TableDef old;
        old.fileName = "Lataks.db";
        old.fields = {qz::db::I("Rok")};
        qz::db::Table::Create(CommonFolder(co.c.CompanyDataPath), old);
    }
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, kScan2008);
    // A new list moves the data year to the build year, even though 2017 is listed too.
    co.c.DataYearText = "2017";
    EXPECT_TRUE(EnsureYearList(BookkeepingYears(), co.c));
    EXPECT_EQ(co.c.DataYearText, "2019");
    const auto rows = ReadYearList(BookkeepingYears(), co.c.CompanyDataPath);
    ASSERT_EQ(co.Years(BookkeepingYears()), (std::vector<int>{2015, 2017, 2019}));
    // Rows written by the scan start with Transmisja 0, unlike a row added by hand, which leaves
    // it unset.
    for (const auto& r : rows) EXPECT_EQ(r.Transmisja, std::optional<int>(0)) << r.Rok;
    EXPECT_FALSE(qz::db::Table::Exists(CommonFolder(co.c.CompanyDataPath), "Lataks.db"));
    EXPECT_FALSE(EnsureYearList(BookkeepingYears(), co.c)) << "created once";
}

TEST(YearList, StarterCompanyGetsNoScanMessage) {
    Company co("WZOR");
    qz::test::ScriptedMessages msgs;  // no message expected
    // No year folder exists here; the build year is listed all the same.
    EnsureYearList(BookkeepingYears(), co.c);
    EXPECT_EQ(co.Years(BookkeepingYears()), std::vector<int>{2019});
}

TEST(YearList, WarehouseListScansYearFoldersWithSuffixFrom2011) {
    Company co;
    // 2010.MRQ is too early and 2016 lacks the suffix, so the folders give 2012 and 2018; 2019
    // joins as the build year without a folder.
    for (const char* f : {"2010.MRQ", "2012.MRQ", "2016", "2018.MRQ"}) co.Folder(f);
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "od 2011 r.");
    EnsureYearList(WarehouseYears(), co.c);
    EXPECT_EQ(co.Years(WarehouseYears()), (std::vector<int>{2012, 2018, 2019}));
    qz::db::Table t;
    t.Open(CommonFolder(co.c.CompanyDataPath), "Lataks_m.db");
    EXPECT_EQ(t.FieldIndex("Transmisja"), -1);
}

TEST(YearList, FocusAndMonthOfLastDocument) {
    const std::vector<YearRow> rows = {{2015, 3, "X", "2015-11-15", 0}, {2019, 0, "", "", 0}};
    EXPECT_EQ(RowToFocus(rows, "2015"), 0);
    EXPECT_EQ(RowToFocus(rows, "2016"), 1) << "a year not listed: the last row";
    EXPECT_EQ(RowToFocus({}, "2019"), -1);
    EXPECT_EQ(MonthOfLastDocument(rows[0]), 11);
    // A row without a last date gives 0, which is no month.
    EXPECT_EQ(MonthOfLastDocument(rows[1]), 0);
}

TEST(YearList, AddingYears) {
    Company co;
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, kScan2008);
    EnsureYearList(BookkeepingYears(), co.c);
    // Added directly, without a question, so that 2015 is there to collide with.
    AppendYear(BookkeepingYears(), co.c.CompanyDataPath, 2015);

    struct Case {
        const char* text;
        NewYearCheck verdict;
    };
    const auto rows = ReadYearList(BookkeepingYears(), co.c.CompanyDataPath);
    // The cases sit on the edges: 1999 and 2020 are just outside 2000..2019, and 2000 is accepted
    // although the scan starts at 2008. Blanks count as empty, and 20a6 is refused as no number
    // rather than read up to the letter.
    const Case cases[] = {{"", NewYearCheck::Empty},          {"    ", NewYearCheck::Empty},
                          {"1999", NewYearCheck::OutOfRange}, {"2020", NewYearCheck::OutOfRange},
                          {"2015", NewYearCheck::Exists},     {"2000", NewYearCheck::Acceptable},
                          {"2016", NewYearCheck::Acceptable}, {"20a6", NewYearCheck::NotANumber}};
    for (const auto& c : cases) EXPECT_EQ(CheckNewYear(BookkeepingYears(), co.c, c.text, rows, nullptr), c.verdict) << c.text;
    // The warehouse counts a box beginning with a blank as empty.
    EXPECT_EQ(CheckNewYear(WarehouseYears(), co.c, " 201", rows, nullptr), NewYearCheck::Empty);

    int focus = 0;
    msgs.Expect(MessageKind::WarningOk, "Uwaga BŁĄD !", "Istniejący zapis.");
    // 0 means that nothing was added; the year found goes out through focus instead.
    EXPECT_EQ(AddYearFromBox(BookkeepingYears(), co.c, "2015", &focus), 0);
    EXPECT_EQ(focus, 2015) << "the list stands on the existing year";
    msgs.Expect(MessageKind::WarningOk, "Uwaga BŁĄD !",
                " - Błędny zapis\r - Wprowadź poprawnie rok (liczby 2000..2019).   \r"
                " - Uaktualnij wersję programu na nowy rok. \r\r"
                "Ze względu na zmianę struktury baz danych w tej wersji programu\r"
                "minimalnym rokiem do obsługi jest rok 2008\r"
                "Dla lat wcześniejszych należy użyć starszych wersji programu,\r"
                "chyba że lata te zostały otwarte na nowszych wersjach programu.");
    EXPECT_EQ(AddYearFromBox(BookkeepingYears(), co.c, "2020", &focus), 0);
    msgs.Expect(MessageKind::InformationYesNo, "UWAGA !!! - Nowy rok ", "Czy chcesz dodać nowy rok ?", false);
    // Answering No leaves the list as it was, so the same year can be added on the next try.
    EXPECT_EQ(AddYearFromBox(BookkeepingYears(), co.c, "2016", &focus), 0);
    msgs.Expect(MessageKind::InformationYesNo, "UWAGA !!! - Nowy rok ", "Czy chcesz dodać nowy rok ?", true);
    EXPECT_EQ(AddYearFromBox(BookkeepingYears(), co.c, "2016", &focus), 2016);
    const auto after = ReadYearList(BookkeepingYears(), co.c.CompanyDataPath);
    ASSERT_EQ(co.Years(BookkeepingYears()), (std::vector<int>{2015, 2016, 2019}));
    EXPECT_FALSE(after[1].Transmisja.has_value()) << "a row added by hand has only Rok";
}

TEST(YearList, RemovingAYearKeepsItsFolder) {
    Company co("WZOR");
    co.Folder("2017");
    qz::test::ScriptedMessages msgs;
    // The scan lists 2017 from its folder and 2019 as the build year, without a message because
    // the company is WZOR.
    EnsureYearList(BookkeepingYears(), co.c);
    msgs.Expect(MessageKind::InformationYesNo, "UWAGA !!! - Kasowanie zapisu ",
                "Usuwany jest tylko zapis z listy.\r\rProcedura nie usuwa baz danych i jest przeznaczona do \r"
                "usunięcia np.błędnie dodanego roku do listy.\r\rCzy chcesz usunąć rok 2017 z listy ?",
                false);
    EXPECT_FALSE(RemoveYearAsked(BookkeepingYears(), co.c.CompanyDataPath, 2017));
    EXPECT_EQ(co.Years(BookkeepingYears()), (std::vector<int>{2017, 2019}));
    msgs.AnswerYes(MessageKind::InformationYesNo);
    EXPECT_TRUE(RemoveYearAsked(BookkeepingYears(), co.c.CompanyDataPath, 2017));
    EXPECT_EQ(co.Years(BookkeepingYears()), std::vector<int>{2019});
    EXPECT_TRUE(std::filesystem::is_directory(qz::os::JoinPath(co.c.CompanyDataPath, "2017")));
}

TEST(PrintDate, OrderAndSeparatorOfTheSystem) {
    struct Case {
        bool ymd;
        const char* sep;
        const char* expected;
    };
    const Case cases[] = {{true, "-", "2019-11-15"}, {true, ".", "2019.11.15"},
                          {false, ".", "15.11.2019"}, {false, "-", "15-11-2019"}};
    for (const auto& c : cases) EXPECT_EQ(ComposePrintDate(2019, 11, 15, c.ymd, c.sep), c.expected);
    EXPECT_EQ(ComposePrintDate(2019, 3, 5, false, "."), "05.03.2019");
    const std::pair<const char*, bool> formats[] = {
        {"yyyy-MM-dd", false}, {"yyyy.MM.dd", false}, {"dd.MM.yyyy", true}, {"dd-MM-yyyy", true}};
    // Only the order counts, not the separator: each order is tried with a dash and with a dot.
    for (const auto& [f, dayFirst] : formats) EXPECT_EQ(ShortFormatIsDayFirst(f), dayFirst) << f;
    EXPECT_EQ(DateValue(2019, 11, 15), 43784);
}

TEST(ClosePeriod, WritesYearMonthCountersAndPrintDate) {
    Company co;
    const std::vector<YearRow> rows = {{2018, 12, "18-1", "2018-12-31", 1}, {2019, 40, "19-40", "2019-11-15", 1},
                                       {2021, 5, "21-5", "2021-01-10", 0}};
    qz::test::ScriptedMessages msgs;
    co.c.DateOrderIsYmd = false;
    co.c.DateSeparator = ".";
    // The month comes as a zero-based index, so 2 gives month 3, text 03 and MARZEC. The false
    // stands for a dialog closed without confirming, and the last three numbers are the print
    // date.
    ClosePeriod(BookkeepingYears(), co.c, false, &rows[0], rows, 2, 2019, 11, 15);
    EXPECT_FALSE(co.c.DialogConfirmed);
    EXPECT_EQ(co.c.CurrentYear, 2018) << "written however the dialog closed";
    EXPECT_EQ(co.c.DocumentCount, 12);
    EXPECT_EQ(co.c.CurrentMonth, 3);
    EXPECT_EQ(co.c.CurrentMonthText, "03");
    EXPECT_EQ(co.c.CurrentMonthName, "MARZEC");
    EXPECT_EQ(co.c.PrintDate, "15.11.2019");
    EXPECT_EQ(co.c.PrintDateValue, 43784);

    co.c.DateOrderIsYmd = true;
    co.c.DateSeparator = "-";
    ClosePeriod(BookkeepingYears(), co.c, true, &rows[1], rows, 11, 2019, 11, 15);
    EXPECT_EQ(co.c.CurrentMonthText, "12");
    EXPECT_EQ(co.c.PrintDate, "2019-11-15");

    // A year of a newer version: the build year is read, with its own counters.
    msgs.ExpectContaining(MessageKind::WarningOk, " - Program wczyta dane za rok 2019\r\r");
    // 2021 is above the build year 2019, so the row handed in is dropped and the 2019 row is
    // looked up in rows: its count 40 is taken, not the 5 of 2021.
    ClosePeriod(BookkeepingYears(), co.c, true, &rows[2], rows, 0, 2019, 11, 15);
    EXPECT_EQ(co.c.CurrentYear, 2019);
    EXPECT_EQ(co.c.CurrentYearText, "2019");
    EXPECT_EQ(co.c.DocumentCount, 40);
    EXPECT_EQ(co.c.LastDocumentNumber, "19-40");

    // The warehouse serves years from 2011 and does not read the print date back.
    const std::vector<YearRow> old = {{2010, 1, "", "", std::nullopt}};
    // Cleared so that a value left by the calls above cannot pass for one written here.
    co.c.PrintDateValue = 0;
    msgs.ExpectContaining(MessageKind::WarningOk, "liczby 2011..2019");
    // 2010 lies below the warehouse's first year, and old has no 2019 row to take counters from,
    // so the year becomes 2019 with a document count of 0.
    ClosePeriod(WarehouseYears(), co.c, true, &old[0], old, 0, 2019, 11, 15);
    EXPECT_EQ(co.c.CurrentYear, 2019);
    EXPECT_EQ(co.c.DocumentCount, 0);
    EXPECT_EQ(co.c.PrintDateValue, 0);
}

// Finds a button by its object name, so these names are part of what the tests rely on. A name
// that no button has gives null.
QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }

TEST(TORokHForm, OpensWithItsControlsAndChoosesTheFocusedYear) {
    qz::test::EnsureApplication();
    Company co;
    co.Folder("2015");
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, kScan2008);
    co.c.DataYearText = "2015";
    co.c.PreparedYear = 0;
    qz::test::ScriptedDialogs dialogs;
    {
        TORokH dlg(co.c);
        EXPECT_STREQ(dlg.metaObject()->className(), "qz::shared::TORokH");
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QString(" QZ100 19.11   Okres rozliczeniowy dla ALFA - SPÓŁKA"));
        EXPECT_EQ(Button(dlg, "OKBtn")->text(), "&Dalej");
        EXPECT_EQ(Button(dlg, "NowyBtn")->text(), "&Nowy rok");
        EXPECT_EQ(Button(dlg, "KasujBtn")->text(), "&Kasuj  rok  ");
        EXPECT_EQ(Button(dlg, "CancelBtn")->text(), "&Zakończ");
        EXPECT_TRUE(dlg.CancelBtn->isVisible()) << "start-up: PreparedYear 0";
        EXPECT_FALSE(dlg.LayRok->isVisible());
        // Twelve items, without Brak and KOREKTA BO, so an item's index is its month number less
        // one.
        EXPECT_EQ(dlg.cxCombMcKsieg->count(), 12);
        // The box has its own spelling: MonthNames in the context says PAZDZIERNIK with a plain Z.
        EXPECT_EQ(dlg.cxCombMcKsieg->itemText(9), "PAŹDZIERNIK");
        EXPECT_EQ(dlg.cxGrid1DBTLataksT->horizontalHeaderItem(0)->text(), "Rok księgowy");
        EXPECT_EQ(dlg.cxGrid1DBTLataksT->rowCount(), 2);
        // 2015 was the year proposed; the new list makes 2019 the data year.
        EXPECT_EQ(dlg.Rows()[static_cast<std::size_t>(dlg.FocusedRow())].Rok, 2019);
        EXPECT_EQ(dlg.cxLabelFolder->text(), " 2019    firma : ALFA - SPÓŁKA");

        // "&Nowy rok" with 2016, answered Yes.
        dlg.NowyBtn->click();
        EXPECT_TRUE(dlg.LayRok->isVisible());
        // The answer has to be ready before cxRok1Exit, which asks the question at once.
        msgs.AnswerYes(MessageKind::InformationYesNo);
        dlg.cxRok1->setText("2016");
        dlg.cxRok1Exit();
        EXPECT_FALSE(dlg.LayRok->isVisible());
        EXPECT_EQ(dlg.cxGrid1DBTLataksT->rowCount(), 3);
        EXPECT_EQ(dlg.Rows()[static_cast<std::size_t>(dlg.FocusedRow())].Rok, 2016);

        dlg.cxCombMcKsieg->setCurrentIndex(4);
        // Differs from Today, 2019-11-15, so the print date shows that it came from the box.
        dlg.cxDateEdit1->setDate(QDate(2019, 11, 20));
        dlg.OKBtn->click();
    }
    EXPECT_TRUE(co.c.DialogConfirmed);
    EXPECT_EQ(co.c.CurrentYear, 2016);
    EXPECT_EQ(co.c.CurrentMonth, 5);
    EXPECT_EQ(co.c.CurrentMonthName, "MAJ");
    EXPECT_TRUE(co.c.DateOrderIsYmd);
    EXPECT_EQ(co.c.PrintDate, "2019-11-20");
}

TEST(TORokHForm, PeriodChangeHidesTheEndButtonAndShowsTheLastDocumentMonth) {
    qz::test::EnsureApplication();
    Company co("WZOR");
    qz::test::ScriptedMessages msgs;
    EnsureYearList(BookkeepingYears(), co.c);
    {
        // The block closes the table before a dialog opens the same list.
        qz::db::Table t;
        t.Open(CommonFolder(co.c.CompanyDataPath), "Lataksqz.db");
        ASSERT_TRUE(t.FindKey({qz::db::Value(2019)}));
        t.Edit();
        // The month the dialog proposes is taken from this date: 11, LISTOPAD.
        t.SetField("Ostdata", qz::db::Value("2019-11-15"));
        t.Post();
    }
    // A year already prepared hides the end button, which a start with 0 shows.
    co.c.PreparedYear = 2019;
    co.c.DataYearText = "2019";
    qz::test::ScriptedDialogs dialogs;
    // Only registers the script; it runs when RunModal below shows the form of this class.
    dialogs.ExpectForm("qz::shared::TORokM", [&](QDialog& d) {
        d.show();
        auto& dlg = static_cast<TORokM&>(d);
        EXPECT_FALSE(dlg.CancelBtn->isVisible());
        EXPECT_EQ(dlg.cxCombMcKsieg->currentText(), QString("STYCZEŃ")) << "a year without documents";
        dlg.reject();
        return dlg.result();
    });
    // The warehouse twin on its own list.
    Company wh("WZOR");
    wh.c.PreparedYear = 2019;
    {
        TORokM dlg(wh.c);
        qz::ui::Dialogs().RunModal(dlg);
    }
    EXPECT_FALSE(wh.c.DialogConfirmed);
    EXPECT_EQ(wh.c.CurrentYear, 2019) << "closing unconfirmed still writes the period";
    EXPECT_TRUE(qz::db::Table::Exists(CommonFolder(wh.c.CompanyDataPath), "Lataks_m.db"));

    TORokH dlg(co.c);
    dlg.show();
    EXPECT_FALSE(dlg.CancelBtn->isVisible());
    EXPECT_EQ(dlg.cxCombMcKsieg->currentText(), QString("LISTOPAD"));
    EXPECT_EQ(co.c.LastDocumentMonth, 11);
}

// A year typed over the proposed one replaces it: the box comes up selected, as
// the bookkeeper expects after "&Nowy rok", and Enter adds the typed year.
TEST(TORokHForm, TypedYearReplacesTheProposedOne) {
    qz::test::EnsureApplication();
    Company wh("WZOR");
    // The box proposes this year. It is above the build year 2019, so it could not be added
    // itself; the typed 2018 can.
    wh.c.CurrentYear = 2026;
    wh.c.CurrentYearText = "2026";
    qz::test::ScriptedMessages msgs;
    TORokM dlg(wh.c);
    dlg.show();
    dlg.NowyBtn->click();
    EXPECT_EQ(dlg.cxRok1->text(), QString("2026"));
    msgs.AnswerYes(MessageKind::InformationYesNo);
    // Sent one key at a time, as typing would be: the first digit has to replace the selected
    // text, otherwise the box would hold more than 2018.
    for (char ch : std::string("2018")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
        QApplication::sendEvent(dlg.cxRok1, &press);
    }
    EXPECT_EQ(dlg.cxRok1->text(), QString("2018"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter leaves the box and raises the question, which the answer prepared above takes.
    QApplication::sendEvent(dlg.cxRok1, &enter);
    EXPECT_FALSE(dlg.LayRok->isVisible());
    const auto years = wh.Years(WarehouseYears());
    EXPECT_NE(std::find(years.begin(), years.end(), 2018), years.end());
    EXPECT_EQ(dlg.Rows()[static_cast<std::size_t>(dlg.FocusedRow())].Rok, 2018);
}

// The keys of the year list, the month box and the date box: where the focus
// goes, that the month never changes by typing, and F1's help topic.
TEST(TORokHForm, KeysOfTheListMonthAndDateBoxes) {
    qz::test::EnsureApplication();
    Company co("WZOR");
    qz::test::ScriptedMessages msgs;
    co.c.PreparedYear = 2019;
    co.c.DataYearText = "2019";
    EnsureYearList(BookkeepingYears(), co.c);
    std::vector<std::string> opened;
    // Records the address and reports success in place of opening it. The lambda refers to the
    // local opened, so the earlier hook has to be put back before this test ends.
    const auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    TORokH dlg(co.c);
    dlg.show();
    dlg.activateWindow();
    QCoreApplication::processEvents();
    struct Case {
        QWidget* from;
        int key;
        const char* text;
        QWidget* focusTo;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // Each case names the box that gets the key and the box that must have the focus afterwards.
    // In the date box, digits and Backspace stay for editing, while a letter or a dash moves on to
    // OKBtn.
    const std::vector<Case> cases = {
        {dlg.cxGrid1DBTLataksT, Qt::Key_Return, "\r", dlg.cxCombMcKsieg},
        // Delete with Shift, Ctrl or Alt acts as Enter and removes nothing.
        {dlg.cxGrid1DBTLataksT, Qt::Key_Delete, "", dlg.cxCombMcKsieg, Qt::ShiftModifier},
        {dlg.cxGrid1DBTLataksT, Qt::Key_Delete, "", dlg.cxCombMcKsieg, Qt::ControlModifier},
        {dlg.cxGrid1DBTLataksT, Qt::Key_Delete, "", dlg.cxCombMcKsieg, Qt::AltModifier},
        {dlg.cxGrid1DBTLataksT, Qt::Key_F1, "", dlg.cxGrid1DBTLataksT},
        {dlg.cxCombMcKsieg, Qt::Key_Return, "\r", dlg.cxDateEdit1},
        {dlg.cxCombMcKsieg, Qt::Key_Delete, "", dlg.cxDateEdit1},
        {dlg.cxCombMcKsieg, Qt::Key_L, "l", dlg.cxDateEdit1},   // "LUTY" by the list's own search
        {dlg.cxCombMcKsieg, Qt::Key_G, "G", dlg.cxDateEdit1},
        {dlg.cxDateEdit1, Qt::Key_Return, "\r", dlg.OKBtn},
        {dlg.cxDateEdit1, Qt::Key_Enter, "\r", dlg.OKBtn},
        {dlg.cxDateEdit1, Qt::Key_X, "x", dlg.OKBtn},
        {dlg.cxDateEdit1, Qt::Key_Minus, "-", dlg.OKBtn},
        {dlg.cxDateEdit1, Qt::Key_1, "1", dlg.cxDateEdit1},
        {dlg.cxDateEdit1, Qt::Key_Backspace, "\b", dlg.cxDateEdit1},
    };
    const std::size_t rows = dlg.Rows().size();
    for (const auto& c : cases) {
        // Reset for each case, so a month changed by one key is not carried into the next check.
        dlg.cxCombMcKsieg->setCurrentIndex(0);
        c.from->setFocus();
        QCoreApplication::processEvents();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        QApplication::sendEvent(c.from, &press);
        QCoreApplication::processEvents();
        const QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now ? now->objectName().toStdString() : "(none)", c.focusTo->objectName().toStdString())
            << "key " << c.key << " in " << c.from->objectName().toStdString();
        EXPECT_EQ(dlg.cxCombMcKsieg->currentIndex(), 0) << "the month stays, key " << c.key;
    }
    EXPECT_EQ(dlg.Rows().size(), rows) << "a year was removed";
    // The F1 case is the only one that may open help, so exactly one address is recorded; the
    // assertion also guards the index below.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], BookkeepingYears().helpUrl);
    EXPECT_FALSE(opened[0].empty());
    // "&Dalej" reached by Enter shows its focus mark.
    QStyleOptionButton look;
    look.initFrom(dlg.OKBtn);
    dlg.cxDateEdit1->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(dlg.cxDateEdit1, &enter);
    // Filled again after the key, so the state tested is that of the moment after Enter.
    look.initFrom(dlg.OKBtn);
    EXPECT_TRUE(look.state & QStyle::State_KeyboardFocusChange);
    qz::os::SetOpenHook(previous);
    dlg.reject();
}

}  // namespace
