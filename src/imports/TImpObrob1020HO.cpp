/*
 * Adapts the shared converter window to VAT invoices. The document group is read from the working
 * context once, at construction, and settles the captions and the scheme file. CSV bytes are split
 * into cells, convert maps them through the chosen columns into staged_, and the later callbacks
 * write, show, export or drop those invoices. So convert has to run before them, and each finished
 * run replaces the earlier result.
 */
#include "imports/TImpObrob1020HO.h"

#include <algorithm>
#include <array>

#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/WorkingContext.h"
#include "platform/db/Errors.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An amount as the grids show amounts: "1 234,56".
QString Amount(double v) { return QString::fromStdString(qz::os::FormatAmount(v)); }

// Copies as many entries as both sides have: with 3 choices, entries 0 to 2 are filled and the
// rest keep the zero from v{}. Surplus choices are dropped.
VatColumns Columns(const std::vector<int>& c) {
    VatColumns v{};
    std::copy_n(c.begin(), std::min(c.size(), v.size()), v.begin());
    return v;
}

}  // namespace

// Only stores self, since the window's own members are not built yet. The lambdas copy group, so
// the scheme file stays the same even if the context's group changes later.
ConverterProfile TImpObrob1020HO::Profile(TImpObrob1020HO* self, int group) {
    const auto folder = [] { return qz::core::Ctx().CompanyDataPath; };
    ConverterProfile p;
    p.objectName = "TImpObrob1020HO";
    p.title = "Import faktur sprzedaży 10 i zakupy 20";
    // Any group other than 10 is titled as purchases.
    p.shownTitle = group == 10 ? "   - Konwersja do eksportu - Sprzedaż VAT gr.10   rok: "
                               : "   - Konwersja do eksportu - Zakupy VAT gr.20   rok: ";
    p.schemeCaption = "Schemat ";
    p.schemes = VatSchemeNames();
    for (int i = 0; i < kVatFieldCount; ++i) p.columns.push_back(VatFieldCaption(i, group));
    p.columnsPerRow = 8;
    p.exportCaption = "&Eksportuj do listy dok.";
    p.schemesFile = VatSchemesFile(group);
    p.stagingFile = kVatStagingFile;
    p.listFile = kVatListFile;
    p.binaryNote = "z listą faktur.";
    p.noDataText = VatNoDataText();
    p.waitNotice = true;
    p.stagedNavigator = true;
    p.deleteFromSplitOnly = true;
    p.stagedHeaders = {"ID",         "Symbol",     "NIP",      "Faktura", "Netto",       "Vat",
                       "Brutto",     "Nazwa",      "Data Wyst.", "Term.Płatn", "Rozl.Vat", "Kod",
                       "Miejscowość", "Ulica",     "Dom",      "Lokal",   "Kontakt"};
    p.width = 1300;
    p.height = 760;

    p.readLines = [](std::string_view bytes) { return ReadVatCsvLines(bytes); };
    p.split = [](const std::vector<std::string>& lines, CsvRows& rows) {
        const auto split = SplitVatCsv(lines);
        // Appends to rows, turning each split row into the vector the window works with.
        for (const auto& r : split.rows) rows.emplace_back(r.begin(), r.end());
        return split.separatorFound;
    };
    p.ensureSchemes = [folder, group] { EnsureVatSchemes(folder(), group); };
    p.loadScheme = [folder, group](int scheme) -> std::vector<int> {
        const VatColumns c = LoadVatScheme(folder(), group, scheme);
        return {c.begin(), c.end()};
    };
    p.saveScheme = [folder, group](int scheme, const std::vector<int>& columns) {
        try {
            SaveVatScheme(folder(), group, scheme, Columns(columns));
        } catch (const qz::db::DbError& e) {
            // The failure is reported but not passed on, so the caller can continue with the
            // chosen columns although they were not stored.
            WarnByMessage("Uwaga !",
                          std::string(e.what()) + "\r\rProblem podczas zapisu schematu : " + VatSchemesFile(group));
        }
    };
    // The scheme number is left unnamed, as columns already holds the chosen positions.
    p.convert = [self](const CsvRows& rows, const std::vector<int>& rowNumbers, int, const std::vector<int>& columns,
                       const WarnPort& warn) {
        std::vector<std::array<std::string, 25>> split;
        // The conversion takes exactly 25 cells a row: a row of 10 gets 15 empty strings, one of
        // 30 loses its last 5.
        for (const auto& r : rows) {
            auto& row = split.emplace_back();
            std::copy_n(r.begin(), std::min(r.size(), row.size()), row.begin());
        }
        auto result = ConvertVatRows(split, Columns(columns), warn, rowNumbers);
        // Kept also when the conversion was stopped; the returned flag tells the caller.
        self->staged_ = std::move(result.rows);
        return result.stopped;
    };
    p.writeStaged = [self, folder] { WriteVatInvoices(folder(), kVatStagingFile, self->staged_); };
    p.dropStaged = [self] { self->staged_.clear(); };
    p.stagedTexts = [self] {
        std::vector<QStringList> texts;
        for (const auto& r : self->staged_)
            texts.push_back({QString::number(r.id), Q(r.symbolKl), Q(r.nip), Q(r.faktura), Amount(r.netto),
                             Amount(r.vat), Amount(r.brutto), Q(r.nazwa1), Q(r.dataWyst), Q(r.terminPlatn),
                             Q(r.dataRozlVat), Q(r.kodP), Q(r.miasto), Q(r.ulica), Q(r.nrdom), Q(r.nrlok),
                             Q(r.kontakt)});
        return texts;
    };
    p.exportStaged = [self, folder](const WarnPort& warn) {
        auto& contractors = self->dm_.cdsKlienciT;
        // A contractors table that is not open is passed as null.
        ExportVatInvoices(self->staged_, folder(), qz::core::CountersYearFolder(qz::core::Ctx()),
                          contractors.Active() ? &contractors : nullptr, warn);
    };
    return p;
}

TImpObrob1020HO::TImpObrob1020HO(qz::core::TDM& dm, QWidget* parent)
    : CsvConverterWindow(dm, Profile(this, qz::core::Ctx().DocumentGroupCode), parent) {}

}  // namespace qz::imports
