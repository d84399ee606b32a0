// Every warehouse document keeps its own journal number (NRLPDATA), running
// number (NRLP), group number (NRPZWZ) and document number: after a delete that
// leaves a gap, after a renumbering, and after a first save stopped at any write,
// each across a close and a start of the program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MagDocsFixture.h"
#include "ToolsSupport.h"
#include "core/Numbering.h"
#include "support/FailingWrites.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/TODowMag.h"
#include "warehouse/TODowRR2M.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;

namespace {

struct StoredHeader {
    std::string dowod;
    int nrlp, nrlpdata, nrpzwz;
};

class JournalNumbers : public qz::test::MagDocsFixture {
protected:
    void SetUp() override {
        MagDocsFixture::SetUp();
        // The document form as the operator fills it: one line of the goods, saved.
        SetDocumentFormHook([this] {
            TODowMag f;
            f.show();
            f.BtnSzablClick();
            f.AddLine();
            f.CBWinien->setText("ABCDE");
            f.CBWinienExit();
            f.cxEKWOTAEnter();
            f.cxEKWOTA->setText("5");
            ASSERT_TRUE(f.cxEKWOTAExit());
            f.cxDBIlosc->setText("1");
            ASSERT_TRUE(f.cxDBIloscExit());
            f.ZapisDowClick();
        });
    }
    void TearDown() override {
        SetDocumentFormHook({});
        SetSettingsCommandHook({});
        MagDocsFixture::TearDown();
    }

    // The first start: the year prepared and opened, with goods to take in and give out.
    void FirstStart(const std::string& numbering) {
        numbering_ = numbering;
        OpenYear(3, numbering);
        auto& goods = Dm().cdsKontaM;
        goods.Append();
        goods.FieldByName("SYMBOL").SetAsString("ABCDE");
        goods.FieldByName("NAZWA").SetAsString("Mąka");
        goods.FieldByName("JM").SetAsString("kg");
        goods.FieldByName("VAT").SetAsString("23");
        goods.FieldByName("GRTOWUSL").SetAsString("1");
        goods.Post();
        ASSERT_EQ(goods.ApplyUpdates().errorCount, 0);
        Ready();
    }
    void Ready() {
        auto& c = qz::warehouse::Mag();
        c.DataEventsEnabled = true;
        c.OperatorCode = "00";
        c.DocumentDate = "2019-03-15";
    }
    // The program closed (the year saved) and started again on the same year.
    void CloseAndStart(qz::test::RecordingMessages& said) {
        SaveWarehouseYearData();
        Dm().CloseYearData();
        Start(said);
    }
    // A start after the program ended without a close.
    void Start(qz::test::RecordingMessages&) {
        Dm().CloseYearData();
        auto& c = qz::warehouse::Mag();
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.PreparedYear = 0;
        {
            TOFRokZbM prep;
            ASSERT_TRUE(prep.Report().Succeeded());
        }
        Quiet w;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        Ready();
    }
    // A new PZ (20) or WZ (10) through the command, its number proposed (as
    // `offered` when given) and accepted.
    std::string New(int group, const std::string& offered = "") {
        qz::test::ScriptedDialogs dialogs;
        if (numbering_ == "1")
            dialogs.ExpectForm("ODowRR2M", [offered](QDialog& d) {
                if (!offered.empty()) {
                    EXPECT_EQ(qz::warehouse::Mag().CurrentDocumentNumber, offered);
                }
                static_cast<TODowRR2M&>(d).Dalej->click();
                return d.result();
            });
        EXPECT_TRUE(StartNewDocument(group));
        return qz::warehouse::Mag().CurrentDocumentNumber;
    }
    void Delete(const std::string& dowod) {
        auto& h = Dm().cdsKPRnagT;
        h.SetFiltered(false);
        ASSERT_TRUE(h.Locate("DOWOD", {Value(dowod)})) << dowod;
        // Its lines go first, as the operator empties the document.
        auto& l = Dm().cdsNotyM;
        while (l.RecordCount() > 0) {
            l.First();
            l.Delete();
        }
        ASSERT_EQ(DeleteDocument(), DeleteOutcome::Deleted) << dowod;
    }
    // The stored headers but the opening balance, by running number.
    std::vector<StoredHeader> Stored() {
        std::vector<StoredHeader> out;
        Table t;
        t.Open(YearFolder(), "Magnag.db");
        t.ForEachRow([&](const std::vector<Value>& row) {
            StoredHeader s{row[t.FieldIndex("DOWOD")].AsString(), int(row[t.FieldIndex("NRLP")].AsInt()),
                           int(row[t.FieldIndex("NRLPDATA")].AsInt()), int(row[t.FieldIndex("NRPZWZ")].AsInt())};
            if (s.dowod != "00-00-00000-BO") out.push_back(s);
        });
        return out;
    }
    static std::string Show(const std::vector<StoredHeader>& v) {
        std::string s;
        for (const auto& h : v)
            s += "[" + h.dowod + " lp " + std::to_string(h.nrlp) + " journal " + std::to_string(h.nrlpdata) +
                 " group " + std::to_string(h.nrpzwz) + "] ";
        return s;
    }
    // Every stored document has a journal number, a running number, a document
    // number and a number in its group of its own.
    void ExpectEachHasItsOwnNumbers() {
        const auto stored = Stored();
        std::set<int> lps, journal;
        std::set<std::string> numbers;
        std::map<std::string, std::set<int>> groups;
        for (const auto& h : stored) {
            EXPECT_TRUE(lps.insert(h.nrlp).second) << "NRLP " << h.nrlp << " twice: " << Show(stored);
            EXPECT_TRUE(journal.insert(h.nrlpdata).second) << "NRLPDATA " << h.nrlpdata << " twice: " << Show(stored);
            EXPECT_TRUE(numbers.insert(h.dowod).second) << h.dowod << " twice";
            EXPECT_TRUE(groups[h.dowod.substr(0, 2)].insert(h.nrpzwz).second)
                << "NRPZWZ " << h.nrpzwz << " twice: " << Show(stored);
        }
    }
    int JournalOf(const std::string& dowod) {
        for (const auto& h : Stored())
            if (h.dowod == dowod) return h.nrlpdata;
        ADD_FAILURE() << dowod << " is not stored: " << Show(Stored());
        return -1;
    }
    std::string YearFolder() const { return Year("WZOR", 2019).string(); }

    std::string numbering_ = "1";
};

const char* const kModes[] = {"0", "1"};

// A, B, C; B deleted; a close and a start; D, then C (now neither the last by
// running number nor by journal number) deleted; E in the same run, F after
// another start: the gap stays a gap and nothing repeats.
TEST_F(JournalNumbers, AGapLeftByADeleteStaysAGapAcrossStarts) {
    for (const char* mode : kModes) {
        SCOPED_TRACE(std::string("numbering ") + mode);
        FirstStart(mode);
        qz::test::RecordingMessages said;
        const std::string a = New(20), b = New(20), c = New(20);
        Delete(b);
        EXPECT_EQ(said.Count("należy uruchomić renumerację Lp dziennika"), 1) << said.All();
        CloseAndStart(said);
        const std::string d = New(20);
        EXPECT_EQ(JournalOf(d), 4) << "the number after the highest in use";
        ExpectEachHasItsOwnNumbers();
        Delete(c);
        EXPECT_EQ(said.Count("należy uruchomić renumerację Lp dziennika"), 2) << said.All();
        const std::string e = New(20);
        EXPECT_EQ(JournalOf(e), 5);
        CloseAndStart(said);
        const std::string f = New(10);
        EXPECT_EQ(JournalOf(f), 6);
        ExpectEachHasItsOwnNumbers();
        EXPECT_EQ(Stored().size(), 4u) << Show(Stored());
        Dm().CloseYearData();
        fs::remove_all(YearFolder());
    }
}

// PZ A dated the 20th, PZ B the 10th, renumbered (B takes 1, A 2); A deleted as
// the journal's last: the running and group numbers A did not hold the highest
// of stay, and the next PZ and WZ are stored, in the same run and after a start.
TEST_F(JournalNumbers, TheJournalsLastDeletedAfterARenumberingLeavesTheOthersNumbers) {
    for (const char* mode : kModes) {
        SCOPED_TRACE(std::string("numbering ") + mode);
        FirstStart(mode);
        qz::test::RecordingMessages said;
        auto& ctx = qz::warehouse::Mag();
        ctx.DocumentDate = "2019-03-20";
        const std::string a = New(20);
        ctx.DocumentDate = "2019-03-10";
        const std::string b = New(20);
        RenumberDocuments();
        ASSERT_EQ(JournalOf(b), 1);
        ASSERT_EQ(JournalOf(a), 2);
        ctx.CurrentMonth = 3;
        ctx.CurrentMonthText = "03";
        Delete(a);
        EXPECT_EQ(said.Count("należy uruchomić renumerację Lp dziennika"), 0) << said.All();
        const std::string c = New(20), d = New(10);
        EXPECT_EQ(said.Count("nie może być zapisany"), 0) << said.All();
        ExpectEachHasItsOwnNumbers();
        CloseAndStart(said);
        const std::string e = New(20);
        EXPECT_EQ(said.Count("zostały odrzucone"), 0) << said.All();
        ExpectEachHasItsOwnNumbers();
        EXPECT_EQ(Stored().size(), 4u) << Show(Stored());
        Dm().CloseYearData();
        fs::remove_all(YearFolder());
    }
}

// A PZ saved; a second PZ's first save stopped at each of its writes in turn;
// a start and a new PZ: every document has its own journal number, consecutive
// as without the stop, and its own number, the new one offered the number after
// the highest stored in the month.
TEST_F(JournalNumbers, AFirstSaveStoppedAtAnyWriteLeavesNoNumberTwice) {
    FirstStart("1");
    {
        qz::test::RecordingMessages said;
        New(20);
        SaveWarehouseYearData();
    }
    Dm().CloseYearData();
    const fs::path kept = folder.Path() / "kept";
    fs::copy(Mag() / "WZOR", kept, fs::copy_options::recursive);
    int stops = 0;
    for (int at = 1;; ++at) {
        SCOPED_TRACE("stopped at write " + std::to_string(at));
        Dm().CloseYearData();
        fs::remove_all(Mag() / "WZOR");
        fs::copy(kept, Mag() / "WZOR", fs::copy_options::recursive);
        qz::test::RecordingMessages said;
        Start(said);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qz::test::RecordingMessages quiet;
            qz::test::FailingWrites stop(YearFolder(), at, qz::test::WriteFault::Kill);
            New(20);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (!WIFSIGNALED(status)) break;  // the save ran whole: every write was tried
        ++stops;
        Start(said);
        const std::size_t before = Stored().size();
        const std::string next = qz::core::BuildDocumentNumber(20, "03", qz::core::NumberingMode::PerRegisterMonth,
                                                               std::to_string(before + 1), "-ZKP");
        EXPECT_EQ(New(20, next), next) << Show(Stored());
        EXPECT_EQ(Stored().size(), before + 1) << "stored once: " << Show(Stored());
        const auto stored = Stored();
        std::set<int> journal, consecutive;
        for (const auto& h : stored) journal.insert(h.nrlpdata);
        for (int n = 1; n <= static_cast<int>(stored.size()); ++n) consecutive.insert(n);
        EXPECT_EQ(journal, consecutive) << Show(stored);
        ExpectEachHasItsOwnNumbers();
    }
    EXPECT_GT(stops, 3);
}

}  // namespace
