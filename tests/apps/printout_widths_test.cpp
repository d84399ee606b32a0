// Every printout of both programs laid out with names, addresses and towns as long
// as the widest fields that feed them hold (a company's two name fields with the
// blank between them, a contractor's address of every part filled): each page
// keeps every text inside its box and on the sheet, no text over another and none
// in type under 6 pt.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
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

// A value for every name a printout asks for: a party's name, address or town as
// long as its field allows, a short one for anything else.
Value ValueFor(const std::string& name) {
    static const qz::test::FullWidthParties full;
    const std::string n = qz::os::UpperCase(name);
    auto has = [&](const char* part) { return n.find(part) != std::string::npos; };
    if (has("MIAST") || has("MIEJSC")) return Value(full.contractorTown);
    if (has("ADRES") || has("ULICA")) return Value(full.companyAddress);
    if (has("NAZW") || has("FPAR1") || has("UPAR1")) return Value(full.companyName1 + " " + full.companyName2);
    return Value(std::string("7"));
}

// The text without its blanks and line breaks: what it prints, however it wrapped.
std::string Letters(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

// One record whose every field holds ValueFor its name.
class AnyRecord : public qz::report::ReportDataSource {
public:
    void First() override { at_ = 0; }
    void Next() override { ++at_; }
    bool Eof() const override { return at_ >= 1; }
    int RecordCount() const override { return 1; }
    Value FieldValue(std::string_view name) const override { return ValueFor(std::string(name)); }

private:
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

struct Printout {
    std::string what;
    std::function<ReportTemplate()> make;
};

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
        {"warehouse journal 125", [] { return warehouse::MagJournalTemplate125({{1, 2, 3.0, 4.0}}); }},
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

}  // namespace

TEST(PrintoutWidths, NamesAddressesAndTownsAtFullWidthPrintWholeAndLegibleWithNothingOverThem) {
    qz::test::EnsureApplication();
    auto measurer = qz::report::MakeTextMeasurer("DejaVu Sans");
    for (const Printout& p : AllPrintouts()) {
        SCOPED_TRACE(p.what);
        const ReportTemplate t = p.make();
        std::vector<std::unique_ptr<AnyRecord>> records;
        qz::report::DataSources sources;
        for (const std::string& name : SourcesOf(t)) {
            records.push_back(std::make_unique<AnyRecord>());
            sources[name] = records.back().get();
        }
        const qz::report::Document doc =
            qz::report::LayOut(t, sources, [](const std::string& name, Value& v) { v = ValueFor(name); },
                               measurer.get());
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
                    const std::string whole = Letters(ValueFor(field).AsString());
                    if (printed.find(whole.substr(0, 16)) != std::string::npos) {
                        EXPECT_NE(printed.find(whole), std::string::npos) << qz::test::OneLine(text.text);
                    }
                }
            }
        }
    }
}
