/*
 * Holds the fixed texts and layout choices of the income statements and builds their printouts. A
 * table of profiles, filled on first use, has one entry per statement; a caller picks the
 * statement, directly or from a report code, fetches its profile and hands it to the caption or
 * report builder. The report builder copies the year folder's group and line tables into data sets
 * owned by the returned printout and lays a master-detail report over them, either as a statement
 * with two amount columns or as a plan with formulas. Amounts are printed as the tables hold them,
 * so the groups have to be computed and saved beforehand.
 */
#include "statements/IncomeForms.h"

#include <map>

#include <QString>

#include "core/WorkingContext.h"

namespace qz::statements {

using qz::db::Value;

namespace {

// Takes the text and the children by value and moves them on, so a finished subtree is not copied
// a second time here. Without children the node is a leaf. Call it directly where the children
// have children of their own, because G accepts plain texts and so reaches just one level down.
StructureNode N(std::string text, std::vector<StructureNode> children = {}) {
    return StructureNode{std::move(text), std::move(children)};
}
// A group node with its lines given as "A01  Przychody ..." texts.
StructureNode G(std::string text, std::initializer_list<const char*> lines = {}) {
    StructureNode n{std::move(text), {}};
    // Each text becomes a leaf, in the order given. The pointer is turned into a std::string on
    // the way, so it must not be null.
    for (const char* l : lines) n.children.push_back(N(l));
    return n;
}

// The symbol has no field of its own: it is the start of the text, parted from the name by spaces.
// The letters go from P straight to R, without a Q. Formulas in brackets, such as F = C - D - E,
// are display text; the rules that compute come from GroupRules, so a changed formula has to be
// changed in both places.
std::vector<StructureNode> CalculationStructure() {
    return {
        G("A  PRZYCHODY NETTO ZE SPRZEDAŻY PRODUKTÓW, TOWARÓW I MATERIAŁÓW",
          {"A01  Przychody netto ze sprzedaży usług", "A02  Przychody netto ze sprzedaży towarów i materiałów"}),
        G("B  KOSZT SPRZEDANYCH PRODUKTÓW, TOWARÓW I MATERIAŁÓW",
          {"B01  Koszt wytworzenia sprzedanych produktów", "B02  Wartość sprzedanych towarów i materiałów"}),
        G("C  ZYSK (STRATA) BRUTTO ZE SPRZEDAŻY (A - B)"),
        G("D  KOSZTY SPRZEDAŻY "),
        G("E  KOSZTY OGÓLNEGO ZARZĄDU"),
        G("F  ZYSK (STRATA) ZE SPRZEDAŻY  (C - D - E)"),
        G("G  POZOSTAŁE PRZYCHODY OPERACYJNE",
          {"G01  Zysk ze zbycia niefinansowych aktywów trwałych", "G02  Dotacje", "G03  Składki członkowskie",
           "G04  Darowizny", "G05  Inne przychody operacyjne"}),
        G("H  POZOSTAŁE KOSZTY OPERACYJNE",
          {"H01  Strata ze zbycia niefinansowych aktywów trwałych", "H02  Aktualizacja wartości aktywów niefinansowych",
           "H03  Koszty działalności statutowej", "H04  Inne koszty operacyjne"}),
        G("I  ZYSK (STRATA) Z DZIAŁALNOŚCI OPERACYJNEJ (F + G - H)"),
        G("J  PRZYCHODY FINANSOWE",
          {"J01  Dywidendy i udziały w zyskach, w tym od jednostek powiązanych",
           "J02  Odsetki, w tym od jednostek powiązanych", "J03  Zysk ze zbycia inwestycji",
           "J04  Aktualizacja wartości inwestycji", "J05  Inne"}),
        G("K  KOSZTY FINANSOWE",
          {"K01  Odsetki, w tym od jednostek powiązanych", "K02  Strata ze zbycia inwestycji",
           "K03  Aktualizacja wartości inwestycji", "K04  Inne"}),
        G("L  ZYSK (STRATA) Z DZIAŁALNOŚCI  GOSPODARCZEJ  (I + J - K)"),
        G("M  WYNIK ZDARZEŃ NADZWYCZAJNYCH  (M.I - M.II)", {"M01  Zyski nadzwyczajne", "M02  Straty nadzwyczajne"}),
        G("N  ZYSK (STRATA) BRUTTO (L +/- M)"),
        G("O  PODATEK DOCHODOWY  "),
        G("P  POZOSTAŁE OBOWIĄZKOWE ZMNIEJSZENIE ZYSKU (ZWIĘKSZENIA STRATY)"),
        G("R  ZYSK (STRATA) NETTO  (N - O - P)"),
    };
}

// Line symbols step by ten here (A10, A20), while the calculation variant counts A01, A02, so
// texts cannot be moved between the two trees as they are. Income tax and the other obligatory
// reductions (L and M) have one line each; in the calculation variant the matching groups O and P
// have none.
std::vector<StructureNode> ComparativeStructure() {
    return {
        G("A  PRZYCHODY NETTO ZE SPRZEDAŻY I ZRÓWNANE Z NIMI, W TYM - OD JEDNOSTEK POWIĄZANYCH  ",
          {"A10  Przychody netto ze sprzedaży produktów",
           "A20  Zmiana stanu produktów(zwiększenie-wartość dodatnia, zmniejszenie-wartość ujemna)",
           "A30  Koszt wytworzenia produktów na własne potrzeby jednostki",
           "A40  Przychody netto ze sprzedaży towarów i materiałów"}),
        G("B  KOSZTY DZIAŁALNOŚCI OPERACYJNEJ  ",
          {"B10  Amortyzacja", "B20  Zużycie materiałów i energii", "B30  Usługi obce",
           "B40  Podatki i opłaty, w tym - podatek akcyzowy", "B50  Wynagrodzenia",
           "B60  Ubezpieczenia społeczne i inne świadczenia", "B70  Pozostałe koszty rodzajowe",
           "B80  Wartość sprzedanych towarów i materiałów"}),
        G("C  ZYSK (STRATA) ZE SPRZEDAZY ( A-B )"),
        G("D  POZOSTAŁE PRZYCHODY OPERACYJNE  ",
          {"D10  Zysk ze zbycia niefinansowych aktywów trwałych", "D20  Dotacje", "D30  Inne przychody operacyjne"}),
        G("E  POZOSTAŁE KOSZTY OPERACYJNE  ",
          {"E10  Strata ze zbycia niefinansowych aktywów trwałych", "E20  Aktualizacja wartości aktywów niefinansowych",
           "E30  Inne koszty operacyjne"}),
        G("F  ZYSK (STRATA) Z DZIAŁALNOŚCI OPERACYJNEJ ( C + D - E )"),
        G("G  PRZYCHODY FINANSOWE  ",
          {"G10  Dywidendy i udziały w zyskach, w tym - od jednostek powiązanych",
           "G20  Odsetki, w tym - od jednostek powiązanych", "G30  Zysk ze zbycia inwestycji",
           "G40  Aktualizacja wartości inwestycji", "G50  Inne"}),
        G("H  KOSZTY FINANSOWE  ",
          {"H10  Odsetki do zapłacenia , w tym dla jednostek powiązanych", "H20  Strata ze zbycia inwestycji",
           "H30  Aktualizacja wartości inwestycji", "H40  Inne"}),
        G("I  ZYSK (STRATA) Z DZIAŁALNOŚCI GOSPODARCZEJ  ( F + G - H )"),
        G("J  WYNIK ZDARZEŃ NADZWYCZAJNYCH  ( J1 - J2 )", {"J10  Zyski nadzwyczajne", "J20  Straty nadzwyczajne"}),
        G("K  ZYSK (STRATA) BRUTTO  ( I +/- J )"),
        G("L  PODATEK DOCHODOWY  ", {"L10  Podatek dochodowy"}),
        G("M  POZOSTAŁE OBOWIĄZKOWE ZMNIEJSZENIA ZYSKU (ZWIĘKSZENIA STRATY)  ",
          {"M10  Pozostałe obowiązkowe zmniejszenia zysku (zwiększenia straty)"}),
        G("N  ZYSK (STRATA) NETTO  ( K - L - M )"),
    };
}

std::vector<StructureNode> SimplifiedStructure() {
    return {
        G("A  PRZYCHODY Z DZIAŁALNOŚCI STATUTOWEJ  ",
          {"A01  Składki brutto określone statutem", "A02  Inne przychody określone statutem",
           "A03  Przychody z działalności statutowej nieodpłatnej pożytku publicznego",
           "A04  Przychody z działalności statutowej odpłatnej pożytku publicznego",
           "A05  Pozostałe przychody określone statutem"}),
        G("B  KOSZTY REALIZACJI ZADAŃ STATUTOWYCH  ",
          {"B01  Koszty realizacji zadań statutowych działalności nieodpłatnej pożytku publicznego",
           "B02  Koszty realizacji zadań statutowych działalności odpłatnej pożytku publicznego",
           "B03  Pozostałe koszty realizacji zadań statutowych"}),
        G("C  WYNIK FINANSOWY DZIAŁALNOŚCI STATUTOWEJ (wielkość dodatnia lub ujemna) (A - B)"),
        G("D  KOSZTY ADMINISTRACYJNE  ",
          {"G01  1) Zużycie materiałów i energii", "G02  2) Usługi obce", "G03  3) Podatki i opłaty",
           "G04  4) Wynagrodzenia oraz ubezpieczenia społeczne i inne świadczenia", "G05  5) Amortyzacja",
           "G06  6) Pozostałe"}),
        G("E  POZOSTAŁE PRZYCHODY (nie wymienione w pozycji A i G)"),
        G("F  POZOSTAŁE KOSZTY (nie wymienione w pozycji B, D  i H)"),
        G("G  PRZYCHODY FINANSOWE"),
        G("H  KOSZTY FINANSOWE  "),
        G("I  WYNIK FINANSOWY BRUTTO NA CAŁOKSZTAŁCIE DZIAŁALNOŚCI (wielkość dodatnia lub ujemna) (C-D+E-F+G-H)"),
        G("J  ZYSKI I STRATY NADZWYCZAJNE",
          {"I01  Zyski nadzwyczajne - wielkość dodatnia", "I02  Zyski nadzwyczajne - wielkość ujemna"}),
        G("K  WYNIK FINANSOWY OGÓŁEM (I+J)"),
        G("L   RÓŻNICA", {"L01", "L02"}),
    };
}

// The subtree shared by both annex 4 statements. They differ only in the heading of BI1, which the
// caller passes complete with its symbol; BI2 and the cost lines a to d under both are the same,
// so an edit here changes both trees.
StructureNode CostsOfPublicBenefit(const char* free) {
    return N("BI  KOSZTY DZIAŁALNOŚCI POŻYTKU PUBLICZNEGO",
             {G(free, {"BI1a  Amortyzacja", "BI1b  Zużycie materiałów i energii",
                       "BI1c  Wynagrodzenia oraz ubezpieczenia społeczne i inne świadczenia", "BI1d  Pozostałe koszty"}),
              G("BI2  KOSZTY ODPŁATNEJ DZIAŁALNOŚCI POŻYTKU PUBLICZNEGO",
                {"BI2a  Amortyzacja", "BI2b  Zużycie materiałów i energii",
                 "BI2c  Wynagrodzenia oraz ubezpieczenia społeczne i inne świadczenia", "BI2d  Pozostałe koszty"})});
}

// The list has two entries, not three: the last two literals are joined by the compiler into the
// single AI2 text. A comma between them would create an extra line without a symbol.
StructureNode PublicBenefitRevenue() {
    return G("AI  PRZYCHODY Z DZIAŁALNOŚCI POŻYTKU PUBLICZNEGO I ZRÓWNANE Z NIMI:",
             {"AI1  Przychody z nieodpłatnej działalności pożytku publicznego",
              "AI2  Przychody z odpłatnej działalności pożytku publicznego, w tym zmiana stanu produktów (zwiększenie- "
              "wartość dodatnia, zmniejszenie - wartość ujemna)"});
}

// One text split over two literals and used as the A heading of both annex 4 trees, so that the
// two cannot drift apart.
const char* kOperatingRevenue =
    "A  PRZYCHODY PODSTAWOWEJ DZIAŁALNOŚCI OPERACYJNEJ I ZRÓWNANE Z NIMI,W TYM ZMIANA STANU PRODUKTÓW "
    "(ZWIĘKSZENIE-WARTOŚĆ DODATNIA, ZMNIEJSZENIE - WARTOŚĆ UJEMNA)";

// A and B go through N because their children are groups with lines, which gives three levels, for
// example A, AI, AI1. Revenue and costs are both split into public benefit (AI, BI) and business
// activity (AII, BII), and the net result is F = A - B + C - D - E.
std::vector<StructureNode> MicroBusinessStructure() {
    return {
        N(kOperatingRevenue,
          {PublicBenefitRevenue(),
           G("AII  PRZYCHODY Z DZIAŁALNOŚCI GOSPODARCZEJ I ZRÓWNANE Z NIMI,w tym zmiana stanu produktów (zwiększenie- "
             "wartość dodatnia,  zmniejszenie - wartość ujemna)")}),
        N("B   KOSZTY PODSTAWOWEJ DZIAŁALNOŚCI OPERACYJNEJ",
          {CostsOfPublicBenefit("BI1  KOSZTY DZIAŁALNOŚCI POŻYTKU PUBLICZNEGO"),
           G("BII  KOSZTY DZIAŁALNOŚCI GOSPODARCZEJ",
             {"BII1  Amortyzacja", "BII2  Zużycie materiałów i energii",
              "BII3  Wynagrodzenia oraz ubezpieczenia społeczne i inne świadczenia", "BII4  Pozostałe koszty"})}),
        G("C  POZOSTALE PRZYCHODY I ZYSKI, W TYM AKTUALIZACJA WARTOŚCI AKTYWÓW"),
        G("D  POZOSTALE KOSZTY I STRATY,W TYM AKTUALIZACJA WARTOŚCI AKTYWÓW"),
        G("E  PODATEK DOCHODOWY  "),
        G("F  ZYSK /STRATA NETTO  (jednostka prowadząca działalność gospodarczą) ( A - B + C - D - E)"),
    };
}

// Differs from the micro business tree in having no business branches AII and BII and no income
// tax group. E is therefore the net result itself, shown as a surplus of revenue (EI) or a surplus
// of costs (EII).
std::vector<StructureNode> NonProfitStructure() {
    return {
        N(kOperatingRevenue, {PublicBenefitRevenue()}),
        N("B   KOSZTY PODSTAWOWEJ DZIALALNOSCI OPERACYJNEJ",
          {CostsOfPublicBenefit("BI1  KOSZTY NIEODPŁATNEJ DZIAŁALNOŚCI POŻYTKU PUBLICZNEGO")}),
        G("C  POZOSTALE PRZYCHODY I ZYSKI, W TYM AKTUALIZACJA WARTOŚCI AKTYWÓW"),
        G("D  POZOSTALE KOSZTY I STRATY,W TYM AKTUALIZACJA WARTOŚCI AKTYWÓW"),
        N("E  WYNIK FINANSOWY NETTO OGÓŁEM",
          {G("EI   Nadwyżka przychodów nad kosztami (wartość dodatnia)"),
           G("EII  Nadwyżka kosztów nad przychodami (wartość ujemna)")}),
    };
}

// The arguments are matched by position, and many neighbours share the type const char*, so two
// swapped texts still compile and end up in the wrong place. Keep the order of title, subtitle,
// heading, previous and current when adding a statement.
IncomeFormProfile Standalone(IncomeStatement st, const char* cls, const char* prefix, const char* to,
                             const char* forText, const char* item1, int code1, const char* item2, int code2,
                             const char* title, const char* subtitle, const char* heading, const char* prev,
                             const char* cur, bool shortSignatures, const char* planNumber, const char* planTitle,
                             bool planSymbols, bool planFooter, std::vector<StructureNode> structure) {
    IncomeFormProfile p;
    p.statement = st;
    p.formClass = cls;
    p.captionPrefix = prefix;
    p.toText = to;
    p.forText = forText;
    // The order matters: IncomeReport takes the code of the first entry as the statement code and
    // that of the second as the plan code. The last value of an entry is false for the statement
    // and true for the plan.
    p.printMenu = {{item1, code1, false}, {item2, code2, true}};
    p.title = title;
    p.subtitle = subtitle;
    p.amountHeading = heading;
    p.previousHeading = prev;
    p.currentHeading = cur;
    p.shortSignatures = shortSignatures;
    p.planNumber = planNumber;
    p.planTitle = planTitle;
    p.planSymbols = planSymbols;
    p.planFooter = planFooter;
    p.structure = std::move(structure);
    return p;
}

// The six e-report statements share the form class, menu codes, title and column headings, and
// differ in the statement, caption prefix and description. The position tree, the signature style
// and the plan's symbol and footer switches are not set here, so they keep the defaults of
// IncomeFormProfile.
IncomeFormProfile EReport(IncomeStatement st, const char* prefix, const char* description) {
    IncomeFormProfile p;
    p.statement = st;
    p.formClass = "TOrzisZ1P";
    p.captionPrefix = prefix;
    p.toText = "   do  ";
    p.forText = "   dla ";
    p.printMenu = {{"&1   RACHUNEK ZYSKÓW I STRAT", 203, false}, {"&2   RACHUNEK ZYSKÓW I STRAT - plan", 204, true}};
    p.title = "Rachunek zysków i strat";
    // The description carries <b> markup, which takes effect because the report header prints the
    // subtitle as HTML.
    p.subtitle = description;
    p.amountHeading = "Suma w złotych za okres";
    p.previousHeading = "Poprzedni";
    p.currentHeading = "Sprawozdawczy";
    p.planNumber = "204";
    p.planTitle = "PLAN  RACHUNKU  ZYSKÓW  I  STRAT ";
    return p;
}

// Eleven entries: five standalone statements and six e-report ones. A statement without an entry
// makes FormProfile throw.
const std::map<IncomeStatement, IncomeFormProfile>& Profiles() {
    using S = IncomeStatement;
    // The lambda runs once, on the first call, and C++ guarantees that concurrent first calls wait
    // for it. The map is const afterwards, so references to its entries stay valid until the
    // program ends.
    static const std::map<S, IncomeFormProfile> k = [] {
        std::map<S, IncomeFormProfile> m;
        // The statement is named twice, as the map key and as the first argument. Both must agree:
        // the key selects the profile, but IncomeReport picks the tables by the statement stored
        // inside it.
        m[S::Calculation] = Standalone(
            S::Calculation, "TOrzisKdr201d", "RACHUNEK ZYSKÓW I STRAT  (wariant kalkulacyjny)  od  ", "   do  ",
            "   dla ", "&1   RACHUNEK ZYSKÓW I STRAT (wariant kalkulacyjny)", 201,
            "&2   RACHUNEK ZYSKÓW I STRAT (wariant kalkulacyjny) - plan", 202,
            "Rachunek zysków i strat - wariant kalkulacyjny", "", "Kwoty za rok", "Poprzedni", "Obrotowy", false, "202",
            "Plan jednostronnego rachunku zysków i strat - wariant kalkulacyjny", true, true, CalculationStructure());
        m[S::Comparative] = Standalone(
            S::Comparative, "TOrzisPdr201", "RACHUNEK ZYSKÓW I STRAT  (wariant porównawczy) od  ", " do  ", "   dla ",
            "&1   RACHUNEK ZYSKÓW I STRAT (wariant porównawczy)", 203,
            "&2   RACHUNEK ZYSKÓW I STRAT (wariant porównawczy) - plan", 204,
            "Rachunek zysków i strat-wariant porównawczy", "", "Suma w złotych za okres", "Poprzedni", "Sprawozdawczy",
            false, "204", "PLAN  RACHUNKU  ZYSKÓW  I  STRAT wariant porównawczy", false, true, ComparativeStructure());
        // The printed plan number is independent of the menu code: the plan is menu code 202 but
        // prints as "207a". The two switches after the plan title give this plan line symbols from
        // PSYMBP and no page footer.
        m[S::Simplified] = Standalone(
            S::Simplified, "TOrachwyn201c", "RACHUNEK  WYNIKÓW   (wariant uproszczony)  od  ", "   do  ", "   dla ",
            "&1   RACHUNEK WYNIKÓW ( wariant uproszczony )", 201, "&2   RACHUNEK WYNIKÓW ( wariant uproszczony )-plan",
            202, "RACHUNEK WYNIKÓW - Wersja uproszczona", "", "Kwoty za rok", "Poprzedni", "Obrotowy", false, "207a",
            "Plan rachunku wyników - wersja uproszczona", true, false, SimplifiedStructure());
        // Menu codes are unique only within one profile: 1 and 2 are used here and again for the
        // non-profit statement, just as 201 and 202 serve two other statements. A code alone
        // therefore does not identify a statement. The true after the column headings selects the
        // short signature captions.
        m[S::MicroBusiness] = Standalone(
            S::MicroBusiness, "TOrzisMDG",
            "RACHUNEK ZYSKÓW I STRAT mikrojednostki prowadzące działalność gospodarczą od  ", " do  ", "  dla ",
            "&1   RZiS Mikrojednostki prowadzące działalność gospodarczą", 1,
            "&2   RZiS Mikrojednostki prowadzące działalność gospodarczą - plan", 2, "Rachunek zysków i strat-",
            "Rachunek zysków i strat na podstawie załącznika nr 4 ustawy o rachunkowości dla mikrojednostek "
            "prowadzących działalność gospodarczą",
            "Suma w złotych za okres", "Rok poprzedni", "Rok bieżący", true, "212b",
            "PLAN  RACHUNKU  ZYSKÓW  I  STRAT mikrojednostki prowadzące działalność gospodarczą", false, true,
            MicroBusinessStructure());
        m[S::NonProfit] = Standalone(
            S::NonProfit, "TOrzisOND",
            "RACHUNEK ZYSKÓW I STRAT dla organizacji NIEprowadzących działalności gospodarczej od  ", " do  ", "  dla ",
            "&1   RZiS Mikrojednostki NIE prowadzące działalności gospodarczej", 1,
            "&2   RZiS Mikrojednostki NIE prowadzące działalności gospodarczej - plan", 2, "Rachunek zysków i strat-",
            "Rachunek zysków i strat na podstawie załącznika nr 4 ustawy o rachunkowości dla organizacji "
            "nieprowadzących działalności gospodarczej",
            "Suma w złotych za okres", "Rok poprzedni", "Rok bieżący", true, "213b",
            "PLAN  RACHUNKU  ZYSKÓW  I  STRAT organizacje nieprowadzące działalności gospodarczej", false, true,
            NonProfitStructure());
        // The description passed here is the whole subtitle. It reaches the page through the
        // [OpisDodatkowy] placeholder, whereas standalone subtitles are placed in the header
        // directly.
        m[S::OtherCalculation] = EReport(
            S::OtherCalculation,
            "RACHUNEK ZYSKÓW I STRAT (wariant KALKULACYJNY) dla INNE - na podst.zał.1 - ust.o rachunk. od  ",
            "dla jednostek <b>INNE - wariant kalkulacyjny</b> - na podstawie załącznika nr <b>1</b> ustawy o "
            "rachunkowości </b>");
        m[S::OtherComparative] = EReport(
            S::OtherComparative,
            "RACHUNEK ZYSKÓW I STRAT (wariant PORÓWNAWCZY) dla INNE - na podst.zał.1 - ust.o rachunk. od  ",
            "dla jednostek <b>INNE - wariant porównawczy</b> - na podstawie załącznika nr <b>1</b> ustawy o "
            "rachunkowości </b>");
        m[S::MicroReport] = EReport(
            S::MicroReport, "RACHUNEK ZYSKÓW I STRAT dla MIKRO - na podst.zał.4 - ust.o rachunk. od  ",
            "dla jednostek <b>MIKRO</b> - na podstawie załącznika nr <b>4</b> ustawy o rachunkowości </b>");
        m[S::SmallCalculation] = EReport(
            S::SmallCalculation,
            "RACHUNEK ZYSKÓW I STRAT (kalkulacyjny) dla MAŁE - na podst.zał.5 - ust.o rachunk. od  ",
            "dla jednostek <b>MAŁE - wariant kalkulacyjny</b> - na podstawie załącznika nr <b>5</b> ustawy o "
            "rachunkowości </b>");
        m[S::SmallComparative] = EReport(
            S::SmallComparative,
            "RACHUNEK ZYSKÓW I STRAT (porównawczy) dla MAŁE - na podst.zał.5 - ust.o rachunk. od  ",
            "dla jednostek <b>MAŁE - wariant porównawczy</b> - na podstawie załącznika nr <b>5</b> ustawy o "
            "rachunkowości </b>");
        m[S::NonProfitReport] = EReport(
            S::NonProfitReport,
            "RACHUNEK ZYSKÓW I STRAT dla Organizacji Pozarządowych - na podst.zał.6 - ust.o rachunk. od  ",
            "dla jednostek <b>OP (organizacje pozarządowe)</b> - na podstawie załącznika nr <b>6</b> ustawy o "
            "rachunkowości </b>");
        return m;
    }();
    return k;
}

}  // namespace

// These codes are a different numbering from the print menu codes: 201 here means the comparative
// statement, while in the menus it prints the calculation or the simplified one. The e-report
// statements have no code here.
bool StatementOfReportCode(int reportCode, IncomeStatement& statement) {
    switch (reportCode) {
        case 200: statement = IncomeStatement::Calculation; return true;
        case 201: statement = IncomeStatement::Comparative; return true;
        case 209: statement = IncomeStatement::Simplified; return true;
        case 212: statement = IncomeStatement::MicroBusiness; return true;
        case 213: statement = IncomeStatement::NonProfit; return true;
        // An unknown code leaves the caller's variable untouched, so it may be used only after a
        // true result.
        default: return false;
    }
}

// Throws std::out_of_range when the statement has no entry. The result refers into the static
// table and can be kept without copying.
const IncomeFormProfile& FormProfile(IncomeStatement statement) { return Profiles().at(statement); }

// Joins the pieces exactly as they are: no separators are added and the dates are not reformatted.
// The blanks around "od", "do" and "dla" are part of the profile texts, so trimming those would
// run the words into the dates.
std::string FormCaption(const IncomeFormProfile& profile, const std::string& dateFrom, const std::string& dateTo,
                        const std::string& company) {
    return profile.captionPrefix + dateFrom + profile.toText + dateTo + profile.forText + company;
}

// The plan flag alone chooses the layout. The report code does not influence it; it only decides
// whether the period placeholder is filled, and it must be one of the profile's print menu codes.
std::unique_ptr<IncomePrintout> IncomeReport(const IncomeFormProfile& profile, const std::string& yearFolder,
                                             bool plan, int reportCode) {
    using qz::report::kFrameAll;
    using qz::report::kFrameBottom;
    using qz::report::kFrameTop;
    // The printout is allocated on the heap because the report is given the addresses of its two
    // data sets. Moving the returned pointer leaves those addresses unchanged; destroying the
    // printout ends the data sets too.
    auto out = std::make_unique<IncomePrintout>();
    const auto& names = Tables(profile.statement);
    const TableRows groups = ReadAllRows(yearFolder, names.groupTable);
    const TableRows lines = ReadAllRows(yearFolder, names.subgroupTable);
    // Fields and row values are matched by position, so a field added here needs its value at the
    // same place in AddRow. The line data set below follows the same rule.
    out->groups.SetFields({"GSYMB", "GNAZWA", "GOPIS", "GKWOTA", "GKWOTABO"});
    for (std::size_t i = 0; i < groups.size(); ++i)
        out->groups.AddRow({groups[i].Get("GSYMB"), groups[i].Get("GNAZWA"), groups[i].Get("GOPIS"),
                            Value(groups[i].Number("GKWOTA")), Value(groups[i].Number("GKWOTABO"))});
    // The link matches the group symbol regardless of letter case, as the
    // window's detail index does.
    out->lines.SetFields({"GROUPKEY", "PSYMBP", "Przymskie", "PNAZWA", "PFORMULA", "PKWOTA", "PKWOTABO"});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // QString is used for its Unicode upper-casing; working byte by byte would miss Polish
        // letters in UTF-8. A line with PSYMBG "a" gets the key "A" and prints under group A,
        // although a standalone statement does not add it to that group's sum, so printed lines
        // and group total can differ.
        QString key = QString::fromStdString(lines[i].Text("PSYMBG")).toUpper();
        out->lines.AddRow({Value(key.toStdString()), lines[i].Get("PSYMBP"), lines[i].Get("Przymskie"),
                           lines[i].Get("PNAZWA"), lines[i].Get("PFORMULA"), Value(lines[i].Number("PKWOTA")),
                           Value(lines[i].Number("PKWOTABO"))});
    }

    qz::report::ReportTemplate t;
    const bool eReport = IsEReport(profile.statement);
    // The name depends on the form class, not the statement, so the six e-report statements share
    // the names "frxRepTOrzisZ1P" and "frxRepPlanTOrzisZ1P".
    t.name = std::string(plan ? "frxRepPlan" : "frxRep") + profile.formClass;
    const char* money = "# ### ##0.00";
    // The band height has to cover the y steps below. For a statement, y goes 15, 21, 27, 35 and
    // the two-level column heading ends at 45, within 46. For a plan it goes 15, 16, 22, 30 and
    // the one-level heading ends at 36, within 40. A further header line needs a larger height.
    auto& header = t.PageHeader(plan ? 40 : 46);
    header.Text(0, 0, 130, 5, "[NazwaUPar1]").Bold();
    header.Text(130, 0, 60, 5, "[MiastoWDR]").Right();
    header.Text(0, 5, 130, 5, "[AdresUPar]");
    header.Text(0, 10, 130, 5, "NIP : [NipUPar]");
    double y = 15;
    if (!plan) {
        header.Text(0, y, 130, 5, eReport ? "REGON (numer statystyczny)  : [REGON]" : "REGON (numer statystyczny) : [REGON]");
        y += 6;
        header.Text(0, y, 190, 6, profile.title + " za okres  :  [MIESODDO]").Bold().Center();
    } else {
        y += 1;
        header.Text(0, y, 190, 6, "WDR : " + profile.planNumber + "  " + profile.planTitle).Bold().Center();
    }
    y += 6;
    if (!profile.subtitle.empty()) header.Text(0, y, 190, 6, eReport ? "[OpisDodatkowy]" : profile.subtitle).Center().Html().Wrap();
    // Added even when there is no subtitle, so the column headings stand at the same height with
    // and without one.
    y += 8;
    if (plan) {
        header.Row(0, y, 6, {{12, "Gr"}, {100, "Treść"}, {78, "RODZAJ / FORMUŁA"}}, kFrameAll, true);
    } else {
        // The columns must add up to the page width used throughout: 12 + 100 + 78 = 190, with 78
        // split into 39 + 39 for the two years. The left cells are 10 high to match the amount
        // heading (5) plus the year headings (5) beside them.
        header.Text(112, y, 78, 5, profile.amountHeading).Center().Frame();
        header.Row(0, y, 10, {{12, "Gr"}, {100, "Treść"}}, kFrameAll, true);
        header.Row(112, y + 5, 5, {{39, profile.previousHeading}, {39, profile.currentHeading}}, kFrameAll, true);
    }

    // Data source names inside the brackets must match those registered with SetDataSource further
    // down. The offsets 0, 12, 112 and 151 repeat the heading's columns, so a width changed there
    // has to be changed in both bands.
    auto& master = t.Master("GrupyT", 6);
    master.Text(0, 0, 12, 6, "[GrupyT.\"GSYMB\"]").Bold().Frame(kFrameTop | kFrameBottom);
    if (plan) {
        master.Text(12, 0, 100, 6, "[GrupyT.\"GNAZWA\"]").Bold().Wrap();
        master.Text(112, 0, 78, 6, "[GrupyT.\"GOPIS\"]").Wrap();
    } else {
        master.Text(12, 0, 100, 6, "[GrupyT.\"GNAZWA\"]").Bold().Wrap();
        // The previous year comes first, under previousHeading, and the current year second. The
        // data set lists the two fields the other way round, which does no harm because they are
        // addressed by name.
        master.Text(112, 0, 39, 6, "[GrupyT.\"GKWOTABO\"]").Number(money).Right().Bold();
        master.Text(151, 0, 39, 6, "[GrupyT.\"GKWOTA\"]").Number(money).Right().Bold();
    }
    // Prints under each group the lines whose GROUPKEY matches its GSYMB. The key is the
    // upper-cased copy made above, not PSYMBG itself.
    auto& detail = t.Detail("PodgrT", 5, "GSYMB", "GROUPKEY");
    // A statement prints Przymskie as the line's label whatever the profile says; planSymbols has
    // an effect only on the plan, where it switches the label to PSYMBP.
    const std::string label = plan && profile.planSymbols ? "[PodgrT.\"PSYMBP\"]" : "[PodgrT.\"Przymskie\"]";
    detail.band.Text(0, 0, 12, 5, label);
    detail.band.Text(12, 0, 100, 5, "[PodgrT.\"PNAZWA\"]").Wrap();
    if (plan) {
        detail.band.Text(112, 0, 78, 5, "[PodgrT.\"PFORMULA\"]").Wrap();
    } else {
        detail.band.Text(112, 0, 39, 5, "[PodgrT.\"PKWOTABO\"]").Number(money).Right();
        detail.band.Text(151, 0, 39, 5, "[PodgrT.\"PKWOTA\"]").Number(money).Right();
    }
    if (!plan) {
        // The captions start 16 below the top of the band, which leaves room to sign, and their
        // top frame serves as the signature line. They end at 21, inside the height of 24. A plan
        // has no signatures.
        auto& summary = t.ReportSummary(24);
        if (profile.shortSignatures) {
            summary.Text(0, 16, 90, 5, "( Data sporządzenia )").Center().Frame(kFrameTop);
            summary.Text(100, 16, 90, 5, "( Podpis )").Center().Frame(kFrameTop);
        } else {
            summary.Text(0, 16, 90, 5, "( Nazwisko i imię, podpis osoby sporządzającej )").Center().Frame(kFrameTop);
            summary.Text(100, 16, 90, 5, "( Nazwisko i imię, podpis kierownika jednostki )").Center().Frame(kFrameTop);
        }
    }
    // A standalone statement gets no page footer. For a plan, the profile's planFooter decides,
    // whether or not it is an e-report.
    if (!plan && eReport) {
        auto& footer = t.PageFooter(6);
        footer.Text(0, 0, 120, 5, "Druk : [DataWydr] [SystemPar]  ");
        footer.Text(120, 0, 70, 5, "Strona [Page] z [TotalPages]    ").Right();
    } else if (plan && profile.planFooter) {
        auto& footer = t.PageFooter(6);
        footer.Text(0, 0, 120, 5, " Druk : [DataWydr]  [SystemPar]");
        footer.Text(120, 0, 70, 5, "Strona [Page] z [TotalPages]").Right();
    }

    // The template is moved into the report, so it has to be complete by now; bands must not be
    // added through t or the references above after this line.
    out->report = qz::report::Report(std::move(t));
    // The data sets are connected after the report has been assigned, since a later assignment
    // would replace the report object these sources were set on.
    out->report.SetDataSource("GrupyT", &out->groups);
    out->report.SetDataSource("PodgrT", &out->lines);
    const std::string description = profile.subtitle;
    // Uses at(), so a profile with fewer than two menu entries throws here instead of reading past
    // the end. Both profile builders fill in two.
    const int statementCode = profile.printMenu.at(0).code, planCode = profile.printMenu.at(1).code;
    // The handler captures copies, so it does not depend on the profile after this function
    // returns. The working context is read when a placeholder is asked for, so company data and
    // dates are those of that moment, not of the moment the report was built.
    out->report.SetValueHandler([description, reportCode, statementCode, planCode](const std::string& name,
                                                                                   Value& value) {
        const auto& c = qz::core::Ctx();
        // Names are compared in upper case, so [NazwaUPar1] is found as "NAZWAUPAR1", and a new
        // name must be written below in capitals. A name not listed leaves the value as it came.
        // The period does so too when the report code is not one of the two menu codes: for the
        // calculation statement 201 and 202 fill it, 200 does not.
        const QString n = QString::fromStdString(name).toUpper();
        if (n == "SYSTEMPAR") value = Value(c.ProgramTitle);
        else if (n == "MIASTOWDR") value = Value(c.CompanyCity);
        else if (n == "DATAWYDR") value = Value(c.PrintDate);
        else if (n == "NAZWAUPAR1") value = Value(c.CompanyName1 + " " + c.CompanyName2);
        else if (n == "ADRESUPAR") value = Value(c.CompanyAddress);
        else if (n == "NIPUPAR") value = Value(c.CompanyNip);
        else if (n == "REGON") value = Value(c.CompanyRegon);
        else if (n == "OPISDODATKOWY") value = Value(description);
        else if (n == "MIESODDO" && (reportCode == statementCode || reportCode == planCode))
            value = Value(" od  " + c.DateFrom + "   do  " + c.DateTo);
    });
    return out;
}

}  // namespace qz::statements
