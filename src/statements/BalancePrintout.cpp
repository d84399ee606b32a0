/*
 * Lays out and fills the balance-sheet printout of one annex. BalancePrintoutTemplate builds the
 * page from bands whose texts hold bracketed names; FillBalancePrintout supplies the rows behind
 * the names that start with the source name, and BalancePrintValue answers free-standing ones such
 * as [NIPUPar]. Template and rows meet through the field names STRONA, NR, OPIS, POCZ and ROK, so
 * a rename has to be made in both functions. Both need the same annex, because the titles, the
 * page break and the total captions depend on it.
 */
#include "statements/BalancePrintout.h"

#include <cstdio>

#include "platform/os/Text.h"

namespace qz::statements {

using qz::report::Band;
using qz::report::ReportTemplate;
using qz::db::Value;

namespace {

constexpr double kRow = 3.4;  // mm per position line

struct PrintoutTexts {
    const char* title1;
    const char* title2;  // "" when the title has one line
    const char* periodLabel;
    bool dayHeading;     // "Stan na dzień:" in place of "Stan na"
};

// NonProfit leaves the switch by break and takes the return at the end, so each path returns a
// value. title1 carries its own bold tags and is drawn as Html, while title2 is plain text drawn
// bold.
PrintoutTexts TextsOf(Annex annex) {
    switch (annex) {
        case Annex::Other:
            return {"BILANS  -  </b>na podstawie załącznika nr 1  ustawy o rachunkowości - <b> INNE", "", "za okres :",
                    false};
        case Annex::Micro:
            return {"<b>Sprawozdanie finansowe dla mikro </b>na podstawie załącznika 4- ustawy o rachunkowości",
                    "BILANS  sporządzony ", "na dzień (data koniec roku obrotowego)", false};
        case Annex::Small:
            return {"<b>Sprawozdanie finansowe dla MAŁE </b>na podstawie załącznika 5- ustawy o rachunkowości",
                    "BILANS  sporządzony ", "na dzień (data koniec roku obrotowego)", true};
        case Annex::NonProfit: break;
    }
    return {"<b>Sprawozdanie finansowe dla Organizacji pozarządowych </b>na podstawie załącznika 6- ustawy o "
            "rachunkowości",
            "BILANS  sporządzony ", "na dzień (data koniec roku obrotowego)", true};
}

// Draws into the summary band, which is 18 high. Annex 1 has three ruled columns and returns
// early; the others have two dotted lines, and the micro annex differs from the remaining two only
// in its captions. The lowest text ends at 14.5 + 3.5 = 18, so a further line needs a taller band.
void Signatures(Band& s, Annex annex) {
    if (annex == Annex::Other) {
        s.Text(0, 4, 60, 4, "[MiastoWDR]").Size(8);
        s.Line(0, 8.5, 60, 8.5);
        s.Text(0, 9, 60, 3.5, "miejscowość, data").Size(6);
        s.Line(65, 8.5, 125, 8.5);
        s.Text(65, 9, 60, 3.5, "data i podpis osoby, której powierzono").Size(6);
        s.Text(65, 12, 60, 3.5, "prowadzenie ksiąg rachunkowych").Size(6);
        s.Line(130, 8.5, 190, 8.5);
        s.Text(130, 9, 60, 3.5, "data i podpis kierownika jednostki").Size(6);
        return;
    }
    const bool micro = annex == Annex::Micro;
    s.Text(0, 2, 60, 4, "[MiastoWDR]").Size(8);
    s.Text(0, 8, 90, 3.5, "....................................................................").Size(7);
    s.Text(0, 11.5, 90, 3.5,
           micro ? "(Data i podpis osoby, której powierzono prowadzenie ksiąg rachunkowych)"
                 : "(imię, nazwisko i podpis osoby sporządzającej)")
        .Size(6);
    s.Text(100, 8, 90, 3.5, "....................................................................").Size(7);
    s.Text(100, 11.5, 90, 3.5,
           micro ? "(Data i podpis kierownika jednostki, a jeżeli jednostką"
                 : "(imię, nazwisko i podpis kierownika jednostki, a jeżeli jednostką")
        .Size(6);
    s.Text(100, 14.5, 90, 3.5, "kieruje organ wieloosobowy, wszystkich członków tego organu)").Size(6);
}

// The letters in brackets name the main groups that add up to the side: two for the liabilities,
// three for the assets of annex 6, four for the assets of annexes 4 and 5.
std::string TotalCaption(Annex annex, BalanceSide side) {
    if (annex == Annex::Other) return side == BalanceSide::Assets ? "AKTYWA RAZEM" : "PASYWA RAZEM";
    if (side == BalanceSide::Liabilities) return "PASYWA  RAZEM (A+B)";
    return annex == Annex::NonProfit ? "AKTYWA RAZEM (A+B+C)" : "AKTYWA RAZEM (A+B+C+D)";
}

}  // namespace

ReportTemplate BalancePrintoutTemplate(Annex annex) {
    const PrintoutTexts texts = TextsOf(annex);
    const std::string src = kPrintoutSource;
    // Makes the bracketed reference to a source column: F("NR") gives [bil."NR"].
    auto F = [&](const char* field) { return "[" + src + ".\"" + field + "\"]"; };

    ReportTemplate t;
    t.name = std::string("Bilans_") + Names(annex).tablePrefix;
    t.page.top = 8;
    t.page.bottom = 8;

    // The height follows the number of title lines. Under a one-line title the period row starts
    // at 13 + 5 = 18 and ends at 22 of 24; a second line moves it to 23 and its end to 27 of 28.
    Band& h = t.PageHeader(annex == Annex::Other ? 24 : 28);
    h.Text(0, 0, 120, 4, "[NazwaUPar1]").Bold().Size(8);
    h.Text(0, 4, 120, 4, "[AdresUPar]").Size(8);
    h.Text(0, 8, 60, 4, "</b>Regon : <b>[Regon]").Html().Size(8);
    h.Text(60, 8, 60, 4, "</b>NIP : <b>[NIPUPar]").Html().Size(8);
    double y = 13;
    h.Text(0, y, 190, 5, texts.title1).Html().Center().Size(9);
    y += 5;
    if (*texts.title2) {
        h.Text(0, y, 190, 5, texts.title2).Bold().Center().Size(9);
        y += 5;
    }
    h.Text(40, y, 60, 4, texts.periodLabel).Right().Size(8);
    h.Text(102, y, 88, 4, "[MIESODDO]").Bold().Size(8);

    Band& c = t.ColumnHeader(8);
    c.Text(0, 0, 136, 8, annex == Annex::Other ? "Treść" : "  Wiersz                                  Wyszczególnienie")
        .Middle()
        .Frame()
        .Bold()
        .Size(8);
    c.Text(136, 0, 54, 4, texts.dayHeading ? "Stan na dzień:" : "Stan na").Center().Frame().Bold().Size(7);
    c.Text(136, 4, 27, 4, "Początek roku").Center().Frame().Bold().Size(7);
    c.Text(163, 4, 27, 4, "Koniec roku").Center().Frame().Bold().Size(7);

    auto& g = t.Group(F("STRONA"), 5, 0);
    g.newPage = annex == Annex::Other;
    g.header.Text(0, 0.5, 130, 4.5, F("STRONA")).Bold().Size(8);

    Band& m = t.Master(src, kRow);
    m.Text(0, 0, 10, kRow, F("NR")).Frame(qz::report::kFrameBottom).Size(6.5);
    m.Text(10, 0, 126, kRow, F("OPIS")).Frame(qz::report::kFrameBottom).Size(6);
    m.Text(136, 0, 27, kRow, F("POCZ")).Number("# ##0.00").Right().Frame(qz::report::kFrameBottom).Size(6.5);
    m.Text(163, 0, 27, kRow, F("ROK")).Number("# ##0.00").Right().Frame(qz::report::kFrameBottom).Size(6.5);

    Signatures(t.ReportSummary(18), annex);

    Band& f = t.PageFooter(5);
    f.Text(0, 1, 120, 4, "Druk : [DataWydr] [SystemPar]  ").Size(6);
    f.Text(120, 1, 70, 4, "Strona [Page] z [TotalPages]    ").Right().Size(6);
    return t;
}

void FillBalancePrintout(qz::report::TableDataSource& source, Annex annex, const BalanceAmounts& yearStart,
                         const BalanceAmounts& yearEnd) {
    source.Clear();
    source.SetFields({"STRONA", "NR", "OPIS", "POCZ", "ROK"});
    for (const BalancePosition& p : Positions(annex)) {
        if (p.row == 0) continue;  // the unnumbered check subtotals are not printed
        char nr[16];
        // At least two digits: 5 prints as 05, 112 as 112.
        std::snprintf(nr, sizeof nr, "%02d", p.row);
        // The grand totals print with the annex's own caption.
        std::string caption = p.caption;
        // Row 1 is taken as the assets total. The liabilities total is the calculated liabilities
        // position whose number directly follows an assets position: if the assets ended at row
        // 40, it would be row 41. Later liabilities subtotals fail the test because the row before
        // them is on their own side. The null test of PositionOfRow has to stay ahead of the
        // dereference.
        if (p.row == 1 || (p.kind == PositionKind::Calculated && p.side == BalanceSide::Liabilities &&
                           PositionOfRow(annex, p.row - 1) &&
                           PositionOfRow(annex, p.row - 1)->side == BalanceSide::Assets))
            caption = TotalCaption(annex, p.side);
        // The values go in by position, in the order given to SetFields above.
        source.AddRow({Value(p.side == BalanceSide::Assets ? "AKTYWA" : "PASYWA"), Value(std::string(nr)),
                       Value(caption), Value(Amount(yearStart, p.field)), Value(Amount(yearEnd, p.field))});
    }
}

void BalancePrintValue(const BalancePrintValues& v, const std::string& name, Value& value) {
    // Letter case has to be ignored: the template asks for [Regon], while the name compared below
    // is REGON.
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    if (is("SystemPar")) value = Value(v.programTitle);
    else if (is("MiastoWDR")) value = Value(v.town);
    else if (is("DataWydr")) value = Value(v.printDate);
    else if (is("NazwaUPar1")) value = Value(v.name);
    else if (is("AdresUPar")) value = Value(v.address);
    else if (is("NIPUPar")) value = Value(v.nip);
    else if (is("REGON")) value = Value(v.regon);
    else if (is("MIESODDO")) value = Value("od " + v.periodFrom + "   do " + v.periodTo);
}

}  // namespace qz::statements
