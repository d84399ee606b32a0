// The bank list offscreen: ticking by keys, deleting ticked lines, posting with
// Enter while unticked lines remain.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QApplication>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/TBankImpO.h"
#include "platform/ui/WindowFit.h"
#include "support/GridWidths.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::ui::MessageKind;

namespace {

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

std::vector<int> Ticks(const TBankImpO& l) {
    std::vector<int> t;
    for (const auto& r : l.Lines()) t.push_back(r.wyb);
    return t;
}

// The bank document WB/1 of 15 May 2019, open with its one empty entry.
qz::core::TDM& OpenBankDocument(qz::test::DocumentYear& year) {
    qz::test::EnsureApplication();
    year.AddDocument(1, "WB/1", "2019-05-15");
    year.AddEntries({{1, "WB/1", "", "", 0.0}}, "2019-05-15");
    auto& dm = year.Open("WB/1");
    auto& c = qz::core::Ctx();
    c.CurrentDocumentNumber = "WB/1";
    c.DocumentDate = "2019-05-15";
    c.LastEntryId = 1;
    c.EntryLineCounter = 1;
    return dm;
}

}  // namespace

TEST(BankList, TicksDeletesAndPostsByKeys) {
    qz::test::DocumentYear year;
    auto& dm = OpenBankDocument(year);
    auto& c = qz::core::Ctx();
    std::vector<StagedBankLine> lines(4);
    for (int i = 0; i < 4; ++i) {
        lines[i].opis1 = "L" + std::to_string(i + 1);
        lines[i].dataTr = "15.05.2019";
        lines[i].kwota = i + 1;
        lines[i].wn = "130-";
        lines[i].ma = "200-";
    }
    ExportBankLines(c.CompanyDataPath, lines);

    qz::test::ScriptedMessages messages;
    TBankImpO list(dm);
    ASSERT_EQ(list.Lines().size(), 4u);
    list.Grid()->selectRow(0);
    Key(list.Grid(), Qt::Key_Space, Qt::ControlModifier);  // tick line 1, move to 2
    Key(list.Grid(), Qt::Key_Space);                        // tick line 2
    EXPECT_EQ(Ticks(list), (std::vector<int>{1, 1, 0, 0}));
    Key(list.Grid(), Qt::Key_Space, Qt::ShiftModifier);     // untick line 2, back to 1
    EXPECT_EQ(Ticks(list), (std::vector<int>{1, 0, 0, 0}));

    // "&Kasuj " with no ticked line deletes nothing.
    list.AllBox()->click();  // tick all
    list.AllBox()->click();  // untick all
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true)
        .Expect(MessageKind::WarningOk, "Uwaga - kasowanie anulowane!", "Brak zaznaczonych pozycji do skasowania ");
    list.DeleteButton()->click();
    EXPECT_EQ(list.Lines().size(), 4u);

    // Delete removes the ticked line 4.
    list.Grid()->selectRow(3);
    list.TickButton()->click();
    messages.Expect(MessageKind::WarningYesNo, "Uwaga !", {}, true);
    Key(list.Grid(), Qt::Key_Delete);
    ASSERT_EQ(list.Lines().size(), 3u);

    // Enter posts line 1 and stays open on the other two.
    list.Grid()->selectRow(0);
    list.TickButton()->click();
    Key(list.Grid(), Qt::Key_Return);
    EXPECT_EQ(list.Lines().size(), 2u);
    EXPECT_NE(list.result(), QDialog::Accepted);
    EXPECT_EQ(c.LastEntryId, 1);  // the empty first entry is filled under its own key
    ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {qz::db::Value(1)}));
    EXPECT_EQ(dm.cdsNotyT.FieldByName("OPIS").AsString(), "L1  ");
}

// On a 1366x768 screen the bank list shows every caption whole (" Rachunek
// kontrahenta" was cut to "chunek kontrahe") and the lines' dates, texts,
// accounts, amounts and account numbers too.
TEST(BankList, CaptionsAndLinesWholeAt1366x768) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear year;
    year.AddDocument(1, "WB/1", "2019-05-15");
    auto& dm = year.Open("WB/1");
    auto& c = qz::core::Ctx();
    std::vector<StagedBankLine> lines(2);
    lines[0].dataTr = "15.05.2019";
    lines[0].opis1 = "PRZELEW PRZYCHODZĄCY - HURTEX SP. Z O.O.";
    lines[0].opis2 = "FV 125/05/2019";
    lines[0].opis3 = "ZAPŁATA ZA FAKTURĘ";
    lines[0].kwota = 12345.67;
    lines[0].wn = "130-01";
    lines[0].ma = "201-01-HURTEX";
    lines[0].rachBnk = "61 1090 1014 0000 0712 1981 2874";
    lines[1] = lines[0];
    lines[1].kwota = -1500;
    ExportBankLines(c.CompanyDataPath, lines);

    qz::test::ScriptedMessages messages;
    TBankImpO list(dm);
    list.show();
    list.resize(qz::ui::OpeningSize(&list, QSize(1366 - 8, 768 - 34)));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_EQ(list.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(qz::test::CaptionsCutIn(list.Grid()), std::vector<std::string>{});
    EXPECT_EQ(qz::test::CellsCutIn(list.Grid()), std::vector<std::string>{});
    list.reject();
}

// A list read before fractions of a grosz were refused may still hold one: the
// posting leaves that line on the list, names it, and posts the others.
TEST(BankList, ALineOfAFractionOfAGroszStaysOnTheListUnposted) {
    qz::test::DocumentYear year;
    auto& dm = OpenBankDocument(year);
    auto& c = qz::core::Ctx();
    std::vector<StagedBankLine> lines(2);
    for (auto& l : lines) {
        l.dataTr = "15.05.2019";
        l.kwota = 10;
        l.wn = "130-";
        l.ma = "200-";
    }
    ExportBankLines(c.CompanyDataPath, lines);
    {
        qz::db::Table t;
        t.Open(c.CompanyDataPath, kBankConvertedFile);
        ASSERT_TRUE(t.FindKey({qz::db::Value(2)}));
        t.Edit();
        t.SetField("Kwota", 1234.567);
        t.Post();
    }

    qz::test::ScriptedMessages messages;
    TBankImpO list(dm);
    list.AllBox()->click();
    messages.ExpectContaining(MessageKind::WarningOk, "Pozycja nr 2 : kwota ma więcej niż dwie cyfry po przecinku");
    list.PostButton()->click();
    ASSERT_EQ(list.Lines().size(), 1u);
    EXPECT_EQ(list.Lines()[0].id, 2);
    // The posted line leaves the table with the document's save.
    EXPECT_EQ(ReadBankLines(c.CompanyDataPath, true).size(), 2u);
    for (dm.cdsNotyT.First(); !dm.cdsNotyT.Eof(); dm.cdsNotyT.Next())
        EXPECT_NE(dm.cdsNotyT.FieldByName("KWOTA").AsFloat(), 1234.567);
}
