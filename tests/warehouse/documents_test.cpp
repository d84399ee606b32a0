// The warehouse document commands: numbers of new documents, the new-month
// questions, deleting, booking, renumbering and the search of the list.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "MagDocsFixture.h"
#include "core/Numbering.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/TODowRR2M.h"

using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Each test opens the year WZOR/2019, sets the shared warehouse state from Mag() by hand and calls
// one document command. The result is then checked in three places: that state, the datasets of
// Dm(), and the year's files read through a separate Table, which shows what was really stored.
class MagDocs : public qz::test::MagDocsFixture {
protected:
    // The hooks are set outside the fixture and hold lambdas that capture a test's local variables
    // by reference. They are replaced with empty ones here, or a later test could call into
    // variables that no longer exist.
    void TearDown() override {
        SetDocumentFormHook({});
        SetSettingsCommandHook({});
        MagDocsFixture::TearDown();
    }
    // Reads the group number from Numer.db itself and not from Mag(), so it proves that the number
    // was stored. A missing row for 2019 gives -1, which no expected counter equals.
    int Numer(const char* field) {
        Table t;
        t.Open(Year("WZOR", 2019).string(), "Numer.db");
        return t.FindKey({Value("2019")}) ? static_cast<int>(t.FieldByName(field).AsInt()) : -1;
    }
    // Writes a month's counter straight into the year's file, so it must run before the command
    // that reads it. A failed ASSERT_TRUE leaves only this helper and not the calling test, though
    // the test is still marked as failed.
    void SetMonthCounter(int group, int month, int value) {
        qz::core::ReadMonthCounter(Year("WZOR", 2019).string(), group, month);
        Table t;
        t.Open(Year("WZOR", 2019).string(), "NrRejMc.db");
        ASSERT_TRUE(t.Locate("GrDow", {Value(group)}));
        t.Edit();
        // The month takes two digits in the field name: 3 gives GrDow03 and 11 gives GrDow11.
        t.SetField(month < 10 ? "GrDow0" + std::to_string(month) : "GrDow" + std::to_string(month), Value(value));
        t.Post();
    }
};

// Answers the number dialog by its own button, so the form's checks run as they do for an
// operator. The cast is unchecked: use it only for the form expected as "ODowRR2M".
int Accept(QDialog& d) {
    static_cast<TODowRR2M&>(d).Dalej->click();
    return d.result();
}

}  // namespace

// With numbering "0" the number comes from the running Lp: 41 before gives 00042. With "1" it
// comes from the month's counter: 6 gives " 0007", while the Lp still moves on its own from 5 to
// 6. A counter of 9999 stays at 9999 and brings the warning.
TEST_F(MagDocs, NumbersOfNewDocuments) {
    struct Case {
        const char* numbering;
        int group, month, lpBefore, monthCounter;
        const char* number;
        bool warning9999;
    } cases[] = {{"0", 10, 11, 41, 0, "10-11-00042-SPI", false},
                 {"1", 20, 3, 5, 6, "20-03- 0007-ZKP", false},
                 {"1", 10, 4, 5, 9999, "10-04- 9999-SPI", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        OpenYear(k.month, k.numbering);
        auto& c = qz::warehouse::Mag();
        c.DocumentGroupCode = k.group;
        c.NextDocumentLp = k.lpBefore;
        c.DocumentCount = 3;
        // A day that does not exist, in a month none of the cases uses. The DATAD check below
        // therefore passes only if the command moves the date into the open month.
        c.DocumentDate = "2019-02-31";
        // Read before the command runs, because the command raises this counter and the checks
        // below compare with the old value plus one.
        const int lastBefore = k.group == 10 ? c.LastNumber10 : c.LastNumber20;
        // 0 in the case table means that the month's counter is left alone, as numbering "0" does
        // not build its number from it.
        if (k.monthCounter) SetMonthCounter(k.group, k.month, k.monthCounter);
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        if (k.warning9999) messages.ExpectContaining(MessageKind::WarningOk, "Przekroczona maksymalna wartość nr rejestru w miesiącu : 9999");
        if (std::string(k.numbering) == "1") dialogs.ExpectForm("ODowRR2M", Accept);
        AskNewDocumentNumber();
        ASSERT_TRUE(c.DocumentNumberAccepted);
        EXPECT_EQ(c.CurrentDocumentNumber, k.number);
        EXPECT_EQ(c.DocumentCount, 4);
        EXPECT_EQ(c.NextDocumentLp, k.lpBefore + 1);
        // No Locate is made before the checks: the command must leave the dataset standing on the
        // header it added.
        auto& h = Dm().cdsKPRnagT;
        ASSERT_EQ(h.FieldByName("DOWOD").AsString(), k.number);
        EXPECT_EQ(h.FieldByName("NRLP").AsInteger(), k.lpBefore + 1);
        EXPECT_EQ(h.FieldByName("NRLPDATA").AsInteger(), 4);
        EXPECT_EQ(h.FieldByName("KSIEGN").AsInteger(), 0);
        EXPECT_EQ(h.FieldByName("DATAD").AsString().substr(0, 8), "2019-" + std::string(k.month < 10 ? "0" : "") +
                                                                      std::to_string(k.month) + "-");
        EXPECT_EQ(Numer(k.group == 10 ? "OSTNR10" : "OSTNR20"), lastBefore + 1) << "the group number is kept at once";
        // The header carries the same group number that went to Numer.db. Deleting the group's
        // last document relies on this match to give the number back.
        EXPECT_EQ(h.FieldByName("NRPZWZ").AsInteger(), lastBefore + 1);
        auto& l = Dm().cdsNotyM;
        // A new document starts with one line already in place, with Lp 1, rate 23 and the last
        // entry id handed out.
        ASSERT_EQ(l.RecordCount(), 1);
        EXPECT_EQ(l.FieldByName("LP").AsInteger(), 1);
        EXPECT_EQ(l.FieldByName("OPISVAT").AsString(), "23");
        EXPECT_EQ(l.FieldByName("IDNOTY").AsInteger(), c.LastEntryId);
        // The year is closed in each pass, so the next case opens it with its own month and
        // numbering.
        Dm().CloseYearData();
    }
}

// The day is cut to the length of the open month: 31 January with February open becomes 28
// February, 2019 not being a leap year.
TEST_F(MagDocs, DateOfANewDocumentStaysInItsMonth) {
    OpenYear(2, "0");
    auto& c = qz::warehouse::Mag();
    c.DocumentGroupCode = 20;
    c.DocumentDate = "2019-01-31";
    AskNewDocumentNumber();
    EXPECT_EQ(c.DocumentDate, "2019-02-28");
}

// The proposal is 0002, as 0001 is stored. Typing 1 makes the stored number again, so the dialog
// refuses it and stays open until it is ended. Both counters must then read 1 as before, and no
// header may be left behind.
TEST_F(MagDocs, DuplicateAndCancelledNumbersGiveCountersBack) {
    OpenYear(3, "1");
    auto& c = qz::warehouse::Mag();
    AddHeader("20-03- 0001-ZKP", "2019-03-02", 1, 1);
    c.DocumentCount = 1;
    c.NextDocumentLp = 1;
    c.DocumentGroupCode = 20;
    {
        // The dialog itself refuses a number typed over the proposal when it is
        // taken; the operator ends it.
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        messages.ExpectContaining(MessageKind::WarningOk, "Podany symbol dokumentu <20-03- 0001-ZKP> już istnieje.");
        dialogs.ExpectForm("ODowRR2M", [](QDialog& d) {
            auto& f = static_cast<TODowRR2M&>(d);
            EXPECT_EQ(f.Numer->text().toStdString(), "0002") << "the number after the highest stored";
            f.Numer->setText("1");
            f.Dalej->click();
            // Still 0 after the click on Dalej: the refused number has not accepted the dialog, so
            // it needs the second button to end.
            EXPECT_FALSE(f.result());
            f.Zakoncz->click();
            return d.result();
        });
        AskNewDocumentNumber();
    }
    EXPECT_FALSE(c.DocumentNumberAccepted);
    EXPECT_EQ(c.DocumentCount, 1);
    EXPECT_EQ(c.NextDocumentLp, 1);
    // A filtered dataset counts only the rows its filter lets through, so the filter is dropped
    // first; a leftover header would otherwise go unseen.
    Dm().cdsKPRnagT.SetFiltered(false);
    EXPECT_EQ(Dm().cdsKPRnagT.RecordCount(), 2) << "the opening balance and the first receipt only";
}

// Every question is answered No here. The command must then return false without opening the
// document form, and the only header is still the opening balance.
TEST_F(MagDocs, NewMonthQuestions) {
    // January with only the opening balance counts as new; numbering "0" asks
    // about the settings first, numbering "1" only about the month.
    for (const char* numbering : {"0", "1"}) {
        SCOPED_TRACE(numbering);
        OpenYear(1, numbering);
        int forms = 0, settings = 0;
        SetDocumentFormHook([&] { ++forms; });
        SetSettingsCommandHook([&] { ++settings; });
        qz::test::ScriptedMessages messages;
        if (std::string(numbering) == "0")
            messages.Expect(MessageKind::WarningYesNo, "Uwaga !", qz::core::NewMonthSettingsText("STYCZEŃ"), false);
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !",
                        qz::core::NewMonthQuestionText("STYCZEŃ", std::string(numbering) == "1"), false);
        EXPECT_FALSE(StartNewDocument(10));
        EXPECT_EQ(forms, 0);
        EXPECT_EQ(Dm().cdsKPRnagT.RecordCount(), 1);
        Dm().CloseYearData();
    }
}

// The form runs inside StartNewDocument, so the hook notes the current number at that moment. The
// first issue of March gets 0001 although a receipt already has 0001: each group counts for
// itself.
TEST_F(MagDocs, NewIssueOpensTheFormAndKeepsTheMonthCounter) {
    OpenYear(3, "1");
    auto& c = qz::warehouse::Mag();
    AddHeader("20-03- 0001-ZKP", "2019-03-02", 1, 1);
    c.DocumentCount = 1;
    c.NextDocumentLp = 1;
    std::string seen;
    SetDocumentFormHook([&] { seen = qz::warehouse::Mag().CurrentDocumentNumber; });
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("ODowRR2M", Accept);
    ASSERT_TRUE(StartNewDocument(10));
    EXPECT_EQ(seen, "10-03- 0001-SPI");
    EXPECT_EQ(qz::core::ReadMonthCounter(Year("WZOR", 2019).string(), 10, 3), 1);
    EXPECT_EQ(c.LastDocumentNumber, "10-03- 0001-SPI");
    // The flag must be down again once the command returns, while the number stays behind in
    // LastDocumentNumber.
    EXPECT_FALSE(c.NewDocument);
    EXPECT_EQ(Dm().cdsKPRnagT.FieldByName("DOWOD").AsString(), "10-03- 0001-SPI");
    EXPECT_TRUE(Table::Exists(c.CompanyDataPath, "Stankont.db")) << "the layers are rebuilt around the form";
}

// The refusals come first and change no counter. Then an earlier document is deleted, and last the
// final one, whose checks need the counters still at 4.
TEST_F(MagDocs, DeleteRules) {
    OpenYear(3, "1");
    auto& c = qz::warehouse::Mag();
    auto& h = Dm().cdsKPRnagT;
    AddHeader("20-03- 0001-ZKP", "2019-03-02", 1, 1, 1);  // booked
    AddHeader("20-03- 0002-ZKP", "2019-03-03", 2, 2, 0);  // one empty line
    AddHeader("10-03- 0001-SPI", "2019-03-04", 3, 3, 0);  // a line with goods
    AddHeader("20-03- 0003-ZKP", "2019-03-05", 4, 4, 0);  // the last, no lines
    ASSERT_TRUE(h.Locate("DOWOD", {Value("20-03- 0003-ZKP")}));
    h.Edit();
    // Receipt 0003 is made the last in every respect: Lp 4 of 4, group number 3 and month counter
    // 3. All of these must agree with the values set below for the deletion to lower each of them.
    h.FieldByName("NRPZWZ").SetAsInteger(3);  // the group's last number too
    h.Post();
    ASSERT_EQ(h.ApplyUpdates().errorCount, 0);
    c.DocumentCount = 4;
    c.NextDocumentLp = 4;
    c.LastNumber20 = 3;
    SetMonthCounter(20, 3, 3);
    // The line's DOWOD is not filled in here, so the header is located first and the line is added
    // under it. A price of 0 gives id 10, the empty line, and a higher price gives id 11.
    auto addLine = [&](const char* dowod, double price) {
        ASSERT_TRUE(h.Locate("DOWOD", {Value(dowod)}));
        auto& l = Dm().cdsNotyM;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(price > 0 ? 11 : 10);
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("ILOSC").SetAsFloat(1);
        l.FieldByName("CENA").SetAsFloat(price);
        l.FieldByName("STVAT").SetAsFloat(23);
        l.Post();
        l.ApplyUpdates();
    };
    // The quantity is 1 in both lines, so it is the price of 0 that lets this one count as empty
    // and be deleted with its header.
    addLine("20-03- 0002-ZKP", 0);
    addLine("10-03- 0001-SPI", 5);
    auto on = [&](const char* dowod) { ASSERT_TRUE(h.Locate("DOWOD", {Value(dowod)})); };

    qz::test::ScriptedMessages messages;
    on("20-03- 0001-ZKP");
    messages.ExpectContaining(MessageKind::WarningOk, "Kasowanie dowodu zaksięgowanego niemożliwe.");
    EXPECT_EQ(DeleteDocument(), DeleteOutcome::Booked);
    h.SetFiltered(false);
    on("00-00-00000-BO");
    h.Edit();
    // Unbooked for the test, so that the refusal comes from the rule for the opening balance and
    // not from the one for booked documents.
    h.FieldByName("KSIEGN").SetAsInteger(0);
    h.Post();
    messages.ExpectContaining(MessageKind::WarningOk, "Kasowanie dowodu Bilansu Otwarcia niemożliwe.");
    EXPECT_EQ(DeleteDocument(), DeleteOutcome::OpeningBalance);
    on("10-03- 0001-SPI");
    messages.ExpectContaining(MessageKind::WarningOk, "Nie można usunąć nagłówka dowodu, gdy");
    EXPECT_EQ(DeleteDocument(), DeleteOutcome::HasLines);

    // One empty line: No keeps it, Yes removes line and header.
    on("20-03- 0002-ZKP");
    messages.Expect(MessageKind::WarningYesNo, "UWAGA !",
                    "Kasowanie dowodu ? \r\rUsunięcie nagłówka dowodu :\r Symbol: < 20-03- 0002-ZKP >\r\rCzy chcesz "
                    "usunąć dowód ?",
                    false);
    EXPECT_EQ(DeleteDocument(), DeleteOutcome::Declined);
    // Two lines are stored, ids 10 and 11, but the dataset shows only those of the current header,
    // hence 1.
    EXPECT_EQ(Dm().cdsNotyM.RecordCount(), 1) << "the empty line stays after No";
    messages.AnswerYes(MessageKind::WarningYesNo);
    messages.ExpectContaining(MessageKind::WarningOk, "należy uruchomić renumerację Lp dziennika");
    EXPECT_EQ(DeleteDocument(), DeleteOutcome::Deleted);
    // Document 2 of 4 leaves a gap in the numbering, so the count stays at 4 and the message asks
    // for a renumbering.
    EXPECT_EQ(c.DocumentCount, 4) << "an earlier document leaves the counters";
    {
        Table lines;
        lines.Open(Year("WZOR", 2019).string(), "Notym.db");
        EXPECT_FALSE(lines.Locate("IDNOTY", {Value(10)}));
    }

    // The last document lowers the counters, the group's and the month's.
    on("20-03- 0003-ZKP");
    messages.AnswerYes(MessageKind::WarningYesNo);
    EXPECT_EQ(DeleteDocument(), DeleteOutcome::Deleted);
    EXPECT_EQ(c.DocumentCount, 3);
    EXPECT_EQ(c.NextDocumentLp, 3);
    EXPECT_EQ(c.LastNumber20, 2);
    EXPECT_EQ(Numer("OSTNR20"), 2);
    EXPECT_EQ(qz::core::ReadMonthCounter(Year("WZOR", 2019).string(), 20, 3), 2);
    Table saved;
    saved.Open(Year("WZOR", 2019).string(), "Magnag.db");
    EXPECT_FALSE(saved.Locate("DOWOD", {Value("20-03- 0003-ZKP")})) << "the deletion is applied at once";
}

// The same command books and unbooks by turns, and the first booking is looked up in Magnag.db to
// show that it was stored. An unbooked document whose WYB is "-", the mark a save leaves on a
// document it could not book, is refused and stays at 0.
TEST_F(MagDocs, BookAndUnbook) {
    OpenYear(3);
    auto& h = Dm().cdsKPRnagT;
    AddHeader("20-03- 0001-ZKP", "2019-03-02", 1, 1, 0);
    ASSERT_TRUE(h.Locate("DOWOD", {Value("20-03- 0001-ZKP")}));
    qz::test::ScriptedMessages messages;
    EXPECT_EQ(ToggleBooked(), BookOutcome::Booked);
    Table saved;
    saved.Open(Year("WZOR", 2019).string(), "Magnag.db");
    ASSERT_TRUE(saved.Locate("DOWOD", {Value("20-03- 0001-ZKP")}));
    EXPECT_EQ(saved.FieldByName("KSIEGN").AsInt(), 1);
    EXPECT_EQ(ToggleBooked(), BookOutcome::Unbooked);
    h.Edit();
    h.FieldByName("WYB").SetAsString("-");
    h.Post();
    messages.ExpectContaining(MessageKind::WarningOk, "-Wczytaj odksięgowany dowód");
    EXPECT_EQ(ToggleBooked(), BookOutcome::Refused);
    EXPECT_EQ(h.FieldByName("KSIEGN").AsInteger(), 0);
}

// Documents are ordered by date and then by NRLP, whatever numbers they had: the February receipt
// gets 1, and the two of 9 March get 2 and 3 by their NRLP of 1 and 2. The opening balance keeps 0
// and is not counted, so the count is 3.
TEST_F(MagDocs, RenumberingByDateFromZero) {
    OpenYear(3);
    auto& c = qz::warehouse::Mag();
    AddHeader("20-03- 0002-ZKP", "2019-03-09", 2, 1);
    AddHeader("20-02- 0001-ZKP", "2019-02-01", 3, 7);
    AddHeader("20-03- 0001-ZKP", "2019-03-09", 1, 5);  // same date, lower NRLP first
    qz::test::ScriptedMessages messages;
    messages.AnswerYes(MessageKind::StopYesNo);
    messages.ExpectContaining(MessageKind::InformationOk, "Na koniec zmień miesiąc na : MARZEC");
    const auto r = RenumberDocuments();
    EXPECT_TRUE(r.renumbered);
    EXPECT_EQ(c.DocumentCount, 3);
    // Renumbering leaves January as the current month, which is why the message tells the operator
    // to go back to March.
    EXPECT_EQ(c.CurrentMonth, 1);
    Table saved;
    saved.Open(Year("WZOR", 2019).string(), "Magnag.db");
    for (auto [dowod, n] : {std::pair<const char*, int>{"00-00-00000-BO", 0}, {"20-02- 0001-ZKP", 1},
                            {"20-03- 0001-ZKP", 2}, {"20-03- 0002-ZKP", 3}}) {
        ASSERT_TRUE(saved.Locate("DOWOD", {Value(dowod)})) << dowod;
        EXPECT_EQ(saved.FieldByName("NRLPDATA").AsInt(), n) << dowod;
    }
}

// "0007" stands once in a number, once in a text and once in a contractor, each in a different
// month, and the blank typed inside it does not prevent the match. The fourth document has it
// nowhere.
TEST_F(MagDocs, SearchFindsEveryMonthAndTabsFilter) {
    OpenYear(3);
    AddHeader("20-02- 0007-ZKP", "2019-02-01", 1, 1);
    AddHeader("10-05- 0001-SPI", "2019-05-02", 2, 2, 1, "ZWROT 0007");
    AddHeader("10-03- 0002-SPI", "2019-03-03", 3, 3, 1, "", "K0007");
    AddHeader("10-03- 0003-SPI", "2019-03-04", 4, 4);
    auto& h = Dm().cdsKPRnagT;
    ShowCurrentMonthDocuments();
    EXPECT_EQ(h.RecordCount(), 2);
    SearchDocuments("00 07");
    EXPECT_EQ(h.RecordCount(), 3) << "number, text and contractor, in every month";
    SearchDocuments("'%");  // typed text is a value, never a filter expression
    EXPECT_EQ(h.RecordCount(), 0);
    SearchDocuments("");
    // An empty search lifts the restriction: the four documents and the opening balance.
    EXPECT_EQ(h.RecordCount(), 5);
    // The first argument picks the group, the second the month, and "*" leaves that side open.
    // Group 10 has three documents, two of them in March; February has one in any group.
    FilterDocumentsByTabs("10", "*");
    EXPECT_EQ(h.RecordCount(), 3);
    FilterDocumentsByTabs("10", "03");
    EXPECT_EQ(h.RecordCount(), 2);
    FilterDocumentsByTabs("*", "02");
    EXPECT_EQ(h.RecordCount(), 1);
    // Must replace the tab filter and not add to it: with "02" still in force no March document
    // would be shown.
    ShowCurrentMonthDocuments();
    EXPECT_EQ(h.RecordCount(), 2);
}
