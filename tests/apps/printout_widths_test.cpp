// Every printout of both programs laid out with names, addresses and towns as long
// as the widest fields that feed them hold (a company's two name fields with the
// blank between them, a contractor's address of every part filled) and amounts at
// the limit (a line's the largest a field takes, a sum ten of them): each page
// keeps every text inside its box and on the sheet, no text over another and none
// in type under 6 pt but a symbol, every amount on one line; laid out with the
// amounts of a small firm's books, or an ordinary month, it keeps the look the
// template's own column widths give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/JournalPrintouts.h"
#include "documents/BalanceConfirmations.h"
#include "documents/ChartPrintouts.h"
#include "documents/DocumentPrintouts.h"
#include "documents/TOPrzelNewH.h"
#include "platform/os/Text.h"
#include "platform/report/Layout.h"
#include "settlements/AccountAnalysis.h"
#include "settlements/AnalysisCollect.h"
#include "settlements/CashReport.h"
#include "settlements/SettlementPrintouts.h"
#include "settlements/TOPrzelUSH.h"
#include "shared/ContractorOutput.h"
#include "statements/BalancePrintout.h"
#include "support/PrintedPages.h"
#include "support/QtApp.h"
#include "taxfiles/Pit5.h"
#include "taxfiles/Pit5Printouts.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/MagDocumentPrint.h"
#include "warehouse/MagPrintMenu.h"
#include "warehouse/StockReport.h"
#include "warehouse/TOAnalitM.h"
#include "warehouse/TOMagRozlM.h"
#include "warehouse/WarehouseContractors.h"

using qz::db::Value;
using qz::report::ReportTemplate;

namespace {

// The largest amount a field takes, and a total of ten of them: a line's amount
// and a sum's are judged at these.
constexpr double kLineLimit = 9999999999999.99;
constexpr double kTotalLimit = 99999999999999.99;
constexpr int kRecords = 10;  // records of a printout's main list: its sums add ten amounts

// What a template prints as amounts (numbers of two decimals): those of one record,
// judged as a line's (what a record's band prints, a field of its list wherever it
// is printed, what a sum adds up), and the rest, judged as totals (carried totals,
// a summary's figures); names in upper case.
struct AmountNames {
    std::set<std::string> line, total;
};

AmountNames AmountsOf(const ReportTemplate& t) {
    AmountNames names;
    const std::regex expr(R"re(\[([^\]]*)\])re");
    auto ofRecords = [&](const std::string& source) {
        return qz::os::EqualNoCase(source, t.masterDataset) ||
               (t.detail && qz::os::EqualNoCase(source, t.detail->dataset));
    };
    auto unquoted = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '"' || c == ' '; }), s.end());
        return s;
    };
    auto scan = [&](const qz::report::Band& b, bool record) {
        for (const auto& text : b.texts) {
            if (text.format.kind != qz::report::Format::Kind::Number || text.format.decimals != 2) continue;
            if (qz::os::UpperCase(text.text).find("PROC") != std::string::npos) continue;  // a percentage
            for (std::sregex_iterator i(text.text.begin(), text.text.end(), expr), e; i != e; ++i) {
                std::string name = qz::os::UpperCase((*i)[1].str());
                const bool sum = name.rfind("SUM(", 0) == 0;
                if (sum) name = name.substr(4, name.size() - 5);
                const auto dot = name.find('.');
                const bool line =
                    record || sum || (dot != std::string::npos && ofRecords(unquoted(name.substr(0, dot))));
                name = unquoted(name.substr(dot == std::string::npos ? 0 : dot + 1));
                (line ? names.line : names.total).insert(name);
            }
        }
    };
    for (const auto* b : {&t.reportTitle, &t.pageHeader, &t.columnHeader, &t.pageFooter, &t.reportSummary})
        if (*b) scan(**b, false);
    scan(t.master, true);
    for (const auto& g : t.groups) {
        scan(g.header, false);
        scan(g.footer, false);
    }
    if (t.detail) {
        scan(t.detail->band, true);
        if (t.detail->header) scan(*t.detail->header, false);
        if (t.detail->footer) scan(*t.detail->footer, false);
    }
    for (const auto& name : names.line) names.total.erase(name);
    return names;
}

// What a printout is filled with: amounts of a line and totals, and names,
// addresses, towns, descriptions and symbols as long as their fields hold, as an
// ordinary month has them, or a short text for them.
enum class Texts { Short, Ordinary, FullWidth };
struct Values {
    double line, total;
    Texts texts;
};
constexpr Values kWidest{kLineLimit, kTotalLimit, Texts::FullWidth};
constexpr Values kOrdinary{123456.78, 1234567.89, Texts::Short};         // amounts of a small firm's books
constexpr Values kOrdinaryMonth{987654.32, 9876543.21, Texts::Ordinary};  // a small firm's month

// An account symbol as long as its field holds: digits and dashes.
const std::string kFullSymbol = "201-01-01-0001-00001";

// A value for every name a printout asks for: its amounts as `values` say; a
// party's name, address or town, an account's symbol as long as its field allows,
// or as an ordinary month has them, when they say so; a short text for anything else.
class Filling {
public:
    Filling(const ReportTemplate& t, Values values) : amounts_(AmountsOf(t)), values_(values) {}

    Value operator()(const std::string& name) const {
        static const qz::test::FullWidthParties full;
        const std::string n = qz::os::UpperCase(name);
        if (amounts_.line.count(n)) return Value(values_.line);
        if (amounts_.total.count(n)) return Value(values_.total);
        auto has = [&](const char* part) { return n.find(part) != std::string::npos; };
        const bool symbol = has("KONTO") || has("KTOPRZEC") || n == "SYMBOL" || n == "RSYMBTOW";
        if (values_.texts == Texts::Ordinary) {
            // Names of 10 to 40 characters, descriptions of up to 25, symbols of up to 15.
            if (has("NAZW") || has("FPAR1") || has("UPAR1") || has("ADRES"))
                return Value(std::string("Hurtownia Spożywcza Kowalski i Synowie"));
            if (has("MIAST")) return Value(std::string("Łódź"));
            if (symbol) return Value(std::string("201-01-0001-123"));
            if (has("DOWOD")) return Value(std::string("FZ/12/2019"));
            if (has("DATA") || has("TERMIN")) return Value(std::string("2019-03-15"));
            if (has("TEKST") || has("OPIS")) return Value(std::string("Zapłata za FV/1/2019"));
            return Value(std::string("7"));
        }
        if (values_.texts == Texts::Short) return Value(std::string("7"));
        if (has("MIAST") || has("MIEJSC")) return Value(full.contractorTown);
        if (has("ADRES") || has("ULICA")) return Value(full.companyAddress);
        if (has("NAZW") || has("FPAR1") || has("UPAR1")) return Value(full.companyName1 + " " + full.companyName2);
        if (symbol) return Value(kFullSymbol);
        return Value(std::string("7"));
    }

private:
    AmountNames amounts_;
    Values values_;
};

// The text without its blanks and line breaks: what it prints, however it wrapped.
std::string Letters(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

// Whether one line of the text prints `letters` (blanks left out).
bool OnOneLine(const std::string& text, const std::string& letters) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (Letters(text.substr(start, end - start)).find(letters) != std::string::npos) return true;
    return Letters(text.substr(start)).find(letters) != std::string::npos;
}

// `count` records whose every field holds what the filling gives its name.
class AnyRecord : public qz::report::ReportDataSource {
public:
    AnyRecord(const Filling& filling, int count) : filling_(filling), count_(count) {}
    void First() override { at_ = 0; }
    void Next() override { ++at_; }
    bool Eof() const override { return at_ >= count_; }
    int RecordCount() const override { return count_; }
    Value FieldValue(std::string_view name) const override { return filling_(std::string(name)); }

private:
    const Filling& filling_;
    int count_;
    int at_ = 0;
};

// The data sources a template's texts and bands name.
std::set<std::string> SourcesOf(const ReportTemplate& t) {
    std::set<std::string> names;
    if (!t.masterDataset.empty()) names.insert(t.masterDataset);
    if (t.detail) names.insert(t.detail->dataset);
    const std::regex field(R"re(\[(?:SUM\(|COUNT\()?\s*"?([A-Za-z0-9_]+)"?\s*\.)re");
    auto scan = [&](const qz::report::Band& b) {
        for (const auto& text : b.texts)
            for (std::sregex_iterator i(text.text.begin(), text.text.end(), field), e; i != e; ++i)
                names.insert((*i)[1]);
    };
    for (const auto* b : {&t.reportTitle, &t.pageHeader, &t.columnHeader, &t.pageFooter, &t.reportSummary})
        if (*b) scan(**b);
    scan(t.master);
    for (const auto& g : t.groups) {
        scan(g.header);
        scan(g.footer);
    }
    if (t.detail) {
        scan(t.detail->band);
        if (t.detail->header) scan(*t.detail->header);
        if (t.detail->footer) scan(*t.detail->footer);
    }
    return names;
}

// The template laid out over the filling: the main list holds kRecords records,
// every other source one.
qz::report::Document LayOutFilled(const ReportTemplate& t, const Filling& filling, qz::report::TextMeasurer& m) {
    std::vector<std::unique_ptr<AnyRecord>> records;
    qz::report::DataSources sources;
    for (const std::string& name : SourcesOf(t)) {
        const int count = qz::os::EqualNoCase(name, t.masterDataset) ? kRecords : 1;
        records.push_back(std::make_unique<AnyRecord>(filling, count));
        sources[name] = records.back().get();
    }
    return qz::report::LayOut(t, sources, [&](const std::string& name, Value& v) { v = filling(name); }, &m);
}

struct Printout {
    std::string what;
    std::function<ReportTemplate()> make;
};

// The warehouse journal's yearly summary of ten months, each of purchases as large
// as a month's stored row holds: their sum is ten such amounts.
std::vector<qz::warehouse::MonthHistoryRow> MonthsAtTheLimit() {
    std::vector<qz::warehouse::MonthHistoryRow> months;
    for (int m = 1; m <= kRecords; ++m) months.push_back({m, 2, kLineLimit, 0.0});
    return months;
}

std::vector<Printout> AllPrintouts() {
    using namespace qz;
    std::vector<Printout> all = {
        {"contractor list", [] { return shared::ContractorListTemplate(); }},
        {"contractor entries", [] { return shared::ContractorEntriesTemplate(); }},
        {"tax-office slip", [] { return settlements::TaxSlipTemplate(); }},
        {"cash report", [] { return settlements::CashReportTemplate(); }},
        {"settlements 140", [] { return settlements::SettlementTemplate140(); }},
        {"settlements 145", [] { return settlements::SettlementTemplate145(); }},
        {"warehouse settlement", [] { return warehouse::SettlementTemplate(); }},
        {"warehouse analytics 150", [] { return warehouse::AnalyticsTemplate150(); }},
        {"warehouse document 100",
         [] {
             warehouse::DocumentPrintData d;
             d.rateRows = {{"A", 1, 0.23, 1.23, "23"}, {"C", 1, 0.08, 1.08, "8"}};
             return warehouse::DocumentTemplate100(d);
         }},
        {"warehouse contractor documents 151", [] { return warehouse::ContractorDocumentsTemplate(); }},
        {"warehouse contractor materials 152a", [] { return warehouse::ContractorMaterialsTemplate(true); }},
        {"warehouse contractor materials 152b", [] { return warehouse::ContractorMaterialsTemplate(false); }},
        {"warehouse stock 140", [] { return warehouse::StockTemplate140(); }},
        {"warehouse journal 125", [] { return warehouse::MagJournalTemplate125(MonthsAtTheLimit()); }},
        {"journal header", [] { return core::BaseNaglowek(); }},
        {"journal 125", [] { return core::JournalTemplate125(false); }},
        {"journal 126", [] { return core::JournalTemplate126(true); }},
        {"budget 220", [] { return core::BudgetTemplate220(); }},
        {"balance confirmations 190", [] { return documents::ConfirmationTemplate(); }},
        {"transfer slip", [] { return documents::TransferTemplate(); }},
        {"PIT-5 scale", [] { return taxfiles::Pit5PrintTemplate(taxfiles::Pit5Scale(), false); }},
        {"PIT-5 scale, simplified", [] { return taxfiles::Pit5PrintTemplate(taxfiles::Pit5Scale(), true); }},
        {"PIT-5 linear", [] { return taxfiles::Pit5PrintTemplate(taxfiles::Pit5Linear(), false); }},
        {"PIT-5 linear, simplified", [] { return taxfiles::Pit5PrintTemplate(taxfiles::Pit5Linear(), true); }},
    };
    for (int code : {180, 185})
        all.push_back({"warehouse goods " + std::to_string(code), [code] { return warehouse::GoodsReportTemplate(code); }});
    for (int mode : {150, 152, 154, 158, 252, 253})
        all.push_back({"account analysis " + std::to_string(mode), [mode] { return settlements::AnalysisTemplate(mode); }});
    for (int code : {180, 185, 186})
        all.push_back({"chart " + std::to_string(code), [code] { return documents::ChartListTemplate(code); }});
    for (const char* name : {"frxRepDow111PK", "frxRepDow111PK2", "frxRepDow110NotySprz", "frxRepDow112_KP_KW",
                             "frxRepDow113_KP", "frxRepDow114_KW"})
        all.push_back({name, [name] { return documents::DocumentTemplate(name); }});
    for (auto annex : qz::statements::kAnnexes)
        all.push_back({"balance, annex " + std::to_string(static_cast<int>(annex)),
                       [annex] { return statements::BalancePrintoutTemplate(annex); }});
    return all;
}

// Texts of `doc` printed otherwise than in `look`, the same template's pages: on
// other lines, in another type size, or in a box grown or moved (each as "page N:
// 'text' at N pt, x..x y..y mm, not as ...").
std::vector<std::string> LookChanges(const qz::report::Document& doc, const qz::report::Document& look) {
    if (doc.pages.size() != look.pages.size())
        return {"pages: " + std::to_string(doc.pages.size()) + ", not " + std::to_string(look.pages.size())};
    std::vector<std::string> changes;
    auto shown = [](const qz::report::PlacedText& t) {
        std::ostringstream s;
        s << "'" << t.text << "' at " << t.fontSize << " pt, " << t.x << ".." << t.x + t.w << " " << t.y << ".."
          << t.y + t.h << " mm";
        return s.str();
    };
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        const auto &page = doc.pages[p].texts, &own = look.pages[p].texts;
        const std::string at = "page " + std::to_string(p + 1) + ": ";
        if (page.size() != own.size()) {
            changes.push_back(at + "texts: " + std::to_string(page.size()) + ", not " + std::to_string(own.size()));
            continue;
        }
        for (std::size_t i = 0; i < page.size(); ++i) {
            const auto &a = page[i], &b = own[i];
            if (a.text != b.text || std::abs(a.fontSize - b.fontSize) > 1e-3 || std::abs(a.x - b.x) > 1e-3 ||
                std::abs(a.w - b.w) > 1e-3 || std::abs(a.y - b.y) > 1e-3 || std::abs(a.h - b.h) > 1e-3)
                changes.push_back(at + shown(a) + ", not as " + shown(b));
        }
    }
    return changes;
}

// The template as it lays out without ever widening a column.
ReportTemplate InTemplateWidths(ReportTemplate t) {
    t.columns.clear();
    return t;
}

// The smallest type the document prints `text` in (0 when it does not print it).
double SmallestTypeOf(const qz::report::Document& doc, const std::string& text) {
    double smallest = 0;
    for (const auto& page : doc.pages)
        for (const auto& t : page.texts)
            if (t.text == text && (smallest == 0 || t.fontSize < smallest)) smallest = t.fontSize;
    return smallest;
}

// The page's faults but a symbol's type under 6 pt: a symbol (digits and dashes,
// never cut) may print smaller, as its column's width gives it.
std::vector<std::string> FaultsButSymbols(const qz::report::Page& page, qz::report::TextMeasurer& m) {
    std::vector<std::string> faults = qz::test::LayoutFaults(page, m);
    const std::regex symbols("'[0-9 -]*' at [0-9.]+ pt");
    std::erase_if(faults, [&](const std::string& f) { return std::regex_match(f, symbols); });
    return faults;
}

}  // namespace

// Every printout with names, addresses, towns and symbols as long as their fields
// hold and amounts at the limit prints them whole and legible, nothing over
// anything, a symbol at least as large as its template's width gives it; with the
// amounts of a small firm's books it keeps the template's own look.
TEST(PrintoutWidths, LongestNamesAndAmountsPrintWholeAndLegibleAndOrdinaryAmountsKeepTheLook) {
    qz::test::EnsureApplication();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    const std::string nines(13, '9');  // the digits before the comma of an amount at the limit
    for (const Printout& p : AllPrintouts()) {
        SCOPED_TRACE(p.what);
        const ReportTemplate t = p.make();
        const Filling filling(t, kWidest);
        const qz::report::Document doc = LayOutFilled(t, filling, *measurer);
        ASSERT_FALSE(doc.pages.empty());
        for (std::size_t i = 0; i < doc.pages.size(); ++i) {
            const qz::report::Page& page = doc.pages[i];
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_EQ(FaultsButSymbols(page, *measurer), std::vector<std::string>{}) << page.Dump();
            for (const auto& text : page.texts) {
                EXPECT_LE(text.y + text.h, doc.height + 1e-3) << qz::test::OneLine(text.text);
                // A text that prints the start of a long value prints all of it.
                const std::string printed = Letters(text.text);
                for (const char* field : {"NazwaUPar1", "AdresUPar", "MiastoWDR"}) {
                    const std::string whole = Letters(filling(field).AsString());
                    if (printed.find(whole.substr(0, 16)) != std::string::npos) {
                        EXPECT_NE(printed.find(whole), std::string::npos) << qz::test::OneLine(text.text);
                    }
                }
                // An amount keeps its digits on one line.
                if (printed.find(nines) != std::string::npos) {
                    EXPECT_TRUE(OnOneLine(text.text, nines)) << qz::test::OneLine(text.text);
                }
            }
        }
        EXPECT_GE(SmallestTypeOf(doc, kFullSymbol) + 1e-3,
                  SmallestTypeOf(LayOutFilled(InTemplateWidths(t), filling, *measurer), kFullSymbol));
        // Ordinary amounts print as the template's own widths lay them out.
        const Filling ordinary(t, kOrdinary);
        EXPECT_EQ(LookChanges(LayOutFilled(t, ordinary, *measurer),
                              LayOutFilled(InTemplateWidths(t), ordinary, *measurer)),
                  std::vector<std::string>{});
    }
}


namespace {

// The printouts whose amount columns widen in a run that needs it, with captions
// of their columns, each column's width in an ordinary run (the template's own)
// and what it does in a run at the limit: keeps its width (a symbol, a date, a
// quantity), gives room (a text) or takes it (an amount).
enum class Role { Keeps, Gives, Takes };
struct Caption {
    std::string text;
    double width;  // mm
    Role role;
};
struct WideningPrintout {
    std::string what;
    std::vector<Caption> captions;
};

std::vector<WideningPrintout> WideningPrintouts() {
    constexpr Role K = Role::Keeps, G = Role::Gives, T = Role::Takes;
    std::vector<WideningPrintout> all = {
        {"account analysis 150",
         {{"Data / rodzaj", 22, K}, {"Dowód", 24, K}, {"Konto przec.", 22, K}, {"Opis", 42, G}, {"WN", 20, T},
          {"Saldo MA", 20, T}}},
        {"chart 180", {{"Symbol", 35, K}, {"Nazwa", 77, G}, {"Obroty  WN", 22, T}, {"WN - MA", 22, T}}},
        {"budget 220", {{"Symbol", 30, K}, {"Nazwa", 82, G}, {"Plan", 28, T}, {"Realizacja", 28, T}}},
        {"contractor entries", {{"Opis dowodu", 52, G}, {"Dowód", 25, K}, {"Suma dowodu", 24, T}}},
        {"journal 125", {{"Dowód", 28, K}, {"Tekst", 60, G}, {"Suma", 26, T}}},
        {"journal 126", {{"Dowód ks.", 28, K}, {"Nagłówek dziennika", 62, G}, {"Suma dow.", 26, T}}},
        {"settlements 145",
         {{"Nr trans.", 12, K}, {"Konto", 20, K}, {"Nazwa konta", 26, G}, {"Dowód", 27, K},
          {"Treść dokumentu", 24, G}, {"Suma WN", 20, T}}},
        {"warehouse document 100",
         {{"Nazwa towaru-usługi", 62, G}, {"Cena jedn. 7", 22, T}, {"Ilość", 22, K}, {"Wartość  7", 24, T},
          {"%", 10, K}}},  // "7" for NETTO or BRUTTO
        {"warehouse contractor documents 151", {{"Dowód", 32, K}, {"Tekst", 56, G}, {"Suma dowodu", 25, T}}},
        {"warehouse contractor materials 152a",
         {{"Nazwa", 62, G}, {"Opis", 40, G}, {"Wartość", 23, T}, {"Razem", 25, T}}},
        {"warehouse contractor materials 152b", {{"Nazwa", 62, G}, {"Wartość", 22, T}, {"Razem", 22, T}}},
        {"warehouse journal 125", {{"Dowód", 30, K}, {"Tekst", 55, G}, {"Zakup", 23, T}}},
        {"warehouse settlement", {{"Kontrahent - adres", 105, G}, {"Wydano", 25, T}, {"Razem", 25, T}}},
        {"warehouse stock 140", {{"Symbol", 24, K}, {"Nazwa towaru", 50, G}, {"Cena", 18, T}, {"Wartość", 22, T}}},
    };
    for (int mode : {152, 154, 252, 253})
        all.push_back({"account analysis " + std::to_string(mode),
                       {{"Konto", 26, K}, {"Nazwa", 54, G}, {"Rodzaj", 22, K}, {"WN", 22, T}, {"Saldo MA", 22, T}}});
    return all;
}

// The first text of the page that prints `caption`, however it wrapped.
const qz::report::PlacedText* CaptionOf(const qz::report::Page& page, const std::string& caption) {
    for (const auto& p : page.texts)
        if (Letters(p.text) == Letters(caption)) return &p;
    return nullptr;
}

// The printout the sweep names `what`.
ReportTemplate PrintoutNamed(const std::string& what) {
    for (const Printout& p : AllPrintouts())
        if (p.what == what) return p.make();
    ADD_FAILURE() << "no printout " << what;
    return {};
}

}  // namespace

// An ordinary month (names of 10 to 40 characters, descriptions of up to 25,
// symbols of up to 15, amounts under a million) prints as the templates lay it out
// in their own widths: every column as wide as it was, every text where, in the
// type and on the lines it takes there, the same number of pages.
TEST(PrintoutWidths, AnOrdinaryMonthKeepsTheTemplatesColumnsAndLook) {
    qz::test::EnsureApplication();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    for (const WideningPrintout& w : WideningPrintouts()) {
        SCOPED_TRACE(w.what);
        const ReportTemplate t = PrintoutNamed(w.what);
        const Filling filling(t, kOrdinaryMonth);
        const qz::report::Document doc = LayOutFilled(t, filling, *measurer);
        ASSERT_FALSE(doc.pages.empty());
        for (const Caption& c : w.captions) {
            const qz::report::PlacedText* printed = CaptionOf(doc.pages[0], c.text);
            ASSERT_NE(printed, nullptr) << c.text;
            EXPECT_NEAR(printed->w, c.width, 1e-3) << c.text;
        }
        EXPECT_EQ(LookChanges(doc, LayOutFilled(InTemplateWidths(t), filling, *measurer)), std::vector<std::string>{});
    }
}

// At the limit (amounts of thirteen digits, their sums ten such, names and symbols
// at their fields' full width) an amount column takes the room it needs from the
// text columns: a symbol's, a date's or a quantity's column keeps its width.
TEST(PrintoutWidths, AtTheLimitTheAmountsTakeRoomFromTheTextsAndTheSymbolsKeepTheirWidth) {
    qz::test::EnsureApplication();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    for (const WideningPrintout& w : WideningPrintouts()) {
        SCOPED_TRACE(w.what);
        const ReportTemplate t = PrintoutNamed(w.what);
        const qz::report::Document doc = LayOutFilled(t, Filling(t, kWidest), *measurer);
        ASSERT_FALSE(doc.pages.empty());
        bool widened = false;
        for (const Caption& c : w.captions) {
            const qz::report::PlacedText* printed = CaptionOf(doc.pages[0], c.text);
            ASSERT_NE(printed, nullptr) << c.text;
            switch (c.role) {
            case Role::Keeps: EXPECT_NEAR(printed->w, c.width, 1e-3) << c.text; break;
            case Role::Gives: EXPECT_LE(printed->w, c.width + 1e-3) << c.text; break;
            case Role::Takes: EXPECT_GE(printed->w, c.width - 1e-3) << c.text; break;
            }
            widened = widened || (c.role == Role::Takes && printed->w > c.width + 1e-3);
        }
        EXPECT_TRUE(widened);
    }
}
