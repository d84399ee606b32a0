/*
 * Runs the work behind the chart's printouts, which are the entries of one account, the export to
 * xlsx and xls, and the import of accounts from another year, against real tables and files in a
 * test year. File dialogs and messages are scripted before each call that raises them, and a hook
 * records what would be opened. Exported files are read back with outside tools, python3 and
 * xls2csv, so the writer is not judged by its own reader. The import is judged on the stored
 * accounts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/ChartBackstage.h"
#include "platform/db/Table.h"
#include "platform/os/Launch.h"
#include "support/FailingWrites.h"
#include "support/SavedFiles.h"
#include "support/ScriptedUi.h"

using namespace qz::documents;
using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Returns what the command prints to its standard output. The exit status is dropped and a command
// that cannot be started gives an empty string, so a failed tool shows up as missing text in the
// comparison.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// First two columns of every row of the sheet, read back by an independent reader.
std::string ReadXlsxFirstColumns(const std::filesystem::path& file) {
    // Prints up to three cells of each row joined by semicolons. A cell of type "s" holds an index
    // into the shared strings and is looked up there; other values are printed as stored.
    const char* script = R"PY(
import sys, zipfile, re, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = [''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])) for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]
for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}row' % ns['m']):
    cells = []
    for c in row.findall('m:c', ns)[:3]:
        v = c.find('m:v', ns).text
        cells.append(shared[int(v)] if c.get('t') == 's' else v)
    print(';'.join(cells))
)PY";
    const auto py = file.parent_path() / "read.py";
    std::ofstream(py) << script;
    return RunCommand("python3 '" + py.string() + "' '" + file.string() + "'");
}

// Replaces the program's open hook for as long as the object lives and restores the earlier one at
// the end. The hook keeps a pointer to this object, so the object must stay where it was made.
struct Opened {
    std::vector<std::string> paths;
    qz::os::OpenHook previous;
    Opened() {
        previous = qz::os::SetOpenHook([this](const std::string& p) {
            paths.push_back(p);
            return true;
        });
    }
    ~Opened() { qz::os::SetOpenHook(previous); }
};

}  // namespace

TEST(ChartprintBackstage, EntriesOfAnAccountOnEitherOrBothSides) {
    qz::test::DocumentYear y;
    y.AddEntries({{1, "20-05-00001-FV", "403", "201-A", 100}, {2, "40-05-00002", "201-A", "130", 60},
                  {3, "40-05-00003", "201-A", "201-A", 5}, {4, "40-05-00004", "100", "130", 9}});
    qz::test::ScriptedMessages messages;
    const auto e = LoadAccountEntries(y.year, "201-A");
    // The entry between 100 and 130 is left out, and the one with 201-A on both sides is listed
    // once with 5 on each. In the first entry 201-A is the second account, so the 100 counts as
    // credit and the other account is 403.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].calcMa, 100);
    EXPECT_EQ(e[0].calcWn, 0);
    EXPECT_EQ(e[0].calcKontoPrz, "403");
    EXPECT_EQ(e[1].calcWn, 60);
    EXPECT_EQ(e[1].calcKontoPrz, "130");
    EXPECT_EQ(e[2].calcWn, 5);
    EXPECT_EQ(e[2].calcMa, 5);
    // A quote in the symbol is a value, not SQL.
    messages.Expect(MessageKind::InformationOk, "Informacja !", "Brak danych w wybranym okresie. \r");
    EXPECT_TRUE(LoadAccountEntries(y.year, "201' OR '1'='1").empty());
    // The name is cut to 48 of its 60 letters: 26 characters of heading, 48 of name and one blank
    // make the 75 compared.
    EXPECT_EQ(AccountEntriesCaption("201-A", std::string(60, 'N')).substr(0, 75),
              "Zapisy dla konta : 201-A  " + std::string(48, 'N') + " ");
}

TEST(ChartprintBackstage, ChartExportsToXlsxAndXlsAndReadsBack) {
    qz::test::DocumentYear y;
    y.AddAccount("200-ŁÓDŹ", 1234.5, 0);
    y.AddAccount("403", 0, 10);
    auto& dm = y.Open();
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    Opened opened;
    std::filesystem::create_directories(y.rq + "Dokumenty");
    const auto table = AccountListTable(dm.cdsKontaT);

    dialogs.ExpectSaveFile(y.rq + "Dokumenty/konta.xlsx");
    const auto xlsx = ExportChartView(table, false, false);
    ASSERT_TRUE(xlsx);
    // The name chosen in lower case is written in capitals, so callers must use the returned path
    // and not the one picked in the dialog.
    EXPECT_EQ(std::filesystem::path(*xlsx).filename(), "KONTA.XLSX");
    EXPECT_EQ(dialogs.FileRequests()[0].fileName, "Konta.xlsx");
    EXPECT_EQ(dialogs.FileRequests()[0].filter, "Nazwa pliku|*.xlsx");
    EXPECT_EQ(ReadXlsxFirstColumns(*xlsx), "Symbol;Nazwa;STANWN\n200-ŁÓDŹ;Konto 200-ŁÓDŹ;1234.5\n403;Konto 403;0\n");

    dialogs.ExpectSaveFile(y.rq + "Dokumenty/kontasynt.xls");
    // With both flags true the result is an xls file suggested as KontaSynt.xls; with both false,
    // above, it was an xlsx suggested as Konta.xlsx.
    const auto xls = ExportChartView(table, true, true);
    ASSERT_TRUE(xls);
    EXPECT_EQ(dialogs.FileRequests()[1].fileName, "KontaSynt.xls");
    const std::string back = RunCommand("xls2csv -q 0 -c ';' -d utf-8 '" + *xls + "' 2>&1");
    EXPECT_NE(back.find("200-ŁÓDŹ;Konto 200-ŁÓDŹ;1234.5;0;1234.5"), std::string::npos) << back;
    EXPECT_EQ(opened.paths, (std::vector<std::string>{"file://" + *xlsx, "file://" + *xls}));

    // A file that cannot be written is reported and never opened.
    dialogs.ExpectSaveFile(y.rq + "Brak/konta.xlsx");
    messages.ExpectContaining(MessageKind::WarningOk, "Wystąpił błąd przy tworzeniu zbioru");
    EXPECT_FALSE(ExportChartView(table, false, false));
    EXPECT_EQ(opened.paths.size(), 2u);

    // Another file under the upper-cased name is replaced only after a question;
    // a failing disk keeps the older file, is said, and opens nothing.
    const std::string older = qz::test::FileBytes(*xls);
    // The dialog returns the lower-case name, which is not the file already there, so the export
    // itself has to ask before replacing KONTASYNT.XLS. In the next block the existing name is
    // picked exactly, and no question is scripted.
    dialogs.ExpectSaveFile(y.rq + "Dokumenty/kontasynt.xls");
    messages.ExpectContaining(MessageKind::WarningYesNo, "KONTASYNT.XLS", false);
    EXPECT_FALSE(ExportChartView(table, true, true));
    {
        qz::test::FailingWrites full(y.rq + "Dokumenty", 1, qz::test::WriteFault::DiskFull);
        dialogs.ExpectSaveFile(*xls);
        messages.Expect(MessageKind::WarningOk, "Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + *xls);
        EXPECT_FALSE(ExportChartView(table, true, true));
    }
    EXPECT_EQ(qz::test::FileBytes(*xls), older);
    EXPECT_EQ(opened.paths.size(), 2u);
}

TEST(ChartprintBackstage, ImportAddsOnlyMissingSymbols) {
    qz::test::DocumentYear y;
    y.AddAccount("100", 50, 0);
    const std::string other = y.company + "/2018";
    std::filesystem::create_directories(other);
    Table::Create(other, qz::core::TableLayout(qz::core::files::Accounts));
    {
        Table t;
        t.Open(other, qz::core::files::Accounts);
        // Three kinds of row: a symbol already in the chart, one that needs folding and loses its
        // slash to become 201-ZUK1, and one with nothing left once its slashes are dropped. Only
        // the second is added, hence the count of 1. The 99.0 marks totals that must not come
        // across.
        for (auto [sym, name] : {std::pair{"100", "KASA STARA"}, std::pair{"201-żuk/1", "DOSTAWCA"}, std::pair{"//", "PUSTY"}}) {
            t.Append();
            t.SetField("SYMBOL", Value(std::string(sym)));
            t.SetField("NAZWA", Value(std::string(name)));
            t.SetField("STANWN", Value(99.0));
            t.Post();
        }
    }
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;

    dialogs.ExpectOpenFile(y.year + "/Kontaqz.db");
    messages.Expect(MessageKind::WarningOk, "Uwaga !", "Import z bieżącej tabeli niedozwolony.\rZmień folder");
    // Picking the year's own table is refused with -1, which stays distinct from 0, an import that
    // ran and found nothing to add.
    EXPECT_EQ(ImportAccounts(y.year), -1);

    dialogs.ExpectOpenFile(other + "/Kontaqz.db");
    messages.Expect(MessageKind::InformationOk, "Informacja", "Import kont zakończony.");
    EXPECT_EQ(ImportAccounts(y.year), 1);
    double wn = 0, ma = 0;
    ASSERT_TRUE(y.StoredBalance("201-ZUK1", wn, ma));
    EXPECT_EQ(wn, 0);
    ASSERT_TRUE(y.StoredBalance("100", wn, ma));
    EXPECT_EQ(wn, 50);  // existing accounts unchanged
    Table t;
    t.Open(y.year, qz::core::files::Accounts);
    ASSERT_TRUE(t.FindKey({Value(std::string("100"))}));
    EXPECT_EQ(t.FieldByName("NAZWA").AsString(), "Konto 100");

    messages.Expect(MessageKind::InformationOk, "Informacja", "Import kont zakończony.");
    // Importing the same file again adds nothing, since 201-ZUK1 is now in the chart and is
    // recognised under its cleaned symbol.
    EXPECT_EQ(ImportAccountsFrom(y.year, other + "/Kontaqz.db"), 0);
}
