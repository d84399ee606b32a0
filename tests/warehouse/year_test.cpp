// Opening and saving a warehouse year on a prepared folder: parameters, the
// datasets and their calculated fields, the mirrors, the year list, the lock,
// and a damaged main table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>

#include "MagFixture.h"
#include "core/SharedProcedures.h"
#include "platform/os/TableText.h"
#include "shared/YearList.h"
#include "support/DataFromBefore.h"
#include "support/HostileInput.h"
#include "support/ScriptedUi.h"
#include "warehouse/CatalogueRows.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Stands in for the main window and keeps what the opening did to it, so a test can read it back
// afterwards. Enabling a command leaves no trace: an empty `disabled` set means that no command
// was switched off, not even for a while.
struct RecordingWindow : qz::core::MainWindowPort {
    std::set<std::string> disabled;
    std::map<std::string, std::string> captions;
    void SetCommandEnabled(const std::string& name, bool enabled) override {
        // A name once put here stays, even if the command is enabled again later.
        if (!enabled) disabled.insert(name);
    }
    // The last caption given to a field wins, and a field that was never given one has no entry.
    // Look such a field up with `count`, as `operator[]` would add it.
    void SetColumnCaption(const std::string& field, const std::string& caption) override { captions[field] = caption; }
};

// A file lock taken as another running program takes it.
struct OtherProgramLock {
    // Writes the date line first and takes the lock after it. `flock` belongs to the open file
    // description, not to the process, so a lock taken here through its own `open` stands against
    // the year's opening even though both run in one process.
    explicit OtherProgramLock(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the line is on disk
        // before the file is opened again for locking.
        std::ofstream(path) << "2019-11-15\r\n";
        fd = ::open(path.c_str(), O_RDWR);
        ::flock(fd, LOCK_EX | LOCK_NB);
    }
    // Closing the descriptor gives up the lock. The file itself stays, with its date line.
    ~OtherProgramLock() { ::close(fd); }
    int fd = -1;
};

// Prepares a company's year on disk for the tests below, which then change its files, open it with
// `OpenWarehouseYearData` and compare tables, copies and lock. `Prepare` has to come first, as the
// changes are made to the files it leaves.
class MagYear : public qz::test::MagFixture {
protected:
    // Makes the year through `TOFRokZbM`, then adds a year list with one row for that year if the
    // company has none. The row starts with a last date of 1 February (2019-02-01 for 2019) and no
    // document number, so what a save writes there later can be told from it.
    void Prepare(const std::string& symbol = "WZOR", int year = 2019, int month = 3) {
        UseWarehouse(symbol, year, month);
        Hooks().installSystemData();
        // Takes the messages of the preparation alone. It ends with `Prepare`, and a test sets up
        // its own messages afterwards.
        qz::test::ScriptedMessages quiet;
        TOFRokZbM prep;
        ASSERT_TRUE(prep.Report().Succeeded());
        const std::string common = (Mag() / symbol / "WSPOLNY").string();
        // A list that is already there is kept, so preparing the same company again, as
        // `LockCases` does, does not enter its year twice.
        if (Table::Exists(common, "Lataks_m.db")) return;
        Table::Create(common, qz::shared::YearListLayout(qz::shared::WarehouseYears()));
        Table years;
        years.Open(common, "Lataks_m.db");
        years.Append();
        years.SetField("Rok", Value(year));
        years.SetField("Ostdata", Value(std::to_string(year) + "-02-01"));
        years.Post();
    }
    fs::path Lock(const std::string& symbol = "WZOR") const { return Mag() / symbol / "WSPOLNY" / "Openmag.log"; }
};

}  // namespace

// Follows one year from opening to save: parameters and captions, a header and a line entered
// through the datasets, their calculated fields in both price modes, then what the save leaves in
// the copies, the tables, the year list and the lock.
TEST_F(MagYear, OpenComputeAndSave) {
    Prepare();
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(OpenWarehouseYearData(w));
    auto& c = qz::warehouse::Mag();
    EXPECT_FALSE(c.DataEngineFailed);
    EXPECT_TRUE(w.disabled.empty());
    // The field names keep 22 and 05 while the captions show the rates from the year's parameters,
    // here 23 and 7. The names therefore say nothing about the rate in force.
    EXPECT_EQ(w.captions["D1NETTO22"], " Netto 23 %");
    EXPECT_EQ(w.captions["D1VAT05"], " VAT 7 %");
    EXPECT_EQ(w.captions["CENA"], "Cena Netto");
    EXPECT_EQ(c.BasicVatRate, "23");
    EXPECT_EQ(c.PrintCopies, 2);
    EXPECT_EQ(c.CostPercent, 14.9);
    EXPECT_EQ(c.MonthlyRegisterNumbering, "1");
    EXPECT_EQ(c.CompanyShortName, "VAROROR STARTOWY");
    EXPECT_EQ(c.CompanyCaption, "WZOR - VAROROR STARTOWY");
    EXPECT_EQ(c.CompanyAddress, "34-500  ZAKOPANE   ") << "the post office equal to the city is left out";
    // An open year shows in two ways that are checked apart: a date in the file's first line and a
    // lock held on the file. The save has to undo both, which the end of the test checks.
    EXPECT_EQ(qz::core::ReadFirstLine(Lock().string()).value_or("?"), "2019-11-15");
    EXPECT_TRUE(qz::core::LockFileHeld(Lock().string()));

    TdmMain& dm = AppDataModule();
    EXPECT_EQ(dm.cdsKPRnagT.RecordCount(), 0) << "filtered to March: the opening balance lies in January";
    EXPECT_TRUE(dm.cdsKodyUST.Active());
    // A receipt of March with one line of 3 × 10.00 at 23 %.
    dm.cdsKPRnagT.Append();
    dm.cdsKPRnagT.FieldByName("NRLP").SetValue(Value(1));
    dm.cdsKPRnagT.FieldByName("DOWOD").SetValue(Value("20-03-00001-ZKP"));
    dm.cdsKPRnagT.FieldByName("DATAD").SetValue(Value("2019-03-05"));
    dm.cdsKPRnagT.FieldByName("D1NETTO22").SetValue(Value(30.0));
    dm.cdsKPRnagT.FieldByName("D1VAT22").SetValue(Value(6.9));
    dm.cdsKPRnagT.Post();
    // Nobody sets this field: it comes from the month of `DATAD`, 2019-03-05 giving "03". The
    // gross sum below is likewise computed at the post, 30.00 + 6.90 = 36.90.
    EXPECT_EQ(dm.cdsKPRnagT.FieldByName("MCREJ").AsString(), "03");
    EXPECT_NEAR(dm.cdsKPRnagT.FieldByName("SUMBRUTTO").AsFloat(), 36.9, 1e-9);
    // `DOWOD` is left out on purpose of the fields set here, as the line must take it from the
    // header the dataset stands on.
    dm.cdsNotyM.Append();
    dm.cdsNotyM.FieldByName("IDNOTY").SetValue(Value(1));
    dm.cdsNotyM.FieldByName("LP").SetValue(Value(1));
    dm.cdsNotyM.FieldByName("ILOSC").SetValue(Value(3.0));
    dm.cdsNotyM.FieldByName("CENA").SetValue(Value(10.0));
    dm.cdsNotyM.FieldByName("STVAT").SetValue(Value(23.0));
    dm.cdsNotyM.Post();
    EXPECT_EQ(dm.cdsNotyM.FieldByName("DOWOD").AsString(), "20-03-00001-ZKP") << "the line follows its header";
    // With net prices, 3 × 10.00 = 30.00 net, 23 % of it is 6.90, and the gross value is 36.90.
    EXPECT_NEAR(dm.cdsNotyM.FieldByName("CBRUTTO").AsFloat(), 36.9, 1e-9);
    // The same price is now read as gross: 3 × 10.00 = 30.00 gross, 30.00 / 1.23 = 24.39 net, and
    // 30.00 - 24.39 = 5.61 VAT. The line was computed at its post under the former mode, so it is
    // recalculated after the change.
    c.PricesGross = 1;
    dm.cdsNotyM.RecalcAll();
    EXPECT_NEAR(dm.cdsNotyM.FieldByName("CNETTO").AsFloat(), 24.39, 1e-9);
    EXPECT_NEAR(dm.cdsNotyM.FieldByName("CVAT").AsFloat(), 5.61, 1e-9);

    // The rows were posted straight into the datasets, so the counter and the last document's pair
    // are set by hand. The save carries these three into the year list, where they are read back
    // below.
    c.DocumentCount = 1;
    c.LastDocumentNumber = "20-03-00001-ZKP";
    c.LastDocumentDate = "2019-03-05";
    SaveWarehouseYearData();
    const fs::path y = Year("WZOR", 2019);
    // The extensions differ in letter case, and on a case-sensitive file system `cdsNotyM.XML` is
    // found under this spelling alone.
    for (const char* m : {"cdsKPRnagT.xml", "cdsNotyM.XML", "cdsKontaM.xml", "cdsKlienciT.xml", "cdsFakt_kontrahT.xml"})
        EXPECT_TRUE(fs::exists(y / m)) << m;
    Table lines;
    lines.Open(y.string(), "Notym.db");
    // The prepared year already holds one line, so two prove that the new one was added without
    // replacing it.
    EXPECT_EQ(lines.RecordCount(), 2) << "the new line was applied";
    Table years;
    years.Open((Mag() / "WZOR" / "WSPOLNY").string(), "Lataks_m.db");
    ASSERT_TRUE(years.FindKey({Value(2019)}));
    EXPECT_EQ(years.FieldByName("Iloscdow").AsInt(), 1);
    EXPECT_EQ(years.FieldByName("Ostdow").AsString(), "20-03-00001-ZKP");
    EXPECT_EQ(years.FieldByName("Ostdata").AsString(), "2019-03-05");
    EXPECT_EQ(qz::core::ReadFirstLine(Lock().string()).value_or("?"), "CLOSE");
    EXPECT_FALSE(qz::core::LockFileHeld(Lock().string()));
    // The save also closes the datasets, so a test that wants to go on with the year has to open
    // it again.
    EXPECT_FALSE(dm.cdsKPRnagT.Active());
}

// Neither lack stops the work: a year with no parameter row opens with defaults after a message,
// and a save that cannot write the year list warns and still closes the year.
TEST_F(MagYear, YearWithoutParametersAndWithoutYearList) {
    Prepare("WZOR", 2010, 1);
    fs::remove(Year("WZOR", 2010) / "Param.db");
    // The table is made again with its layout but no rows, so the opening meets an empty table,
    // not an absent file.
    Table::Create(Year("WZOR", 2010).string(), WarehouseLayout("Param.db"));
    fs::remove(Mag() / "WZOR" / "WSPOLNY" / "Lataks_m.db");
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::InformationOk, "Uwaga !", "Brak danych w zb. Param.db");
    ASSERT_TRUE(OpenWarehouseYearData(w));
    auto& c = qz::warehouse::Mag();
    // These are the defaults used without a parameter row. The basic rate is 22 here, against 23
    // in the prepared year, and the columns are given no rate in their captions.
    EXPECT_EQ(c.BasicVatRate, "22");
    EXPECT_EQ(c.PrintCopies, 2);
    EXPECT_EQ(c.MonthlyRegisterNumbering, "0");
    EXPECT_TRUE(w.captions.count("D1NETTO22") == 0);
    // Expected from here on, because it is the save that speaks of the year list; the opening
    // above has already passed without it.
    messages.ExpectContaining(MessageKind::WarningOk, "Wystąpił błąd przy zapisie do zbioru : Lataks_m.db");
    SaveWarehouseYearData();
    // The failed write to the list does not keep the save from marking the lock file as closed.
    EXPECT_EQ(qz::core::ReadFirstLine(Lock().string()).value_or("?"), "CLOSE");
}

// A main table that cannot be read makes the opening fail as a whole. The failure flag it leaves
// then keeps the later save from writing over the year's files.
TEST_F(MagYear, DamagedLinesDisableTheCommandsAndNothingIsSaved) {
    Prepare();
    {
        // The block closes the stream, so the garbage is on disk before the year is opened.
        std::ofstream garbage(Year("WZOR", 2019) / "Notym.db", std::ios::trunc);
        garbage << "this is not a table";
    }
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    messages.ExpectContaining(MessageKind::WarningOk, "Brak lub uszkodzony podstawowy zbiór Notym.db");
    EXPECT_FALSE(OpenWarehouseYearData(w));
    EXPECT_TRUE(qz::warehouse::Mag().DataEngineFailed);
    // Both a damaged table and a held lock make the opening return false; this call tells the two
    // apart.
    EXPECT_FALSE(YearRefusedForLock());
    // The size and the membership check together prove that exactly the year's commands were
    // disabled. The reindex command, which a held lock disables as well, is not among them.
    EXPECT_EQ(w.disabled.size(), std::size(kWarehouseYearCommands));
    for (const char* n : kWarehouseYearCommands) EXPECT_TRUE(w.disabled.count(n)) << n;
    // The save answers with one beep and no message, so the beep handler is the way to see that it
    // was refused.
    int beeps = 0;
    qz::core::SetErrorBeepHandler([&] { ++beeps; });
    SaveWarehouseYearData();
    // The handler refers to the local `beeps`, so it has to be taken away before the test ends.
    qz::core::SetErrorBeepHandler({});
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(fs::exists(Year("WZOR", 2019) / "cdsKPRnagT.xml")) << "nothing is saved";
    // The closing mark is part of a completed save. A refused one must not write it.
    EXPECT_NE(qz::core::ReadFirstLine(Lock().string()).value_or("?"), "CLOSE");
}

// Shows that the lock on the file decides, not the text in it: "today, left by a crash" and "held"
// have the same date line, and the first opens while the second is refused.
TEST_F(MagYear, LockCases) {
    struct Case {
        const char* name;
        const char* line;  // nullptr: no lock file
        bool held;
    } cases[] = {{"missing", nullptr, false},
                 {"closed", "CLOSE", false},
                 {"stale", "2019-11-14", false},
                 {"today, left by a crash", "2019-11-15", false},
                 {"held", "2019-11-15", true}};
    for (const auto& k : cases) {
        // The data module outlives a round of the loop, so it is reset before the files under it
        // are prepared again.
        qz::warehouse::ResetAppDataModule();
        Prepare();
        fs::remove(Lock());
        // Writes the line without taking a lock, as a program that has ended leaves it. For the
        // held case `OtherProgramLock` writes the line itself.
        if (k.line && !k.held) std::ofstream(Lock()) << k.line << "\r\n";
        // Lives for one round, so the lock lasts through the checks below and is gone before the
        // next case.
        std::optional<OtherProgramLock> other;
        if (k.held) other.emplace(Lock());
        RecordingWindow w;
        qz::test::ScriptedMessages messages;
        if (k.held) messages.Expect(MessageKind::WarningOk, "Uwaga - Baza WZOR jest już otwarta.");
        EXPECT_EQ(OpenWarehouseYearData(w), !k.held) << k.name;
        EXPECT_EQ(YearRefusedForLock(), k.held) << k.name;
        if (k.held) {
            // The year's commands and the reindex, which goes with the lock.
            EXPECT_EQ(w.disabled.size(), std::size(kWarehouseYearCommands) + 1);
            EXPECT_TRUE(w.disabled.count(kWarehouseReindexCommand));
            // A refused opening must leave the file to its holder: the line is still the other
            // program's, and no dataset was opened.
            EXPECT_EQ(qz::core::ReadFirstLine(Lock().string()).value_or("?"), "2019-11-15");
            EXPECT_FALSE(AppDataModule().cdsKPRnagT.Active());
        } else {
            // Whatever line was found at the start, a year that opened ends with the closing mark.
            SaveWarehouseYearData();
            EXPECT_EQ(qz::core::ReadFirstLine(Lock().string()).value_or("?"), "CLOSE") << k.name;
        }
    }
}

// The lines' calculated fields are computed as the year opens, in the price mode
// of the year's parameters (read before the lines), not the one left from before.
TEST_F(MagYear, LinesOpenWithTheValuesOfTheYearsPriceMode) {
    Prepare();
    const std::string y = Year("WZOR", 2019).string();
    {
        Table p;
        p.Open(y, "Param.db");
        ASSERT_TRUE(p.FindKey({Value("2019")}));
        p.Edit();
        // Sets gross prices in the stored parameters. The mode in memory is set to the opposite
        // further down, so the computed values show which of the two was used.
        p.SetField("BrutNeto", Value(1));
        p.Post();
        Table h, n;
        // Header and line go straight into the tables, past the datasets, so the calculated fields
        // checked below can only come from the opening.
        h.Open(y, "Magnag.db");
        h.Append();
        h.SetField("NRLP", Value(1));
        h.SetField("DOWOD", Value("20-03-00001-ZKP"));
        h.SetField("DATAD", Value("2019-03-05"));
        h.SetField("D1NETTO22", Value(30.0));
        h.SetField("D1VAT22", Value(6.9));
        h.Post();
        n.Open(y, "Notym.db");
        n.Append();
        n.SetField("IDNOTY", Value(1));
        n.SetField("DOWOD", Value("20-03-00001-ZKP"));
        n.SetField("LP", Value(1));
        n.SetField("ILOSC", Value(3.0));
        n.SetField("CENA", Value(12.3));
        n.SetField("STVAT", Value(23.0));
        n.Post();
    }
    // The leftover of an earlier year, with net prices. If the lines were computed before the
    // parameters were read, 3 × 12.30 would count as 36.90 net and the gross value would be 45.39.
    qz::warehouse::Mag().PricesGross = 0;
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(OpenWarehouseYearData(w));
    TdmMain& dm = AppDataModule();
    ASSERT_EQ(dm.cdsKPRnagT.RecordCount(), 1);
    EXPECT_NEAR(dm.cdsKPRnagT.FieldByName("SUMBRUTTO").AsFloat(), 36.9, 1e-9);
    // The lines follow the current header, so the opening balance's own line is not counted here.
    ASSERT_EQ(dm.cdsNotyM.RecordCount(), 1);
    EXPECT_NEAR(dm.cdsNotyM.FieldByName("CBRUTTO").AsFloat(), 36.9, 1e-9);
    // With gross prices, 3 × 12.30 = 36.90 gross, 36.90 / 1.23 = 30.00 net, and 6.90 is left for
    // VAT.
    EXPECT_NEAR(dm.cdsNotyM.FieldByName("CNETTO").AsFloat(), 30.0, 1e-9);
    EXPECT_NEAR(dm.cdsNotyM.FieldByName("CVAT").AsFloat(), 6.9, 1e-9);
    SaveWarehouseYearData();
}

// A year whose goods table was made before it had its index on the symbol
// folded gets the index when it opens, and a symbol's rows are found through
// it whatever their letter case (Polish letters folded too), in row order.
TEST_F(MagYear, AnOlderYearsGoodsGetTheFoldedIndexAndASymbolsRowsAreFoundThroughIt) {
    Prepare();
    const std::string y = Year("WZOR", 2019).string();
    // The present layout without its indexes stands for the older table. It is created over the
    // prepared one, so the five rows below are its whole content.
    qz::db::TableDef old = WarehouseLayout(files::Goods);
    old.indexes.clear();
    Table::Create(y, old);
    {
        Table goods;
        goods.Open(y, files::Goods);
        // The order matters: the spellings of one symbol are kept apart by other rows, so the row
        // order checked at the end cannot come from neighbouring rows. `abc` alone gets kind 2,
        // which tells it from `ABC` by more than its letters.
        for (const char* symbol : {"żółw", "ABC", "ŻÓŁW", "ABD", "abc"}) {
            goods.Append();
            goods.SetField("SYMBOL", Value(symbol));
            goods.SetField("GRTOWUSL", Value(std::string(symbol) == "abc" ? "2" : "1"));
            goods.Post();
        }
        // Makes sure the table really starts without an index; otherwise the check after the
        // opening would prove nothing.
        ASSERT_TRUE(goods.Definition().indexes.empty());
    }
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    // The two symbols held in two spellings are named as the year opens.
    messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "ABC / abc\rŻÓŁW / żółw");
    ASSERT_TRUE(OpenWarehouseYearData(w));
    EXPECT_TRUE(messages.Verify());
    AppDataModule().CloseYearData();
    Table goods;
    goods.Open(y, files::Goods);
    ASSERT_EQ(goods.Definition().indexes.size(), 1u);
    EXPECT_EQ(goods.Definition().indexes[0].name, kGoodsFoldedIndex);
    EXPECT_TRUE(goods.Definition().indexes[0].caseInsensitive);
    // Gives each row found as symbol/kind, so one comparison covers the spelling, the kind and the
    // order.
    auto found = [&](const char* symbol) {
        std::vector<std::string> out;
        for (const CatalogueRow& r : CatalogueRowsOfSymbol(goods, symbol)) out.push_back(r.symbol + "/" + r.kind);
        return out;
    };
    // `ABC` was entered second and `abc` fifth, so they come back in that order whatever spelling
    // is asked for.
    EXPECT_EQ(found("aBc"), (std::vector<std::string>{"ABC/1", "abc/2"}));
    EXPECT_EQ(found("Żółw"), (std::vector<std::string>{"żółw/1", "ŻÓŁW/1"}));
    // A symbol has to match as a whole: "AB" begins both `ABC` and `ABD` and still finds nothing,
    // and neither does an empty symbol.
    EXPECT_TRUE(found("AB").empty());
    EXPECT_TRUE(found("").empty());
    ASSERT_EQ(CatalogueRowsOfSymbol(goods, "abd").size(), 1u);
    EXPECT_EQ(CatalogueRowsOfSymbol(goods, "abd")[0].values[0].AsString(), "ABD");
}

// An older year's lines get the index that holds every field of a price layer
// at the opening, and the layer rule judges through it as before.
TEST_F(MagYear, AnOlderYearsLinesGetTheLayerIndexAndTheRuleJudgesThroughIt) {
    Prepare();
    const std::string y = Year("WZOR", 2019).string();
    const qz::db::TableDef declared = WarehouseLayout(files::Lines);
    qz::db::TableDef old = declared;
    // Takes out the indexes over several fields and keeps those over one. The assertion after it
    // makes sure that something was removed, so that the opening has an index to add.
    std::erase_if(old.indexes, [](const qz::db::IndexDef& x) { return x.fields.size() > 1; });
    ASSERT_LT(old.indexes.size(), declared.indexes.size());
    Table::Create(y, old);
    {
        Table lines;
        lines.Open(y, files::Lines);
        int id = 0;
        // A receipt of 5 and an issue of 3 at the same price, under two spellings of one symbol.
        // The layer holds 5 - 3 = 2 as long as both spellings count as the same goods.
        for (const auto& [dowod, symbol, quantity] :
             {std::tuple{"20-03-00001", "abc", 5.0}, std::tuple{"10-03-00002", "ABC", 3.0}}) {
            lines.Append();
            lines.SetField("IDNOTY", Value(++id));
            lines.SetField("DOWOD", Value(dowod));
            lines.SetField("LP", Value(1));
            lines.SetField("SYMBTOW", Value(symbol));
            lines.SetField("ILOSC", Value(quantity));
            lines.SetField("CENA", Value(5.0));
            lines.SetField("DATA", Value("2019-03-05"));
            lines.Post();
        }
    }
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(OpenWarehouseYearData(w));
    {
        Table lines;
        lines.Open(y, files::Lines);
        std::vector<std::string> names, wanted;
        for (const auto& x : lines.Definition().indexes) names.push_back(x.name);
        for (const auto& x : declared.indexes) wanted.push_back(x.name);
        // Compares the names in order, so the index added later must also stand where the declared
        // layout has it.
        EXPECT_EQ(names, wanted);
    }
    // The receipt lowered under the issue of the same goods in the other spelling.
    auto& l = AppDataModule().cdsNotyM;
    // No headers were written for these lines, so the dataset is freed from its header and its
    // filter before a line is looked for.
    l.SetMasterSource(nullptr, "");
    l.SetFiltered(false);
    ASSERT_TRUE(l.Locate("DOWOD", {Value("20-03-00001")}));
    l.Edit();
    // 2 received against 3 issued leaves -1, the quantity named in the message. Were the spellings
    // judged apart, the receipt would stand at 2 and the save would go through.
    l.FieldByName("ILOSC").SetAsFloat(2.0);
    l.Post();
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak na stanie: abc cena 5,00 dostępne -1,0000\rSprawdź zapis w pozycji Lp= 1");
    EXPECT_EQ(StoreUnit({&l}), StoreOutcome::Refused);
    EXPECT_TRUE(messages.Verify());
    // A refused save leaves the changed line pending in the dataset, so the change is dropped
    // before the year is closed.
    l.CancelUpdates();
    AppDataModule().CloseYearData();
}

// An older year's lines held by another program as the year opens (a write of
// theirs under way) cannot take the layer index: the year opens at once, not
// after the busy timeout, with the lines read without it, and the next opening,
// the file free, adds it.
TEST_F(MagYear, LinesHeldElsewhereOpenAtOnceWithoutTheLayerIndexAndGetItAtTheNextOpening) {
    Prepare();
    const std::string y = Year("WZOR", 2019).string();
    qz::db::TableDef old = WarehouseLayout(files::Lines);
    // Leaves out the layer index alone; the other indexes stay, so the opening has just this one
    // to add.
    std::erase_if(old.indexes, [](const qz::db::IndexDef& x) { return x.name == "WARSTWX"; });
    Table::Create(y, old);
    {
        Table lines;
        lines.Open(y, files::Lines);
        for (int id : {1, 2}) {
            lines.Append();
            lines.SetField("IDNOTY", Value(id));
            lines.SetField("DOWOD", Value("20-03-0000" + std::to_string(id)));
            lines.SetField("LP", Value(1));
            lines.SetField("SYMBTOW", Value("ABC"));
            lines.SetField("ILOSC", Value(2.0));
            lines.SetField("CENA", Value(5.0));
            lines.SetField("DATA", Value("2019-03-05"));
            lines.Post();
        }
    }
    // Opens the table anew on every call, so the answer comes from the file as it is now and not
    // from a definition read earlier.
    auto layerIndexed = [&] {
        Table lines;
        lines.Open(y, files::Lines);
        for (const auto& x : lines.Definition().indexes)
            if (x.name == "WARSTWX") return true;
        return false;
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Table::FilePath(y, files::Lines).c_str(), &other), SQLITE_OK);
    // `BEGIN IMMEDIATE` takes SQLite's write lock at once, without waiting for a first write.
    // Others may still read, which is why the year can open with its lines although its index
    // cannot be added.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenWarehouseYearData(w));
    // Two seconds leave room for a slow machine and still catch an opening that waits for the
    // lock.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(messages.Verify());
    auto& l = AppDataModule().cdsNotyM;
    l.SetMasterSource(nullptr, "");
    l.SetFiltered(false);
    EXPECT_EQ(l.RecordCount(), 2);
    EXPECT_TRUE(l.Locate("DOWOD", {Value("20-03-00002")}));
    // Asked while the other connection still holds its transaction, so it shows the state the
    // opening left behind.
    EXPECT_FALSE(layerIndexed());
    AppDataModule().CloseYearData();
    // Closing the year's data does not go through the save, so the company lock is given up by
    // hand before the year is opened again.
    qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
    // Closing the connection rolls its open transaction back, and the file is free for the next
    // opening.
    sqlite3_close(other);

    ASSERT_TRUE(OpenWarehouseYearData(w));
    EXPECT_TRUE(layerIndexed());
    AppDataModule().CloseYearData();
}

// What the opening brings under the rule (texts stored before it, in the tables
// read whole and the others; number fields without their kinds) cannot be done
// in a file another program is writing: the year opens at once, well inside the
// busy timeout, with that file as it is, and the next opening, the file free,
// does it.
TEST_F(MagYear, AnOpeningUnderAnotherProgramsWriteWaitsForNothingAndTheNextOpeningCatchesUp) {
    Prepare();
    const std::string y = Year("WZOR", 2019).string();
    // Reads through a connection of its own, past the program's table code, and joins the first
    // column of the rows, a null counting as empty text. A statement that fails also gives an
    // empty text, which no `done` below takes for success.
    auto query = [](const std::string& file, const std::string& sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::string out;
        sqlite3_exec(db, sql.c_str(),
                     [](void* o, int, char** v, char**) {
                         *static_cast<std::string*>(o) += v[0] ? v[0] : "";
                         return 0;
                     },
                     &out, nullptr);
        sqlite3_close(db);
        return out;
    };
    auto path = [&](const char* file) { return Table::FilePath(y, file); };
    // A row written before the rule, its text holding a control character.
    auto textFromBefore = [&](const char* file, const std::vector<std::pair<const char*, Value>>& row) {
        // Must live until the post: it is what lets the text into the table with its control
        // character.
        qz::test::DataFromBefore before;
        Table t;
        t.Open(y, file);
        t.Append();
        for (const auto& [f, v] : row) t.SetField(f, v);
        t.Post();
    };
    // In each case `lay` puts the file into its older state and `done` tells whether an opening
    // has brought it up to date. The loop expects `done` to be false after `lay`, still false
    // after an opening under the other program's hold, and true after the next one.
    const struct {
        const char* what;
        const char* file;
        std::function<void()> lay;
        std::function<bool()> done;
    } cases[] = {
        {"lines made before number fields had kinds", files::Lines,
         [&] { qz::test::DeclareFieldsWithoutKinds(path(files::Lines)); },
         [&] {
             // Counts the columns called `kind` in the table's own field list: "0" before the
             // opening has added it, "1" after.
             return query(path(files::Lines), "SELECT COUNT(*) FROM pragma_table_info('_qz_fields') WHERE name = 'kind'") ==
                    "1";
         }},
        {"lines holding a text from before the rule", files::Lines,
         [&] {
             // The control character becomes one space, "Stary\x01opis" giving "Stary opis". A hex
             // escape takes in every hex digit that follows, and it ends here because `o` is not
             // one; a text going on with a digit or a letter from a to f would need splitting.
             textFromBefore(files::Lines, {{"IDNOTY", Value(7)},
                                           {"DOWOD", Value("20-03-00007")},
                                           {"DATA", Value("2019-03-05")},
                                           {"OPIS", Value("Stary\x01opis")}});
         },
         [&] { return query(path(files::Lines), "SELECT OPIS FROM Notym WHERE IDNOTY = 7") == "Stary opis"; }},
        {"headers holding a text from before the rule", files::Headers,
         [&] {
             textFromBefore(files::Headers, {{"NRLP", Value(7)},
                                             {"DOWOD", Value("20-03-00007")},
                                             {"DATAD", Value("2019-03-05")},
                                             {"TEKST", Value("Stary\x01opis")}});
         },
         [&] { return query(path(files::Headers), "SELECT TEKST FROM Magnag WHERE NRLP = 7") == "Stary opis"; }},
        {"journals, not read whole, holding a text from before the rule", files::Journals,
         [&] { textFromBefore(files::Journals, {{"Numer", Value(7)}, {"Nazwadz", Value("Stary\x01opis")}}); },
         [&] { return query(path(files::Journals), "SELECT Nazwadz FROM Dziennik WHERE Numer = 7") == "Stary opis"; }},
    };
    RecordingWindow w;
    // The cases share one year and build on each other: the second works on the lines that the
    // first has already brought up to date.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.lay();
        // Proves that the older state is really there, so that the last check of the round means
        // something.
        ASSERT_FALSE(k.done());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path(k.file).c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            // The messages of the first opening are verified and gone before those of the second
            // are set up. Neither opening says anything: work put off is not reported to the user.
            qz::test::ScriptedMessages messages;
            const auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(OpenWarehouseYearData(w));
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
            EXPECT_TRUE(messages.Verify());
        }
        AppDataModule().CloseYearData();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
        sqlite3_close(other);  // the other program's write ends, rolled back
        EXPECT_FALSE(k.done()) << "nothing is written under the other program's hold";

        qz::test::ScriptedMessages messages;
        ASSERT_TRUE(OpenWarehouseYearData(w));
        EXPECT_TRUE(messages.Verify());
        AppDataModule().CloseYearData();
        qz::core::CompanyLock::Release(qz::core::CompanyLock::HeldPath());
        EXPECT_TRUE(k.done());
    }
}

// Texts stored before the store rule (the documents' descriptions, the goods'
// names, the contractors' names, read whole into the working datasets, and the
// journals' names, which are not) are brought under the rule as the year opens,
// so the save writes every copy, and tables and copies hold them blanked as the
// rule blanks them; legitimate texts stay as they were.
TEST_F(MagYear, TextsStoredBeforeTheRuleAreBlankedAsTheYearOpensAndEveryCopyIsWritten) {
    Prepare();
    const std::string y = Year("WZOR", 2019).string();
    const auto texts = qz::test::TextsFromBefore();
    // A place without a copy is a table that is not read whole, so just its stored rows are
    // compared.
    const struct {
        const char* file;
        const char* key;
        const char* field;
        const char* copy;
    } places[] = {{files::Headers, "DOWOD", "TEKST", "cdsKPRnagT.xml"},
                  {files::Goods, "SYMBOL", "NAZWA", "cdsKontaM.xml"},
                  {files::Contractors, "SYMBOLKL", "NAZWASKR", "cdsKlienciT.xml"},
                  {files::Journals, "Numer", "Nazwadz", nullptr}};
    // Gives the key of text `i` as it reads back from the table. For the first text that is
    // "20-03-10001-ZKP" for a header, "K01" for goods and contractors, and "1" for a journal,
    // whose key is a number and so has no leading zero.
    auto key = [](const char* file, std::size_t i) {
        const std::string nn = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        if (std::string(file) == files::Journals) return std::to_string(i + 1);
        return std::string(file) == files::Headers ? "20-03-100" + nn + "-ZKP" : "K" + nn;
    };
    {
        // Covers the filling of all four tables and ends before the year opens, so the opening and
        // the save work under the rule.
        qz::test::DataFromBefore before;
        for (const auto& p : places) {
            Table t;
            t.Open(y, p.file);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                t.Append();
                // The journal's key is stored as a number, while the other tables take the text
                // from `key`.
                if (std::string(p.file) == files::Journals) t.SetField(p.key, Value(int(i + 1)));
                else t.SetField(p.key, Value(key(p.file, i)));
                if (std::string(p.file) == files::Headers) {
                    t.SetField("NRLP", Value(int(1000 + i)));
                    t.SetField("DATAD", Value("2019-03-05"));
                }
                if (std::string(p.file) == files::Goods) t.SetField("GRTOWUSL", Value("1"));
                t.SetField(p.field, Value(texts[i].stored));
                t.Post();
            }
        }
    }
    RecordingWindow w;
    qz::test::ScriptedMessages messages;
    ASSERT_TRUE(OpenWarehouseYearData(w));
    // The blanked texts reach the copies through this save, so it comes before tables and copies
    // are compared.
    SaveWarehouseYearData();
    EXPECT_TRUE(messages.Verify());
    for (const auto& p : places) {
        SCOPED_TRACE(p.file);
        std::map<std::string, std::string> stored, copied;
        Table t;
        t.Open(y, p.file);
        for (t.First(); !t.IsEmpty() && !t.Eof(); t.Next())
            stored[t.FieldByName(p.key).AsString()] = t.FieldByName(p.field).AsString();
        // Looks up the keys entered above, so rows the prepared year already had do not disturb
        // the comparison.
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(stored[key(p.file, i)], texts[i].oneLine) << texts[i].name;
        if (!p.copy) continue;
        ASSERT_TRUE(fs::exists(fs::path(y) / p.copy)) << p.copy;
        // Loads the copy from its file into a dataset of its own, so what is compared is what the
        // save wrote and not what is still in memory.
        qz::data::ClientDataSet copy;
        copy.LoadFromFile((fs::path(y) / p.copy).string());
        for (copy.First(); !copy.Eof(); copy.Next())
            copied[copy.FieldByName(p.key).AsString()] = copy.FieldByName(p.field).AsString();
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(copied[key(p.file, i)], texts[i].oneLine) << texts[i].name;
    }
    // Goes beyond the three copies compared above: every XML file in the year's folder is
    // searched, under both spellings of the extension the save uses.
    for (const auto& e : fs::directory_iterator(y)) {
        if (e.path().extension() != ".xml" && e.path().extension() != ".XML") continue;
        // Opened as binary so that the bytes are judged as they stand in the file.
        std::ifstream in(e.path(), std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), {});
        EXPECT_FALSE(qz::os::HoldsControlCharacters(xml, true)) << e.path();  // the declaration ends a line
    }
}
