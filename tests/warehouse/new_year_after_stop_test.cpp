// A save of the warehouse's 2018 stopped half-way by a kill (a contractor import,
// a receipt's save), then 2019 opened for the first time, on each road that opens
// a year: the new year is made from 2018 as its last whole save left it (no
// contractor of the stopped import and none without its postal code, no goods'
// stock of the stopped receipt), the stopped save put back once and said once;
// 2018, opened after, is as it was before the save.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MagFixture.h"
#include "core/DataModule.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "shared/TableRebuild.h"
#include "support/PeriodDialog.h"
#include "support/ScriptedUi.h"
#include "support/StoppedSave.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/TOUzytkM.h"
#include "warehouse/WarehouseTables.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

enum class Stopped { ContractorImport, ReceiptSave };
enum class Opened { NextStart, ChangeOfWarehouse, FirstStart };

struct Road {
    const char* name;
    Stopped stopped;
    Opened opened;
};
void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

// What a year holds of what a new year carries, and of the stopped save.
struct YearRows {
    std::map<std::string, std::string> contractors;  // SYMBOLKL -> KOD
    std::map<std::string, double> goods;             // SYMBOL -> STANP
    std::vector<std::string> postcodes, documents;
};

YearRows Read(const fs::path& folder) {
    YearRows y;
    auto each = [&](const char* file, const std::function<void(Table&)>& row) {
        Table t;
        t.Open(folder.string(), file);
        for (t.First(); !t.Eof(); t.Next()) row(t);
    };
    each(files::Contractors,
         [&](Table& t) { y.contractors[t.FieldByName("SYMBOLKL").AsString()] = t.FieldByName("KOD").AsString(); });
    each(files::Goods, [&](Table& t) { y.goods[t.FieldByName("SYMBOL").AsString()] = t.FieldByName("STANP").AsDouble(); });
    each(files::Postcodes, [&](Table& t) { y.postcodes.push_back(t.FieldByName("KOD").AsString()); });
    each(files::Headers, [&](Table& t) { y.documents.push_back(t.FieldByName("DOWOD").AsString()); });
    return y;
}

// A booked receipt of five pieces of a goods the catalogue holds without stock:
// stopped once the headers, the lines and the goods took it, before the save
// counted as done. `whole` takes the year as it was before, the goods stored.
void StopReceiptSave(const fs::path& year, YearRows& whole) {
    auto& dm = AppDataModule();
    auto& goods = dm.cdsKontaM;
    goods.Append();
    goods.FieldByName("SYMBOL").SetAsString("TOWAR");
    goods.FieldByName("NAZWA").SetAsString("TOWAR");
    goods.FieldByName("CENA").SetAsFloat(10);
    goods.FieldByName("GRTOWUSL").SetAsString("1");
    goods.FieldByName("VAT").SetAsString("23");
    goods.FieldByName("STANP").SetAsFloat(0);
    goods.FieldByName("STANR").SetAsFloat(0);
    goods.Post();
    ASSERT_EQ(StoreUnit({&goods}), StoreOutcome::Stored);
    whole = Read(year);
    qz::test::StopSaveAt(3, [&] {
        auto& h = dm.cdsKPRnagT;
        h.SetFiltered(false);
        h.Append();
        h.FieldByName("NRLP").SetAsInteger(1);
        h.FieldByName("DOWOD").SetAsString("20-03-00001-ZKP");
        h.FieldByName("DATAD").SetAsString("2018-03-05");
        h.FieldByName("NRLPDATA").SetAsInteger(1);
        h.FieldByName("KSIEGN").SetAsInteger(1);
        h.FieldByName("TRANSR").SetAsInteger(0);
        h.Post();
        auto& l = dm.cdsNotyM;
        l.Append();
        l.FieldByName("IDNOTY").SetAsInteger(1);
        l.FieldByName("DOWOD").SetAsString("20-03-00001-ZKP");
        l.FieldByName("LP").SetAsInteger(1);
        l.FieldByName("SYMBTOW").SetAsString("TOWAR");
        l.FieldByName("ILOSC").SetAsFloat(5);
        l.FieldByName("CENA").SetAsFloat(10);
        l.FieldByName("STVAT").SetAsFloat(23);
        l.FieldByName("DATA").SetAsString("2018-03-05");
        l.Post();
        goods.Locate("SYMBOL", {Value("TOWAR")});
        goods.Edit();
        goods.FieldByName("STANP").SetAsFloat(5);
        goods.Post();
        StoreUnit({&h, &l, &goods});
    });
}

class MagNewYearAfterStop : public qz::test::MagFixture, public ::testing::WithParamInterface<Road> {
protected:
    // The period dialog takes `year`: added to the year list first when `added`.
    void ExpectPeriod(int year, bool added = false) {
        qz::test::ExpectPeriodYear(messages, dialogs, "qz::shared::TORokM", year, added);
    }
    // The preparation of 2019 from 2018: the stopped save said, the goods question
    // answered "only goods with stock".
    void ExpectPreparedFromTheStoppedYear() {
        messages.ExpectContaining(MessageKind::WarningOk, qz::shared::InterruptedSaveUndoneText());
        messages.ExpectContaining(MessageKind::QuestionYesNo, "Czy przenosić towary na nowy rok ?", true);
    }
    void Restart() {
        window->close();
        window.reset();
        ResetMag();
        ResetAppDataModule();
        UseWarehouseMessageBuffer();
    }
    // 2019 opened the road's way.
    void Open2019() {
        switch (GetParam().opened) {
        case Opened::NextStart:
            Restart();
            dialogs.ExpectForm("qz::warehouse::TOUzytkM", [](QDialog& dlg) {
                auto& f = dynamic_cast<TOUzytkM&>(dlg);
                f.show();
                f.cxButton1->click();
                return f.result();
            });
            ExpectPeriod(2019);
            ExpectPreparedFromTheStoppedYear();
            window = std::make_unique<TfrmMain>();
            break;
        case Opened::FirstStart:
            // A start without the start file is a first one, on the starter warehouse.
            Restart();
            fs::remove(Mag() / "-PARAM-" / "Start_varoror.XML");
            ExpectPeriod(2019);
            ExpectPreparedFromTheStoppedYear();
            messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
            window = std::make_unique<TfrmMain>();
            break;
        case Opened::ChangeOfWarehouse:
            ExpectPeriod(2019);
            ExpectPreparedFromTheStoppedYear();
            window->Command("WybrZmianauytkownika1")->trigger();
            break;
        }
        ASSERT_TRUE(messages.Verify());
        ASSERT_EQ(qz::warehouse::Mag().CurrentYear, 2019);
        ASSERT_FALSE(qz::warehouse::Mag().DataEngineFailed);
    }

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

TEST_P(MagNewYearAfterStop, TheNewYearIsMadeFromThePreviousYearsLastWholeSave) {
    ExpectPeriod(2018, true);
    messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
    window = std::make_unique<TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    ASSERT_EQ(qz::warehouse::Mag().CurrentYear, 2018);
    const fs::path y2018 = Year("WZOR", 2018), y2019 = Year("WZOR", 2019);
    ASSERT_FALSE(fs::exists(y2019));

    YearRows whole;  // 2018 as its last whole save left it
    if (GetParam().stopped == Stopped::ContractorImport) {
        whole = Read(y2018);
        qz::test::StopContractorImport(AppDataModule().cdsKlienciT, y2018.string(), files::Contractors);
    } else {
        StopReceiptSave(y2018, whole);
    }
    ASSERT_TRUE(qz::db::WriteUnit::Pending(y2018.string()));
    const YearRows stopped = Read(y2018);
    ASSERT_TRUE(stopped.contractors != whole.contractors || stopped.goods != whole.goods)
        << "the stop left a part of the save in the tables";

    Open2019();
    const YearRows made = Read(y2019);
    EXPECT_EQ(made.contractors, whole.contractors);
    qz::test::ExpectEachHasItsPostcode(made.contractors, made.postcodes);
    EXPECT_TRUE(made.goods.empty()) << "only goods with stock are carried, and 2018's last whole save left none";
    EXPECT_FALSE(qz::db::WriteUnit::Pending(y2018.string()));

    // 2018 opened again: as its last whole save left it, and nothing is said of it.
    ExpectPeriod(2018);
    window->Command("WybrZmianauytkownika1")->trigger();
    ASSERT_EQ(qz::warehouse::Mag().CurrentYear, 2018);
    const YearRows again = Read(y2018);
    EXPECT_EQ(again.contractors, whole.contractors);
    EXPECT_EQ(again.goods, whole.goods);
    EXPECT_EQ(again.documents, whole.documents);
    window->close();
}

INSTANTIATE_TEST_SUITE_P(Roads, MagNewYearAfterStop,
                         ::testing::Values(Road{"ContractorImportThenNextStart", Stopped::ContractorImport,
                                                Opened::NextStart},
                                           Road{"ReceiptSaveThenChangeOfWarehouse", Stopped::ReceiptSave,
                                                Opened::ChangeOfWarehouse},
                                           Road{"ContractorImportThenFirstStart", Stopped::ContractorImport,
                                                Opened::FirstStart}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
