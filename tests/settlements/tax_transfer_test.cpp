// The tax-office payment form of a partner's income-tax advance over a fixture
// hand-off file: the record by report code, month and year, the deposit and
// transfer choices, the operator's amount and the laid-out slip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>

#include "DocumentYear.h"
#include "core/HandOff.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Report.h"
#include "settlements/TOPrzelUSH.h"
#include "support/QtApp.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/InputRules.h"
#include "support/EntryRoads.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

using namespace qz::settlements;
using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;

namespace {

// Exercises the payment form for a partner's income-tax advance from its input file to the printed
// slip. A test writes a one-record hand-off file, then either passes it to the record filler
// directly or opens the form, which loads it while being constructed. The working context set
// before each test supplies the report code, the amount and a fallback month, so it has to be in
// place before a form is built. Slips are caught through the report preview hook and messages
// through a script; both must be set up before the action that triggers them.
class TaxTransfer : public ::testing::Test {
protected:
    // The working month is 7 while most tests write month 3 to the file, so a "03" in the record
    // or on the form can only have come from the file. Code 205 leads to the caption "Przelew
    // PIT-5".
    void SetUp() override {
        qz::test::EnsureApplication();
        auto& c = qz::core::Ctx();
        c.ReportCode = 205;
        c.TaxSlipAmount = 1234.5;
        c.CurrentMonth = 7;
    }
    // Writes Par_dll.XML with the fields the form reads.
    void WriteHandOff(int nrmc) {
        ClientDataSet ds("cdsDll");
        ds.AddField("NRMC", DataType::Integer);
        // AppendRecord below fills fields by position, so its values must keep this order: month,
        // payer's name, address, account and NIP, then the tax office's name and account, with
        // KWOTA last. A field added in the middle shifts every value after it.
        for (const char* f : {"NAZWAU", "ADRESU", "RACHUNU", "NIPU", "URZSKCIT", "URZSKCITRB"})
            ds.AddField(f, DataType::String, 60);
        ds.AddField("KWOTA", DataType::Float);
        ds.CreateDataSet();
        ds.AppendRecord({Value(std::int64_t(nrmc)), Value("Spółka cywilna"), Value("ul. Długa 1 Warszawa"),
                         Value("11 2222 3333 4444 5555 6666 7777"), Value("526-10-40-828"),
                         Value("Drugi Urząd Skarbowy Warszawa"), Value("98 7654 3210 9876 5432 1098 7654"),
                         Value(1234.5)});
        // Saves under the same key that the tests read back or remove. A second call within a test
        // replaces the month, which the fallback check relies on.
        ds.SaveToFile(qz::core::HandOffPath(y.rq + "-PARAM-"));
    }
    // FieldByName is called on a non-const data set, so the cast lets callers pass a const record.
    // The helper only reads.
    static std::string Text(const ClientDataSet& r, const char* f) {
        return const_cast<ClientDataSet&>(r).FieldByName(f).AsString();
    }
    qz::test::DocumentYear y;
};

TEST_F(TaxTransfer, RecordByCodeMonthAndYear) {
    WriteHandOff(3);
    ClientDataSet hand;
    ASSERT_TRUE(qz::core::ReadHandOffFile(hand, y.rq + "-PARAM-"));
    struct Case {
        int code;
        const char* caption;
        const char* symbol;
    } cases[] = {{205, "Przelew PIT-5", "PIT-5"}, {206, "Przelew PIT-5L", "PIT-5L"}};
    for (const auto& k : cases) {
        ClientDataSet r;
        // The return value is the month actually used: 3 from the file wins over the 7 passed
        // last. The amount is the 99.99 argument, not the file's KWOTA of 1234.5, as the KWOTARZEL
        // check below confirms.
        EXPECT_EQ(FillTaxTransferRecord(r, hand, k.code, "2019", 99.99, 7), 3);
        EXPECT_EQ(TaxTransferCaption(k.code), k.caption);
        EXPECT_EQ(Text(r, "SYMBFORM"), k.symbol);
        // Upper-casing has to cover Polish letters too: "Urząd" becomes "URZĄD" and, below,
        // "Spółka" becomes "SPÓŁKA". An ASCII-only conversion would fail here.
        EXPECT_EQ(Text(r, "NAZWAURZSK"), "DRUGI URZĄD SKARBOWY WARSZAWA");  // the income-tax office
        EXPECT_EQ(Text(r, "RACHURZSK"), "98 7654 3210 9876 5432 1098 7654");
        // The period is stored in two shapes: month 3 of 2019 gives "03" and "19" for the boxes,
        // but the description spells out "MARZEC 2019".
        EXPECT_EQ(Text(r, "MIES"), "03");
        EXPECT_EQ(Text(r, "ROK"), "19");
        EXPECT_EQ(Text(r, "OPISPRZEL"), "DEKLARACJA ZA MARZEC 2019 ROK");
        EXPECT_EQ(Text(r, "TYPIDENT"), "N-NIP");
        EXPECT_EQ(Text(r, "TYPOKRESU"), "M-Miesiąc");
        EXPECT_EQ(Text(r, "NAZWAZLEC"), "SPÓŁKA CYWILNA");
        EXPECT_EQ(Text(r, "NIPZLEC"), "526-10-40-828");
        // The hand-off record has no field for the office's address, so this one stays empty.
        EXPECT_EQ(Text(r, "ADRESURZSK"), "");
        EXPECT_DOUBLE_EQ(const_cast<ClientDataSet&>(r).FieldByName("KWOTARZEL").AsFloat(), 99.99);
    }
    // A month outside 1..12 takes the working month.
    WriteHandOff(0);
    // The data set must be read again after the file is rewritten, otherwise it would still hold
    // month 3.
    ASSERT_TRUE(qz::core::ReadHandOffFile(hand, y.rq + "-PARAM-"));
    ClientDataSet r;
    // Month 0 is out of range, so the last argument, 7, is both returned and stored as "07".
    EXPECT_EQ(FillTaxTransferRecord(r, hand, 205, "2019", 0, 7), 7);
    EXPECT_EQ(Text(r, "MIES"), "07");
}

TEST_F(TaxTransfer, DepositPrintsTheAmountInWordsTransferThePayersAccount) {
    WriteHandOff(3);
    TOPrzelUSH form;
    ASSERT_TRUE(form.Loaded());
    EXPECT_EQ(form.windowTitle(), "Przelew PIT-5");
    EXPECT_EQ(form.PeriodNumber->currentText(), QString::fromUtf8("03-MARZEC"));
    EXPECT_EQ(form.PeriodType->currentText(), QString::fromUtf8("M-Miesiąc"));
    EXPECT_TRUE(form.Transfer->isChecked());
    // 1234.5 is shown with a space between thousands and a decimal comma. Tests that print without
    // touching the field expect this same text on the slip.
    EXPECT_EQ(form.Edit("KWOTARZEL")->text(), "1 234,50");

    std::vector<qz::report::Document> shown;
    // The hook is static and its lambda refers to the local vector, so it is cleared as soon as
    // printing is done, before the vector goes out of scope.
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
    form.DrukujBtnClick();
    // The operator switches to a cash deposit and types another amount.
    form.Deposit->setChecked(true);
    // A cash deposit has no payer's account to debit, so choosing it disables the account edit.
    EXPECT_FALSE(form.Edit("RACHZLEC")->isEnabled());
    form.Edit("KWOTARZEL")->setText("200,00");
    form.DrukujBtnClick();
    qz::report::Report::SetPreviewHook({});
    // Stops the test here if a slip is missing, because both elements are indexed below.
    ASSERT_EQ(shown.size(), 2u);

    // Counts texts equal to the whole string, not substrings, so "P" is not found inside "PIT-5".
    auto count = [](const std::vector<std::string>& texts, const std::string& t) {
        return std::count(texts.begin(), texts.end(), t);
    };
    const auto transfer = shown[0].pages.at(0).Texts();
    EXPECT_EQ(count(transfer, "P"), 2);  // every field twice: two parts of the sheet
    EXPECT_EQ(count(transfer, "1 234,50"), 2);
    EXPECT_EQ(count(transfer, "11 2222 3333 4444 5555 6666 7777"), 2);
    EXPECT_EQ(count(transfer, "PIT-5"), 2);
    EXPECT_EQ(count(transfer, "DEKLARACJA ZA MARZEC 2019 ROK"), 2);
    EXPECT_EQ(count(transfer, "DRUGI URZĄD SKARBOWY WARSZAWA"), 2);
    EXPECT_EQ(count(transfer, "N-NIP"), 2);

    const auto deposit = shown[1].pages.at(0).Texts();
    EXPECT_EQ(count(deposit, "W"), 2);
    EXPECT_EQ(count(deposit, "200,00"), 2);
    // A deposit carries the amount in words. The expected wording comes from the shared procedure,
    // so this checks that the slip uses it, not the wording itself.
    EXPECT_EQ(count(deposit, qz::core::AmountInWords("ZŁ", 0, 200.0)), 2);
    // Printing also writes the typed amount back to the record, replacing the 1234.5 it was loaded
    // with.
    EXPECT_DOUBLE_EQ(form.Record().FieldByName("KWOTARZEL").AsFloat(), 200.0);
}

// The payer's account corrected in the form is what box 6 of a transfer prints,
// on both parts of the sheet, whether "&Drukuj" is clicked or its Alt letter is
// pressed while the cursor is still in the account.
TEST_F(TaxTransfer, TransferPrintsThePayersAccountAsCorrectedInTheForm) {
    WriteHandOff(3);
    const std::string old = "11 2222 3333 4444 5555 6666 7777";
    const std::string corrected = "12 3456 7890 1234 5678 9012 3456";
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Alt+D" : "click");
        TOPrzelUSH form;
        ASSERT_TRUE(form.Loaded());
        // Key presses and focus changes need a shown, active window.
        qz::test::ShowActive(form);
        ASSERT_EQ(form.Edit("RACHZLEC")->text().toStdString(), old);
        // The 26 digits are typed without spaces, yet the slip and the record are expected to hold
        // them grouped as two digits and then fours: "12 3456 7890" and so on.
        qz::test::TypeOver(form.Edit("RACHZLEC"), "12345678901234567890123456");
        qz::test::TypeOver(form.Edit("NAZWAZLEC"), "JAN NOWAK");
        // Typing the name moved the cursor out of the account. Putting it back means Alt+D arrives
        // while the account still has focus, so the correction must reach the slip without the
        // operator leaving the field first.
        if (byKey) form.Edit("RACHZLEC")->setFocus();
        std::vector<qz::report::Document> shown;
        qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        if (byKey) qz::test::PressAltLetter(Qt::Key_D, "d");
        else qz::test::ClickAsTheMouseDoes(form.Drukuj);
        qz::report::Report::SetPreviewHook({});
        ASSERT_EQ(shown.size(), 1u);
        const auto texts = shown[0].pages.at(0).Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), corrected), 2);
        // The loaded account must be gone from both parts, not merely joined by the corrected one.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), old), 0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "JAN NOWAK"), 2);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "P"), 2);
        EXPECT_EQ(Text(form.Record(), "RACHZLEC"), corrected);
        form.close();
    }
}

// An amount the shared reader cannot read, or nothing to pay, prints no slip:
// the operator is told and the amount edit focused.
TEST_F(TaxTransfer, UnreadableOrNonPositiveAmountPrintsNothing) {
    const std::pair<const char*, double> amounts[] = {
        {"1 234,50", 1234.5}, {"200", 200}, {"0,01", 0.01}, {"1,234,50", 0}, {"12-3", 0},
        {"-500,00", 0},       {"0,00", 0},  {"0,004", 0},   {"", 0},         {"abc", 0},
        {"0,005", 0},         {"12,345", 0},   // a fraction of a grosz, never rounded unseen
    };
    // A refused amount yields no value, which value_or turns into 0, so 0 in the table means "not
    // payable". The smallest accepted entry is 0,01; "1,234,50" fails on its second comma.
    for (const auto& [typed, expected] : amounts) EXPECT_EQ(TaxTransferAmount(typed).value_or(0), expected) << typed;

    WriteHandOff(3);
    TOPrzelUSH form;
    ASSERT_TRUE(form.Loaded());
    qz::test::ShowActive(form);
    form.Deposit->setChecked(true);
    int previews = 0;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document&, QWidget*) { ++previews; });
    qz::test::ScriptedMessages messages;
    for (const char* typed : {"1,234,50", "12-3", "-500,00", "0,00"}) {
        SCOPED_TRACE(typed);
        form.Edit("KWOTARZEL")->setText(typed);
        // The message must be scripted before the click that raises it. Its text is built from the
        // entry exactly as typed.
        messages.Expect(qz::ui::MessageKind::WarningOk, TaxTransferAmountCaption, TaxTransferAmountText(typed));
        form.DrukujBtnClick();
        // Verified in every round, so a missing message is reported against the entry that caused
        // it.
        EXPECT_TRUE(messages.Verify());
        EXPECT_EQ(QApplication::focusWidget(), form.Edit("KWOTARZEL"));
    }
    EXPECT_EQ(previews, 0);
    EXPECT_DOUBLE_EQ(form.Record().FieldByName("KWOTARZEL").AsFloat(), 1234.5);  // the record keeps the last good amount
    // After four refusals the same form must still accept a good amount: one preview, and the
    // record moves from 1234.5 to 500.
    form.Edit("KWOTARZEL")->setText("500,00");
    form.DrukujBtnClick();
    qz::report::Report::SetPreviewHook({});
    EXPECT_EQ(previews, 1);
    EXPECT_DOUBLE_EQ(form.Record().FieldByName("KWOTARZEL").AsFloat(), 500.0);
}

// The amount typed with a point (main keyboard or keypad) or edited in place from
// what the form shows prints as the amount it shows, on both parts of the sheet; a
// text no amount reads ("12a") is said and prints nothing.
TEST_F(TaxTransfer, TheAmountTakesAPointAsTheDecimalComma) {
    WriteHandOff(3);
    // Installed on the application before any form opens, so the keystrokes below go through these
    // rules.
    qz::ui::KeyboardRules::Install(*qApp);
    // The last road edits what the form shows: taking four characters off the end of "1 234,50"
    // leaves "1 23", and typing "4.50" makes it 1234.5 again, with the thousands space still
    // inside.
    const qz::test::EntryRoad roads[] = {qz::test::TypedOver("1234.50"), qz::test::TypedOnKeypad("1234.50"),
                                         qz::test::TypedOver("1 234,50"), qz::test::EditedAtEnd(4, "4.50")};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        TOPrzelUSH form;
        ASSERT_TRUE(form.Loaded());
        qz::test::ShowActive(form);
        road.enter(form.Edit("KWOTARZEL"));
        // Tab leaves the edit before the button is clicked, so the entry is complete when printing
        // starts.
        qz::test::PressTab();
        std::vector<qz::report::Document> shown;
        qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        qz::test::ClickAsTheMouseDoes(form.Drukuj);
        qz::report::Report::SetPreviewHook({});
        ASSERT_EQ(shown.size(), 1u);
        const auto texts = shown[0].pages.at(0).Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "1 234,50"), 2);
        EXPECT_DOUBLE_EQ(form.Record().FieldByName("KWOTARZEL").AsFloat(), 1234.5);
        form.close();
    }
    TOPrzelUSH form;
    ASSERT_TRUE(form.Loaded());
    qz::test::ShowActive(form);
    qz::test::TypedOver("12a").enter(form.Edit("KWOTARZEL"));
    int previews = 0;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document&, QWidget*) { ++previews; });
    {
        // The inner block limits the message script to this single click.
        qz::test::ScriptedMessages messages;
        messages.Expect(qz::ui::MessageKind::WarningOk, TaxTransferAmountCaption, TaxTransferAmountText("12a"));
        qz::test::ClickAsTheMouseDoes(form.Drukuj);
    }
    qz::report::Report::SetPreviewHook({});
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(QApplication::focusWidget(), form.Edit("KWOTARZEL"));
    // The refused "12a" leaves the record at the amount it was loaded with.
    EXPECT_DOUBLE_EQ(form.Record().FieldByName("KWOTARZEL").AsFloat(), 1234.5);
    form.close();
}

TEST_F(TaxTransfer, MissingHandOffFileClosesOnlyTheForm) {
    // Removing a file that does not exist is not an error, so this works whether or not one was
    // left behind.
    std::filesystem::remove(qz::core::HandOffPath(y.rq + "-PARAM-"));
    qz::test::ScriptedMessages messages;
    // Scripted before the form is declared, because the message is raised during construction. The
    // form object still comes into being, and Loaded() is how a caller learns that it has no data.
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", " Nie znaleziono zbioru Par_dll.XML ");
    TOPrzelUSH form;
    EXPECT_FALSE(form.Loaded());
}

}  // namespace
