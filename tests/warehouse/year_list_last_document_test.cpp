// The warehouse's year list (Lataks_m.db, Ostdow/Ostdata), the latest document
// by date and, of several on one date, the first entered.
//
// After a program that stopped without closing: three documents entered on one
// date, then one with a later running number on an earlier date, and the program
// killed before the year's close wrote its pair. The next start (a plain one, or
// one that puts back a save the kill stopped half-way) and its close name the
// first document entered on the latest date, as the documents' own raises of the
// pair do; the running number and the journal number stay the highest in use,
// and a pair a close wrote is kept.
//
// After a stored document's booking day moved later in the document form: that
// document takes the place, and the close says so.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>

#include "MagFixture.h"
#include "core/Numbering.h"
#include "platform/db/WriteUnit.h"
#include "shared/TableRebuild.h"
#include "support/PeriodDialog.h"
#include "support/ScriptedUi.h"
#include "support/StoppedSave.h"
#include "support/YearListPair.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/TODowMag.h"
#include "warehouse/TOUzytkM.h"
#include "warehouse/WarehouseYear.h"

namespace fs = std::filesystem;
using namespace qz::warehouse;
using qz::ui::MessageKind;

namespace {

struct Document {
    std::string dowod;
    std::string date;
};

// One document stored as a document's save stores its header and its line.
void StoreDocument(const Document& d) {
    auto& dm = AppDataModule();
    auto& c = qz::warehouse::Mag();
    auto& h = dm.cdsKPRnagT;
    h.SetFiltered(false);
    h.Append();
    h.FieldByName("NRLP").SetAsInteger(++c.NextDocumentLp);
    h.FieldByName("DOWOD").SetAsString(d.dowod);
    h.FieldByName("DATAD").SetAsString(d.date);
    h.FieldByName("NRLPDATA").SetAsInteger(++c.DocumentCount);
    h.FieldByName("KSIEGN").SetAsInteger(0);
    h.FieldByName("TRANSR").SetAsInteger(0);
    h.Post();
    auto& l = dm.cdsNotyM;
    l.Append();
    l.FieldByName("IDNOTY").SetAsInteger(++c.LastEntryId);
    l.FieldByName("DOWOD").SetAsString(d.dowod);
    l.FieldByName("LP").SetAsInteger(1);
    l.FieldByName("DATA").SetAsString(d.date);
    l.Post();
    ASSERT_EQ(StoreUnit({&h, &l}), StoreOutcome::Stored);
    qz::core::RaiseLastDocument(c.LastDocumentNumber, c.LastDocumentDate, d.dowod, d.date);
}

class MagYearListRoad : public qz::test::MagFixture {
protected:
    fs::path Common() const { return Mag() / "WZOR" / "WSPOLNY"; }
    fs::path YearFolder() const { return Year("WZOR", 2019); }

    qz::test::YearListPair Stored() const {
        return qz::test::ReadYearListPair(Common().string(), "Lataks_m.db", 2019);
    }
    void Store(const qz::test::YearListPair& p) const {
        qz::test::WriteYearListPair(Common().string(), "Lataks_m.db", 2019, p);
    }
    void Fresh() {
        ResetMag();
        ResetAppDataModule();
        UseWarehouseMessageBuffer();
    }
    // The program ends without its close: nothing saved, no "CLOSE", the lock
    // given up as the system gives up a killed program's.
    void Kill() {
        const std::string lock = WarehouseLockPath(qz::warehouse::Mag().CompanyDataPath);
        window.reset();
        AppDataModule().CloseYearData();
        qz::core::CompanyLock::Release(lock);
        Fresh();
    }
    void Close() {
        window->close();
        window.reset();
        Fresh();
    }
    void Start(bool stoppedSaveSaid) {
        dialogs.ExpectForm("qz::warehouse::TOUzytkM", [](QDialog& dlg) {
            auto& f = dynamic_cast<TOUzytkM&>(dlg);
            f.show();
            f.cxButton1->click();
            return f.result();
        });
        qz::test::ExpectPeriodYear(messages, dialogs, "qz::shared::TORokM", 2019, false);
        if (stoppedSaveSaid) messages.ExpectContaining(MessageKind::WarningOk, qz::shared::InterruptedSaveUndoneText());
        window = std::make_unique<TfrmMain>();
        ASSERT_FALSE(window->TerminationRequested());
        ASSERT_TRUE(messages.Verify());
        ASSERT_EQ(qz::warehouse::Mag().CurrentYear, 2019);
    }

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

class MagYearListLastDocument : public MagYearListRoad, public ::testing::WithParamInterface<bool> {
protected:
    bool SaveStopped() const { return GetParam(); }
};

TEST_P(MagYearListLastDocument, AStartAfterAKillNamesTheFirstDocumentEnteredOnTheLatestDate) {
    ASSERT_EQ(qz::core::BuildYear, 2019);
    qz::test::ExpectPeriodYear(messages, dialogs, "qz::shared::TORokM", 2019, false);
    messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
    window = std::make_unique<TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    ASSERT_EQ(qz::warehouse::Mag().CurrentYear, 2019);
    // The first close leaves the opening balance as the year's last document.
    Close();
    Start(false);

    const int lp = qz::warehouse::Mag().NextDocumentLp, journal = qz::warehouse::Mag().DocumentCount;
    for (const Document& d : {Document{"20-01-00001-ZKP", "2019-01-17"}, Document{"20-01-00002-ZKP", "2019-01-17"},
                              Document{"10-01-00003-SPI", "2019-01-17"}, Document{"20-01-00004-ZKP", "2019-01-10"}})
        ASSERT_NO_FATAL_FAILURE(StoreDocument(d));
    ASSERT_EQ(qz::warehouse::Mag().LastDocumentNumber, "20-01-00001-ZKP") << "as the documents raised it";
    if (SaveStopped()) {
        // A fifth document, of a later date, stopped between its two tables.
        qz::test::StopSaveAt(1, [] { StoreDocument({"20-01-00005-ZKP", "2019-01-31"}); });
        ASSERT_TRUE(qz::db::WriteUnit::Pending(YearFolder().string()));
    }
    Kill();

    Start(SaveStopped());
    const auto& c = qz::warehouse::Mag();
    EXPECT_EQ(c.LastDocumentNumber, "20-01-00001-ZKP");
    EXPECT_EQ(c.LastDocumentDate, "2019-01-17");
    EXPECT_EQ(c.NextDocumentLp, lp + 4) << "the highest running number";
    EXPECT_EQ(c.DocumentCount, journal + 4) << "the highest journal number";
    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{"20-01-00001-ZKP", "2019-01-17"}));

    // A pair a close wrote stays, also of the same date as the one the start takes.
    Store({"10-01-00003-SPI", "2019-01-17"});
    Start(false);
    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{"10-01-00003-SPI", "2019-01-17"}));
}

INSTANTIATE_TEST_SUITE_P(Starts, MagYearListLastDocument, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AfterAStoppedSave" : "Plain"; });

// A receipt stored before the year's last document, its booking day moved past it
// in the document form opened from the list: it takes the place once the form
// saved it, and the close writes it into the year list.
TEST_F(MagYearListRoad, ADayMovedLaterInTheDocumentFormNamesTheDocumentAsTheYearsLast) {
    SetDocumentFormHook(ShowDocumentForm);
    struct ClearedHook {
        ~ClearedHook() { SetDocumentFormHook({}); }
    } cleared;
    qz::test::ExpectPeriodYear(messages, dialogs, "qz::shared::TORokM", 2019, false);
    messages.Expect(MessageKind::WarningOk, "Pierwsze uruchomienie.");
    window = std::make_unique<TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    auto& c = qz::warehouse::Mag();
    ASSERT_EQ(c.CurrentYear, 2019);
    const std::string month = "2019-" + c.CurrentMonthText + "-";
    const std::string moved = "20-" + c.CurrentMonthText + "-00001-ZKP",
                      last = "20-" + c.CurrentMonthText + "-00002-ZKP";
    for (const Document& d : {Document{moved, month + "10"}, Document{last, month + "17"}})
        ASSERT_NO_FATAL_FAILURE(StoreDocument(d));
    ShowCurrentMonthDocuments();
    ASSERT_EQ(c.LastDocumentDate, month + "17");

    ASSERT_TRUE(AppDataModule().cdsKPRnagT.Locate("DOWOD", {qz::db::Value(moved)}));
    dialogs.ExpectForm("qz::warehouse::TODowMag", [&](QDialog& d) {
        auto& form = dynamic_cast<TODowMag&>(d);
        form.cxMaskEdit1->setText("24");
        // Its one line holds no goods: saved unbooked.
        messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
        form.ZapisDowClick();
        return d.result();
    });
    window->Command("RibBtnPopraw")->trigger();
    ASSERT_TRUE(dialogs.Verify());
    EXPECT_EQ(c.LastDocumentNumber, moved);
    EXPECT_EQ(c.LastDocumentDate, month + "24");

    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{moved, month + "24"}));
}

}  // namespace
