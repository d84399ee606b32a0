// The synthetic list of the chart of accounts: the three-digit symbol rule, and
// the list driven offscreen (new account accepted and refused as a duplicate,
// name and type edited on the row, deletion, back to the analytic list).
#include <gtest/gtest.h>

#include <map>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/SyntheticAccounts.h"
#include "documents/TKontaHO.h"
#include "platform/db/Table.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::test::DocumentYear;
using qz::ui::MessageKind;

namespace {

void Put(const std::string& folder, const char* file, const std::vector<std::vector<std::pair<const char*, std::string>>>& rows) {
    Table t;
    t.Open(folder, file);
    for (const auto& row : rows) {
        t.Append();
        for (const auto& [f, v] : row) t.SetField(f, Value(v));
        t.Post();
    }
}

// SSYMBOL -> "SNAZWA|GRP" as stored.
std::map<std::string, std::string> Stored(const std::string& year) {
    std::map<std::string, std::string> out;
    Table t;
    t.Open(year, qz::core::files::SyntheticAccounts);
    for (t.First(); !t.IsEmpty() && !t.Eof(); t.Next())
        out[t.FieldByName("SSYMBOL").AsString()] =
            t.FieldByName("SNAZWA").AsString() + "|" + t.FieldByName("GRP").AsString();
    return out;
}

TEST(SyntheticRules, OnlyAConfirmedThreeDigitTextIsASymbol) {
    const struct {
        bool confirmed;
        std::string typed;
        bool taken;
    } cases[] = {{true, "401", true}, {true, "40", false},  {true, "4011", false}, {true, "4A1", false},
                 {true, " 40", false}, {false, "401", false}, {true, "", false}};
    for (const auto& k : cases)
        EXPECT_EQ(SyntheticSymbolFromInput(k.confirmed, k.typed).has_value(), k.taken) << k.typed;
    EXPECT_EQ(SyntheticDuplicateText("401"), " Pozycja o symbolu » 401« już istnieje.");
}

TEST(SyntheticList, AddRefuseEditDeleteAndBackToTheAnalyticList) {
    qz::test::EnsureApplication();
    DocumentYear y;
    y.AddAccount("201-01", 0, 0);
    y.AddAccount("402", 0, 0);
    Put(y.year, qz::core::files::SyntheticAccounts,
        {{{"SSYMBOL", "201"}, {"SNAZWA", "ROZRACHUNKI"}, {"GRP", "01"}},
         {{"SSYMBOL", "402"}, {"SNAZWA", "USŁUGI OBCE"}, {"GRP", "04"}}});
    Put(y.system, qz::core::files::AccountTypes,
        {{{"GRP", "01"}, {"NazwaGRP", "AKTYWA"}}, {{"GRP", "04"}, {"NazwaGRP", "KOSZTY"}}});
    auto& dm = y.Open();
    auto& c = qz::core::Ctx();
    c.ListCaller = 0;
    c.SelectedAccountSymbol = "402";
    qz::test::ScriptedMessages m;
    qz::test::ScriptedDialogs d;

    TKontaHO chart(dm);
    chart.show();
    chart.SyntetyczneClick();
    ASSERT_TRUE(chart.SyntheticShown());
    EXPECT_EQ(chart.LabPoziom->text().toStdString(), " Konta SYNTETYCZNE ");
    EXPECT_EQ(chart.LabLista->text().toStdString(), "Lista kont  SYNTETYCZNYCH");
    EXPECT_EQ(chart.BtnZamknij->text().toStdString(), "&Zamknij Konta SYNT.");
    EXPECT_FALSE(chart.edtSzukaj->isVisible());
    EXPECT_FALSE(chart.BtnSyntetyczne->isEnabled());
    EXPECT_FALSE(chart.BtnAktualizuj->isEnabled());
    EXPECT_EQ(chart.cxGridSynt->model()->rowCount(), 2);

    // A new account: the row with the default name and type, then its panel for editing.
    d.ExpectInputLine("300");
    chart.NoweClick();
    EXPECT_EQ(chart.CurrentSyntheticSymbol(), "300");
    ASSERT_EQ(d.InputRequests().size(), 1u);
    const auto& request = d.InputRequests()[0];
    EXPECT_EQ(request.caption, "Nowe konto syntetyczne ");
    EXPECT_EQ(request.label, "&Symbol konta (3 cyfry)");
    EXPECT_EQ(request.text, "");
    EXPECT_EQ(request.maxLength, 3);
    EXPECT_EQ(request.width, 45);
    EXPECT_EQ(Stored(y.year)["300"], "<KONTO SYNTETYCZNE>|01");
    ASSERT_TRUE(chart.edtSNazwa->isEnabled());
    chart.edtSNazwa->setText("MATERIAŁY");
    chart.cbTypKonta->setCurrentIndex(chart.cbTypKonta->findData("04"));
    EXPECT_EQ(chart.LabTypNazwa->text().toStdString(), "KOSZTY");

    // The same symbol again is refused (and the edit above is written first).
    d.ExpectInputLine("300");
    m.Expect(MessageKind::WarningOk, "UWAGA !", " Pozycja o symbolu » 300« już istnieje.");
    chart.NoweClick();
    EXPECT_EQ(chart.CurrentSyntheticSymbol(), "300");
    // A text that is not three digits, and a cancelled dialog, add nothing.
    d.ExpectInputLine("30");
    chart.NoweClick();
    d.ExpectInputLine(std::nullopt);
    chart.NoweClick();
    EXPECT_EQ(Stored(y.year), (std::map<std::string, std::string>{
                                  {"201", "ROZRACHUNKI|01"}, {"300", "MATERIAŁY|04"}, {"402", "USŁUGI OBCE|04"}}));

    // Deleting: the question names the row; No keeps it, Yes deletes it.
    m.Expect(MessageKind::WarningYesNo, "Uwaga ! - Kasowanie pozycji w zbiorze.",
             "Symbol: 300\rNazwa: MATERIAŁY\r\r Czy chcesz skasować wybraną pozycję ?", false);
    chart.KasujClick();
    EXPECT_EQ(Stored(y.year).count("300"), 1u);
    m.Expect(MessageKind::WarningYesNo, "Uwaga ! - Kasowanie pozycji w zbiorze.", {}, true);
    chart.KasujClick();
    EXPECT_EQ(Stored(y.year).count("300"), 0u);
    EXPECT_EQ(chart.cxGridSynt->model()->rowCount(), 2);
    // A synthetic account goes whatever analytic accounts lie under it.
    c.SelectedAccountSymbol = "402";
    chart.cxGridSynt->setCurrentIndex(chart.cxGridSynt->model()->index(0, 0));
    EXPECT_EQ(chart.CurrentSyntheticSymbol(), "201");
    m.Expect(MessageKind::WarningYesNo, "Uwaga ! - Kasowanie pozycji w zbiorze.", {}, true);
    chart.KasujClick();
    EXPECT_EQ(Stored(y.year).count("201"), 0u);

    // The close command leaves the synthetic list, not the window.
    chart.ZamknijClick();
    EXPECT_FALSE(chart.SyntheticShown());
    EXPECT_TRUE(chart.isVisible());
    EXPECT_FALSE(dm.KontSynT.Active());
    EXPECT_FALSE(dm.TypKont.Active());
    EXPECT_EQ(chart.LabPoziom->text().toStdString(), " Konta ANALITYCZNE ");
    EXPECT_EQ(chart.LabLista->text().toStdString(), "Lista kont  ANALITYCZNYCH");
    EXPECT_EQ(chart.BtnZamknij->text().toStdString(), "&Zamknij Konta");
    EXPECT_TRUE(chart.BtnSyntetyczne->isEnabled());
    EXPECT_TRUE(chart.cxGrid->isVisible());
    EXPECT_EQ(chart.CurrentSymbol(), "402");
    EXPECT_EQ(dm.cdsKontaT.RecordCount(), 2);  // the analytic accounts stay
    chart.ZamknijClick();
    EXPECT_EQ(chart.result(), QDialog::Rejected);
}

}  // namespace
