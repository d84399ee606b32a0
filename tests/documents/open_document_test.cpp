// An open document writes nothing before its save: the opening's renumbering and
// reversal, an entry deleted in the form, a new booking day and the settlements
// button all wait for the save, which stores the header, the entries and the
// balances as one unit. A failed opening leaves the balances and the entries as
// they were and says why; a form killed before its save leaves the tables as they
// were before it opened.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include <QLineEdit>

#include "DocumentYear.h"
#include "core/CompanyYear.h"
#include "core/EditDocument.h"
#include "core/Launcher.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPosting.h"
#include "documents/HeaderFields.h"
#include "documents/OpenDocument.h"
#include "documents/TODowRRH.h"
#include "platform/db/Table.h"
#include "support/FileSizeLimit.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

void SetDocument(const std::string& dowod, int group) {
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = dowod;
    c.DocumentGroupCode = group;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-15";
    c.EditMode = true;
    c.NewDocument = false;
    c.CostSettlementAccount = "000";
}

// Every row of a table file as text, in row-id order.
std::string Rows(const std::string& folder, const char* file) {
    Table t;
    t.Open(folder, file);
    std::ostringstream out;
    t.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
        out << id;
        for (const Value& v : row) out << '|' << (v.IsNull() ? std::string("~") : v.AsString());
        out << '\n';
    });
    return out.str();
}

std::string YearTables(const DocumentYear& y) {
    return Rows(y.year, qz::core::files::Register) + Rows(y.year, qz::core::files::Entries) +
           Rows(y.year, qz::core::files::Accounts);
}

// The stored balances of every account equal the sums of the stored entries.
void ExpectBalancesEqualEntries(const DocumentYear& y) {
    std::map<std::string, std::pair<long long, long long>> sums;
    Table n;
    n.Open(y.year, qz::core::files::Entries);
    for (n.First(); !n.Eof(); n.Next()) {
        const long long g = std::llround(n.FieldByName("KWOTA").AsDouble() * 100);
        if (!n.FieldByName("KONTO1").AsString().empty()) sums[n.FieldByName("KONTO1").AsString()].first += g;
        if (!n.FieldByName("KONTO2").AsString().empty()) sums[n.FieldByName("KONTO2").AsString()].second += g;
    }
    Table k;
    k.Open(y.year, qz::core::files::Accounts);
    for (k.First(); !k.Eof(); k.Next()) {
        const std::string s = k.FieldByName("SYMBOL").AsString();
        EXPECT_EQ(std::llround(k.FieldByName("STANWN").AsDouble() * 100), sums[s].first) << s;
        EXPECT_EQ(std::llround(k.FieldByName("STANMA").AsDouble() * 100), sums[s].second) << s;
    }
}

// A year of two documents: 40-05-00001 with 40 entries 100/130 of 1.25, and
// 40-05-00002 with two entries 131/100; the balances equal the entries.
void SeedTwoDocuments(DocumentYear& y) {
    y.AddDocument(1, "40-05-00001", "2019-05-15");
    y.AddDocument(2, "40-05-00002", "2019-05-15");
    std::vector<qz::test::SeedEntry> seed;
    for (int i = 1; i <= 40; ++i) seed.push_back({i, "40-05-00001", "100", "130", 1.25});
    seed.push_back({41, "40-05-00002", "131", "100", 20.0});
    seed.push_back({42, "40-05-00002", "131", "100", 27.75});
    y.AddEntries(seed);
    y.AddAccount("100", 50, 47.75);
    y.AddAccount("130", 0, 50);
    y.AddAccount("131", 47.75, 0);
}

double Memory(qz::core::TDM& dm, const std::string& symbol, const char* field) {
    EXPECT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {Value(symbol)}));
    return dm.cdsKontaT.FieldByName(field).AsFloat();
}

}  // namespace

TEST(OpenDocument, TheOpeningWritesNothingEvenOnAFullDiskAndTheSaveStoresTheWhole) {
    DocumentYear y;
    SeedTwoDocuments(y);
    auto& dm = y.Open("40-05-00001");
    SetDocument("40-05-00001", 40);
    const std::string before = YearTables(y);
    qz::test::ScriptedMessages messages;
    DocumentData d = DocumentData::Of(dm);
    ReversalResult r;
    {
        qz::test::FileSizeLimit full(1024);
        r = OpenDocumentData(d);
    }
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.processed, 40);
    EXPECT_TRUE(qz::core::Ctx().EditMode);
    EXPECT_EQ(YearTables(y), before) << "the opening wrote to the tables";
    EXPECT_DOUBLE_EQ(Memory(dm, "100", "STANWN"), 0);
    EXPECT_GT(dm.cdsNotyT.ChangeCount(), 0) << "the renumbered entries wait for the save";

    CloseEditors ed;
    ed.dayText = "15";
    {
        qz::test::FileSizeLimit full(1024);
        messages.ExpectContaining(MessageKind::WarningOk, "Żaden ze zbiorów nie został zmieniony");
        EXPECT_FALSE(CloseDocumentData(d, ed, false).saved);
    }
    EXPECT_EQ(YearTables(y), before);
    // The year's save stores the document whole.
    messages.ExpectContaining(MessageKind::InformationOk, "zmiany czekające na zapis po nieudanym zapisie");
    ASSERT_TRUE(qz::core::ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT}));
    ExpectBalancesEqualEntries(y);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField("40-05-00001", "SUMAD").AsDouble(), 50);
}

TEST(OpenDocument, AnOpeningThatCannotFinishPutsBalancesAndEntriesBackAndSaysWhy) {
    DocumentYear y;
    SeedTwoDocuments(y);
    auto& dm = y.Open("40-05-00001");
    SetDocument("40-05-00001", 40);
    const std::string before = YearTables(y);
    qz::test::ScriptedMessages messages;
    // The eleventh entry cannot be posted.
    int posts = 0;
    dm.cdsNotyT.BeforePost = [&](qz::data::ClientDataSet&) {
        if (++posts == 11) throw std::runtime_error("database or disk is full");
    };
    messages.Expect(MessageKind::Error, "Uwaga błąd !",
                    "database or disk is full\r\rNie można otworzyć dowodu 40-05-00001 do edycji.\r"
                    "Salda kont i zapisy dowodu pozostały bez zmian.");
    DocumentData d = DocumentData::Of(dm);
    const ReversalResult r = OpenDocumentData(d);
    dm.cdsNotyT.BeforePost = nullptr;
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(qz::core::Ctx().EditMode) << "shown read-only";
    EXPECT_FALSE(ChartHeldByOpenDocument());
    EXPECT_DOUBLE_EQ(Memory(dm, "100", "STANWN"), 50);
    EXPECT_DOUBLE_EQ(Memory(dm, "130", "STANMA"), 50);
    // Its close writes nothing; the year's save keeps the books as they were.
    CloseDocumentData(d, CloseEditors{}, false);
    ASSERT_TRUE(qz::core::ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT}));
    EXPECT_EQ(YearTables(y), before);
}

TEST(OpenDocument, OpeningTheNextDocumentDoesNotWriteWhatAFailedSaveLeftWaiting) {
    Table::SetBusyTimeout(50);
    struct RestoreTimeout {
        ~RestoreTimeout() { Table::SetBusyTimeout(10000); }
    } restore;
    DocumentYear y;
    SeedTwoDocuments(y);
    auto& dm = y.Open("40-05-00001");
    SetDocument("40-05-00001", 40);
    qz::test::ScriptedMessages messages;
    DocumentData d = DocumentData::Of(dm);
    OpenDocumentData(d);
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {Value(3)}));
    dm.cdsNotyT.Edit();
    dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(5.0);
    dm.cdsNotyT.Post();
    CloseEditors ed;
    ed.dayText = "15";
    {
        // Another program holds the chart: the save is refused and waits.
        Table other;
        other.Open(y.year, qz::core::files::Accounts);
        other.StartTransaction();
        messages.ExpectContaining(MessageKind::WarningOk, "Żaden ze zbiorów nie został zmieniony");
        EXPECT_FALSE(CloseDocumentData(d, ed, false).saved);
        other.Rollback();
    }
    const std::string before = YearTables(y);

    // The next document opens: the first one's waiting entries stay off the disk.
    ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value("40-05-00002")}));
    SetDocument("40-05-00002", 40);
    OpenDocumentData(d);
    EXPECT_EQ(YearTables(y), before);
    Table noty;
    noty.Open(y.year, qz::core::files::Entries);
    ASSERT_TRUE(noty.FindKey({Value(3)}));
    EXPECT_DOUBLE_EQ(noty.FieldByName("KWOTA").AsDouble(), 1.25);

    // Its save stores both documents together, and says so.
    messages.ExpectContaining(MessageKind::InformationOk, "zmiany czekające na zapis po nieudanym zapisie");
    EXPECT_TRUE(CloseDocumentData(d, ed, false).saved);
    ExpectBalancesEqualEntries(y);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField("40-05-00001", "SUMAD").AsDouble(), 53.75);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField("40-05-00002", "SUMAD").AsDouble(), 47.75);
}

// The form's own edits: an amount changed, an entry deleted and the booking day
// changed stay in the datasets until the save.
TEST(OpenDocument, TheFormsDeletionAndNewDayWaitForTheSave) {
    qz::test::EnsureApplication();
    DocumentYear y;
    SeedTwoDocuments(y);
    {
        Table p;
        p.Open(y.year, qz::core::files::YearParams);
        p.Append();
        p.SetField("ROK", Value("2019"));
        p.Post();
    }
    auto& dm = y.Open("40-05-00002");
    SetDocument("40-05-00002", 40);
    qz::core::Ctx().DataYearText = "2019";
    const std::string before = YearTables(y);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    auto& en = dm.cdsNotyT;
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(41)}));
    en.Edit();
    en.FieldByName("KWOTA").SetAsFloat(30.0);
    en.Post();
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(42)}));
    messages.AnswerYes(MessageKind::InformationYesNo);
    form.KasujBtnClick();
    EXPECT_EQ(RedateEntries(en, "40-05-00002", "2019-05-20"), 1);
    EXPECT_EQ(YearTables(y), before) << "an open document wrote to the tables";

    qz::core::Ctx().DocumentDate = "2019-05-20";
    form.cxMaskEdit1->setText("20");
    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(y.StoredEntryCount("40-05-00002"), 1);
    ExpectBalancesEqualEntries(y);
    Table noty;
    noty.Open(y.year, qz::core::files::Entries);
    ASSERT_TRUE(noty.FindKey({Value(41)}));
    EXPECT_EQ(noty.FieldByName("DATA").AsString(), "2019-05-20");
    EXPECT_DOUBLE_EQ(noty.FieldByName("KWOTA").AsDouble(), 30);
}

// Killed with the document open after its edits, before the save: the tables are
// as they were before it opened.
TEST(OpenDocument, AFormKilledBeforeItsSaveLeavesTheTablesAsTheyWere) {
    DocumentYear y;
    SeedTwoDocuments(y);
    const std::string before = YearTables(y);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::test::ScriptedMessages m;
            m.AnswerYes(MessageKind::InformationYesNo);
            auto& dm = y.Open("40-05-00001");
            SetDocument("40-05-00001", 40);
            DocumentData d = DocumentData::Of(dm);
            OpenDocumentData(d);
            if (step >= 1) {
                auto& en = dm.cdsNotyT;
                en.Locate("IDNOTY", {Value(2)});
                en.Edit();
                en.FieldByName("KWOTA").SetAsFloat(49.0);
                en.Post();
                en.Locate("IDNOTY", {Value(3)});
                en.Delete();
            }
            if (step >= 2) RedateEntries(dm.cdsNotyT, "40-05-00001", "2019-05-21");
            ::kill(::getpid(), SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(YearTables(y), before);
    }
}

namespace {

// The settlements window, as the program opens it from the document form: it reads
// the tables, which must hold the document as saved.
class CheckingLauncher : public qz::core::Launcher {
public:
    std::function<void()> onOpen;
    int opened = 0;
    bool OpenSettlements() override {
        ++opened;
        if (onOpen) onOpen();
        return true;
    }
};

}  // namespace

// The settlements button saves the document as one unit before the settlements
// window reads the tables, and the document stays open with its entries out of
// the balances; its close saves the rest.
TEST(OpenDocument, TheSettlementsButtonSavesTheDocumentWhole) {
    qz::test::EnsureApplication();
    DocumentYear y;
    const std::string dowod = "30-05-00001";
    y.AddDocument(1, dowod, "2019-05-15");
    y.AddEntries({{1, dowod, "130", "201-01", 20.0}, {2, dowod, "130", "201-01", 27.75}});
    y.AddAccount("130", 47.75, 0);
    y.AddAccount("201-01", 0, 47.75);
    {
        Table p;
        p.Open(y.year, qz::core::files::YearParams);
        p.Append();
        p.SetField("ROK", Value("2019"));
        p.Post();
    }
    auto& dm = y.Open(dowod);
    SetDocument(dowod, 30);
    auto& c = qz::core::Ctx();
    c.DataYearText = "2019";
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    auto& en = dm.cdsNotyT;
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(1)}));
    en.Edit();
    en.FieldByName("KWOTA").SetAsFloat(30.0);
    en.Post();

    CheckingLauncher launcher;
    launcher.onOpen = [&] {
        ExpectBalancesEqualEntries(y);
        Table noty;
        noty.Open(y.year, qz::core::files::Entries);
        ASSERT_TRUE(noty.FindKey({Value(1)}));
        EXPECT_DOUBLE_EQ(noty.FieldByName("KWOTA").AsDouble(), 30);
        EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "SUMAD").AsDouble(), 57.75);
    };
    qz::core::SetLauncher(&launcher);
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(1)}));
    form.RozrachBtnClick();
    qz::core::SetLauncher(nullptr);
    EXPECT_EQ(launcher.opened, 1);
    EXPECT_TRUE(ChartHeldByOpenDocument());
    EXPECT_DOUBLE_EQ(Memory(dm, "130", "STANWN"), 0) << "the open document is out of the balances again";

    // An edit after the settlements, then the close.
    ASSERT_TRUE(en.Locate("IDNOTY", {Value(2)}));
    en.Edit();
    en.FieldByName("KWOTA").SetAsFloat(10.0);
    en.Post();
    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ExpectBalancesEqualEntries(y);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "SUMAD").AsDouble(), 40);
}
