/*
 * Builds the account tree and the debit and credit pivot from the records of a test year and
 * checks their rows and sums. Each view is then turned into a table and saved as a workbook
 * through a scripted save dialog. A Python script reads the workbook back as text, so the check
 * does not lean on the code that wrote it. The tree comes from the open accounts table, while the
 * pivot needs the journal copy on disk before it can load.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DocumentYear.h"
#include "core/DataModule.h"
#include "documents/ChartBackstage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Launch.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Every row of the first sheet, cells joined by ";" (numbers to 10 significant digits,
// empty cells not written), read back by an independent reader.
std::string ReadXlsx(const std::string& file) {
    // Cells of type s hold an index into the shared strings; other values are printed with %.10g,
    // so the binary noise of a decimal sum does not reach the comparison. A cell absent from the
    // sheet leaves no gap between separators, which is why a total row reads Razem;111.1 with no
    // place for the name.
    const char* script = R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])) for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]
for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}row' % ns['m']):
    cells = []
    for c in row.findall('m:c', ns):
        v = c.find('m:v', ns)
        v = '' if v is None else v.text
        cells.append(shared[int(v)] if c.get('t') == 's' else ('%.10g' % float(v) if v else v))
    print(';'.join(cells))
)PY";
    const auto py = std::filesystem::path(file).parent_path() / "read.py";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(py) << script;
    std::string out;
    if (FILE* p = popen(("python3 '" + py.string() + "' '" + file + "'").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Swaps the open hook for one that does nothing and reports success, and puts the previous hook
// back at the end of the scope, so later tests find it unchanged.
struct NoOpen {
    qz::os::OpenHook previous = qz::os::SetOpenHook([](const std::string&) { return true; });
    ~NoOpen() { qz::os::SetOpenHook(previous); }
};

// The journal's XML copy as the year's close leaves it.
void WriteJournalCopy(const std::string& yearFolder,
                      const std::vector<std::tuple<std::string, std::string, std::string, double>>& rows) {
    qz::data::ClientDataSet ds("cdsNotyT");
    ds.AddField("DOWOD", qz::data::DataType::String, 15);
    ds.AddField("KONTO1", qz::data::DataType::String, 20);
    ds.AddField("KONTO2", qz::data::DataType::String, 20);
    ds.AddField("KWOTA", qz::data::DataType::Float);
    ds.CreateDataSet();
    for (const auto& [dowod, k1, k2, kwota] : rows) ds.AppendRecord({Value(dowod), Value(k1), Value(k2), Value(kwota)});
    ds.SaveToFile(yearFolder + "/cdsNotyT.xml");
}

}  // namespace

TEST(R3Views, TreeNestsAccountsUnderTheirParentWithGroupSumsAndExports) {
    qz::test::DocumentYear y;
    y.AddAccount("201-B", 10, 2.5);
    y.AddAccount("130", 1, 0);
    y.AddAccount("201-", 100, 0);  // its own ParentID is itself: a top node, not a loop
    y.AddAccount("201-A", 0.1, 0.2);
    y.AddAccount("403-X", 0, 7);   // no "403-" account: stands at the top
    auto& dm = y.Open();
    const AccountTree tree = BuildAccountTree(dm.cdsKontaT);
    ASSERT_EQ(tree.rows.size(), 5u);
    std::vector<std::string> order;
    // A row is written as symbol@level/parent, the parent being an index into the rows and -1 at
    // the top: 201-A@1/1 lies one level down, under row 1, which is 201-.
    for (const auto& r : tree.rows) order.push_back(r.symbol + "@" + std::to_string(r.level) + "/" + std::to_string(r.parent));
    EXPECT_EQ(order, (std::vector<std::string>{"130@0/-1", "201-@0/-1", "201-A@1/1", "201-B@1/1", "403-X@0/-1"}));
    EXPECT_EQ(tree.rows[1].children, (std::vector<int>{2, 3}));
    // A group sum covers the children without the parent's own balance: 0.1 + 10 = 10.1, though
    // 201- itself holds 100. The grand total takes each account once: 1 + 100 + 0.1 + 10 = 111.1.
    EXPECT_DOUBLE_EQ(tree.rows[1].groupWn, 10.1);
    EXPECT_DOUBLE_EQ(tree.rows[1].groupMa, 2.7);
    EXPECT_DOUBLE_EQ(tree.rows[1].groupRoznica, 7.4);
    EXPECT_DOUBLE_EQ(tree.rows[2].roznica, -0.1);
    EXPECT_EQ(tree.rows[0].groupWn, 0);
    EXPECT_DOUBLE_EQ(tree.totalWn, 111.1);
    EXPECT_DOUBLE_EQ(tree.totalMa, 9.7);
    EXPECT_DOUBLE_EQ(tree.totalRoznica, 101.4);

    // A loop of parents (possible only in hand-made rows) still shows every account.
    AccountTreeRow x, yRow;
    x.symbol = yRow.parentId = "X";
    yRow.symbol = x.parentId = "Y";
    const auto loop = BuildAccountTree({x, yRow});
    EXPECT_EQ(loop.rows.size(), 2u);

    qz::test::ScriptedDialogs dialogs;
    qz::test::ScriptedMessages messages;
    NoOpen noOpen;
    std::filesystem::create_directories(y.rq + "Dokumenty");
    dialogs.ExpectSaveFile(y.rq + "Dokumenty/drzewo.xlsx");
    const auto file = ExportChartView(AccountTreeTable(tree), false, false);
    ASSERT_TRUE(file);
    // Two spaces of indent mark the level, and a group sum line follows the last child, only for
    // an account that has children.
    EXPECT_EQ(ReadXlsx(*file),
              "Symbol;Nazwa;STANWN;STANMA;Różnica  WN-MA;Ostatnia data;Ost.Dowód\n"
              "130;Konto 130;1;0;1\n"
              "201-;Konto 201-;100;0;100\n"
              "  201-A;Konto 201-A;0.1;0.2;-0.1\n"
              "  201-B;Konto 201-B;10;2.5;7.5\n"
              "Suma grupy 201-;10.1;2.7;7.4\n"
              "403-X;Konto 403-X;0;7;-7\n"
              "Razem;111.1;9.7;101.4\n");
}

TEST(R3Views, PivotSumsDebitAndCreditPerAccountAndMonthAndExports) {
    qz::test::DocumentYear y;
    qz::test::ScriptedMessages messages;
    qz::data::ClientDataSet pivot("cdsNotyAnaliza");
    qz::core::InstallEntryCalcFields(pivot, true);

    messages.Expect(MessageKind::WarningOk, "Uwaga !",
                    "Brak zbioru : cdsNotyT.xml\rZamknij program i uruchom ponownie aby utworzyć szukany plik.");
    EXPECT_FALSE(LoadPivotData(pivot, y.year));
    EXPECT_FALSE(pivot.Active());

    // The month can come only from the document number, as no date is stored: 20-05-00001-FV falls
    // in 05. Account 201-A gets 100.1 + 0.2 = 100.3 on the debit side in May; in June the entry of
    // 5 stands on both its sides, giving 5 debit and 50 + 5 = 55 credit.
    WriteJournalCopy(y.year, {{"20-05-00001-FV", "201-A", "700", 100.1},
                              {"20-05-00002-FV", "201-A", "700", 0.2},
                              {"40-06-00003", "130", "201-A", 50},
                              {"40-06-00004", "201-A", "201-A", 5},
                              {"40-06-00005", "", "", 999}});  // no account: left out
    ASSERT_TRUE(LoadPivotData(pivot, y.year));
    const EntryPivot p = BuildEntryPivot(pivot);
    EXPECT_EQ(p.months, (std::vector<std::string>{"05", "06"}));
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].account, "130");
    EXPECT_EQ(p.rows[1].account, "201-A");
    EXPECT_EQ(p.rows[2].account, "700");
    const auto& a = p.rows[1];
    EXPECT_DOUBLE_EQ(a.byMonth.at("05").wn, 100.3);
    EXPECT_EQ(a.byMonth.at("05").ma, 0);
    EXPECT_EQ(a.byMonth.at("06").wn, 5);
    EXPECT_EQ(a.byMonth.at("06").ma, 55);
    EXPECT_DOUBLE_EQ(a.total.wn, 105.3);
    EXPECT_EQ(a.total.ma, 55);
    // A month without movement has no key in the row's map, so reading it with at() would throw;
    // the exported table shows 0 there.
    EXPECT_EQ(p.rows[2].byMonth.count("06"), 0u);
    EXPECT_DOUBLE_EQ(p.total.total.wn, 155.3);
    EXPECT_DOUBLE_EQ(p.total.total.ma, 155.3);

    qz::test::ScriptedDialogs dialogs;
    NoOpen noOpen;
    std::filesystem::create_directories(y.rq + "Dokumenty");
    dialogs.ExpectSaveFile(y.rq + "Dokumenty/analiza.xlsx");
    const auto file = ExportChartView(EntryPivotTable(p), false, false);
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadXlsx(*file),
              "Konto;05 WN;05 MA;06 WN;06 MA;Razem WN;Razem MA\n"
              "130;0;0;50;0;50;0\n"
              "201-A;100.3;0;5;55;105.3;55\n"
              "700;0;100.3;0;0;0;100.3\n"
              "Razem;100.3;100.3;55;55;155.3;155.3\n");
}
