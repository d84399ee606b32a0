// The ticked invoices of the list written as unposted documents: numbers and
// counters, dates moved into the working month, the VAT columns, taken numbers,
// a write that fails half-way, and a stop between the tables' commits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "DocumentYear.h"
#include "core/WorkingContext.h"
#include "imports/VatInvoiceImport.h"
#include "core/CompanyYear.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "shared/TableRebuild.h"
#include "support/ScriptedUi.h"

using namespace qz::imports;
using qz::db::Table;
using qz::db::Value;

namespace {

struct ImportYear {
    qz::test::DocumentYear y;
    std::vector<std::string> warnings;
    std::vector<bool> answers;  // the month questions, in order
    int asked = 0;

    explicit ImportYear(int group, int month = 3, const std::string& numbering = "0") {
        Table p;
        p.Open(y.year, "Paramqz.db");
        p.Append();
        p.SetField("ROK", Value("2019"));
        p.SetField("STVAT22", 23.0);
        p.SetField("STVAT07", 8.0);
        p.SetField("STVAT05", 5.0);
        p.SetField("STVAT03", 0.0);
        p.Post();
        auto& c = qz::core::Ctx();
        c.DocumentGroupCode = group;
        c.CurrentMonth = month;
        c.CurrentMonthText = month < 10 ? "0" + std::to_string(month) : std::to_string(month);
        c.MonthlyRegisterNumbering = numbering;
        c.NextDocumentLp = 41;
        c.DocumentCount = 50;
        c.LastEntryId = 10;
        c.OperatorCode = "07";
    }

    VatImportResult Run(const std::vector<VatInvoiceRow>& rows) {
        WriteVatInvoices(y.company, kVatListFile, rows);
        auto& dm = y.Open();
        auto d = VatImportData::Of(dm);
        VatImportPorts ports;
        ports.warn = [this](const std::string& cap, const std::string& text) { warnings.push_back(cap + "|" + text); };
        ports.ask = [this](const std::string&, const std::string&) {
            return asked < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(asked++)] : false;
        };
        return ImportVatInvoices(d, qz::core::Ctx(), ReadVatInvoices(y.company), ports);
    }
    std::string Header(const std::string& dowod, const std::string& field) const {
        return y.StoredHeaderField(dowod, field).AsString();
    }
    double Amount(const std::string& dowod, const std::string& field) const {
        return y.StoredHeaderField(dowod, field).AsDouble();
    }
    std::vector<int> Listed() const {
        std::vector<int> ids;
        for (const auto& r : ReadVatInvoices(y.company)) ids.push_back(r.id);
        return ids;
    }
};

VatInvoiceRow Invoice(int id, const std::string& date, double net, double vat, double gross,
                      const std::string& invoice = "FV 1/03") {
    VatInvoiceRow r;
    r.id = id;
    r.wyb = 1;
    r.symbolKl = "KOWAL";
    r.nip = "1234567890";
    r.nazwa1 = "KOWALSKI JAN";
    r.faktura = invoice;
    r.dataWyst = date;
    r.terminPlatn = "2019-04-15";
    r.dataRozlVat = "2019-03-31";
    r.netto = net;
    r.vat = vat;
    r.brutto = gross;
    return r;
}

int MonthCounter(const std::string& year, int group, int month) {
    Table t;
    t.Open(year, "NrRejMc.db");
    if (!t.Locate("GrDow", {Value(group)})) return -1;
    char f[8];
    std::snprintf(f, sizeof f, "GrDow%02d", month);
    return static_cast<int>(t.FieldByName(f).AsInt());
}

}  // namespace

TEST(VatImport, SalesUnderYearlyNumbering) {
    ImportYear t(10);
    const auto r = t.Run({Invoice(1, "2019-03-15", 100, 0, 123), Invoice(2, "2019-03-16", 100, 8, 108, "")});
    ASSERT_EQ(r.numbers, (std::vector<std::string>{"10-03-00042-SPX", "10-03-00043-SPX"}));
    EXPECT_TRUE(t.warnings.empty());
    const std::string d = "10-03-00042-SPX";
    EXPECT_EQ(t.y.StoredHeaderField(d, "NRLP").AsInt(), 42);
    EXPECT_EQ(t.y.StoredHeaderField(d, "NRLPDATA").AsInt(), 51);
    EXPECT_EQ(t.y.StoredHeaderField(d, "KSIEGN").AsInt(), 0);
    EXPECT_EQ(t.Header(d, "DATAD"), "2019-03-15");
    EXPECT_EQ(t.Header(d, "DATAR"), "2019-03-31");
    EXPECT_EQ(t.Header(d, "DATAZ"), "2019-04-15");
    EXPECT_EQ(t.Header(d, "TEKST"), "KOWALSKI JAN");
    EXPECT_EQ(t.Header(d, "DFAKTZ"), "FV 1/03");
    EXPECT_EQ(t.Header(d, "DSYMBOLKL"), "KOWAL");
    EXPECT_EQ(t.Header(d, "DYSP"), "07");
    EXPECT_EQ(t.Header(d, "DSTRANSPOZ"), "000");
    EXPECT_EQ(t.Header(d, "DZTYP"), "");
    EXPECT_DOUBLE_EQ(t.Amount(d, "D1NETTO22"), 100);
    EXPECT_DOUBLE_EQ(t.Amount(d, "D1VAT22"), 23);
    EXPECT_EQ(t.y.StoredEntryCount(d), 1);
    // The 8 % invoice lands in the reduced-rate column; without an invoice number
    // it has no invoice record.
    const std::string e = "10-03-00043-SPX";
    EXPECT_DOUBLE_EQ(t.Amount(e, "D1NETTO07"), 100);
    EXPECT_DOUBLE_EQ(t.Amount(e, "D1VAT07"), 8);
    EXPECT_TRUE(t.y.StoredHeaderField(e, "D1NETTO22").IsNull());
    EXPECT_EQ(t.Header(e, "DFAKTZ"), "");
    Table links;
    links.Open(t.y.year, "Fakt_kontrahn.db");
    EXPECT_EQ(links.RecordCount(), 1);
    ASSERT_TRUE(links.FindKey({Value(d)}));
    EXPECT_EQ(links.FieldByName("Faktura").AsString(), "FV 1/03");
    Table entries;
    entries.Open(t.y.year, "Notyqz.db");
    ASSERT_TRUE(entries.FindKey({Value(11)}));
    EXPECT_EQ(entries.FieldByName("DOWOD").AsString(), d);
    EXPECT_EQ(entries.FieldByName("LP").AsInt(), 1);
    EXPECT_DOUBLE_EQ(entries.FieldByName("KWOTA").AsDouble(), 0);
    const auto& c = qz::core::Ctx();
    EXPECT_EQ(c.NextDocumentLp, 43);
    EXPECT_EQ(c.DocumentCount, 52);
    EXPECT_EQ(c.LastEntryId, 12);
    EXPECT_TRUE(t.Listed().empty());
    // The main list shows the month with the last document current.
    auto& reg = qz::core::AppDataModule().cdsNotyRejT;
    EXPECT_TRUE(reg.Filtered());
    EXPECT_EQ(reg.FieldByName("DOWOD").AsString(), e);
}

TEST(VatImport, PurchasesUnderMonthlyNumbering) {
    {
        ImportYear t(20, 3, "1");
        {
            Table n;
            n.Open(t.y.year, "NrRejMc.db");
            n.Append();
            n.SetField("GrDow", 20);
            for (int m = 1; m <= 12; ++m) {
                char f[8];
                std::snprintf(f, sizeof f, "GrDow%02d", m);
                n.SetField(f, m == 3 ? 7 : 0);
            }
            n.Post();
        }
        const auto r = t.Run({Invoice(1, "2019-03-15", 100, 23, 123)});
        ASSERT_EQ(r.numbers, (std::vector<std::string>{"20-03- 0008-ZVX"}));
        EXPECT_EQ(MonthCounter(t.y.year, 20, 3), 8);
        EXPECT_EQ(t.Header("20-03- 0008-ZVX", "DZTYP"), "2");
        EXPECT_EQ(t.Header("20-03- 0008-ZVX", "DSTRANSPOZ"), "");
        EXPECT_EQ(t.y.StoredHeaderField("20-03- 0008-ZVX", "NRLP").AsInt(), 42);
    }
    {
        // A number stored beyond the month counter (a stop between a document's
        // save and its counter's): the rows take the numbers after it.
        ImportYear t(20, 3, "1");
        t.y.AddDocument(7, "20-03- 0001-ZVX", "2019-03-01");
        const auto r = t.Run({Invoice(1, "2019-03-15", 100, 23, 123), Invoice(2, "2019-03-15", 100, 23, 123)});
        ASSERT_EQ(r.numbers, (std::vector<std::string>{"20-03- 0002-ZVX", "20-03- 0003-ZVX"}));
        EXPECT_EQ(MonthCounter(t.y.year, 20, 3), 3);
        EXPECT_TRUE(t.warnings.empty());
        EXPECT_TRUE(t.Listed().empty());
    }
    {
        ImportYear t(10, 3, "1");  // the group has no counter row yet
        const auto r = t.Run({Invoice(1, "2019-03-15", 100, 23, 123)});
        ASSERT_EQ(r.numbers, (std::vector<std::string>{"10-03- 0001-SPX"}));
        EXPECT_EQ(MonthCounter(t.y.year, 10, 3), 1);
    }
}

TEST(VatImport, RowsOfAnotherMonth) {
    struct Case {
        int month;
        std::string issue;
        bool yes;
        std::string date;  // "" when declined
    };
    for (const auto& c : std::vector<Case>{{3, "2019-02-28", true, "2019-03-28"},
                                           {4, "2019-01-31", true, "2019-04-30"},
                                           {3, "31-01-2019", true, "2019-03-31"},
                                           {3, "2019-02-10", false, ""}}) {
        ImportYear t(10, c.month);
        t.answers = {c.yes};
        const auto r = t.Run({Invoice(1, c.issue, 100, 23, 123)});
        EXPECT_EQ(t.asked, 1) << c.issue;
        if (c.date.empty()) {
            EXPECT_TRUE(r.numbers.empty());
            EXPECT_EQ(t.Listed(), std::vector<int>{1});  // declined: it stays, ticked
            EXPECT_EQ(ReadVatInvoices(t.y.company)[0].wyb, 1);
            continue;
        }
        ASSERT_EQ(r.numbers.size(), 1u) << c.issue;
        for (const char* f : {"DATAD", "DATAR", "DATAZ"}) EXPECT_EQ(t.Header(r.numbers[0], f), c.date) << c.issue << f;
    }
}

TEST(VatImport, VatColumns) {
    const std::array<double, 4> rates{23, 8, 5, 0};
    struct Case {
        double net, vat, gross;
        VatPlacement::Kind kind;
        int column;
        double outNet, outVat;
    };
    using K = VatPlacement::Kind;
    const std::vector<Case> cases = {
        {100, 0, 123, K::Rate, 0, 100, 23},       {100, 0, 0, K::Exempt, 0, 100, 0},
        {100, 23.004, 123, K::Rate, 0, 100, 23},  {100, 8, 108, K::Rate, 1, 100, 8},
        {100, 5, 0, K::Rate, 2, 100, 5},          {100, 7, 107, K::Rate, 0, 100, 7},
        {-100, -23, -123, K::Rate, 0, -100, -23}, {0, 0, 123, K::GrossOnly, 0, 0, 0},
        {33.33, 7.67, 41, K::Rate, 0, 33.33, 7.67}, {100.004, 0, 100.004, K::Exempt, 0, 100, 0},
    };
    for (const auto& c : cases) {
        const auto p = PlaceVatAmounts(c.net, c.vat, c.gross, rates);
        EXPECT_EQ(p.kind, c.kind) << c.net << "/" << c.vat << "/" << c.gross;
        if (p.kind == K::GrossOnly) continue;
        EXPECT_EQ(p.column, c.column) << c.net << "/" << c.vat;
        EXPECT_DOUBLE_EQ(p.net, c.outNet);
        EXPECT_DOUBLE_EQ(p.vat, c.outVat);
    }
    EXPECT_EQ(PlaceVatAmounts(100, 8, 108, std::nullopt).column, 0);  // no rates: the basic column
}

TEST(VatImport, TakenNumbersAndGrossOnlyRowsStayListed) {
    ImportYear t(10);
    t.y.AddDocument(7, "10-03-00042-spx", "2019-03-01");
    auto gross = Invoice(2, "2019-03-15", 0, 0, 123, "FV 9");
    const auto r = t.Run({Invoice(1, "2019-03-15", 100, 23, 123), gross, Invoice(3, "2019-03-15", 50, 0, 50)});
    // The first row meets the taken number, the next one steps on to 00043.
    ASSERT_EQ(r.numbers, (std::vector<std::string>{"10-03-00043-SPX"}));
    EXPECT_EQ(t.y.StoredHeaderField("10-03-00043-SPX", "NRLPDATA").AsInt(), 51);  // no gap in the journal
    EXPECT_EQ(t.y.StoredHeaderField("10-03-00043-SPX", "NRLP").AsInt(), 43);
    ASSERT_EQ(t.warnings.size(), 2u);
    EXPECT_EQ(t.warnings[0],
              "UWAGA !|Podany symbol dokumentu <10-03-00042-SPX> już istnieje.\rWprowadź inny numer dokumentu. ");
    EXPECT_NE(t.warnings[1].find("FV 9  KOWAL"), std::string::npos);
    EXPECT_EQ(t.Listed(), (std::vector<int>{1, 2}));
}

// The year's last document (LastDocumentNumber, LastDocumentDate) is raised by the
// documents written: the first written of the latest date takes it when that date
// is later than the last one's; a later last document stays.
TEST(VatImport, WrittenDocumentsRaiseTheYearsLastDocument) {
    struct Case {
        const char* lastDate;
        const char* number;  // the year's last document afterwards
        const char* date;
    } cases[] = {
        {"2019-03-05", "10-03-00043-SPX", "2019-03-28"},
        {"2019-03-30", "10-01-00007-SPV", "2019-03-30"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lastDate);
        ImportYear t(10);
        auto& c = qz::core::Ctx();
        c.LastDocumentNumber = "10-01-00007-SPV";
        c.LastDocumentDate = k.lastDate;
        const auto r = t.Run({Invoice(1, "2019-03-20", 100, 23, 123), Invoice(2, "2019-03-28", 100, 23, 123),
                              Invoice(3, "2019-03-28", 100, 23, 123), Invoice(4, "2019-03-10", 100, 23, 123)});
        ASSERT_EQ(r.numbers.size(), 4u);
        EXPECT_EQ(c.LastDocumentNumber, k.number);
        EXPECT_EQ(c.LastDocumentDate, k.date);
    }
}

TEST(VatImport, AFailedWriteKeepsTheDocumentsBeforeIt) {
    ImportYear t(10);
    t.y.AddEntries({{12, "10-01-00001-SPV", "", "", 0.0}});  // the second document's entry number is taken
    qz::core::Ctx().LastDocumentNumber = "10-01-00007-SPV";
    qz::core::Ctx().LastDocumentDate = "2019-03-05";
    const auto r = t.Run({Invoice(1, "2019-03-15", 100, 23, 123), Invoice(2, "2019-03-16", 10, 2.3, 12.3),
                          Invoice(3, "2019-03-17", 10, 2.3, 12.3)});
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.numbers, (std::vector<std::string>{"10-03-00042-SPX"}));
    ASSERT_EQ(t.warnings.size(), 1u);
    EXPECT_NE(t.warnings[0].find("Problem podczas zapisu dokumentu : 10-03-00043-SPX"), std::string::npos);
    // Nothing of the second document is in the tables or the working copies.
    EXPECT_TRUE(t.y.StoredHeaderField("10-03-00043-SPX", "DOWOD").IsNull());
    Table links;
    links.Open(t.y.year, "Fakt_kontrahn.db");
    EXPECT_EQ(links.RecordCount(), 1);
    auto& dm = qz::core::AppDataModule();
    EXPECT_EQ(dm.cdsNotyRejT.ChangeCount(), 0);
    EXPECT_EQ(dm.cdsNotyT.ChangeCount(), 0);
    EXPECT_EQ(dm.cdsFakt_kontrahT.ChangeCount(), 0);
    dm.cdsNotyRejT.SetFiltered(false);
    EXPECT_FALSE(dm.cdsNotyRejT.Locate("DOWOD", {Value("10-03-00043-SPX")}));
    const auto& c = qz::core::Ctx();
    EXPECT_EQ(c.NextDocumentLp, 42);
    EXPECT_EQ(c.DocumentCount, 51);
    EXPECT_EQ(c.LastEntryId, 11);
    EXPECT_EQ(t.Listed(), (std::vector<int>{2, 3}));
    // The batch taken back names none of its later documents as the year's last.
    EXPECT_EQ(c.LastDocumentNumber, "10-03-00042-SPX");
    EXPECT_EQ(c.LastDocumentDate, "2019-03-15");
}

// What the import finds undone before it starts or meets on its way is said and
// never half done: changes waiting in the register and the entries are written
// together or not at all, and a month counter the table refuses is reported.
TEST(VatImport, WaitingChangesAndCounterFailuresAreWholeAndSaid) {
    qz::db::Table::SetBusyTimeout(50);
    struct RestoreTimeout {
        ~RestoreTimeout() { qz::db::Table::SetBusyTimeout(10000); }
    } restoreTimeout;
    {
        ImportYear t(10);
        t.y.AddDocument(7, "10-03-00001-SPX", "2019-03-01");
        t.y.AddEntries({{12, "10-03-00001-SPX", "", "", 5.0}});
        WriteVatInvoices(t.y.company, kVatListFile, {Invoice(1, "2019-03-15", 100, 23, 123)});
        auto& dm = t.y.Open("10-03-00001-SPX");
        dm.cdsNotyRejT.Edit();
        dm.cdsNotyRejT.FieldByName("TEKST").SetAsString("zmieniony");
        dm.cdsNotyRejT.Post();
        dm.cdsNotyT.SetMasterSource(nullptr, "");
        ASSERT_TRUE(dm.cdsNotyT.Locate("IDNOTY", {Value(12)}));
        dm.cdsNotyT.Edit();
        dm.cdsNotyT.FieldByName("KWOTA").SetAsFloat(6.0);
        dm.cdsNotyT.Post();
        Table other;  // another program holds the entries
        other.Open(t.y.year, "Notyqz.db");
        other.StartTransaction();
        qz::test::ScriptedMessages m;
        m.ExpectContaining(qz::ui::MessageKind::WarningOk, "Żaden ze zbiorów nie został zmieniony");
        auto d = VatImportData::Of(dm);
        VatImportPorts ports;
        ports.warn = [&](const std::string& cap, const std::string& text) { t.warnings.push_back(cap + "|" + text); };
        const auto r = ImportVatInvoices(d, qz::core::Ctx(), ReadVatInvoices(t.y.company), ports);
        other.Rollback();
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.numbers.empty());
        EXPECT_TRUE(t.y.StoredHeaderField("10-03-00001-SPX", "TEKST").IsNull()) << "the register waits with the entries";
        EXPECT_EQ(dm.cdsNotyRejT.ChangeCount(), 1);
        EXPECT_EQ(dm.cdsNotyT.ChangeCount(), 1);
        EXPECT_EQ(t.Listed(), std::vector<int>{1});
    }
    {
        // A number stored beyond the month counter while another program holds the counters.
        ImportYear t(20, 3, "1");
        {
            Table n;
            n.Open(t.y.year, "NrRejMc.db");
            n.Append();
            n.SetField("GrDow", 20);
            n.SetField("GrDow03", 0);
            n.Post();
        }
        t.y.AddDocument(7, "20-03- 0001-ZVX", "2019-03-01");
        WriteVatInvoices(t.y.company, kVatListFile, {Invoice(1, "2019-03-15", 100, 23, 123)});
        auto& dm = t.y.Open();
        Table other;
        other.Open(t.y.year, "NrRejMc.db");
        other.StartTransaction();
        auto d = VatImportData::Of(dm);
        VatImportPorts ports;
        ports.warn = [&](const std::string& cap, const std::string& text) { t.warnings.push_back(cap + "|" + text); };
        const auto r = ImportVatInvoices(d, qz::core::Ctx(), ReadVatInvoices(t.y.company), ports);
        other.Rollback();
        // The number after the one stored, whose counter cannot be written: the
        // document is not stored either, and its row stays listed.
        EXPECT_TRUE(r.numbers.empty());
        ASSERT_EQ(t.warnings.size(), 1u);
        EXPECT_NE(t.warnings[0].find("Problem podczas zapisu dokumentu : 20-03- 0002-ZVX"), std::string::npos)
            << t.warnings[0];
        EXPECT_TRUE(t.y.StoredHeaderField("20-03- 0002-ZVX", "DOWOD").IsNull());
        EXPECT_EQ(t.Listed(), std::vector<int>{1});
    }
}

TEST(VatImport, RowsWithImpossibleDatesStayListed) {
    struct Case {
        const char* issue;
        const char* vatDate;
        const char* due;
        bool written;
    };
    const std::vector<Case> cases = {
        {"2019-03-15", "2019-03-31", "2019-04-15", true},  {"2019-03-00", "2019-03-31", "2019-04-15", false},
        {"2019-03-15", "2019-1/-", "2019-04-15", false},    {"2019-03-15", "2019-03-31", "30-90-20", false},
        {"2019-02-29", "2019-03-31", "2019-04-15", false},  {"2019-03-15", "", "", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.issue) + " " + k.vatDate + " " + k.due);
        ImportYear t(10);
        auto row = Invoice(1, k.issue, 100, 23, 123);
        row.dataRozlVat = k.vatDate;
        row.terminPlatn = k.due;
        const auto r = t.Run({row});
        EXPECT_EQ(r.numbers.size(), k.written ? 1u : 0u);
        EXPECT_EQ(t.asked, 0);
        if (k.written) {
            EXPECT_TRUE(t.warnings.empty());
            continue;
        }
        EXPECT_EQ(t.Listed(), std::vector<int>{1});
        ASSERT_EQ(t.warnings.size(), 1u);
        EXPECT_NE(t.warnings[0].find("Pozycje z niepoprawną datą"), std::string::npos);
        EXPECT_NE(t.warnings[0].find("FV 1/03  KOWAL"), std::string::npos);
    }
}

// A list read before fractions of a grosz were refused may hold one: that invoice
// is named and stays listed, never written rounded; the others are written.
TEST(VatImport, RowsWithAFractionOfAGroszStayListed) {
    ImportYear t(10);
    const auto r = t.Run({Invoice(1, "2019-03-15", 100.005, 23, 123.005, "FV 1/03"),
                          Invoice(2, "2019-03-15", 100, 23, 123, "FV 2/03")});
    EXPECT_EQ(r.numbers.size(), 1u);
    EXPECT_EQ(t.Listed(), std::vector<int>{1});
    ASSERT_EQ(t.warnings.size(), 1u);
    EXPECT_NE(t.warnings[0].find("Pozycje z kwotą o więcej niż dwóch cyfrach po przecinku"), std::string::npos);
    EXPECT_NE(t.warnings[0].find("FV 1/03  KOWAL  100,005 / 23,00 / 123,005"), std::string::npos) << t.warnings[0];
}

// Documents written together keep the numbering of one-by-one writing: a taken
// number met inside a batch, the month counter, and more rows than one batch.
TEST(VatImport, BatchesNumberAsDocumentsOneByOne) {
    {
        // A number taken in the middle of the batch (yearly numbering).
        ImportYear t(20, 3, "0");
        t.y.AddDocument(7, "20-03-00043-ZVX", "2019-03-01");
        const auto r = t.Run({Invoice(1, "2019-03-15", 100, 23, 123), Invoice(2, "2019-03-15", 100, 23, 123),
                              Invoice(3, "2019-03-15", 100, 23, 123)});
        ASSERT_EQ(r.numbers, (std::vector<std::string>{"20-03-00042-ZVX", "20-03-00044-ZVX"}));
        EXPECT_EQ(t.Listed(), std::vector<int>{2});
        EXPECT_EQ(t.y.StoredHeaderField("20-03-00044-ZVX", "NRLPDATA").AsInt(), 52);
        EXPECT_EQ(t.y.StoredHeaderField("20-03-00044-ZVX", "NRLP").AsInt(), 44);
        ASSERT_EQ(t.warnings.size(), 1u);
        EXPECT_NE(t.warnings[0].find("<20-03-00043-ZVX>"), std::string::npos);
    }
    {
        ImportYear t(20, 3, "1");
        std::vector<VatInvoiceRow> rows;
        for (int id = 1; id <= 600; ++id) rows.push_back(Invoice(id, "2019-03-15", 100, 23, 123, "F " + std::to_string(id)));
        const auto r = t.Run(rows);
        ASSERT_EQ(r.numbers.size(), 600u);
        EXPECT_EQ(r.numbers[299], "20-03- 0300-ZVX");
        EXPECT_EQ(r.numbers[599], "20-03- 0600-ZVX");
        EXPECT_EQ(MonthCounter(t.y.year, 20, 3), 600);
        EXPECT_TRUE(t.Listed().empty());
        EXPECT_EQ(t.y.StoredEntryCount("20-03- 0600-ZVX"), 1);
        Table links;
        links.Open(t.y.year, "Fakt_kontrahn.db");
        EXPECT_EQ(links.RecordCount(), 600);
        const auto& c = qz::core::Ctx();
        EXPECT_EQ(c.NextDocumentLp, 641);
        EXPECT_EQ(c.DocumentCount, 650);
        EXPECT_EQ(c.LastEntryId, 610);
    }
}

TEST(VatExport, ListContractorsAndPostalCodes) {
    qz::test::DocumentYear y;
    y.AddContractor("5551112233");
    auto& dm = y.Open();
    auto staged = [](const std::string& symbol, const std::string& nip, const std::string& code,
                     const std::string& town, const std::string& issue) {
        VatInvoiceRow r;
        r.symbolKl = symbol;
        r.nip = nip;
        r.nazwa1 = "FIRMA " + nip;
        r.kodP = code;
        r.miasto = town;
        r.dataWyst = issue;
        r.kontakt = "TEL 1";
        return r;
    };
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& cap, const std::string&) { warnings.push_back(cap); };
    const std::vector<VatInvoiceRow> first = {
        staged("", "", "43-300", "BIELSKO-BIAŁA", "2019-03-01"),  // DOMYSLNY, a new code
        staged("", "123", "", "", "2019-03-02"),                   // short NIP, no code
        staged("", "5551112233", "99-999", "", "2019-03-03"),      // known contractor, unknown code without town
        staged("ABCDE", "", "43-300", "BIELSKO-BIAŁA", ""),       // no issue date
        staged("ABCDE", "", "43-300", "BIELSKO-BIAŁA", "2019-3-4"),
    };
    const auto out = ExportVatInvoices(first, y.company, y.year, &dm.cdsKlienciT, warn);
    EXPECT_EQ(out.exported, 3);
    EXPECT_EQ(out.contractorsAdded, 2);
    EXPECT_EQ(out.postcodesAdded, 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"Uwaga brak daty wystawienia !"});  // once for both rows
    const auto list = ReadVatInvoices(y.company);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(list[0].symbolKl, "DOMYSLNY");
    EXPECT_EQ(list[0].nip, "DOMYSLNY");
    EXPECT_EQ(list[0].terminPlatn, "2019-03-01");
    EXPECT_EQ(list[0].dataRozlVat, "2019-03-01");
    EXPECT_EQ(list[1].symbolKl, "123--");
    EXPECT_EQ(list[1].nip, "123");
    EXPECT_EQ(list[1].kodP, "");
    EXPECT_EQ(list[2].kodP, "34-500");
    Table k;
    k.Open(y.year, "Klienciqz.db");
    ASSERT_TRUE(k.FindKey({Value("DOMYSLNY")}));
    EXPECT_EQ(k.FieldByName("KOD").AsString(), "43-300");
    EXPECT_EQ(k.FieldByName("PRZELNAZ1").AsString(), "TEL 1");
    EXPECT_EQ(k.FieldByName("NAZWASKR").AsString(), "FIRMA ");
    EXPECT_EQ(k.FieldByName("NIP").AsString(), "DOMYSLNY");
    EXPECT_TRUE(k.FindKey({Value("123--")}));
    EXPECT_EQ(k.RecordCount(), 3);
    Table m;
    m.Open(y.year, "Miastau.db");
    ASSERT_TRUE(m.FindKey({Value("43-300")}));
    EXPECT_EQ(m.FieldByName("POCZTA").AsString(), "BIELSKO-BIAŁA");
    EXPECT_FALSE(m.FindKey({Value("99-999")}));
    // A second export replaces the list.
    ExportVatInvoices({first[1]}, y.company, y.year, &dm.cdsKlienciT, warn);
    ASSERT_EQ(ReadVatInvoices(y.company).size(), 1u);
    EXPECT_EQ(ReadVatInvoices(y.company)[0].symbolKl, "123--");
}

namespace {

// The values of a field over a table's rows.
std::multiset<std::string> Column(const std::string& folder, const char* file, const char* field) {
    std::multiset<std::string> values;
    Table t;
    t.Open(folder, file);
    for (t.First(); !t.Eof(); t.Next()) values.insert(t.FieldByName(field).AsString());
    return values;
}

// Kills the import at one of its second unit's tables' commits.
struct KillSecondUnit {
    static inline int units = 0, at = 0;
    static void Probe(int committed) {
        if (committed == 0) ++units;
        if (units == 2 && committed == at) ::_exit(3);
    }
};

}  // namespace

// 260 invoices are two batches, each written to the register, the entries, the
// invoice records, the month counter and the list. Whenever the program is
// killed between two of those tables' commits of the second batch, the year's
// next opening finds the first batch whole and nothing of the second: every
// header has its entry and invoice record, the counter counts the headers, and
// every row not written is still listed.
TEST(VatImport, AKillBetweenTheTablesCommitsLeavesWholeBatches) {
    for (const int at : {1, 2, 3, 4}) {
        SCOPED_TRACE("killed after " + std::to_string(at) + " commits");
        ImportYear t(20, 3, "1");
        std::vector<VatInvoiceRow> rows;
        for (int id = 1; id <= 260; ++id) rows.push_back(Invoice(id, "2019-03-15", 100, 23, 123, "F " + std::to_string(id)));
        // The child opens the year on connections of its own.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            KillSecondUnit::at = at;
            qz::db::WriteUnit::SetCommitProbe(&KillSecondUnit::Probe);
            t.Run(rows);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 3) << "the import was not stopped";
        // The next opening of the year puts back the interrupted unit, and says so.
        {
            qz::test::ScriptedMessages m;
            m.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", qz::shared::InterruptedSaveUndoneText());
            ASSERT_TRUE(qz::core::RecoverInterruptedSave(t.y.year));
        }
        EXPECT_FALSE(qz::db::WriteUnit::Pending(t.y.year));
        std::set<std::string> written;
        std::multiset<std::string> invoices;
        for (const auto& dowod : Column(t.y.year, "Rejestrqz.db", "DOWOD")) {
            written.insert(dowod);
            invoices.insert(t.Header(dowod, "DFAKTZ"));
        }
        EXPECT_EQ(written.size(), 250u);
        const std::multiset<std::string> headers(written.begin(), written.end());
        EXPECT_EQ(Column(t.y.year, "Notyqz.db", "DOWOD"), headers);
        EXPECT_EQ(Column(t.y.year, "Fakt_kontrahn.db", "Dowod"), headers);
        EXPECT_EQ(MonthCounter(t.y.year, 20, 3), 250);
        for (const int id : t.Listed()) invoices.insert("F " + std::to_string(id));
        std::multiset<std::string> all;
        for (const auto& r : rows) all.insert(r.faktura);
        EXPECT_EQ(invoices, all) << "every invoice is written or listed, once";
    }
}
