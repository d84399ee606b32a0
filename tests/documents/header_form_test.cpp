// The document form's header slots driven offscreen: an impossible booking day,
// the sums panel, and a KP voucher of a cash document printed from the print menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "support/DrawnWidths.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

const std::string Dowod = "60-02-00003";

void Prepare(qz::test::DocumentYear& y) {
    y.AddAccount("100", 0, 0);
    y.AddAccount("200-1", 0, 0);
    y.AddParameters();
    y.AddDocument(1, Dowod, "2019-02-10");
    y.AddEntries({{1, Dowod, "100", "200-1", 300.0}, {2, Dowod, "100", "200-1", 0.5}}, "2019-02-10");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = Dowod;
    c.DocumentGroupCode = 60;
    c.DocumentDate = "2019-02-10";
    c.EditMode = true;
    c.NewDocument = false;
    c.LastEntryId = 2;
    c.EntryLineCounter = 2;
    c.CostSettlementAccount = "000";
    c.CashAccount = "100";
    c.PrintDate = "2019-03-01";
}

}  // namespace

TEST(HeaderForm, BookingDaySumsAndKpVoucher) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    TODowRRH form(dm);
    form.show();

    // The sums panel: both totals 300.50.
    EXPECT_EQ(form.PanelSUM->text().toStdString(), qz::core::FormatAmountGrouped(300.5) + " ");
    EXPECT_EQ(form.LaySumaRoznica->text().toStdString(), "Suma DOWODU");
    EXPECT_DOUBLE_EQ(qz::core::Ctx().DocumentSum, 300.5);

    // 29 February 2019 does not exist: day 1 of the number's month.
    messages.Expect(MessageKind::WarningOk, "Uwaga BŁĄD !", "Błędna data. ");
    form.cxMaskEdit1->setText("29");
    form.cxMaskEdit1Exit();
    EXPECT_EQ(form.cxMaskEdit1->text().toStdString(), "01");
    EXPECT_EQ(qz::core::Ctx().DocumentDate, "2019-02-01");
    // A valid day re-dates the document's entries.
    form.cxMaskEdit1->setText("28");
    form.cxMaskEdit1Exit();
    EXPECT_EQ(qz::core::Ctx().DocumentDate, "2019-02-28");
    dm.cdsNotyT.First();
    EXPECT_EQ(dm.cdsNotyT.FieldByName("DATA").AsString(), "2019-02-28");

    // KP of the current entry, printed into the preview hook.
    qz::report::Document shown;
    qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown = d; });
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
    dialogs.ExpectInputLine(std::string("KP 3/2019"));
    form.cxGridNoty->setCurrentIndex(form.EntriesModel()->index(0, 0));
    form.PrintMenuItem(3);
    qz::report::Report::SetPreviewHook(nullptr);
    EXPECT_EQ(qz::core::Ctx().ReportCode, 112);
    ASSERT_EQ(shown.pages.size(), 1u);
    const std::string dump = shown.pages[0].Dump();
    EXPECT_NE(dump.find("KP nr KP 3/2019"), std::string::npos) << dump;
    EXPECT_NE(dump.find("MA Konto 200-1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Od kogo : Konto 200-1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Data wystawienia 2019-02-28"), std::string::npos) << dump;
    EXPECT_NE(dump.find(qz::core::AmountInWords("PLN", 0, 300).substr(0, 12)), std::string::npos) << dump;

    form.ZapisDowClick();
}

// An entry's amount typed into its grid cell (F2 or a double click) is read as the
// amount editor reads it, never by a number editor that drops the decimal comma;
// the amount editor says a text that is no amount, and keeps it to be corrected.
TEST(HeaderForm, EntryAmountTypedInTheGridIsReadAsTheEditorReadsIt) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    Prepare(y);
    auto& dm = y.Open(Dowod);
    qz::test::ScriptedMessages messages;
    TODowRRH form(dm);
    form.show();
    auto& model = *form.EntriesModel();
    const QModelIndex cell = model.index(1, 3);
    for (const auto& [typed, stored] : {std::pair<const char*, double>{"12,5", 12.5}, {"1 234,56", 1234.56}}) {
        SCOPED_TRACE(typed);
        form.cxGridNoty->setCurrentIndex(cell);
        form.cxGridNoty->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(form.cxGridNoty->indexWidget(cell));
        ASSERT_NE(editor, nullptr) << "the cell's editor is no line edit";
        editor->setText(typed);
        form.cxGridNoty->itemDelegate()->setModelData(editor, form.cxGridNoty->model(), cell);
        emit form.cxGridNoty->itemDelegate()->closeEditor(editor);
        QApplication::processEvents();
        dm.cdsNotyT.SetRecNo(2);
        EXPECT_DOUBLE_EQ(dm.cdsNotyT.FieldByName("KWOTA").AsFloat(), stored);
    }
    form.cxGridNoty->setCurrentIndex(cell);
    form.cxEKWOTA->setFocus(Qt::TabFocusReason);   // the operator types in the amount editor
    QApplication::processEvents();
    form.cxEKWOTA->setText("1.234,56");
    messages.Expect(MessageKind::WarningOk, "UWAGA BŁĄD!", "Błędna kwota: 1.234,56");
    EXPECT_FALSE(form.cxEKWOTAExit());
    EXPECT_EQ(form.cxEKWOTA->text().toStdString(), "1.234,56");
    dm.cdsNotyT.Cancel();
    form.cxEKWOTA->setText("1 234,56");
    form.ZapisDowClick();
}

// The voucher's " Od kogo :" line, its name in bold, prints the name whole however
// long the account's name is, wrapped where it must be and never past its box.
TEST(HeaderForm, KpVoucherPrintsThePayersNameWhole) {
    qz::test::EnsureApplication();
    const char* names[] = {
        "Konto 200-1",
        "PRZEDSIĘBIORSTWO HANDLOWO-USŁUGOWE ŻÓŁW SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ",
        "Przedsiębiorstwo Handlowo-Usługowe Żółw Spółka z ograniczoną odpowiedzialnością",
        "HURTOWNIA ARTYKUŁÓW SPOŻYWCZYCH I PRZEMYSŁOWYCH MAŁGORZATA WIŚNIEWSKA-GRZĘDA",
    };
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        qz::test::DocumentYear y;
        Prepare(y);
        {
            qz::db::Table t;
            t.Open(y.year, qz::core::files::Accounts);
            ASSERT_TRUE(t.Locate("SYMBOL", {Value("200-1")}));
            t.Edit();
            t.SetField("NAZWA", Value(name));
            t.Post();
        }
        auto& dm = y.Open(Dowod);
        qz::test::ScriptedMessages messages;
        qz::test::ScriptedDialogs dialogs;
        TODowRRH form(dm);
        form.show();
        std::vector<qz::report::Document> shown;
        qz::report::Report::SetPreviewHook([&](const qz::report::Document& d, QWidget*) { shown.push_back(d); });
        messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
        dialogs.ExpectInputLine(std::string("KP 3/2019"));
        form.cxGridNoty->setCurrentIndex(form.EntriesModel()->index(0, 0));
        form.PrintMenuItem(3);
        qz::report::Report::SetPreviewHook(nullptr);
        ASSERT_EQ(shown.size(), 1u);
        int lines = 0;
        for (const auto& t : shown[0].pages.at(0).texts) {
            if (t.text.rfind(" Od kogo :", 0) != 0) continue;
            ++lines;   // once on each copy of the sheet
            EXPECT_EQ(qz::test::OneLine(t.text), std::string(" Od kogo : ") + name);
            for (double w : qz::test::DrawnLineWidths(t, *measurer)) EXPECT_LE(w, t.w - 1.0 + 1e-6) << t.text;
        }
        EXPECT_EQ(lines, 2);
        form.ZapisDowClick();
    }
}
