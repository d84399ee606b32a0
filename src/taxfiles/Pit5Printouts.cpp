/*
 * Prepares the monthly PIT-5 and PIT-5L printouts: the one-record print data set, the four report
 * templates and the values of their variables. A single field list, PrintFields, drives both the
 * definition of the data set and its filling, so the two agree as long as they get the same
 * variant. The templates hold no data; they are laid out in millimetres from the top down, and
 * their cells carry bracketed expressions naming either a field of the print record or a variable
 * that Pit5ReportValue answers. The data set has to be defined, opened and filled before a
 * template can show it.
 */
#include "taxfiles/Pit5Printouts.h"

#include <set>

#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"

namespace qz::taxfiles {

using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;
using qz::report::Band;
using qz::report::kFrameAll;
using qz::report::kFrameBottom;
using qz::report::kFrameLeft;
using qz::report::kFrameRight;
using qz::report::kFrameTop;
using qz::report::ReportTemplate;

namespace {

// DefinePit5PrintFields hands all three values to AddField, while FillPit5PrintRecord uses the
// name to find the field and the type to choose between a text and a number conversion. Entries
// that are not strings carry size 0.
struct PrintField {
    std::string name;
    DataType type;
    int size;
};

// The print record's fields. `linear` leaves out what PIT-5L does not print.
std::vector<PrintField> PrintFields(bool linear) {
    const DataType R = DataType::Float, S = DataType::String;
    // The number inside a field name is not the position printed beside it: C21DOCHOD appears as
    // position 85 on PIT-5 and as 40 on PIT-5L. Renumbering a cell therefore does not call for
    // renaming its field.
    std::vector<PrintField> f = {{"NRMC", DataType::Integer, 0}, {"ROK", S, 4},      {"NazwaU", S, 120},
                                 {"AdresU", S, 50},              {"NIPU", S, 14},    {"PrzychodF", R, 0},
                                 {"KosztyF", R, 0},              {"DochodF", R, 0},  {"StrataF", R, 0},
                                 {"AURZADSK", S, 50},            {"C19PRZYCH", R, 0}, {"C20KOSZTY", R, 0},
                                 {"C21DOCHOD", R, 0},            {"C22STRATA", R, 0}};
    // These fill the lease and total rows of the result table in Pit5Full. PIT-5L prints business
    // income only, from the C19 to C22 fields above.
    if (!linear)
        for (const char* n : {"C23PRZYCH", "C24KOSZTY", "C25DOCHOD", "C26STRATA", "C27RAZPRZ", "C28RAZKOSZ",
                              "C29RAZDOCH", "C30RAZSTR"})
            f.push_back({n, R, 0});
    for (const char* n : {"D31DOCHZW", "D32STRUB", "D33DOCHPO", "E34UBSPROK"}) f.push_back({n, R, 0});
    if (!linear) {
        // Long descriptions are split over two fields of size 40, such as E36WYDMIE1 and
        // E36WYDMIE2; Pit5Full joins the halves with a space in one cell.
        f.insert(f.end(), {{"E35ODLICZ", R, 0}, {"E36WYDMIE1", S, 40}, {"E36WYDMIE2", S, 40}, {"E37WYDMIE", R, 0},
                           {"E38INNE1", S, 40}, {"E38INNE2", S, 40}, {"E39INNE", R, 0}, {"F40DODOBN", R, 0},
                           {"G41DOCHZW", R, 0}, {"H42DOCHPO", R, 0}});
    }
    for (const char* n : {"I43KWZWPOD", "I44PODSTAW", "J45PODAT", "J46ZDRROK"}) f.push_back({n, R, 0});
    if (!linear) {
        f.insert(f.end(), {{"J47ULGIINW", R, 0}, {"J48ULGUCZN", R, 0}, {"J49INNEOD1", S, 40}, {"J49INNEOD2", S, 40},
                           {"J50INNEOD", R, 0}});
    }
    for (const char* n : {"J51PODPOCZ", "J52ODPOCZR", "J53ZALMC", "J54ZALPOCZ"}) f.push_back({n, R, 0});
    f.insert(f.end(), {{"J55NRDECYZ", S, 40}, {"J56DATYDEC", S, 40}});
    for (const char* n : {"J57KWDEC", "J58KWZREAL", "J59KWDOZR", "J60ZALPO", "J61REMLIKW", "J62DOZAPL", "J63ODSETK"})
        f.push_back({n, R, 0});
    // Names are put together as K, the business number and the part, so 2 and NIP give K2NIP.
    // Builder::Businesses composes the same names, and the two must stay in step. Both variants
    // get fields for four businesses, although the simplified printouts show only the first.
    for (int k = 1; k <= 4; ++k) f.push_back({"K" + std::to_string(k) + "NIP", S, 13});
    for (int k = 1; k <= 4; ++k) f.push_back({"K" + std::to_string(k) + "REGON", S, 14});
    for (int k = 1; k <= 4; ++k) f.push_back({"K" + std::to_string(k) + "NAZWA", S, k == 1 ? 50 : 40});
    for (int k = 1; k <= 4; ++k) f.push_back({"K" + std::to_string(k) + "MIEJSCE", S, 32});
    for (const char* part : {"UDZIAL", "PRZYCH", "KOSZTY", "DOCH", "STRATA"})
        for (int k = 1; k <= 4; ++k) f.push_back({"K" + std::to_string(k) + part, R, 0});
    if (!linear) {
        f.insert(f.end(), {{"M1ZRODLO", S, 40}, {"M2ZRODLO", S, 40}, {"M1MIEJSC", S, 32}, {"M2MIEJSC", S, 32}});
        // Gives the ten fields M1PROC to M2STRATA that section C of Pit5Full reads. The
        // std::string conversion is needed because two C strings cannot be joined with a plus.
        for (const char* m : {"M1", "M2"})
            for (const char* part : {"PROC", "PRZYCH", "KOSZT", "DOCH", "STRATA"}) f.push_back({m + std::string(part), R, 0});
    }
    return f;
}

// The month row's field a print field is taken from, when the names differ.
std::string SourceField(const std::string& printField) {
    // Each pair has the print name first and the month row's name second. The comparison is exact,
    // so every business needs its own entry: K2DOCH is read from K2DOCHOD, while K2STRATA has no
    // entry and is read under its own name. A print field whose source is named differently must
    // be added here, because FillPit5PrintRecord passes over a source it cannot find without a
    // message.
    static const std::pair<const char*, const char*> renamed[] = {
        {"D33DOCHPO", "D33DOCHODL"}, {"H42DOCHPO", "H42DOCH"},    {"I44PODSTAW", "I44PODST"},
        {"J54ZALPOCZ", "CALCZALROK"}, {"J60ZALPO", "J60ZALPOOG"}, {"K1DOCH", "K1DOCHOD"},
        {"K2DOCH", "K2DOCHOD"},      {"K3DOCH", "K3DOCHOD"},     {"K4DOCH", "K4DOCHOD"}};
    for (const auto& [to, from] : renamed)
        if (printField == to) return from;
    return printField;
}

// --- Template building --------------------------------------------------------

constexpr double kWidth = 190;   // mm between the margins
// Taken off kBody as well, so a taller footer shortens every band whose height is derived from
// kBody.
constexpr double kFooter = 6;
// The height left for bands on a 297 mm page: 297 - 10 - 10 - 6 = 271 mm. The two tens are the
// margins that StartTemplate sets, so they have to change together. The master bands take kBody -
// kTitle - 1 = 260 mm, which with the 10 mm title leaves 1 mm spare on the first page.
constexpr double kBody = 297 - 10 - 10 - kFooter;
// Row gives 4 mm of this to the caption and the remaining 6 mm to the value.
constexpr double kCellH = 10;

// Selects the value's format in Row: Amount is right-aligned with grouped thousands and two
// decimals, Share is right-aligned with two decimals and no grouping, and Text gets no number
// format.
enum class Kind { Text, Amount, Share };
// Amount is the default, so a cell holding text or a percentage has to name its kind, or the
// amount format would be applied to it. Widths are in millimetres, and those of a full row should
// add up to kWidth, as in 45 + 45 + 100 = 190; Row does not check the sum.
struct Cell {
    double w;
    std::string caption;
    std::string expr;
    Kind kind = Kind::Amount;
};

// Holds nothing but the alias. The drawing methods take a band and a top edge y, and those that
// lay out page content return the y where the next item may start. Callers pass that value from
// call to call, so inserting a row moves everything below it in the same band.
class Builder {
public:
    explicit Builder(const Pit5Variant& v) : alias_(Pit5PrintAlias(v)) {}

    // Builds a field reference in the templates' expression syntax: K1NIP becomes
    // [frxDBWDR205T."K1NIP"] on PIT-5. The name is not checked against PrintFields, so a PIT-5L
    // template must not ask for a field that only PIT-5 has.
    std::string F(const std::string& field) const { return "[" + alias_ + ".\"" + field + "\"]"; }

    // A row of framed cells, each a caption with its position number over the value.
    double Row(Band& b, double y, const std::vector<Cell>& cells, double x = 0) const {
        // x is the method's own copy and moves on by the width of each cell, so neighbouring cells
        // touch. A caller can pass a starting x to leave room for a label on the left.
        for (const auto& c : cells) {
            // The caption box has no bottom edge and the value box no top edge, so the two look
            // like one framed cell.
            b.Text(x, y, c.w, 4, c.caption).Size(6).Frame(kFrameLeft | kFrameTop | kFrameRight);
            auto& t = b.Text(x, y + 4, c.w, kCellH - 4, c.expr).Middle().Frame(kFrameLeft | kFrameBottom | kFrameRight);
            if (c.kind == Kind::Amount) t.Number("# ##0.00").Right();
            else if (c.kind == Kind::Share) t.Number("0.00").Right();
            x += c.w;
        }
        return y + kCellH;
    }
    // Leaves 1 mm above the 4.5 mm text box and returns the box's lower edge, so a row can follow
    // directly beneath.
    double Heading(Band& b, double y, const std::string& text) const {
        b.Text(0, y + 1, kWidth, 4.5, text).Bold().Size(7.5);
        return y + 5.5;
    }
    // Section A: the partner's businesses 1..n (positions 2-10, 11-19, 20-28, 29-37).
    double Businesses(Band& b, double y, int count) const {
        y = Heading(b, y, "A. DOCHODY Z POZAROLNICZEJ DZIAŁALNOŚCI GOSPODARCZEJ, W TYM Z UDZIAŁÓW W SPÓŁKACH");
        for (int n = 1; n <= count; ++n) {
            // Every business takes nine positions: the third starts at 2 + 9 * 2 = 20, and its
            // last cell, pos(8), is 28.
            const int p = 2 + 9 * (n - 1);
            const std::string k = "K" + std::to_string(n);
            auto pos = [&](int i, const char* caption) { return std::to_string(p + i) + ". " + caption; };
            y = Row(b, y, {{45, pos(0, "Identyfikator podatkowy NIP"), F(k + "NIP"), Kind::Text},
                           {45, pos(1, "Numer REGON"), F(k + "REGON"), Kind::Text},
                           {100, pos(2, "Pełna nazwa"), F(k + "NAZWA"), Kind::Text}});
            y = Row(b, y, {{140, pos(3, "Miejsce prowadzenia działalności"), F(k + "MIEJSCE"), Kind::Text},
                           {50, pos(4, "Udział %"), F(k + "UDZIAL"), Kind::Share}});
            // These cells name no kind and are therefore amounts. A business uses three 10 mm rows
            // and a 1.5 mm gap, 31.5 mm in all, so four of them need 126 mm.
            y = Row(b, y, {{47.5, pos(5, "Przychód"), F(k + "PRZYCH")},
                           {47.5, pos(6, "Koszty uzyskania przychodu"), F(k + "KOSZTY")},
                           {47.5, pos(7, "Dochód"), F(k + "DOCH")},
                           {47.5, pos(8, "Strata"), F(k + "STRATA")}}) +
                1.5;
        }
        return y;
    }
    // The month and the payer under the title of the first page.
    double Head(Band& b, bool simplified) const {
        b.Text(0, 0, kWidth, 5, "za").Center();
        // At x 70 a 50 mm box stands in the middle of the 190 mm width. It is drawn without Row
        // because Row has no centred kind, and the value here is centred.
        b.Text(70, 5, 50, 4, "4. Miesiąc-rok").Size(6).Frame(kFrameLeft | kFrameTop | kFrameRight);
        b.Text(70, 9, 50, 6, F("NRMC") + "    " + F("ROK")).Center().Middle().Frame(kFrameLeft | kFrameBottom | kFrameRight);
        // The month box ends at 9 + 6 = 15, so the rows start 2 mm lower. Both branches add three
        // rows, which makes the returned y 17 + 30 + 1 = 48 in either layout.
        double y = 17;
        if (simplified) {
            // Names in brackets without an alias are report variables answered by Pit5ReportValue.
            // The tax office, by contrast, comes from the print record.
            y = Row(b, y, {{kWidth, "Nazwisko i Imię podatnika", "[NazwaUPar1]", Kind::Text}});
            y = Row(b, y, {{kWidth, "Adres", "[AdresUPar]", Kind::Text}});
            y = Row(b, y, {{kWidth, "Urząd skarbowy", F("AURZADSK"), Kind::Text}});
        } else {
            y = Row(b, y, {{kWidth, "Pełna nazwa", "[NazwaUPar1]", Kind::Text}});
            y = Row(b, y, {{kWidth, "Adres", "[AdresUPar]", Kind::Text}});
            y = Row(b, y, {{70, "Numer Identyfikacji Podatkowej płatnika", "[NIPUPar]", Kind::Text},
                           {120, "Urząd skarbowy", F("AURZADSK"), Kind::Text}});
        }
        return y + 1;
    }
    // The company's strip of the simplified printouts: one line between the rows,
    // printed whole, in smaller type when a long name and address need it.
    double CompanyStrip(Band& b, double y) const {
        b.Text(0, y + 1, kWidth, 5, "Nazwa i adres firmy : <b>" + F("NazwaU") + "  " + F("AdresU") + "    NIP:" +
                                        F("NIPU") + "</b>")
            .Html()
            .Whole()
            .Size(8);
        // Skips the 1 mm gap and the 5 mm line and adds 0.5 mm. With the row and the closing gap,
        // the strip moves y down by 6.5 + 10 + 1.5 = 18 mm.
        y += 6.5;
        // FillPit5PrintRecord sets these four from the revenue and costs in Pit5PrintInput, not
        // from the month row.
        return Row(b, y, {{47.5, "Przychód", F("PrzychodF")},
                          {47.5, "Koszty", F("KosztyF")},
                          {47.5, "Dochód", F("DochodF")},
                          {47.5, "Strata", F("StrataF")}}) +
               1.5;
    }
    // The page total is printed as given, not counted, so it has to match the number of pages the
    // template's bands fill. The bold tag closes after the current page number, leaving the slash
    // and the total in normal type.
    void Footer(ReportTemplate& t, bool linear, int pages) const {
        auto& f = t.PageFooter(kFooter);
        const std::string text = std::string("<b>Miesięczne rozliczenie podatku ") + (linear ? "(19%) " : "") +
                                 "[Page]</b>/" + std::to_string(pages) + "  (1)";
        f.Text(0, 1, kWidth, 5, text).Html().Right().Size(8);
    }

private:
    std::string alias_;
};

// For PIT-5L the simplified flag makes no difference: both printouts share a title whose rate is
// filled in through Pit5ReportValue. The two PIT-5 texts differ only in a doubled space.
std::string Title(const Pit5Variant& v, bool simplified) {
    if (v.linear) return "FORMULARZ  NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY WEDŁUG STAWKI [StawkaPit5LPar] %";
    return simplified ? "FORMULARZ  NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY"
                      : "FORMULARZ NA ZALICZKĘ MIESIĘCZNĄ NA PODATEK DOCHODOWY";
}

constexpr double kTitle = 10;

// Sets up the page and the report title, which holds the title alone (the
// record's fields come with the record, in the master band).
void StartTemplate(ReportTemplate& t, const Pit5Variant& v, bool simplified, const char* name) {
    t.name = name;
    // kWidth rests on the side margins: an A4 sheet's 210 mm less 20 gives 190.
    t.page.left = t.page.right = t.page.top = t.page.bottom = 10;
    t.ReportTitle(kTitle).Text(0, 0, kWidth, kTitle, Title(v, simplified)).Bold().Size(10.5).Center().Middle().Wrap(false);
}

// The three pages come from three tall bands: a 260 mm master under the title, then a group footer
// and a report summary of 271 mm each. No two of them fit on one page together, so changing a
// band's height can change the page count that the footer prints.
ReportTemplate Pit5Full(const Pit5Variant& v) {
    ReportTemplate t;
    Builder b(v);
    StartTemplate(t, v, false, "frxRepPit5w1");
    b.Footer(t, false, 3);
    const std::string alias = Pit5PrintAlias(v);
    // One group per record: its footer is the second page, the summary the third.
    auto& g = t.Group(b.F("NRMC"), 0, kBody);
    Band& p1 = t.Master(alias, kBody - kTitle - 1);
    // Head returns 48; the section heading and four businesses bring y to 48 + 5.5 + 126 = 179.5,
    // inside the 260 mm band.
    double y = b.Businesses(p1, b.Head(p1, false), 4);
    b.Heading(p1, y, "B. DOCHODY Z DZIAŁALNOŚCI GOSPODARCZEJ");

    Band& p2 = g.footer;
    // y starts again at 0 because coordinates count from the top of each band, not of the report.
    y = b.Heading(p2, 0, "C. DOCHODY Z NAJMU, PODNAJMU, DZIERŻAWY I INNYCH UMÓW O PODOBNYM CHARAKTERZE");
    for (int m = 1; m <= 2; ++m) {
        // Each lease source takes seven positions, 69 to 75 and then 76 to 82, so the result table
        // goes on at 83.
        const int p = 69 + 7 * (m - 1);
        const std::string k = "M" + std::to_string(m);
        auto pos = [&](int i, const char* caption) { return std::to_string(p + i) + ". " + caption; };
        y = b.Row(p2, y, {{70, pos(0, "Źródło przychodu"), b.F(k + "ZRODLO"), Kind::Text},
                          {70, pos(1, "Miejsce położenia źródła"), b.F(k + "MIEJSC"), Kind::Text},
                          {50, pos(2, "Udział %"), b.F(k + "PROC"), Kind::Share}});
        y = b.Row(p2, y, {{47.5, pos(3, "Przychód"), b.F(k + "PRZYCH")},
                          {47.5, pos(4, "Koszty uzyskania przychodu"), b.F(k + "KOSZT")},
                          {47.5, pos(5, "Dochód"), b.F(k + "DOCH")},
                          {47.5, pos(6, "Strata"), b.F(k + "STRATA")}}) +
            1.5;
    }
    y = b.Heading(p2, y, "D. DOCHÓD / STRATA");
    // The number is the row's first position. Four columns a row give 83 to 94, and section E
    // continues with 95.
    const std::pair<const char*, int> sources[] = {{"Działalność gospodarcza", 83}, {"Najem, dzierżawa", 87}, {"Razem", 91}};
    // Rows run parallel to sources, as the loop indexes both with r; reordering one means
    // reordering the other.
    const char* fields[3][4] = {{"C19PRZYCH", "C20KOSZTY", "C21DOCHOD", "C22STRATA"},
                                {"C23PRZYCH", "C24KOSZTY", "C25DOCHOD", "C26STRATA"},
                                {"C27RAZPRZ", "C28RAZKOSZ", "C29RAZDOCH", "C30RAZSTR"}};
    for (int r = 0; r < 3; ++r) {
        const int p = sources[r].second;
        // The label takes 34 mm and the four cells 39 mm each, together 34 + 156 = 190. The 34
        // passed to Row at the end shifts the cells clear of the label.
        p2.Text(0, y, 34, kCellH, sources[r].first).Size(7).Middle().Frame(kFrameAll);
        y = b.Row(p2, y,
                  {{39, std::to_string(p) + ". Przychód", b.F(fields[r][0])},
                   {39, std::to_string(p + 1) + ". Koszty", b.F(fields[r][1])},
                   {39, std::to_string(p + 2) + ". Dochód", b.F(fields[r][2])},
                   {39, std::to_string(p + 3) + ". Strata", b.F(fields[r][3])}},
                  34);
    }
    y = b.Heading(p2, y + 1.5, "E. DOCHÓD PO UWZGLĘDNIENIU DOCHODÓW ZWOLNIONYCH I STRAT Z LAT UBIEGŁYCH");
    y = b.Row(p2, y, {{63, "95. Dochody zwolnione", b.F("D31DOCHZW")},
                      {63, "96. Straty z lat ubiegłych", b.F("D32STRUB")},
                      {64, "97. Dochód", b.F("D33DOCHPO")}});
    y = b.Heading(p2, y + 1.5, "F. ODLICZENIA OD DOCHODU");
    // A subsection label is 4 mm high and does not advance y by itself, so the row beneath it is
    // drawn at y + 4. The later labels follow the same pattern.
    p2.Text(0, y, kWidth, 4, "F.1").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{95, "98. Składki na ubezpieczenia społeczne", b.F("E34UBSPROK")},
                          {95, "99. Odliczenia od dochodu", b.F("E35ODLICZ")}});
    p2.Text(0, y, kWidth, 4, "F.2").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{140, "100. Rodzaj wydatków mieszkaniowych", b.F("E36WYDMIE1") + " " + b.F("E36WYDMIE2"), Kind::Text},
                          {50, "101. Kwota", b.F("E37WYDMIE")}});
    p2.Text(0, y, kWidth, 4, "F.3").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{140, "102. Rodzaj innych odliczeń", b.F("E38INNE1") + " " + b.F("E38INNE2"), Kind::Text},
                          {50, "103. Kwota", b.F("E39INNE")}});
    y = b.Heading(p2, y + 1.5, "G. DODATKOWA OBNIŻKA Z TYTUŁU WYDATKÓW INWESTYCYJNYCH");
    y = b.Row(p2, y, {{kWidth, "104. Kwota dodatkowej obniżki", b.F("F40DODOBN")}});
    y = b.Heading(p2, y + 1.5, "H. DOCHÓD ZWOLNIONY W SPECJALNEJ STREFIE EKONOMICZNEJ");
    y = b.Row(p2, y, {{kWidth, "105. Kwota dochodu zwolnionego", b.F("G41DOCHZW")}});
    y = b.Heading(p2, y + 1.5, "I. DOCHÓD PO ODLICZENIACH");
    // The last row ends at 201 mm of the band's 271, so about 70 mm are left for additions on this
    // page.
    b.Row(p2, y, {{kWidth, "106. Dochód", b.F("H42DOCHPO")}});

    Band& p3 = t.ReportSummary(kBody);
    y = b.Heading(p3, 0, "J. PODSTAWA OBLICZENIA PODATKU");
    y = b.Row(p3, y, {{95, "107. Kwoty zwiększające podstawę", b.F("I43KWZWPOD")},
                      {95, "108. Podstawa obliczenia podatku", b.F("I44PODSTAW")}});
    y = b.Heading(p3, y + 1.5, "K. OBLICZENIE ZALICZKI");
    p3.Text(0, y, kWidth, 4, "K.1").Size(6.5).Bold();
    y = b.Row(p3, y + 4, {{kWidth, "109. Podatek obliczony według skali", b.F("J45PODAT")}});
    p3.Text(0, y, kWidth, 4, "K.2").Size(6.5).Bold();
    y = b.Row(p3, y + 4, {{63, "110. Składka na ubezpieczenie zdrowotne", b.F("J46ZDRROK")},
                          {63, "111. Ulgi inwestycyjne", b.F("J47ULGIINW")},
                          {64, "112. Ulga za szkolenie uczniów", b.F("J48ULGUCZN")}});
    y = b.Row(p3, y, {{140, "113. Rodzaj innych odliczeń", b.F("J49INNEOD1") + " " + b.F("J49INNEOD2"), Kind::Text},
                      {50, "114. Kwota", b.F("J50INNEOD")}});
    p3.Text(0, y, kWidth, 4, "K.3").Size(6.5).Bold();
    y = b.Row(p3, y + 4, {{47.5, "115. Podatek od początku roku", b.F("J51PODPOCZ")},
                          {47.5, "116. Zaliczki za poprzednie miesiące", b.F("J52ODPOCZR")},
                          {47.5, "117. Zaliczka za miesiąc", b.F("J53ZALMC")},
                          {47.5, "118. Zaliczki od początku roku", b.F("J54ZALPOCZ")}});
    p3.Text(0, y, kWidth, 4, "K.4").Size(6.5).Bold();
    y = b.Row(p3, y + 4, {{95, "119. Numer decyzji", b.F("J55NRDECYZ"), Kind::Text},
                          {95, "120. Data decyzji", b.F("J56DATYDEC"), Kind::Text}});
    y = b.Row(p3, y, {{63, "121. Kwota z decyzji", b.F("J57KWDEC")},
                      {63, "122. Zrealizowana wcześniej", b.F("J58KWZREAL")},
                      {64, "123. Realizowana w deklaracji", b.F("J59KWDOZR")}});
    p3.Text(0, y, kWidth, 4, "K.5").Size(6.5).Bold();
    b.Row(p3, y + 4, {{47.5, "124. Zaliczka po ograniczeniu", b.F("J60ZALPO")},
                      {47.5, "125. Podatek od remanentu", b.F("J61REMLIKW")},
                      {47.5, "126. Do zapłaty", b.F("J62DOZAPL")},
                      {47.5, "127. Odsetki", b.F("J63ODSETK")}});
    return t;
}

// One master band holds everything, so neither a group nor a summary is needed. Cells keep the
// position numbers of the full form, which is why they jump from 98 to 106; a position changed in
// Pit5Full has to be changed here too.
ReportTemplate Pit5Simplified(const Pit5Variant& v) {
    ReportTemplate t;
    Builder b(v);
    StartTemplate(t, v, true, "frxRepPit5w1Upr");
    b.Footer(t, false, 1);
    Band& p = t.Master(Pit5PrintAlias(v), kBody - kTitle - 1);
    double y = b.Businesses(p, b.Head(p, true), 1);
    y = b.Row(p, y, {{47.5, "97. Dochód po odliczeniu strat", b.F("D33DOCHPO")},
                     {47.5, "98. Składki społeczne", b.F("E34UBSPROK")},
                     {47.5, "106. Dochód po odliczeniach", b.F("H42DOCHPO")},
                     {47.5, "108. Podstawa obliczenia podatku", b.F("I44PODSTAW")}});
    y = b.Row(p, y, {{47.5, "109. Podatek wg skali", b.F("J45PODAT")},
                     {47.5, "110. Składka zdrowotna", b.F("J46ZDRROK")},
                     {47.5, "115. Podatek od początku roku", b.F("J51PODPOCZ")},
                     {47.5, "116. Zaliczki poprzednich miesięcy", b.F("J52ODPOCZR")}});
    y = b.Row(p, y, {{47.5, "117. Zaliczka za miesiąc", b.F("J53ZALMC")},
                     {47.5, "118. Zaliczki od początku roku", b.F("J54ZALPOCZ")},
                     {47.5, "124. Zaliczka po ograniczeniu", b.F("J60ZALPO")},
                     {47.5, "125. Podatek od remanentu", b.F("J61REMLIKW")}});
    y = b.Row(p, y, {{47.5, "126. Do zapłaty", b.F("J62DOZAPL")}}) + 1.5;
    b.CompanyStrip(p, y);
    return t;
}

// Two pages: the master band and the footer of a group on the month, with no report summary.
// Section A is the same as on PIT-5 and its fourth business ends at position 37, so section B
// starts at 38.
ReportTemplate Pit5LFull(const Pit5Variant& v) {
    ReportTemplate t;
    Builder b(v);
    StartTemplate(t, v, false, "frxRepPit5_Lw1");
    b.Footer(t, true, 2);
    auto& g = t.Group(b.F("NRMC"), 0, kBody);
    Band& p1 = t.Master(Pit5PrintAlias(v), kBody - kTitle - 1);
    double y = b.Businesses(p1, b.Head(p1, false), 4);
    y = b.Heading(p1, y, "B. DOCHÓD / STRATA Z DZIAŁALNOŚCI GOSPODARCZEJ");
    y = b.Row(p1, y, {{47.5, "38. Przychód", b.F("C19PRZYCH")},
                      {47.5, "39. Koszty uzyskania przychodu", b.F("C20KOSZTY")},
                      {47.5, "40. Dochód", b.F("C21DOCHOD")},
                      {47.5, "41. Strata", b.F("C22STRATA")}});
    y = b.Heading(p1, y + 1, "C. ODLICZENIE STRAT I SKŁADEK NA UBEZPIECZENIA SPOŁECZNE");
    y = b.Row(p1, y, {{95, "42. Straty z lat ubiegłych", b.F("D32STRUB")},
                      {95, "43. Składki na ubezpieczenia społeczne", b.F("E34UBSPROK")}});
    y = b.Heading(p1, y + 1, "D. DOCHÓD PO ODLICZENIACH");
    y = b.Row(p1, y, {{kWidth, "44. Dochód", b.F("D33DOCHPO")}});
    y = b.Heading(p1, y + 1, "E. PODSTAWA OBLICZENIA PODATKU");
    // This row ends at 244.5 mm of the 260 mm band. Another section with its 1 mm gap, heading and
    // row would need 16.5 mm, more than the 15.5 mm left, so additions belong in the second page's
    // band.
    b.Row(p1, y, {{95, "45. Kwoty zwiększające podstawę", b.F("I43KWZWPOD")},
                  {95, "46. Podstawa obliczenia podatku", b.F("I44PODSTAW")}});

    Band& p2 = g.footer;
    y = b.Heading(p2, 0, "F. OBLICZENIE ZALICZKI");
    // Pit5ReportValue answers this variable only for the linear variant, so the text is of use
    // only in PIT-5L templates.
    p2.Text(0, y, kWidth, 4, "F.1  Podatek według stawki [StawkaPit5LPar] %").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{kWidth, "47. Podatek", b.F("J45PODAT")}});
    p2.Text(0, y, kWidth, 4, "F.2").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{kWidth, "48. Składka na ubezpieczenie zdrowotne", b.F("J46ZDRROK")}});
    p2.Text(0, y, kWidth, 4, "F.3").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{47.5, "49. Podatek od początku roku", b.F("J51PODPOCZ")},
                          {47.5, "50. Zaliczki za poprzednie miesiące", b.F("J52ODPOCZR")},
                          {47.5, "51. Zaliczka za miesiąc", b.F("J53ZALMC")},
                          {47.5, "52. Zaliczki od początku roku", b.F("J54ZALPOCZ")}});
    p2.Text(0, y, kWidth, 4, "F.4").Size(6.5).Bold();
    y = b.Row(p2, y + 4, {{95, "53. Numer decyzji", b.F("J55NRDECYZ"), Kind::Text},
                          {95, "54. Data decyzji", b.F("J56DATYDEC"), Kind::Text}});
    y = b.Row(p2, y, {{63, "55. Kwota z decyzji", b.F("J57KWDEC")},
                      {63, "56. Zrealizowana wcześniej", b.F("J58KWZREAL")},
                      {64, "57. Realizowana w deklaracji", b.F("J59KWDOZR")}});
    p2.Text(0, y, kWidth, 4, "F.5").Size(6.5).Bold();
    b.Row(p2, y + 4, {{47.5, "58. Zaliczka po ograniczeniu", b.F("J60ZALPO")},
                      {47.5, "59. Podatek od remanentu", b.F("J61REMLIKW")},
                      {47.5, "60. Do zapłaty", b.F("J62DOZAPL")},
                      {47.5, "61. Odsetki", b.F("J63ODSETK")}});
    return t;
}

// Shows selected positions of Pit5LFull under the same numbers, all in a single master band. Only
// the first business is printed, so the rows start at y = 48 + 5.5 + 31.5 = 85.
ReportTemplate Pit5LSimplified(const Pit5Variant& v) {
    ReportTemplate t;
    Builder b(v);
    StartTemplate(t, v, true, "frxRepPit5_Lw1Upr");
    b.Footer(t, true, 1);
    Band& p = t.Master(Pit5PrintAlias(v), kBody - kTitle - 1);
    double y = b.Businesses(p, b.Head(p, true), 1);
    y = b.Row(p, y, {{63, "43. Składki społeczne", b.F("E34UBSPROK")},
                     {63, "44. Dochód po odliczeniach", b.F("D33DOCHPO")},
                     {64, "46. Podstawa obliczenia podatku", b.F("I44PODSTAW")}}) +
        1.5;
    // The strip stands in the middle of this layout, so its returned y is needed for the rows that
    // follow; Pit5Simplified ends with the strip and drops the value.
    y = b.CompanyStrip(p, y);
    p.Text(0, y, kWidth, 4, "F.1  Podatek według stawki [StawkaPit5LPar] %").Size(6.5).Bold();
    y = b.Row(p, y + 4, {{63, "47. Podatek", b.F("J45PODAT")},
                         {63, "48. Składka zdrowotna", b.F("J46ZDRROK")},
                         {64, "49. Podatek od początku roku", b.F("J51PODPOCZ")}});
    y = b.Row(p, y, {{63, "50. Zaliczki za poprzednie miesiące", b.F("J52ODPOCZR")},
                     {63, "51. Zaliczka za miesiąc", b.F("J53ZALMC")},
                     {64, "52. Zaliczki od początku roku", b.F("J54ZALPOCZ")}});
    b.Row(p, y, {{47.5, "58. Zaliczka po ograniczeniu", b.F("J60ZALPO")},
                 {47.5, "59. Podatek od remanentu", b.F("J61REMLIKW")},
                 {47.5, "60. Do zapłaty", b.F("J62DOZAPL")},
                 {47.5, "61. Odsetki", b.F("J63ODSETK")}});
    return t;
}

}  // namespace

const char* Pit5PrintDataSetName(const Pit5Variant& v) { return v.linear ? "MemDrPIT5L" : "MemDrPIT5"; }
// The master band and every field reference are built from this alias, so the print data set has
// to be published to the report under exactly this name.
const char* Pit5PrintAlias(const Pit5Variant& v) { return v.linear ? "frxDBWDR205LT" : "frxDBWDR205T"; }

// Clearing first allows the same data set to be declared again for the other variant. Filling must
// use the same variant: a PIT-5 fill on PIT-5L fields would ask for names that were not declared.
void DefinePit5PrintFields(ClientDataSet& print, const Pit5Variant& v) {
    print.ClearFields();
    for (const auto& f : PrintFields(v.linear)) print.AddField(f.name, f.type, f.size);
}

// Revenue 700 and costs 500 give income 200 and loss 0; revenue 500 and costs 700 give income 0
// and loss 200. The loss is returned as a positive amount.
IncomeLoss SplitCompanyResult(double revenue, double costs) {
    const double d = revenue - costs;
    if (d > 0) return {d, 0};
    // Negating a zero difference gives -0.0, which equals 0 but can be printed with a minus sign,
    // so a plain 0 is put in its place.
    return {0, -d == 0 ? 0 : -d};
}

// Copies what the month row can supply, then adds the month, the company's data and two sums
// before posting. The print data set must be open and declared for the same variant, since target
// fields are looked up by name from the same list.
void FillPit5PrintRecord(ClientDataSet& print, ClientDataSet& row, const Pit5Variant& v, const Pit5PrintInput& in) {
    print.Append();
    auto set = [&](const char* f, const Value& value) { print.FieldByName(f).SetValue(value); };
    // A field the month row lacks counts as 0, so the two sums below still work with one part
    // missing. With E34UBSPROK at 1000 and E34UBSPMC at 200, the printed E34UBSPROK is 1200.
    auto num = [&](const char* f) {
        const qz::data::Field* fld = row.FindField(f);
        return fld ? fld->AsFloat() : 0.0;
    };
    // The loop leaves these names to the set calls after it. A name added here needs such a call,
    // otherwise its field stays as Append left it.
    static const std::set<std::string> own = {"NRMC",    "ROK",      "NazwaU",     "AdresU",   "NIPU",
                                              "PrzychodF", "KosztyF", "DochodF",  "StrataF",  "AURZADSK",
                                              "E34UBSPROK", "J46ZDRROK"};
    for (const auto& f : PrintFields(v.linear)) {
        if (own.count(f.name)) continue;
        // The lookup uses the month row's name, while the value is stored under the print name.
        // Without a source the field is left as it is after Append.
        const qz::data::Field* src = row.FindField(SourceField(f.name));
        if (!src) continue;
        if (f.type == DataType::String) print.FieldByName(f.name).SetValue(Value(src->AsString()));
        else print.FieldByName(f.name).SetValue(Value(src->AsFloat()));
    }
    set("NRMC", Value(std::int64_t(in.month)));
    set("ROK", Value(in.yearText));
    set("NazwaU", Value(in.companyName));
    set("AdresU", Value(in.companyAddress));
    set("NIPU", Value(in.companyNip));
    set("AURZADSK", Value(in.taxOffice));
    set("PrzychodF", Value(in.companyRevenue));
    set("KosztyF", Value(in.companyCosts));
    const IncomeLoss r = SplitCompanyResult(in.companyRevenue, in.companyCosts);
    set("DochodF", Value(r.income));
    set("StrataF", Value(r.loss));
    set("E34UBSPROK", Value(num("E34UBSPROK") + num("E34UBSPMC")));
    set("J46ZDRROK", Value(num("J46ZDRROK") + num("J46ZDRMC")));
    print.Post();
}

// The result holds only layout and expressions, so it does not depend on the month printed. It has
// to be paired with the print data set of the same variant, because the alias is already written
// into its expressions.
ReportTemplate Pit5PrintTemplate(const Pit5Variant& v, bool simplified) {
    if (v.linear) return simplified ? Pit5LSimplified(v) : Pit5LFull(v);
    return simplified ? Pit5Simplified(v) : Pit5Full(v);
}

// When the result is false, value is left untouched. StawkaPit5LPar counts as unknown for PIT-5
// even though a rate is passed in.
bool Pit5ReportValue(const Pit5Variant& v, double linearRate, const std::string& name, Value& value) {
    const auto& c = qz::core::Ctx();
    if (qz::os::EqualNoCase(name, "NazwaUPar1")) value = Value(c.PartnerFullName);
    else if (qz::os::EqualNoCase(name, "AdresUPar")) value = Value(c.PartnerAddress);
    else if (qz::os::EqualNoCase(name, "NIPUPar")) value = Value(c.PartnerNip);
    else if (v.linear && qz::os::EqualNoCase(name, "StawkaPit5LPar")) value = Value(linearRate);
    else return false;
    return true;
}

// Yes stands for the simplified printout, so that answer has to reach Pit5PrintTemplate as
// simplified = true. The page counts repeat those the full templates pass to Footer, 2 for PIT-5L
// and 3 for PIT-5, and must change with them.
std::string Pit5PrintQuestion(const Pit5Variant& v) {
    return std::string("Wydruk miesięcznego rozliczenia podatku ") + v.declaration +
           "\r\rTak - uproszczony (1 strona)\rNie - rozszerzony (" + (v.linear ? "2" : "3") + " strony)";
}

}  // namespace qz::taxfiles
