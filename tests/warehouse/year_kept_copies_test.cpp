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
#include <string>

#include "MagFixture.h"
#include "platform/ui/MessagePort.h"
#include "shared/YearList.h"
#include "support/ScriptedUi.h"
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

bool EndsWithNoCase(const char* s, const char* tail) {
    const std::size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && ::strcasecmp(s + n - m, tail) == 0;
}

struct Quiet : qz::ui::MessagePort {
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override { return true; }
};
struct NoWindow : qz::core::MainWindowPort {};

const char* const kDowod = "20-03-00001-ZKP";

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

// Every rename of the program, the platform's and the standard library's, comes
// here in this test program.
extern "C" int rename(const char* from, const char* to) {
    const int r = int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
    if (r == 0 && gKillAfterRenames > 0 && EndsWithNoCase(from, ".xml.new") && EndsWithNoCase(to, ".xml") &&
        ++gRenames == gKillAfterRenames)
        ::kill(::getpid(), SIGKILL);
    return r;
}

TEST_F(MagKeptCopies, KilledAfterEachRenameTheCopiesTakeTheirPlacesTogether) {
    Prepare();
    const fs::path pristine = folder.Path() / "pristine";
    fs::copy(Mag(), pristine, fs::copy_options::recursive);
    for (int after = 1; after <= 3; ++after) {
        SCOPED_TRACE("killed after rename " + std::to_string(after));
        AppDataModule().CloseYearData();
        fs::remove_all(Mag());
        fs::copy(pristine, Mag(), fs::copy_options::recursive);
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
            Table other;
            other.Open(Year("WZOR", 2019).string(), files::Headers);
            other.StartTransaction();
            gKillAfterRenames = after;
            SaveWarehouseYearData();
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
