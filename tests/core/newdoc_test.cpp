// New documents through the commands' logic on the data module: the number in
// both modes (with the number dialog played by a stand-in launcher), the header
// and first entry appended, the month question, a cancelled dialog, a duplicate
// number, an unreadable journal, the month counter stored after the form, and
// the internal purchase document made once after a new WNT sale, which leaves the
// sale as the year's last document.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/DocumentList.h"
#include "core/Launcher.h"
#include "core/NewDocument.h"
#include "core/Numbering.h"
#include "core/Tables.h"
#include "doclist_support.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Plays the document form and the number dialog.
class StandInLauncher : public Launcher {
public:
    std::function<void()> form;     // what the operator does in the document form
    int typedCounter = -1;          // number dialog: -1 cancels, 0 keeps the proposal
    std::vector<std::string> formsOpened, numbersProposed;

    bool OpenDocumentForm(bool) override {
        auto& c = Ctx();
        formsOpened.push_back(c.CurrentDocumentNumber);
        c.ClosedDocumentSalesType.clear();
        if (form) form();
        return true;
    }
    bool OpenNumberDialog() override {
        auto& c = Ctx();
        numbersProposed.push_back(c.CurrentDocumentNumber);
        if (typedCounter < 0) {
            c.DialogConfirmed = false;
            c.NextRegisterNumber = NumberDialogCounterOnClose(0, c.NextRegisterNumber);
            return true;
        }
        const int typed = typedCounter == 0 ? c.NextRegisterNumber : typedCounter;
        c.CurrentDocumentNumber =
            NumberWithCounter(c.CurrentDocumentNumber, NumberDialogCounterText(std::to_string(typed), c.NextRegisterNumber));
        c.NextRegisterNumber = NumberDialogCounterOnClose(typed, c.NextRegisterNumber);
        c.DialogConfirmed = true;
        return true;
    }
};

class NewDocument : public qz::test::DocListYear {
protected:
    void SetUp() override {
        DocListYear::SetUp();
        SetLauncher(&launcher);
        auto& c = Ctx();
        c.TodayIso = "2019-07-20";
        c.OperatorCode = "03";
        host.filterToMonth = [] { FilterDocumentsToMonth(AppDataModule().cdsNotyRejT, Ctx()); };
    }
    void TearDown() override {
        SetLauncher(nullptr);
        DocListYear::TearDown();
    }
    void Seed() {
        Add({{1, "00-00-00000-BO", "2019-01-01", 1},
             {126, "20-03-00126-ZAV", "2019-03-15", 2, 0, "-"}},
            {{"20-03-00126-ZAV", 1, "402", "201", 100, ""}});
        auto& c = Ctx();
        c.NextDocumentLp = 126;
        c.DocumentCount = 2;
        c.DocumentDate = "2019-01-31";
        FilterDocumentsToMonth(Reg(), c);
    }
    int Count(const std::string& file) {
        qz::db::Table t;
        t.Open(year.year, file);
        return static_cast<int>(t.RecordCount());
    }
    StandInLauncher launcher;
    DocumentCommandHost host;
};

TEST_F(NewDocument, YearlyNumberAppendsHeaderAndFirstEntry) {
    Seed();
    qz::test::ScriptedMessages m;
    NewDocumentOfGroup(20, AppDataModule(), Ctx(), host);
    auto& c = Ctx();
    EXPECT_EQ(c.CurrentDocumentNumber, "20-03-00127-ZAV");
    EXPECT_TRUE(launcher.numbersProposed.empty());
    ASSERT_EQ(launcher.formsOpened, std::vector<std::string>{"20-03-00127-ZAV"});
    EXPECT_EQ(c.DocumentGroupCaption, "20-  ZAKUPY VAT ");  // as the opened document shows it
    EXPECT_EQ(c.NextDocumentLp, 127);
    EXPECT_EQ(c.DocumentCount, 3);
    EXPECT_FALSE(c.NewDocument);

    auto& r = Reg();
    ASSERT_EQ(r.FieldByName("DOWOD").AsString(), "20-03-00127-ZAV");  // focused in the list
    EXPECT_EQ(r.FieldByName("NRLP").AsInteger(), 127);
    EXPECT_EQ(r.FieldByName("NRLPDATA").AsInteger(), 3);
    EXPECT_EQ(r.FieldByName("DATAD").AsString(), "2019-03-31");  // day 31 of the last document kept
    EXPECT_EQ(r.FieldByName("DZTYP").AsString(), "2");
    EXPECT_EQ(r.FieldByName("DYSP").AsString(), "03");
    ASSERT_EQ(Entries().RecordCount(), 1);
    EXPECT_EQ(Entries().FieldByName("IDNOTY").AsInteger(), 2);  // after the journal's highest IDNOTY 1
    EXPECT_EQ(Entries().FieldByName("LP").AsInteger(), 1);
    EXPECT_EQ(c.LastDocumentNumber, "20-03-00127-ZAV");
}

TEST_F(NewDocument, GroupsSetTheirKindOfTransaction) {
    Seed();
    struct Case {
        int group;
        double ratio;
        const char* field;
        const char* value;
    } cases[] = {{13, 100, "DSTRANSPOZ", "SOOT"}, {14, 100, "DSTRANSPOZ", "WNT"}, {70, 100, "DSTRANSPOZ", "000"},
                 {22, 100, "DZTYP", "2"},         {26, 80, "DZTYP", "1"},          {27, 100, "DZTYP", "1"}};
    qz::test::ScriptedMessages m;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.group);
        Ctx().VatDeductionRatio = cs.ratio;
        Ctx().DocumentGroupCode = cs.group;
        ASSERT_TRUE(AskNewDocumentNumber(AppDataModule(), Ctx()));
        EXPECT_EQ(Reg().FieldByName(cs.field).AsString(), cs.value);
    }
}

TEST_F(NewDocument, PerRegisterAndMonthThroughTheDialog) {
    Seed();
    auto& c = Ctx();
    c.MonthlyRegisterNumbering = "1";
    ReadMonthCounter(year.year, 10, 3);
    StoreMonthCounter(year.year, 10, 3, 41);
    struct Case {
        int typed;
        const char* number;
        int stored;
    } cases[] = {{0, "10-03- 0042-SPV", 42}, {40, "10-03- 0040-SPV", 42}, {60, "10-03- 0060-SPV", 60}};
    qz::test::ScriptedMessages m;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.typed);
        launcher.typedCounter = cs.typed;
        NewDocumentOfGroup(10, AppDataModule(), c, host);
        EXPECT_EQ(launcher.formsOpened.back(), cs.number);
        EXPECT_EQ(ReadMonthCounter(year.year, 10, 3), cs.stored);
    }
    EXPECT_EQ(launcher.numbersProposed, (std::vector<std::string>{"10-03- 0042-SPV", "10-03- 0043-SPV",
                                                                  "10-03- 0043-SPV"}));
}

// A stop between a document's save and its month counter's leaves the counter
// behind the register: the number offered is the one after the highest stored
// in the register and month, and it is saved with it.
TEST_F(NewDocument, MonthNumberOfferedAfterTheHighestStoredWhenTheCounterLags) {
    Seed();
    Add({{127, "20-03- 0005-ZAV", "2019-03-16", 3, 0, "-"}, {128, "20-04- 0009-ZAV", "2019-04-02", 4, 0, "-"}});
    auto& c = Ctx();
    c.MonthlyRegisterNumbering = "1";
    c.NextDocumentLp = 128;
    c.DocumentCount = 4;
    ReadMonthCounter(year.year, 20, 3);
    StoreMonthCounter(year.year, 20, 3, 4);
    launcher.typedCounter = 0;
    qz::test::ScriptedMessages m;
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_EQ(launcher.numbersProposed, std::vector<std::string>{"20-03- 0006-ZAV"});
    EXPECT_EQ(launcher.formsOpened, std::vector<std::string>{"20-03- 0006-ZAV"});
    EXPECT_EQ(ReadMonthCounter(year.year, 20, 3), 6);
}

TEST_F(NewDocument, CancelledDialogAndDuplicateNumber) {
    Seed();
    auto& c = Ctx();
    c.MonthlyRegisterNumbering = "1";
    launcher.typedCounter = -1;
    qz::test::ScriptedMessages m;
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_TRUE(launcher.formsOpened.empty());
    EXPECT_EQ(c.NextDocumentLp, 126);
    EXPECT_EQ(c.DocumentCount, 2);
    EXPECT_FALSE(c.DocumentNumberAccepted);
    EXPECT_FALSE(c.NewDocument) << "nothing marks the next command's document as new";

    // Yearly: the running number of an existing document is refused; the journal
    // number goes back, the running number stays raised for the next attempt.
    c.MonthlyRegisterNumbering = "0";
    c.NextDocumentLp = 125;
    m.Expect(MessageKind::WarningOk, "UWAGA !",
             "Podany symbol dokumentu <20-03-00126-ZAV> już istnieje.\rWprowadź inny numer dokumentu. ");
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_TRUE(launcher.formsOpened.empty());
    EXPECT_EQ(c.DocumentCount, 2);
    EXPECT_EQ(c.NextDocumentLp, 126);
    EXPECT_FALSE(c.NewDocument);
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_EQ(launcher.formsOpened, std::vector<std::string>{"20-03-00127-ZAV"});
    EXPECT_EQ(c.DocumentCount, 3);
}

TEST_F(NewDocument, NumberEntriesAlreadyCarryIsNotHandedOutAndAFailedYearTakesNone) {
    // Entries of a document whose header was never saved (the run ended in the form).
    Seed();
    auto& e = Entries();
    e.SetMasterSource(nullptr, "");
    e.Append();
    e.FieldByName("IDNOTY").SetAsInteger(99);
    e.FieldByName("DOWOD").SetAsString("20-03-00127-ZAV");
    e.FieldByName("LP").SetAsInteger(1);
    e.FieldByName("KWOTA").SetAsFloat(55);
    e.Post();
    e.SetMasterSource(&Reg(), "DOWOD", "DOWOD");
    auto& c = Ctx();
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "Zapisy księgowe z symbolem dokumentu <20-03-00127-ZAV> już istnieją");
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_TRUE(launcher.formsOpened.empty());
    EXPECT_EQ(c.DocumentCount, 2);
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_EQ(launcher.formsOpened, std::vector<std::string>{"20-03-00128-ZAV"});

    // A year that failed to open takes no new document.
    c.DataEngineFailed = true;
    const int rows = Reg().RecordCount();
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_EQ(launcher.formsOpened.size(), 1u);
    EXPECT_EQ(Reg().RecordCount(), rows);
}

TEST_F(NewDocument, UnreadableJournalRefusesTheDocument) {
    Seed();
    AppDataModule().NotyT.Close();
    std::filesystem::remove(qz::db::Table::FilePath(year.year, files::Entries));
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningOk, "Problem podczas próby otwarcia zbioru : Notyqz.db");
    const int rows = Reg().RecordCount();
    NewDocumentOfGroup(20, AppDataModule(), Ctx(), host);
    EXPECT_TRUE(launcher.formsOpened.empty());
    EXPECT_EQ(Reg().RecordCount(), rows);
    EXPECT_EQ(Ctx().NextDocumentLp, 126);
    EXPECT_EQ(Ctx().DocumentCount, 2);
}

TEST_F(NewDocument, NewMonthQuestions) {
    Seed();
    auto& c = Ctx();
    c.CurrentMonth = 4;
    c.CurrentMonthText = "04";
    FilterDocumentsToMonth(Reg(), c);
    int settingsOpened = 0;
    host.openProgramSettings = [&] {
        ++settingsOpened;
        Ctx().MonthlyRegisterNumbering = "1";  // the operator switched the numbering
    };
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::WarningYesNo, "Uwaga !", NewMonthSettingsText(MonthName(4)), true);
    m.Expect(MessageKind::WarningYesNo, "Uwaga !", NewMonthQuestionText(MonthName(4), true), false);
    NewDocumentOfGroup(20, AppDataModule(), c, host);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(launcher.formsOpened.empty());
    EXPECT_EQ(c.NextDocumentLp, 126);

    // January with only the opening balance is a new month too.
    c.CurrentMonth = 1;
    c.CurrentMonthText = "01";
    FilterDocumentsToMonth(Reg(), c);
    launcher.typedCounter = 0;
    m.Expect(MessageKind::WarningYesNo, "Uwaga !", NewMonthQuestionText(MonthName(1), true), true);
    NewDocumentOfGroup(40, AppDataModule(), c, host);
    EXPECT_EQ(launcher.formsOpened, std::vector<std::string>{"40-01- 0001-INE"});
}

TEST_F(NewDocument, InternalPurchaseDocumentAfterANewWntSaleOnly) {
    Seed();
    auto& c = Ctx();
    c.DocumentContractorSymbol = "DOSTEU";
    launcher.form = [&] {
        auto& cc = Ctx();
        if (cc.CurrentDocumentNumber.rfind("14-", 0) != 0) return;  // the purchase document: nothing typed
        cc.ClosedDocumentSalesType = "WNT";
        cc.ClosedDocumentInvoice = "FV/9";
        cc.ClosedDocumentText = "Nabycie WNT";
        cc.ClosedDocumentVatDate = "2019-03-20";
        cc.ClosedDocumentPaymentDate = "2019-04-20";
        cc.ClosedDocumentSum = 1230;
        cc.ClosedDocumentNet = 1000;
        cc.ClosedDocumentVat = 230;
    };
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::InformationOk, "Uwaga !",
             "Zostanie utworzony dokument zakupu \rpowiązany z dok. 14-03-00127-TEU\r\rUzupełnij go o zapisy księgowe.");
    NewDocumentOfGroup(14, AppDataModule(), c, host);
    ASSERT_EQ(launcher.formsOpened, (std::vector<std::string>{"14-03-00127-TEU", "20-03-00128-WNT"}));
    auto& r = Reg();
    ASSERT_TRUE(r.Locate("DOWOD", {Value("20-03-00128-WNT")}));
    EXPECT_EQ(r.FieldByName("DFAKTZ").AsString(), "FV/9");
    EXPECT_EQ(r.FieldByName("DSYMBOLKL").AsString(), "DOSTEU");
    EXPECT_DOUBLE_EQ(r.FieldByName("D1NETTO22").AsFloat(), 1000);
    EXPECT_DOUBLE_EQ(r.FieldByName("D1VAT22").AsFloat(), 230);
    EXPECT_DOUBLE_EQ(r.FieldByName("DZWYLOPV").AsFloat(), 230);
    EXPECT_EQ(r.FieldByName("DZTYP").AsString(), "2");
    EXPECT_EQ(r.FieldByName("NRLPDATA").AsInteger(), 4);
    qz::db::Table links;
    links.Open(year.year, files::InternalDocs);
    ASSERT_TRUE(links.Locate("Dowod", {Value("14-03-00127-TEU")}));
    EXPECT_EQ(links.FieldByName("DowodWewn").AsString(), "20-03-00128-WNT");
    EXPECT_EQ(links.FieldByName("DelWewn").AsString(), "+");
    // Both of one date: the sale, entered first, is the year's last document.
    EXPECT_EQ(c.LastDocumentNumber, "14-03-00127-TEU");
    EXPECT_EQ(c.LastDocumentDate, "2019-03-31");

    // Editing the sale again makes nothing.
    ASSERT_TRUE(r.Locate("DOWOD", {Value("14-03-00127-TEU")}));
    OpenDocumentCommand(AppDataModule(), c, host);
    EXPECT_EQ(launcher.formsOpened.size(), 3u);
    EXPECT_EQ(Count(files::InternalDocs), 1);
    EXPECT_EQ(c.NextDocumentLp, 128);
}

TEST_F(NewDocument, InternalPurchaseDocumentOfGroup23WithADeductionRatio) {
    Seed();
    auto& c = Ctx();
    c.VatDeductionRatio = 80;
    c.DocumentDate = "2019-03-20";  // the sale's
    c.LinkedDocumentNumber = "14-03-00127-TEU";
    c.ClosedDocumentNet = 500;
    c.ClosedDocumentVat = 115;
    c.DocumentGroupCode = InternalGroupCode("IMPa");
    qz::test::ScriptedMessages m;
    m.ExpectContaining(MessageKind::WarningYesNo, "uwzględniający współczynnik zmniejszający VAT=   80,00 %", true);
    ASSERT_TRUE(AskNewDocumentNumber(AppDataModule(), c));
    EXPECT_EQ(c.CurrentDocumentNumber, "23-03-00127IMPa");
    EXPECT_EQ(Reg().FieldByName("DZTYP").AsString(), "1");
    EXPECT_TRUE(Reg().FieldByName("D1VAT22").IsNull());
}

}  // namespace
