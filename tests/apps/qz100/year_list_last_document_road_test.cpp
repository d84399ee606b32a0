// The year list's last document (Lataksqz.db, Ostdow/Ostdata), the latest
// document by date and, of several on one date, the first entered.
//
// After a program that stopped without closing: three documents entered on one
// date, then one with a later running number on an earlier date, and the program
// killed before the year's close wrote its pair. The next start (a plain one, or
// one that puts back a save the kill stopped half-way) and its close name the
// first document entered on the latest date, as the documents' own raises of the
// pair do; the running number and the journal number stay the highest in use,
// and a pair a close wrote is kept.
//
// After the VAT invoice CSV import: its latest document takes the place, a
// document typed afterwards on the same date does not, and the close says so.
// A document whose date is edited to a later day takes the place once its form
// closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/Numbering.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "imports/TImport1020HO.h"
#include "imports/VatInvoiceCsv.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "shared/TableRebuild.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/ScriptedUi.h"
#include "support/StoppedSave.h"
#include "support/YearListPair.h"

namespace fs = std::filesystem;
using qz::ui::MessageKind;

namespace {

struct Document {
    std::string dowod;
    std::string date;
};

// One document stored as a document's save stores its register row and its entry.
void StoreDocument(const Document& d) {
    auto& dm = qz::core::AppDataModule();
    auto& c = qz::core::Ctx();
    auto& reg = dm.cdsNotyRejT;
    reg.SetFiltered(false);
    reg.Append();
    reg.FieldByName("NRLP").SetAsInteger(++c.NextDocumentLp);
    reg.FieldByName("DOWOD").SetAsString(d.dowod);
    reg.FieldByName("DATAD").SetAsString(d.date);
    reg.FieldByName("NRLPDATA").SetAsInteger(++c.DocumentCount);
    reg.FieldByName("KSIEGN").SetAsInteger(0);
    reg.Post();
    auto& entries = dm.cdsNotyT;
    entries.Append();
    entries.FieldByName("IDNOTY").SetAsInteger(++c.LastEntryId);
    entries.FieldByName("DOWOD").SetAsString(d.dowod);
    entries.FieldByName("DATA").SetAsString(d.date);
    entries.FieldByName("LP").SetAsInteger(1);
    entries.FieldByName("KWOTA").SetAsFloat(10);
    entries.Post();
    ASSERT_TRUE(qz::core::ApplyUnitAndReport({&reg, &entries}));
    qz::core::RaiseLastDocument(c, d.dowod, d.date);
}

class YearListRoad : public qz::test::MainWindowRoad {
protected:
    fs::path Common() const { return fs::path(folder.Str()) / "RQ" / "WZOR" / "WSPOLNY"; }

    qz::test::YearListPair Stored() const {
        return qz::test::ReadYearListPair(Common().string(), "Lataksqz.db", 2019);
    }
    void Store(const qz::test::YearListPair& p) const {
        qz::test::WriteYearListPair(Common().string(), "Lataksqz.db", 2019, p);
    }

    // The program ends without its close: nothing saved, no "CLOSE", the lock
    // given up as the system gives up a killed program's.
    void Kill() {
        const std::string lock = qz::core::LockFilePath(qz::core::Ctx().CompanyDataPath);
        window.reset();
        qz::core::CompanyLock::Release(lock);
        qz::core::ResetContext();
    }
    void Close() {
        messages.AnswerNo(MessageKind::InformationYesNo);
        window->close();
        window.reset();
        qz::core::ResetContext();
    }
    void Start(bool stoppedSaveSaid) {
        qz::test::ExpectNextStart(dialogs, 2019);
        if (stoppedSaveSaid) messages.ExpectContaining(MessageKind::WarningOk, qz::shared::InterruptedSaveUndoneText());
        window = std::make_unique<qz::core::TfrmMain>();
        ASSERT_FALSE(window->TerminationRequested());
        ASSERT_TRUE(messages.Verify());
        ASSERT_EQ(qz::core::Ctx().CurrentYear, 2019);
    }

    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    std::unique_ptr<qz::core::TfrmMain> window;
};

class YearListLastDocument : public YearListRoad, public ::testing::WithParamInterface<bool> {
protected:
    bool SaveStopped() const { return GetParam(); }
};

TEST_P(YearListLastDocument, AStartAfterAKillNamesTheFirstDocumentEnteredOnTheLatestDate) {
    qz::test::ExpectFirstStart(messages, dialogs);
    window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    ASSERT_EQ(qz::core::Ctx().CurrentYear, 2019);
    // The first close leaves the opening balance as the year's last document.
    Close();
    Start(false);

    const int lp = qz::core::Ctx().NextDocumentLp, journal = qz::core::Ctx().DocumentCount;
    for (const Document& d : {Document{"20-01-0001-ZAV", "2019-01-17"}, Document{"20-01-0002-ZAV", "2019-01-17"},
                              Document{"20-01-0003-ZAV", "2019-01-17"}, Document{"20-01-0004-ZAV", "2019-01-10"}})
        ASSERT_NO_FATAL_FAILURE(StoreDocument(d));
    ASSERT_EQ(qz::core::Ctx().LastDocumentNumber, "20-01-0001-ZAV") << "as the documents raised it";
    if (SaveStopped()) {
        // A fifth document, of a later date, stopped between its two tables.
        qz::test::StopSaveAt(1, [] { StoreDocument({"20-01-0005-ZAV", "2019-01-31"}); });
        ASSERT_TRUE(qz::db::WriteUnit::Pending((fs::path(qz::core::Ctx().CompanyDataPath) / "2019").string()));
    }
    Kill();

    Start(SaveStopped());
    const auto& c = qz::core::Ctx();
    EXPECT_EQ(c.LastDocumentNumber, "20-01-0001-ZAV");
    EXPECT_EQ(c.LastDocumentDate, "2019-01-17");
    EXPECT_EQ(c.NextDocumentLp, lp + 4) << "the highest running number";
    EXPECT_EQ(c.DocumentCount, journal + 4) << "the highest journal number";
    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{"20-01-0001-ZAV", "2019-01-17"}));

    // A pair a close wrote stays, also of the same date as the one the start takes.
    Store({"20-01-0003-ZAV", "2019-01-17"});
    Start(false);
    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{"20-01-0003-ZAV", "2019-01-17"}));
}

INSTANTIATE_TEST_SUITE_P(Starts, YearListLastDocument, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AfterAStoppedSave" : "Plain"; });

// A ticked invoice of the import's list, of the starter's default contractor.
qz::imports::VatInvoiceRow Invoice(int id, const std::string& date, const std::string& invoice) {
    qz::imports::VatInvoiceRow r;
    r.id = id;
    r.wyb = 1;
    r.symbolKl = "DOMYSLNY";
    r.nazwa1 = "KONTRAHENT DOMYŚLNY";
    r.faktura = invoice;
    r.dataWyst = date;
    r.dataRozlVat = date;
    r.terminPlatn = date;
    r.netto = 100;
    r.vat = 23;
    r.brutto = 123;
    return r;
}

// The register's row of a document: its number and its booking date, found by
// its invoice number.
Document StoredByInvoice(const std::string& invoice) {
    const auto& c = qz::core::Ctx();
    qz::db::Table reg;
    reg.Open((fs::path(c.CompanyDataPath) / c.CurrentYearText).string(), "Rejestrqz.db");
    if (!reg.Locate("DFAKTZ", {qz::db::Value(invoice)})) return {"?", "?"};
    return {reg.FieldByName("DOWOD").AsString(), reg.FieldByName("DATAD").AsString()};
}

// Invoices of the month imported over a last document of an earlier day: the
// first written of the latest date takes the place at once, a purchase typed
// afterwards on that date leaves it, and the close writes it into the year list.
TEST_F(YearListRoad, TheVatCsvImportNamesItsLatestDocumentAsTheYearsLast) {
    qz::test::ExpectFirstStart(messages, dialogs);
    window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    auto& c = qz::core::Ctx();
    ASSERT_EQ(c.CurrentYear, 2019);
    const std::string month = "2019-" + c.CurrentMonthText + "-";
    ASSERT_NO_FATAL_FAILURE(StoreDocument({"40-" + c.CurrentMonthText + "- 0001-INE", month + "05"}));
    ASSERT_EQ(c.LastDocumentDate, month + "05");

    qz::imports::WriteVatInvoices(c.CompanyDataPath, qz::imports::kVatListFile,
                                  {Invoice(1, month + "20", "FV 20"), Invoice(2, month + "28", "FV 28/1"),
                                   Invoice(3, month + "28", "FV 28/2")});
    dialogs.ExpectForm("TImport1020HO", [](QDialog& d) {
        auto& list = dynamic_cast<qz::imports::TImport1020HO&>(d);
        EXPECT_EQ(list.Rows().size(), 3u);
        list.ImportButton()->click();
        return d.result();
    });
    window->findChild<QAction*>("BtnSubMenuImpCSV1")->trigger();
    ASSERT_TRUE(dialogs.Verify());
    const Document imported = StoredByInvoice("FV 28/1");
    ASSERT_EQ(imported.date, month + "28");
    EXPECT_EQ(c.LastDocumentNumber, imported.dowod);
    EXPECT_EQ(c.LastDocumentDate, imported.date);

    // A purchase typed on the same day, left without entries.
    dialogs.ExpectForm("qz::documents::TODowRR2H", [](QDialog& d) {
        d.accept();
        return d.result();
    });
    dialogs.ExpectForm("qz::documents::TODowRRH", [&](QDialog& d) {
        auto& form = dynamic_cast<qz::documents::TODowRRH&>(d);
        form.cxMaskEdit1->setText("28");
        form.cxMaskEdit1Exit();
        form.cxDBDFAKTZ->setText("FZ 28");
        messages.ExpectContaining(MessageKind::WarningOk, "Brak zapisów księgowych.");
        messages.ExpectContaining(MessageKind::WarningOk, "D A N E     N I E P O P R A W N E");
        d.reject();
        return d.result();
    });
    window->Command("Nowy20")->trigger();
    ASSERT_TRUE(messages.Verify());
    EXPECT_EQ(StoredByInvoice("FZ 28").date, month + "28") << "the typed purchase";
    EXPECT_EQ(c.LastDocumentNumber, imported.dowod);
    EXPECT_EQ(c.LastDocumentDate, imported.date);

    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{imported.dowod, imported.date}));
}

// The document form as "&Edytuj" opens it on the register's current row: the
// operator moves the booking date to a later day and the close stores it.
class RedatingForm : public qz::apps::QzLauncher {
public:
    bool OpenDocumentForm(bool) override {
        auto& reg = qz::core::AppDataModule().cdsNotyRejT;
        reg.Edit();
        reg.FieldByName("DATAD").SetAsString(date);
        reg.Post();
        EXPECT_TRUE(qz::core::ApplyUnitAndReport({&reg}));
        return true;
    }
    std::string date;
};

// A stored document whose booking date is edited to a day after the year's last
// document's becomes the last document once its form has closed, and the year
// list says so after the close.
TEST_F(YearListRoad, ADocumentRedatedLaterBecomesTheYearsLastDocument) {
    qz::test::ExpectFirstStart(messages, dialogs);
    window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    Close();
    Start(false);
    for (const Document& d : {Document{"20-01-00001-ZAV", "2019-01-10"}, Document{"20-01-00002-ZAV", "2019-01-17"}})
        ASSERT_NO_FATAL_FAILURE(StoreDocument(d));
    ASSERT_EQ(qz::core::Ctx().LastDocumentNumber, "20-01-00002-ZAV");

    RedatingForm form;
    form.date = "2019-01-25";
    qz::core::SetLauncher(&form);
    window->SelectMonth(1);
    qz::core::DocumentListPanel* list = qz::core::InstallDocumentList(*window);
    auto& reg = qz::core::AppDataModule().cdsNotyRejT;
    ASSERT_TRUE(reg.Locate("DOWOD", {qz::db::Value(std::string("20-01-00001-ZAV"))}));
    list->KeepCursorOnShownRow();
    QAction* edit = window->Command("RibBtnPopraw");
    ASSERT_TRUE(edit->isEnabled());
    edit->trigger();
    qz::core::SetLauncher(&launcher);

    EXPECT_EQ(qz::core::Ctx().LastDocumentNumber, "20-01-00001-ZAV");
    EXPECT_EQ(qz::core::Ctx().LastDocumentDate, "2019-01-25");
    Close();
    EXPECT_EQ(Stored(), (qz::test::YearListPair{"20-01-00001-ZAV", "2019-01-25"}));
}

}  // namespace
