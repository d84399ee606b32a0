// Lines posted from the bank, exchange-difference and cash lists into the open
// document leave their list in the unit that stores their entries: judged on the
// stored tables, also after a kill at any moment, a failed save, a list opened
// again and a list read anew.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "DocumentYear.h"
#include "core/CompanyYear.h"
#include "core/EditDocument.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/DocumentPosting.h"
#include "documents/TODowRRH.h"
#include "imports/CashImport.h"
#include "imports/ImportLists.h"
#include "imports/TBankImpO.h"
#include "imports/TakenLines.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/ui/MessagePort.h"
#include "support/FileSizeLimit.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

extern char** environ;

using namespace qz::imports;
using qz::db::Table;
using qz::db::Value;

namespace {

namespace fs = std::filesystem;

struct ListCase {
    int group;
    const char* dowod;
};
const ListCase kLists[] = {{30, "30-05-00001"}, {40, "40-05-00001"}, {60, "60-05-00001-KSA"}};

// Three lines of the document's date, told apart by their first description.
std::vector<StagedBankLine> Lines(int group, const std::string& tag = "L") {
    std::vector<StagedBankLine> lines(3);
    for (int i = 0; i < 3; ++i) {
        auto& l = lines[std::size_t(i)];
        l.opis1 = tag + std::to_string(i + 1);
        l.kwota = 10 * (i + 1);
        // An exchange difference is computed, not paid: its amount may run past the grosz.
        if (group == 40) l.kwota += 0.1234;
        if (group == 30) {
            l.dataTr = "15.05.2019";
            l.wn = "130";
            l.ma = "200";
        } else {
            l.document = "KP" + std::to_string(i + 1);
            l.dataTr = "2019-05-15";
            l.wn = "100";
            l.ma = "200";
        }
    }
    return lines;
}

// Answers every question Yes (or No) and keeps the texts.
struct Quiet : qz::ui::MessagePort {
    std::vector<std::string> texts;
    bool yes = true;
    bool Show(qz::ui::MessageKind, const std::string&, const std::string& text) override {
        texts.push_back(text);
        return yes;
    }
};

// The document of the case with its empty first entry, the accounts its lines
// use, and the list holding three lines.
void Seed(qz::test::DocumentYear& year, const ListCase& lc) {
    year.AddDocument(1, lc.dowod, "2019-05-15");
    year.AddEntries({{1, lc.dowod, "", "", 0.0}}, "2019-05-15");
    for (const char* a : {"100", "130", "200"}) year.AddAccount(a, 0, 0);
}

// Points the working context at the year and opens the document for editing.
qz::documents::DocumentData OpenDocument(const std::string& root, const ListCase& lc) {
    auto& c = qz::core::Ctx();
    c.ProgramFolder = root + "/";
    c.RqRootFolder = root + "/RQ/";
    c.SystemFolderName = "SYSTEM";
    c.CurrentCompanySymbol = "FIRMA";
    c.CompanyDataPath = root + "/RQ/FIRMA";
    c.CurrentYear = 2019;
    c.CurrentYearText = c.DataYearText = "2019";
    c.YearFolderPath = c.CompanyDataPath + "/2019";
    c.DateOrderIsYmd = true;
    c.DateSeparator = "-";
    c.CurrentMonth = 5;
    auto& dm = qz::core::AppDataModule();
    dm.OpenYearDataSets(c.YearFolderPath);
    dm.cdsNotyRejT.Locate("DOWOD", {Value(std::string(lc.dowod))});
    c.CurrentDocumentNumber = lc.dowod;
    c.DocumentGroupCode = lc.group;
    c.DocumentDate = c.DocumentVatDate = c.DocumentPaymentDate = "2019-05-15";
    c.EditMode = true;
    c.NewDocument = false;
    c.CostSettlementAccount = "000";
    auto d = qz::documents::DocumentData::Of(dm);
    qz::documents::OpenDocumentData(d);
    c.LastEntryId = 1;
    return d;
}

bool Close(qz::documents::DocumentData& d) {
    qz::documents::CloseEditors ed;
    ed.dayText = "15";
    return qz::documents::CloseDocumentData(d, ed, false).saved;
}

// Where each line is, by its first description: on the list (its table) and
// among the stored entries (Notyqz.db), read from the files.
struct Places {
    std::map<std::string, int> listed, booked;
};
Places Where(const std::string& company, const ListCase& lc) {
    Places p;
    const ImportListProfile& prof = *ImportListOf(lc.group);
    for (const auto& l : ReadImportLines(company, prof)) ++p.listed[l.opis1];
    Table noty;
    noty.Open(company + "/2019", "Notyqz.db");
    for (noty.First(); !noty.Eof(); noty.Next()) {
        const std::string opis = noty.FieldByName("OPIS").AsString();
        for (const auto& l : Lines(lc.group))
            if (opis == ImportLineDescription(prof, l)) ++p.booked[l.opis1];
    }
    return p;
}

std::string Faults(const Places& p, const ListCase& lc) {
    std::string out;
    for (const auto& l : Lines(lc.group)) {
        const int listed = p.listed.count(l.opis1) ? p.listed.at(l.opis1) : 0;
        const int booked = p.booked.count(l.opis1) ? p.booked.at(l.opis1) : 0;
        if (listed + booked != 1)
            out += l.opis1 + ": listed " + std::to_string(listed) + ", booked " + std::to_string(booked) + "\n";
    }
    return out;
}

// A case's year with its list of three lines, its document open for editing and
// every message answered Yes.
struct OpenCase {
    explicit OpenCase(const ListCase& lc) : prof(*ImportListOf(lc.group)) {
        ForgetTakenLines();
        Seed(year, lc);
        ReplaceImportLines(year.company, prof, Lines(lc.group));
        d.emplace(OpenDocument(year.root.Str(), lc));
    }
    qz::test::DocumentYear year;
    const ImportListProfile& prof;
    Quiet quiet;
    qz::ui::MessagePortScope scope{quiet};
    std::optional<qz::documents::DocumentData> d;
    qz::core::TDM& dm = qz::core::AppDataModule();
};

void KillAtCommit(int committed) {
    static const int at = std::atoi(std::getenv("QZ_POSTED_KILL_AT"));
    if (committed == at) ::kill(::getpid(), SIGKILL);
}

}  // namespace

// The child: opens the document, posts two of the three lines by Enter and the
// third by the button, and closes (saves) the document; killed where it is told:
// after the posting ("posted"), or before the n-th commit of any table from the
// posting on, or at the n-th step of the save unit's commit.
TEST(PostedLinesChild, PostsAndSaves) {
    const char* root = std::getenv("QZ_POSTED_ROOT");
    if (!root) GTEST_SKIP() << "run by PostedLines.AKillAtAnyMomentLeavesEachLineInOnePlace";
    qz::test::EnsureApplication();
    const ListCase& lc = kLists[std::atoi(std::getenv("QZ_POSTED_LIST"))];
    const std::string kill = std::getenv("QZ_POSTED_KILL");
    Quiet quiet;
    qz::ui::MessagePortScope scope(quiet);
    auto d = OpenDocument(root, lc);
    if (kill == "table") Table::SetCommitProbe(&KillAtCommit);
    {
        TBankImpO list(qz::core::AppDataModule(), nullptr, lc.group);
        list.AllBox()->click();
        list.Grid()->selectRow(2);
        list.OdznaczBtnClick();  // the third stays for the button
        list.PostClick();        // the two ticked
        list.AllClick(true);
        list.PostClick();        // the third
    }
    if (kill == "posted") ::kill(::getpid(), SIGKILL);
    if (kill == "unit") qz::db::WriteUnit::SetCommitProbe(&KillAtCommit);
    std::_Exit(Close(d) ? 0 : 3);
}

// Killed at every moment of posting a bank and a cash list and storing the
// document, the year opened again (its unfinished unit put back): each line is in
// the books or on its list, once.
TEST(PostedLines, AKillAtAnyMomentLeavesEachLineInOnePlace) {
    for (std::size_t li = 0; li < std::size(kLists); ++li) {
        const ListCase& lc = kLists[li];
        qz::test::DocumentYear year;
        Seed(year, lc);
        ReplaceImportLines(year.company, *ImportListOf(lc.group), Lines(lc.group));
        const std::string root = year.root.Str(), pristine = root + ".pristine";
        fs::remove_all(pristine);
        fs::copy(root, pristine, fs::copy_options::recursive);
        // `readAnew`: before this year is opened again, a new list is read (in another
        // year of the company): the unfinished unit puts no old row into it, and
        // takes none of its rows.
        auto run = [&](const std::string& kill, int at, bool readAnew = false) {
            SCOPED_TRACE("group " + std::to_string(lc.group) + ", killed " + kill + " " + std::to_string(at) +
                         (readAnew ? ", read anew" : ""));
            for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
            for (const auto& e : fs::directory_iterator(pristine))
                fs::copy(e.path(), fs::path(root) / e.path().filename(), fs::copy_options::recursive);
            std::vector<std::string> env;
            for (char** e = environ; *e; ++e) env.emplace_back(*e);
            env.push_back("QZ_POSTED_ROOT=" + root);
            env.push_back("QZ_POSTED_LIST=" + std::to_string(li));
            env.push_back("QZ_POSTED_KILL=" + kill);
            env.push_back("QZ_POSTED_KILL_AT=" + std::to_string(at));
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            std::string self = fs::read_symlink("/proc/self/exe").string();
            std::string filter = "--gtest_filter=PostedLinesChild.PostsAndSaves";
            char* argv[] = {self.data(), filter.data(), nullptr};
            pid_t pid = 0;
            EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
            int status = 0;
            EXPECT_EQ(::waitpid(pid, &status, 0), pid);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (!killed) { EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed"; }
            if (readAnew) ReplaceImportLines(year.company, *ImportListOf(lc.group), Lines(lc.group, "N"));
            // The opening of the year puts back a unit the kill left unfinished.
            qz::db::WriteUnit::Recover(year.year);
            const Places p = Where(year.company, lc);
            if (!readAnew) {
                EXPECT_EQ(Faults(p, lc), "");
            } else if (killed) {
                const std::map<std::string, int> fresh{{"N1", 1}, {"N2", 1}, {"N3", 1}};
                EXPECT_EQ(p.listed, fresh);
                EXPECT_TRUE(p.booked.empty());
            }
            return killed;
        };
        EXPECT_TRUE(run("posted", 0));
        int points = 0;
        for (int at = 0; at < 40 && run("table", at); ++at) ++points;
        EXPECT_GE(points, 3) << "the save's commits were not reached";
        for (int at = 0; at < 10 && run("unit", at, true); ++at) {
        }
        for (int at = 0; at < 10 && run("unit", at); ++at) {
        }
        // Run to its end: every line in the books, none on the list.
        const Places p = Where(year.company, lc);
        EXPECT_EQ(p.listed.size(), 0u);
        EXPECT_EQ(p.booked.size(), 3u);
        fs::remove_all(pristine);
    }
}

// The list opened again for the same document, or read anew (numbered from 1 again),
// offers none of the lines posted and not yet stored; nothing is written before the
// document's save; a line read anew with other values under a posted line's number
// stays on the list after the save.
TEST(PostedLines, ReopenedOrReadAgainTheListOffersNoPostedLine) {
    qz::test::EnsureApplication();
    for (const ListCase& lc : kLists) {
        SCOPED_TRACE(lc.group);
        OpenCase c(lc);
        {
            TBankImpO list(c.dm, nullptr, lc.group);
            list.Grid()->selectRow(0);
            list.OdznaczBtnClick();
            list.PostClick();
        }
        EXPECT_EQ(ReadImportLines(c.year.company, c.prof).size(), 3u) << "the list was written before the save";
        {
            TBankImpO again(c.dm, nullptr, lc.group);
            ASSERT_EQ(again.Lines().size(), 2u);
            EXPECT_EQ(again.Lines()[0].opis1, "L2");
        }
        if (lc.group == 60) {
            // A new cash file's question counts the lines still to post, not the one posted.
            const std::string file = c.year.rq + "-PARAM-/FIRMA_KP_KW_IMP.CSV";
            std::ofstream(file, std::ios::binary) << "KP9;2019-05-15;INNA;5,00;\r\n";
            qz::test::ScriptedDialogs dialogs;
            dialogs.ExpectOpenFile(file);
            c.quiet.yes = false;
            EXPECT_FALSE(ReadCashFileIntoList(60));
            c.quiet.yes = true;
            ASSERT_FALSE(c.quiet.texts.empty());
            EXPECT_NE(c.quiet.texts.back().find("do dowodu : 2\r"), std::string::npos) << c.quiet.texts.back();
        }
        // Read anew: the same lines, numbered from 1 again, and one more.
        auto anew = Lines(lc.group);
        anew.push_back(Lines(lc.group, "N")[0]);
        ReplaceImportLines(c.year.company, c.prof, anew);
        {
            TBankImpO again(c.dm, nullptr, lc.group);
            ASSERT_EQ(again.Lines().size(), 3u);
            EXPECT_EQ(again.Lines()[0].opis1, "L2");
        }
        // Read anew with other lines: line 1 is another line now and is offered.
        ReplaceImportLines(c.year.company, c.prof, Lines(lc.group, "M"));
        {
            TBankImpO again(c.dm, nullptr, lc.group);
            EXPECT_EQ(again.Lines().size(), 3u);
        }
        ASSERT_TRUE(Close(*c.d));
        EXPECT_EQ(ReadImportLines(c.year.company, c.prof).size(), 3u) << "a line was deleted by its number alone";
        EXPECT_EQ(Where(c.year.company, lc).booked.at("L1"), 1);
    }
}

// A save that fails leaves the posted lines on the list, not offered again while
// their entries wait; the later save that stores the entries takes them off. An
// entry deleted before the save gives its line back to the list.
TEST(PostedLines, AFailedSaveLeavesTheLinesListedUntilTheEntriesAreStored) {
    qz::test::EnsureApplication();
    for (const ListCase& lc : kLists) {
        SCOPED_TRACE(lc.group);
        OpenCase c(lc);
        {
            TBankImpO list(c.dm, nullptr, lc.group);
            list.AllBox()->click();
            list.PostClick();
        }
        // The third line's entry is deleted in the document before the save.
        ASSERT_TRUE(c.dm.cdsNotyT.Locate("OPIS", {Value(ImportLineDescription(c.prof, Lines(lc.group)[2]))}));
        c.dm.cdsNotyT.Delete();
        {
            qz::test::FileSizeLimit full(1024);
            EXPECT_FALSE(Close(*c.d));
        }
        EXPECT_EQ(ReadImportLines(c.year.company, c.prof).size(), 3u);
        EXPECT_EQ(Faults(Where(c.year.company, lc), lc), "");
        {
            TBankImpO again(c.dm, nullptr, lc.group);
            ASSERT_EQ(again.Lines().size(), 1u);
            EXPECT_EQ(again.Lines()[0].opis1, "L3");
        }
        // The year's save stores what waits, and the lines go with their entries.
        ASSERT_TRUE(qz::core::ApplyUnitAndReport({&c.dm.cdsNotyRejT, &c.dm.cdsNotyT, &c.dm.cdsKontaT}));
        const Places p = Where(c.year.company, lc);
        EXPECT_EQ(Faults(p, lc), "");
        EXPECT_EQ(p.listed.size(), 1u);
        EXPECT_EQ(p.listed.count("L3"), 1u);
    }
}

// A new list whose rows cannot reach its file (the disk full as the file takes its
// log) leaves the old list as it was and says why with the system's text; the cash
// file's reading says it in its message.
TEST(ImportListWrite, AWriteThatCannotReachItsFileLeavesTheOldListAndSaysWhy) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear year;
    for (int group : {30, 40, 60}) {
        SCOPED_TRACE(group);
        const ImportListProfile& prof = *ImportListOf(group);
        ReplaceImportLines(year.company, prof, Lines(group, "OLD"));
        std::vector<StagedBankLine> many;
        for (int i = 0; i < 300; ++i) {
            StagedBankLine l = Lines(group)[0];
            l.opis1 = "NOWA POZYCJA " + std::to_string(i) + std::string(40, 'X');
            many.push_back(l);
        }
        // The new list's file, once written, measured elsewhere: a page short of it,
        // its log still fits while the file itself cannot take every row.
        const std::string scratch = year.root.Str() + "/scratch";
        fs::create_directories(scratch);
        ReplaceImportLines(scratch, prof, many);
        const auto whole = fs::file_size(Table::FilePath(scratch, prof.tableFile));
        std::string error;
        {
            qz::test::FileSizeLimit full(whole - 4096);
            try {
                ReplaceImportLines(year.company, prof, many);
            } catch (const qz::db::DbError& e) {
                error = e.what();
            }
        }
        EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
        const auto rows = ReadImportLines(year.company, prof);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].opis1, "OLD1");
        EXPECT_FALSE(fs::exists(year.company + "/." + prof.tableFile + ".new"));
    }
    // The cash file's reading, the same rows from a file: said in its message.
    const std::string file = year.rq + "-PARAM-/FIRMA_KP_KW_IMP.CSV";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 300; ++i)
            out << "KP" << i << ";2019-05-15;NOWA POZYCJA " << i << std::string(40, 'X') << ";10,00;\r\n";
    }
    auto& c = qz::core::Ctx();
    const std::string company = c.CompanyDataPath, scratch = year.root.Str() + "/scratch-cash";
    fs::create_directories(scratch);
    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    dialogs.ExpectOpenFile(file).ExpectOpenFile(file);
    c.CompanyDataPath = scratch;
    ASSERT_TRUE(ReadCashFileIntoList(60));
    c.CompanyDataPath = company;
    const auto whole = fs::file_size(Table::FilePath(scratch, kCashImportFile));
    messages.Expect(qz::ui::MessageKind::WarningYesNo, "Uwaga !", {}, true)  // the three waiting lines go
        .ExpectContaining(qz::ui::MessageKind::WarningOk, std::string(std::strerror(EFBIG)) +
                                                              "\r\rProblem podczas próby utworzenia zbioru : KasaImp60.db");
    {
        qz::test::FileSizeLimit full(whole - 4096);
        EXPECT_FALSE(ReadCashFileIntoList(60));
    }
    EXPECT_EQ(ReadImportLines(company, *ImportListOf(60)).size(), 3u);
}

namespace {

// The document form over a case's year, its document (with its empty first entry)
// open for editing, and the list holding five lines: L1 to L3 of the document's
// date, D4 of another date and E5 without accounts.
struct FormCase {
    explicit FormCase(const ListCase& lc) : lc(lc), prof(*ImportListOf(lc.group)) {
        ForgetTakenLines();
        Seed(year, lc);
        lines = Lines(lc.group);
        StagedBankLine d = lines[0], e = lines[0];
        d.opis1 = "D4";
        d.dataTr = lc.group == 30 ? "16.05.2019" : "2019-05-16";
        e.opis1 = "E5";
        e.wn = e.ma = "";
        lines.push_back(d);
        lines.push_back(e);
        ReplaceImportLines(year.company, prof, lines);
        OpenDocument(year.root.Str(), lc);
        auto& c = qz::core::Ctx();
        c.NewDocument = true;
        c.EntryLineCounter = 1;
        form.emplace(dm);
        form->show();
    }
    // Ticks the lines of these tags and posts them; the date question answered `yes`.
    void Post(const std::vector<std::string>& tags, bool yes = true) {
        quiet.yes = yes;
        TBankImpO list(dm, nullptr, lc.group);
        for (std::size_t i = 0; i < list.Lines().size(); ++i)
            if (std::find(tags.begin(), tags.end(), list.Lines()[i].opis1) != tags.end()) {
                list.Grid()->selectRow(int(i));
                list.OdznaczBtnClick();
            }
        list.PostClick();
        quiet.yes = true;
    }
    std::string Description(const std::string& tag) const {
        for (const auto& l : lines)
            if (l.opis1 == tag) return ImportLineDescription(prof, l);
        return {};
    }
    // "&Kasuj" on the entry the line of this tag was posted into, answered "Tak".
    void Kasuj(const std::string& tag) {
        ASSERT_TRUE(dm.cdsNotyT.Locate("OPIS", {Value(Description(tag))})) << tag;
        form->KasujBtnClick();
    }
    // The tags the list offers now.
    std::vector<std::string> Offered() {
        TBankImpO list(dm, nullptr, lc.group);
        std::vector<std::string> tags;
        for (const auto& l : list.Lines()) tags.push_back(l.opis1);
        return tags;
    }
    const ListCase& lc;
    qz::test::DocumentYear year;
    const ImportListProfile& prof;
    std::vector<StagedBankLine> lines;
    Quiet quiet;
    qz::ui::MessagePortScope scope{quiet};
    qz::core::TDM& dm = qz::core::AppDataModule();
    std::optional<qz::documents::TODowRRH> form;
};

}  // namespace

// An entry blanked or deleted by "&Kasuj", or filled by another posting, gives its
// line back to the list at once, unticked (a later posting takes in only what the
// operator ticks then), with the lines the date question skipped with it;
// an ordinary edit keeps it taken. After the save each line is in the books or on
// its list, once.
TEST(PostedLines, AnEntryThatNoLongerCarriesItsLineGivesItBack) {
    qz::test::EnsureApplication();
    struct Road {
        const char* name;
        std::function<void(FormCase&)> act;
        std::vector<std::string> offered;  // by the list right after the road
        std::vector<std::string> booked;   // after the save; every other line on the list
    };
    const std::vector<std::string> all{"L1", "L2", "L3", "D4", "E5"};
    const Road roads[] = {
        {"the only entry blanked", [](FormCase& c) { c.Post({"L1"}); c.Kasuj("L1"); }, all, {}},
        {"blanked, another line posted into it",
         [](FormCase& c) {
             c.Post({"L1"});
             c.Kasuj("L1");
             c.Post({"L2"});
         },
         {"L1", "L3", "D4", "E5"}, {"L2"}},
        {"blanked, a booking typed into it",
         [](FormCase& c) {
             c.Post({"L1"});
             c.Kasuj("L1");
             ASSERT_TRUE(c.dm.cdsNotyT.Locate("OPIS", {Value(std::string())}));
             c.dm.cdsNotyT.Edit();
             c.dm.cdsNotyT.FieldByName("KONTO1").SetAsString("130");
             c.dm.cdsNotyT.FieldByName("KONTO2").SetAsString("200");
             c.dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(7);
             c.dm.cdsNotyT.FieldByName("OPIS").SetAsString("WPISANE RĘCZNIE");
             c.dm.cdsNotyT.Post();
         },
         all, {}},
        {"deleted among others",
         [](FormCase& c) {
             c.Post({"L1", "L2"});
             c.Kasuj("L2");
         },
         {"L2", "L3", "D4", "E5"}, {"L1"}},
        {"completed and corrected",
         [](FormCase& c) {
             c.Post({"L1"});
             ASSERT_TRUE(c.dm.cdsNotyT.Locate("OPIS", {Value(c.Description("L1"))}));
             c.dm.cdsNotyT.Edit();
             c.dm.cdsNotyT.FieldByName("KONTO2").SetAsString("200-01");
             c.dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(11);
             c.dm.cdsNotyT.Post();
         },
         {"L2", "L3", "D4", "E5"}, {"L1"}},
        {"a line skipped at the date question goes back with its entry",
         [](FormCase& c) {
             c.Post({"L1", "D4"}, false);
             EXPECT_EQ(c.Offered(), (std::vector<std::string>{"L2", "L3", "E5"}));
             c.Kasuj("L1");
         },
         all, {}},
        {"a line without accounts, its entry filled by another posting",
         [](FormCase& c) {
             c.Post({"E5"});
             c.Post({"L1"});
         },
         {"L2", "L3", "D4", "E5"}, {"L1"}},
    };
    for (const ListCase& lc : kLists) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::to_string(lc.group) + ": " + road.name);
            FormCase c(lc);
            road.act(c);
            EXPECT_EQ(c.Offered(), road.offered);
            c.form->ZapisDowClick();
            ASSERT_EQ(c.form->result(), QDialog::Accepted);
            std::map<std::string, int> listed, booked;
            for (const auto& l : ReadImportLines(c.year.company, c.prof)) ++listed[l.opis1];
            Table noty;
            noty.Open(c.year.year, "Notyqz.db");
            for (noty.First(); !noty.Eof(); noty.Next())
                for (const auto& l : c.lines)
                    if (noty.FieldByName("OPIS").AsString() == ImportLineDescription(c.prof, l)) ++booked[l.opis1];
            std::map<std::string, int> wantListed, wantBooked;
            for (const std::string& t : all) {
                const bool b = std::find(road.booked.begin(), road.booked.end(), t) != road.booked.end();
                (b ? wantBooked : wantListed)[t] = 1;
            }
            EXPECT_EQ(listed, wantListed);
            EXPECT_EQ(booked, wantBooked);
        }
    }
}

// A line is known by what its file says of it: not by its number on the list nor
// by the accounts the learning gave it; its side counts (a payment and a receipt
// alike stay two lines), and so do identical lines (posting one of two leaves the
// other). Read anew while the posted line waits in the open document, the list
// offers it no more, and after the save it is in the books alone.
TEST(PostedLines, ALineIsKnownByWhatItsFileSaysOfIt) {
    qz::test::EnsureApplication();
    using LineSet = std::vector<StagedBankLine>;
    auto payment = [](StagedBankLine l) {
        std::swap(l.wn, l.ma);
        return l;
    };
    auto tagged = [](StagedBankLine l, const std::string& tag) {
        l.opis1 = tag;
        return l;
    };
    struct Case {
        const char* name;
        std::function<LineSet(const LineSet& base)> before;  // the list when the line is posted
        int posted;                                          // its place
        std::function<LineSet(const LineSet& base)> anew;    // the list read anew before the save (null: none)
        std::vector<std::string> listed;                     // "opis1 wn|ma" sorted, offered and after the save
    };
    auto same = [](const LineSet& b) { return b; };
    const Case cases[] = {
        {"read anew with a newer line above", same, 0,
         [&](const LineSet& b) { return LineSet{tagged(b[0], "N1"), b[0], b[1], b[2]}; },
         {"L2 130|200", "L3 130|200", "N1 130|200"}},
        {"read anew, the learning gave the other side another account", same, 0,
         [](const LineSet& b) {
             LineSet l = b;
             l[0].ma = "200-05";
             return l;
         },
         {"L2 130|200", "L3 130|200"}},
        {"two identical lines, one posted", [](const LineSet& b) { return LineSet{b[0], b[0], b[1]}; }, 1, nullptr,
         {"L1 130|200", "L2 130|200"}},
        {"two identical lines, one posted, read anew", [](const LineSet& b) { return LineSet{b[0], b[0], b[1]}; }, 0,
         [](const LineSet& b) { return LineSet{b[1], b[0], b[0]}; }, {"L1 130|200", "L2 130|200"}},
        {"a receipt and a payment alike, the receipt posted",
         [&](const LineSet& b) { return LineSet{b[0], payment(b[0])}; }, 0,
         [&](const LineSet& b) { return LineSet{payment(b[0]), b[0]}; }, {"L1 200|130"}},
    };
    for (const ListCase& lc : kLists) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(lc.group) + ": " + k.name);
            OpenCase c(lc);
            LineSet base = Lines(lc.group);
            for (auto& l : base) l.wn = "130";  // one side's account for both lists
            ReplaceImportLines(c.year.company, c.prof, k.before(base));
            {
                TBankImpO list(c.dm, nullptr, lc.group);
                list.Grid()->selectRow(k.posted);
                list.OdznaczBtnClick();
                list.PostClick();
            }
            if (k.anew) ReplaceImportLines(c.year.company, c.prof, k.anew(base));
            auto shown = [](const std::vector<StagedBankLine>& lines) {
                std::vector<std::string> out;
                for (const auto& l : lines) out.push_back(l.opis1 + " " + l.wn + "|" + l.ma);
                std::sort(out.begin(), out.end());
                return out;
            };
            {
                TBankImpO again(c.dm, nullptr, lc.group);
                EXPECT_EQ(shown(again.Lines()), k.listed) << "offered";
            }
            ASSERT_TRUE(Close(*c.d));
            EXPECT_EQ(shown(ReadImportLines(c.year.company, c.prof)), k.listed) << "listed after the save";
            Table noty;
            noty.Open(c.year.year, "Notyqz.db");
            int booked = 0;
            for (noty.First(); !noty.Eof(); noty.Next())
                if (noty.FieldByName("OPIS").AsString() == ImportLineDescription(c.prof, base[0])) {
                    ++booked;
                    EXPECT_EQ(noty.FieldByName("KONTO1").AsString(), "130");
                }
            EXPECT_EQ(booked, 1);
        }
    }
}

namespace {

// The year's opening as it meets the changes a failed save kept in the copies: they
// are applied as one unit, or, when that fails, left waiting in the working datasets.
// `between` runs after the copies were met and before the datasets open.
void OpenYearWithKeptCopies(const std::string& year, const std::function<void()>& between = {}) {
    using namespace qz::core;
    TDM& dm = AppDataModule();
    dm.CloseYearDataSets();
    ApplyKeptCopies({{&dm.cdsNotyRejT, files::Register},
                     {&dm.cdsNotyT, files::Entries, "IDNOTY"},
                     {&dm.cdsKontaT, files::Accounts}},
                    year);
    if (between) between();
    OpenWorkingDataSet(dm.NotyRejT, dm.cdsNotyRejT, year, files::Register, "LSTDOWX");
    OpenWorkingDataSet(dm.NotyT, dm.cdsNotyT, year, files::Entries, "DOWODX");
    OpenWorkingDataSet(dm.KontaT, dm.cdsKontaT, year, files::Accounts, "");
    dm.cdsNotyT.SetMasterSource(&dm.cdsNotyRejT, "DOWOD", "DOWOD");
}

// Another program stores entries of these ids in another document of the year.
void StoreOtherEntries(const std::string& year, const std::vector<int>& ids) {
    Table noty;
    noty.Open(year, qz::core::files::Entries);
    for (int id : ids) {
        noty.Append();
        noty.SetField("IDNOTY", Value(id));
        noty.SetField("DOWOD", Value(std::string("30-05-00099")));
        noty.SetField("DATA", Value(std::string("2019-05-20")));
        noty.SetField("OPIS", Value(std::string("INNY DOWÓD")));
        noty.Post();
    }
}

// Something in the way of a file the program writes: a folder under its name.
struct InTheWay {
    explicit InTheWay(std::string path) : path(std::move(path)) { fs::create_directories(this->path); }
    ~InTheWay() { fs::remove_all(path); }
    std::string path;
};

// Runs `f` while another program holds the year's register through every wait.
template <typename F>
void WithTheRegisterHeld(const std::string& year, F&& f) {
    Table other;
    other.Open(year, qz::core::files::Register);
    other.StartTransaction();
    f();
    other.Rollback();
}

bool Said(const Quiet& q, const std::string& part) {
    return std::any_of(q.texts.begin(), q.texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

}  // namespace

// The document's save fails, then the year's closing save fails too and keeps the
// changes in the copies: the taken lines are kept with them. The opening that
// applies the copies deletes the lines in the same unit (through a renumbering of
// the entry ids too) and says so; copies that cannot be applied keep the lines
// taken until the year's save stores them; dropped copies offer the lines again.
TEST(PostedLines, TwoFailedSavesKeepTheTakenLinesWithTheCopies) {
    qz::test::EnsureApplication();
    struct Road {
        const char* name;
        std::function<void(OpenCase&)> open;  // from the kept copies to the books
        bool booked;                          // the three lines end in the books (else on the list)
    };
    // The held register is waited for briefly: the tables opened below wait so long.
    struct BriefWaits {
        BriefWaits() { Table::SetBusyTimeout(50); }
        ~BriefWaits() { Table::SetBusyTimeout(10000); }
    } brief;
    const std::string stored = "zostały usunięte z list: ";
    const Road roads[] = {
        {"applied at the opening",
         [&](OpenCase& c) {
             OpenYearWithKeptCopies(c.year.year);
             EXPECT_TRUE(Said(c.quiet, stored + c.prof.tableFile + " (3)"));
         },
         true},
        {"applied at the opening, the entry ids renumbered",
         [&](OpenCase& c) {
             // Another program stored the kept entries' ids meanwhile.
             StoreOtherEntries(c.year.year, {2, 3, 4});
             OpenYearWithKeptCopies(c.year.year);
             EXPECT_TRUE(Said(c.quiet, "otrzymały nowe numery"));
             EXPECT_TRUE(Said(c.quiet, stored + c.prof.tableFile + " (3)"));
         },
         true},
        {"held at the opening, then stored by the year's save",
         [](OpenCase& c) {
             WithTheRegisterHeld(c.year.year, [&] { OpenYearWithKeptCopies(c.year.year); });
             EXPECT_EQ(c.dm.cdsNotyT.ChangeCount() > 0, true);
             {
                 TBankImpO list(c.dm, nullptr, c.prof.group);
                 EXPECT_TRUE(list.Lines().empty()) << "a line of a kept entry offered again";
             }
             qz::core::SaveCompanyYearData();
         },
         true},
        {"held at the opening, kept again by a failing year's save, applied at the next",
         [&](OpenCase& c) {
             WithTheRegisterHeld(c.year.year, [&] { OpenYearWithKeptCopies(c.year.year); });
             WithTheRegisterHeld(c.year.year, [] { qz::core::SaveCompanyYearData(); });
             OpenYearWithKeptCopies(c.year.year);
             EXPECT_TRUE(Said(c.quiet, stored + c.prof.tableFile + " (3)"));
         },
         true},
        {"held at the opening, then dropped",
         [](OpenCase& c) {
             WithTheRegisterHeld(c.year.year, [&] { OpenYearWithKeptCopies(c.year.year); });
             qz::data::DropWaitingChanges({&c.dm.cdsNotyT});
             {
                 TBankImpO list(c.dm, nullptr, c.prof.group);
                 EXPECT_EQ(list.Lines().size(), 3u);
             }
             qz::core::SaveCompanyYearData();
         },
         false},
    };
    for (const ListCase& lc : kLists) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::to_string(lc.group) + ": " + road.name);
            OpenCase c(lc);
            {
                TBankImpO list(c.dm, nullptr, lc.group);
                list.AllBox()->click();
                list.PostClick();
            }
            {
                qz::test::FileSizeLimit full(1024);
                EXPECT_FALSE(Close(*c.d));
            }
            WithTheRegisterHeld(c.year.year, [] { qz::core::SaveCompanyYearData(); });
            ASSERT_TRUE(Said(c.quiet, "Zmiany zostały zachowane w kopiach: cdsNotyRejT.xml, cdsNotyT.xml, cdsKontaT.xml"))
                << ::testing::PrintToString(c.quiet.texts);
            EXPECT_EQ(Faults(Where(c.year.company, lc), lc), "");
            ForgetTakenLines();  // the program ends: the year opens again in another run
            road.open(c);
            qz::core::AppDataModule().CloseYearDataSets();
            const Places p = Where(c.year.company, lc);
            EXPECT_EQ(Faults(p, lc), "");
            EXPECT_EQ(p.booked.size(), road.booked ? 3u : 0u);
            EXPECT_EQ(p.listed.size(), road.booked ? 0u : 3u);
        }
    }
}

namespace {

// The case's document opened again, a booking typed into its first entry when
// `typed`, and closed, which saves it.
void OpenAgainAndClose(OpenCase& c, const ListCase& lc, bool typed) {
    auto& dm = c.dm;
    dm.cdsNotyRejT.SetFiltered(false);
    ASSERT_TRUE(dm.cdsNotyRejT.Locate("DOWOD", {Value(std::string(lc.dowod))}));
    qz::documents::OpenDocumentData(*c.d);
    if (typed) {
        dm.cdsNotyT.First();
        dm.cdsNotyT.Edit();
        dm.cdsNotyT.FieldByName("KONTO1").SetAsString("130");
        dm.cdsNotyT.FieldByName("KONTO2").SetAsString("200");
        dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(7);
        dm.cdsNotyT.FieldByName("OPIS").SetAsString("WPISANE RĘCZNIE");
        dm.cdsNotyT.Post();
    }
    Close(*c.d);
}

}  // namespace

// The three lines posted and the document's save failed: whatever then drops or
// loses the changes that carry them gives them back to their list at once,
// unticked, and the same document opened again (nothing typed, or a booking typed
// into its entry) and saved takes none of them off the list. What keeps the
// changes in the copies keeps the lines taken with the entries as the copies hold
// them, until the copies are applied: then the lines leave their list with them.
TEST(PostedLines, LostOrDroppedChangesGiveTheirLinesBack) {
    qz::test::EnsureApplication();
    struct BriefWaits {
        BriefWaits() { Table::SetBusyTimeout(50); }
        ~BriefWaits() { Table::SetBusyTimeout(10000); }
    } brief;
    enum class Again { No, NothingTyped, BookingTyped };
    struct Road {
        const char* name;
        std::function<void(OpenCase&, const ListCase&)> act;
        Again again;  // the document opened again and saved after the road
        bool booked;  // the three lines end in the books (else back on the list)
    };
    const auto keptInTheCopies = [](OpenCase& c) {
        WithTheRegisterHeld(c.year.year, [] { qz::core::SaveCompanyYearData(); });
        ASSERT_TRUE(Said(c.quiet, "Zmiany zostały zachowane w kopiach: cdsNotyRejT.xml, cdsNotyT.xml, cdsKontaT.xml"))
            << ::testing::PrintToString(c.quiet.texts);
    };
    // Another program stored entries under the ids the posted entries wait with:
    // the next save is refused for them and their drop is answered Tak.
    const auto refusedAndDropped = [](OpenCase& c, const ListCase& lc) {
        StoreOtherEntries(c.year.year, {2, 3});
        OpenAgainAndClose(c, lc, false);
        EXPECT_TRUE(Said(c.quiet, "Czy odrzucić wszystkie zmiany czekające na zapis po nieudanym zapisie ?"));
        EXPECT_TRUE(Said(c.quiet, "Do stanu zapisanego w zbiorach wróciły dokumenty: " + std::string(lc.dowod)));
    };
    const Road roads[] = {
        {"a later save refused, the waiting changes dropped", refusedAndDropped, Again::NothingTyped, false},
        {"a later save refused, the waiting changes dropped, a booking typed", refusedAndDropped, Again::BookingTyped,
         false},
        {"the year's save keeps the copies but cannot write the taken lines beside them",
         [](OpenCase& c, const ListCase&) {
             {
                 InTheWay way(c.year.year + "/cdsNotyT" + kKeptTakesSuffix + ".new");
                 WithTheRegisterHeld(c.year.year, [] { qz::core::SaveCompanyYearData(); });
             }
             EXPECT_TRUE(Said(c.quiet, "Zmian nie udało się zachować w kopiach: cdsNotyRejT.xml, cdsNotyT.xml"))
                 << ::testing::PrintToString(c.quiet.texts);
             OpenYearWithKeptCopies(c.year.year);
         },
         Again::BookingTyped, false},
        {"held at the opening, dropped, the copies not rewritten",
         [&](OpenCase& c, const ListCase&) {
             keptInTheCopies(c);
             WithTheRegisterHeld(c.year.year, [&] { OpenYearWithKeptCopies(c.year.year); });
             StoreOtherEntries(c.year.year, {2, 3});
             InTheWay way(c.year.year + "/cdsNotyT.xml.applied.tmp");
             EXPECT_FALSE(qz::core::ApplyUnitAndReport({&c.dm.cdsNotyRejT, &c.dm.cdsNotyT, &c.dm.cdsKontaT}));
             EXPECT_TRUE(Said(c.quiet, "Zmiany zostały odrzucone, lecz kopie XML zbiorów roku nadal je zawierają"))
                 << ::testing::PrintToString(c.quiet.texts);
         },
         Again::BookingTyped, false},
        {"held at the opening after a renumbering the copy could not take, applied at the next",
         [&](OpenCase& c, const ListCase&) {
             keptInTheCopies(c);
             StoreOtherEntries(c.year.year, {2, 3, 4});
             {
                 InTheWay way(c.year.year + "/cdsNotyT.xml.tmp");
                 WithTheRegisterHeld(c.year.year, [&] { OpenYearWithKeptCopies(c.year.year); });
             }
             EXPECT_TRUE(Said(c.quiet, "Wystapił problem z zapisem do zbioru cdsNotyT.xml"));
             ASSERT_GT(c.dm.cdsNotyT.ChangeCount(), 0);
             {
                 TBankImpO list(c.dm, nullptr, c.prof.group);
                 EXPECT_TRUE(list.Lines().empty()) << "a line of a held entry offered again";
             }
             // The held entries' ids are taken: the year's save keeps them again, the
             // next opening numbers them anew and applies them.
             qz::core::SaveCompanyYearData();
             OpenYearWithKeptCopies(c.year.year);
         },
         Again::No, true},
        {"the entries' copy unreadable as the kept lines are read, applied after",
         [&](OpenCase& c, const ListCase&) {
             keptInTheCopies(c);
             const std::string copy = c.year.year + "/cdsNotyT.xml";
             fs::rename(copy, copy + ".away");
             OpenYearWithKeptCopies(c.year.year, [&] { fs::rename(copy + ".away", copy); });
         },
         Again::No, true},
    };
    for (const ListCase& lc : kLists) {
        for (const Road& road : roads) {
            SCOPED_TRACE(std::to_string(lc.group) + ": " + road.name);
            OpenCase c(lc);
            {
                TBankImpO list(c.dm, nullptr, lc.group);
                list.AllBox()->click();
                list.PostClick();
            }
            {
                qz::test::FileSizeLimit full(1024);
                EXPECT_FALSE(Close(*c.d));
            }
            road.act(c, lc);
            if (!road.booked) {
                for (const auto& l : ReadImportLines(c.year.company, c.prof))
                    EXPECT_EQ(l.wyb, 0) << l.opis1 << " not given back at once";
            }
            if (road.again != Again::No) OpenAgainAndClose(c, lc, road.again == Again::BookingTyped);
            {
                TBankImpO list(c.dm, nullptr, lc.group);
                EXPECT_EQ(list.Lines().size(), road.booked ? 0u : 3u) << "offered";
            }
            qz::core::SaveCompanyYearData();
            const Places p = Where(c.year.company, lc);
            EXPECT_EQ(Faults(p, lc), "");
            EXPECT_EQ(p.booked.size(), road.booked ? 3u : 0u);
            EXPECT_EQ(p.listed.size(), road.booked ? 0u : 3u);
        }
    }
}

// The document deleted from the list of documents while its only entry, posted
// from a line without accounts, waits since a failed save: the line is offered
// again at once, unticked, and stays on its list.
TEST(PostedLines, ADocumentDeletedWithItsWaitingEntryGivesItsLineBack) {
    qz::test::EnsureApplication();
    for (const ListCase& lc : kLists) {
        SCOPED_TRACE(lc.group);
        OpenCase c(lc);
        auto lines = Lines(lc.group);
        lines[0].wn = lines[0].ma = "";
        ReplaceImportLines(c.year.company, c.prof, lines);
        {
            TBankImpO list(c.dm, nullptr, lc.group);
            list.Grid()->selectRow(0);
            list.OdznaczBtnClick();
            list.PostClick();
        }
        {
            qz::test::FileSizeLimit full(1024);
            EXPECT_FALSE(Close(*c.d));
        }
        ASSERT_TRUE(c.dm.cdsNotyRejT.Locate("DOWOD", {Value(std::string(lc.dowod))}));
        qz::core::Ctx().DeleteConfirmed = false;
        ASSERT_EQ(qz::core::DeleteDocumentCommand(c.dm, qz::core::Ctx(), {}), qz::core::DeleteOutcome::Deleted)
            << ::testing::PrintToString(c.quiet.texts);
        for (const auto& l : ReadImportLines(c.year.company, c.prof))
            EXPECT_EQ(l.wyb, 0) << l.opis1 << " not given back at once";
        {
            TBankImpO list(c.dm, nullptr, lc.group);
            EXPECT_EQ(list.Lines().size(), 3u);
        }
        qz::core::SaveCompanyYearData();
        const Places p = Where(c.year.company, lc);
        EXPECT_EQ(Faults(p, lc), "");
        EXPECT_EQ(p.listed.size(), 3u);
    }
}
