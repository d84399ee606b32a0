// Every road that numbers a new document of the bookkeeping program, after a
// delete that left a gap in the journal and a start: the new document takes the
// journal number after the highest in use, never one a stored document holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "DocumentYear.h"
#include "companies/YearPrep.h"
#include "core/NewDocument.h"
#include "core/Numbering.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/Clones.h"
#include "imports/SuiteImport.h"
#include "imports/VatInvoiceCsv.h"
#include "imports/VatInvoiceImport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "support/Roads.h"

using qz::db::Table;
using qz::db::Value;
namespace files = qz::core::files;

namespace {

// The year: the opening balance, documents 1 and 3 of March (2 deleted without a
// renumbering), a clone and the year's VAT rates; then a start of the program.
struct GapYear : qz::test::DocumentYear {
    // The headers stand under 0, 1 and 3, so the two ways of numbering part here: counting the
    // documents without the opening balance gives 2 + 1 = 3, a number in use, while the highest
    // gives 3 + 1 = 4.
    GapYear() {
        AddDocument(0, "00-00-00000-BO", "2019-01-01");
        AddDocument(1, "20-03-00001-ZAV", "2019-03-05");
        AddDocument(3, "20-03-00003-ZAV", "2019-03-07");
        AddEntries({{1, "20-03-00001-ZAV", "402", "201", 10}, {3, "20-03-00003-ZAV", "402", "201", 30}});
        AddParameters();
        // One clone, whose own number 7 is above any in the journal: a road that went on from it
        // would end past the highest number the test allows.
        Table k;
        k.Open(year, files::CloneRegister);
        k.Append();
        k.SetField("NRLP", Value(7));
        k.SetField("DOWOD", Value("20-01-00007-ZAV"));
        k.SetField("DATAD", Value("2019-01-20"));
        k.SetField("DSTRANSPOZ", Value("000"));
        k.Post();
        // The month is March in both forms, like the stored documents and the dates the roads
        // below give theirs.
        auto& c = qz::core::Ctx();
        c.CompanyNip = "123-456-32-18";
        c.CurrentMonth = 3;
        c.CurrentMonthText = "03";
        c.MonthlyRegisterNumbering = "0";
        c.OperatorCode = "07";
        c.VatDeductionRatio = 100;
        // The start's counters, from the year's tables.
        qz::companies::PrepRun run(c, qz::companies::YearFolders::FromContext(c));
        // Both run once the rows above are posted, since the counters come from the tables; the
        // test then expects DocumentCount to be 3 before its road starts.
        qz::companies::PrepareRegister(run);
        qz::companies::PrepareEntries(run);
    }
    // DOWOD -> NRLPDATA of every header, stored or waiting in the register dataset.
    std::map<std::string, std::int64_t> JournalNumbers() {
        // Keyed by DOWOD, so a header both stored and waiting counts once, with the dataset's
        // number replacing the table's. A road that gave a new document a DOWOD in use would leave
        // the map too small for the size check.
        std::map<std::string, std::int64_t> out;
        Table t;
        t.Open(year, files::Register);
        t.ForEachRow([&](const std::vector<Value>& row) {
            out[row[t.FieldIndex("DOWOD")].AsString()] = row[t.FieldIndex("NRLPDATA")].AsInt();
        });
        auto& reg = qz::core::AppDataModule().cdsNotyRejT;
        if (reg.Active()) {
            // A cursor with the filter off: a filtered walk could pass over headers, and their
            // numbers would go unchecked.
            auto all = reg.CloneCursor();
            all->SetFiltered(false);
            for (all->First(); !all->Eof(); all->Next())
                out[all->FieldByName("DOWOD").AsString()] = all->FieldByName("NRLPDATA").AsInteger();
        }
        return out;
    }
};

TEST(NumbersAfterAGap, EveryRoadTakesTheJournalNumberAfterTheHighest) {
    const std::string fixtures = std::string(QZ_FIXTURES_DIR) + "/imports/";
    const struct {
        const char* road;
        std::function<void(GapYear&)> run;
        // Headers the road must add. The highest number afterwards is 3 + added: 4 for a single
        // document, 6 for the suite import.
        std::size_t added;
    } roads[] = {
        {"a new document from a clone",
         [](GapYear& y) {
             auto& dm = y.Open("20-03-00003-ZAV");
             dm.cdsKlonNotyRejT.First();
             EXPECT_EQ(qz::documents::NewDocumentFromClone(dm, qz::core::Ctx(),
                                                           [] { return qz::documents::CloneConfirmation{true, true}; }),
                       qz::documents::CloneOutcome::Made);
         },
         1},
        {"the suite import",
         [&](GapYear& y) {
             // The import gets a copy in the year's own folders. Without options copy_file fails
             // when the target exists, so the road needs a year that doesn't have the file yet.
             const std::string path = y.rq + "-PARAM-/FIRMA_F_IMP.TXT";
             std::filesystem::copy_file(fixtures + "FIRMA_F_IMP.TXT", path);
             EXPECT_EQ(qz::imports::RunSuiteImport(path, qz::core::Ctx()).added, 3);
         },
         3},
        {"the VAT invoice import",
         [](GapYear& y) {
             qz::imports::VatInvoiceRow r;
             r.id = 1;
             r.wyb = 1;
             r.symbolKl = "KOWAL";
             r.nazwa1 = "KOWALSKI JAN";
             r.faktura = "FV 1/03";
             r.dataWyst = "2019-03-15";
             r.netto = 100;
             r.vat = 23;
             r.brutto = 123;
             // Written before the import, because ReadVatInvoices below takes the list back from
             // the same company folder.
             qz::imports::WriteVatInvoices(y.company, qz::imports::kVatListFile, {r});
             auto& c = qz::core::Ctx();
             c.DocumentGroupCode = 10;
             auto d = qz::imports::VatImportData::Of(y.Open());
             qz::imports::VatImportPorts ports;
             // A warning fails the road with its text, while every question is answered yes.
             ports.warn = [](const std::string&, const std::string& text) { ADD_FAILURE() << text; };
             ports.ask = [](const std::string&, const std::string&) { return true; };
             EXPECT_EQ(qz::imports::ImportVatInvoices(d, c, qz::imports::ReadVatInvoices(y.company), ports).numbers.size(),
                       1u);
         },
         1},
        {"the purchase document linked to a WNT sale",
         [](GapYear& y) {
             auto& dm = y.Open("20-03-00003-ZAV");
             auto& c = qz::core::Ctx();
             c.DocumentGroupCode = qz::core::InternalGroupCode("WNT");
             c.LinkedDocumentNumber = "14-03-00009-TEU";
             c.DocumentDate = "2019-03-20";
             // The road ends with the number given; JournalNumbers finds the new header whether it
             // is stored already or still waits in the dataset.
             EXPECT_TRUE(qz::core::AskNewDocumentNumber(dm, c));
         },
         1},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // A fresh year for each road, so that the documents one road adds don't raise the numbers
        // the next starts from.
        GapYear y;
        EXPECT_EQ(qz::core::Ctx().DocumentCount, 3) << "the highest journal number in use";
        qz::test::SaidMessages said;
        road.run(y);
        const auto numbers = y.JournalNumbers();
        // An ASSERT leaves the whole test, so the roads after a failing one don't run. Past it the
        // map has at least four entries, which makes the rbegin below valid.
        ASSERT_EQ(numbers.size(), 3 + road.added);
        std::set<std::int64_t> taken;
        for (const auto& [dowod, n] : numbers) EXPECT_TRUE(taken.insert(n).second) << dowod << " takes " << n << " again";
        // Catches what uniqueness alone lets through: a road that filled the gap with 2 would
        // repeat nothing, yet the highest would stay 3 instead of 4; one that skipped ahead would
        // end above it.
        EXPECT_EQ(*taken.rbegin(), static_cast<std::int64_t>(3 + road.added));
    }
}

}  // namespace
