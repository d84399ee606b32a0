/*
 * Computes what happens to a purchase or sales register when the user enters or leaves a net or
 * VAT box of a rate column. EnterNetField notes the net before editing and may return a notice.
 * LeaveNetField compares against that net, splits the entered amount between the column, the
 * exempt net and the zero-rate net, and returns a new register with the box to show. LeaveVatField
 * checks the VAT against the net and picks the next focus. The functions keep no state: the caller
 * passes the form state in and carries the returned values over to the next call.
 */
#include "documents/VatColumns.h"

#include <cmath>

#include "core/SharedProcedures.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::core::FormatAmountGrouped;
using qz::ui::MessageKind;

namespace {

// Rounds to two decimals, that is to whole grosze.
double Round(double x) { return qz::core::RoundAmount(-2, x); }
// An amount, rate or ratio of the boxes, right-aligned in `w` characters in the
// form of every amount on screen ("   80,00").
std::string Fx(double x, int w, int d) { return qz::os::FormatAmount(x, d, w); }
std::string Grp(double x) { return FormatAmountGrouped(x); }
// Compares the unrounded size and ignores the sign, so corrections with negative amounts count
// too.
bool Above(double x, double tolerance) { return std::fabs(x) > tolerance; }

// A money difference above a tolerance given in grosze: the difference is compared
// on its rounded value, so that one grosz is exactly 0.01 and never a hair above it.
bool DiffersBy(double a, double b, double tolerance) { return std::fabs(Round(a - b)) > tolerance + 1e-9; }

// The message texts break lines with a bare carriage return; Gap leaves one blank line between
// paragraphs.
const char* const Nl = "\r";
const char* const Gap = "\r\r";

// --- Notices of the basic-rate net field -------------------------------------------------

enum class Notice { None, E1, E2, E3, E4, E5, E6, E7, E8 };

Notice EntryNotice(const VatSettings& s) {
    // A ratio of 100 or more means no reduction by the ratio, and choice 2 means that the car
    // costs count in full.
    const bool full = s.ratio >= 100, all = s.carCostChoice >= 2;
    switch (s.group) {
        case 22:
            // Example for 2020, a payer with ratio 90 and choice 0: neither full nor all, so the
            // notice is E1. With ratio 100 it becomes E3.
            if (s.year > 2018) {
                if (s.payer) return full ? (all ? Notice::E4 : Notice::E3) : (all ? Notice::E2 : Notice::E1);
                // A non-payer gets a notice only at the full ratio; ChooseCarBox has its own
                // answer to a non-payer using purchase code "1".
                if (!full) return Notice::None;
                return all ? Notice::E4 : Notice::E5;
            }
            if (!s.payer) return Notice::None;
            return full ? Notice::E4 : Notice::E2;
        case 26: return s.ratio < 100 ? Notice::E6 : Notice::E7;
        case 23:
        case 27: return Notice::E8;
        default: return Notice::None;
    }
}

// Builds the notice from shared paragraphs. share is empty outside group 22, which does no harm
// because E6, E7 and E8 use none of the paragraphs that print it.
std::string EntryNoticeText(Notice n, const VatSettings& s, const std::string& share) {
    const bool e5 = n == Notice::E5;
    const std::string q = Fx(s.ratio, 8, 2);
    const std::string u1 = "Uwaga. Zmiana obliczenia VAT.";
    std::string u2 = "Gr. " + std::to_string(s.group);
    if (s.group == 22) u2 += e5 ? " -Wydatki na paliwo i inne-sam.osob." : " - 50% VAT Wydatki na paliwo i inne-sam.osob.";
    else if (s.group == 26) u2 += " - 50% VAT ZAKUP ŚRODKÓW TRW.-zakup sam.osob.";
    else u2 += " - ZAKUPY-związane ze sprzedażą Opod.i Zwolnioną.";
    const std::string u3 = e5 ? "Program wyliczy " + share + " wprowadzonej kwoty Netto. "
                              : "Program wyliczy 50% wprowadzonej kwoty Netto. ";
    const std::string u4 = std::string("Dla typu zakupów związanych ze sprzedażą Opod.i Zwolnioną") + Nl +
                           "program dodatkowo wyliczy zmniejszenie kwoty Netto " + Nl +
                           "uwzględniając współczynnik zmniejszający " + q + " %";
    const std::string u4r = std::string("Program wyliczy zmniejszenie kwoty Netto ") + Nl +
                            "uwzględniając współczynnik zmniejszający " + q + " %";
    const std::string u5 = "Wprowadź 100% kwoty netto z faktury.";
    const std::string u6 = "W uzupełnieniu kosztów";
    const std::string u7s = "Netto ZW skorygowane o różnice Netto + VAT";
    const std::string u7z = "Netto ZW zwiększone o różnice Netto + VAT";
    const std::string u7k = "Netto NKUP=0% skorygowane o różnice Netto + VAT";
    const std::string u8 = "wyliczoną do wysokości " + share + " wartości faktury wg wzoru " + Nl + share +
                           (e5 ? " (Brutto)" : " (Netto + nieodliczony VAT)");
    const bool compact = n == Notice::E6 || n == Notice::E7 || n == Notice::E8;
    const std::string u9 = std::string("Zmiana kwoty netto powoduje wyzerowanie wszystkich") + Nl +
                           (compact ? "składników VAT,aby ponownie wyliczyć prawidłowe dane."
                                    : "składników VAT, aby ponownie wyliczyć prawidłowe dane.");
    const std::string head = u1 + Gap + u2 + Gap;
    // E1, E2 and E6 carry the long paragraph about the reducing ratio and E8 its short form. E3,
    // E4, E5 and E7 leave it out, since they are chosen at a ratio of 100 or more.
    switch (n) {
        case Notice::E1: return head + u3 + Gap + u4 + Gap + u5 + Gap + u6 + Nl + u7s + Nl + u8 + Gap + u9;
        case Notice::E2: return head + u3 + Gap + u4 + Gap + u5 + Gap + u6 + Nl + u7z + Gap + u9;
        case Notice::E3: return head + u5 + Nl + u3 + Gap + u6 + Nl + u7s + Nl + u8 + Gap + u9;
        case Notice::E4: return head + u5 + Nl + u3 + Gap + u6 + Nl + u7z + Gap + u9;
        case Notice::E5: return head + u5 + Nl + u3 + Gap + u6 + Nl + u7k + Nl + u8 + Gap + u9;
        case Notice::E6: return head + u3 + Gap + u4 + Gap + u5 + Gap + u6 + Nl + u7s + Gap + u9;
        case Notice::E7: return head + u5 + Nl + u3 + Gap + u6 + Nl + u7s + Gap + u9;
        case Notice::E8: return head + u5 + Gap + u4r + Gap + u6 + Nl + u7s + Gap + u9;
        case Notice::None: break;
    }
    return {};
}

// --- Boxes of the net fields ---------------------------------------------------------------

// The question before a computed column is cleared (box K).
Message ClearQuestion(const VatSettings& s, RateColumn c, double n, double p, bool grouped) {
    // Groups 22 and 26 ask with grouped amounts, groups 23 and 27 with padded ones, each matching
    // the box shown after their computation.
    auto amount = [grouped](double x) { return grouped ? Grp(x) : Fx(x, 12, 2); };
    const std::string q = Fx(s.ratio, 8, 2);
    Message m;
    m.kind = MessageKind::InformationYesNo;
    m.caption = "Zmiana zapisów VAT " + Fx(s.Rate(c), 6, 0) + " %  dla " + q + " % Netto";
    m.text = std::string("Zmiana istniejącej kwoty Netto : ") + Gap + amount(n) + "  - Kwota Netto ( wprowadzona ) " +
             Nl + amount(p) + "  - Kwota Netto ( poprzednia ) " + Gap + "Program wyzeruje wszystkie zapisy aby " +
             Nl + "ponownie wyliczyć różnice NETTO i VAT " + Nl + "dodawane do pozycji VAT ZW " + Nl +
             "wynikające ze współczynnika proporcji = " + q + " %" + Gap +
             "Wprowadź ponownie kwoty NETTO dla odpowiednich stawek VAT. ";
    return m;
}

// The figures of one computation, for the boxes.
struct Figures {
    // LeaveNetField fills these: n is the net entered, p the net before, vf the VAT on all of n, r
    // the net left in the column, f the VAT on r, v0 the VAT before, g is n plus vf and s the car
    // cost share. Groups other than 22 and 26 leave g and s at 0, and their boxes don't read them.
    double n = 0, p = 0, vf = 0, r = 0, f = 0, v0 = 0, g = 0, s = 0;
    // The net and the VAT that leave the column. With n 1000, a rate of 23 and r 800, vf is 230
    // and f 184, so dN is 200 and dV is 46.
    double dN() const { return Round(n - r); }
    double dV() const { return Round(vf - f); }
};

const std::string B1 = "Zmiana kwoty Netto : ";
const std::string B8 = "Program dokona ponownego wyliczenia VAT";
const std::string B8a = "Wyliczenie VAT do rozliczenia";
const std::string B11 = "Program zapisał zmianę VAT wynikającą z wyliczenia.";
const std::string B12 = "W uzupełnieniu kosztów";
const std::string B18 = "Sprawdź czy kwota Brutto jest zgodna z fakturą.";

// Explains the split made for groups 23 and 27. For 1000 net at 23 % and a ratio of 80 it lists
// 1000, 230, 800, 200, 184, 46 and at last 246, the amount moved to the exempt net.
Message BoxA(const VatSettings& s, RateColumn c, const Figures& x) {
    auto a = [](double v) { return Fx(v, 12, 2); };
    const std::string q = Fx(s.ratio, 8, 2);
    const std::string zw = c == RateColumn::C22 ? "skorygowane" : "zwiększone";
    Message m;
    m.kind = MessageKind::InformationOk;
    m.caption = "Zmiana VAT " + Fx(s.Rate(c), 6, 0) + " %  dla " + q + " % Netto";
    m.text = B1 + Gap + a(x.n) + "  - Kwota Netto ( wprowadzona ) " + Nl + Fx(x.vf, 13, 2) +
             "  - Kwota VAT ( wyliczona wstępnie ) " + Gap + "Program obliczył " + q + " % wprowadzonej kwoty Netto" +
             Nl + a(x.r) + "  - Kwota Netto ( do wyliczeń ) " + Nl + a(x.dN()) + "  - Różnica kwoty Netto do ZW " +
             Gap + B8 + Nl + a(x.f) + "  - Kwota VAT ( z wyliczenia) " + Nl + a(x.dV()) +
             "  - Różnica kwoty VAT do ZW " + Gap + B11 + Nl + B12 + Nl + "Netto ZW " + zw +
             " o różnice Netto + VAT" + Gap + a(Round(x.dN() + x.dV())) +
             "  - Różnice kwot Netto + VAT przeniesione do ZW " + Gap + B18;
    return m;
}

// Used where the whole net stays in the column and only the VAT is recomputed, so it shows old and
// new values without a split.
Message BoxC(const VatSettings& s, RateColumn c, const Figures& x) {
    auto a = [](double v) { return Fx(v, 12, 2); };
    Message m;
    m.kind = MessageKind::InformationOk;
    m.caption = "Zmiana VAT " + Fx(s.Rate(c), 6, 0) + " %";
    m.text = B1 + Gap + a(x.n) + "  - Kwota Netto ( wprowadzona ) " + Nl + a(x.p) + "  - Kwota Netto ( poprzednia ) " +
             Gap + B8 + Gap + a(x.vf) + "  - Kwota VAT ( z wyliczenia) " + Nl + a(x.v0) +
             "  - Kwota VAT ( poprzednia ) " + Gap + B11 + Gap + B18;
    return m;
}

enum class CarBox { None, M1, M2, M3, M4, M5, M6, M7, M8, M9 };

// Chooses the explanation for groups 22 and 26 by the same conditions that select the formulas in
// LeaveNetField, so a change to one usually needs a look at the other. For 2020, group 22, code
// "1", a payer and choice 1 it gives M1. Group 26 after 2018 doesn't look at the payer setting.
CarBox ChooseCarBox(const VatSettings& s) {
    const bool code1 = s.purchaseCode == "1", all = s.carCostChoice >= 2;
    if (s.year > 2018) {
        if (s.group == 22) {
            if (code1) return s.payer ? (all ? CarBox::M2 : CarBox::M1) : CarBox::M3;
            if (s.payer) return all ? CarBox::M5 : CarBox::M4;
            return all ? CarBox::M5 : CarBox::M6;
        }
        return code1 ? CarBox::M7 : CarBox::M5;
    }
    // For earlier years a non-payer gets no box; the computed values are still returned.
    if (!s.payer) return CarBox::None;
    return code1 ? CarBox::M8 : CarBox::M9;
}

Message CarBoxMessage(CarBox b, const VatSettings& s, RateColumn c, const Figures& x, double netto00) {
    const std::string rate = Fx(s.Rate(c), 6, 0), q = Fx(s.ratio, 8, 2), share = CarCostShareText(s.carCostChoice);
    Message m;
    m.kind = MessageKind::InformationOk;
    // This box carries no amounts: it tells the user to check the company settings, so it returns
    // before the figures are put into words.
    if (b == CarBox::M3) {
        m.caption = "UWAGA BŁĄD";
        m.text = std::string("Sprawdź ustawienia w zakładce <Firma> ") + Gap +
                 "- Zmień ustawienia na TAK-płatnik podatku VAT" + Nl + "- Zmień błędny współczynnik " + q + " %" +
                 Nl + "- Wprowadź 100%" + Gap + "- Na koniec wróć do ustawień jako NIEvatowiec.";
        return m;
    }
    const std::string b2 = Grp(x.n) + "  - Kwota Netto ( wprowadzona ) ";
    const std::string b4 = Grp(x.vf) + "  - Kwota VAT ( wyliczona wstępnie ) ";
    const std::string b5a = "Program obliczył " + q + " % * 50% wprowadzonej kwoty Netto";
    const std::string b5b = "Program obliczył 50% wprowadzonej kwoty netto";
    const std::string b5c = "Program obliczył " + share + " wprowadzonej kwoty netto";
    const std::string b6 = Grp(x.r) + "  - Kwota Netto ( do wyliczeń ) ";
    const std::string b6a = Grp(x.r) + "  - Kwota 50% Netto ( do wyliczeń ) ";
    const std::string b7 = Grp(x.dN()) + "  - Różnica kwoty Netto do ZW ";
    const std::string b9 = Grp(x.f) + "  - Kwota VAT ( z wyliczenia) ";
    const std::string b10 = Grp(x.dV()) + "  - Różnica kwoty VAT do ZW ";
    const std::string b10a = Grp(x.dV()) + "  - Kwota VAT ( nieodliczona ) ";
    const std::string b13b = "Netto ZW skorygowane o różnice Netto i VAT do wysokości :";
    const std::string b13c = "Netto NKUP skorygowane o różnice Netto i VAT do wysokości :";
    const std::string b14a = Grp(Round(x.dN() + x.dV())) + "  - Różnice kwot Netto i VAT przeniesione do ZW ";
    // The target cost of the column. With n 1000, dV 138 and a share of 0.2 it is 1138 * 0.2 =
    // 227.60.
    const std::string b15 = share + " (Netto + nieodliczony VAT) = " + Grp(Round((x.n + x.dV()) * x.s));
    const std::string b15a = share + " (Brutto) = " + Grp(Round(x.s * x.g));
    // The same formula as wz in LeaveNetField, so the box states the amount that was added to the
    // exempt net. With r 400 the example above gives -172.40. Change both together.
    const std::string b16 = Grp(Round((x.n + x.dV()) * x.s - x.r)) + "  - Różnice kwot Netto i VAT przeniesione do ZW ";
    // netto00 is the register's total after the computation, so it can include parts moved there
    // from other columns.
    const std::string b17 = Grp(Round(netto00)) + "  - NKUP (Koszty niestanowiące) przeniesione do 0%";
    // The part of this column's gross that is not a cost: for a gross of 1230 and a share of 0.2
    // it is 1230 - 246 = 984.
    const std::string b17a = Grp(Round(x.g - x.s * x.g)) + "  - NKUP (Koszty niestanowiące) przeniesione do 0%";
    // Which boxes say the exempt column grew rather than was corrected, by column.
    bool grown = false;
    // Affects only the wording of b13a, which the boxes M2, M5, M7, M8 and M9 print. M5 is not
    // listed and says "skorygowane" in every column.
    if (b == CarBox::M2 || b == CarBox::M7) grown = c == RateColumn::C22 || c == RateColumn::C07;
    if (b == CarBox::M8) grown = c == RateColumn::C07 || c == RateColumn::C05;
    if (b == CarBox::M9) grown = c == RateColumn::C07 || c == RateColumn::C03;
    const std::string b13a = std::string("Netto ZW ") + (grown ? "zwiększone" : "skorygowane") + " o różnice Netto i VAT";
    const std::string head = B1 + Gap + b2 + Nl + b4 + Gap;
    switch (b) {
        case CarBox::M1:
            m.caption = "Zmiana VAT " + rate + " %  dla " + " 50% Netto*współcz." +
                        Fx(s.ratio, c == RateColumn::C22 ? 6 : 8, 2) + " %  do " + share + " rozl.kosztów";
            m.text = head + b5a + Nl + b6 + (c == RateColumn::C22 ? Gap : Nl) + B8a + Nl + b9 + Nl + b10a + Gap + B11 +
                     Gap + B12 + Nl + b13b + Nl + b15 + Gap + b16 + Gap + b17;
            break;
        case CarBox::M2:
        case CarBox::M7:
        case CarBox::M8:
            // The rate is padded to six characters, so it stands apart from the words even in the
            // captions without the extra blank.
            m.caption = std::string(b == CarBox::M8 || c == RateColumn::C07 ? "Zmiana VAT" : "Zmiana VAT ") + rate +
                        " %  dla " + " 50% Netto * współczynnik" + q + " %";
            m.text = head + b5a + Nl + b6 + Nl + b7 + Gap + B8a + Nl + b9 + Nl + b10 + Gap + B11 + Nl + B12 + Nl +
                     b13a + Gap + b14a + Gap + B18;
            break;
        case CarBox::M4:
            m.caption = "Zmiana VAT " + rate + " %  dla " + " 50% Netto do " + share + " rozl.kosztów";
            m.text = head + b5b + Nl + b6 + Gap + B8a + Nl + b9 + Nl + b10a + Gap + B11 + Gap + B12 + Nl + b13b + Nl +
                     b15 + Gap + b16 + Gap + b17;
            break;
        case CarBox::M5:
        case CarBox::M9:
            m.caption = "Zmiana VAT " + rate + " %  dla 50% Netto";
            m.text = head + b5b + Nl + b6a + Nl + b7 + Gap + B8a + Nl + b9 + Nl + b10 + Gap + B11 + Nl + B12 + Nl +
                     b13a + Gap + b14a + Gap + B18;
            break;
        case CarBox::M6:
            m.caption = "Zmiana VAT " + rate + " %  dla " + "Netto do " + share + " rozl.kosztów";
            m.text = head + b5c + Nl + b6 + Gap + B8a + Nl + b9 + Gap + B11 + Gap + B12 + Nl + b13c + Nl + b15a + Gap +
                     b17a + Gap + B18;
            break;
        // M3 has returned above, and the caller skips None; the cases only complete the switch.
        case CarBox::M3:
        case CarBox::None: break;
    }
    return m;
}

// Net plus VAT, and the kept gross, of the columns left of `c`.
void LeftSums(const VatRegister& r, const std::array<double, 4>& gross, RateColumn c, double& l, double& gl) {
    l = gl = 0;
    // Stops before column c, so for the first column both sums stay 0.
    for (int i = 0; i < Index(c); ++i) {
        l += r.net[i] + r.vat[i];
        gl += gross[i];
    }
}

}  // namespace

// --- Register --------------------------------------------------------------------------------

double VatRegister::Gross() const {
    // The zero-rate and exempt nets bear no VAT and are added as they are. The sum is not rounded
    // here.
    double sum = netto00 + nettoZw;
    for (int i = 0; i < 4; ++i) sum += net[i] + vat[i];
    return sum;
}

const char* NetField(RateColumn c) {
    // The names stand in the order of Index: 22, 07, 05, 03. VatField and RateField depend on the
    // same order.
    static const char* const names[] = {"D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03"};
    return names[Index(c)];
}
const char* VatField(RateColumn c) {
    static const char* const names[] = {"D1VAT22", "D1VAT07", "D1VAT05", "D1VAT03"};
    return names[Index(c)];
}
const char* RateField(RateColumn c) {
    static const char* const names[] = {"STVAT22", "STVAT07", "STVAT05", "STVAT03"};
    return names[Index(c)];
}

// Gives the share as a factor, and nothing for an unknown choice. CarCostShareText must list the
// same choices, because the boxes print its text beside amounts computed with this factor.
std::optional<double> CarCostShareOf(int choice) {
    switch (choice) {
        case 0: return 0.2;
        case 1: return 0.75;
        case 2: return 1.0;
        default: return std::nullopt;
    }
}

std::string CarCostShareText(int choice) {
    switch (choice) {
        case 0: return "20%";
        case 1: return "75%";
        case 2: return "100%";
        default: return {};
    }
}

VatFormState VatStateOnOpening(int group, int year) {
    VatFormState st;
    // Group 22 starts with the share of choice 0 until the user picks another. Before 2019 the
    // factor 1.0 leaves the costs whole.
    if (group == 22) st.carCostShare = year > 2018 ? *CarCostShareOf(0) : 1.0;
    return st;
}

// --- Entering a net field ----------------------------------------------------------------------

NetEntry EnterNetField(const VatSettings& s, const VatRegister& r, RateColumn c) {
    NetEntry out;
    // Recorded for every column, also when no notice follows: LeaveNetField needs it as
    // st.netBeforeEdit to tell a change from merely passing through.
    out.netBeforeEdit = r.Net(c);
    // The notice belongs to the first column and to a fresh entry. Once that column holds VAT of
    // half a grosz or more, the user is not told again.
    if (c != RateColumn::C22 || std::fabs(r.Vat(RateColumn::C22)) >= 0.005) return out;
    std::string share;
    if (s.group == 22) {
        if (s.year > 2018) {
            // An unknown choice leaves carCostShare without a value and the share text empty.
            out.carCostShare = CarCostShareOf(s.carCostChoice);
            share = CarCostShareText(s.carCostChoice);
        } else {
            out.carCostShare = 1.0;
            share = "100%";
        }
    }
    if (s.group != 22 && s.group != 23 && s.group != 26 && s.group != 27) return out;
    const Notice n = EntryNotice(s);
    if (n != Notice::None) out.notice = Message{MessageKind::InformationOk, InformationCaption, EntryNoticeText(n, s, share)};
    return out;
}

// --- Leaving a net field -------------------------------------------------------------------------

NetExit LeaveNetField(const VatSettings& s, const VatFormState& st, const VatRegister& r, RateColumn c,
                      const Ask& ask) {
    NetExit out;
    // All changes go into this copy through w, while r keeps the values from before the
    // computation. The steps below read old values from r and must not mix the two.
    out.reg = r;
    out.columnGross = st.columnGross;
    VatRegister& w = out.reg;
    const int g = s.group;
    const double rate = s.Rate(c), n = r.Net(c), p = st.netBeforeEdit, q = s.ratio, sh = st.carCostShare;
    // p is the net noted on entering. Differences up to a tenth of a grosz are taken as noise of
    // the floating-point values.
    const bool netChanged = Above(p - n, 0.001);

    auto askClear = [&](bool grouped) {
        out.question = ClearQuestion(s, c, n, p, grouped);
        // Without a callback the answer counts as no, so nothing is cleared unasked.
        const bool yes = ask ? ask(*out.question) : false;
        out.answer = yes;
        out.changed = true;
        // Yes clears the whole register, as the amounts moved to the exempt net can't be told
        // apart by column. No puts the previous net back into the box.
        if (yes) w.Clear();
        else w.Net(c) = p;
        return yes;
    };

    if (g == 23 || g == 27) {
        // The first column is also computed when its net is unchanged but has no VAT yet.
        const bool act = netChanged || (c == RateColumn::C22 && !Above(r.Vat(c), 0.001));
        if (!act) return out;
        // A net that was there before has already been reduced, and its differences sit in the
        // exempt net. Computing again on top would count them twice, so the user has to clear and
        // start over.
        if (Above(p, 0.001)) {
            askClear(false);
            out.focus = NetFocus::NetField;
            return out;
        }
        Figures x;
        x.n = n;
        x.p = p;
        x.v0 = r.Vat(c);
        x.vf = ComputeVatAmount(n, rate);
        x.r = Round(n * q / 100);
        x.f = ComputeVatAmount(x.r, rate);
        w.Net(c) = x.r;
        w.Vat(c) = x.f;
        // What leaves the column goes to the exempt net, which keeps the gross whole. For 1000 at
        // 23 % and a ratio of 80: 800 + 184 + 246 = 1230, equal to 1000 + 230.
        w.nettoZw += Round((n - x.r) + x.vf - x.f);
        out.changed = true;
        // The box appears only when the VAT really moved. Leaving the focus on the net field lets
        // the user check the result.
        if (DiffersBy(x.v0, x.f, 0.001)) {
            out.box = BoxA(s, c, x);
            out.focus = NetFocus::NetField;
        }
        return out;
    }

    if (g == 22 || g == 26) {
        // Once an amount is entered, the share list is locked, so that the later columns are
        // computed with the same share.
        if (g == 22 && Above(n, 0.001)) out.lockShareList = true;
        if (!netChanged) return out;
        if (Above(p, 0.001)) {
            if (askClear(true)) {
                if (g == 22) {
                    out.showShareList = true;
                    // After clearing, the share may be chosen anew; the frame is drawn only when
                    // the first column was being edited.
                    out.shareListFrame = c == RateColumn::C22;
                    out.focus = NetFocus::ShareList;
                } else {
                    out.focus = NetFocus::NetField;
                }
            } else {
                out.hideShareList = true;
                out.focus = NetFocus::NetField;
            }
            return out;
        }
        const bool from2019 = s.year > 2018, code1 = s.purchaseCode == "1";
        Figures x;
        x.n = n;
        x.p = p;
        x.s = sh;
        x.v0 = r.Vat(c);
        x.vf = ComputeVatAmount(n, rate);
        x.g = n + x.vf;
        // The full gross is kept beside the register because w holds only the reduced amounts.
        // LeftSums needs it when a column further right is left, so the caller must carry
        // columnGross over.
        out.columnGross[Index(c)] = x.g;
        // The net that stays in the column. For n 1000, a ratio of 80 and a share of 0.2: a
        // non-payer keeps 200, purchase code "1" gives 400 and any other code 500.
        if (!s.payer) x.r = Round(n * sh);
        else if (code1) x.r = Round(n * q / 100 * 0.5);
        else x.r = Round(n * 0.5);
        x.f = ComputeVatAmount(x.r, rate);
        w.Net(c) = x.r;
        w.Vat(c) = x.f;
        double l = 0, gl = 0;
        LeftSums(r, out.columnGross, c, l, gl);
        const double reduced = x.r + x.f;
        if (g == 22 && from2019) {
            // The cost allowed by the share, taken from the net plus the VAT that can't be
            // deducted, less the net already in the column. For n 1000, VAT 230, r 400, f 92 and a
            // share of 0.2: 1138 * 0.2 - 400 = -172.40. A negative result lowers the exempt net.
            const double wz = Round((n + x.vf - x.f) * sh - x.r);
            if (s.payer && code1) {
                w.nettoZw += wz;
                // The rest of the gross goes to the zero-rate net, so nothing is lost: 1230 - 400
                // - 92 + 172.40 = 910.40, and 400 + 92 - 172.40 + 910.40 is 1230 again.
                w.netto00 = Round(w.netto00 + x.g - x.r - x.f - wz);
            } else if (s.payer) {
                w.nettoZw += wz;
                // Set anew from the columns up to this one instead of being added to. The column
                // keeps half of the net, so net plus VAT is also the size of the half taken out:
                // for 500 + 115 and an exempt net of -277 it gives 892, and the four amounts again
                // make 1230. nettoZw has to be updated first.
                w.netto00 = Round(l + x.r + x.f - w.nettoZw);
            } else {
                // A non-payer moves everything above the share to the zero-rate net, for all
                // columns so far, and the exempt net stays as it was. For the first column: 1230 -
                // 200 - 46 = 984.
                w.netto00 = Round(gl + x.g - l - reduced);
            }
        } else if (g == 26 || s.payer) {
            // Without a split by share the whole difference goes to the exempt net: 1230 - 400 -
            // 92 = 738.
            w.nettoZw += Round((n + x.vf) - reduced);
        }
        out.changed = true;
        if (DiffersBy(x.v0, x.f, 0.001)) {
            const CarBox b = ChooseCarBox(s);
            if (b != CarBox::None) {
                // The box gets netto00 after the update above, so it shows the total now standing
                // in the register.
                out.box = CarBoxMessage(b, s, c, x, w.netto00);
                out.focus = NetFocus::NetField;
            }
        }
        return out;
    }

    if (!netChanged) return out;
    Figures x;
    x.n = n;
    x.p = p;
    x.v0 = r.Vat(c);
    x.vf = ComputeVatAmount(n, rate);
    // In the remaining groups the net stays as entered and only the VAT follows it.
    w.Vat(c) = x.vf;
    out.changed = true;
    // The 05 and 03 columns tolerate a VAT that is off by exactly one grosz; in the other two such
    // a difference already brings the box.
    const double tolerance = (c == RateColumn::C05 || c == RateColumn::C03) ? 0.01 : 0.001;
    // A first entry, with no VAT before, is filled in silently. The box is for replacing a VAT the
    // user has already seen.
    if (Above(x.v0, 0.001) && DiffersBy(x.v0, x.vf, tolerance)) {
        out.box = BoxC(s, c, x);
        out.focus = NetFocus::NetField;
    }
    return out;
}

// --- Leaving a VAT field ---------------------------------------------------------------------------

VatExit LeaveVatField(const VatSettings& s, const VatFormState& st, const VatRegister& r, RateColumn c,
                      const VatExitInput& in) {
    VatExit out;
    out.reg = r;
    out.state = st;
    const double v = r.Vat(c), n = r.Net(c), computed = ComputeVatAmount(n, s.Rate(c));
    const std::string rate = Fx(s.Rate(c), 6, 0);
    // Amounts below half a grosz count as empty.
    const bool vatSet = Above(v, 0.005), netSet = Above(n, 0.005);
    if (!vatSet && netSet) {
        // Clearing the VAT beside a net therefore brings the computed value back.
        out.reg.Vat(c) = computed;
        out.changed = true;
    } else if (vatSet && !netSet) {
        // VAT without a net is kept and only reported, as it may be a deliberate correction.
        out.notice = Message{MessageKind::InformationOk, InformationCaption,
                             "Uwaga.   Brak kwoty Netto dla VAT " + rate + " %" + Gap + Grp(n) + "  - Kwota Netto" + Nl +
                                 Grp(v) + "  - Kwota VAT wprowadzona " + Gap +
                                 "Istnieje możliwość korekty VAT wynikającej z zaokrągleń" + Nl +
                                 "lub korekty błędnie wprowadzonej kwoty VAT." + Gap +
                                 "Sprawdź czy VAT i BRUTTO są zgodne z fakturą."};
    } else if (vatSet && netSet && DiffersBy(v, computed, 0.001)) {
        const int g = s.group;
        std::string advice;
        if (g == 22 || g == 23 || g == 26 || g == 27) {
            // The typed VAT is kept. The flag and the counter live in the state, so the caller
            // must pass the returned state to the next call for the focus rules below to work.
            out.state.vatEditedByHand = true;
            if (c == RateColumn::C03) ++out.state.vat03EditCount;
            // The sign is computed less entered: for 190 typed against 184 computed the text says
            // to lower the exempt net and shows -6.00.
            advice = (v - computed > 0.001 ? "Zmniejsz Netto ZW o różnicę VAT =" : "Zwiększ Netto ZW o różnicę VAT =") +
                     Fx(Round(computed - v), 12, 2) + Gap;
        }
        out.notice = Message{MessageKind::InformationOk, InformationCaption,
                             "Uwaga.  Zmiana VAT " + rate + " %" + Gap + Grp(computed) + "  - Z wyliczenia " + Nl +
                                 Grp(v) + "  - Kwota wprowadzona " + Gap + advice +
                                 "Sprawdź czy VAT i BRUTTO są zgodne z fakturą."};
    }
    // Only the last rate column leads out of the VAT fields, and going back up with the arrow key
    // must not send the user forward.
    if (c != RateColumn::C03 || st.upArrowPressed) return out;
    // Groups 10 to 19 continue at the sales type and all others at the purchase code; when that
    // picker is not available, the template button takes its place.
    auto next = [&] {
        if (s.group >= 10 && s.group <= 19) return in.salesPickerAvailable ? VatFocus::SalesType : VatFocus::TemplateButton;
        return in.purchasePickerAvailable ? VatFocus::PurchaseCode : VatFocus::TemplateButton;
    };
    // Reads the new state, so an edit noticed in this very call already counts.
    if (out.state.vatEditedByHand) {
        if (!in.newDocument) {
            out.focus = VatFocus::TemplateButton;
        } else if (out.state.vat03EditCount == 1) {
            // After the first edit of the 03 VAT the user lands on the exempt net, where the
            // advised correction is made. A second edit raises the count to 2, which resets it and
            // lets the focus go on. Edits in other columns leave it at 0 and also go on.
            out.focus = VatFocus::ExemptNet;
        } else {
            out.state.vat03EditCount = 0;
            out.focus = next();
        }
    } else {
        // With no VAT edited by hand, a new document goes on to its type or code, while an
        // existing one goes straight to running the templates.
        out.focus = in.newDocument ? next() : VatFocus::RunTemplates;
    }
    return out;
}

}  // namespace qz::documents
