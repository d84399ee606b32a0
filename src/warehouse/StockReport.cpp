/*
 * Works out the stock of goods by symbol and price for a period and prints it as report 140.
 * ComputeStock joins the lines of Notym to their headers in Magnag and returns price layers with
 * value sums. The layers pass through the work table Robdruk.db, come back in name order, become
 * print rows in Rejm.db and are loaded from there into the report's source, while the turnover
 * summary is filled straight from the run's sums. The writing functions open an existing table and
 * append to it without emptying it, so the table has to be made ready before the call.
 */
#include "warehouse/StockReport.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/ExactSum.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagTyp.h"

namespace qz::warehouse {

using qz::db::Value;

namespace {

constexpr const char* kWorkFile = "Robdruk.db";
constexpr const char* kPrintFile = "Rejm.db";
// The template's expressions name the two data sources by these strings, so the sources must be
// known to the report under the same names.
constexpr const char* kSource = "tblRejM";
constexpr const char* kSummary = "MemSumujT";
constexpr const char* kAmount = "# ##0.00";
constexpr const char* kQuantity = "# ##0.0000";

qz::db::IndexDef CaseFreeIndex(const char* name, const char* field) {
    qz::db::IndexDef d;
    d.name = name;
    d.fields = {field};
    d.caseInsensitive = true;
    return d;
}

// The -2 is a power of ten: two decimals are kept, so 3.14159 becomes 3.14.
double Round2(double x) { return qz::core::RoundAmount(-2, x); }

// The fields copied from Rejm.db into the report. A field used by a cell of StockTemplate140's
// master band has to be listed here, or the source will not carry it.
const char* const kPrintFields[] = {"RSYMBTOW", "RNAZWA", "RCENA", "LICZBA1", "LICZBA2", "LICZBA3", "LICZBA4", "LICZBA5"};

}  // namespace

// The key column is 27 wide against 15 for the symbol, which leaves 12 characters for what
// LayerKey adds to a full-length symbol.
qz::db::TableDef StockWorkLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = kWorkFile;
    t.fields = {AutoInc("ID"),     A("DSYMBCENA", 27), A("DSYMBTOW", 15), A("DNAZWATOW", 90),
                N("DILPOCZP"),     N("DILPOCZR"),      N("DILOKRESP"),    N("DILOKRESR"),
                N("DCENA"),        N("DCENAB")};
    t.primaryKey = {"ID"};
    t.indexes = {CaseFreeIndex("NazwaIdx", "DNAZWATOW"), CaseFreeIndex("SymbCenIdx", "DSYMBCENA")};
    return t;
}

qz::db::TableDef StockPrintLayout() {
    using namespace qz::db;
    TableDef t;
    t.fileName = kPrintFile;
    t.fields = {AutoInc("ID"), A("RSYMBCEN", 27), A("RSYMBTOW", 15), A("RNAZWA", 90), N("RCENA"), A("RDOWOD", 15),
                N("LICZBA1"),  N("LICZBA2"),      N("LICZBA3"),      N("LICZBA4"),    N("LICZBA5")};
    t.primaryKey = {"ID"};
    t.indexes = {CaseFreeIndex("RKTOX", "RSYMBCEN")};
    return t;
}

// Absolute values keep the two sums from cancelling: 100 received and -100 issued still count as
// data.
bool StockRun::HasData() const { return std::fabs(grossIn) + std::fabs(grossOut) > 0; }

// --- The calculation --------------------------------------------------------------------

StockRun ComputeStock(const StockRunRequest& q, const GoodsNameLookup& goodsName, const StockProgress& progress) {
    // Two passes: the headers go into a map first, then the lines are streamed in document order,
    // so one lookup normally serves all lines of a document. A line has to pass the checks on
    // header, booking, date, quantity, price, symbol range and catalogue, in that order, before it
    // reaches a sum or a layer.
    StockRun run;
    // Reading starts on the first day of the year even when the period starts later, because the
    // opening stock is made from the earlier movements. The start of the period only decides which
    // side a line falls on.
    const std::string yearStart = q.yearText + "-01-01";

    struct Header {
        std::string date;
        bool booked = false;
    };
    std::unordered_map<std::string, Header> headers;
    {
        qz::db::Query h(q.yearFolder);
        h.SetSQL(
            "SELECT DOWOD, DATAD, KSIEGN FROM Magnag where (Magnag.Datad >= :od) AND (Magnag.Datad <= :do)"
            " ORDER BY Magnag.Dowod;");
        h.SetParam("od", Value(yearStart));
        h.SetParam("do", Value(q.dateTo));
        h.Open();
        for (const auto& r : h.Rows()) {
            Header x;
            // A short or empty date is completed from the pattern.
            x.date = (r[1].AsString() + "0000-00-00").substr(0, 10);
            // A null KSIEGN counts as not booked, like any value other than 1.
            x.booked = !r[2].IsNull() && r[2].AsInt() == 1;
            headers.emplace(r[0].AsString(), std::move(x));
        }
    }
    // Without headers no line could be accepted, so the empty run is returned before the lines are
    // read and before the progress is called.
    if (headers.empty()) return run;

    // "ZZZZZZZZZZZZZZZ" stands for the last symbol: it sets no upper bound, so that
    // symbols sorting after it (Polish initial letters, small letters) are not lost.
    const bool toLast = q.to == AllGoodsTo;
    const std::string where = std::string(" FROM Notym where (Notym.Data >= :od) AND (Notym.Data <= :do) AND "
                                          "(Notym.Symbtow >= :k1)") +
                              (toLast ? "" : " AND (Notym.Symbtow <= :k2)") + " AND (Notym.Symbtow <> :pusty)";
    // Shared by the counting and the reading query, so the total matches the lines streamed. The
    // k2 parameter is set only when the condition that uses it is in the text.
    auto bind = [&](qz::db::Query& x) {
        x.SetParam("od", Value(yearStart));
        x.SetParam("do", Value(q.dateTo));
        x.SetParam("k1", Value(q.from));
        if (!toLast) x.SetParam("k2", Value(q.to));
        x.SetParam("pusty", Value(std::string()));
    };
    // The progress needs the number of lines first; the lines themselves are read as
    // a stream, none kept.
    int total = 0;
    if (progress) {
        qz::db::Query count(q.yearFolder);
        count.SetSQL("SELECT COUNT(*)" + where);
        bind(count);
        count.ForEachRow([&](const qz::db::StreamRow& r) { total = static_cast<int>(r.Int(0)); });
        // Progress runs in steps of 100 lines. With 250 lines the total is 2, the steps reported
        // are 0, 1 and 2, and the closing call after the loop repeats 2.
        progress(total / 100, 0);
    }
    qz::db::Query n(q.yearFolder);
    // The order by DOWOD is needed, not cosmetic: the header state kept between rows is right only
    // while the lines of one document follow one another.
    n.SetSQL("SELECT DOWOD, SYMBTOW, CENA, ILOSC, DATA, STVAT" + where + " ORDER BY Notym.DOWOD, Notym.IDNOTY;");
    bind(n);

    std::unordered_map<std::string, std::size_t> layerAt;  // folded key -> layer
    std::unordered_map<std::string, std::pair<bool, std::string>> names;
    std::unordered_set<std::string> reported;  // documents whose fault was shown
    std::string lastDowod;
    bool lookedUp = false, found = false, booked = false;
    std::string docDate;
    // The value sums, kept exactly.
    qz::core::ExactSum beforeIn, beforeOut, periodIn, periodOut, grossIn, grossOut;
    std::size_t i = 0;

    n.ForEachRow([&](const qz::db::StreamRow& r) {
        if (progress && i > 0 && i % 100 == 0) progress(total / 100, static_cast<int>(i / 100));
        ++i;
        const std::string_view dowodView = r.Text(0);
        const double price = r.Real(2);
        const double qty = r.Real(3);
        const std::string_view date = r.Text(4);
        const double stvat = r.Real(5);
        // The first two characters of the document number are its group. A shorter number gives a
        // shorter group, which matches none of the groups tested below.
        const std::string_view group = dowodView.substr(0, 2);

        // a. The document's header, looked up when the document changes.
        if (!lookedUp || dowodView != lastDowod) {
            lastDowod = dowodView;
            lookedUp = true;
            auto it = headers.find(lastDowod);
            found = it != headers.end();
            if (found) {
                docDate = it->second.date;
                booked = it->second.booked;
                // The insert succeeds only the first time, so a document is reported once even
                // when its header is looked up again. An unbooked document of group 00 is left out
                // without a message.
                if (!booked && group != "00" && reported.insert(lastDowod).second)
                    qz::core::ShowWarning("Uwaga !", "Program znalazł niezaksięgowany dowód < " + lastDowod + " >" +
                                                         "\r\r" + "Zapisy takie są pomijane do zestawień." + "\r" +
                                                         "Zasadą jest aby wszystkie dowody były zaksięgowane chyba, że" +
                                                         "\r" +
                                                         "dotyczy to wydruków roboczych z celowo odksięgowanymi dowodami." +
                                                         "\r\r" + "-Zaksięguj dowód " + "\r" + "-Zapisz zmiany");
            }
        }
        const std::string& dowod = lastDowod;
        // A header dated outside the range read above is missing from the map too, so its lines
        // end here as well. Lines with practically no quantity are dropped without a message.
        if (!found) {
            if (std::fabs(qty) > 0.00005 && reported.insert(dowod).second)
                qz::core::ShowWarning("Uwaga BŁĄD !", "W dzienniku brak nagłówka dowodu :" + dowod + "\r" +
                                                          "- Sprawdź poprawność zapisów bazy danych: Notym.db" + "\r" +
                                                          "- Sprawdź poprawność zapisów bazy danych: Magnag.db");
            return;
        }
        if (!booked) return;
        // Group 00 is exempt, so its lines may carry another date than their header; from here on
        // the header's date is the one that counts.
        if (group != "00" && date != docDate) {
            // The whole document is left out: its date can no longer match a line.
            docDate = "9999-99-99";
            if (reported.insert(dowod).second)
                qz::core::ShowWarning("Uwaga BŁĄD !", "Brak poprawnej daty w dowodzie : " + dowod + "\r\r" +
                                                          "-Odksięguj - Wczytaj - Zapisz zmiany w dowodzie." + "\r" +
                                                          "-Procedura aktualizuje datę i liczbę porządkową" + "\r" +
                                                          " tylko w dowodzie odksięgowanym." + "\r" +
                                                          "Sprawdź poprawność zapisów bazy danych: Notym.DB");
            return;
        }
        // b. No quantity, c. no price: left out, the next line looks its header up again.
        if (std::fabs(qty) < 0.00005) {
            lookedUp = false;
            return;
        }
        if (std::fabs(price) < 0.00005) {
            lookedUp = false;
            // Not limited to once per document, unlike the messages above: two zero-price lines in
            // one document give two warnings.
            qz::core::ShowWarning("Uwaga BŁĄD !",
                                  "Program znalazł zapis w zbiorze Notym.db z ceną zerową.\rUpewnij się, czy zapis w "
                                  "dowodzie < " +
                                      dowod + " > jest poprawny." + "\r" + "Zapisy takie są pomijane do zestawień.");
            return;
        }
        // d. Booked, dated up to the end of the period, in the symbol range.
        const std::string symbol(r.Text(1));
        // Here std::string compares byte by byte, whatever order the database engine used in the
        // query, so a line must lie in the range by both.
        if (docDate > q.dateTo || symbol < q.from || (!toLast && symbol > q.to)) return;
        // The catalogue is asked once per symbol regardless of letter case. A failed lookup is
        // remembered too, so the following lines of an unknown symbol are rejected without asking
        // again.
        const std::string folded = qz::os::FoldCase(symbol);
        auto nm = names.find(folded);
        if (nm == names.end()) {
            std::string name;
            const bool known = goodsName(symbol, name);
            nm = names.emplace(folded, std::make_pair(known, std::move(name))).first;
        }
        if (!nm->second.first) {
            if (std::fabs(qty) > 0.00009)
                qz::core::AskWarning("Uwaga BŁĄD !", "Błąd w dowodzie : " + dowod + " " + "\r" + "Brak symbolu : " +
                                                         symbol + "  Cena : " + qz::core::FormatAmountGrouped(price) +
                                                         "\r" + "Sprawdź bazę towarów.");
            return;
        }
        // Groups other than 00, 20 and 10 leave both quantities at zero. Such a line adds nothing
        // to the sums but can still create a layer, which StockPrintRows drops if nothing else
        // moves it.
        double inQ = 0, outQ = 0;
        if (group == "00" || group == "20") inQ = qty;
        else if (group == "10") outQ = qty;
        // Values are rounded line by line before they are summed: three lines of 1 piece at 3.333
        // give 3 x 3.33 = 9.99, not 10.00.
        const double inV = Round2(price * inQ), outV = Round2(price * outQ);
        // A document dated on the first day of the period already belongs to the period, not to
        // the opening stock.
        const bool before = docDate < q.dateFrom;
        if (before) {
            beforeIn += inV;
            beforeOut += outV;
        } else {
            periodIn += inV;
            periodOut += outV;
        }
        if (q.pricesGross) {
            grossIn += inV;
            grossOut += outV;
        } else {
            // The rate is a percentage applied to the rounded net value: 100.00 at 23 gives
            // 123.00. These two sums take lines from before the period and from within it alike.
            grossIn += Round2(inV * (1 + stvat / 100));
            grossOut += Round2(outV * (1 + stvat / 100));
        }
        const std::string key = LayerKey(symbol, price);
        const std::string foldedKey = qz::os::FoldCase(key);
        // Looked up by the folded key, so spellings that differ only in letter case share a layer.
        // The first line met supplies the layer's spelling, name, price and VAT rate; later lines
        // add only quantities.
        auto at = layerAt.find(foldedKey);
        if (at == layerAt.end()) {
            StockLayer l;
            l.key = key;
            l.symbol = symbol;
            l.name = nm->second.second;
            l.price = price;
            l.grossPrice = q.pricesGross ? price : Round2(price * (1 + stvat / 100));
            run.layers.push_back(std::move(l));
            // The map keeps an index, not a pointer, because adding a layer can move the whole
            // vector. For the same reason the reference below is taken only after the insertion.
            at = layerAt.emplace(foldedKey, run.layers.size() - 1).first;
        }
        StockLayer& l = run.layers[at->second];
        if (before) {
            l.inBefore += inQ;
            l.outBefore += outQ;
        } else {
            l.inPeriod += inQ;
            l.outPeriod += outQ;
        }
    });
    // Counts the lines read, including those that were left out.
    run.lines = static_cast<int>(i);
    run.beforeIn = beforeIn;
    run.beforeOut = beforeOut;
    run.periodIn = periodIn;
    run.periodOut = periodOut;
    run.grossIn = grossIn;
    run.grossOut = grossOut;
    if (progress) progress(total / 100, total / 100);
    return run;
}

// --- The work tables -------------------------------------------------------------------

void WriteStockWorkTable(const std::string& folder, const std::vector<StockLayer>& layers) {
    qz::db::Table t;
    t.Open(folder, kWorkFile);
    // All rows go in under one transaction, so a failure part way leaves none of this call's rows
    // behind.
    t.StartTransaction();
    try {
        for (const StockLayer& l : layers) {
            t.Append();
            t.SetField("DSYMBCENA", Value(l.key));
            t.SetField("DSYMBTOW", Value(l.symbol));
            t.SetField("DNAZWATOW", Value(l.name));
            t.SetField("DILPOCZP", Value(l.inBefore));
            t.SetField("DILPOCZR", Value(l.outBefore));
            t.SetField("DILOKRESP", Value(l.inPeriod));
            t.SetField("DILOKRESR", Value(l.outPeriod));
            t.SetField("DCENA", Value(l.price));
            t.SetField("DCENAB", Value(l.grossPrice));
            t.Post();
        }
        t.Commit();
    } catch (...) {
        // Checked first because the exception may come from the commit itself, when a transaction
        // need not be open any more. The error is passed on to the caller after the rollback.
        if (t.InTransaction()) t.Rollback();
        throw;
    }
}

std::vector<StockLayer> ReadStockWorkTable(const std::string& folder) {
    std::vector<StockLayer> out;
    qz::db::Table t;
    t.Open(folder, kWorkFile);
    // This index puts the layers in order of goods name without regard to case. StockPrintRows
    // keeps the order it is given, so the choice made here carries through to the printed rows.
    t.SetIndexName("NazwaIdx");
    for (t.First(); !t.Eof(); t.Next()) {
        StockLayer l;
        l.key = t.FieldByName("DSYMBCENA").AsString();
        l.symbol = t.FieldByName("DSYMBTOW").AsString();
        l.name = t.FieldByName("DNAZWATOW").AsString();
        l.inBefore = t.FieldByName("DILPOCZP").AsDouble();
        l.outBefore = t.FieldByName("DILPOCZR").AsDouble();
        l.inPeriod = t.FieldByName("DILOKRESP").AsDouble();
        l.outPeriod = t.FieldByName("DILOKRESR").AsDouble();
        l.price = t.FieldByName("DCENA").AsDouble();
        l.grossPrice = t.FieldByName("DCENAB").AsDouble();
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<StockPrintRow> StockPrintRows(const std::vector<StockLayer>& layers, bool dropZeroClosing,
                                          bool pricesGross) {
    std::vector<StockPrintRow> out;
    for (const StockLayer& l : layers) {
        // With 10 in and 4 out before the period, then 5 in and 11 out within it, the opening is 6
        // and the closing 0. That row is printed with value 0 unless dropZeroClosing is set.
        const double opening = l.inBefore - l.outBefore;
        const double closing = opening + l.inPeriod - l.outPeriod;
        if (dropZeroClosing && std::fabs(closing) < 0.00009) continue;
        // Applies whatever dropZeroClosing says: a layer with no opening stock and no movement in
        // the period has nothing to show. The tolerance absorbs the tiny remainders of
        // floating-point arithmetic.
        if (std::fabs(opening) + std::fabs(l.inPeriod) + std::fabs(l.outPeriod) <= 0.00009) continue;
        StockPrintRow p;
        p.symbol = l.symbol;
        p.name = l.name;
        p.price = pricesGross ? l.grossPrice : l.price;
        p.opening = opening;
        // Without movement the field keeps its initial value instead of a computed zero, and
        // WriteStockPrintTable passes it on as it stands.
        if (std::fabs(l.inPeriod) > 0.00009) p.received = Value(l.inPeriod);
        if (std::fabs(l.outPeriod) > 0.00009) p.issued = Value(l.outPeriod);
        p.closing = closing;
        // Rounded once, from the closing quantity and the printed price, so it need not agree to
        // the grosz with the turnover sums: 3 pieces at 3.333 are worth 10.00 here, while three
        // separate receipts of 1 add up to 9.99 there.
        p.value = Round2(closing * p.price);
        out.push_back(std::move(p));
    }
    return out;
}

void WriteStockPrintTable(const std::string& folder, const std::vector<StockPrintRow>& rows) {
    qz::db::Table t;
    t.Open(folder, kPrintFile);
    t.StartTransaction();
    try {
        for (const StockPrintRow& p : rows) {
            t.Append();
            t.SetField("RSYMBTOW", Value(p.symbol));
            t.SetField("RNAZWA", Value(p.name));
            t.SetField("RCENA", Value(p.price));
            t.SetField("LICZBA1", Value(p.opening));
            t.SetField("LICZBA2", p.received);
            t.SetField("LICZBA3", p.issued);
            t.SetField("LICZBA4", Value(p.closing));
            t.SetField("LICZBA5", Value(p.value));
            t.Post();
        }
        t.Commit();
    } catch (...) {
        if (t.InTransaction()) t.Rollback();
        throw;
    }
}

void LoadStockPrintSource(const std::string& folder, qz::report::TableDataSource& source) {
    // The same list names the source's columns and drives the reading of each row, which keeps
    // names and values in step.
    std::vector<std::string> fields(std::begin(kPrintFields), std::end(kPrintFields));
    source.SetFields(fields);
    qz::db::Table t;
    t.Open(folder, kPrintFile);
    // No index is chosen, so the printed order rests on the table's default order over rows that
    // were appended in the order of the print rows.
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<Value> row;
        for (const std::string& f : fields) row.push_back(t.FieldByName(f));
        source.AddRow(std::move(row));
    }
}

void FillStockSummary(const StockRun& run, qz::report::TableDataSource& source) {
    source.Clear();
    source.SetFields({"PBOWN", "PBOMA", "PPOCZWN", "PPOCZMA", "PMCWN", "PMCMA", "POST", "C03", "C04", "C05", "C06",
                      "C07", "C08", "CROKWN", "CROKMA"});
    const auto before = qz::core::SplitBalance(-2, run.beforeIn, run.beforeOut);
    const auto period = qz::core::SplitBalance(-2, run.periodIn, run.periodOut);
    const double yearIn = run.beforeIn + run.periodIn, yearOut = run.beforeOut + run.periodOut;
    // Split from the year's own sums, not added up from the two balances above, which may lie on
    // opposite sides. With 100 in and 40 out before, then 10 in and 50 out, the differences are 60
    // and -40, and the year's 110 against 90 leaves 20.
    const auto year = qz::core::SplitBalance(-2, yearIn, yearOut);
    // The values are matched to the field names by position, fifteen of each, so a field added
    // above needs its value at the same place here. PBOWN, PBOMA and POST are filled with zero.
    source.AddRow({Value(0.0), Value(0.0), Value(run.beforeIn), Value(run.beforeOut), Value(run.periodIn),
                   Value(run.periodOut), Value(0.0), Value(before.wn), Value(before.ma), Value(period.wn),
                   Value(period.ma), Value(year.wn), Value(year.ma), Value(yearIn), Value(yearOut)});
    source.First();
}

// --- Report 140 ----------------------------------------------------------------------------

qz::report::ReportTemplate StockTemplate140() {
    using qz::report::kFrameAll;
    qz::report::ReportTemplate t;
    t.name = "frxReport140";
    // Builds the text of a field expression: f("RCENA") gives [tblRejM."RCENA"]. The second helper
    // does the same for the summary source.
    auto f = [](const char* n) { return std::string("[") + kSource + ".\"" + n + "\"]"; };
    auto s = [](const char* n) { return std::string("[") + kSummary + ".\"" + n + "\"]"; };
    auto& h = t.PageHeader(26);
    h.Text(0, 0, 95, 5, "NIP : [NIPUPar]");
    h.Text(95, 0, 95, 5, "[MiastoWDR], [DataWydr]").Right();
    h.Text(0, 5, 190, 5, "[NazwaUPar1]").Bold();
    h.Text(0, 10, 190, 5, "[AdresUPar]");
    h.Text(0, 16, 15, 6, "[NrWDR]").Bold().Size(10);
    h.Text(15, 16, 175, 6, "[OPISWDR]   Symbole: [OdKonto] - [DoKonto]   Ceny: [NettoBrutto]").Size(9);
    // A price or value too wide for its column takes room from the goods name; the
    // symbol and the quantities keep their widths.
    using enum qz::report::ColumnKind;
    // The widths add up to 190, and their running sums 8, 32, 82, 100, 117, 134, 151 and 168 are
    // the left edges of the master cells below. A changed width must also be changed in the header
    // row, in those cells and in the total under the last column.
    t.Columns(0, {{8}, {24}, {50, Text}, {18, Amount}, {17}, {17}, {17}, {17}, {22, Amount}});
    auto& ch = t.ColumnHeader(10);
    ch.Row(0, 0, 10,
           {{8, "Lp"}, {24, "Symbol"}, {50, "Nazwa towaru"}, {18, "Cena"}, {17, "Stan\npocz."}, {17, "Przychód"},
            {17, "Rozchód"}, {17, "Stan\nkońcowy"}, {22, "Wartość"}},
           kFrameAll, true);
    // Has to follow the Row call, since it goes over the texts that call has just created.
    for (auto& text : ch.texts) text.fontSize = 8;
    auto& m = t.Master(kSource, 5);
    m.Text(0, 0, 8, 5, "[Line]").Right().Frame().Size(8);
    m.Text(8, 0, 24, 5, f("RSYMBTOW")).Frame().Size(8);
    m.Text(32, 0, 50, 5, f("RNAZWA")).Frame().Size(8);
    m.Text(82, 0, 18, 5, f("RCENA")).Number(kAmount).Right().Frame().Size(8);
    m.Text(100, 0, 17, 5, f("LICZBA1")).Number(kQuantity).Right().Frame().Size(8);
    m.Text(117, 0, 17, 5, f("LICZBA2")).Number(kQuantity).Right().Frame().Size(8);
    m.Text(134, 0, 17, 5, f("LICZBA3")).Number(kQuantity).Right().Frame().Size(8);
    m.Text(151, 0, 17, 5, f("LICZBA4")).Number(kQuantity).Right().Frame().Size(8);
    m.Text(168, 0, 22, 5, f("LICZBA5")).Number(kAmount).Right().Frame().Size(8);

    // The value of the closing stock, then the turnover values before and in the period.
    auto& sum = t.ReportSummary(36);
    sum.Text(0, 1, 168, 6, "Wartość stanu końcowego razem").Bold();
    // Adds up the printed rows only, whereas the turnover table beneath comes from the run's sums
    // and also covers layers that were not printed.
    sum.Text(168, 1, 22, 6, std::string("[SUM(") + kSource + ".\"LICZBA5\")]").Number(kAmount).Right().Bold().Frame();
    sum.Row(0, 10, 6,
            {{50, "Obroty-([NettoBrutto])"}, {35, "Zakupy-Przychód"}, {35, "Sprzedaż-Rozchód"}, {35, "Saldo WN"},
             {35, "Saldo MA"}},
            kFrameAll, true);
    struct SummaryRow {
        const char *label, *wn, *ma, *sideWn, *sideMa;
    };
    // The table's heading occupies 10 to 16 and three rows of 6 end at 34, inside the band's
    // height of 36. A fourth row would end at 40 and need a taller band.
    double y = 16;
    for (const SummaryRow& r : {SummaryRow{"Do początku okresu", "PPOCZWN", "PPOCZMA", "C03", "C04"},
                                SummaryRow{"W okresie", "PMCWN", "PMCMA", "C05", "C06"},
                                SummaryRow{"Razem od początku roku", "CROKWN", "CROKMA", "C07", "C08"}}) {
        sum.Text(0, y, 50, 6, r.label).Frame();
        sum.Text(50, y, 35, 6, s(r.wn)).Number(kAmount).Right().Frame();
        sum.Text(85, y, 35, 6, s(r.ma)).Number(kAmount).Right().Frame();
        sum.Text(120, y, 35, 6, s(r.sideWn)).Number(kAmount).Right().Frame();
        sum.Text(155, y, 35, 6, s(r.sideMa)).Number(kAmount).Right().Frame();
        y += 6;
    }
    auto& pf = t.PageFooter(6);
    pf.Text(0, 1, 120, 5, " Druk : [DataWydr]  [SystemPar]");
    pf.Text(120, 1, 70, 5, "Strona [Page] z [TotalPages]").Right();
    return t;
}

bool StockReportValue(std::string_view name, Value& value) {
    // The number passed here is the one in the template's name, frxReport140, so the two should
    // change together.
    return MagGoodsRangeReportValue(name, value, 140, " STAN TOWARÓW");
}

}  // namespace qz::warehouse
