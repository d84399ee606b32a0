// The introduction page of the balance-sheet windows and "Utwórz *.XML": the
// page built from the introduction record, its keys and groups, the checks of
// the creation in their order, the written file, the overwrite question and a
// folder that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QToolButton>

#include "StatementYear.h"
#include "core/HandOff.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Paths.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/UiTestSupport.h"
#include "statements/AnnexIncomeRecords.h"
#include "statements/BalanceFrame.h"
#include "statements/BalanceTables.h"
#include "statements/IncomeTables.h"
#include "statements/EReportSchema.h"
#include "statements/IntroductionPage.h"
#include "statements/IntroductionRecords.h"
#include "statements/TOBilans.h"
#include "support/HostileInput.h"
#include "support/ScriptedUi.h"
#include "support/TypedTexts.h"

using namespace qz::statements;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

namespace fs = std::filesystem;

// Every memo an annex's creation requires, with the register numbers that pass.
FieldValues Complete(Annex annex) {
    // The limited-existence flag is 0, so the date checks stay out of the way unless a test sets
    // it to 1.
    FieldValues v = {{"KRS", Value("0000123456")}, {"CzasOgranicz", Value(0)}};
    if (annex == Annex::Other) v.emplace_back("PKD", Value("6920Z"));
    // Each memo's text is derived from its field name, so a test can tell which field a text came
    // from: ZasadyRach holds "Opis ZasadyRach".
    for (const RequiredMemo& m : RequiredMemos(annex)) v.emplace_back(m.field, Value(std::string("Opis ") + m.field));
    return v;
}

// A test normally goes through the same steps: Record and WriteHandOff prepare the tables and the
// context's data, the window is made, the expected messages are scripted and then the click is
// sent. The order matters, since a window reads its record when it is made and a message is
// answered from the script as it appears.
class IntroductionPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The form units outlive a window, as the file name read back through FormUnit shows, so a
        // name left by an earlier test has to be cleared.
        ResetFormUnits();
        y.InstallTemplates();
        // The context is shared by the whole program. Some tests change its date order, separator
        // or company symbol, and setting them here gives the next test the usual values back.
        auto& c = qz::core::Ctx();
        c.ParamFolderPath = y.rq + "-PARAM-";
        // Both the hand-off record and the eSprawozdania folder with the written files lie below
        // this folder.
        fs::create_directories(c.ParamFolderPath);
        c.PrintDate = "2020-01-10";
        c.DateOrderIsYmd = true;
        c.DateSeparator = "-";
        c.CurrentCompanySymbol = "FIRMA";
        WriteHandOff("0", "5261040828");
    }
    // Writes the whole hand-off record anew with a fixed company and the period 2019-01-01 to
    // 2019-12-31. Only the two values the checks depend on vary: Rodzplat, "1" for a natural
    // person and "0" for any other, and the NIP.
    void WriteHandOff(const std::string& rodzplat, const std::string& nip) {
        auto& c = qz::core::Ctx();
        qz::core::WriteHandOffRecord(qz::core::HandOffPath(c.ParamFolderPath), qz::core::HandOffLayout::Main,
                                     [&](qz::data::ClientDataSet& ds) {
                                         auto set = [&](const char* f, const Value& v) { ds.FieldByName(f).SetValue(v); };
                                         set("ROK", 2019);
                                         set("DATAOD", "2019-01-01");
                                         set("DATADO", "2019-12-31");
                                         set("NAZWAU", "Zakład Usług Księgowych sp. z o.o.");
                                         set("ADRESU", "ul. Długa 1, 80-001 Gdańsk");
                                         set("SYMBOLU", "FIRMA");
                                         set("NipBezPar", nip);
                                         set("SciezkaN", y.company);
                                         set("SystemPar", " QZ100 19.11 ");
                                         set("WOJEWU", "POMORSKIE");
                                         set("POWIATU", "Gdańsk");
                                         set("Gmina", "Gdańsk");
                                         set("Miejsc", "Gdańsk");
                                         set("Ulica", "Długa");
                                         set("Nrdom", "1");
                                         set("KODP", "80-001");
                                         set("POCZTAU", "Gdańsk");
                                         set("Rodzplat", rodzplat);
                                     });
    }
    // The annex's introduction record as the test wants it before the window opens.
    void Record(Annex annex, const FieldValues& changes) {
        // The table has to exist before its first record can be written, so a failed preparation
        // ends the helper here.
        ASSERT_TRUE(Usable(PrepareIntroductionTable(annex, y.Folders())));
        FieldValues v = Complete(annex);
        for (const auto& [f, value] : changes) {
            // A change replaces the default of the same field and is appended when there is none,
            // which keeps one entry for a field. For annex 1, {PKD, "00000"} takes the place of
            // "6920Z" instead of standing beside it.
            auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.first == f; });
            if (it != v.end()) it->second = value;
            else v.emplace_back(f, value);
        }
        WriteFirstRecord(y.year, Names(annex).introTable, v);
        // The records the income statement hands over.
        for (int variant : {0, 1}) ASSERT_TRUE(Usable(EnsureAnnexIncomeRecord(EReportStatement(annex, variant), y.year)));
    }
    // Reads the table itself and not the window's controls, so an expectation on it proves that a
    // value has really been saved.
    std::map<std::string, Value> Stored(Annex annex) { return ReadFirstRecord(y.year, Names(annex).introTable); }
    // Builds the path with the fixed symbol and period of the fixture, so one annex has the same
    // file in every row and test that leaves those alone.
    std::string FileOf(Annex annex) {
        return qz::os::JoinPath(qz::core::Ctx().ParamFolderPath,
                                "eSprawozdania/" + EReportFileNameOf(annex, "FIRMA", "2019-01-01", "2019-12-31"));
    }
    // Gives the name of the focused control, or "" when nothing has the focus. Tests that use it
    // show the window with ShowActive first, because Qt reports a focus widget for an active
    // window.
    static std::string Focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : "";
    }
    // isVisibleTo asks whether the body would show if the page did, so this also works for a
    // window that was not shown or has another tab in front. A section that does not exist counts
    // as closed.
    static bool Expanded(TOBilansForm& form, const char* section) {
        auto* body = form.findChild<QWidget*>(QString(section) + "Body");
        return body && body->isVisibleTo(form.IntroductionPage());
    }

    qz::test::StatementYear y;
    qz::test::ScriptedMessages messages;
};

// ---- The checks of the creation, in their order --------------------------------------------

TEST_F(IntroductionPage, CreationStopsAtTheFirstFailedCheck) {
    const std::string completion = "Utworzono plik";
    struct Case {
        const char* what;
        Annex annex;
        const char* rodzplat;
        const char* nip;
        FieldValues record;
        std::string caption;  // the one message shown ("Utworzono plik": the file was written)
        std::string focus;    // the object focused after it ("" when not checked)
        const char* section = nullptr;  // a group that must be open
    };
    // Both memos are blank at once, so the row using them can show that the creation stops at the
    // first and leaves the notes group shut.
    const FieldValues noMemos = {{"ZasadyRach", Value("")}, {"DodInfo", Value("")}};
    // Some rows break two rules at once to fix the order of the checks. PKD 00000 together with
    // the NIP 123 must stop at the PKD. In annex 4 both numbers are bad in two rows: Rodzplat 1
    // must complain of the NIP and 0 of the KRS.
    const std::vector<Case> cases = {
        {"PKD 00000 before a bad NIP", Annex::Other, "0", "123", {{"PKD", Value("00000")}}, CreationErrorCaption, "cxPKD"},
        {"empty PKD", Annex::Other, "0", "5261040828", {{"PKD", Value("")}}, CreationErrorCaption, "cxPKD"},
        {"NIP of 9", Annex::Other, "0", "526104082", {}, NipErrorCaption, "cxZakonczBtn"},
        {"NIP of 11", Annex::Other, "0", "52610408281", {}, NipErrorCaption, "cxZakonczBtn"},
        {"NIP of zeros", Annex::Other, "0", "0000000000", {}, NipErrorCaption, "cxZakonczBtn"},
        {"empty NIP", Annex::Other, "0", "", {}, NipErrorCaption, "cxZakonczBtn"},
        {"annex 4 natural person: NIP, not KRS", Annex::Micro, "1", "123", {{"KRS", Value("0000000000")}},
         NipErrorCaption, "cxZakonczBtn"},
        {"annex 4 other person: KRS, not NIP", Annex::Micro, "0", "123", {{"KRS", Value("0000000000")}},
         CreationErrorCaption, "cxKRS"},
        {"annex 5 KRS", Annex::Small, "1", "", {{"KRS", Value("0000000000")}}, CreationErrorCaption, "cxKRS"},
        {"annex 6 KRS", Annex::NonProfit, "1", "", {{"KRS", Value("")}}, CreationErrorCaption, "cxKRS"},
        {"annex 4: two empty memos open the first", Annex::Micro, "0", "5261040828", noMemos, MemoRequiredCaption,
         "cxDBMemoZasadyRach", "LayP_4"},
        {"annex 1 requires its notes", Annex::Other, "0", "5261040828", {{"DodInfo", Value("")}}, MemoRequiredCaption,
         "cxDBMemoDodInfo", "Lay_DodInfo"},
        {"annex 1 merger method", Annex::Other, "0", "5261040828", {{"MetRozlPolacz", Value("")}},
         MemoRequiredCaption, "cxDBMemoMetRozlPolacz", "LayP_6"},
        {"annex 6 whitespace-only memos pass", Annex::NonProfit, "1", "5261040828",
         {{"ZasadyRachunk", Value(" ")}, {"MetodaWycen", Value("\n")}, {"SposSporzSpraw", Value("  \n ")},
          {"POolitRach", Value("\t")}, {"DodInfo", Value(" ")}},
         completion, "cxMemo1"},
        {"ticked P_3 with an empty date", Annex::Small, "1", "5261040828",
         {{"CzasOgranicz", Value(1)}, {"DataOdOgr", Value("")}, {"DataDoOgr", Value("2019-06-30")}},
         DateErrorCaption, "cxDataOd", "LayP_2"},
        {"ticked P_3 with an impossible date", Annex::Small, "1", "5261040828",
         {{"CzasOgranicz", Value(1)}, {"DataOdOgr", Value("2019-01-01")}, {"DataDoOgr", Value("2019-02-30")}},
         DateErrorCaption, "cxDataDo", "LayP_2"},
        {"a KRS of 5 digits passes the first check but not the schema's", Annex::Micro, "0", "5261040828", {{"KRS", Value("12345")}},
         PreWriteCaption, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The hand-off and the record must be in place before the window is made further down.
        WriteHandOff(k.rodzplat, k.nip);
        // The table is dropped so that a row starts from a new one; otherwise values that an
        // earlier row gave the same annex could remain in fields this row does not set.
        Table::Delete(y.year, Names(k.annex).introTable);
        Record(k.annex, k.record);
        auto form = MakeBalanceForm(k.annex, nullptr);
        // The hand-off holds ten characters of the NIP; a longer one is set as the window would keep it.
        qz::core::Ctx().NipDigits = k.nip;
        // Without an active window the focus checks below would find no focused control.
        qz::test::ShowActive(*form);
        if (k.caption == completion)
            messages.Expect(MessageKind::InformationOk, CompletionCaption(k.annex, true));
        else
            messages.Expect(MessageKind::WarningOk, k.caption);
        form->UtworzBtnClick();
        // Fails when the scripted message did not come, for example because the creation stopped
        // at no check at all.
        EXPECT_TRUE(messages.Verify());
        if (!k.focus.empty()) {
            EXPECT_EQ(Focused(), k.focus);
        }
        if (k.section) {
            EXPECT_TRUE(Expanded(*form, k.section));
        }
        // A refused creation must leave no file behind, whichever check refused it.
        if (k.caption != completion) {
            EXPECT_FALSE(fs::exists(FileOf(k.annex)));
            // When another group was opened for the failed check, the notes group has to stay
            // closed. The row whose own target is Lay_DodInfo is left out, as it expects the
            // opposite.
            if (k.section && std::string(k.section) != "Lay_DodInfo") {
                EXPECT_FALSE(Expanded(*form, "Lay_DodInfo"));
            }
        }
        form->done(QDialog::Accepted);
        // The next row for the same annex would use the same file name and meet the overwrite
        // question if this file stayed. fs::remove accepts a file that is not there, which is the
        // case after a refusal.
        fs::remove(FileOf(k.annex));
    }
}

// The limited period equals the reporting period to the day, 2019-01-01 to 2019-12-31, and that is
// what raises the question.
TEST_F(IntroductionPage, LimitedExistenceOverThePeriodAsksFirst) {
    Record(Annex::NonProfit, {{"CzasOgranicz", Value(1)}, {"DataOdOgr", Value("2019-01-01")},
                              {"DataDoOgr", Value("2019-12-31")}});
    WriteHandOff("1", "5261040828");
    TOBilansOPZal6 form;
    qz::test::ShowActive(form);
    // Yes means the user wants to correct the entry: the creation stops, opens the group, puts the
    // focus on the tick box and writes nothing.
    messages.Expect(MessageKind::WarningYesNo, LimitedExistenceCaption, {}, true);
    form.UtworzBtnClick();
    EXPECT_EQ(Focused(), "cxCheckBox1");
    EXPECT_TRUE(Expanded(form, "LayP_2"));
    EXPECT_FALSE(fs::exists(FileOf(Annex::NonProfit)));
    // No accepts the dates as they stand, so the same click now runs through to the file.
    messages.Expect(MessageKind::WarningYesNo, LimitedExistenceCaption, {}, false);
    messages.Expect(MessageKind::InformationOk, "Utworzono plik dla podmiotów - Organizacje Pozarządowe");
    form.UtworzBtnClick();
    EXPECT_TRUE(fs::exists(FileOf(Annex::NonProfit)));
    // Other dates ask nothing.
    form.findChild<QLineEdit*>("cxDataOd")->setText("2019-03-01");
    // With the start moved to 2019-03-01 the limited-existence question is gone. The overwrite
    // question comes instead, because the file of the previous click exists.
    messages.Expect(MessageKind::WarningYesNo, OverwriteCaption, {}, true);
    messages.Expect(MessageKind::InformationOk);
    form.UtworzBtnClick();
    // The window is still open here, so the creation itself must have saved the edited date before
    // finishing.
    EXPECT_EQ(Stored(Annex::NonProfit).at("DataOdOgr").AsString(), "2019-03-01");
    EXPECT_TRUE(messages.Verify());
}

// ---- The written file ---------------------------------------------------------------------

TEST_F(IntroductionPage, WritesTheFileShowsItAndAsksBeforeOverwriting) {
    Record(Annex::Micro, {});
    TOBilansMikroZal4 form;
    qz::test::ShowActive(form);
    // The ending "Osoba Niefizyczna" follows from Rodzplat "0", which SetUp writes.
    messages.Expect(MessageKind::InformationOk, "Utworzono plik dla podmiotów MIKRO - Zał.4 -Osoba Niefizyczna");
    form.UtworzBtnClick();
    ASSERT_TRUE(messages.Verify());
    const std::string file = FileOf(Annex::Micro);
    // The name is made of the annex prefix, the company symbol and the two dates without their
    // hyphens: 2019-01-01 becomes 20190101.
    EXPECT_EQ(fs::path(file).filename().string(), "MIKRO_Z4_FIRMA_20190101_20191231.xml");
    EXPECT_EQ(FormUnit(Annex::Micro).EReportFileName, "MIKRO_Z4_FIRMA_20190101_20191231.xml");
    auto* label = form.findChild<QLabel*>("cxLabelNazwaPliku");
    EXPECT_TRUE(label->isVisibleTo(form.IntroductionPage()));
    EXPECT_EQ(label->text().toStdString(), "Nazwa pliku :  MIKRO_Z4_FIRMA_20190101_20191231.xml");
    const std::string written = qz::test::ereport::ReadFile(file);
    // Validation runs where the schemas are available; elsewhere the remaining checks of the test
    // still hold. An empty result means that no error was found.
    if (qz::test::ereport::HaveSchemas()) {
        EXPECT_EQ(qz::test::ereport::Validate(Annex::Micro, written), "");
    }
    // The preview shows the file, its Polish letters decoded, on the fourth tab; typing changes nothing.
    EXPECT_EQ(form.PageControl1->currentIndex(), 3);
    EXPECT_TRUE(form.cxMemo1->toPlainText().contains(QString::fromUtf8("Zakład Usług Księgowych")));
    const QString shown = form.cxMemo1->toPlainText();
    // The keys are sent with the focus in the preview, as otherwise an unchanged text would prove
    // nothing about its being read-only.
    form.cxMemo1->setFocus();
    qz::test::Type("abc");
    qz::test::Press(Qt::Key_Backspace);
    qz::test::Press(Qt::Key_Delete);
    EXPECT_EQ(form.cxMemo1->toPlainText(), shown);

    // Declining the overwrite keeps the older file byte for byte.
    { std::ofstream(file, std::ios::binary) << "older file\r\n"; }
    messages.Expect(MessageKind::WarningYesNo, OverwriteCaption, {}, false);
    form.UtworzBtnClick();
    EXPECT_EQ(qz::test::ereport::ReadFile(file), "older file\r\n");
    // A declined overwrite goes back to the first tab and does not stay on the preview.
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    messages.Expect(MessageKind::WarningYesNo, OverwriteCaption, {}, true);
    messages.Expect(MessageKind::InformationOk);
    form.UtworzBtnClick();
    // Two creations from the same record must give the same bytes, so anything that varies between
    // runs would break this comparison.
    EXPECT_EQ(qz::test::ereport::ReadFile(file), written);
    EXPECT_TRUE(messages.Verify());
}

// A plain file named eSprawozdania blocks the folder: no directory can be made under that name and
// no file opened below it. This works whatever rights the test's user has.
TEST_F(IntroductionPage, FolderThatCannotBeWrittenGivesAnErrorAndNoCompletion) {
    Record(Annex::Small, {});
    WriteHandOff("1", "5261040828");
    // A file where the folder should be.
    { std::ofstream(qz::os::JoinPath(qz::core::Ctx().ParamFolderPath, "eSprawozdania")) << "x"; }
    TOBilansMaleZ5 form;
    messages.Expect(MessageKind::WarningOk, WriteErrorCaption);
    form.UtworzBtnClick();
    EXPECT_TRUE(messages.Verify());
    // The preview is filled from a file that was written, so after a failed write it has to stay
    // empty.
    EXPECT_TRUE(form.cxMemo1->toPlainText().isEmpty());
}

TEST_F(IntroductionPage, SymbolThatCannotNameAFileIsRefused) {
    EXPECT_TRUE(IsFileNameSymbol("WZOR_1-a"));
    // An empty symbol, path separators, a blank and a colon are refused. Because the symbol
    // becomes part of a file name, "../X" would otherwise lead out of the target folder.
    for (const char* bad : {"", "../X", "A B", "A/B", "A\\B", "A:B"}) EXPECT_FALSE(IsFileNameSymbol(bad)) << bad;
    EXPECT_EQ(EReportFileNameOf(Annex::Micro, "WZOR", "2018-01-01", "2018-12-31"), "MIKRO_Z4_WZOR_20180101_20181231.xml");
    Record(Annex::Small, {});
    WriteHandOff("1", "5261040828");
    // Set after the hand-off and before the window is made; the record itself is complete, so the
    // symbol is the one thing left to refuse.
    qz::core::Ctx().CurrentCompanySymbol = "../up";
    TOBilansMaleZ5 form;
    messages.Expect(MessageKind::WarningOk, CreationErrorCaption);
    form.UtworzBtnClick();
    EXPECT_TRUE(messages.Verify());
    // The refusal comes before the name is stored in the form unit, which SetUp had cleared.
    EXPECT_TRUE(FormUnit(Annex::Small).EReportFileName.empty());
}

// ---- The page ------------------------------------------------------------------------------

TEST_F(IntroductionPage, FirstOpeningOfAnnex1ShowsTheDefaults) {
    // No record is prepared here: making the window creates the table from the installed template
    // and fills in the defaults.
    TOBilansInneZal1 form;
    const auto rec = Stored(Annex::Other);
    // 00000 is at the same time the value the annex 1 creation refuses, so an untouched page
    // cannot be written before a real PKD is entered.
    EXPECT_EQ(rec.at("PKD").AsString(), "00000");
    EXPECT_EQ(rec.at("KRS").AsString(), "0000000000");
    // The section captions sum up the answers given inside, which lets the defaults be read while
    // the sections are closed.
    auto caption = [&](const char* name) { return form.findChild<QAbstractButton*>(name)->text().toStdString(); };
    EXPECT_NE(caption("LayRZiS").find("wariant PORÓWNAWCZY"), std::string::npos);
    EXPECT_NE(caption("LayP_2").find("BRAK ograniczenia"), std::string::npos);
    EXPECT_NE(caption("LayP_4").find("TAK- zawiera dane łączne"), std::string::npos);
    EXPECT_NE(caption("LayP_5").find("P_5A TAK (BĘDZIE kontynuowana)    P_5B TAK (BRAK zagrożenia"), std::string::npos);
    EXPECT_NE(caption("LayP_6").find("NIE (przed połączeniem spółek)"), std::string::npos);
    // The date edits offer the hand-off's period although no limit is set, so ticking the box
    // starts from these dates.
    EXPECT_EQ(form.findChild<QLineEdit*>("cxDataOd")->text().toStdString(), "2019-01-01");
    EXPECT_EQ(form.findChild<QLineEdit*>("cxDataDo")->text().toStdString(), "2019-12-31");
    EXPECT_EQ(form.findChild<QLineEdit*>("cxPKD")->text().toStdString(), "00000");
    EXPECT_EQ(form.findChild<QLineEdit*>("cxNIP")->text().toStdString(), "5261040828");
    EXPECT_NE(form.findChild<QWidget*>("cxDBMemoDodInfo"), nullptr);
    // Annex 1 has no income-tax section on this page, and findChild gives null for it.
    EXPECT_EQ(form.findChild<QWidget*>("LayPodDoch"), nullptr);
    // Only the identification is open.
    for (const char* s : {"LayRZiS", "LayP_2", "LayP_4", "LayP_5", "LayP_6", "LayP_7", "Lay_DodInfo"})
        EXPECT_FALSE(Expanded(form, s)) << s;
    EXPECT_TRUE(Expanded(form, "LayP_1"));
}

TEST_F(IntroductionPage, CarryWithYesCopiesTheDescriptionsOnly) {
    const fs::path last = y.LastYear();
    FieldValues old = Complete(Annex::Micro);
    // Complete has already put CzasOgranicz 0 in the list, so this is a second entry for the
    // field. The ticked box checked below relies on the later one being the one that counts.
    old.emplace_back("CzasOgranicz", Value(1));
    old.emplace_back("DataOdOgr", Value("2018-01-01"));
    old.emplace_back("P_ID_2", Value(12.5));
    old.emplace_back("RZiS_v", Value(1));
    ASSERT_NO_THROW({
        CreateTableWithRows(last.string(), IntroductionLayout(Annex::Micro), [](Table&) {});
        WriteFirstRecord(last.string(), Names(Annex::Micro).introTable, old);
    });
    // The question is asked while the window is being made, so its answer must be scripted before
    // the next line.
    messages.Expect(MessageKind::WarningYesNo, IntroductionCarryCaption, {}, true);
    TOBilansMikroZal4 form;
    EXPECT_TRUE(messages.Verify());
    const auto rec = Stored(Annex::Micro);
    EXPECT_EQ(rec.at("ZasadyRach").AsString(), "Opis ZasadyRach");
    // The tax amount and the limit's dates belong to last year and are left behind, while the memo
    // text comes over.
    EXPECT_TRUE(rec.at("P_ID_2").IsNull());
    EXPECT_TRUE(rec.at("DataOdOgr").AsString().empty());
    EXPECT_TRUE(form.findChild<QCheckBox*>("cxCheckBox1")->isChecked());
    // The date edit keeps its separators even when it is empty, so they are removed before the
    // text is tested for emptiness.
    EXPECT_TRUE(form.findChild<QLineEdit*>("cxDataOd")->text().remove('-').trimmed().isEmpty());
    EXPECT_EQ(form.findChild<QPlainTextEdit*>("cxDBMemoZasadyRach")->toPlainText().toStdString(), "Opis ZasadyRach");
    EXPECT_EQ(form.findChild<QRadioButton*>("cxDBRadioGroup3_1")->isChecked(), true);
}

TEST_F(IntroductionPage, ThreatAnswerShowsAndFocusesItsDescription) {
    Record(Annex::Small, {});
    TOBilansMaleZ5 form;
    qz::test::ShowActive(form);
    // The section is opened first. While it is closed the description would be hidden in any case,
    // and the next check could not fail.
    form.findChild<QAbstractButton*>("LayP_5")->click();
    auto* item = form.findChild<QWidget*>("LaycxDBMemoOpisZagrKontDzial");
    EXPECT_FALSE(item->isVisibleTo(&form));
    form.findChild<QRadioButton*>("cxDBRadioGroup2_1")->click();
    EXPECT_TRUE(item->isVisibleTo(&form));
    EXPECT_EQ(Focused(), "cxDBMemoOpisZagrKontDzial");
    // The answer is in the table right after the click, without the window being closed.
    EXPECT_EQ(Stored(Annex::Small).at("ZagrKontDzial").AsInt(), 1);
    EXPECT_NE(form.findChild<QAbstractButton*>("LayP_5")->text().toStdString().find("P_5B NIE (ZAGROŻENIE"),
              std::string::npos);
    // The keys reach the memo because the click on the threat answer has just moved the focus
    // there.
    qz::test::Type(QString::fromUtf8("Spór sądowy"));
    form.findChild<QRadioButton*>("cxDBRadioGroup2_0")->click();
    EXPECT_FALSE(item->isVisibleTo(&form));
    // Going back to "no threat" hides the description but does not erase it, so the typed text
    // must still be stored.
    EXPECT_EQ(Stored(Annex::Small).at("OpisZagrKontDzial").AsString(), "Spór sądowy");
}

// The income-tax edits show their amounts as every amount on screen ("1 234,50"),
// edit them without the blanks ("1234,50") and take back either.
TEST_F(IntroductionPage, IncomeTaxAmountsAreShownGroupedAndStored) {
    Record(Annex::Micro, {{"P_ID_2", Value(-98765.4)}});
    TOBilansMikroZal4 form;
    qz::test::ShowActive(form);
    auto* item2 = form.findChild<QLineEdit*>("cxP_ID_2");
    // An amount is grouped and given two decimals as soon as the window opens: -98765.4 shows as
    // "-98 765,40".
    EXPECT_EQ(item2->text().toStdString(), "-98 765,40");
    form.findChild<QAbstractButton*>("LayPodDoch")->click();
    EXPECT_EQ(Focused(), "cxP_ID_1A");
    auto* first = form.findChild<QLineEdit*>("cxP_ID_1A");
    first->setText("1234567,5");
    // Moving the focus does two things at once: the edit that is left formats its text, 1234567,5
    // becoming "1 234 567,50", and the one entered drops its blanks.
    item2->setFocus();
    EXPECT_EQ(first->text().toStdString(), "1 234 567,50");
    EXPECT_EQ(item2->text().toStdString(), "-98765,40");
    auto* item3 = form.findChild<QLineEdit*>("cxP_ID_3");
    for (const char* typed : {"1 234,50", "1234,50"}) {
        SCOPED_TRACE(typed);
        item3->setFocus();
        qz::test::Type(QString::fromUtf8(typed));
        // While the edit has the focus the text stays exactly as typed; the grouping waits until
        // it is left.
        EXPECT_EQ(item3->text().toStdString(), typed);
        item2->setFocus();
        EXPECT_EQ(item3->text().toStdString(), "1 234,50");
        item3->setFocus();
        EXPECT_EQ(item3->text().toStdString(), "1234,50") << "entered, without its blanks";
        // Emptying the edit gives the second spelling a blank start, and after the last pass it
        // leaves P_ID_3 empty for the null check at the end.
        item3->selectAll();
        qz::test::Press(Qt::Key_Delete);
    }
    // Leaving the emptied edit must store no amount, not zero, as IsNull below requires.
    item2->setFocus();
    form.done(QDialog::Accepted);
    EXPECT_DOUBLE_EQ(Stored(Annex::Micro).at("P_ID_1A").AsDouble(), 1234567.5);
    EXPECT_DOUBLE_EQ(Stored(Annex::Micro).at("P_ID_2").AsDouble(), -98765.4);
    EXPECT_TRUE(Stored(Annex::Micro).at("P_ID_3").IsNull()) << "emptied again";
}

// Pasted into an introduction memo, a character outside the table rule becomes a
// blank before it is stored; the memo's line breaks and legitimate text stay.
TEST_F(IntroductionPage, PastedControlCharactersNeverReachAMemo) {
    qz::ui::KeyboardRules::Install(qz::test::EnsureApplication());
    Record(Annex::Small, {});
    TOBilansMaleZ5 form;
    qz::test::ShowActive(form);
    auto* memo = form.findChild<QPlainTextEdit*>("cxDBMemoZastUproszczen");
    ASSERT_NE(memo, nullptr);
    // Both strings grow side by side: one is what goes on the clipboard, the other what the table
    // has to hold afterwards.
    std::string pasted = "Zasady", expected = "Zasady";
    for (const auto& h : qz::test::HostileCharacters()) {
        // Line breaks are legitimate in a memo and stay, so they do not belong among the
        // characters turned into blanks.
        if (h.utf8 == "\n" || h.utf8 == "\r") continue;
        // The x after each character keeps the resulting blanks apart, so a character dropped or
        // replaced by two blanks would show. One of several bytes in UTF-8 still counts as one
        // blank.
        pasted += h.utf8 + "x";
        expected += " x";
    }
    for (const std::string& text : qz::test::LegitimateTexts()) {
        // The texts are pasted with CR LF between them and expected with LF alone, since the memo
        // keeps its line breaks in that form.
        pasted += "\r\n" + text;
        expected += "\n" + text;
    }
    // A control in a closed section cannot take the focus, so the group is opened before the memo
    // is entered.
    form.findChild<QAbstractButton*>("LayP_4")->click();
    memo->setFocus();
    QApplication::clipboard()->setText(QString::fromStdString(pasted));
    // Selecting everything makes the paste replace the memo's text, so the stored value can be
    // compared as a whole.
    memo->selectAll();
    memo->paste();
    auto* other = form.findChild<QLineEdit*>("cxKRS");
    ASSERT_NE(other, nullptr);
    other->setFocus();  // leaving the memo stores it
    // The memo is called cxDBMemoZastUproszczen but its field ZasadyUproszczen, so the one name
    // cannot be derived from the other.
    EXPECT_EQ(Stored(Annex::Small).at("ZasadyUproszczen").AsString(), expected);
}

// An income-tax amount is read as every typed amount is: a text that is no amount,
// or an amount no table holds to the grosz, is said when its edit is left, kept
// there with the keyboard, and said again when the window is to close, which
// waits; the stored amount stays until one it can hold is typed.
TEST_F(IntroductionPage, IncomeTaxTextsThatAreNoAmountsAreRefusedAtTheEdit) {
    struct Refused {
        std::string typed, said;
    };
    std::vector<Refused> refused;
    for (const qz::test::TypedText& t : qz::test::TypedTexts())
        if (!t.number) refused.push_back({t.text, std::string("Błędna kwota: ") + t.text});
    const std::string beyond = "Kwota w polu P_ID_3 : 10 000 000 000 000,00 jest zbyt duża.";
    refused.push_back({"10 000 000 000 000", beyond});
    // Half a grosz above the largest amount: rounded to the grosz it becomes 10 000 000 000
    // 000,00, so it is refused with the same text as the line before.
    refused.push_back({"9999999999999,995", beyond});
    refused.push_back({"1000000000000000000", "Kwota w polu P_ID_3 : 1 000 000 000 000 000 000,00 jest zbyt duża."});
    // The starting 250 is what every refused text must leave in the table.
    Record(Annex::Small, {{"P_ID_3", Value(250.0)}});
    {
        TOBilansMaleZ5 form;
        qz::test::ShowActive(form);
        form.findChild<QAbstractButton*>("LayPodDoch")->click();
        auto* item3 = form.findChild<QLineEdit*>("cxP_ID_3");
        auto* item4 = form.findChild<QLineEdit*>("cxP_ID_4");
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.typed);
            item3->setFocus();
            item3->setText(QString::fromStdString(r.typed));
            // The message appears during the focus change itself, so it is scripted before the
            // focus moves.
            messages.ExpectContaining(MessageKind::WarningOk, r.said);
            item4->setFocus();
            EXPECT_TRUE(messages.Verify());
            // Pending events are run before the focus is read, so that a return of the focus
            // queued during the change has taken effect.
            QApplication::processEvents();
            EXPECT_EQ(Focused(), "cxP_ID_3");
            EXPECT_EQ(item3->text().toStdString(), r.typed);
            messages.ExpectContaining(MessageKind::WarningOk, r.said);
            // Closing checks the same text once more and has to be refused: the window stays
            // visible with the text in place, and the loop goes on in the same window.
            form.done(QDialog::Accepted);
            EXPECT_TRUE(messages.Verify());
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(item3->text().toStdString(), r.typed);
            EXPECT_DOUBLE_EQ(Stored(Annex::Small).at("P_ID_3").AsDouble(), 250.0);
        }
        item3->setText("9999999999999,99");  // the largest amount held to the grosz
        item4->setFocus();
        EXPECT_EQ(item3->text().toStdString(), "9 999 999 999 999,99");
        // With an amount that can be held in the edit, the same call closes the window, so the
        // refusals leave no lasting block.
        form.done(QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
    }
    // Compared exactly. Neighbouring doubles of this size lie about 0.002 apart, so
    // 9999999999999.99 still keeps its grosz.
    EXPECT_EQ(Stored(Annex::Small).at("P_ID_3").AsDouble(), 9999999999999.99);
}

// A balance sheet whose assets and liabilities differ is written after a
// warning that names both totals.
TEST_F(IntroductionPage, UnbalancedSheetIsWrittenAfterAWarning) {
    Record(Annex::Micro, {});
    TOBilansMikroZal4 form;
    qz::test::ShowActive(form);
    // The balance is written after the window has been opened, so the creation has to read it at
    // the click and not rely on anything loaded earlier.
    WriteBalanceRecord(y.year, Annex::Micro, BalanceRecord::YearEnd, {{"AA", 278753.50}, {"PA", 158521.69}});
    messages.ExpectContaining(MessageKind::WarningOk, "Koniec roku :\r   aktywa razem  278 753,50\r   pasywa razem  158 521,69");
    messages.Expect(MessageKind::InformationOk, "Utworzono plik dla podmiotów MIKRO - Zał.4 -Osoba Niefizyczna");
    form.UtworzBtnClick();
    EXPECT_TRUE(messages.Verify());
    const std::string written = qz::test::ereport::ReadFile(FileOf(Annex::Micro));
    // The file takes a decimal point, no grouping and no trailing zero, 278753.5, where the
    // warning shows the same total as 278 753,50.
    EXPECT_NE(written.find("<ns8:KwotaA>278753.5</ns8:KwotaA>"), std::string::npos);
    if (qz::test::ereport::HaveSchemas()) {
        EXPECT_EQ(qz::test::ereport::Validate(Annex::Micro, written), "");
    }
}

TEST_F(IntroductionPage, DatesFollowTheSystemOrderAndAreStoredYearFirst) {
    // Both date orders go through the same steps and must end in the same stored texts: 2019-02-01
    // and 01.02.2019 are one day.
    for (bool ymd : {true, false}) {
        SCOPED_TRACE(ymd);
        auto& c = qz::core::Ctx();
        c.DateOrderIsYmd = ymd;
        c.DateSeparator = ymd ? "-" : ".";
        // Without this the second pass would find the dates saved by the first and not start from
        // the period's own.
        Table::Delete(y.year, Names(Annex::Small).introTable);
        Record(Annex::Small, {});
        TOBilansMaleZ5 form;
        qz::test::ShowActive(form);
        auto* from = form.findChild<QLineEdit*>("cxDataOd");
        auto* to = form.findChild<QLineEdit*>("cxDataDo");
        EXPECT_EQ(to->text().toStdString(), ymd ? "2019-12-31" : "31.12.2019");
        form.findChild<QAbstractButton*>("LayP_2")->click();
        // The date edits appear with the tick, so it has to come before they are used.
        form.findChild<QCheckBox*>("cxCheckBox1")->click();
        EXPECT_TRUE(to->isVisibleTo(&form));
        from->setText(ymd ? "2019-02-01" : "01.02.2019");
        to->setText(ymd ? "2019-11-30" : "30.11.2019");
        // Delete in "Data Do" puts the period's end back.
        to->setFocus();
        // Delete does not empty this edit: 30 November goes back to 31 December, the end of the
        // period from the hand-off.
        qz::test::Press(Qt::Key_Delete);
        EXPECT_EQ(to->text().toStdString(), ymd ? "2019-12-31" : "31.12.2019");
        // Enter in "Data Od" moves to "Data Do"; with Alt it does nothing.
        from->setFocus();
        qz::test::Press(Qt::Key_Return, {}, Qt::AltModifier);
        EXPECT_EQ(Focused(), "cxDataOd");
        qz::test::Press(Qt::Key_Return);
        EXPECT_EQ(Focused(), "cxDataDo");
        // Closing the window saves the dates, so the record is read after it.
        form.done(QDialog::Accepted);
        const auto rec = Stored(Annex::Small);
        EXPECT_EQ(rec.at("CzasOgranicz").AsInt(), 1);
        EXPECT_EQ(rec.at("DataOdOgr").AsString(), "2019-02-01");
        EXPECT_EQ(rec.at("DataDoOgr").AsString(), "2019-12-31");
    }
    // The last pass has left the day-first order in the context, yet the caption gives the stored
    // dates year first.
    TOBilansMaleZ5 again;
    EXPECT_NE(again.findChild<QAbstractButton*>("LayP_2")->text().toStdString().find("ograniczony od 2019-02-01 do 2019-12-31"),
              std::string::npos);
}

// The date edits' calendar: it opens on the edit's date, takes the edit's
// yellow while it is open, and gives back the focus and the yellow with the
// date chosen; "Dziś" and "Wyczyść" fill or empty the edit.
TEST_F(IntroductionPage, CalendarOfTheDateEditsPicksADate) {
    qz::ui::KeyboardRules::Install(*qApp);
    Record(Annex::Small, {{"CzasOgranicz", Value(1)}, {"DataOdOgr", Value("2019-02-01")},
                          {"DataDoOgr", Value("2019-06-30")}});
    TOBilansMaleZ5 form;
    qz::test::ShowActive(form);
    form.findChild<QAbstractButton*>("LayP_2")->click();
    auto* to = form.findChild<QLineEdit*>("cxDataDo");
    auto* from = form.findChild<QLineEdit*>("cxDataOd");
    const QColor window = QApplication::palette(to).color(QPalette::Base);
    const QColor yellow(qz::ui::FocusColour);
    // If both colours were the same, the comparisons below would hold without showing anything, so
    // the test ends here in that case.
    ASSERT_NE(window, yellow);

    form.findChild<QToolButton*>("cxDataDoKalendarz")->click();
    // One calendar serves both date edits: the pointers found here are used again below when it
    // opens for "Data Od".
    auto* popup = form.findChild<QWidget*>("cxDataKalendarz");
    auto* calendar = form.findChild<QCalendarWidget*>("cxDataKalendarzMiesiac");
    ASSERT_TRUE(popup && calendar);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2019, 6, 30));
    // While the calendar is open the edit shows the ordinary window colour, although its value is
    // the one being chosen.
    EXPECT_EQ(to->palette().color(QPalette::Base), window);
    // Choosing a date closes the calendar into the edit, yellow again.
    calendar->setSelectedDate(QDate(2019, 9, 15));
    qz::test::Press(Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(to->text().toStdString(), "2019-09-15");
    EXPECT_EQ(Focused(), "cxDataDo");
    EXPECT_EQ(to->palette().color(QPalette::Base), yellow);
    // Closing the calendar is not leaving "Data Do": the caption waits for the exit.
    EXPECT_EQ(form.findChild<QAbstractButton*>("LayP_2")->text().toStdString().find("2019-09-15"), std::string::npos);

    // Alt+Down opens the calendar of "Data Od"; "Dziś" and "Wyczyść".
    from->setFocus();
    qz::test::Press(Qt::Key_Down, {}, Qt::AltModifier);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2019, 2, 1));
    EXPECT_EQ(from->palette().color(QPalette::Base), window);
    form.findChild<QPushButton*>("cxDataKalendarzDzis")->click();
    // Today's date appears in the year-first form because SetUp has set that order and the hyphen.
    EXPECT_EQ(from->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(Focused(), "cxDataOd");
    form.findChild<QToolButton*>("cxDataOdKalendarz")->click();
    form.findChild<QPushButton*>("cxDataKalendarzWyczysc")->click();
    EXPECT_TRUE(from->text().remove('-').trimmed().isEmpty());
    // "Data Od" is empty and the limit ticked, yet the window closes: missing dates are refused by
    // the creation, not on closing. The date chosen for "Data Do" must be saved all the same.
    form.done(QDialog::Accepted);
    EXPECT_EQ(Stored(Annex::Small).at("DataDoOgr").AsString(), "2019-09-15");
}

// The sections' expand buttons flip a section without the caption's focus
// moves; the going-concern group shows its threat description only on a threat.
TEST_F(IntroductionPage, ExpandButtonsFlipTheSections) {
    for (int threat : {1, 0}) {
        SCOPED_TRACE(threat);
        // Dropping the table keeps the threat answer of the first pass out of the second.
        Table::Delete(y.year, Names(Annex::Micro).introTable);
        Record(Annex::Micro, {{"ZagrKontDzial", Value(threat)}});
        TOBilansMikroZal4 form;
        qz::test::ShowActive(form);
        auto* expand = form.findChild<QToolButton*>("LayP_5Expand");
        auto* item = form.findChild<QWidget*>("LaycxDBMemoOpisZagrKontDzial");
        ASSERT_TRUE(expand);
        // Puts the focus in a known place, so that a move caused by the button can be told from
        // one that was there before.
        form.findChild<QLineEdit*>("cxKRS")->setFocus();
        expand->click();
        EXPECT_TRUE(Expanded(form, "LayP_5"));
        EXPECT_EQ(expand->arrowType(), Qt::DownArrow);
        EXPECT_EQ(item->isVisibleTo(&form), threat == 1);
        // A threat makes the opened section show its description and give it the focus; without
        // one the description stays hidden and the focus remains in cxKRS.
        EXPECT_EQ(Focused(), threat ? "cxDBMemoOpisZagrKontDzial" : "cxKRS");
        expand->click();
        EXPECT_FALSE(Expanded(form, "LayP_5"));
        EXPECT_EQ(expand->arrowType(), Qt::RightArrow);
        // Another section: opened, the focus stays where it was.
        form.findChild<QLineEdit*>("cxKRS")->setFocus();
        form.findChild<QToolButton*>("LayPodDochExpand")->click();
        EXPECT_TRUE(Expanded(form, "LayPodDoch"));
        EXPECT_EQ(Focused(), "cxKRS");
        // The caption keeps the button's arrow in step.
        form.findChild<QAbstractButton*>("LayPodDoch")->click();
        EXPECT_EQ(form.findChild<QToolButton*>("LayPodDochExpand")->arrowType(), Qt::RightArrow);
        // The identification section has no expand button, in line with its being open from the
        // start.
        EXPECT_EQ(form.findChild<QToolButton*>("LayP_1Expand"), nullptr);
    }
    // Annex 6 has no variant section to open.
    Record(Annex::NonProfit, {});
    TOBilansOPZal6 form;
    qz::test::ShowActive(form);
    // The button exists in annex 6 too but is hidden, so its visibility is checked and not its
    // absence.
    EXPECT_FALSE(form.findChild<QToolButton*>("LayRZiSExpand")->isVisibleTo(&form));
}

}  // namespace
