// A save of 2018 stopped half-way by a kill (a document's save, a contractor
// import), then 2019 opened for the first time, on each road that opens a year:
// the new year is made from 2018 as its last whole save left it (no account,
// balance or contractor of the stopped save, no contractor without its postal
// code), the stopped save put back once and said once; 2018, opened after, is
// as it was before the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DataModule.h"
#include "core/MainWindow.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "shared/TableRebuild.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"
#include "support/StoppedSave.h"

namespace fs = std::filesystem;
using qz::db::Table;
using qz::ui::MessageKind;
namespace files = qz::core::files;

namespace {

enum class Stopped { DocumentSave, ContractorImport };
enum class Opened { NextStart, CompanyChange, FirstStart };

struct Road {
    const char* name;
    Stopped stopped;
    Opened opened;
};
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

// What a year holds of what a new year carries, and of the stopped save.
struct YearRows {
    std::map<std::string, std::string> accounts;     // SYMBOL -> "STANWN/STANMA"
    std::map<std::string, std::string> contractors;  // SYMBOLKL -> KOD
    std::vector<std::string> postcodes, documents;
};

YearRows Read(const std::string& folder) {
    YearRows y;
    auto each = [&](const char* file, const std::function<void(Table&)>& row) {
        Table t;
        t.Open(folder, file);
        for (t.First(); !t.Eof(); t.Next()) row(t);
    };
    each(files::Accounts, [&](Table& t) {
        y.accounts[t.FieldByName("SYMBOL").AsString()] =
            t.FieldByName("STANWN").AsString() + "/" + t.FieldByName("STANMA").AsString();
    });
    each(files::Contractors,
         [&](Table& t) { y.contractors[t.FieldByName("SYMBOLKL").AsString()] = t.FieldByName("KOD").AsString(); });
    each(files::Postcodes, [&](Table& t) { y.postcodes.push_back(t.FieldByName("KOD").AsString()); });
    each(files::Register, [&](Table& t) { y.documents.push_back(t.FieldByName("DOWOD").AsString()); });
    return y;
}

// A posted document with a new account and a new contractor, and a debit on an
// account of the chart: stopped after the register, the entries and the chart
// took it, before the contractors.
void StopDocumentSave() {
    auto& dm = qz::core::AppDataModule();
    auto& c = qz::core::Ctx();
    qz::test::StopSaveAt(3, [&] {
        auto& reg = dm.cdsNotyRejT;
        reg.SetFiltered(false);
        reg.Append();
        reg.FieldByName("NRLP").SetAsInteger(c.NextDocumentLp + 1);
        reg.FieldByName("DOWOD").SetAsString("80-03-00001-NOR");
        reg.FieldByName("DATAD").SetAsString("2018-03-10");
        reg.FieldByName("NRLPDATA").SetAsInteger(c.DocumentCount + 1);
        reg.FieldByName("DSYMBOLKL").SetAsString("NOWY-");
        reg.FieldByName("KSIEGN").SetAsInteger(1);
        reg.Post();
        auto& chart = dm.cdsKontaT;
        chart.First();
        const std::string debit = chart.FieldByName("SYMBOL").AsString();
        chart.Edit();
        chart.FieldByName("STANWN").SetAsFloat(chart.FieldByName("STANWN").AsFloat() + 123.45);
        chart.Post();
        chart.Append();
        chart.FieldByName("SYMBOL").SetAsString("201-NOWY");
        chart.FieldByName("NAZWA").SetAsString("NOWY");
        chart.FieldByName("STANWN").SetAsFloat(0);
        chart.FieldByName("STANMA").SetAsFloat(123.45);
        chart.Post();
        auto& entries = dm.cdsNotyT;
        entries.Append();
        entries.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId + 1);
        entries.FieldByName("DOWOD").SetAsString("80-03-00001-NOR");
        entries.FieldByName("DATA").SetAsString("2018-03-10");
        entries.FieldByName("LP").SetAsInteger(1);
        entries.FieldByName("KONTO1").SetAsString(debit);
        entries.FieldByName("KONTO2").SetAsString("201-NOWY");
        entries.FieldByName("KWOTA").SetAsFloat(123.45);
        entries.Post();
        auto& contractors = dm.cdsKlienciT;
        contractors.Append();
        contractors.FieldByName("SYMBOLKL").SetAsString("NOWY-");
        contractors.FieldByName("NIP").SetAsString("NOWY-");
        contractors.FieldByName("KOD").SetAsString("34-500");
        contractors.Post();
        qz::core::ApplyUnitAndReport({&reg, &entries, &chart, &contractors});
    });
}

class NewYearAfterStop : public qz::test::MainWindowRoad, public ::testing::WithParamInterface<Road> {
protected:
    std::string Folder(int year) const { return qz::os::JoinPath(qz::core::Ctx().CompanyDataPath, std::to_string(year)); }

    // The program closed (no archive copy) and started again with a fresh context.
    void Close() {
        messages.AnswerNo(MessageKind::InformationYesNo);
        window->close();
        window.reset();
        qz::core::ResetContext();
    }
    // `year` opened the road's way; the stopped save is said once on the way.
    void Open(int year) {
        switch (GetParam().opened) {
        case Opened::NextStart:
            Close();
            qz::test::ExpectNextStart(dialogs, year);
            messages.ExpectContaining(MessageKind::WarningOk, qz::shared::InterruptedSaveUndoneText());
            window = std::make_unique<qz::core::TfrmMain>();
            break;
        case Opened::FirstStart:
            // A start without the start file is a first one, on the starter company.
            Close();
            fs::remove(fs::path(folder.Str()) / "RQ" / "-PARAM-" / "Start_firmyQZ.XML");
            qz::test::ExpectFirstStartPeriod(messages, dialogs, year, false);
            messages.ExpectContaining(MessageKind::WarningOk, qz::shared::InterruptedSaveUndoneText());
            qz::test::ExpectStarterNotice(messages);
            window = std::make_unique<qz::core::TfrmMain>();
            break;
        case Opened::CompanyChange:
            qz::test::ExpectPicker(dialogs);
            qz::test::ExpectPeriod(dialogs, year);
            messages.ExpectContaining(MessageKind::WarningOk, qz::shared::InterruptedSaveUndoneText());
            window->Command("NavBarZmienFirme")->trigger();
            break;
        }
        ASSERT_TRUE(messages.Verify());
        ASSERT_EQ(qz::core::Ctx().CurrentYear, year);
        ASSERT_FALSE(qz::core::Ctx().DataEngineFailed);
    }

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<qz::core::TfrmMain> window;
};

TEST_P(NewYearAfterStop, TheNewYearIsMadeFromThePreviousYearsLastWholeSave) {
    qz::test::ExpectFirstStartPeriod(messages, dialogs, 2018, true);
    messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
    qz::test::ExpectStarterNotice(messages);
    window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    ASSERT_EQ(qz::core::Ctx().CurrentYear, 2018);
    const std::string y2018 = Folder(2018), y2019 = Folder(2019);
    ASSERT_FALSE(fs::exists(y2019));
    const YearRows whole = Read(y2018);

    if (GetParam().stopped == Stopped::DocumentSave) StopDocumentSave();
    else qz::test::StopContractorImport(qz::core::AppDataModule().cdsKlienciT, y2018, files::Contractors);
    ASSERT_TRUE(qz::db::WriteUnit::Pending(y2018));
    const YearRows stopped = Read(y2018);
    ASSERT_TRUE(stopped.accounts != whole.accounts || stopped.contractors != whole.contractors)
        << "the stop left a part of the save in the tables";

    Open(2019);
    const YearRows made = Read(y2019);
    EXPECT_EQ(made.accounts, whole.accounts) << "the chart and its balances as 2018's last whole save left them";
    EXPECT_EQ(made.contractors, whole.contractors);
    qz::test::ExpectEachHasItsPostcode(made.contractors, made.postcodes);
    EXPECT_FALSE(qz::db::WriteUnit::Pending(y2018));

    // 2018 opened again: as its last whole save left it, and nothing is said of it.
    qz::test::ExpectPicker(dialogs);
    qz::test::ExpectPeriod(dialogs, 2018);
    window->Command("NavBarZmienFirme")->trigger();
    ASSERT_EQ(qz::core::Ctx().CurrentYear, 2018);
    const YearRows again = Read(y2018);
    EXPECT_EQ(again.accounts, whole.accounts);
    EXPECT_EQ(again.contractors, whole.contractors);
    EXPECT_EQ(again.documents, whole.documents);
    Close();
}

INSTANTIATE_TEST_SUITE_P(Roads, NewYearAfterStop,
                         ::testing::Values(Road{"DocumentSaveThenNextStart", Stopped::DocumentSave, Opened::NextStart},
                                           Road{"ContractorImportThenCompanyChange", Stopped::ContractorImport,
                                                Opened::CompanyChange},
                                           Road{"DocumentSaveThenFirstStart", Stopped::DocumentSave,
                                                Opened::FirstStart}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
