// The document form's VAT panel driven offscreen: a group-22 passenger-car purchase
// is computed from its typed net, posted, and the next document opened starts from
// a clean state; the settlements button hands the current entry's payables account
// over (or says the settlements are not available).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include <QGridLayout>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/Launcher.h"
#include "core/WorkingContext.h"
#include "documents/PurchaseCodes.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/UiTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TypedTexts.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

// A year with the chart, the rates and one new purchase document of `group`; the
// accounts' balances are the seeded entries' sums.
void Prepare(DocumentYear& y, const std::string& dowod, int group, const std::vector<qz::test::SeedEntry>& entries) {
    for (const char* symbol : {"401", "402", "223", "201", "201-07"}) {
        double wn = 0, ma = 0;
        for (const auto& e : entries) {
            if (e.konto1 == symbol) wn += e.kwota;
            if (e.konto2 == symbol) ma += e.kwota;
        }
        y.AddAccount(symbol, wn, ma);
    }
    y.AddContractor("DOST1");
    y.AddParameters({{"STVAT22", 23.0}, {"STVAT07", 8.0}, {"STVAT05", 5.0}, {"STVAT03", 0.0}});
    y.AddDocument(1, dowod, "2019-05-15");
    y.SetRegisterType(dowod, "2");
    y.AddEntries(entries, "2019-05-15");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = dowod;
    c.DocumentGroupCode = group;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-29";
    c.EditMode = true;
    c.NewDocument = true;
    c.LastEntryId = static_cast<int>(entries.size());
    c.CostSettlementAccount = "000";
    c.CompanyVatPayer = "0";
    c.VatDeductionRatio = 100;
    c.CarCostShare = 0.5;  // left by some earlier document
}

// The purchase most tests start from: 100,00 net on 402 and 23,00 VAT on 223, both
// against the supplier's account 201-07.
void PreparePurchase(DocumentYear& y, const std::string& dowod, int group = 20) {
    Prepare(y, dowod, group, {{1, dowod, "402", "201-07", 100.0}, {2, dowod, "223", "201-07", 23.0}});
}

class CountingLauncher : public qz::core::Launcher {
public:
    int settlements = 0;
    std::string account;
    std::function<void()> onOpen;  // what the settlements window sees in the tables
    bool OpenSettlements() override {
        ++settlements;
        account = qz::core::Ctx().SelectedAccountSymbol;
        if (onOpen) onOpen();
        return true;
    }
};

// The stored register row of the document, but for what the close alone decides
// (the posted flag and the purchase code's breakdown), and its stored entries.
std::string StoredDocument(const DocumentYear& y, const std::string& dowod) {
    static const std::set<std::string> closeOnly = {"KSIEG", "KSIEGN", "DZOPZWN", "DZOPZWV", "DZWYLOPN",
                                                    "DZWYLOPV", "DZWYLZW", "DZZAKZWOL"};
    std::ostringstream out;
    auto text = [](const Value& v) { return v.IsNull() ? std::string("~") : v.AsString(); };
    qz::db::Table r;
    r.Open(y.year, "Rejestrqz.db");
    if (r.Locate("DOWOD", {Value(dowod)}))
        for (const auto& f : r.Fields())
            if (!closeOnly.count(f.name)) out << f.name << '=' << text(r.FieldByName(f.name)) << ' ';
    qz::db::Table n;
    n.Open(y.year, "Notyqz.db");
    for (n.First(); !n.Eof(); n.Next()) {
        if (n.FieldByName("DOWOD").AsString() != dowod) continue;
        out << '\n';
        for (const char* f : {"LP", "KONTO1", "KONTO2", "KWOTA", "OPIS", "DATA"}) out << text(n.FieldByName(f)) << '|';
    }
    return out.str();
}

// An entry as stored: "KONTO1 KONTO2 KWOTA", empty when there is none.
std::string StoredEntry(const DocumentYear& y, const std::string& dowod, int id) {
    qz::db::Table n;
    n.Open(y.year, "Notyqz.db");
    if (!n.Locate("IDNOTY", {Value(std::int64_t(id))}) || n.FieldByName("DOWOD").AsString() != dowod) return {};
    return n.FieldByName("KONTO1").AsString() + " " + n.FieldByName("KONTO2").AsString() + " " +
           qz::os::FormatAmount(n.FieldByName("KWOTA").AsDouble());
}

}  // namespace

// Qt's own entry for a key press to reach the shortcut map first, as a key from
// the window system does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

TEST(VatForm, PassengerCarPurchaseIsComputedPostedAndNothingCarriesOver) {
    qz::test::EnsureApplication();
    DocumentYear y;
    const std::string dowod = "22-05-00001";
    Prepare(y, dowod, 22, {{1, dowod, "", "", 0.0}});
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;
    {
        TODowRRH form(dm);
        EXPECT_DOUBLE_EQ(qz::core::Ctx().CarCostShare, 0.2);  // the list's first item, not the last document's
        form.show();
        ASSERT_TRUE(form.LayProcKosztow->isVisibleTo(&form));
        form.cxComboBox1->setCurrentIndex(1);
        form.cxComboBox1PropertiesCloseUp();
        EXPECT_DOUBLE_EQ(qz::core::Ctx().CarCostShare, 0.75);

        messages.ExpectContaining(MessageKind::InformationOk, "Gr. 22 - 50% VAT Wydatki na paliwo");
        form.NetFieldEnter(RateColumn::C22);
        form.cxDBNetto22->setText("1000,00");
        messages.Expect(MessageKind::InformationOk, "Zmiana VAT     23 %  dla  50% Netto do 75% rozl.kosztów");
        form.NetFieldExit(RateColumn::C22);
        EXPECT_EQ(form.cxDBNetto22->text().toStdString(), "500,00");
        EXPECT_EQ(form.cxDBVat22->text().toStdString(), "115,00");
        EXPECT_EQ(form.cxDBNetto00Zw->text().toStdString(), "336,25");
        EXPECT_EQ(form.cxDBNetto00->text().toStdString(), "278,75");
        EXPECT_FALSE(form.cxComboBox1->isEnabled());

        // A VAT typed by hand is kept, with the advice to correct the exempt column.
        form.cxDBVat22->setText("115,02");
        messages.ExpectContaining(MessageKind::InformationOk, "Zmniejsz Netto ZW o różnicę VAT =       -0,02");
        form.VatFieldExit(RateColumn::C22);
        EXPECT_TRUE(form.VatState.vatEditedByHand);
        form.cxDBVat22->setText("115,00");
        form.VatFieldExit(RateColumn::C22);

        // A third decimal is refused and nothing is computed.
        form.NetFieldEnter(RateColumn::C07);
        form.NetEdits[1]->setText("10.005");
        messages.ExpectContaining(MessageKind::WarningOk, "Maksymalna liczba cyfr po przecinku");
        form.NetFieldExit(RateColumn::C07);
        EXPECT_TRUE(form.HeaderRejected);
        // An amount of 10^13 zł or more once rounded to the grosz is refused naming its field.
        form.NetEdits[1]->setText("9999999999999,999");
        messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!",
                        "Kwota w polu D1NETTO07 : 10 000 000 000 000,00 jest zbyt duża.\rKwota musi być mniejsza niż "
                        "10 000 000 000 000,00 zł (najwyżej 9 999 999 999 999,99 zł).");
        form.NetFieldExit(RateColumn::C07);
        EXPECT_TRUE(form.HeaderRejected);
        form.NetEdits[1]->setText("");

        form.edtSymbKl->setText("DOST1");
        form.cxDBDFAKTZ->setText("FV 1/2019");
        auto& m = *form.EntriesModel();
        ASSERT_TRUE(m.setData(m.index(0, 1), QString("402")));
        ASSERT_TRUE(m.setData(m.index(0, 2), QString("201")));
        ASSERT_TRUE(m.setData(m.index(0, 3), 1115.0));
        form.NowyZapisClick();
        ASSERT_TRUE(m.setData(m.index(1, 1), QString("223")));
        ASSERT_TRUE(m.setData(m.index(1, 2), QString("201")));
        ASSERT_TRUE(m.setData(m.index(1, 3), 115.0));
        form.ZapisDowClick();
        EXPECT_FALSE(form.isVisible());
    }
    // The register adds up to the invoice's gross, so the settlement entries agree.
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), "+");
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "D1NETTO00").AsDouble(), 278.75);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "D1NETTOZW").AsDouble(), 336.25);

    // The same document opened again: a fresh state, whatever the last one left.
    qz::core::Ctx().NewDocument = false;
    TODowRRH again(dm);
    EXPECT_DOUBLE_EQ(qz::core::Ctx().CarCostShare, 0.2);
    EXPECT_EQ(again.VatState.columnGross, (std::array<double, 4>{}));
    EXPECT_FALSE(again.VatState.vatEditedByHand);
}

// Every VAT panel editor reads its text by the one reading of typed amounts: what
// is not an amount is refused at its field with a message, the text kept and the
// register unchanged; an empty editor is 0. The close refuses such a text left in
// a field the cursor never left, and stores nothing of it.
TEST(VatForm, TypedAmountsAreAmountsOrRefusedAtTheirField) {
    qz::test::EnsureApplication();
    DocumentYear y;
    const std::string dowod = "20-05-00001";
    PreparePurchase(y, dowod);
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    auto& header = dm.cdsNotyRejT;
    auto held = [&](const char* field) {
        const auto& f = header.FieldByName(field);
        return f.IsNull() ? 0.0 : f.AsFloat();
    };
    // The net of a rate column (its VAT computed from it) and the 0 % net, each
    // typed over a register of zeros.
    struct Field {
        QLineEdit* editor;
        const char* column;
        std::function<void()> enter, leave;
    } const fields[] = {
        {form.cxDBNetto22, "D1NETTO22", [&] { form.NetFieldEnter(RateColumn::C22); },
         [&] { form.NetFieldExit(RateColumn::C22); }},
        {form.cxDBNetto00, "D1NETTO00", [] {}, [&] { form.cxDBNetto00Exit(); }},
    };
    std::vector<qz::test::TypedText> texts = qz::test::TypedTexts();
    texts.push_back({"", 0.0});
    for (const Field& f : fields) {
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(f.column) + " \"" + t.text + "\"");
            header.Edit();
            for (const char* column : {"D1NETTO22", "D1VAT22", "D1NETTO00"}) header.FieldByName(column).SetAsFloat(0);
            header.Post();
            f.enter();
            f.editor->setText(t.text);
            if (!t.number) messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", std::string("Błędna kwota: ") + t.text);
            f.leave();
            EXPECT_EQ(form.HeaderRejected, !t.number);
            EXPECT_DOUBLE_EQ(held(f.column), t.number.value_or(0));
            if (!t.number) {
                EXPECT_EQ(f.editor->text().toStdString(), t.text);
            }
        }
    }

    form.edtSymbKl->setText("DOST1");
    form.cxDBDFAKTZ->setText("FV 1/2019");
    form.cxDBNetto22->setText("1.234,56");
    form.cxDBVat22->setText("23,00");
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 1.234,56");
    form.ZapisDowClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.HeaderRejected);
    EXPECT_EQ(form.cxDBNetto22->text().toStdString(), "1.234,56");
    EXPECT_TRUE(y.StoredHeaderField(dowod, "D1NETTO22").IsNull() ||
                y.StoredHeaderField(dowod, "D1NETTO22").AsDouble() == 0);
    form.cxDBNetto22->setText("100,00");
    form.ZapisDowClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "D1NETTO22").AsDouble(), 100);
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "D1VAT22").AsDouble(), 23);
}

TEST(VatForm, SettlementsButtonHandsOverThePayablesAccount) {
    qz::test::EnsureApplication();
    DocumentYear y;
    const std::string dowod = "20-05-00001";
    PreparePurchase(y, dowod);
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    form.cxDBNetto22->setText("100,00");
    form.cxDBVat22->setText("23,00");
    auto& entries = dm.cdsNotyT;
    entries.First();
    // The button saves the document first without the close's checks: though this
    // document has neither contractor nor invoice, no message comes up.

    // Without a settlements window (a build that has none), the hand-off is still written.
    form.RozrachBtnClick();
    EXPECT_EQ(qz::core::Ctx().SelectedAccountSymbol, "201-07");
    EXPECT_EQ(qz::core::Ctx().SettlementPrefix, "201");
    EXPECT_EQ(qz::core::Ctx().DocumentPaymentDate, "2019-05-29");
    EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "D1NETTO22").AsDouble(), 100);  // saved before the hand-off

    // With one, it opens on the account and the cursor moves to the next entry; on
    // the last entry it stays.
    CountingLauncher launcher;
    qz::core::SetLauncher(&launcher);
    entries.First();
    form.RozrachBtnClick();
    EXPECT_EQ(launcher.settlements, 1);
    EXPECT_EQ(launcher.account, "201-07");
    EXPECT_EQ(entries.FieldByName("LP").AsInteger(), 2);
    form.RozrachBtnClick();
    EXPECT_EQ(launcher.settlements, 2);
    EXPECT_EQ(entries.FieldByName("LP").AsInteger(), 2);
    qz::core::SetLauncher(nullptr);

    // An entry without an amount opens nothing.
    entries.First();
    entries.Edit();
    entries.FieldByName("KWOTA").SetAsFloat(0);
    entries.Post();
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak kwoty do rozliczenia.");
    form.RozrachBtnClick();
}

// The settlements button judges the current entry before anything is stored: a
// refused hand-over shows only its own message and stores nothing. An allowed one
// stores the document as one unit (its entries with their balances) without the
// close's checks or boxes, so that the window reads the tables with every balance
// equal to the entries; the form then holds the entries out of the balances again
// until its close, which judges the document as usual.
TEST(VatForm, SettlementsButtonJudgesTheEntryFirstAndStoresWithoutTheClosesBoxes) {
    qz::test::EnsureApplication();
    DocumentYear y;
    const std::string dowod = "20-05-00001";
    Prepare(y, dowod, 20, {{1, dowod, "", "", 0.0}});  // a new purchase: one empty entry
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;  // fails on any box not expected here
    TODowRRH form(dm);
    form.show();
    CountingLauncher launcher;
    qz::core::SetLauncher(&launcher);
    const std::string before = y.StoredTables();
    ASSERT_EQ(y.BalanceMismatches(), "");

    // An empty entry: only the message, nothing stored, no window.
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Brak kwoty do rozliczenia.");
    form.RozrachBtnClick();
    EXPECT_EQ(launcher.settlements, 0);
    EXPECT_EQ(y.StoredTables(), before);

    // The entries typed, the VAT panel, contractor and invoice not yet.
    auto& model = *form.EntriesModel();
    ASSERT_TRUE(model.setData(model.index(0, 1), QString("402")));
    ASSERT_TRUE(model.setData(model.index(0, 2), QString("201-07")));
    ASSERT_TRUE(model.setData(model.index(0, 3), 100.0));
    form.NowyZapisClick();
    ASSERT_TRUE(model.setData(model.index(1, 1), QString("223")));
    ASSERT_TRUE(model.setData(model.index(1, 2), QString("201-07")));
    ASSERT_TRUE(model.setData(model.index(1, 3), 23.0));
    auto& entries = dm.cdsNotyT;
    ASSERT_TRUE(entries.Locate("LP", {Value(std::int64_t(1))}));

    // A unit that cannot be stored stores nothing and opens no window.
    {
        qz::test::FileSizeLimit full(1024);
        messages.ExpectContaining(MessageKind::WarningOk, "Żaden ze zbiorów nie został zmieniony");
        form.RozrachBtnClick();
    }
    EXPECT_EQ(launcher.settlements, 0);
    EXPECT_EQ(y.StoredTables(), before);
    EXPECT_DOUBLE_EQ(dm.cdsKontaT.Locate("SYMBOL", {Value("402")}) ? dm.cdsKontaT.FieldByName("STANWN").AsFloat() : -1,
                     0);

    // Stored whole, without a box; the posted flag is left for the close. The header
    // takes from the form what the close takes: the payment date typed (the window
    // derives the transactions' due date from it), the VAT date, the operator.
    const std::string ksieg = y.StoredHeaderField(dowod, "KSIEG").AsString();
    auto& c = qz::core::Ctx();
    c.OperatorCode = "07";
    const std::string sep = c.DateSeparator.empty() ? "-" : c.DateSeparator;
    form.cxData3->setText(QString::fromStdString(DisplayDate("2019-06-14", c.DateOrderIsYmd, sep)));
    std::string atWindow;
    launcher.onOpen = [&] {
        EXPECT_EQ(y.BalanceMismatches(), "");
        EXPECT_EQ(y.StoredEntryCount(dowod), 2);
        EXPECT_DOUBLE_EQ(y.StoredHeaderField(dowod, "SUMAD").AsDouble(), 123);
        EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), ksieg);
        EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEGN").AsInt(), 0);
        EXPECT_EQ(y.StoredHeaderField(dowod, "DATAZ").AsString(), "2019-06-14");
        EXPECT_EQ(y.StoredHeaderField(dowod, "DATAR").AsString(), "2019-05-15");
        EXPECT_EQ(y.StoredHeaderField(dowod, "DYSP").AsString(), "07");
        double wn = 0, ma = 0;
        ASSERT_TRUE(y.StoredBalance("201-07", wn, ma));
        EXPECT_DOUBLE_EQ(ma, 123);
        atWindow = StoredDocument(y, dowod);
    };
    ASSERT_TRUE(entries.Locate("LP", {Value(std::int64_t(1))}));
    // What the refused unit left waiting goes in with it, and the operator is told.
    messages.ExpectContaining(MessageKind::InformationOk, "zmiany czekające na zapis po nieudanym zapisie");
    form.RozrachBtnClick();
    EXPECT_EQ(launcher.settlements, 1);
    EXPECT_EQ(launcher.account, "201-07");
    EXPECT_EQ(entries.FieldByName("LP").AsInteger(), 2);
    ASSERT_TRUE(dm.cdsKontaT.Locate("SYMBOL", {Value("201-07")}));
    EXPECT_DOUBLE_EQ(dm.cdsKontaT.FieldByName("STANMA").AsFloat(), 0) << "the open document is out of the balances";
    EXPECT_EQ(y.BalanceMismatches(), "");
    qz::core::SetLauncher(nullptr);

    // The close judges the document as always: without contractor and invoice it
    // is not posted.
    messages.ExpectContaining(MessageKind::WarningOk, "Uzupełnij wymagane dane dla pola");
    messages.ExpectContaining(MessageKind::WarningOk, "D A N E     N I E P O P R A W N E");
    form.ZapisDowClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(y.BalanceMismatches(), "");
    EXPECT_EQ(y.StoredEntryCount(dowod), 2);
    EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), "-");
    // Nothing changed after the window: the close stored what the button had stored.
    EXPECT_EQ(StoredDocument(y, dowod), atWindow);
}

// The settlements button judges the VAT and payment dates as the close does before
// it stores anything: a date the close refuses is said with the close's message,
// stored as the booking date (from which the window derives the transactions' due
// dates) and shown so in its editor; an accepted one is stored as typed.
TEST(VatForm, SettlementsButtonJudgesTheDatesAsTheCloseDoes) {
    qz::test::EnsureApplication();
    struct Case {
        int group;
        const char* vatDate;      // typed
        const char* paymentDate;  // typed
        const char* datar;        // stored when the window opens
        const char* dataz;
    };
    // Booked 2019-05-15 in 2019.
    const Case cases[] = {
        {20, "2019-06-30", "2020-01-15", "2019-06-30", "2020-01-15"},  // later month, next year's payment
        {20, "2020-03-31", "2019-05-15", "2020-03-31", "2019-05-15"},  // next year, January to March
        {20, "2019-04-10", "2018-12-01", "2019-05-15", "2019-05-15"},  // an earlier month, the year before
        {20, "2020-04-01", "2019-12-31", "2019-05-15", "2019-12-31"},  // next year after March
        {20, "2019-05-31", "2019-00-10", "2019-05-31", "2019-05-15"},  // no month
        {21, "2019-01-10", "2019-05-20", "2019-01-10", "2019-05-20"},  // a correction: any month of the year
        {21, "2020-01-10", "2019-05-20", "2019-05-15", "2019-05-20"},  // but not the next year
        {20, "2019-06-31", "2019-01-32", "2019-05-15", "2019-05-15"},  // no such days
        {20, "2019-05-31", "2019-02-30", "2019-05-31", "2019-05-15"},
        {20, "2019-05-31", "2019-13-10", "2019-05-31", "2019-05-15"},  // no such month
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.vatDate) + " " + k.paymentDate + " group " + std::to_string(k.group));
        DocumentYear y;
        const std::string dowod = std::to_string(k.group) + "-05-00001";
        PreparePurchase(y, dowod, k.group);
        auto& c = qz::core::Ctx();
        auto& dm = y.Open(dowod);
        qz::test::ScriptedMessages messages;  // fails on any box not expected here
        TODowRRH form(dm);
        form.show();
        CountingLauncher launcher;
        qz::core::SetLauncher(&launcher);
        const std::string sep = c.DateSeparator.empty() ? "-" : c.DateSeparator;
        auto shown = [&](const char* iso) { return DisplayDate(iso, c.DateOrderIsYmd, sep); };
        form.cxData2->setText(QString::fromStdString(shown(k.vatDate)));
        form.cxData3->setText(QString::fromStdString(shown(k.paymentDate)));
        if (std::string(k.datar) != k.vatDate)
            messages.Expect(MessageKind::WarningOk, "UWAGA !",
                            "Błędna data : " + shown(k.vatDate) + " w polu : DATA ROZLICZENIA VAT\r\r" +
                                (k.group == 21 ? "Dla grupy 21 - można wpisać dowolny miesiąc w ramach dnego roku."
                                               : "Nie można wpisać roku lub miesiąca wcześniejszego niż data "
                                                 "księgi.\r\rJeśli data transakcji dotyczy roku następnego,\r"
                                                 "możliwe jest wprowadzenie daty za miesiące (styczeń .. marzec).") +
                                "\r\rProgram zmieni datę transakcji na datę księgi : 2019-05-15");
        if (std::string(k.dataz) != k.paymentDate)
            messages.Expect(MessageKind::WarningOk, "Uwaga !",
                            "Błędna data Termin płatności : " + shown(k.paymentDate) +
                                "\r\rProgram zmieni datę na datę księgi : 2019-05-15");
        launcher.onOpen = [&] {
            EXPECT_EQ(y.StoredHeaderField(dowod, "DATAR").AsString(), k.datar);
            EXPECT_EQ(y.StoredHeaderField(dowod, "DATAZ").AsString(), k.dataz);
        };
        dm.cdsNotyT.First();
        form.RozrachBtnClick();
        EXPECT_EQ(launcher.settlements, 1);
        EXPECT_EQ(messages.Pending(), 0u);
        EXPECT_EQ(form.cxData2->text().toStdString(), shown(k.datar));
        EXPECT_EQ(form.cxData3->text().toStdString(), shown(k.dataz));
        EXPECT_EQ(c.DocumentPaymentDate, k.dataz);
        qz::core::SetLauncher(nullptr);
    }
}

// Alt+R is pressed where the keyboard is and a click takes the focus first. From
// every starting point a value typed and not yet left goes to the entry it was
// typed on before the entry is judged, and never to the entry the cursor moves to
// after the window; the window reads the document as the close stores it; then the
// cursor and the grid's current row stand on the next entry.
TEST(VatForm, SettlementsButtonTakesTheTypedValueToItsOwnEntryFromEveryStartingPoint) {
    qz::test::EnsureApplication();
    enum class From { GridCell, DebitEditor, AmountEditor };
    struct Case {
        const char* name;
        From from;
        bool altR;           // Alt+R where the keyboard is; otherwise a click
        double firstAmount;  // entry 1 as stored: 402 / 201-07 / this
        const char* typed;
        const char* firstStored;  // entry 1 as the window and the close store it
    };
    const Case cases[] = {
        {"amount cell of the grid, click", From::GridCell, false, 0, "100", "402 201-07 100,00"},
        {"amount cell of the grid, Alt+R", From::GridCell, true, 0, "100", "402 201-07 100,00"},
        {"debit editor, click", From::DebitEditor, false, 100, "401", "401 201-07 100,00"},
        {"debit editor, Alt+R", From::DebitEditor, true, 100, "401", "401 201-07 100,00"},
        {"amount editor, click", From::AmountEditor, false, 0, "100", "402 201-07 100,00"},
        {"amount editor, Alt+R", From::AmountEditor, true, 0, "100", "402 201-07 100,00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DocumentYear y;
        const std::string dowod = "20-05-00001";
        Prepare(y, dowod, 20, {{1, dowod, "402", "201-07", k.firstAmount}, {2, dowod, "223", "201-07", 23.0}});
        auto& c = qz::core::Ctx();
        c.OperatorCode = "07";
        auto& dm = y.Open(dowod);
        qz::test::ScriptedMessages messages;  // fails on any box
        TODowRRH form(dm);
        qz::test::ShowActive(form);
        CountingLauncher launcher;
        qz::core::SetLauncher(&launcher);
        std::string atWindow;
        launcher.onOpen = [&] {
            EXPECT_EQ(StoredEntry(y, dowod, 1), k.firstStored);
            EXPECT_EQ(StoredEntry(y, dowod, 2), "223 201-07 23,00");
            EXPECT_EQ(y.StoredHeaderField(dowod, "DATAZ").AsString(), "2019-06-14");
            EXPECT_EQ(y.StoredHeaderField(dowod, "DSYMBOLKL").AsString(), "DOST1");
            EXPECT_EQ(y.StoredHeaderField(dowod, "DFAKTZ").AsString(), "FV 7/2019");
            EXPECT_EQ(y.StoredHeaderField(dowod, "DYSP").AsString(), "07");
            EXPECT_EQ(y.BalanceMismatches(), "");
            atWindow = StoredDocument(y, dowod);
        };

        // A new purchase: payment date, contractor, invoice and VAT typed.
        const std::string sep = c.DateSeparator.empty() ? "-" : c.DateSeparator;
        form.cxData3->setText(QString::fromStdString(DisplayDate("2019-06-14", c.DateOrderIsYmd, sep)));
        form.edtSymbKl->setText("DOST1");
        form.cxDBDFAKTZ->setText("FV 7/2019");
        form.cxDBNetto22->setText("100,00");
        form.cxDBVat22->setText("23,00");

        // On entry 1, a value typed and not yet left.
        auto& model = *form.EntriesModel();
        form.cxGridNoty->setFocus(Qt::TabFocusReason);
        form.cxGridNoty->setCurrentIndex(model.index(0, 3));
        ASSERT_EQ(dm.cdsNotyT.FieldByName("LP").AsInteger(), 1);
        switch (k.from) {
            case From::GridCell: form.cxGridNoty->edit(model.index(0, 3)); break;
            case From::DebitEditor: form.CBWinien->setFocus(Qt::TabFocusReason); break;
            case From::AmountEditor: form.cxEKWOTA->setFocus(Qt::TabFocusReason); break;
        }
        QWidget* typing = QApplication::focusWidget();
        ASSERT_NE(typing, nullptr);
        ASSERT_NE(typing, form.cxGridNoty);
        if (auto* edit = qobject_cast<QLineEdit*>(typing)) edit->selectAll();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(typing)) spin->selectAll();
        qz::test::Type(k.typed);

        if (k.altR) {
            static ulong stamp = 0;
            ASSERT_TRUE(qt_sendShortcutOverrideEvent(typing, ++stamp, Qt::Key_R, Qt::AltModifier, "r", false, 1));
            // The button clicks as it shows its press, a moment later.
            QElapsedTimer wait;
            wait.start();
            while (launcher.settlements == 0 && wait.elapsed() < 2000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
        } else {
            // The mouse going down takes the focus, its release clicks.
            form.RozrachBtn->setFocus(Qt::MouseFocusReason);
            form.RozrachBtn->click();
        }
        EXPECT_EQ(launcher.settlements, 1);
        EXPECT_EQ(launcher.account, "201-07");

        // Ready for the next settlement: the cursor, the grid's current row and the
        // editors on entry 2, the keyboard in the grid.
        EXPECT_EQ(dm.cdsNotyT.FieldByName("LP").AsInteger(), 2);
        EXPECT_EQ(form.cxGridNoty->currentIndex().row(), 1);
        EXPECT_EQ(QApplication::focusWidget(), form.cxGridNoty);
        EXPECT_EQ(form.CBWinien->text().toStdString(), "223");
        EXPECT_EQ(form.cxEKWOTA->text().toStdString(), "23,00");
        qz::core::SetLauncher(nullptr);

        // The close stores what the button stored, posted; each entry keeps its values.
        form.ZapisDowClick();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(StoredEntry(y, dowod, 1), k.firstStored);
        EXPECT_EQ(StoredEntry(y, dowod, 2), "223 201-07 23,00");
        EXPECT_EQ(StoredDocument(y, dowod), atWindow);
        EXPECT_EQ(y.StoredHeaderField(dowod, "KSIEG").AsString(), "+");
        EXPECT_EQ(y.BalanceMismatches(), "");
    }

    // A refused amount goes nowhere: the button stops at its editor and stores
    // nothing; the corrected amount is then taken.
    DocumentYear y;
    const std::string dowod = "20-05-00001";
    Prepare(y, dowod, 20, {{1, dowod, "402", "201-07", 0.0}, {2, dowod, "223", "201-07", 23.0}});
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    CountingLauncher launcher;
    qz::core::SetLauncher(&launcher);
    const std::string before = y.StoredTables();
    form.cxGridNoty->setFocus(Qt::TabFocusReason);
    form.cxGridNoty->setCurrentIndex(form.EntriesModel()->index(0, 3));
    form.cxEKWOTA->setFocus(Qt::TabFocusReason);
    form.cxEKWOTA->selectAll();
    qz::test::Type("1,005");
    auto altR = [&] {
        static ulong stamp = 100;
        ASSERT_TRUE(qt_sendShortcutOverrideEvent(QApplication::focusWidget(), ++stamp, Qt::Key_R, Qt::AltModifier,
                                                 "r", false, 1));
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    messages.ExpectContaining(MessageKind::WarningOk, "Maksymalna liczba cyfr po przecinku");
    altR();
    EXPECT_EQ(launcher.settlements, 0);
    EXPECT_EQ(QApplication::focusWidget(), form.cxEKWOTA);
    EXPECT_EQ(y.StoredTables(), before);
    form.cxEKWOTA->selectAll();
    qz::test::Type("100");
    altR();
    EXPECT_EQ(launcher.settlements, 1);
    EXPECT_EQ(StoredEntry(y, dowod, 1), "402 201-07 100,00");
    EXPECT_EQ(dm.cdsNotyT.FieldByName("LP").AsInteger(), 2);
    qz::core::SetLauncher(nullptr);
}

// A sale has no second reduced rate: its whole row, captions too, is hidden; a
// purchase shows it.
TEST(VatForm, RowsWithNothingToEnterAreHidden) {
    qz::test::EnsureApplication();
    for (int group : {10, 20}) {
        SCOPED_TRACE(group);
        DocumentYear y;
        const std::string dowod = std::to_string(group) + "-05-00001";
        Prepare(y, dowod, group, {{1, dowod, "", "", 0.0}});
        auto& dm = y.Open(dowod);
        qz::test::ScriptedMessages messages;
        TODowRRH form(dm);
        form.show();
        auto* grid = qobject_cast<QGridLayout*>(form.LayGrVat->layout());
        ASSERT_TRUE(grid);
        int shown = 0;
        for (int col = 0; col < grid->columnCount(); ++col)
            if (auto* item = grid->itemAtPosition(2, col); item && item->widget() && item->widget()->isVisible()) ++shown;
        if (group == 10) { EXPECT_EQ(shown, 0); }
        else EXPECT_EQ(shown, 5);
        form.hide();
    }
}

// The VAT panel is typed by Enter alone: every net in turn (the basic and the
// reduced rates, 0 % and exempt), then the VAT amounts; only leaving the last VAT
// moves on to the picker, so an amount is never typed into the picker. Up goes
// back field by field and does not move on from the last VAT.
TEST(VatForm, EnterWalksTheNetsThenTheVatAmounts) {
    qz::test::EnsureApplication();
    for (int group : {20, 10}) {
        SCOPED_TRACE(group);
        DocumentYear y;
        const std::string dowod = std::to_string(group) + "-05-00001";
        Prepare(y, dowod, group, {{1, dowod, "", "", 0.0}});
        auto& dm = y.Open(dowod);
        qz::test::ScriptedMessages messages;
        TODowRRH form(dm);
        qz::test::ShowActive(form);
        form.cxDBNetto22->setFocus();
        auto focus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; };
        qz::test::Type("1000,00");
        qz::test::Press(Qt::Key_Return);
        EXPECT_EQ(focus(), "cxDBNetto07");
        qz::test::Type("500,00");
        const std::vector<std::string> purchase = {"cxDBNetto05", "cxDBNetto03", "cxDBNetto00", "cxDBNetto00Zw",
                                                   "cxDBVat22",   "cxDBVat07",   "cxDBVat05",   "cxDBVat03"};
        const std::vector<std::string> sale = {"cxDBNetto03", "cxDBNetto00", "cxDBNetto00Zw", "cxDBVat22",
                                               "cxDBVat07",   "cxDBVat03"};
        const auto& expected = group == 20 ? purchase : sale;
        std::vector<std::string> path;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            qz::test::Press(Qt::Key_Return);
            path.push_back(focus());
        }
        EXPECT_EQ(path, expected);
        // Both nets and their VAT amounts stay as typed and computed.
        EXPECT_EQ(qz::os::ParseAmount(form.cxDBNetto22->text().toStdString()).value_or(0), 1000.0);
        EXPECT_EQ(qz::os::ParseAmount(form.NetEdits[1]->text().toStdString()).value_or(0), 500.0);
        EXPECT_EQ(qz::os::ParseAmount(form.cxDBVat22->text().toStdString()).value_or(0), 230.0);
        EXPECT_EQ(qz::os::ParseAmount(form.VatEdits[1]->text().toStdString()).value_or(0), 40.0);
        // Up from the last VAT goes back to the VAT above it, not on to the picker.
        form.VatEdits[3]->setFocus();
        qz::test::Press(Qt::Key_Up);
        EXPECT_EQ(focus(), group == 20 ? "cxDBVat05" : "cxDBVat07");
        qz::test::Press(Qt::Key_Up);
        qz::test::Press(Qt::Key_Up);
        if (group == 20) qz::test::Press(Qt::Key_Up);
        EXPECT_EQ(focus(), "cxDBNetto00Zw");
        // Leaving the last VAT by Enter hands over to the group's picker.
        form.VatEdits[3]->setFocus();
        qz::test::Press(Qt::Key_Return);
        EXPECT_NE(focus().rfind("cxDB", 0), 0u) << focus();
        form.ZapisDow->setFocus();
        form.hide();
    }
}

// What the 23 % net refuses keeps the keyboard there: a refused key types nothing
// and does not move on (a letter never splits an amount over two fields), a
// refused text is said once and the keyboard comes back to it with the text kept,
// and the field it had moved to is not left by that (its own unread text would say
// so in a second box).
TEST(VatForm, ARefusalKeepsTheKeyboardInItsField) {
    qz::test::EnsureApplication();
    struct Case {
        const char* typed;
        const char* shown;     // in the 23 % net after typing
        const char* refusal;   // said on Enter; nullptr when the amount is taken
        double net22;          // held after Enter
    };
    const Case cases[] = {
        {"1O00,00", "100,00", nullptr, 100},
        {"1.234,56", "1.234,56", "Błędna kwota: 1.234,56", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        DocumentYear y;
        const std::string dowod = "20-05-00001";
        PreparePurchase(y, dowod);
        auto& dm = y.Open(dowod);
        qz::test::ScriptedMessages messages;
        TODowRRH form(dm);
        qz::test::ShowActive(form);
        auto focus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; };
        form.NetEdits[1]->setText("x");
        form.cxDBNetto22->setFocus();
        QApplication::processEvents();
        form.cxDBNetto22->clear();
        qz::test::Type(QString::fromUtf8(k.typed));
        EXPECT_EQ(focus(), "cxDBNetto22");
        EXPECT_EQ(form.cxDBNetto22->text().toStdString(), k.shown);
        if (k.refusal) messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", k.refusal);
        qz::test::Press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(messages.Pending(), 0u);
        EXPECT_EQ(focus(), k.refusal ? "cxDBNetto22" : "cxDBNetto07");
        EXPECT_EQ(form.cxDBNetto22->text().toStdString(), k.refusal ? k.typed : "100,00");
        if (k.refusal) { EXPECT_EQ(form.cxDBNetto22->selectedText().toStdString(), k.typed); }
        const auto& net22 = dm.cdsNotyRejT.FieldByName("D1NETTO22");
        EXPECT_DOUBLE_EQ(net22.IsNull() ? 0.0 : net22.AsFloat(), k.net22);
        form.cxDBNetto22->setText("");
        form.NetEdits[1]->setText("");
        form.ZapisDow->setFocus();
        form.hide();
    }
}

// An existing document's entry editors show the current entry at once, and
// follow the grid's current row.
TEST(VatForm, EntryEditorsShowTheCurrentEntry) {
    qz::test::EnsureApplication();
    DocumentYear y;
    const std::string dowod = "20-05-00001";
    Prepare(y, dowod, 20, {{1, dowod, "402", "201", 100.0}, {2, dowod, "223", "201", 23.0}});
    qz::core::Ctx().NewDocument = false;
    auto& dm = y.Open(dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    EXPECT_EQ(QApplication::focusWidget(), form.cxGridNoty);
    // The grid stands on an entry at once, and the editors show that entry.
    const int row = form.cxGridNoty->currentIndex().row();
    ASSERT_GE(row, 0);
    const bool first = row == 0;
    EXPECT_EQ(form.CBWinien->text().toStdString(), first ? "402" : "223");
    EXPECT_EQ(form.CBMa->text().toStdString(), "201");
    EXPECT_EQ(form.cxEKWOTA->text().toStdString(), first ? "100,00" : "23,00");
    form.cxGridNoty->setCurrentIndex(form.cxGridNoty->model()->index(first ? 1 : 0, 1));
    EXPECT_EQ(form.CBWinien->text().toStdString(), first ? "223" : "402");
    EXPECT_EQ(form.CBMa->text().toStdString(), "201");
    EXPECT_EQ(form.cxEKWOTA->text().toStdString(), first ? "23,00" : "100,00");
    form.ZapisDow->setFocus();
    form.hide();
}
