// Every printout of both programs laid out with names, addresses and towns as long
// as the widest fields that feed them hold (a company's two name fields with the
// blank between them, a contractor's address of every part filled) and amounts at
// the limit (a line's the largest a field takes, a sum ten of them): each page
// keeps every text inside its box and on the sheet, no text over another and none
// in type under 6 pt, every amount on one line; laid out with the amounts of a
// small firm's books, it keeps the template's own look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// What a printout is filled with: amounts of a line and totals, and either names,
// addresses and towns as long as their fields hold or a short text for them.
struct Values {
    double line, total;
    bool fullWidthNames;
};
constexpr Values kWidest{kLineLimit, kTotalLimit, true};
constexpr Values kOrdinary{123456.78, 1234567.89, false};  // amounts of a small firm's books
constexpr Values kSmallest{1, 1, false};                    // the template's own look

// A value for every name a printout asks for: its amounts as `values` say, a party's
// name, address or town as long as its field allows when they say so, a short text
// for anything else.
class Filling {
public:
    Filling(const ReportTemplate& t, Values values) : amounts_(AmountsOf(t)), values_(values) {}

    Value operator()(const std::string& name) const {
        static const qz::test::FullWidthParties full;
        const std::string n = qz::os::UpperCase(name);
        if (amounts_.line.count(n)) return Value(values_.line);
        if (amounts_.total.count(n)) return Value(values_.total);
        if (!values_.fullWidthNames) return Value(std::string("7"));
        auto has = [&](const char* part) { return n.find(part) != std::string::npos; };
        if (has("MIAST") || has("MIEJSC")) return Value(full.contractorTown);
        if (has("ADRES") || has("ULICA")) return Value(full.companyAddress);
        if (has("NAZW") || has("FPAR1") || has("UPAR1")) return Value(full.companyName1 + " " + full.companyName2);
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

// Texts of `page` printed otherwise than on `look`, the same page of the same
// template: in another type size, or on a box grown or moved (each as "'text' at N
// pt, y..h mm, not as 'text' at M pt, y..h mm").
std::vector<std::string> LookChanges(const qz::report::Page& page, const qz::report::Page& look) {
    std::vector<std::string> changes;
    if (page.texts.size() != look.texts.size()) return {"texts: " + std::to_string(page.texts.size()) + ", not " +
                                                        std::to_string(look.texts.size())};
    auto shown = [](const qz::report::PlacedText& t) {
        std::ostringstream s;
        s << "'" << qz::test::OneLine(t.text) << "' at " << t.fontSize << " pt, " << t.y << ".." << t.y + t.h << " mm";
        return s.str();
    };
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        const auto &a = page.texts[i], &b = look.texts[i];
        if (std::abs(a.fontSize - b.fontSize) > 1e-3 || std::abs(a.y - b.y) > 1e-3 || std::abs(a.h - b.h) > 1e-3)
            changes.push_back(shown(a) + ", not as " + shown(b));
    }
    return changes;
}

}  // namespace

// Every printout with names, addresses and towns as long as their fields hold and
// amounts at the limit prints them whole and legible, nothing over anything; with
// the amounts of a small firm's books it keeps the template's own look.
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
            EXPECT_EQ(qz::test::LayoutFaults(page, *measurer), std::vector<std::string>{}) << page.Dump();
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
        // Ordinary amounts print in the template's type on its rows, as the smallest do.
        const qz::report::Document ordinary = LayOutFilled(t, Filling(t, kOrdinary), *measurer);
        const qz::report::Document look = LayOutFilled(t, Filling(t, kSmallest), *measurer);
        ASSERT_EQ(ordinary.pages.size(), look.pages.size());
        for (std::size_t i = 0; i < look.pages.size(); ++i)
            EXPECT_EQ(LookChanges(ordinary.pages[i], look.pages[i]), std::vector<std::string>{})
                << "ordinary amounts, page " << i + 1;
    }
}

