/*
 * Holds the rows of the four balance sheets as plain lists and computes their subtotals. Build
 * turns each list once into an AnnexTable with indexes by row and by field name, and the public
 * functions are lookups into those tables, so the pointers and references they return stay valid
 * until the program ends. Amounts travel separately, in a map keyed by field name that the caller
 * owns. ComputeSubtotals walks a fixed order in which every subtotal comes after the subtotals it
 * adds up, and CheckParentOnLeaving compares two entered items with the amount they are part of.
 */
#include "statements/BalancePositions.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/ExactSum.h"

namespace qz::statements {

namespace {

// One line of a position list as written below: the addends as one text.
struct RawPosition {
    // The printed row number, running from 1 without gaps within an annex. Check subtotals carry
    // 0, since they have no row of their own and cannot be found by row.
    int row;
    // The key of the position in the amounts map, in the addend texts and in the calculation
    // order; it must be unique within its annex, as the index by name keeps only the first of two
    // equal names.
    const char* field;
    // Not only for display: Build recognises the start of the liabilities by a caption beginning
    // with "PASYWA RAZEM", so rewording that caption would leave every later position on the
    // assets side.
    const char* caption;
    // Stored positions hold an amount of their own. Calculated ones are sums that have a row.
    // Check ones are sums with row 0, standing beside a stored parent; apart from other check sums
    // nothing adds them up, so the totals follow the stored parent.
    PositionKind kind;
    // Field names parted by blanks, empty for a stored position. "Of which" rows are left out of
    // the sums because their parent already contains them: in annex 4 CALCAB adds AB alone, not
    // AB1 or AB2.
    const char* sumOf;
};

// annex 1
const RawPosition kAnnex1[] = {
    {1, "CALA", "AKTYWA RAZEM (A+B+C+D)", PositionKind::Calculated, "CALAA CALAB Aktywa_C Aktywa_D"},
    {2, "CALAA", "A.  AKTYWA TRWAŁE", PositionKind::Calculated, "Aktywa_A_I CALAAII CALAAIII CALAAIV CALAAV"},
    {3, "Aktywa_A_I", "I.  Wartości niematerialne i prawne", PositionKind::Stored, ""},
    {0, "CALAAI", "Wartości niematerialne i prawne (pole kalkulacyjne)", PositionKind::Check, "Aktywa_A_I_1 Aktywa_A_I_2 Aktywa_A_I_3 Aktywa_A_I_4"},
    {4, "Aktywa_A_I_1", "1. Koszty zakończonych prac rozwojowych", PositionKind::Stored, ""},
    {5, "Aktywa_A_I_2", "2. Wartość firmy", PositionKind::Stored, ""},
    {6, "Aktywa_A_I_3", "3. Inne wartości niematerialne i prawne", PositionKind::Stored, ""},
    {7, "Aktywa_A_I_4", "4. Zaliczki na wartości niematerialne i prawne", PositionKind::Stored, ""},
    {8, "CALAAII", "II. Rzeczowe aktywa trwałe", PositionKind::Calculated, "Aktywa_A_II_1 Aktywa_A_II_2 Aktywa_A_II_3"},
    {9, "Aktywa_A_II_1", "1. Środki trwałe", PositionKind::Stored, ""},
    {0, "CALAAII1", "Środki trwałe (pole kalkulacyjne)", PositionKind::Check, "Aktywa_A_II_1_A Aktywa_A_II_1_B Aktywa_A_II_1_C Aktywa_A_II_1_D Aktywa_A_II_1_E"},
    {10, "Aktywa_A_II_1_A", "a. Grunty ( w tym prawo użytkowania wieczystego gruntu )", PositionKind::Stored, ""},
    {11, "Aktywa_A_II_1_B", "b. Budynki, lokale, prawa do lokali i obiekty inżynierii lądowej i wodnej", PositionKind::Stored, ""},
    {12, "Aktywa_A_II_1_C", "c. Urządzenia techniczne i maszyny", PositionKind::Stored, ""},
    {13, "Aktywa_A_II_1_D", "d. Środki transportu", PositionKind::Stored, ""},
    {14, "Aktywa_A_II_1_E", "e. Inne środki trwałe", PositionKind::Stored, ""},
    {15, "Aktywa_A_II_2", "2. Środki trwałe w budowie", PositionKind::Stored, ""},
    {16, "Aktywa_A_II_3", "3. Zaliczki na środki trwałe w budowie", PositionKind::Stored, ""},
    {17, "CALAAIII", "III. Należności długoterminowe", PositionKind::Calculated, "Aktywa_A_III_1 Aktywa_A_III_2 Aktywa_A_III_3"},
    {18, "Aktywa_A_III_1", "1. Od jednostek powiązanych", PositionKind::Stored, ""},
    {19, "Aktywa_A_III_2", "2. Od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", PositionKind::Stored, ""},
    {20, "Aktywa_A_III_3", "3. Od pozostałych jednostek", PositionKind::Stored, ""},
    {21, "CALAAIV", "IV. Inwestycje długoterminowe", PositionKind::Calculated, "Aktywa_A_IV_1 Aktywa_A_IV_2 Aktywa_A_IV_3 Aktywa_A_IV_4"},
    {22, "Aktywa_A_IV_1", "1. Nieruchomości", PositionKind::Stored, ""},
    {23, "Aktywa_A_IV_2", "2. Wartości niematerialne i prawne", PositionKind::Stored, ""},
    {24, "Aktywa_A_IV_3", "3. Długoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {0, "CALAAIV3", "Długoterminowe aktywa finansowe (pole kalkulacyjne)", PositionKind::Check, "CALAAIV3A CALAAIV3B CALAAIV3C"},
    {25, "Aktywa_A_IV_3_A", "a) w jednostkach powiązanych", PositionKind::Stored, ""},
    {0, "CALAAIV3A", "w jednostkach powiązanych (pole kalkulacyjne)", PositionKind::Check, "Aktywa_A_IV_3_A_1 Aktywa_A_IV_3_A_2 Aktywa_A_IV_3_A_3 Aktywa_A_IV_3_A_4"},
    {26, "Aktywa_A_IV_3_A_1", "- udziały lub akcje", PositionKind::Stored, ""},
    {27, "Aktywa_A_IV_3_A_2", "- inne papiery wartościowe", PositionKind::Stored, ""},
    {28, "Aktywa_A_IV_3_A_3", "- udzielone pożyczki", PositionKind::Stored, ""},
    {29, "Aktywa_A_IV_3_A_4", "- Inne długoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {30, "Aktywa_A_IV_3_B", "b) w pozostałych jednostkach, w których jednostka posiada zaangażowanie w kapitale", PositionKind::Stored, ""},
    {0, "CALAAIV3B", "w pozostałych jednostkach, w których jednostka posiada zaangażowanie w kapitale (pole kalkulacyjne)", PositionKind::Check, "Aktywa_A_IV_3_B_1 Aktywa_A_IV_3_B_2 Aktywa_A_IV_3_B_3 Aktywa_A_IV_3_B_4"},
    {31, "Aktywa_A_IV_3_B_1", "- udziały lub akcje", PositionKind::Stored, ""},
    {32, "Aktywa_A_IV_3_B_2", "- inne papiery wartościowe", PositionKind::Stored, ""},
    {33, "Aktywa_A_IV_3_B_3", "- udzielone pożyczki", PositionKind::Stored, ""},
    {34, "Aktywa_A_IV_3_B_4", "- Inne długoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {35, "Aktywa_A_IV_3_C", "c) w pozostałych jednostkach", PositionKind::Stored, ""},
    {0, "CALAAIV3C", "w pozostałych jednostkach (pole kalkulacyjne)", PositionKind::Check, "Aktywa_A_IV_3_C_1 Aktywa_A_IV_3_C_2 Aktywa_A_IV_3_C_3 Aktywa_A_IV_3_C_4"},
    {36, "Aktywa_A_IV_3_C_1", "- udziały lub akcje", PositionKind::Stored, ""},
    {37, "Aktywa_A_IV_3_C_2", "- inne papiery wartościowe", PositionKind::Stored, ""},
    {38, "Aktywa_A_IV_3_C_3", "- udzielone pożyczki", PositionKind::Stored, ""},
    {39, "Aktywa_A_IV_3_C_4", "- Inne długoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {40, "Aktywa_A_IV_4", "4. Inne inwestycje długoterminowe", PositionKind::Stored, ""},
    {41, "CALAAV", "V. Długoterminowe rozliczenia międzyokresowe", PositionKind::Calculated, "Aktywa_A_V_1 Aktywa_A_V_2"},
    {42, "Aktywa_A_V_1", "1. Aktywa z tytułu odroczonego podatku dochodowego", PositionKind::Stored, ""},
    {43, "Aktywa_A_V_2", "2. Inne rozliczenia międzyokresowe", PositionKind::Stored, ""},
    {44, "CALAB", "B. AKTYWA OBROTOWE", PositionKind::Calculated, "Aktywa_B_I CALABII CALABIII ABIV"},
    {45, "Aktywa_B_I", "I. Zapasy", PositionKind::Stored, ""},
    {0, "CALABI", "Zapasy (pole kalkulacyjne)", PositionKind::Check, "ABI1 ABI2 ABI3 ABI4 ABI5"},
    {46, "ABI1", "1. Materiały", PositionKind::Stored, ""},
    {47, "ABI2", "2. Półprodukty i produkty w toku", PositionKind::Stored, ""},
    {48, "ABI3", "3. Produkty gotowe", PositionKind::Stored, ""},
    {49, "ABI4", "4. Towary", PositionKind::Stored, ""},
    {50, "ABI5", "5. Zaliczki na dostawy i usługi", PositionKind::Stored, ""},
    {51, "CALABII", "II. Należności krótkoterminowe", PositionKind::Calculated, "Aktywa_B_II_1 Aktywa_B_II_2 Aktywa_B_II_3"},
    {52, "Aktywa_B_II_1", "1. Należności od jednostek powiązanych (kontrolowanych)", PositionKind::Stored, ""},
    {0, "CALABII1", "Należności od jednostek powiązanych (kontrolowanych) - pole kalkulacyjne", PositionKind::Check, "CALABII1A ABII1B"},
    {53, "CALABII1A", "a) z tytułu dostaw i usług, o okresie spłaty:", PositionKind::Calculated, "ABII1A1 ABII1A2"},
    {54, "ABII1A1", "- do 12 miesięcy", PositionKind::Stored, ""},
    {55, "ABII1A2", "- powyżej 12 miesięcy", PositionKind::Stored, ""},
    {56, "ABII1B", "b) inne należności", PositionKind::Stored, ""},
    {57, "Aktywa_B_II_2", "2. Należności od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", PositionKind::Stored, ""},
    {0, "CALABII2", "Należności od pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale - (pole kalkulacyjne)", PositionKind::Check, "CALABII2A ABII2B"},
    {58, "CALABII2A", "a) z tytułu dostaw i usług, o okresie spłaty:", PositionKind::Calculated, "ABII2A1 ABII2A2"},
    {59, "ABII2A1", "- do 12 miesięcy", PositionKind::Stored, ""},
    {60, "ABII2A2", "- powyżej 12 miesięcy", PositionKind::Stored, ""},
    {61, "ABII2B", "b) inne", PositionKind::Stored, ""},
    {62, "Aktywa_B_II_3", "3. Należności od pozostałych jednostek", PositionKind::Stored, ""},
    {0, "CALABII3", "Należności od pozostałych jednostek (pole kalkulacyjne)", PositionKind::Check, "CALABII3A Aktywa_B_II_3_B Aktywa_B_II_3_C Aktywa_B_II_3_D"},
    {63, "CALABII3A", "a) z tytułu dostaw i usług, o okresie spłaty:", PositionKind::Calculated, "Aktywa_B_II_3_A_1 Aktywa_B_II_3_A_2"},
    {64, "Aktywa_B_II_3_A_1", "- do 12 miesięcy", PositionKind::Stored, ""},
    {65, "Aktywa_B_II_3_A_2", "- powyżej 12 miesięcy", PositionKind::Stored, ""},
    {66, "Aktywa_B_II_3_B", "b) z tytułu podatków, dotacji, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów publicznoprawnych", PositionKind::Stored, ""},
    {67, "Aktywa_B_II_3_C", "c) inne", PositionKind::Stored, ""},
    {68, "Aktywa_B_II_3_D", "d) dochodzone na drodze sądowej", PositionKind::Stored, ""},
    {69, "CALABIII", "III. Inwestycje krótkoterminowe", PositionKind::Calculated, "Aktywa_B_III_1 ABIII2"},
    {70, "Aktywa_B_III_1", "1. Krótkoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {0, "CALABIII1", "Krótkoterminowe aktywa finansowe (pole kalkulacyjne)", PositionKind::Check, "CALABIII1A CALABIII1B CALABIII1C"},
    {71, "Aktywa_B_III_1_A", "a) w jednostkach powiązanych", PositionKind::Stored, ""},
    {0, "CALABIII1A", "a) w jednostkach powiązanych (pole kalkulacyjne)", PositionKind::Check, "ABIII1A1 ABIII1A2 ABIII1A3 ABIII1A4"},
    {72, "ABIII1A1", "- udziały lub akcje", PositionKind::Stored, ""},
    {73, "ABIII1A2", "- inne papiery wartościowe", PositionKind::Stored, ""},
    {74, "ABIII1A3", "- udzielone pożyczki", PositionKind::Stored, ""},
    {75, "ABIII1A4", "- inne krótkoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {76, "Aktywa_B_III_1_B", "b) w pozostałych jednostkach", PositionKind::Stored, ""},
    {0, "CALABIII1B", "b) w pozostałych jednostkach (pole kalkulacyjne)", PositionKind::Check, "ABIII1B1 ABIII1B2 ABIII1B3 ABIII1B4"},
    {77, "ABIII1B1", "- udziały lub akcje", PositionKind::Stored, ""},
    {78, "ABIII1B2", "- inne papiery wartościowe", PositionKind::Stored, ""},
    {79, "ABIII1B3", "- udzielone pożyczki", PositionKind::Stored, ""},
    {80, "ABIII1B4", "- inne krótkoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {81, "Aktywa_B_III_1_C", "c) środki pieniężne i inne aktywa pieniężne", PositionKind::Stored, ""},
    {0, "CALABIII1C", "c) środki pieniężne i inne aktywa pieniężne (pole kalkulacyjne)", PositionKind::Check, "ABIII1C1 ABIII1C2 ABIII1C3"},
    {82, "ABIII1C1", "- środki pieniężne w kasie i na rachunkach", PositionKind::Stored, ""},
    {83, "ABIII1C2", "- inne środki pieniężne", PositionKind::Stored, ""},
    {84, "ABIII1C3", "- inne aktywa pieniężne", PositionKind::Stored, ""},
    {85, "ABIII2", "2. Inne inwestycje krótkoterminowe", PositionKind::Stored, ""},
    {86, "ABIV", "IV. Krótkoterminowe rozliczenia okresowe", PositionKind::Stored, ""},
    {87, "Aktywa_C", "C.  AKTYWA  Należne wpłaty na kapitał (fundusz) podstawowy", PositionKind::Stored, ""},
    {88, "Aktywa_D", "D.  AKTYWA   Udziały (akcje) własne", PositionKind::Stored, ""},
    {89, "CALP", "PASYWA RAZEM (A+B)", PositionKind::Calculated, "CALPA CALPB"},
    {90, "CALPA", "A.  FUNDUSZ WŁASNY", PositionKind::Calculated, "PAI PAII PAIII Pasywa_A_IV PAV PAVI PAVII"},
    {91, "PAI", "I.     Kapitał (fundusz) podstawowy", PositionKind::Stored, ""},
    {92, "PAII", "II.    Kapitał (fundusz) zapasowy, w tym", PositionKind::Stored, ""},
    {93, "Pasywa_A_II_1", "nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)", PositionKind::Stored, ""},
    {94, "PAIII", "III.   Kapitał (fundusz) z aktualizacji wyceny, w tym", PositionKind::Stored, ""},
    {95, "Pasywa_A_III_1", "z tytułu aktualizacji wartości godziwej", PositionKind::Stored, ""},
    {96, "Pasywa_A_IV", "IV.   Pozostałe kapitały (fundusze) rezerwowe, w tym:", PositionKind::Stored, ""},
    {0, "CALPAIV", "IV.   Pozostałe kapitały (fundusze) rezerwowe, w tym: (pole kalkulacyjne)", PositionKind::Check, "Pasywa_A_IV_1 Pasywa_A_IV_2"},
    {97, "Pasywa_A_IV_1", "a. – tworzone zgodnie z umową (statutem) spółki", PositionKind::Stored, ""},
    {98, "Pasywa_A_IV_2", "b. – na udziały (akcje) własne", PositionKind::Stored, ""},
    {99, "PAV", "V.    Zysk (strata) z lat ubiegłych", PositionKind::Stored, ""},
    {100, "PAVI", "VI.   Zysk (strata) netto", PositionKind::Stored, ""},
    {101, "PAVII", "VII.  Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", PositionKind::Stored, ""},
    {102, "CALPB", "B. ZOBOWIĄZANIA I REZERWY NA ZOBOWIĄZANIA", PositionKind::Calculated, "CALPBI CALPBII CALPBIII CALPBIV"},
    {103, "CALPBI", "I. Rezerwy na zobowiązania", PositionKind::Calculated, "PBI1 CALPBI2 CALPBI3"},
    {104, "PBI1", "1. Rezerwa z tytułu odroczonego podatku dochodowego", PositionKind::Stored, ""},
    {105, "CALPBI2", "2. Rezerwa na świadczenia emerytalne i podobne", PositionKind::Calculated, "PBI21 PBI22"},
    {106, "PBI21", "- długoterminowa", PositionKind::Stored, ""},
    {107, "PBI22", "- krótkoterminowa", PositionKind::Stored, ""},
    {108, "CALPBI3", "3. Pozostałe rezerwy", PositionKind::Calculated, "PBI31 PBI32"},
    {109, "PBI31", "- długoterminowe", PositionKind::Stored, ""},
    {110, "PBI32", "- krótkoterminowe", PositionKind::Stored, ""},
    {111, "CALPBII", "II. Zobowiązania długoterminowe", PositionKind::Calculated, "Pasywa_B_II_1 Pasywa_B_II_2 CALPBII3"},
    {112, "Pasywa_B_II_1", "1. Wobec jednostek powiązanych", PositionKind::Stored, ""},
    {113, "Pasywa_B_II_2", "2. Wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", PositionKind::Stored, ""},
    {114, "CALPBII3", "3. Wobec pozostałych jednostek", PositionKind::Calculated, "Pasywa_B_II_3_A Pasywa_B_II_3_B Pasywa_B_II_3_C Pasywa_B_II_3_D Pasywa_B_II_3_E"},
    {115, "Pasywa_B_II_3_A", "a.- kredyty i pożyczki", PositionKind::Stored, ""},
    {116, "Pasywa_B_II_3_B", "b.- z tytułu emisji dłużnych papierów wartościowych", PositionKind::Stored, ""},
    {117, "Pasywa_B_II_3_C", "c.- inne zobowiązania finansowe", PositionKind::Stored, ""},
    {118, "Pasywa_B_II_3_D", "d.- zobowiązania wekslowe", PositionKind::Stored, ""},
    {119, "Pasywa_B_II_3_E", "e.- inne", PositionKind::Stored, ""},
    {120, "CALPBIII", "III. Zobowiązania krótkoterminowe", PositionKind::Calculated, "CALPBIII1 CALPBIII2 CALPBIII3 Pasywa_B_III_4"},
    {121, "CALPBIII1", "1. Zobowiązania wobec jednostek powiązanych", PositionKind::Calculated, "CALPBIII1A PBIII1B"},
    {122, "CALPBIII1A", "a. z tytułu dostaw i usług, o okresie wymagalności :", PositionKind::Calculated, "PBIII1A1 PBIII1A2"},
    {123, "PBIII1A1", "- do 12 miesięcy", PositionKind::Stored, ""},
    {124, "PBIII1A2", "- powyżej 12 miesięcy", PositionKind::Stored, ""},
    {125, "PBIII1B", "b.- inne", PositionKind::Stored, ""},
    {126, "CALPBIII2", "2. Zobowiązania wobec pozostałych jednostek, w których jednostka posiada zaangażowanie w kapitale", PositionKind::Calculated, "CALPBIII2A Pasywa_B_III_2_B"},
    {127, "CALPBIII2A", "a. z tytułu dostaw i usług, o okresie wymagalności :", PositionKind::Calculated, "Pasywa_B_III_2_A_1 Pasywa_B_III_2_A_2"},
    {128, "Pasywa_B_III_2_A_1", "- do 12 miesięcy", PositionKind::Stored, ""},
    {129, "Pasywa_B_III_2_A_2", "- powyżej 12 miesięcy", PositionKind::Stored, ""},
    {130, "Pasywa_B_III_2_B", "b.- inne", PositionKind::Stored, ""},
    {131, "CALPBIII3", "3. Zobowiązania wobec pozostałych jednostek", PositionKind::Calculated, "Pasywa_B_III_3_A Pasywa_B_III_3_B Pasywa_B_III_3_C CALPBIII3D Pasywa_B_III_3_E Pasywa_B_III_3_F Pasywa_B_III_3_G Pasywa_B_III_3_H Pasywa_B_III_3_I"},
    {132, "Pasywa_B_III_3_A", "a.- kredyty i pożyczki", PositionKind::Stored, ""},
    {133, "Pasywa_B_III_3_B", "b.- z tytułu emisji dłużnych papierów wartościowych", PositionKind::Stored, ""},
    {134, "Pasywa_B_III_3_C", "c.- inne zobowiązania finansowe", PositionKind::Stored, ""},
    {135, "CALPBIII3D", "d. z tytułu dostaw i usług, o okresie wymagalności :", PositionKind::Calculated, "Pasywa_B_III_3_D_1 Pasywa_B_III_3_D_2"},
    {136, "Pasywa_B_III_3_D_1", "- do 12 miesięcy", PositionKind::Stored, ""},
    {137, "Pasywa_B_III_3_D_2", "- powyżej 12 miesięcy", PositionKind::Stored, ""},
    {138, "Pasywa_B_III_3_E", "e.- zaliczki otrzymane na dostawy i usługi", PositionKind::Stored, ""},
    {139, "Pasywa_B_III_3_F", "f.- zobowiązania wekslowe", PositionKind::Stored, ""},
    {140, "Pasywa_B_III_3_G", "g.- z tytułu podatków, ceł, ubezpieczeń społecznych i zdrowotnych oraz innych tytułów publicznoprawnych", PositionKind::Stored, ""},
    {141, "Pasywa_B_III_3_H", "h.- z tytułu wynagrodzeń", PositionKind::Stored, ""},
    {142, "Pasywa_B_III_3_I", "i.- inne zobowiązania", PositionKind::Stored, ""},
    {143, "Pasywa_B_III_4", "4. Fundusze specjalne", PositionKind::Stored, ""},
    {144, "CALPBIV", "IV. Rozliczenia międzyokresowe", PositionKind::Calculated, "PBIV1 CALPBIV2"},
    {145, "PBIV1", "1. Ujemna wartość firmy", PositionKind::Stored, ""},
    {146, "CALPBIV2", "2. Inne rozliczenia międzyokresowe", PositionKind::Calculated, "PBIV2A PBIV2B"},
    {147, "PBIV2A", "- długoterminowe", PositionKind::Stored, ""},
    {148, "PBIV2B", "- krótkoterminowe", PositionKind::Stored, ""},
};
// annex 4
const RawPosition kAnnex4[] = {
    {1, "CALCA", "AKTYWA RAZEM (A+B+C+D)", PositionKind::Calculated, "CALCAA CALCAB AC AD"},
    {2, "CALCAA", "A.  AKTYWA TRWAŁE, w tym:", PositionKind::Calculated, "AA"},
    {3, "AA", "- w tym: środki trwałe", PositionKind::Stored, ""},
    {4, "CALCAB", "B. AKTYWA OBROTOWE", PositionKind::Calculated, "AB"},
    {5, "AB", "Aktywa obrotowe, w tym:", PositionKind::Stored, ""},
    {6, "AB1", "- zapasy", PositionKind::Stored, ""},
    {7, "AB2", "- należności krótkoterminowe", PositionKind::Stored, ""},
    {8, "AC", "C. AKTYWA Należne wpłaty na kapitał (fundusz)  podstawowy", PositionKind::Stored, ""},
    {9, "AD", "D. AKTYWA Udziały (akcje) własne", PositionKind::Stored, ""},
    {10, "CALCP", "PASYWA RAZEM (A+B)", PositionKind::Calculated, "CALCPA CALCPB"},
    {11, "CALCPA", "A.  KAPITAŁ (FUNDUSZ) WŁASNY, w tym:", PositionKind::Calculated, "PA"},
    {12, "PA", "Kapitał (fundusz) własny, w tym:", PositionKind::Stored, ""},
    {13, "PA1", "- kapitał (fundusz) podstawowy", PositionKind::Stored, ""},
    {14, "CALCPB", "B. ZOBOWIĄZANIA I REZERWY NA ZOBOWIĄZANIA", PositionKind::Calculated, "PB"},
    {15, "PB", "Zobowiązania i rezerwy na zobowiązania, w tym:", PositionKind::Stored, ""},
    {16, "PB1", "- rezerwy na zobowiązania", PositionKind::Stored, ""},
    {17, "PB2", "- zobowiązania z tytułu kredytów i pożyczek", PositionKind::Stored, ""},
};
// annex 5
const RawPosition kAnnex5[] = {
    {1, "CALCA", "AKTYWA RAZEM (A+B+C+D)", PositionKind::Calculated, "CALCAA CALCAB Aktywa_C Aktywa_D"},
    {2, "CALCAA", "A.  AKTYWA TRWAŁE", PositionKind::Calculated, "Aktywa_A_I Aktywa_A_II Aktywa_A_III Aktywa_A_IV Aktywa_A_V"},
    {3, "Aktywa_A_I", "I. Wartości niematerialne i prawne", PositionKind::Stored, ""},
    {4, "Aktywa_A_II", "II. Rzeczowe aktywa trwałe, w tym:", PositionKind::Stored, ""},
    {5, "Aktywa_A_II_1", "– środki trwałe", PositionKind::Stored, ""},
    {6, "Aktywa_A_II_2", "– środki trwałe w budowie", PositionKind::Stored, ""},
    {7, "Aktywa_A_III", "III. Należności długoterminowe", PositionKind::Stored, ""},
    {8, "Aktywa_A_IV", "IV. Inwestycje długoterminowe, w tym:", PositionKind::Stored, ""},
    {9, "Aktywa_A_IV_1", "– nieruchomości", PositionKind::Stored, ""},
    {10, "Aktywa_A_IV_2", "– długoterminowe aktywa finansowe", PositionKind::Stored, ""},
    {11, "Aktywa_A_V", "V. Długoterminowe rozliczenia międzyokresowe", PositionKind::Stored, ""},
    {12, "CALCAB", "B. AKTYWA OBROTOWE", PositionKind::Calculated, "Aktywa_B_I Aktywa_B_II Aktywa_B_III Aktywa_B_IV"},
    {13, "Aktywa_B_I", "I. Zapasy", PositionKind::Stored, ""},
    {14, "Aktywa_B_II", "II. Należności krótkoterminowe, w tym:", PositionKind::Stored, ""},
    {15, "Aktywa_B_II_A", "a) z tytułu dostaw i usług, w tym:", PositionKind::Stored, ""},
    {16, "Aktywa_B_II_A_1", "-  do 12 miesięcy", PositionKind::Stored, ""},
    {17, "Aktywa_B_II_A_2", "-  powyżej 12 miesięcy", PositionKind::Stored, ""},
    {18, "Aktywa_B_III", "III. Inwestycje krótkoterminowe, w tym:", PositionKind::Stored, ""},
    {19, "Aktywa_B_III_A", "a) krótkoterminowe aktywa finansowe, w tym:", PositionKind::Stored, ""},
    {20, "Aktywa_B_III_A_1", "- środki pieniężne w kasie i na rachunkach", PositionKind::Stored, ""},
    {21, "Aktywa_B_IV", "IV. Krótkoterminowe rozliczenia międzyokresowe", PositionKind::Stored, ""},
    {22, "Aktywa_C", "C. Należne wpłaty na kapitał (fundusz) podstawowy", PositionKind::Stored, ""},
    {23, "Aktywa_D", "D. Udziały (akcje) własne", PositionKind::Stored, ""},
    {24, "CALCP", "PASYWA RAZEM (A+B)", PositionKind::Calculated, "CALCPA CALCPB"},
    {25, "CALCPA", "A.  KAPITAŁ (fundusz) WŁASNY", PositionKind::Calculated, "Pasywa_A_I Pasywa_A_II Pasywa_A_III Pasywa_A_IV Pasywa_A_V Pasywa_A_VI Pasywa_A_VII"},
    {26, "Pasywa_A_I", "I.    Kapitał (fundusz) podstawowy", PositionKind::Stored, ""},
    {27, "Pasywa_A_II", "II.   Kapitał (fundusz) zapasowy, w tym:", PositionKind::Stored, ""},
    {28, "Pasywa_A_II_1", "- nadwyżka wartości sprzedaży (wartości emisyjnej) nad wartością nominalną udziałów (akcji)", PositionKind::Stored, ""},
    {29, "Pasywa_A_III", "III.  Kapitał (fundusz) z aktualizacji wyceny, w tym:", PositionKind::Stored, ""},
    {30, "Pasywa_A_III_1", "- z tytułu aktualizacji wartości godziwej", PositionKind::Stored, ""},
    {31, "Pasywa_A_IV", "IV.  Pozostałe kapitały (fundusze) rezerwowe", PositionKind::Stored, ""},
    {32, "Pasywa_A_V", "V.   Zysk (strata) z lat ubiegłych", PositionKind::Stored, ""},
    {33, "Pasywa_A_VI", "VI.  Zysk (strata) netto", PositionKind::Stored, ""},
    {34, "Pasywa_A_VII", "VII. Odpisy z zysku netto w ciągu roku obrotowego (wielkość ujemna)", PositionKind::Stored, ""},
    {35, "CALCPB", "B. ZOBOWIĄZANIA I REZERWY NA ZOBOWIĄZANIA", PositionKind::Calculated, "Pasywa_B_I Pasywa_B_II Pasywa_B_III Pasywa_B_IV"},
    {36, "Pasywa_B_I", "I.   Rezerwy na zobowiązania, w tym:", PositionKind::Stored, ""},
    {37, "Pasywa_B_I_1", "- rezerwa na świadczenia emerytalne i podobne", PositionKind::Stored, ""},
    {38, "Pasywa_B_II", "II. Zobowiązania długoterminowe, w tym:", PositionKind::Stored, ""},
    {39, "Pasywa_B_II_1", "- z tytułu kredytów i pożyczek", PositionKind::Stored, ""},
    {40, "Pasywa_B_III", "III. Zobowiązania krótkoterminowe, w tym:", PositionKind::Stored, ""},
    {41, "Pasywa_B_III_A", "a) z tytułu kredytów i pożyczek", PositionKind::Stored, ""},
    {42, "Pasywa_B_III_B", "b) z tytułu dostaw i usług, w tym:", PositionKind::Stored, ""},
    {43, "Pasywa_B_III_B_1", "-  do 12 miesięcy", PositionKind::Stored, ""},
    {44, "Pasywa_B_III_B_2", "-  Powyżej 12 miesięcy", PositionKind::Stored, ""},
    {45, "Pasywa_B_III_C", "c) fundusze specjalne", PositionKind::Stored, ""},
    {46, "Pasywa_B_IV", "IV. Rozliczenia międzyokresowe", PositionKind::Stored, ""},
};
// annex 6
const RawPosition kAnnex6[] = {
    {1, "CALCA", "AKTYWA RAZEM (A+B+C)", PositionKind::Calculated, "CALCAA CALCAB ACI"},
    {2, "CALCAA", "A.  AKTYWA TRWAŁE", PositionKind::Calculated, "AAI AAII AAIII AAIV AAV"},
    {3, "AAI", "I.   Wartości niematerialne i prawne", PositionKind::Stored, ""},
    {4, "AAII", "II.  Rzeczowe aktywa trwałe", PositionKind::Stored, ""},
    {5, "AAIII", "III.  Należności długoterminowe", PositionKind::Stored, ""},
    {6, "AAIV", "IV. Inwestycje długoterminowe", PositionKind::Stored, ""},
    {7, "AAV", "V. Długoterminowe rozliczenia międzyokresowe", PositionKind::Stored, ""},
    {8, "CALCAB", "B. AKTYWA OBROTOWE", PositionKind::Calculated, "ABI ABII ABIII ABIV"},
    {9, "ABI", "I.    Zapasy", PositionKind::Stored, ""},
    {10, "ABII", "II.   Należności krótkoterminowe", PositionKind::Stored, ""},
    {11, "ABIII", "III.  Inwestycje krótkoterminowe", PositionKind::Stored, ""},
    {12, "ABIV", "IV. Krótkoterminowe rozliczenia międzyokresowe", PositionKind::Stored, ""},
    {13, "ACI", "C. AKTYWA  Należne wpłaty na fundusz statutowy", PositionKind::Stored, ""},
    {14, "CALCP", "PASYWA RAZEM (A+B)", PositionKind::Calculated, "CALCPA CALCPB"},
    {15, "CALCPA", "A.  FUNDUSZ WŁASNY, w tym", PositionKind::Calculated, "PAI PAII PAIII PAIV"},
    {16, "PAI", "I.    Fundusz statutowy", PositionKind::Stored, ""},
    {17, "PAII", "II.   Pozostałe fundusze", PositionKind::Stored, ""},
    {18, "PAIII", "III.  Zysk (strata) z lat ubiegłych", PositionKind::Stored, ""},
    {19, "PAIV", "IV. Zysk (strata) netto", PositionKind::Stored, ""},
    {20, "CALCPB", "B. ZOBOWIĄZANIA I REZERWY NA ZOBOWIĄZANIA", PositionKind::Calculated, "PBI PBII PBIII PBIV"},
    {21, "PBI", "I.    Rezerwy na zobowiązania", PositionKind::Stored, ""},
    {22, "PBII", "II.   Zobowiązania długoterminowe", PositionKind::Stored, ""},
    {23, "PBIII", "III.  Zobowiązania krótkoterminowe", PositionKind::Stored, ""},
    {24, "PBIV", "IV. Rozliczenia międzyokresowe", PositionKind::Stored, ""},
};

// The order in which annex 1's sums are computed, innermost first. It names each calculated and
// each check position once. A new sum has to be placed after its own addends: CALABII1A must
// precede CALABII1, or CALABII1 would take up the amount left from an earlier run.
const char* const kAnnex1Order[] = {
    "CALAAI",    "CALAAII1",  "CALAAII",    "CALAAIII",   "CALAAIV3A",  "CALAAIV3B", "CALAAIV3C", "CALAAIV3",
    "CALAAIV",   "CALAAV",    "CALAA",      "CALABI",     "CALABII1A",  "CALABII1",  "CALABII2A", "CALABII2",
    "CALABII3A", "CALABII3",  "CALABII",    "CALABIII1A", "CALABIII1B", "CALABIII1C", "CALABIII1", "CALABIII",
    "CALAB",     "CALA",      "CALPAIV",    "CALPA",      "CALPBI2",    "CALPBI3",   "CALPBI",    "CALPBII3",
    "CALPBII",   "CALPBIII1A", "CALPBIII1", "CALPBIII2A", "CALPBIII2",  "CALPBIII3D", "CALPBIII3", "CALPBIII",
    "CALPBIV2",  "CALPBIV",   "CALPB",      "CALP"};
// Shared by annexes 4, 5 and 6, which use the same six names for their totals. On each side the
// parts A and B come before the total that adds them.
const char* const kOtherOrder[] = {"CALCAA", "CALCAB", "CALCA", "CALCPA", "CALCPB", "CALCP"};

// The ranges nest and never overlap in part, which is what lets Build pick one innermost group per
// row. The last number of an entry is the first stored row in its range, or 0 for a group that is
// divided into further groups. A change to the row numbers above has to be carried into these
// ranges.
const SectionGroup kAnnex1Groups[] = {
    {"LayAktywaRaz", "AKTYWA RAZEM (A+B+C+D)", 1, 88, true, 0},
    {"LayAktywaTrw", "A.   AKTYWA TRWAŁE", 2, 43, true, 0},
    {"LayAktywaAI", "I.  Wartości niematerialne i prawne", 3, 7, true, 3},
    {"LayAktywaAII", "II. Rzeczowe aktywa trwałe", 8, 16, false, 9},
    {"LayAktywaAIII", "III. Należności długoterminowe", 17, 20, false, 18},
    {"LayAktywaAIV", "IV. Inwestycje długoterminowe", 21, 40, false, 22},
    {"LayAktywaAV", "V. Długoterminowe rozliczenia międzyokresowe", 41, 43, false, 42},
    {"LayAktywaObrot", "B.  AKTYWA OBROTOWE", 44, 86, false, 0},
    {"LayAktywaObrot_I", "I. Zapasy", 45, 50, false, 45},
    {"LayAktywaObrot_II", "II. Należności krótkoterminowe", 51, 68, false, 52},
    {"LayAktywaObrot_III", "III. Inwestycje krótkoterminowe", 69, 85, false, 70},
    {"LayAktywaObrot_IV", "IV. Krótkoterminowe rozliczenia okresowe", 86, 86, false, 86},
    {"LayAktywaC", "C.  AKTYWA   Należne wpłaty na kapitał (fundusz) podstawowy", 87, 87, false, 87},
    {"LayAktywaD", "D.  AKTYWA   Udziały (akcje) własne", 88, 88, false, 88},
    {"LayPasywaRaz", "PASYWA RAZEM (A+B)", 89, 148, true, 0},
    {"LayPasywaA", "A.  FUNDUSZ WŁASNY", 90, 101, false, 91},
    {"LayPasywaB", "B. ZOBOWIĄZANIA I REZERWY NA ZOBOWIĄZANIA", 102, 148, false, 0},
    {"LayPasywaB_I", "I. Rezerwy na zobowiązania", 103, 110, false, 104},
    {"LayPasywaB_II", "II. Zobowiązania długoterminowe", 111, 119, false, 112},
    {"LayPasywaB_III", "III. Zobowiązania krótkoterminowe", 120, 143, false, 123},
    {"LayPasywaB_IV", "IV. Rozliczenia międzyokresowe", 144, 148, false, 145},
};
// Only one level lies below the two totals here. Rows 22 and 23, Aktywa_C and Aktywa_D, fall into
// LayAktywaObrot, while annex 1 gives each of these two its own group.
const SectionGroup kAnnex5Groups[] = {
    {"LayAktywaRaz", "AKTYWA RAZEM (A+B+C+D)", 1, 23, true, 0},
    {"LayAktywaTrw", "A.  AKTYWA TRWAŁE", 2, 11, true, 3},
    {"LayAktywaObrot", "B. AKTYWA OBROTOWE", 12, 23, false, 13},
    {"LayPasywaRaz", "PASYWA RAZEM (A+B)", 24, 46, true, 0},
    {"LayPasywaA", "A.  PASYWA", 25, 34, false, 26},
    {"LayPasywaB", "B.  PASYWA", 35, 46, false, 36},
};

// Everything known of one annex, built once.
struct AnnexTable {
    // Owns the objects that the two indexes point to. It must not grow once they are filled.
    // Moving the table is fine, because a moved vector hands over its storage and the elements
    // keep their addresses; a copied table would still point into the one it was copied from.
    std::vector<BalancePosition> positions;
    // Slot 0 stays null, so a row number can be used as the index without subtracting 1.
    std::vector<const BalancePosition*> byRow;  // index = row
    // The transparent comparison std::less<> allows a lookup by string_view without building a
    // std::string.
    std::map<std::string, const BalancePosition*, std::less<>> byField;
    // The names of the sums in computing order; each must also be a field in `positions`.
    std::vector<std::string> order;
    // Empty for annexes 4 and 6, whose positions therefore have an empty section.
    std::vector<SectionGroup> groups;
    // Filled for annex 5 only, after Build has returned.
    std::vector<ParentCheck> checks;
};

// The array sizes are deduced, so rows can be added to a list without touching a count. Positions
// are made in one pass in list order, because side and section depend on what came before; the
// indexes follow in a second pass, once the addresses are final.
template <std::size_t N, std::size_t M>
AnnexTable Build(const RawPosition (&raw)[N], const char* const (&order)[M], std::vector<SectionGroup> groups) {
    AnnexTable t;
    t.groups = std::move(groups);
    t.order.assign(std::begin(order), std::end(order));
    // Carried from one position to the next: everything up to the liabilities total counts as
    // assets, everything from that total on as liabilities. The lists must therefore keep the two
    // sides in this order.
    BalanceSide side = BalanceSide::Assets;
    // Lives outside the loop so that a position without a row can take over the group of the row
    // before it.
    std::string section;
    for (const RawPosition& r : raw) {
        BalancePosition p;
        p.field = r.field;
        p.row = r.row;
        p.caption = r.caption;
        p.kind = r.kind;
        // Reading by words drops the blanks, and an empty text leaves `sumOf` empty.
        std::istringstream sums(r.sumOf);
        for (std::string f; sums >> f;) p.sumOf.push_back(f);
        // The liabilities begin with their total, "PASYWA RAZEM (A+B)".
        if (p.caption.rfind("PASYWA RAZEM", 0) == 0) side = BalanceSide::Liabilities;
        // Set after the caption test, so that the liabilities total itself already belongs to the
        // liabilities.
        p.side = side;
        // Only numbered rows look for a group. The clearing inside makes sure that a row outside
        // all ranges gets an empty section and not the previous row's.
        if (p.row > 0) {
            // The innermost group: the narrowest range that holds the row.
            section.clear();
            // Wider than any range in the lists, so the first group that holds the row is
            // accepted.
            int width = 1 << 30;
            for (const auto& g : t.groups) {
                // Both ends of a range belong to it. Row 47 lies in 1 to 88 (width 87), 44 to 86
                // (width 42) and 45 to 50 (width 5), so it ends up in LayAktywaObrot_I; row 44
                // lies only in the first two and gets LayAktywaObrot. With equal widths the
                // earlier group would stay.
                if (p.row >= g.firstRow && p.row <= g.lastRow && g.lastRow - g.firstRow < width) {
                    width = g.lastRow - g.firstRow;
                    section = g.name;
                }
            }
        }
        // CALABI, for example, follows row 45 in the list and so gets LayAktywaObrot_I. Moving a
        // check entry away from its parent would move it to another group.
        p.section = section;  // a check subtotal stays in its parent's group
        t.positions.push_back(std::move(p));
    }
    // The highest row decides the size of the index, so the list may contain entries with row 0 in
    // between.
    int rows = 0;
    for (const auto& p : t.positions) rows = std::max(rows, p.row);
    // One slot more than the highest row: annex 4 with 17 rows gets 18 slots, 0 to 17. A number
    // missing from the list would leave its slot null, which the lookups pass on as "not found".
    t.byRow.assign(static_cast<std::size_t>(rows) + 1, nullptr);
    // Addresses are taken only now. Taken in the first loop, they would dangle as soon as
    // push_back moved the vector to larger storage.
    for (const auto& p : t.positions) {
        // Without the test, check entries would all land in slot 0.
        if (p.row > 0) t.byRow[static_cast<std::size_t>(p.row)] = &p;
        // Check positions are included here, since ComputeSubtotals finds them by name.
        t.byField.emplace(p.field, &p);
    }
    return t;
}

// The four statics stand ahead of the switch, so the first call builds all tables whichever annex
// it asks for. Later calls only choose a reference, and nothing changes the tables afterwards.
const AnnexTable& Table(Annex annex) {
    static const AnnexTable k1 = Build(kAnnex1, kAnnex1Order, {std::begin(kAnnex1Groups), std::end(kAnnex1Groups)});
    // No groups are given, as in annex 6 below.
    static const AnnexTable k4 = Build(kAnnex4, kOtherOrder, {});
    // Built in a lambda so that the checks can be added before the table becomes const.
    static const AnnexTable k5 = [] {
        AnnexTable t = Build(kAnnex5, kOtherOrder, {std::begin(kAnnex5Groups), std::end(kAnnex5Groups)});
        // Each entry names two items and the stored amount they are part of. Fixed assets and
        // those under construction are checked against Aktywa_A_II, the two investment items
        // against Aktywa_A_IV.
        t.checks = {{"Aktywa_A_II_1", "Aktywa_A_II_2", "Aktywa_A_II"}, {"Aktywa_A_IV_1", "Aktywa_A_IV_2", "Aktywa_A_IV"}};
        return t;
    }();
    static const AnnexTable k6 = Build(kAnnex6, kOtherOrder, {});
    switch (annex) {
        case Annex::Other: return k1;
        case Annex::Micro: return k4;
        case Annex::Small: return k5;
        // Leads to k6 below, which is also what a value outside the enumerators would get.
        case Annex::NonProfit: break;
    }
    return k6;
}

}  // namespace

// In list order, with the check subtotals standing between the numbered rows. Code that wants
// printed rows only has to skip the entries with row 0.
const std::vector<BalancePosition>& Positions(Annex annex) { return Table(annex).positions; }

// Finds stored, calculated and check positions alike, by exact name; null for a name the annex
// does not have. The same field name can mean different rows: ABI is row 9 in annex 6 and does not
// exist in annex 4.
const BalancePosition* FindPosition(Annex annex, std::string_view field) {
    const auto& m = Table(annex).byField;
    auto it = m.find(field);
    return it == m.end() ? nullptr : it->second;
}

const BalancePosition* PositionOfRow(Annex annex, int row) {
    const auto& v = Table(annex).byRow;
    // The test for 0 and below comes first, because a negative number cast to size_t would become
    // a huge one. In annex 4 row 17 is the last valid one; 18 equals the size and gives null.
    if (row <= 0 || static_cast<std::size_t>(row) >= v.size()) return nullptr;
    return v[static_cast<std::size_t>(row)];
}

// For callers that may only touch amounts with a value of their own. In annex 1 row 1 is the sum
// CALA and gives null, while row 3 gives Aktywa_A_I.
const BalancePosition* StoredPositionOfRow(Annex annex, int row) {
    const BalancePosition* p = PositionOfRow(annex, row);
    // The pointer is tested first, since a row outside the list has no position to ask.
    return p && p->Stored() ? p : nullptr;
}

// Builds a new vector on each call, in list order and without the calculated and check sums, so a
// caller that needs it repeatedly should keep the result.
std::vector<std::string> StoredFields(Annex annex) {
    std::vector<std::string> out;
    for (const auto& p : Positions(annex))
        if (p.Stored()) out.push_back(p.field);
    return out;
}

// Contains the sums only, in the order in which they can be computed one after another; this is
// not the order of the printed rows.
const std::vector<std::string>& CalculationOrder(Annex annex) { return Table(annex).order; }

// Empty for annexes 4 and 6, so callers have to cope with a form without groups.
const std::vector<SectionGroup>& SectionGroups(Annex annex) { return Table(annex).groups; }

// In the present lists only annex 5 has names over its limit; annex 1 stays within 20 characters
// and annexes 4 and 6 within 10. The symbols must stay distinct within an annex, because they
// serve as keys.
std::string FormulaSymbol(Annex annex, const BalancePosition& position) {
    // Annex 1 keys its formula rows by a 20-character symbol, the others by 10:
    // a longer field name is shortened to its side letter and parts.
    const std::size_t width = annex == Annex::Other ? 20 : 10;
    // A name that just fits is kept with its underscores: in annex 5 "Aktywa_A_I" has 10
    // characters and stays as it is, while "Aktywa_A_II" with 11 becomes "AAII".
    if (position.field.size() <= width) return position.field;
    // Works on a copy, where the loop below replaces a leading "Aktywa_" or "Pasywa_", both 7
    // characters long, by its first letter. "Aktywa_A_II_1" becomes "AA_II_1" at this stage.
    std::string s = position.field;
    for (const char* side : {"Aktywa_", "Pasywa_"})
        if (s.rfind(side, 0) == 0) s = std::string(1, side[0]) + s.substr(7);
    // Collects the name without its underscores, so "AA_II_1" ends as "AAII1" and
    // "Pasywa_B_III_B_1" as "PBIIIB1".
    std::string out;
    for (char c : s)
        if (c != '_') out += c;
    // A last limit on the length. The longest shortened names of annex 5 have 7 characters, so
    // nothing is cut at present; a longer new name could lose its end here and coincide with
    // another symbol.
    return out.substr(0, width);
}

// A field without an entry counts as 0, so sums can be formed over a map that is only partly
// filled. The lookup adds nothing to the map, but it also means that a misspelt name goes
// unnoticed.
double Amount(const BalanceAmounts& amounts, std::string_view field) {
    auto it = amounts.find(field);
    return it == amounts.end() ? 0.0 : it->second;
}

// Gives every position of the annex an entry, the calculated and check sums included, so that a
// caller can go through the map and find each field.
BalanceAmounts ZeroAmounts(Annex annex) {
    BalanceAmounts a;
    for (const auto& p : Positions(annex)) a[p.field] = 0.0;
    return a;
}

// Overwrites the sums in `amounts` and leaves the stored amounts alone, so it can be repeated
// after any change. In annex 4, AA 100, AB 50, AC 10 and AD 0 give CALCAA 100, CALCAB 50 and CALCA
// 160; an AB1 of 30 plays no part.
void ComputeSubtotals(Annex annex, BalanceAmounts& amounts) {
    for (const std::string& field : CalculationOrder(annex)) {
        // Used below without a null test: a name in the calculation order that is missing from the
        // position list would crash here, so both have to be changed together.
        const BalancePosition* p = FindPosition(annex, field);
        qz::core::ExactSum sum;
        // An addend that is itself a sum was written by an earlier turn of the outer loop. In
        // annex 1, CALAA takes the stored Aktywa_A_I: with 40 there and details adding up to 35,
        // CALAAI becomes 35 while CALAA counts the 40.
        for (const std::string& f : p->sumOf) sum += Amount(amounts, f);
        // Creates the entry if the map does not have it yet; only here does the ExactSum become a
        // double.
        amounts[field] = sum;
    }
}

// Empty for all annexes but 5, where CheckParentOnLeaving therefore is the only one with something
// to compare.
const std::vector<ParentCheck>& ParentChecks(Annex annex) { return Table(annex).checks; }

// Proposes a new amount for the parent and leaves the record as it is; applying the proposal, and
// computing the subtotals again afterwards, is up to the caller. Leaving any field other than one
// of the two items, the parent included, gives no proposal.
std::optional<ParentRaise> CheckParentOnLeaving(Annex annex, const BalanceAmounts& record, std::string_view leftField) {
    for (const ParentCheck& c : ParentChecks(annex)) {
        if (leftField != c.item1 && leftField != c.item2) continue;
        // Both items are read from the record, so the value of the field just left has to be in
        // there before the call.
        const double sum = Amount(record, c.item1) + Amount(record, c.item2);
        // Sizes are compared without their signs. Items of 30 and 50 under a parent of 60 propose
        // 80; under 80 or 100 nothing happens. Items adding up to -80 under -60 propose -80, with
        // the sign kept. The parent is never proposed smaller in size, as it may hold more than
        // its two items.
        if (std::fabs(sum) > std::fabs(Amount(record, c.parent))) return ParentRaise{c.parent, sum};
        // The search can end here because no field is an item of two checks.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qz::statements
