/*
 * Prints the current warehouse document as a form with both parties, its lines, one row per VAT
 * rate, the sum and the sum in words. PrintWarehouseDocument runs the whole path: it checks the
 * entry, collects the lines, totals them per rate letter into a work table, reads the rows back
 * and gathers everything in a DocumentPrintData. Template and value handler then work from that
 * structure alone. DocumentTemplate100 places bracketed names and line fields, and
 * DocumentReportValue100 supplies values for names when the report asks, so a name changed in one
 * must be changed in the other.
 */
#include "warehouse/MagDocumentPrint.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QString>

#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/report/Report.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentStock.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

namespace {
// Up to 15 significant digits without trailing zeros: 22.0 becomes "22" and 5.5 stays "5.5".
std::string RateText(double r) { return QString::number(r, 'g', 15).toStdString(); }
}  // namespace

std::string RateTextOfLetter(std::string_view letter, const YearVatRates& r) {
    // A, C, D and E follow the rates passed in, while B, F and G have fixed texts. Letters are
    // matched exactly, and any other one, a small "a" included, gives an empty text.
    if (letter == "A") return RateText(r.r22);
    if (letter == "B") return "17";
    if (letter == "C") return RateText(r.r07);
    if (letter == "D") return RateText(r.r05);
    if (letter == "E") return RateText(r.r03);
    if (letter == "F") return " 0";
    if (letter == "G") return "ZW";
    return {};
}

std::vector<RateRow> RateRowsOf(const std::vector<PrintLine>& lines, const YearVatRates& rates) {
    // The map keeps the rows sorted by letter whatever the order of the lines.
    std::map<std::string, RateRow> rows;
    for (const auto& l : lines) {
        // A line without a letter enters no rate row, so the rate rows can add up to less than the
        // document's sum.
        if (l.letter.empty()) continue;
        // The first line of a letter creates its row with zero amounts and later lines add to it:
        // net amounts A 100, C 20, A 50 give A 150 and C 20.
        RateRow& row = rows[l.letter];
        row.letter = l.letter;
        row.net += l.net;
        row.vat += l.vat;
        row.gross += l.gross;
        row.rateText = RateTextOfLetter(l.letter, rates);
    }
    std::vector<RateRow> out;
    for (auto& [k, v] : rows) out.push_back(v);
    return out;
}

std::string DocumentSumInWords(double sum) {
    const std::string words = qz::core::AmountInWords("zł", 0, sum);
    // A sum within 0.005 of zero, on either side, gets a dash before its words; 12.30 gets the
    // words alone.
    return std::fabs(sum) <= 0.005 ? "- " + words : words;
}

bool DocumentPrintValue(std::string_view name, const std::string& number, const PrintParties& p,
                        const std::string& invoice, double sum, bool pricesGross, std::string& out) {
    // A number beginning with "10" is an issue, where the company is the seller and the contractor
    // the buyer; any other number is a receipt with the two swapped. "1012" is thus an issue and
    // "2010" a receipt, since only the beginning counts.
    const bool issue = number.rfind("10", 0) == 0;
    // Names are compared without regard to case, which lets the template's "NipUPar" meet
    // "NIPUPar" here. For an unknown name out stays untouched and false tells the caller to try
    // its own names.
    if (qz::os::EqualNoCase(name, "OPISWDR")) out = issue ? "WZ nr " : "PZ nr ";
    else if (qz::os::EqualNoCase(name, "NazwaUPar1")) out = issue ? p.companyName : p.contractorName;
    else if (qz::os::EqualNoCase(name, "AdresUPar")) out = issue ? p.companyAddress : p.contractorAddress;
    else if (qz::os::EqualNoCase(name, "NIPUPar")) out = issue ? p.companyNip : p.contractorNip;
    else if (qz::os::EqualNoCase(name, "NAZWAFPAR1")) out = issue ? p.contractorName : p.companyName;
    else if (qz::os::EqualNoCase(name, "ADRESFPAR")) out = issue ? p.contractorAddress : p.companyAddress;
    else if (qz::os::EqualNoCase(name, "NIPFirmyPar")) out = issue ? p.contractorNip : p.companyNip;
    else if (qz::os::EqualNoCase(name, "FAKTURA")) out = invoice;
    else if (qz::os::EqualNoCase(name, "Slownie")) out = DocumentSumInWords(sum);
    else if (qz::os::EqualNoCase(name, "NettoBrutto")) out = pricesGross ? "BRUTTO" : "NETTO";
    else return false;
    return true;
}

// --- The printout ----------------------------------------------------------------------

using qz::data::ClientDataSet;
using qz::db::Value;
using qz::report::Band;
using qz::report::ReportTemplate;

qz::db::TableDef RateWorkLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = kRateWorkTable;
    t.fields = {A("SYMBOL", 25), N("LICZBA1"), N("LICZBA2"), N("LICZBA3"), A("TEKST1", 45)};
    // The key allows one row per letter, which RateRowsOf guarantees by merging lines of the same
    // letter. The three number fields take net, VAT and gross in that order.
    t.primaryKey = {"SYMBOL"};
    return t;
}

double PrintedSum(const DocumentPrintData& d) {
    double sum = 0;
    // Gross or net is chosen by the same flag as the template's value column, so the words agree
    // with the column they belong to. Rounding comes once, after the adding.
    for (const auto& l : d.lines) sum += d.pricesGross ? l.gross : l.net;
    return qz::core::RoundAmount(-2, sum);
}

namespace {

// The master band, the line fields and SetDataSource all use this name; it is what ties the rows
// to the template.
constexpr const char* kLines = "cdsNoty";
constexpr const char* kAmount = "# ##0.00";
constexpr const char* kQuantity = "# ##0.0000";

// Columns of the lines, left to right (x and width in mm on a 190 mm line).
struct Column {
    double x, w;
};
// Each column begins where the previous one ends (8 + 62 = 70, 70 + 10 = 80) and the last ends at
// 158 + 32 = 190. A changed width therefore has to move every x after it.
constexpr Column kLp{0, 8}, kName{8, 62}, kUnit{70, 10}, kPrice{80, 22}, kQty{102, 22}, kValue{124, 24},
    kRate{148, 10}, kNote{158, 32};

// For "LP" this gives [cdsNoty."LP"], the form in which the template refers to a field of the
// current line.
std::string LineField(const char* field) { return std::string("[") + kLines + ".\"" + field + "\"]"; }

// Names of the rate rows' values: "RejKPKwota1", "RejKPStawka1"...
constexpr const char* kRateValue = "RejKPKwota";
// The template appends the row number to this prefix and to the one above, and RateRowIndex takes
// it off again.
constexpr const char* kRateText = "RejKPStawka";

// The index of a rate-row name with the given prefix (1-based), 0 for another name.
std::size_t RateRowIndex(const std::string& name, const char* prefix) {
    const std::string p = prefix;
    // The bare prefix without a number is no rate-row name either.
    if (name.size() <= p.size() || !qz::os::EqualNoCase(std::string_view(name).substr(0, p.size()), p)) return 0;
    std::size_t i = 0;
    for (char ch : name.substr(p.size())) {
        // A single character that is not a digit rejects the whole name: "RejKPKwota12" gives 1 *
        // 10 + 2 = 12, "RejKPKwota1a" gives 0.
        if (ch < '0' || ch > '9') return 0;
        i = i * 10 + static_cast<std::size_t>(ch - '0');
    }
    return i;
}

std::string DatePattern(const DocumentPrintData& d) {
    // An empty separator is replaced by a dash, so the pattern never runs day, month and year
    // together.
    const std::string sep = d.dateSeparator.empty() ? std::string("-") : d.dateSeparator;
    return d.dateOrderIsYmd ? "yyyy" + sep + "mm" + sep + "dd" : "dd" + sep + "mm" + sep + "yyyy";
}

}  // namespace

ReportTemplate DocumentTemplate100(const DocumentPrintData& d) {
    ReportTemplate t;
    t.name = "frxReportDowod100";
    // The row values and both sums below use this one field, so they always follow the same price
    // mode.
    const char* valueField = d.pricesGross ? "CBRUTTO" : "CNETTO";
    // A price, value or sum too wide for its column takes room from the goods name.
    using enum qz::report::ColumnKind;
    t.Columns(0, {{kLp.w}, {kName.w, Text}, {kUnit.w}, {kPrice.w, Amount}, {kQty.w}, {kValue.w, Amount}, {kRate.w},
                  {kNote.w}});

    // The document's heading and the parties open the first page; the column
    // captions under them open every page.
    t.titleAbovePageHeader = true;
    // The 48 mm are used up by the heading, the party boxes from 10 to 45 and the 3 mm spacer
    // under them.
    Band& title = t.ReportTitle(48);
    title.Text(0, 0, 95, 8, "[OPISWDR][FAKTURA]").Bold().Size(12);
    // A long town name wraps onto a second line rather than being cut.
    title.Text(95, 1, 95, 8, "Data  i miejsce wystawienia <b>" + LineField("DATA") + "</b>  [MiastoWDR]")
        .Html()
        .Right()
        .Wrap(false)
        .Date(DatePattern(d));
    auto party = [&title](double x, const char* caption, const char* name, const char* address, const std::string& nip) {
        // The frame is an empty text of its own; the four texts after it lie 1 mm inside, hence 91
        // wide in a box of 93.
        title.Text(x, 10, 93, 35, "").Frame();
        title.Text(x + 1, 11, 91, 5, caption).Size(8);
        title.Text(x + 1, 16, 91, 9, name).Bold().Wrap(false);
        title.Text(x + 1, 25, 91, 9, address).Wrap(false);
        title.Text(x + 1, 35, 91, 5, nip);
    };
    party(0, "SPRZEDAWCA :", "[NazwaUPar1]", "[AdresUPar]", "NIP :  [NipUPar]");
    // The second box starts at 97 and ends at 97 + 93 = 190, leaving a gap of 4 mm after the
    // first.
    party(97, "NABYWCA :", "[NAZWAFPAR1]", "[ADRESFPAR]", "NIP : [NIPFirmyPar]");
    // A long name or address grows its box; the column captions keep their
    // distance under the boxes all the same.
    title.Text(0, 45, 190, 3, "");
    Band& h = t.PageHeader(10);
    const std::pair<Column, const char*> captions[] = {
        {kLp, "Lp."},          {kName, "Nazwa towaru-usługi"}, {kUnit, "J.m."},
        {kPrice, "Cena jedn. [NettoBrutto]"}, {kQty, "Ilość"}, {kValue, "Wartość  [NettoBrutto]"},
        {kRate, "%"},          {kNote, "Opis wykonanej czynności"}};
    for (const auto& [col, caption] : captions)
        h.Text(col.x, 0, col.w, 10, caption).Frame().Bold().Center().Middle().Size(8).Wrap(false);

    // One row per line; a rule over each row closes the one above, so that a
    // name wrapped over several lines keeps its row together.
    Band& m = t.Master(kLines, 5);
    m.Text(kLp.x, 0, kLp.w, 5, LineField("LP")).Right().Frame(qz::report::kFrameTop);
    m.Text(kName.x, 0, kName.w, 5, LineField("NAZWA")).Frame(qz::report::kFrameTop).Wrap();
    m.Text(kUnit.x, 0, kUnit.w, 5, LineField("JM")).Center().Frame(qz::report::kFrameTop);
    m.Text(kPrice.x, 0, kPrice.w, 5, LineField("CENA")).Number(kAmount).Right().Frame(qz::report::kFrameTop);
    m.Text(kQty.x, 0, kQty.w, 5, LineField("ILOSC")).Number(kQuantity).Right().Frame(qz::report::kFrameTop);
    m.Text(kValue.x, 0, kValue.w, 5, LineField(valueField)).Number(kAmount).Right().Frame(qz::report::kFrameTop);
    m.Text(kRate.x, 0, kRate.w, 5, LineField("OPISVAT")).Center().Frame(qz::report::kFrameTop);
    m.Text(kNote.x, 0, kNote.w, 5, LineField("OPIS")).Size(8).Frame(qz::report::kFrameTop).Wrap();

    // The sum, one row per rate row under it, the closing sum and the words.
    const double rowH = 5;
    const double rates = static_cast<double>(d.rateRows.size());
    // The height has to hold everything below: with three rate rows it is 5 * 4 + 16 = 36, the
    // closing sum starts at 22 and the words at 30, ending at 35.
    Band& s = t.ReportSummary(rowH * (rates + 1) + 16);
    s.Line(0, 0, 190, 0);
    // The report adds up the printed rows itself; the same expression serves the sum under the
    // table and the closing one.
    const std::string sum = std::string("[SUM(") + kLines + ".\"" + valueField + "\")]";
    s.Text(kValue.x, 0, kValue.w, rowH, sum).Number(kAmount).Right().Bold().Frame();
    s.Text(kNote.x, 0, kNote.w, rowH, " Suma w tym");
    // Rows are numbered from 1 because row 0 is the sum above them, and because RateRowIndex keeps
    // 0 for "not a rate row".
    for (std::size_t i = 1; i <= d.rateRows.size(); ++i) {
        const double y = rowH * static_cast<double>(i);
        s.Text(kValue.x, y, kValue.w, rowH, "[" + std::string(kRateValue) + std::to_string(i) + "]")
            .Number(kAmount)
            .Right()
            .Frame();
        s.Text(kRate.x, y, kRate.w, rowH, "[" + std::string(kRateText) + std::to_string(i) + "]").Center().Frame();
    }
    // The closing sum lies 2 mm below the last rate row.
    const double y = rowH * (rates + 1) + 2;
    s.Text(kName.x, y, kValue.x - kName.x, 6, " Suma [NettoBrutto] :").Right().Bold().Size(10);
    s.Text(kValue.x, y, kValue.w, 6, sum).Number(kAmount).Right().Bold().Size(10).Frame();
    s.Text(0, y + 8, 190, 5, " Słownie : [Slownie]").Italic().Wrap();

    Band& f = t.PageFooter(6);
    f.Line(0, 0.5, 190, 0.5);
    f.Text(0, 1, 130, 4, "Druk : [DataWydr]  [SystemPar]").Size(7);
    f.Text(130, 1, 60, 4, "Strona [Page] z [TotalPages]").Right().Size(7);
    return t;
}

void DocumentReportValue100(const DocumentPrintData& d, const std::string& name, Value& value) {
    std::string text;
    // The names shared with DocumentPrintValue are tried first; only those it does not know go on
    // to the comparisons below.
    if (DocumentPrintValue(name, d.documentNumber, d.parties, d.invoice, PrintedSum(d), d.pricesGross, text)) {
        value = Value(text);
        return;
    }
    // A name that matches nothing below, or a rate row beyond the last, leaves value as it was
    // handed in.
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("SystemPar")) value = Value(d.programTitle);
    else if (is("MiastoWDR")) value = Value(d.companyCity);
    else if (is("DataWydr")) value = Value(d.printDate);
    else if (is("NazSkrUPar")) value = Value(d.companyShortName);
    else if (const std::size_t i = RateRowIndex(name, kRateValue); i > 0 && i <= d.rateRows.size()) {
        // Names count from 1 and the vector from 0, so "RejKPKwota1" reads the first row. The
        // amount is gross or net by price mode, like the value column above it.
        const RateRow& r = d.rateRows[i - 1];
        value = Value(d.pricesGross ? r.gross : r.net);
    } else if (const std::size_t k = RateRowIndex(name, kRateText); k > 0 && k <= d.rateRows.size()) {
        value = Value(d.rateRows[k - 1].rateText);
    }
}

void ShowDocumentPrintout(const DocumentPrintData& d, QWidget* parent) {
    // AddRow fills these fields by position, so a new field needs its value at the same place in
    // every row: l.vatCode goes to OPISVAT and l.letter to SYMBVAT.
    qz::report::TableDataSource lines(
        {"LP", "NAZWA", "JM", "CENA", "ILOSC", "CNETTO", "CVAT", "CBRUTTO", "OPISVAT", "OPIS", "SYMBVAT", "DATA"});
    for (const auto& l : d.lines)
        lines.AddRow({Value(static_cast<std::int64_t>(l.lp)), Value(l.name), Value(l.unit), Value(l.price),
                      Value(l.quantity), Value(l.net), Value(l.vat), Value(l.gross), Value(l.vatCode), Value(l.note),
                      Value(l.letter), Value(l.date)});
    // The title takes its date from the current line, so the source must stand on a row again
    // after the filling.
    lines.First();
    qz::report::Report r(DocumentTemplate100(d));
    // The report gets the address of lines, and its handler refers to d; both must outlive it.
    // Declared after lines, r is destroyed before it.
    r.SetDataSource(kLines, &lines);
    r.SetValueHandler([&d](const std::string& name, Value& v) { DocumentReportValue100(d, name, v); });
    r.ShowPreview(parent);
}

std::vector<DocumentPrintLine> CurrentDocumentPrintLines() {
    const WarehouseContext& c = Mag();
    std::vector<DocumentPrintLine> out;
    ClientDataSet& ds = AppDataModule().cdsNotyM;
    if (!ds.Active()) return out;
    // A cursor of its own is walked, so the position, the master link and the filter of the data
    // set behind the screen stay as they are.
    auto all = ds.CloneCursor();
    // Without the master link and the filter the cursor passes over all lines, and the document
    // number alone decides which ones are printed.
    all->SetMasterSource(nullptr, "", "");
    all->SetFiltered(false);
    const bool gross = c.PricesGross != 0;
    for (all->First(); !all->Eof(); all->Next()) {
        if (all->FieldByName("DOWOD").AsString() != c.CurrentDocumentNumber) continue;
        DocumentPrintLine l;
        l.lp = static_cast<int>(all->FieldByName("LP").AsInteger());
        l.name = all->FieldByName("NAZWA").AsString();
        l.unit = all->FieldByName("JM").AsString();
        l.price = all->FieldByName("CENA").AsFloat();
        l.quantity = all->FieldByName("ILOSC").AsFloat();
        // Net, VAT and gross are computed from quantity, price and rate, not read from the record;
        // the flag tells whether the price is meant as gross or as net.
        const LineValues v = ComputeLineValues(l.quantity, l.price, all->FieldByName("STVAT").AsFloat(), gross);
        l.net = v.net;
        l.vat = v.vat;
        l.gross = v.gross;
        l.vatCode = all->FieldByName("OPISVAT").AsString();
        l.note = all->FieldByName("OPIS").AsString();
        l.letter = all->FieldByName("SYMBVAT").AsString();
        l.date = all->FieldByName("DATA").AsString();
        out.push_back(std::move(l));
    }
    // Lines are printed by their LP; those with an equal LP keep the order in which they were
    // read.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.lp < b.lp; });
    return out;
}

PrintParties CurrentPrintParties(const std::string& contractorSymbol) {
    const WarehouseContext& c = Mag();
    PrintParties p;
    // The company's name in full: its continuation field after a blank, as every
    // other printout of the company's header gives it.
    p.companyName = c.CompanyName2.empty() ? c.CompanyName1 : c.CompanyName1 + " " + c.CompanyName2;
    p.companyAddress = c.CompanyAddress;
    p.companyNip = c.CompanyNip;
    const std::string symbol = QString::fromStdString(contractorSymbol).trimmed().toStdString();
    // Without a group code or a contractor symbol only the company's part is filled, and the
    // contractor's texts print empty.
    if (c.DocumentGroupCode == 0 || symbol.empty()) return p;
    // The values in the context count only if they belong to this symbol, whatever its case, and
    // at least one of them is filled; otherwise the contractor is looked up.
    if (qz::os::EqualNoCase(c.CurrentContractorSymbol, symbol) &&
        !(c.ContractorName1.empty() && c.ContractorAddressLine.empty() && c.ContractorNip.empty())) {
        p.contractorName = c.ContractorName1;
        p.contractorAddress = c.ContractorAddressLine;
        p.contractorNip = c.ContractorNip;
        return p;
    }
    // The context holds no values of this contractor yet: they are read from the list.
    ClientDataSet& k = AppDataModule().cdsKlienciT;
    if (!k.Active()) return p;
    // The search runs on a clone without its filter, so a contractor filtered out on the screen
    // can be found and the list's cursor does not move.
    auto list = k.CloneCursor();
    list->SetFiltered(false);
    // An unknown symbol is no error: the document prints with empty contractor texts.
    if (!list->Locate("SYMBOLKL", {Value(symbol)}, {true, false})) return p;
    p.contractorName = list->FieldByName("NAZWA1").AsString();
    p.contractorAddress = MagContractorAddress(*list);
    p.contractorNip = list->FieldByName("NIP").AsString();
    return p;
}

bool PrintWarehouseDocument(DocumentEntry& entry, QWidget* parent) {
    WarehouseContext& c = Mag();
    // The check runs before anything is written, so a refused document leaves the work table of
    // the last printout untouched.
    if (CheckDocument(entry).refused) return false;

    // Rejkp.db anew: a table that cannot be made prints nothing, so that no
    // rows of an earlier printout are ever summed again.
    const qz::db::TableDef layout = RateWorkLayout();
    if (!RecreateWorkTable(c.CompanyDataPath, layout)) {
        qz::core::ShowWarning("Uwaga !", "Błąd przy tworzeniu zbioru roboczego.\rZakończ pracę programu i jeśli błąd się "
                                         "powtórzy zaleca się \rponowne uruchomienie komputera.");
        return false;
    }
    DocumentPrintData d;
    d.lines = CurrentDocumentPrintLines();
    std::vector<PrintLine> letters;
    // The order of the values is that of PrintLine: letter, net, VAT, gross.
    for (const auto& l : d.lines) letters.push_back({l.letter, l.net, l.vat, l.gross});
    // An exception while opening, writing, committing or reading back ends in the warning below
    // and false, before ReportCode is set or a preview opens.
    try {
        qz::db::Table t;
        t.Open(c.CompanyDataPath, layout.fileName);
        t.StartTransaction();
        // One record per rate letter; a document whose lines carry no letter writes none and
        // prints without rate rows.
        for (const RateRow& r : RateRowsOf(letters, OpenYearVatRates())) {
            t.Append();
            t.SetField("SYMBOL", Value(r.letter));
            // Each rate's total is rounded after its lines are added, not line by line.
            t.SetField("LICZBA1", Value(qz::core::RoundAmount(-2, r.net)));
            t.SetField("LICZBA2", Value(qz::core::RoundAmount(-2, r.vat)));
            t.SetField("LICZBA3", Value(qz::core::RoundAmount(-2, r.gross)));
            t.SetField("TEKST1", Value(r.rateText));
            t.Post();
        }
        // The rows are committed before they are read back for the printout.
        t.Commit();
        // The printout's rows are those of the table, in key order.
        for (t.First(); !t.Eof(); t.Next())
            d.rateRows.push_back({t.FieldByName("SYMBOL").AsString(), t.FieldByName("LICZBA1").AsDouble(),
                                  t.FieldByName("LICZBA2").AsDouble(), t.FieldByName("LICZBA3").AsDouble(),
                                  t.FieldByName("TEKST1").AsString()});
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby zapisu do zbioru : " +
                                             layout.fileName);
        return false;
    }

    c.ReportCode = 100;
    // The number comes from the context, by which the lines were selected too, while invoice and
    // contractor come from the entry passed in.
    d.documentNumber = c.CurrentDocumentNumber;
    d.invoice = QString::fromStdString(entry.invoice).trimmed().toStdString();
    d.parties = CurrentPrintParties(entry.contractor);
    d.pricesGross = c.PricesGross != 0;
    d.dateOrderIsYmd = c.DateOrderIsYmd;
    d.dateSeparator = c.DateSeparator;
    d.programTitle = c.ProgramTitle;
    d.companyCity = c.CompanyCity;
    d.printDate = c.PrintDate;
    d.companyShortName = c.CompanyShortName;
    ShowDocumentPrintout(d, parent);
    // True means that the preview was called up; whether anything was sent to a printer is not
    // reported.
    return true;
}

}  // namespace qz::warehouse
