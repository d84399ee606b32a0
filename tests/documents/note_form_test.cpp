// A sales note (register group 70) in the document form: its amount is typed in
// the note's own field, reached by the keyboard from the note's number, checked as
// every typed amount is, and held in the register's exempt net, so that the note
// prints what is to be paid and is booked when its entries add up to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/WindowAccelerators.h"
#include "support/PrintedPages.h"
#include "support/Roads.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::test::Press;
using qz::test::Type;
using qz::ui::MessageKind;

namespace {

const std::string Note = "70-05-00001";

// A new sales note as the new-document command leaves it (its header with the
// domestic sales type and one empty entry), in a year with the buyer ODB1, its
// receivables account and the revenue account.
void Prepare(DocumentYear& y, const std::string& vatPayer) {
    y.AddAccount("200-01", 0, 0);
    y.AddAccount("760", 0, 0);
    y.AddContractor("ODB1");
    y.AddParameters();
    y.AddDocument(1, Note, "2019-05-15");
    {
        qz::db::Table r;
        r.Open(y.year, "Rejestrqz.db");
        ASSERT_TRUE(r.Locate("DOWOD", {Value(Note)}));
        r.Edit();
        r.SetField("DSTRANSPOZ", Value("000"));
        r.Post();
    }
    y.AddEntries({{1, Note, "", "", 0.0}}, "2019-05-15");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = Note;
    c.DocumentGroupCode = 70;
    c.DocumentDate = "2019-05-15";
    c.DocumentVatDate = "2019-05-15";
    c.DocumentPaymentDate = "2019-05-15";
    c.EditMode = true;
    c.NewDocument = true;
    c.LastEntryId = 1;
    c.EntryLineCounter = 1;
    c.CostSettlementAccount = "000";
    c.CurrentContractorSymbol = "";
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
    c.OutputVatAccount = "222";
    c.CompanyVatPayer = vatPayer;
    c.PrintDate = "2019-05-31";
}

// The note's amount field, as the form names it.
QLineEdit* NoteAmount(TODowRRH& form) { return form.findChild<QLineEdit*>("cxDBNetto00Zw2"); }

QString FocusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// From the booking day the note is typed by Enter alone: the buyer, the note's
// number, and the note's amount, which is left by Enter.
void TypeNote(const char* amount) {
    ASSERT_EQ(FocusName(), "cxMaskEdit1");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "edtSymbKl");
    Type("ODB1");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "cxDBDFAKTZ");
    Type("NS/5");
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusName(), "cxDBNetto00Zw2");
    Type(QString::fromUtf8(amount));
    Press(Qt::Key_Return);
    QApplication::processEvents();
}

void SetEntry(TODowRRH& form, const char* k1, const char* k2, double kwota) {
    auto& m = *form.EntriesModel();
    ASSERT_TRUE(m.setData(m.index(0, 1), QString(k1)));
    ASSERT_TRUE(m.setData(m.index(0, 2), QString(k2)));
    ASSERT_TRUE(m.setData(m.index(0, 3), kwota));
}

// The note printed by "&Drukuj", as laid out for the preview.
qz::report::Document PrintedNotePages(TODowRRH& form) {
    qz::report::Document shown;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown = d; });
    qz::test::ClickAsTheMouseDoes(form.DrukujBtn);
    qz::report::Report::SetPreviewHook(nullptr);
    return shown;
}

std::string PrintedNote(TODowRRH& form) {
    std::string text;
    for (const auto& page : PrintedNotePages(form).pages) text += page.Dump();
    return text;
}

// Alt+Z where the keyboard is; the button it names clicks itself a moment later.
void PressAltZ() {
    qz::test::PressAltLetter(Qt::Key_Z, "z");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

double Stored(const DocumentYear& y, const char* field) {
    const Value v = y.StoredHeaderField(Note, field);
    return v.IsNull() ? 0.0 : v.AsDouble();
}

}  // namespace

// The note's amount has its own field in place of the VAT panel. The keyboard
// reaches it from the note's number (Enter or Down), goes back there by Up and on
// to the note's text by Enter. A note whose entries add up to the amount prints
// it as what is to be paid, in figures and in words, and is booked by Alt+Z and by
// a click on "&Zapisz" alike, for a VAT payer and for a company outside VAT.
TEST(NoteForm, AmountTypedInItsFieldIsPrintedAndBooked) {
    qz::test::EnsureApplication();
    enum class Way { AltZ, Click };
    for (const char* payer : {"0", "1"}) {
        for (Way way : {Way::AltZ, Way::Click}) {
            SCOPED_TRACE(std::string("VATOWIEC ") + payer + (way == Way::AltZ ? " by Alt+Z" : " by a click"));
            DocumentYear y;
            Prepare(y, payer);
            auto& dm = y.Open(Note);
            qz::test::ScriptedMessages messages;
            TODowRRH form(dm);
            qz::test::ShowActive(form);
            EXPECT_FALSE(form.LayGrVat->isVisible());
            const auto* group = form.findChild<QGroupBox*>("PanGr70");
            ASSERT_TRUE(group && group->isVisible());
            EXPECT_EQ(qz::ui::AcceleratorFaults(form), std::vector<std::string>{});

            TypeNote("123,45");
            EXPECT_EQ(FocusName(), "edtSlowka");
            EXPECT_DOUBLE_EQ(dm.cdsNotyRejT.FieldByName("D1NETTOZW").AsFloat(), 123.45);
            form.cxDBDFAKTZ->setFocus(Qt::TabFocusReason);
            Press(Qt::Key_Down);
            EXPECT_EQ(FocusName(), "cxDBNetto00Zw2");
            Press(Qt::Key_Up);
            EXPECT_EQ(FocusName(), "cxDBDFAKTZ");
            SetEntry(form, "200-01", "760", 123.45);

            const std::string printed = PrintedNote(form);
            EXPECT_NE(printed.find("NOTA KSIĘGOWA\nNr NS/5\n"), std::string::npos) << printed;
            const std::size_t pay = printed.find(" Do zapłaty :");
            ASSERT_NE(pay, std::string::npos) << printed;
            const std::string payLine = printed.substr(pay, printed.find('\n', pay) - pay);
            EXPECT_NE(payLine.find("123,45 zł"), std::string::npos) << payLine;
            EXPECT_NE(printed.find(qz::core::AmountInWords("PLN", 0, 123.45)), std::string::npos) << printed;

            if (way == Way::AltZ) PressAltZ();
            else qz::test::ClickAsTheMouseDoes(form.ZapisDow);
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(y.StoredHeaderField(Note, "KSIEG").AsString(), "+");
            EXPECT_EQ(y.StoredHeaderField(Note, "KSIEGN").AsInt(), 1);
            EXPECT_DOUBLE_EQ(Stored(y, "D1NETTOZW"), 123.45);
            EXPECT_DOUBLE_EQ(Stored(y, "SUMAD"), 123.45);
            EXPECT_EQ(y.StoredHeaderField(Note, "DFAKTZ").AsString(), "NS/5");
            EXPECT_EQ(y.StoredHeaderField(Note, "DSYMBOLKL").AsString(), "ODB1");
        }
    }
}

// A note whose amount is not what its entries add up to: the printout says so and
// prints the note's amount; the close judges it as any sale, so a VAT payer's note
// is left unbooked with the register's gross named, while a company outside VAT
// books it.
TEST(NoteForm, AmountOtherThanTheEntriesIsJudgedAsAnySale) {
    qz::test::EnsureApplication();
    struct Case {
        const char* payer;
        const char* ksieg;
    };
    for (const Case& k : {Case{"0", "?"}, Case{"1", "+"}}) {
        SCOPED_TRACE(std::string("VATOWIEC ") + k.payer);
        DocumentYear y;
        Prepare(y, k.payer);
        auto& dm = y.Open(Note);
        qz::test::ScriptedMessages messages;
        TODowRRH form(dm);
        qz::test::ShowActive(form);
        TypeNote("100,00");
        SetEntry(form, "200-01", "760", 123.45);

        messages.Expect(MessageKind::InformationOk, "Uwaga !", "Suma dowodu inna niż kwota sprzedaży.");
        const std::string printed = PrintedNote(form);
        EXPECT_NE(printed.find("100,00 zł"), std::string::npos) << printed;

        if (std::string(k.ksieg) == "?")
            messages.ExpectContaining(MessageKind::WarningOk,
                                      "-Brutto = " + qz::core::FormatAmountGrouped(100) + "\r-Dekret = " +
                                          qz::core::FormatAmountGrouped(123.45));
        qz::test::ClickAsTheMouseDoes(form.ZapisDow);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(y.StoredHeaderField(Note, "KSIEG").AsString(), k.ksieg);
        EXPECT_DOUBLE_EQ(Stored(y, "D1NETTOZW"), 100);
    }
}

// A text the note's amount refuses is said in the field's own words; the keyboard
// stays there with the text to be corrected, the note keeps the amount it held, and
// the save by Alt+Z is refused the same way, storing nothing.
TEST(NoteForm, RefusedAmountTextKeepsTheHeldAmount) {
    qz::test::EnsureApplication();
    struct Case {
        const char* typed;
        const char* said;  // a part of the refusal
    };
    const Case cases[] = {
        {"12,345", "Maksymalna liczba cyfr po przecinku"},
        {"1.234,56", "Błędna kwota: 1.234,56"},
        {"10000000000000", "Kwota w polu D1NETTOZW : 10 000 000 000 000,00 jest zbyt duża."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        DocumentYear y;
        Prepare(y, "0");
        auto& dm = y.Open(Note);
        qz::test::ScriptedMessages messages;
        TODowRRH form(dm);
        qz::test::ShowActive(form);
        TypeNote("50,00");
        SetEntry(form, "200-01", "760", 50);

        QLineEdit* amount = NoteAmount(form);
        ASSERT_TRUE(amount);
        qz::test::TypeOver(amount, QString::fromUtf8(k.typed));
        messages.ExpectContaining(MessageKind::WarningOk, k.said);
        Press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(messages.Pending(), 0u);
        EXPECT_EQ(FocusName(), "cxDBNetto00Zw2");
        EXPECT_EQ(amount->text().toStdString(), k.typed);
        EXPECT_DOUBLE_EQ(dm.cdsNotyRejT.FieldByName("D1NETTOZW").AsFloat(), 50);

        messages.ExpectContaining(MessageKind::WarningOk, k.said);
        PressAltZ();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(y.StoredHeaderField(Note, "KSIEG").AsString(), "-");
        EXPECT_EQ(Stored(y, "D1NETTOZW"), 0.0);

        // Corrected, the note is saved with the corrected amount.
        qz::test::TypeOver(amount, "50");
        PressAltZ();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(y.StoredHeaderField(Note, "KSIEG").AsString(), "+");
        EXPECT_DOUBLE_EQ(Stored(y, "D1NETTOZW"), 50);
    }
}

// A note between a buyer and a company whose names and addresses fill their
// fields: the note prints both whole, the addresses and NIPs moving down under the
// names as far as they need, with nothing printed over anything and no text under
// 6 pt.
TEST(NoteForm, PartiesAtTheirFieldsFullWidthPrintWholeWithNothingOverThem) {
    const qz::test::FullWidthParties full;
    qz::test::EnsureApplication();
    DocumentYear y;
    Prepare(y, "1");
    {
        qz::db::Table k;
        k.Open(y.year, qz::core::files::Contractors);
        ASSERT_TRUE(k.Locate("SYMBOLKL", {Value("ODB1")}));
        k.Edit();
        k.SetField("NAZWA1", Value(full.contractorName));
        k.SetField("NIP", Value("676-000-00-22"));
        k.SetField("KOD", Value("30-001"));
        k.SetField("MIASTO", Value(full.contractorTown));
        k.SetField("ULICA", Value(full.contractorStreet));
        k.SetField("NRDOM", Value("12345"));
        k.SetField("NRLOK", Value("67890"));
        k.Post();
    }
    auto& dm = y.Open(Note);
    auto& c = qz::core::Ctx();
    c.CompanyName1 = full.companyName1;
    c.CompanyName2 = full.companyName2;
    c.CompanyAddress = full.companyAddress;
    c.CompanyCity = full.companyTown;
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    qz::test::ShowActive(form);
    TypeNote("123,45");
    SetEntry(form, "200-01", "760", 123.45);
    const qz::report::Document note = PrintedNotePages(form);
    ASSERT_FALSE(note.pages.empty());
    const qz::report::Page& page = note.pages[0];
    const std::string buyer = form.ContractorName, buyerAddress = form.ContractorAddress;
    EXPECT_GE(buyer.size(), 120u) << buyer;
    EXPECT_NE(buyerAddress.find(full.contractorStreet), std::string::npos)
        << buyerAddress;
    for (const std::string& whole : {buyer, buyerAddress, c.CompanyName1 + " " + c.CompanyName2, c.CompanyAddress,
                                     c.CompanyCity, std::string("NIP : 676-000-00-22"), std::string("Obciążyliśmy")})
        EXPECT_TRUE(qz::test::PrintsWhole(page, whole)) << whole << "\n" << page.Dump();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
}
