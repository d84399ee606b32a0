// Changes that wait after a failed save (a document's register, entries and
// balances, kept in the change logs) are written together or not at all. Each
// command below writes one table of its own; run while such changes wait, it
// writes them with its own change as one unit. The test runs the command in a
// child process (this test program again, test WaitingChangesChild.RunsTheRoad)
// that kills itself at each commit of that unit, or runs it to its end, or runs it
// with another table of the set held busy; the year opened again afterwards holds
// every document wholly old or wholly new, the balances the sums of the entries,
// and the command's own change exactly when the waiting changes are there.
// Two roads store a document of their own with the three tables: a new document
// (whose entry numbers must not be the waiting document's) and one made from a
// clone (stored whole when its form closes, also when nothing waits).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QLineEdit>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentList.h"
#include "core/Launcher.h"
#include "core/NewDocument.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "documents/ChartOfAccounts.h"
#include "documents/ChartPrintouts.h"
#include "documents/Clones.h"
#include "documents/TKontaHO.h"
#include "imports/TOImportH.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "platform/report/Report.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "settlements/AccountAnalysis.h"
#include "support/QtApp.h"
#include "support/TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace qz::core;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;

namespace {

constexpr int kDocuments = 20;
constexpr int kChanged = 5;                 // the document the failed save edited
constexpr int kAdded = kDocuments + 1;      // the document it added
const char* const kSpare = "999-01";        // an account without entries or balances
const char* const kNewName = "NOWA NAZWA";  // the chart's rename

std::string Dowod(int d) {
    char b[16];
    std::snprintf(b, sizeof b, "20-03-%05d", d);
    return b;
}
double Amount(int d, int e, bool changed) { return 10.0 * (d % 7 + 1) + e + 0.25 + (changed ? 1.5 : 0.0); }
std::int64_t Grosze(double x) { return std::llround(x * 100.0); }
const char* Debit(int d, int e) { return (d + e) % 2 ? "402-01" : "403-01"; }
const char* Credit(int d, int e) { return (d + e) % 3 ? "201-01" : "202-01"; }

struct Quiet : qz::ui::MessagePort {
    std::vector<std::string> texts;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        return true;
    }
};
// Forms are closed at once, files never chosen: the child has nobody to answer.
struct NoDialogs : qz::ui::DialogPort {
    int RunModal(QDialog&) override { return 0; }
    std::optional<std::string> OpenFile(const qz::ui::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const qz::ui::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> InputLine(const qz::ui::InputLineRequest&) override { return std::nullopt; }
    std::unique_ptr<qz::ui::Progress> StartProgress(const std::string&, int) override { return nullptr; }
};
struct NoWindow : MainWindowPort {};
struct SettlementsRan : Launcher {
    bool OpenSettlements() override { return true; }
};

bool Said(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

void PointContextAt(const std::string& root) {
    ResetContext();
    WorkingContext& c = Ctx();
    c.RqRootFolder = root + "/RQ/";
    c.SystemFolderName = "SYSTEM";
    c.TodayIso = "2019-11-15";
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    c.CurrentCompanySymbol = "ABC";
    c.CompanyDataPath = c.RqRootFolder + "ABC";
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.CurrentMonth = 3;
    c.CurrentMonthText = "03";
}

// A year of 20 documents of two entries each, all but the first posted, the
// balances their sums.
void MakeYear(const std::string& root) {
    PointContextAt(root);
    const std::string year = YearFolder();
    qz::os::MakeFolders(year);
    qz::os::MakeFolders(Ctx().CompanyDataPath + "/WSPOLNY");
    for (const TableDecl* t : TablesOfFolder(TableFolder::Year)) Table::Create(year, t->def);
    Table reg, noty, konta;
    reg.Open(year, files::Register);
    noty.Open(year, files::Entries);
    konta.Open(year, files::Accounts);
    std::map<std::string, double> wn, ma;
    for (int d = 1; d <= kDocuments; ++d) {
        reg.Append();
        reg.SetField("NRLP", Value(d));
        reg.SetField("NRLPDATA", Value(d));
        reg.SetField("DOWOD", Value(Dowod(d)));
        reg.SetField("DATAD", Value("2019-03-10"));
        reg.SetField("KSIEGN", Value(d == 1 ? 0 : 1));  // the first one is posted by a road
        double sum = 0;
        for (int e = 0; e < 2; ++e) {
            const double a = Amount(d, e, false);
            noty.Append();
            noty.SetField("IDNOTY", Value((d - 1) * 2 + e + 1));
            noty.SetField("DOWOD", Value(Dowod(d)));
            noty.SetField("LP", Value(e + 1));
            noty.SetField("DATA", Value("2019-03-10"));
            noty.SetField("KONTO1", Value(Debit(d, e)));
            noty.SetField("KONTO2", Value(Credit(d, e)));
            noty.SetField("KWOTA", Value(a));
            noty.Post();
            wn[Debit(d, e)] += a;
            ma[Credit(d, e)] += a;
            sum += a;
        }
        reg.SetField("SUMAD", Value(sum));
        reg.Post();
    }
    // Document 1 kept as a clone.
    Table clones;
    clones.Open(year, files::CloneRegister);
    clones.Append();
    clones.SetField("NRLP", Value(1));
    clones.SetField("DOWOD", Value(Dowod(1)));
    clones.SetField("DATAD", Value("2019-03-10"));
    clones.SetField("SUMAD", Value(Amount(1, 0, false) + Amount(1, 1, false)));
    clones.Post();
    for (const char* k : {"201-01", "202-01", "402-01", "403-01", kSpare}) {
        konta.Append();
        konta.SetField("SYMBOL", Value(k));
        konta.SetField("NAZWA", Value(std::string("Konto ") + k));
        konta.SetField("STANWN", Value(wn[k]));
        konta.SetField("STANMA", Value(ma[k]));
        konta.Post();
    }
}

// A document's save that another program's hold on the register refused: the
// edit of one document and a new one wait in the change logs of the register, the
// entries and the chart.
void FailADocumentSave(TDM& dm) {
    ClientDataSet& reg = dm.cdsNotyRejT;
    ClientDataSet& noty = dm.cdsNotyT;
    ClientDataSet& konta = dm.cdsKontaT;
    noty.SetMasterSource(nullptr, "");
    auto book = [&](const std::string& k, const char* field, double delta) {
        ASSERT_TRUE(konta.Locate("SYMBOL", {Value(k)})) << k;
        konta.Edit();
        konta.FieldByName(field).SetAsFloat(konta.FieldByName(field).AsFloat() + delta);
        konta.Post();
    };
    ASSERT_TRUE(reg.Locate("DOWOD", {Value(Dowod(kChanged))}));
    reg.Edit();
    reg.FieldByName("SUMAD").SetAsFloat(reg.FieldByName("SUMAD").AsFloat() + 2 * 1.5);
    reg.Post();
    for (int e = 0; e < 2; ++e) {
        ASSERT_TRUE(noty.Locate("IDNOTY", {Value((kChanged - 1) * 2 + e + 1)}));
        noty.Edit();
        noty.FieldByName("KWOTA").SetAsFloat(Amount(kChanged, e, true));
        noty.Post();
        book(Debit(kChanged, e), "STANWN", 1.5);
        book(Credit(kChanged, e), "STANMA", 1.5);
    }
    reg.Append();
    reg.FieldByName("NRLP").SetAsInteger(kAdded);
    reg.FieldByName("NRLPDATA").SetAsInteger(kAdded);
    reg.FieldByName("DOWOD").SetAsString(Dowod(kAdded));
    reg.FieldByName("DATAD").SetAsString("2019-03-20");
    reg.FieldByName("KSIEGN").SetAsInteger(0);
    reg.FieldByName("SUMAD").SetAsFloat(Amount(kAdded, 0, true) + Amount(kAdded, 1, true));
    reg.Post();
    for (int e = 0; e < 2; ++e) {
        noty.Append();
        noty.FieldByName("IDNOTY").SetAsInteger((kAdded - 1) * 2 + e + 1);
        noty.FieldByName("DOWOD").SetAsString(Dowod(kAdded));
        noty.FieldByName("LP").SetAsInteger(e + 1);
        noty.FieldByName("DATA").SetAsString("2019-03-20");
        noty.FieldByName("KONTO1").SetAsString(Debit(kAdded, e));
        noty.FieldByName("KONTO2").SetAsString(Credit(kAdded, e));
        noty.FieldByName("KWOTA").SetAsFloat(Amount(kAdded, e, true));
        noty.Post();
        book(Debit(kAdded, e), "STANWN", Amount(kAdded, e, true));
        book(Credit(kAdded, e), "STANMA", Amount(kAdded, e, true));
    }
    Table other;
    other.Open(YearFolder(), files::Register);
    other.StartTransaction();
    EXPECT_FALSE(ApplyUnitAndReport({&reg, &noty, &konta}));
    other.Rollback();
}

// --- The roads -------------------------------------------------------------------------------

struct Road {
    const char* name;
    std::function<void(TDM&)> run;
    // The road's own change as the tables hold it; null for a road without one.
    std::function<bool(const std::string& year)> ownChange;
    const char* busyTable;  // a table of the waiting set other than the road's own
    bool afterFailedSave = true;  // run while a failed save's changes wait
};

// Whether the register holds the document of this NRLP with all its entries, its
// sum theirs.
bool StoredWhole(const std::string& year, int lp) {
    Table reg, noty;
    reg.Open(year, files::Register);
    std::string dowod;
    std::int64_t sum = -1;
    for (reg.First(); !reg.Eof(); reg.Next())
        if (reg.FieldByName("NRLP").AsInt() == lp) {
            dowod = reg.FieldByName("DOWOD").AsString();
            sum = Grosze(reg.FieldByName("SUMAD").AsDouble());
        }
    if (dowod.empty()) return false;
    noty.Open(year, files::Entries);
    int count = 0;
    for (noty.First(); !noty.Eof(); noty.Next())
        if (noty.FieldByName("DOWOD").AsString() == dowod) {
            ++count;
            sum -= Grosze(noty.FieldByName("KWOTA").AsDouble());
        }
    return count > 0 && sum == 0;
}

// A new document (group 80) stored as the document form's close stores it.
void NewDocumentStored(TDM& dm) {
    WorkingContext& c = Ctx();
    c.NextDocumentLp = kAdded;  // the failed save's document took the last number
    c.DocumentCount = kAdded;
    c.DocumentGroupCode = 80;
    c.NewDocument = true;
    ASSERT_TRUE(AskNewDocumentNumber(dm, c));
    ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT});
}

// A document made from the clone of document 1, with its amounts, stored as the
// document form's close stores it.
void CloneStored(TDM& dm) {
    WorkingContext& c = Ctx();
    c.NextDocumentLp = 30;
    c.DocumentCount = 30;
    c.LastEntryId = 2 * kAdded;
    dm.cdsKlonNotyRejT.First();
    ASSERT_EQ(qz::documents::NewDocumentFromClone(
                  dm, c, [] { return qz::documents::CloneConfirmation{true, true}; }),
              qz::documents::CloneOutcome::Made);
    ApplyUnitAndReport({&dm.cdsNotyRejT, &dm.cdsNotyT, &dm.cdsKontaT});
}

// Whether the closing-balance file holds the balance of every account the file
// carries (neither costs, revenues nor results), as the stored entries of the
// posted documents make it, and nothing else.
bool ClosingBalanceAgrees(const std::string& year) {
    const std::string path = year + "/BZ_2019.XML";
    if (!fs::exists(path)) return false;
    std::set<std::string> posted;
    Table reg;
    reg.Open(year, files::Register);
    for (reg.First(); !reg.Eof(); reg.Next())
        if (reg.FieldByName("KSIEGN").AsInt() == 1) posted.insert(reg.FieldByName("DOWOD").AsString());
    std::map<std::string, std::int64_t> balance;  // debit less credit
    Table noty;
    noty.Open(year, files::Entries);
    for (noty.First(); !noty.Eof(); noty.Next()) {
        if (!posted.count(noty.FieldByName("DOWOD").AsString())) continue;
        const std::int64_t a = Grosze(noty.FieldByName("KWOTA").AsDouble());
        balance[noty.FieldByName("KONTO1").AsString()] += a;
        balance[noty.FieldByName("KONTO2").AsString()] -= a;
    }
    std::map<std::string, std::int64_t> expected, written;
    for (const auto& [k, b] : balance)
        if (b != 0 && !k.empty() && k[0] != '4' && k[0] != '5' && k[0] != '7') expected[k] = b;
    ClientDataSet bz;
    bz.LoadFromFile(path);
    for (bz.First(); !bz.Eof(); bz.Next())
        written[bz.FieldByName("Konto").AsString()] =
            Grosze(bz.FieldByName("Liczba3").AsFloat()) - Grosze(bz.FieldByName("Liczba4").AsFloat());
    return !expected.empty() && written == expected;
}

std::string AccountName(const std::string& year, const std::string& symbol) {
    Table t;
    t.Open(year, files::Accounts);
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("SYMBOL").AsString() == symbol) return t.FieldByName("NAZWA").AsString();
    return "(none)";
}

const std::vector<Road>& Roads() {
    static const std::vector<Road> roads = {
        {"settlements window",
         [](TDM&) {
             SettlementsRan l;
             SetLauncher(&l);
             Rozrachunki1Click(Ctx());
             SetLauncher(nullptr);
         },
         nullptr, files::Register},
        {"posted toggle",
         [](TDM& dm) {
             ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value(Dowod(1))}));
             EXPECT_EQ(TogglePosted(dm.cdsNotyRejT, Ctx()), ToggleOutcome::Posted);
         },
         [](const std::string& year) {
             Table t;
             t.Open(year, files::Register);
             t.SetIndexName("LSTDOWX");
             return t.FindKey({Value(Dowod(1))}) && t.FieldByName("KSIEGN").AsInt() == 1;
         },
         files::Accounts},
        {"suite import window", [](TDM& dm) { qz::imports::RunSuiteImportWindow(dm, nullptr); }, nullptr,
         files::Accounts},
        {"account deleted",
         [](TDM& dm) {
             ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {Value(kSpare)}));
             qz::documents::DeleteCurrentAccount(dm.cdsKontaT, &dm.cdsNotyT, YearFolder());
         },
         [](const std::string& year) { return AccountName(year, kSpare) == "(none)"; }, files::Entries},
        {"account renamed",
         [](TDM& dm) {
             Ctx().ListCaller = 0;
             Ctx().SelectedAccountSymbol = "402-01";
             qz::documents::TKontaHO chart(dm);
             chart.show();
             ASSERT_EQ(chart.CurrentSymbol(), "402-01");
             chart.EdytujClick();
             chart.edtNazwa->setText(kNewName);
             chart.ZapiszClick();
         },
         [](const std::string& year) { return AccountName(year, "402-01") == kNewName; }, files::Entries},
        {"balances refreshed",
         [](TDM& dm) {
             Ctx().ListCaller = 0;
             qz::documents::TKontaHO chart(dm);
             chart.show();
             chart.AktualizujClick();
         },
         nullptr, files::Register},
        // A road of its own, not one of those the fault was found on: the chart's
        // balance printout stores the chart before it prints.
        {"balances printout", [](TDM& dm) { qz::documents::PrintCurrentBalances(dm.cdsKontaT, Ctx()); }, nullptr,
         files::Entries},
        // The analysis's ledger stores the accounts it adds to the chart, in a unit
        // that takes the waiting changes in: the closing balance it writes is that
        // of the entries the unit stores.
        {"closing balance",
         [](TDM& dm) {
             WorkingContext& c = Ctx();
             c.CurrentMonth = 12;
             c.CurrentMonthText = "12";
             c.LastDayOfMonth = "31";
             c.DateFrom = "2019-12-01";
             c.DateTo = "2019-12-31";
             c.FiscalYearIsCalendarYear = true;
             c.FiscalYearFirstMonth = 1;
             c.FiscalYearStartDate = c.OpeningBalanceDate = "2019-01-01";
             c.AccountFrom = qz::settlements::FullRangeFrom;
             c.AccountTo = qz::settlements::FullRangeTo;
             c.YearClosingMode = true;
             qz::settlements::RunAccountAnalysisWithoutWindow(qz::settlements::TrialBalance, &dm.cdsKontaT, c, false);
         },
         ClosingBalanceAgrees, files::Entries},
        // A new document's numbers count the waiting ones: its first entry never
        // takes the number of the failed save's.
        {"new document", NewDocumentStored, [](const std::string& year) { return StoredWhole(year, kAdded + 1); },
         files::Accounts},
        // A clone's entries and balances are stored with its header, never before.
        {"clone", CloneStored, [](const std::string& year) { return StoredWhole(year, 31); },
         files::Accounts, false},
    };
    return roads;
}

void KillAt(int committed) {
    static const int at = std::atoi(std::getenv("QZ_WAITING_CHILD_KILL_AT"));
    if (committed == at) ::kill(::getpid(), SIGKILL);
}

// The child's exit codes besides 0.
constexpr int kNotTold = 3;       // the unit was written without the operator being told
constexpr int kStoredSome = 4;    // with a table busy: something was stored, or no reason given

// What the year holds once opened again: faults, and whether the waiting changes
// are in the tables.
struct YearState {
    std::vector<std::string> faults;
    bool waitingDone = false;
};

YearState CheckYear(const std::string& root) {
    YearState s;
    PointContextAt(root);
    {
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow window;
        OpenCompanyYearData(window);
        if (Ctx().DataEngineFailed) s.faults.push_back("the year did not open");
        AppDataModule().CloseYearDataSets();
        CompanyLock::Release(CompanyLock::HeldPath());
    }
    const std::string year = YearFolder();
    std::map<std::string, std::vector<std::pair<int, double>>> entries;
    std::map<std::string, std::int64_t> wn, ma;
    Table noty;
    noty.Open(year, files::Entries);
    for (noty.First(); !noty.Eof(); noty.Next()) {
        const double a = noty.FieldByName("KWOTA").AsDouble();
        entries[noty.FieldByName("DOWOD").AsString()].emplace_back(int(noty.FieldByName("IDNOTY").AsInt()), a);
        wn[noty.FieldByName("KONTO1").AsString()] += Grosze(a);
        ma[noty.FieldByName("KONTO2").AsString()] += Grosze(a);
    }
    std::set<std::string> headers;
    bool changedNew = false, added = false;
    Table reg;
    reg.Open(year, files::Register);
    for (reg.First(); !reg.Eof(); reg.Next()) {
        const std::string dowod = reg.FieldByName("DOWOD").AsString();
        const int d = int(reg.FieldByName("NRLP").AsInt());
        headers.insert(dowod);
        const auto& es = entries[dowod];
        std::int64_t sum = 0;
        for (const auto& [id, a] : es) sum += Grosze(a);
        if (d > kAdded) {  // a road's own document
            if (es.empty() || sum != Grosze(reg.FieldByName("SUMAD").AsDouble()))
                s.faults.push_back(dowod + ": the header and its entries disagree");
            continue;
        }
        const bool isNew = d == kAdded || (d == kChanged && Grosze(reg.FieldByName("SUMAD").AsDouble()) !=
                                                                Grosze(Amount(d, 0, false) + Amount(d, 1, false)));
        if (d == kChanged) changedNew = isNew;
        if (d == kAdded) added = true;
        bool whole = es.size() == 2;
        for (const auto& [id, a] : es) whole = whole && Grosze(a) == Grosze(Amount(d, (id - 1) % 2, isNew));
        if (!whole || sum != Grosze(reg.FieldByName("SUMAD").AsDouble()))
            s.faults.push_back(dowod + ": the header and its entries disagree");
    }
    for (const auto& [dowod, es] : entries)
        if (!headers.count(dowod)) s.faults.push_back(dowod + ": entries without their header");
    if (changedNew != added) s.faults.push_back("the failed save's documents are stored in part");
    Table konta;
    konta.Open(year, files::Accounts);
    for (konta.First(); !konta.Eof(); konta.Next()) {
        const std::string k = konta.FieldByName("SYMBOL").AsString();
        if (Grosze(konta.FieldByName("STANWN").AsDouble()) != wn[k] ||
            Grosze(konta.FieldByName("STANMA").AsDouble()) != ma[k])
            s.faults.push_back(k + ": the balances are not the sums of the entries");
    }
    s.waitingDone = added;
    return s;
}

std::string Join(const std::vector<std::string>& v) {
    std::string r;
    for (std::size_t i = 0; i < v.size() && i < 6; ++i) r += v[i] + "\n";
    return r;
}

}  // namespace

// The child: opens the year, fails a document's save, runs one road (killing
// itself at a commit when asked, or with a table of the waiting set held busy).
TEST(WaitingChangesChild, RunsTheRoad) {
    const char* childRoot = std::getenv("QZ_WAITING_CHILD_ROOT");
    if (!childRoot) GTEST_SKIP() << "run by WaitingChanges.ARoadWritesTheWaitingChangesWhollyOrNotAtAll";
    qz::test::EnsureApplication();
    const Road& road = Roads()[std::size_t(std::atoi(std::getenv("QZ_WAITING_CHILD_ROAD")))];
    const int killAt = std::atoi(std::getenv("QZ_WAITING_CHILD_KILL_AT"));
    const bool busy = std::getenv("QZ_WAITING_CHILD_BUSY") != nullptr;
    qz::db::Table::SetBusyTimeout(50);  // a table held by another program is waited for briefly
    PointContextAt(childRoot);
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    NoDialogs dialogs;
    qz::ui::DialogPortScope dialogScope(dialogs);
    qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) {});
    NoWindow window;
    OpenCompanyYearData(window);
    ASSERT_FALSE(Ctx().DataEngineFailed);
    TDM& dm = AppDataModule();
    if (road.afterFailedSave) {
        FailADocumentSave(dm);
        ASSERT_GT(dm.cdsNotyRejT.ChangeCount(), 0);
    }
    quiet.texts.clear();
    if (killAt >= 0) qz::db::WriteUnit::SetCommitProbe(&KillAt);
    Table other;
    if (busy) {
        other.Open(YearFolder(), road.busyTable);
        other.StartTransaction();
    }
    try {
        road.run(dm);
    } catch (const std::exception& e) {
        quiet.texts.push_back(e.what());  // shown in the standard error box
    }
    if (busy) {
        other.Rollback();
        const bool kept = dm.cdsNotyRejT.ChangeCount() > 0 && dm.cdsNotyT.ChangeCount() > 0 &&
                          dm.cdsKontaT.ChangeCount() > 0;
        std::_Exit(kept && (Said(quiet.texts, "Nic nie zostało zapisane") ||
                            Said(quiet.texts, "Żaden ze zbiorów nie został zmieniony"))
                       ? 0
                       : kStoredSome);
    }
    if (!road.afterFailedSave) std::_Exit(0);
    std::_Exit(Said(quiet.texts, "zmiany czekające na zapis po nieudanym zapisie") ? 0 : kNotTold);
}

// One row per road; each is run to its end, killed at each commit of its unit
// (before each of the three tables' commits and after the last, the journal in
// place), and with another table of the waiting set busy.
TEST(WaitingChanges, ARoadWritesTheWaitingChangesWhollyOrNotAtAll) {
    qz::test::EnsureApplication();
    qz::test::TempFolder folder;
    const std::string root = folder.Str() + "/root", pristine = folder.Str() + "/pristine";
    MakeYear(root);
    fs::copy(root, pristine, fs::copy_options::recursive);
    const std::string year = root + "/RQ/ABC/2019";
    for (std::size_t r = 0; r < Roads().size(); ++r) {
        const Road& road = Roads()[r];
        auto run = [&](int killAt, bool busy) {
            SCOPED_TRACE(std::string(road.name) + (busy ? ", a table busy" : "") +
                         (killAt >= 0 ? ", killed at commit " + std::to_string(killAt) : ""));
            AppDataModule().CloseYearDataSets();
            fs::remove_all(root);
            fs::copy(pristine, root, fs::copy_options::recursive);
            std::vector<std::string> env;
            for (char** e = environ; *e; ++e) env.emplace_back(*e);
            env.push_back("QZ_WAITING_CHILD_ROOT=" + root);
            env.push_back("QZ_WAITING_CHILD_ROAD=" + std::to_string(r));
            env.push_back("QZ_WAITING_CHILD_KILL_AT=" + std::to_string(killAt));
            if (busy) env.push_back("QZ_WAITING_CHILD_BUSY=1");
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            std::string self = fs::read_symlink("/proc/self/exe").string();
            std::string filter = "--gtest_filter=WaitingChangesChild.RunsTheRoad";
            char* argv[] = {self.data(), filter.data(), nullptr};
            pid_t pid = 0;
            ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (killAt >= 0) {
                EXPECT_TRUE(killed) << "the road wrote no unit";
                EXPECT_TRUE(qz::db::WriteUnit::Pending(year)) << "killed with the journal in place";
            } else {
                ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
                EXPECT_EQ(WEXITSTATUS(status), 0)
                    << (busy ? "something was stored, the change logs lost, or the operator not told why"
                             : "the operator was not told");
            }
            const YearState s = CheckYear(root);
            EXPECT_TRUE(s.faults.empty()) << Join(s.faults);
            // Killed inside the unit or refused: nothing; run to its end: everything.
            EXPECT_EQ(s.waitingDone, road.afterFailedSave && killAt < 0 && !busy);
            if (road.ownChange) {
                EXPECT_EQ(road.ownChange(year), killAt < 0 && !busy) << "the road's own change";
            }
        };
        run(-1, false);
        for (int k = 0; k <= 3; ++k) run(k, false);
        if (road.afterFailedSave) run(-1, true);
    }
}
