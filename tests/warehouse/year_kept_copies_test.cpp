// A warehouse year's save that another program refused keeps the session's work
// in the XML copies of the headers, the lines and the goods. The copies take their
// places as one step: killed after any of their renames, the next opening shows
// the work wholly kept (the document's header with its line, the goods row with
// them), never a header with old lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "MagFixture.h"
#include "StockFromLines.h"
#include "core/CompanyYear.h"
#include "platform/db/WriteUnit.h"
#include "platform/report/Report.h"
#include "platform/ui/MessagePort.h"
#include "shared/YearList.h"
#include "support/FailingWrites.h"
#include "support/DataFromBefore.h"
#include "support/ScriptedUi.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/TOAnalitM.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;

namespace {

// The child's renames of kept copies (a copy written under ".new" taking the
// copy's name) are counted once it is armed; after the given one it is killed.
int gKillAfterRenames = 0;
int gRenames = 0;
// The same for the copies a unit puts in place (".applied" taking the copy's name).
int gKillAfterPlacements = 0;
int gPlacements = 0;

bool EndsWithNoCase(const char* s, const char* tail) {
    const std::size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && ::strcasecmp(s + n - m, tail) == 0;
}

struct Quiet : qz::ui::MessagePort {
    std::vector<std::string> texts;
    bool answer = true;  // to every question
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        return answer;
    }
    bool Said(const std::string& part) const {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};
struct NoWindow : qz::core::MainWindowPort {};

const char* const kDowod = "20-03-00001-ZKP";
const char* const kLaterDowod = "20-03-00002-ZKP";

// A document's header and its one line of `quantity` of a goods at 10,00; a
// booked one carries the booked flag and the line's date.
void AddHeaderAndLine(qz::warehouse::TdmMain& dm, const char* dowod, int nrlp, int idnoty, const char* symbol,
                      double quantity, bool booked) {
    dm.cdsKPRnagT.Append();
    dm.cdsKPRnagT.FieldByName("NRLP").SetValue(Value(nrlp));
    dm.cdsKPRnagT.FieldByName("DOWOD").SetValue(Value(dowod));
    dm.cdsKPRnagT.FieldByName("DATAD").SetValue(Value("2019-03-05"));
    if (booked) dm.cdsKPRnagT.FieldByName("KSIEGN").SetValue(Value(1));
    dm.cdsKPRnagT.Post();
    dm.cdsNotyM.Append();
    dm.cdsNotyM.FieldByName("IDNOTY").SetValue(Value(idnoty));
    dm.cdsNotyM.FieldByName("DOWOD").SetValue(Value(dowod));
    dm.cdsNotyM.FieldByName("LP").SetValue(Value(1));
    dm.cdsNotyM.FieldByName("SYMBTOW").SetValue(Value(symbol));
    dm.cdsNotyM.FieldByName("ILOSC").SetValue(Value(quantity));
    dm.cdsNotyM.FieldByName("CENA").SetValue(Value(10.0));
    if (booked) dm.cdsNotyM.FieldByName("DATA").SetValue(Value("2019-03-05"));
    dm.cdsNotyM.Post();
}

// A booked receipt of `quantity` of a goods at 10.00 (header and line) added to
// the working datasets, with the goods' received stock: added as the quantity
// when new, else raised by it.
void AddReceipt(qz::warehouse::TdmMain& dm, const char* dowod, int nrlp, int idnoty, double quantity,
                const char* symbol = "T1") {
    AddHeaderAndLine(dm, dowod, nrlp, idnoty, symbol, quantity, true);
    auto& goods = dm.cdsKontaM;
    goods.SetFiltered(false);
    if (goods.Locate("SYMBOL", {Value(symbol)})) {
        goods.Edit();
        goods.FieldByName("STANP").SetValue(Value(goods.FieldByName("STANP").AsFloat() + quantity));
    } else {
        goods.Append();
        goods.FieldByName("SYMBOL").SetValue(Value(symbol));
        goods.FieldByName("GRTOWUSL").SetValue(Value("1"));
        goods.FieldByName("STANP").SetValue(Value(quantity));
    }
    goods.Post();
}

// An issue of `quantity` of a goods at 10,00 (header and line), with no stock to take it from.
void AddIssue(TdmMain& dm, const char* dowod, int nrlp, int idnoty, const char* symbol, double quantity) {
    AddHeaderAndLine(dm, dowod, nrlp, idnoty, symbol, quantity, false);
}

// Runs `f` while another program holds the year's headers in a write of its own.
template <typename F>
void WithTheHeadersHeld(const std::string& year, F&& f) {
    Table other;
    other.Open(year, files::Headers);
    other.StartTransaction();
    f();
    other.Rollback();
}

class MagKeptCopies : public qz::test::MagFixture {
protected:
    void Prepare() {
        UseWarehouse("WZOR", 2019, 3);
        Hooks().installSystemData();
        qz::test::ScriptedMessages quiet;
        TOFRokZbM prep;
        ASSERT_TRUE(prep.Report().Succeeded());
        const std::string common = (Mag() / "WZOR" / "WSPOLNY").string();
        if (Table::Exists(common, "Lataks_m.db")) return;
        Table::Create(common, qz::shared::YearListLayout(qz::shared::WarehouseYears()));
        Table years;
        years.Open(common, "Lataks_m.db");
        years.Append();
        years.SetField("Rok", Value(2019));
        years.Post();
    }
    // The year's data put back as it lies in `from`.
    void PutBack(const fs::path& from) {
        AppDataModule().CloseYearData();
        fs::remove_all(Mag());
        fs::copy(from, Mag(), fs::copy_options::recursive);
    }
    // A save refused by another program (the headers held) keeps in the copies the
    // work `change` does on the year opened.
    template <typename Change>
    void KeepInTheCopies(Change&& change) {
        Table::SetBusyTimeout(50);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow w;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        change(AppDataModule());
        WithTheHeadersHeld(Year("WZOR", 2019).string(), [] { SaveWarehouseYearData(); });
        Table::SetBusyTimeout(10000);
        ASSERT_TRUE(quiet.Said("Zmiany zostały zachowane w kopiach"));
    }
    // How many headers of the document the table holds.
    int StoredHeaders(const char* dowod) {
        Table h;
        h.Open(Year("WZOR", 2019).string(), files::Headers);
        int n = 0;
        for (h.First(); !h.Eof(); h.Next()) n += h.FieldByName("DOWOD").AsString() == dowod;
        return n;
    }
    // How many of the document's header, its line and its goods row the tables hold.
    int StoredParts() {
        const std::string year = Year("WZOR", 2019).string();
        int parts = 0;
        Table h, l, g;
        h.Open(year, files::Headers);
        for (h.First(); !h.Eof(); h.Next()) parts += h.FieldByName("DOWOD").AsString() == kDowod;
        l.Open(year, files::Lines);
        for (l.First(); !l.Eof(); l.Next()) parts += l.FieldByName("DOWOD").AsString() == kDowod;
        g.Open(year, files::Goods);
        for (g.First(); !g.Eof(); g.Next()) parts += g.FieldByName("SYMBOL").AsString() == "T1";
        return parts;
    }
};

}  // namespace

// Every rename of the program, the platform's and the standard library's, is
// watched in this test program.
void WatchRename(const char* from, const char* to) {
    if (gKillAfterRenames > 0 && EndsWithNoCase(from, ".xml.new") && EndsWithNoCase(to, ".xml") &&
        ++gRenames == gKillAfterRenames)
        ::kill(::getpid(), SIGKILL);
    if (gKillAfterPlacements > 0 && EndsWithNoCase(from, ".applied") &&
        ++gPlacements == gKillAfterPlacements)
        ::kill(::getpid(), SIGKILL);
}

const auto kRenameWatch = qz::test::SetRenameWatch(WatchRename);

TEST_F(MagKeptCopies, KilledAfterEachRenameTheCopiesTakeTheirPlacesTogether) {
    Prepare();
    const fs::path pristine = folder.Path() / "pristine";
    fs::copy(Mag(), pristine, fs::copy_options::recursive);
    for (int after = 1; after <= 3; ++after) {
        SCOPED_TRACE("killed after rename " + std::to_string(after));
        PutBack(pristine);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Table::SetBusyTimeout(50);  // the held headers are waited for briefly
            Quiet quiet;
            qz::ui::MessagePortScope scope(quiet);
            NoWindow w;
            if (!OpenWarehouseYearData(w)) ::_exit(2);
            TdmMain& dm = AppDataModule();
            dm.cdsKPRnagT.Append();
            dm.cdsKPRnagT.FieldByName("NRLP").SetValue(Value(1));
            dm.cdsKPRnagT.FieldByName("DOWOD").SetValue(Value(kDowod));
            dm.cdsKPRnagT.FieldByName("DATAD").SetValue(Value("2019-03-05"));
            dm.cdsKPRnagT.Post();
            dm.cdsNotyM.Append();
            dm.cdsNotyM.FieldByName("IDNOTY").SetValue(Value(1));
            dm.cdsNotyM.FieldByName("LP").SetValue(Value(1));
            dm.cdsNotyM.FieldByName("SYMBTOW").SetValue(Value("T1"));
            dm.cdsNotyM.FieldByName("ILOSC").SetValue(Value(3.0));
            dm.cdsNotyM.FieldByName("CENA").SetValue(Value(10.0));
            dm.cdsNotyM.Post();
            dm.cdsKontaM.Append();
            dm.cdsKontaM.FieldByName("SYMBOL").SetValue(Value("T1"));
            dm.cdsKontaM.FieldByName("STANR").SetValue(Value(3.0));
            dm.cdsKontaM.Post();
            WithTheHeadersHeld(Year("WZOR", 2019).string(), [&] {
                gKillAfterRenames = after;
                SaveWarehouseYearData();
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped after its rename (exit "
                                         << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
        {
            Quiet quiet;
            qz::ui::MessagePortScope scope(quiet);
            NoWindow w;
            ASSERT_TRUE(OpenWarehouseYearData(w));
            AppDataModule().CloseYearData();
            qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
        }
        EXPECT_EQ(StoredParts(), 3) << "the header, its line and the goods row, all kept";
    }
}

// The kept work that the next opening could not write (the headers held by another
// program) waits; a later unit stores it with its own: a later receipt's, or the
// goods analysis's, whose stock figures are stored with the goods. Killed at each
// moment of that unit (before each table's commit and after the last, once it is
// written, after each copy took its place) or with the year never saved, the next
// opening neither applies the copies again (T1's stock overwritten with the figure
// from before the later unit) nor loses the kept receipt; every goods' stock is its
// lines', so is the closing balance the analysis wrote, and the year saves.
TEST_F(MagKeptCopies, HeldKeptWorkStoredByALaterUnitIsStoredOnceWhereverKilled) {
    Prepare();
    const std::string year = Year("WZOR", 2019).string();
    // A stored receipt of another goods, then the receipt whose save is refused.
    ASSERT_NO_FATAL_FAILURE(KeepInTheCopies([](TdmMain& dm) {
        AddReceipt(dm, "20-02-00001-ZKP", 1, 1, 2, "T0");
        ASSERT_TRUE(qz::core::ApplyUnitAndReport({&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM}));
        AddReceipt(dm, kDowod, 2, 2, 3);
    }));
    const fs::path kept = folder.Path() / "kept";
    fs::copy(Mag(), kept, fs::copy_options::recursive);
    static int killAtCommit = -1;
    struct Road {
        const char* what;
        bool (*run)(TdmMain& dm);  // in the child, on the year opened with the kept work waiting
        bool analysis;
    };
    const Road roads[] = {
        {"a later receipt",
         [](TdmMain& dm) {
             AddReceipt(dm, kLaterDowod, qz::warehouse::Mag().NextDocumentLp + 1,
                        qz::warehouse::Mag().LastEntryId + 1, 2);
             return qz::core::ApplyUnitAndReport({&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM});
         },
         false},
        {"the goods analysis closing the year",
         [](TdmMain&) {
             auto& c = qz::warehouse::Mag();
             c.CurrentMonth = 12;
             c.ReportCode = 150;
             c.YearClosingMode = true;
             c.AccountFrom.clear();
             c.AccountTo = AllGoodsTo;
             c.DateFrom = "2019-12-01";
             c.DateTo = "2019-12-31";
             c.LastDayOfMonth = "31";
             qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) {});
             TOAnalitM form;
             form.OKBtnClick();
             return true;
         },
         true},
    };
    struct Moment {
        const char* what;
        int commit, placement;
    };
    const Moment moments[] = {
        {"before the first commit", 0, 0}, {"before the second commit", 1, 0}, {"before the third commit", 2, 0},
        {"after the last commit", 3, 0},   {"once written", 4, 0},              {"after the first copy", -1, 1},
        {"after the second copy", -1, 2},  {"after the third copy", -1, 3},     {"the year never saved", -1, 0},
    };
    for (const Road& road : roads)
        for (const Moment& m : moments) {
            SCOPED_TRACE(std::string(road.what) + ", " + m.what);
            PutBack(kept);
            killAtCommit = m.commit;
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                Table::SetBusyTimeout(50);
                Quiet quiet;
                qz::ui::MessagePortScope scope(quiet);
                // The forked child paints nothing: a progress bar drawn there can wait
                // for ever on a lock another thread of the parent held at the fork.
                qz::ui::ScriptedDialogPort dialogs;
                qz::ui::DialogPortScope dialogScope(dialogs);
                NoWindow w;
                WithTheHeadersHeld(year, [&] {
                    if (!OpenWarehouseYearData(w)) ::_exit(2);
                });
                TdmMain& dm = AppDataModule();
                if (dm.cdsKPRnagT.ChangeCount() == 0) ::_exit(3);  // the kept work waits
                if (m.commit >= 0)
                    qz::db::WriteUnit::SetCommitProbe([](int committed) {
                        if (committed == killAtCommit) ::kill(::getpid(), SIGKILL);
                    });
                gKillAfterPlacements = m.placement;
                if (!road.run(dm)) ::_exit(4);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (m.commit >= 0 || m.placement > 0) {
                EXPECT_TRUE(WIFSIGNALED(status)) << "not stopped (exit "
                                                 << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
            } else {
                EXPECT_TRUE(ended);
            }
            // The analysis run to its end wrote the closing balance.
            if (road.analysis && ended) {
                EXPECT_TRUE(fs::exists(fs::path(year) / ClosingBalanceFileName(2019)));
            }
            // Opened twice: the kept receipt once, the later one whole or not at all,
            // every goods' stock the sum of its lines.
            for (int opening = 0; opening < 2; ++opening) {
                Quiet quiet;
                qz::ui::MessagePortScope scope(quiet);
                NoWindow w;
                ASSERT_TRUE(OpenWarehouseYearData(w));
                EXPECT_FALSE(quiet.Said("Żaden ze zbiorów")) << quiet.texts.front();
                AppDataModule().CloseYearData();
                qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
                int first = 0, later = 0;
                double lines = 0;
                Table h, l;
                h.Open(year, files::Headers);
                for (h.First(); !h.Eof(); h.Next()) {
                    first += h.FieldByName("DOWOD").AsString() == kDowod;
                    later += h.FieldByName("DOWOD").AsString() == kLaterDowod;
                }
                l.Open(year, files::Lines);
                for (l.First(); !l.Eof(); l.Next())
                    if (l.FieldByName("SYMBTOW").AsString() == "T1") lines += l.FieldByName("ILOSC").AsDouble();
                EXPECT_EQ(first, 1);
                EXPECT_LE(later, 1);
                EXPECT_EQ(lines, 3 + 2 * later);
                const auto faults = qz::test::StockOffTheLines(year);
                EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
            }
            // The year opens, a new receipt is stored, and the year saves again.
            Quiet quiet;
            qz::ui::MessagePortScope scope(quiet);
            NoWindow w;
            ASSERT_TRUE(OpenWarehouseYearData(w));
            TdmMain& dm = AppDataModule();
            AddReceipt(dm, "20-03-00003-ZKP", 10, 10, 1);
            EXPECT_TRUE(qz::core::ApplyUnitAndReport({&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM}));
            SaveWarehouseYearData();
            EXPECT_FALSE(quiet.Said("Żaden ze zbiorów") || quiet.Said("Nie zapisano"));
        }
}

// A kept change the layer rule refuses (an issue of goods never received, as a
// change of the data outside the forms could leave it) is named with its document
// and as a change a failed save kept: at the opening, and at a later save that
// takes it in. The operator may keep it waiting or drop it, always whole, and is
// told which documents went back; the year then opens and saves without it.
TEST_F(MagKeptCopies, AKeptChangeTheLayerRuleRefusesIsNamedAndDroppedOnlyWhole) {
    Prepare();
    const char* const issue = "10-03-00001-WZ";
    ASSERT_NO_FATAL_FAILURE(KeepInTheCopies([&](TdmMain& dm) { AddIssue(dm, issue, 1, 1, "T1", 5); }));
    const fs::path kept = folder.Path() / "kept";
    fs::copy(Mag(), kept, fs::copy_options::recursive);
    auto closeYear = [] {
        AppDataModule().CloseYearData();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    };
    auto refusedNamingTheIssue = [&](const Quiet& q) {
        return q.Said("Brak na stanie") && q.Said(std::string("po nieudanym zapisie, dokumentów: ") + issue);
    };
    // Kept waiting at the opening; a later receipt's save takes it in, is refused
    // with the same explanation, and the operator drops it all.
    {
        Quiet quiet;
        quiet.answer = false;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow w;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        EXPECT_TRUE(refusedNamingTheIssue(quiet)) << quiet.texts.front();
        TdmMain& dm = AppDataModule();
        ASSERT_GT(dm.cdsNotyM.ChangeCount(), 0);
        quiet.texts.clear();
        quiet.answer = true;
        AddReceipt(dm, kLaterDowod, 2, 2, 1);
        EXPECT_EQ(StoreUnit({&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM}), StoreOutcome::Refused);
        EXPECT_TRUE(refusedNamingTheIssue(quiet));
        // The question names every document the drop sends back, the receipt being saved too.
        EXPECT_TRUE(quiet.Said(std::string("wrócą dokumenty: ") + issue + ", " + kLaterDowod + "."));
        EXPECT_TRUE(quiet.Said(std::string("wróciły dokumenty: ") + issue + ", " + kLaterDowod + "."));
        EXPECT_EQ(dm.cdsKPRnagT.ChangeCount() + dm.cdsNotyM.ChangeCount() + dm.cdsKontaM.ChangeCount(), 0);
        closeYear();
    }
    EXPECT_EQ(StoredHeaders(issue), 0);
    // Dropped at the opening, from the copies as the failed save left them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the drop at a later save" : "dropped at the opening");
        if (round == 1) PutBack(kept);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow w;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        if (round == 1) {
            EXPECT_TRUE(refusedNamingTheIssue(quiet));
            EXPECT_TRUE(quiet.Said(std::string("wróciły dokumenty: ") + issue + "."));
        } else {
            EXPECT_FALSE(quiet.Said("Brak na stanie"));
        }
        EXPECT_EQ(AppDataModule().cdsNotyM.ChangeCount(), 0);
        quiet.texts.clear();
        SaveWarehouseYearData();
        EXPECT_FALSE(quiet.Said("Żaden ze zbiorów") || quiet.Said("Nie zapisano"));
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
        EXPECT_EQ(StoredHeaders(issue), 0);
    }
}

namespace {
// A document not stored yet taken out of the working datasets, its lines and header.
void RemoveDocument(TdmMain& dm, const char* dowod) {
    auto lines = dm.cdsNotyM.CloneCursor();
    lines->SetFiltered(false);
    lines->SetMasterSource(nullptr, "", "");
    while (lines->Locate("DOWOD", {Value(dowod)})) lines->Delete();
    auto headers = dm.cdsKPRnagT.CloneCursor();
    headers->SetFiltered(false);
    ASSERT_TRUE(headers->Locate("DOWOD", {Value(dowod)}));
    headers->Delete();
}
}  // namespace

// A later document's unit the layer rule refuses while a kept document waits (the
// headers held at the opening). The rule judges the unit with and without the
// waiting document: the drop is offered only when it is the waiting document the
// rule refuses, naming it, and then it works. A later document refused on its own
// is named and offers no drop: every question answered Tak, the kept document
// still waits and is stored once the later one is taken out (or, refused too, its
// drop is offered then). Refused: the later document, the kept one, both.
TEST_F(MagKeptCopies, TheDropIsOfferedOnlyWhenTheLayerRuleRefusesTheWaitingChanges) {
    Prepare();
    const std::string year = Year("WZOR", 2019).string();
    const fs::path pristine = folder.Path() / "pristine";
    fs::copy(Mag(), pristine, fs::copy_options::recursive);
    const char* const keptIssue = "10-03-00001-WZ";
    const char* const ownIssue = "10-03-00002-WZ";
    struct Case {
        const char* what;
        bool ownRefused, waitingRefused;
    };
    const Case cases[] = {
        {"the later document", true, false},
        {"the kept document", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutBack(pristine);
        // Kept by a save another program refused: an issue of goods never received, or a receipt.
        const char* const kept = c.waitingRefused ? keptIssue : kDowod;
        ASSERT_NO_FATAL_FAILURE(KeepInTheCopies([&](TdmMain& dm) {
            if (c.waitingRefused) AddIssue(dm, keptIssue, 1, 1, "T1", 5);
            else AddReceipt(dm, kDowod, 1, 1, 3);
        }));
        Table::SetBusyTimeout(50);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow w;
        bool opened = false;
        WithTheHeadersHeld(year, [&] { opened = OpenWarehouseYearData(w); });
        Table::SetBusyTimeout(10000);
        ASSERT_TRUE(opened);
        TdmMain& dm = AppDataModule();
        ASSERT_GT(dm.cdsKPRnagT.ChangeCount(), 0) << "the kept document waits";
        // The later document: an issue of goods never received, or a receipt.
        const char* const later = c.ownRefused ? ownIssue : kLaterDowod;
        if (c.ownRefused) AddIssue(dm, ownIssue, 2, 2, "T2", 2);
        else AddReceipt(dm, kLaterDowod, 2, 2, 1);
        const std::vector<qz::data::ClientDataSet*> unit = {&dm.cdsKPRnagT, &dm.cdsNotyM, &dm.cdsKontaM};
        auto changes = [&] { return dm.cdsKPRnagT.ChangeCount() + dm.cdsNotyM.ChangeCount() + dm.cdsKontaM.ChangeCount(); };
        const int headers = dm.cdsKPRnagT.RecordCount(), waitingChanges = changes();
        const std::string refusedKept =
            std::string("Odmowa dotyczy zmian czekających na zapis po nieudanym zapisie, dokumentów: ") + keptIssue + ".";
        quiet.texts.clear();
        EXPECT_EQ(StoreUnit(unit), StoreOutcome::Refused);
        EXPECT_EQ(quiet.Said("Czy odrzucić"), c.waitingRefused && !c.ownRefused);
        if (c.ownRefused) {
            EXPECT_TRUE(quiet.Said("Brak na stanie: T2"));
            EXPECT_TRUE(quiet.Said(std::string("Odmowa dotyczy zmian dokumentu ") + ownIssue + " i nie wynika"));
            EXPECT_EQ(dm.cdsKPRnagT.RecordCount(), headers);
            EXPECT_EQ(changes(), waitingChanges);
            quiet.texts.clear();
            EXPECT_EQ(StoreUnit(unit), StoreOutcome::Refused);
            EXPECT_FALSE(quiet.Said("Czy odrzucić"));
            EXPECT_EQ(changes(), waitingChanges);
            // The later document taken out: the kept one is stored, or its refusal offers its drop.
            RemoveDocument(dm, ownIssue);
            quiet.texts.clear();
            EXPECT_EQ(StoreUnit(unit), c.waitingRefused ? StoreOutcome::Refused : StoreOutcome::Stored);
            EXPECT_EQ(quiet.Said("Czy odrzucić"), c.waitingRefused);
        }
        if (c.waitingRefused) {
            EXPECT_TRUE(quiet.Said(refusedKept));
            EXPECT_TRUE(quiet.Said("wróciły dokumenty: "));
        }
        EXPECT_EQ(changes(), 0);
        SaveWarehouseYearData();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
        EXPECT_FALSE(quiet.Said("Żaden ze zbiorów") || quiet.Said("Nie zapisano"));
        EXPECT_EQ(StoredHeaders(kept), c.waitingRefused ? 0 : 1);
        EXPECT_EQ(StoredHeaders(later), 0);
        if (!c.waitingRefused) {
            EXPECT_EQ(StoredParts(), 3) << "the kept receipt whole";
        }
    }
}

// A year stored before the text rule holds goods TOWX<1> and "TOWX ", which the
// rule would make one. The opening says so, naming both, and leaves them apart
// (no "letter case" warning); renamed while a save is refused, the goods' edit
// kept in the copy lands on its own row at the next opening; no row is lost.
TEST_F(MagKeptCopies, KeysTheRuleWouldMakeOneStayApartAndAKeptEditLandsOnItsOwnRow) {
    Prepare();
    const std::string year = Year("WZOR", 2019).string();
    {
        qz::test::DataFromBefore before;
        Table g;
        g.Open(year, files::Goods);
        for (const auto& [symbol, name] : {std::pair{"TOWX\x01", "Towar ctl"}, std::pair{"TOWX ", "Towar blank"}}) {
            g.Append();
            g.SetField("SYMBOL", Value(symbol));
            g.SetField("NAZWA", Value(name));
            g.SetField("GRTOWUSL", Value("1"));
            g.Post();
        }
    }
    auto stored = [&] {
        std::map<std::string, std::string> rows;
        Table g;
        g.Open(year, files::Goods);
        for (g.First(); !g.Eof(); g.Next())
            if (g.FieldByName("SYMBOL").AsString().rfind("TOWX", 0) == 0)
                rows[g.FieldByName("SYMBOL").AsString()] = g.FieldByName("NAZWA").AsString();
        return rows;
    };
    auto opened = [&](Quiet& quiet) {
        EXPECT_TRUE(quiet.Said("pole SYMBOL ma w jednym wierszu wartość \"TOWX<kod 1>\"")) << ::testing::PrintToString(quiet.texts);
        EXPECT_TRUE(quiet.Said("byłaby równa wartości \"TOWX \" innego wiersza"));
        EXPECT_FALSE(quiet.Said("wielkością liter"));
    };
    {
        Table::SetBusyTimeout(50);
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow w;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        opened(quiet);
        auto& goods = AppDataModule().cdsKontaM;
        goods.SetFiltered(false);
        ASSERT_TRUE(goods.Locate("SYMBOL", {Value("TOWX\x01")})) << "the dataset holds the table's keys";
        EXPECT_EQ(goods.FieldByName("NAZWA").AsString(), "Towar ctl");
        goods.Edit();
        goods.FieldByName("NAZWA").SetAsString("Towar ctl EDITED");
        goods.Post();
        {
            // Another program writes the goods meanwhile.
            Table held;
            held.Open(year, files::Goods);
            held.StartTransaction();
            SaveWarehouseYearData();
            held.Rollback();
        }
        Table::SetBusyTimeout(10000);
        ASSERT_TRUE(quiet.Said("Zmiany zostały zachowane w kopiach")) << ::testing::PrintToString(quiet.texts);
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    }
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{{"TOWX\x01", "Towar ctl"}, {"TOWX ", "Towar blank"}}));
    {
        Quiet quiet;
        qz::ui::MessagePortScope scope(quiet);
        NoWindow w;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        opened(quiet);
        SaveWarehouseYearData();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    }
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{{"TOWX\x01", "Towar ctl EDITED"}, {"TOWX ", "Towar blank"}}));
}
