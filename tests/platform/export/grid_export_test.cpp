#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/export/GridExport.h"
#include "platform/export/ZipCheck.h"
#include "platform/os/Launch.h"
#include "platform/ui/Grid.h"
#include "support/SavedFiles.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

using namespace qz::xport;

namespace {

std::string Run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// An independent reader of the .xlsx: the sheet's cells, rows by lines, cells by
// tabs, texts resolved from the shared strings, numbers as stored. A damaged zip
// entry is said first.
std::string ReadXlsx(const std::filesystem::path& file) {
    const char* script = R"PY(
import sys, zipfile, re, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad: print('damaged entry', bad)
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
for row in sheet.iter('{%s}row' % ns['m']):
    cells = {}
    for c in row.findall('m:c', ns):
        col = re.match('[A-Z]+', c.get('r')).group(0)
        v = c.find('m:v', ns)
        text = '' if v is None else v.text
        if c.get('t') == 's': text = shared[int(text)]
        cells[ord(col) - 65] = text
    n = max(cells) + 1 if cells else 0
    print('\t'.join(cells.get(i, '') for i in range(n)))
)PY";
    // (not beside the file: the tests of failing writes check that nothing is left there)
    const std::filesystem::path py =
        std::filesystem::temp_directory_path() / ("qz_read_xlsx_" + std::to_string(::getpid()) + ".py");
    std::ofstream(py) << script;
    return Run("python3 '" + py.string() + "' '" + file.string() + "'");
}

// Debian's catdoc reader of .xls files: ";" between cells, UTF-8 out.
std::string ReadXls(const std::filesystem::path& file) {
    return Run("xls2csv -q 0 -c ';' -d utf-8 '" + file.string() + "' 2>&1");
}

// A grid of contractors: a hidden column and a hidden row must not be exported.
struct Grid {
    QStandardItemModel model{0, 5};
    QTableView view;
    Grid() {
        model.setHorizontalHeaderLabels({"Symbol", "Nazwa", "Ukryta", "Kwota", "Ilość"});
        auto add = [&](QString sym, QString name, QVariant amount, QVariant qty) {
            QList<QStandardItem*> items;
            items << new QStandardItem(sym) << new QStandardItem(name) << new QStandardItem("x");
            auto* a = new QStandardItem;
            a->setData(amount, Qt::EditRole);
            auto* q = new QStandardItem;
            q->setData(qty, Qt::EditRole);
            items << a << q;
            model.appendRow(items);
        };
        add("ŻÓŁW", "Zakład Łódź; oddział \"Północ\"", 1234.5, 7);
        add("UKRYTY", "nie eksportować", 1.0, 1);
        add("ĄĘ", "Gęś sp. z o.o.", -0.25, QVariant());
        view.setModel(&model);
        view.setColumnHidden(2, true);
        view.setRowHidden(1, true);
    }
};

}  // namespace

TEST(GridExport, VisibleColumnsAndRowsOfTheView) {
    Grid g;
    GridTable t = TableFromView(g.view);
    EXPECT_EQ(t.captions, (std::vector<std::string>{"Symbol", "Nazwa", "Kwota", "Ilość"}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][0].text, "ŻÓŁW");
    EXPECT_TRUE(t.rows[0][2].numeric);
    EXPECT_DOUBLE_EQ(t.rows[0][2].number, 1234.5);
    EXPECT_TRUE(t.rows[0][3].integer);
    EXPECT_FALSE(t.rows[1][3].numeric);  // empty cell
    // Columns moved in the header are exported in the order shown.
    g.view.horizontalHeader()->moveSection(3, 0);
    EXPECT_EQ(TableFromView(g.view).captions.front(), "Kwota");
}

// A grouped grid is exported as shown: grouped rows together, in the group order,
// rows the view filters out and hidden columns left out.
TEST(GridExport, GroupedGridRowsInTheOrderShown) {
    Grid g;
    g.model.appendRow({new QStandardItem("ŻUBR"), new QStandardItem("Zakład Łódź; drugi"), new QStandardItem("x")});
    qz::ui::GridView grid;
    grid.SetSource(&g.model);
    grid.SetColumns({{.source = 0, .caption = "Symbol"}, {.source = 1, .caption = "Nazwa"},
                     {.source = 2, .caption = "Ukryta"}});
    grid.View()->setColumnHidden(2, true);
    grid.SetGroupColumns({0});
    grid.Model().SetRowFilter([](int r) { return r != 1; });
    const GridTable t = TableFromGrid(grid);
    EXPECT_EQ(t.captions, (std::vector<std::string>{"Symbol", "Nazwa"}));
    std::vector<std::string> symbols;
    for (const auto& row : t.rows) symbols.push_back(row.at(0).text);
    // The grid's own order of its rows in view, which grouping has changed.
    std::vector<std::string> shown;
    for (int r : grid.Model().VisibleSourceRows()) shown.push_back(g.model.item(r, 0)->text().toStdString());
    EXPECT_EQ(symbols, shown);
    EXPECT_NE(shown, (std::vector<std::string>{"ŻÓŁW", "ĄĘ", "ŻUBR"}));  // not the stored order
    EXPECT_EQ(symbols.size(), 3u);
}

TEST(GridExport, XlsxReadBackHasTheSameCells) {
    qz::test::TempFolder tmp;
    Grid g;
    std::string err;
    ASSERT_TRUE(WriteXlsx(TableFromView(g.view), (tmp / "k.xlsx").string(), "Kontrahenci", &err)) << err;
    EXPECT_EQ(ReadXlsx(tmp / "k.xlsx"),
              "Symbol\tNazwa\tKwota\tIlość\n"
              "ŻÓŁW\tZakład Łódź; oddział \"Północ\"\t1234.5\t7\n"
              "ĄĘ\tGęś sp. z o.o.\t-0.25\n");
}

TEST(GridExport, XlsReadBackBySecondReaderHasTheSameCells) {
    qz::test::TempFolder tmp;
    Grid g;
    std::string err;
    ASSERT_TRUE(WriteXls(TableFromView(g.view), (tmp / "k.xls").string(), "Kontrahenci", &err)) << err;
    const std::string bytes = ReadFile(tmp / "k.xls");
    ASSERT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(ReadXls(tmp / "k.xls"),
              "Symbol;Nazwa;Kwota;Ilość\n"
              "ŻÓŁW;Zakład Łódź; oddział \"Północ\";1234.5;7\n"
              "ĄĘ;Gęś sp. z o.o.;-0.25\n\f");
}

TEST(GridExport, XlsWithAStringTableOverManyRecords) {
    // Thousands of distinct texts overflow the first string record: strings then
    // continue in further records, some split in the middle.
    qz::test::TempFolder tmp;
    GridTable t;
    t.captions = {"Lp", "Opis"};
    std::string longText;
    for (int i = 0; i < 700; ++i) longText += "źdźbło ";
    for (int i = 0; i < 3000; ++i) {
        GridCell lp;
        lp.numeric = lp.integer = true;
        lp.number = i + 1;
        lp.text = std::to_string(i + 1);
        t.rows.push_back({lp, {"Pozycja żółta nr " + std::to_string(i + 1)}});
    }
    t.rows[1500][1].text = longText;
    std::string err;
    ASSERT_TRUE(WriteXls(t, (tmp / "d.xls").string(), "Dane", &err)) << err;
    const std::string csv = ReadXls(tmp / "d.xls");
    EXPECT_NE(csv.find("\n1;Pozycja żółta nr 1\n"), std::string::npos);
    EXPECT_NE(csv.find("\n1501;" + longText + "\n"), std::string::npos);
    EXPECT_NE(csv.find("\n3000;Pozycja żółta nr 3000\n"), std::string::npos);

    GridTable tooBig;
    tooBig.captions = {"A"};
    tooBig.rows.resize(65536, {GridCell{"x"}});
    EXPECT_FALSE(WriteXls(tooBig, (tmp / "big.xls").string(), "A", &err));
    EXPECT_FALSE(std::filesystem::exists(tmp / "big.xls"));
    EXPECT_NE(err.find("65536"), std::string::npos);
}

TEST(GridExport, CsvInWindows1250AndOpenedOnlyWhenWritten) {
    qz::test::TempFolder tmp;
    Grid g;
    std::vector<std::string> opened;
    auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    std::string err;
    const std::string path = (tmp / "k.csv").string();
    ASSERT_TRUE(ExportGrid(TableFromView(g.view), path, FormatForPath(path), {}, &err)) << err;
    EXPECT_EQ(ReadFile(tmp / "k.csv"),
              "Symbol;Nazwa;Kwota;Ilo\x9C\xE6\r\n"
              "\xAF\xD3\xA3W;\"Zak\xB3\x61\x64 \xA3\xF3\x64\x9F; oddzia\xB3 \"\"P\xF3\xB3noc\"\"\";1234.5;7\r\n"
              "\xA5\xCA;G\xEA\x9C sp. z o.o.;-0.25;\r\n");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("k.csv"), std::string::npos);

    // A file that cannot be written is reported and not opened.
    for (const char* name : {"k.csv", "k.xls", "k.xlsx"}) {
        const std::string bad = (tmp / "no-such-folder" / name).string();
        err.clear();
        EXPECT_FALSE(ExportGrid(TableFromView(g.view), bad, FormatForPath(bad), {}, &err)) << name;
        EXPECT_FALSE(err.empty()) << name;
    }
    EXPECT_EQ(opened.size(), 1u);
    qz::os::SetOpenHook(previous);

    EXPECT_EQ(FormatForPath("A.XLSX"), GridFormat::Xlsx);
    EXPECT_EQ(FormatForPath("a.Xls"), GridFormat::Xls);
    EXPECT_EQ(FormatForPath("a.txt"), GridFormat::Csv);
}

namespace {

// A grid whose files take many writes: thousands of rows with Polish texts and amounts.
GridTable ManyRows(int count) {
    GridTable t;
    t.captions = {"Lp", "Opis", "Kwota"};
    for (int i = 0; i < count; ++i) {
        GridCell lp{std::to_string(i + 1), true, true, double(i + 1)};
        GridCell amount{"", true, false, i * 1000.25};
        t.rows.push_back({lp, {"Zapłata za FV/" + std::to_string(i) + "/2019 – Łódź"}, amount});
    }
    return t;
}

}  // namespace

// The grid exports on a disk failing at any point, in a folder where no file can
// be, and under a name too long for the file written beside it: said written only
// when the file is whole, otherwise the older file as it was.
TEST(GridExportOnAFailingDisk, XlsAndCsvAreWholeOrTheOlderFileStays) {
    const GridTable t = ManyRows(3000);
    ExportOptions quiet;
    quiet.openAfter = false;
    for (const std::string ext : {".xls", ".csv"}) {
        SCOPED_TRACE(ext);
        qz::test::TempFolder tmp, ref;
        const GridFormat format = FormatForPath(ext);
        ASSERT_TRUE(ExportGrid(t, (ref / ("r" + ext)).string(), format, quiet));
        const std::string expected = ReadFile(ref / ("r" + ext));
        const qz::test::SavedFile file{[&](const std::string& path) { return ExportGrid(t, path, format, quiet); },
                                       [&](const std::string& path) { return ReadFile(path) == expected; }};
        EXPECT_GE(qz::test::ExpectWholeOrKeptAtEveryPoint(tmp.Path(), "REJESTRY" + ext, file), 5);
        qz::test::ExpectRefusedWhereNoFileCanBe(tmp.Path(), ext, file);
    }
}

// The workbook's library writes through stdio: a full disk is a limit on the
// size of every file, its own temporary ones too; its file is read back whole
// before it takes the name.
TEST(GridExportOnAFailingDisk, XlsxIsReadBackWholeOrTheOlderFileStays) {
    const GridTable t = ManyRows(1000);
    qz::test::TempFolder tmp, ref;
    ASSERT_TRUE(WriteXlsx(t, (ref / "r.xlsx").string(), "Rejestry"));
    const std::string expected = ReadXlsx(ref / "r.xlsx");
    ASSERT_NE(expected.find("1000\tZapłata za FV/999/2019 – Łódź\t999249.75\n"), std::string::npos) << expected;
    // (what is not a zip at all, as the older file, is not read)
    const qz::test::SavedFile file{[&](const std::string& path) { return WriteXlsx(t, path, "Rejestry"); },
                                   [&](const std::string& path) {
                                       return qz::test::FileBytes(path).starts_with("PK") && ReadXlsx(path) == expected;
                                   }};
    const std::size_t size = std::filesystem::file_size(ref / "r.xlsx");
    EXPECT_GE(qz::test::ExpectWholeOrKeptAtEveryPoint(tmp.Path(), "REJESTRY.xlsx", file), 3);
    std::vector<std::size_t> limits{0, 100};
    for (std::size_t limit = 512; limit < size + 2048; limit += size / 16) limits.push_back(limit);
    qz::test::ExpectWholeOrKeptUnderSizeLimits(tmp.Path(), "REJESTRY.xlsx", file, limits);
    qz::test::ExpectRefusedWhereNoFileCanBe(tmp.Path(), ".xlsx", file);
}

// Each grid export saved over an older file: a private file stays private, a
// symbolic link stays one and its file takes the new workbook or table.
TEST(GridExport, AFileSavedOverAnotherKeepsItsModeAndLink) {
    const GridTable t = ManyRows(50);
    ExportOptions quiet;
    quiet.openAfter = false;
    for (const std::string ext : {".xlsx", ".xls", ".csv"}) {
        SCOPED_TRACE(ext);
        qz::test::TempFolder tmp, ref;
        const GridFormat format = FormatForPath(ext);
        ASSERT_TRUE(ExportGrid(t, (ref / ("r" + ext)).string(), format, quiet));
        const std::string expected = ext == ".xlsx" ? ReadXlsx(ref / ("r" + ext)) : ReadFile(ref / ("r" + ext));
        const qz::test::SavedFile file{[&](const std::string& path) { return ExportGrid(t, path, format, quiet); },
                                       [&](const std::string& path) {
                                           if (ext != ".xlsx") return ReadFile(path) == expected;
                                           return qz::test::FileBytes(path).starts_with("PK") &&
                                                  ReadXlsx(path) == expected;
                                       }};
        qz::test::ExpectModeOwnerAndLinkKept(tmp.Path(), "REJESTRY" + ext, file);
    }
}

// The read-back of a written workbook: whole, it passes; cut anywhere, or with a
// piece lost anywhere, it does not.
TEST(GridExport, AWorkbookCutOrDamagedAnywhereIsNotTakenForWhole) {
    qz::test::TempFolder tmp;
    ASSERT_TRUE(WriteXlsx(ManyRows(300), (tmp / "r.xlsx").string(), "Rejestry"));
    const std::string good = ReadFile(tmp / "r.xlsx");
    std::vector<std::string> names;
    EXPECT_TRUE(ZipIsWhole(good, nullptr, [&](const std::string& name, std::string_view) {
        names.push_back(name);
        return true;
    }));
    EXPECT_NE(std::find(names.begin(), names.end(), "xl/worksheets/sheet1.xml"), names.end());
    for (std::size_t at = 0; at < good.size(); at += good.size() / 97 + 1) {
        SCOPED_TRACE(at);
        EXPECT_FALSE(ZipIsWhole(std::string_view(good).substr(0, at)));
        // 64 bytes lost in writing, the file as long as it should be
        std::string lost = good;
        lost.erase(at, 64);
        lost.append(64, '\0');
        std::string why;
        EXPECT_FALSE(ZipIsWhole(lost, &why));
        EXPECT_FALSE(why.empty());
    }
}

// The exports upper-case the name chosen in the save dialog, which asked only
// about the name chosen: another file under the upper-cased name is replaced
// only after a question, and No writes nothing.
TEST(GridExport, AnotherFileUnderTheUpperCasedNameIsReplacedOnlyAfterAQuestion) {
    EXPECT_EQ(UpperCasedExportName("/d/raport.xlsx", ExportCase::BaseName), "/d/RAPORT.xlsx");
    EXPECT_EQ(UpperCasedExportName("/d/raport.xlsx", ExportCase::WholeName), "/d/RAPORT.XLSX");
    EXPECT_EQ(UpperCasedExportName("/d/żółw.2019.xls", ExportCase::BaseName), "/d/ŻÓŁW.2019.xls");

    qz::test::TempFolder tmp;
    Grid g;
    const GridTable t = TableFromView(g.view);
    std::vector<std::string> opened;
    auto previous = qz::os::SetOpenHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string chosen = (tmp / "raport.xlsx").string(), upper = (tmp / "RAPORT.xlsx").string();
    std::string path;
    {
        // No file of the name: written with no question.
        qz::test::ScriptedMessages messages;
        EXPECT_EQ(ExportToChosenFile(t, chosen, ExportCase::BaseName, GridFormat::Xlsx, {}, &path), ExportOutcome::Written);
        EXPECT_EQ(path, upper);
        EXPECT_EQ(qz::test::LeftBeside(tmp.Path(), "RAPORT.xlsx"), std::vector<std::string>{});
    }
    std::ofstream(upper, std::ios::binary | std::ios::trunc) << "a workbook of last month";
    {
        qz::test::ScriptedMessages messages;
        messages.Expect(qz::ui::MessageKind::WarningYesNo, "Uwaga - nadpisanie pliku !",
                        "Plik o nazwie : RAPORT.xlsx\rw lokalizacji : " + tmp.Str() +
                            "\rjuż istnieje i zostanie zastąpiony.\r\rCzy zastąpić ten plik ?",
                        false);
        EXPECT_EQ(ExportToChosenFile(t, chosen, ExportCase::BaseName, GridFormat::Xlsx, {}, &path),
                  ExportOutcome::Declined);
        EXPECT_EQ(ReadFile(upper), "a workbook of last month");
        EXPECT_EQ(opened.size(), 1u);
        messages.ExpectContaining(qz::ui::MessageKind::WarningYesNo, "RAPORT.xlsx", true);
        EXPECT_EQ(ExportToChosenFile(t, chosen, ExportCase::BaseName, GridFormat::Xlsx, {}, &path),
                  ExportOutcome::Written);
        EXPECT_NE(ReadXlsx(upper).find("ŻÓŁW"), std::string::npos);
        // Typed in capitals, the name is the one the save dialog asked about.
        EXPECT_EQ(ExportToChosenFile(t, upper, ExportCase::BaseName, GridFormat::Xlsx, {}, &path),
                  ExportOutcome::Written);
    }
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(chosen));
    qz::os::SetOpenHook(previous);
}
