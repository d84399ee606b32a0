/*
 * Works out what follows when the operator picks a purchase code or a sales type, and which
 * account of an entry goes to the settlements. Each routine copies its input into an outcome,
 * changes only that copy and returns it with messages, focus and visibility for the form to apply.
 * PickSalesType settles the type first, then lets AmountsForSalesType move the amounts and takes
 * the caption from SalesTypeLayoutOf. PickPurchaseCode alone needs an answer midway, which it gets
 * through the Ask callback.
 */
#include "documents/PurchaseCodes.h"

#include <cmath>

#include "core/SharedProcedures.h"
#include "documents/Entries.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::ui::MessageKind;

namespace {

// Tests the magnitude, so negative amounts of corrections count as well.
bool Above(double x, double tolerance) { return std::fabs(x) > tolerance; }

// Clears the net amounts only; the VAT amounts stay, because codes 5 to 8 still carry a VAT sum.
void ZeroNets(VatRegister& r) {
    r.net = {};
    r.netto00 = 0;
    r.nettoZw = 0;
}

// An empty prefix matches nothing; otherwise an account symbol left blank would accept every
// account.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string RatioQuestion(int targetGroup) {
    return "Dla Kodu Zakupu = 1 uwzględniającego współczynnik proporcji\rprzewidziany jest nowy rejestr z grupy " +
           std::to_string(targetGroup) +
           ".\r\rKod zakupu = 1 jest dostępny ze względu na konieczność \ruwzględnienia zapisów we wcześniejszych "
           "wersjach programu.\r\rCzy chcesz zmienić Kod zakupu ?";
}

}  // namespace

// --- Purchase code ------------------------------------------------------------------------------

PurchaseCodeOutcome PickPurchaseCode(const PurchaseCodeInput& in, const Ask& ask) {
    // in.code is the code just picked. A branch that applies returns early, so group and code are
    // tested in a fixed order, and a pair that fits none comes back unchanged.
    PurchaseCodeOutcome out;
    out.code = in.code;
    out.reg = in.reg;
    const int g = in.group;
    // The question is recorded even when no callback is given; the answer then counts as No.
    auto question = [&](const std::string& text) {
        out.questions.push_back({MessageKind::InformationYesNo, "Uwaga - Zmiana !", text});
        return ask ? ask(out.questions.back()) : false;
    };
    auto setCode = [&](const char* code) {
        out.code = code;
        out.changed = true;
    };

    // Yes keeps code 1 and only beeps; No replaces it with code 2. The question names group 27 for
    // group 25, and group 23 for groups 20 and 21.
    if (in.code == "1" && (g == 20 || g == 21 || g == 25)) {
        if (question(RatioQuestion(g == 25 ? 27 : 23))) out.beep = true;
        else setCode("2");
        return out;
    }
    if ((in.code == "1" || in.code == "2") && (g == 22 || g == 26)) {
        std::string text;
        if (in.code == "1") {
            text = "Dla Kodu Zakupu = 1 uwzględniającego współczynnik proporcji\rkonieczne jest ponowne wyliczenie VAT "
                   "50% * współczynnik.\r\rProgram wyzeruje wszystkie zapisy aby \rponownie móc wyliczyć różnice NETTO "
                   "i VAT \rdodawane do pozycji VAT ZW \rwynikające ze współczynnika proporcji = " +
                   qz::os::FormatAmount(in.ratio, 2, 8) + " %" + "\r\r" +
                   "Wprowadź ponownie kwoty NETTO dla odpowiednich stawek VAT. " + "\r\r" + "Czy chcesz zmienić Kod zakupu ?";
        } else {
            text = "Dla Kodu Zakupu = 2 NIE uwzględnia się współczynnika proporcji\rkonieczne jest ponowne wyliczenie VAT "
                   "50%.\r\rProgram wyzeruje wszystkie zapisy aby \rponownie móc wyliczyć 50% NETTO i VAT \rWprowadź "
                   "ponownie kwoty NETTO dla odpowiednich stawek VAT. \r\rCzy chcesz zmienić Kod zakupu ?";
        }
        if (question(text)) {
            // The amounts were worked out under the other code, so the whole register is emptied
            // and the focus goes to the net field for typing them again.
            out.reg.Clear();
            out.changed = true;
            out.focus = CodeFocus::Net22;
        } else {
            // No goes back to the other code of the pair, and the register keeps its amounts.
            setCode(in.code == "1" ? "2" : "1");
        }
        // Must follow the answer, since No may have swapped the code: picking 1 and answering No
        // ends with code 2 and the caption "Netto 50%".
        out.net22Caption = out.code == "1" ? "Netto 50% * współcz." : "Netto 50%";
        out.vat22Caption = "VAT";
        return out;
    }
    if (in.code == "5" || in.code == "6" || in.code == "7" || in.code == "8") {
        out.entryEditing = false;
        out.messages.push_back({MessageKind::InformationOk, "Informacja !",
                                "Zapisy z tym kodem nie wchodzą do rejestru zakupów VAT.\r\rPrzenoszona jest tylko "
                                "suma VAT wprowadzona wyżej do deklaracji VAT-7. "});
        // Codes 5, 6 and 8 touch the nets only when their sum exceeds 0.001 either way, so an
        // empty register is not reported as changed.
        if (in.code != "7") {
            if (Above(in.sumNetto, 0.001)) {
                ZeroNets(out.reg);
                out.changed = true;
            }
            out.focus = CodeFocus::Picker;
            return out;
        }
        ZeroNets(out.reg);
        out.changed = true;
        // A signed test, unlike Above: for code 7 a zero or negative VAT sum passes, while 0.01
        // brings the message and moves the focus to the VAT field. The VAT itself is not altered.
        if (in.sumVat <= 0.001) {
            out.focus = CodeFocus::Picker;
        } else {
            out.messages.push_back(
                {MessageKind::InformationOk, "Informacja !", "Dla tego kodu suma VAT NIE MOŻE być wartością DODATNIĄ."});
            out.focus = CodeFocus::Vat22;
        }
    }
    return out;
}

// --- Sales type -----------------------------------------------------------------------------------

namespace {

// Compares whole texts with case, so "DPK" and "DPKa" are separate types.
bool IsOneOf(const std::string& type, std::initializer_list<const char*> types) {
    for (const char* x : types)
        if (type == x) return true;
    return false;
}

// Types whose amount is a net alone, a net and its VAT, or a VAT alone.
bool NetOnlyType(const std::string& t) { return IsOneOf(t, {"WDT", "EXP", "DPK", "DPKa", "ZVP", "SOOT", "SOOU"}); }
bool NetAndVatType(const std::string& t) { return IsOneOf(t, {"WTT", "WNT", "IMP", "IMPa", "IMT", "DTUn"}); }
bool VatOnlyType(const std::string& t) { return IsOneOf(t, {"SPIN", "ZWRK", "WNST", "WNPS"}); }

}  // namespace

// An empty type is not known here, although SalesTypeLayoutOf shows it as a domestic sale.
bool KnownSalesType(const std::string& type) {
    return type == "000" || NetOnlyType(type) || NetAndVatType(type) || VatOnlyType(type);
}

SalesTypeAmounts AmountsForSalesType(const std::string& type, const VatRegister& reg, double outsideNet,
                                     double outsideVat) {
    // Moves a sale between the domestic register and the outside pair of net and VAT. With net 100
    // and VAT 23 in the register's first rate and an empty outside pair, "WDT" gives 100 and 0,
    // "WNT" gives 100 and 23, "SPIN" gives 0 and 23, and the register is cleared each time.
    SalesTypeAmounts out{reg, outsideNet, outsideVat};
    // A domestic sale has no outside amounts; the register is left as it is, so amounts dropped
    // here do not return to it.
    if (type == "000") {
        if (Above(out.outsideNet, 0.001) || Above(out.outsideVat, 0.001)) {
            out.outsideNet = out.outsideVat = 0;
            out.changed = true;
        }
        return out;
    }
    // The 5% column belongs to the purchase groups and is left out of the sale's sums.
    const double u = reg.net[0] + reg.net[1] + reg.net[3] + reg.netto00 + reg.nettoZw;
    const double v = reg.vat[0] + reg.vat[1] + reg.vat[3];
    if (Above(u + v, 0.001)) {
        // u and v were read from the untouched input, so clearing the copy does not lose the sums
        // carried over below.
        out.reg.Clear();
        out.changed = out.domesticCleared = true;
    }
    if (NetOnlyType(type)) {
        // An outside net already entered wins over the register's sum, so picking a type again
        // does not overwrite it.
        if (std::fabs(out.outsideNet) < 0.001) out.outsideNet = u;
        out.outsideVat = 0;
        out.changed = true;
    } else if (NetAndVatType(type)) {
        // Net and VAT are filled together or not at all; a net already entered keeps the VAT
        // entered with it.
        if (std::fabs(out.outsideNet) < 0.001) {
            out.outsideNet = u;
            out.outsideVat = v;
            out.changed = true;
        }
    } else if (VatOnlyType(type)) {
        if (std::fabs(out.outsideVat) < 0.001) out.outsideVat = v;
        out.outsideNet = 0;
        out.changed = true;
    }
    return out;
}

SalesTypeLayout SalesTypeLayoutOf(int group, const std::string& type) {
    SalesTypeLayout l;
    // No type yet is a domestic sale, as the document list's opening makes it.
    if (type == "000" || type.empty()) {
        l.vatGroupCaption = "&6   SPRZEDAŻ VAT ( krajowa )";
        return l;
    }
    l.vatGroupCaption = "6   SPRZEDAŻ VAT";
    l.vatGroupExpanded = false;
    // For types other than domestic, the group and the type together decide which outside fields
    // are visible.
    const OtherTransactionFields f = OtherTransactionFieldsOf(group, type);
    l.outsideNetShown = f.net;
    l.outsideVatShown = f.vat;
    return l;
}

// The values are matched by position, so their order must follow the fields of SalesTypeLayout;
// swapped flags would still compile.
SalesTypeLayout LayoutOf(const SalesTypeOutcome& picked) {
    return {picked.vatGroupCaption, picked.vatGroupExpanded, picked.outsideNetShown, picked.outsideVatShown};
}

SalesTypeOutcome PickSalesType(const SalesTypeInput& in) {
    SalesTypeOutcome out;
    out.type = in.type;
    out.reg = in.reg;
    out.outsideNet = in.outsideNet;
    out.outsideVat = in.outsideVat;
    const std::string& t = in.type;
    // Internal purchase types create their purchase document only from a new document, so an
    // existing one is put back to its previous type.
    if (!in.newDocument && IsInternalPurchaseSalesType(t)) {
        out.messages.push_back(
            {MessageKind::WarningOk, "UWAGA !",
             "Wybrano typ sprzedaży = " + t + "\r" + "w utworzonym wcześniej dokumencie o typie sprzedaży : " +
                 in.previousType + "\r\r" + "Dla typu sprzedaży = " + t + "\r" +
                 "tworzone są automatycznie dokumenty zakupu" + "\r" + "tylko w przypadku utworzenia NOWEGO dokumentu." +
                 "\r\r" + "Program przywróci poprzedni Typ sprzedaży." + "\r\r" + "-Usuń bieżący dokument." + "\r" +
                 "-Utwórz nowy dokument z Typem sprzedaży = " + t + "\r" +
                 "-Po wyjściu z tego dokumentu zostanie utworzony dok.zakupu."});
        out.type = in.previousType;
        out.changed = true;
    }
    // Read after the possible return to the previous type, so that amounts, caption and fields all
    // follow the type that stays.
    const std::string type = out.type;
    const SalesTypeAmounts amounts = AmountsForSalesType(type, in.reg, in.outsideNet, in.outsideVat);
    out.reg = amounts.reg;
    out.outsideNet = amounts.outsideNet;
    out.outsideVat = amounts.outsideVat;
    // Keeps the change already noted when the type was restored, even if no amount moved.
    out.changed = out.changed || amounts.changed;
    out.vatGroupCaption = SalesTypeLayoutOf(in.group, type).vatGroupCaption;
    if (type == "000") {
        out.totalsShown = true;
        return out;
    }
    out.vatGroupExpanded = false;
    // Both outside fields start visible; the branches below hide the one the type does not use.
    out.outsideNetShown = out.outsideVatShown = true;
    // When domestic amounts were cleared, the focus stays at the picker.
    out.focusPicker = amounts.domesticCleared;
    if (NetOnlyType(type)) {
        // Outside group 13 these types bring only a warning and the focus back to the picker; the
        // type and its amounts are kept.
        if ((type == "SOOT" || type == "SOOU") && in.group != 13) {
            out.messages.push_back(
                {MessageKind::WarningOk, "UWAGA !",
                 "Wybrano typ sprzedaży = " + type + "\r\r" + "Kod SOOT lub SOOU możliwy jest jedynie dla rejestru 13" +
                     "\r" + "związanym z VAT-27 dotyczącym sprzedaży-odwrotne obciążenie" + "\r\r" +
                     "  SOOT- Dostawa TOWARÓW art.17 ust.1 pkt.7 ustawy " + "\r" +
                     "  SOOU- Świadczenie USŁUG art.17 ust.1 pkt.8 ustawy" + "\r\r" + "- Zmień typ sprzedaży."});
            out.focusPicker = true;
        }
        out.outsideVatShown = false;
    } else if (NetAndVatType(type)) {
        // For an internal purchase type, group 13 hides the VAT field, while other groups close
        // the entry for editing instead.
        if (IsInternalPurchaseSalesType(type)) {
            if (in.group == 13) out.outsideVatShown = false;
            else out.entryEditing = false;
        }
    } else if (VatOnlyType(type)) {
        out.outsideNetShown = false;
    }
    return out;
}

// --- Settlements hand-off -------------------------------------------------------------------------

SettlementHandOff ChooseSettlementAccount(const SettlementInput& in) {
    SettlementHandOff out;
    const int g = in.group;
    const bool amount = std::fabs(in.kwota) > 0.001;
    const std::string &rec = in.receivablesAccount, &pay = in.payablesAccount;
    // Sales look for the receivables account on the debit side, purchases for the payables account
    // on the credit side. Group 15 is kept out of the sales rule.
    if (IsSalesGroup(g) && g != 15) {
        out.prefix = rec;
        if (amount) {
            out.allowed = StartsWith(in.konto1, rec);
            if (!out.allowed)
                out.messages.push_back({MessageKind::InformationOk, "Uwaga !",
                                        "Program szuka zapisów : " + rec + "-xxxx po stronie WN" + "\r" +
                                            "Brak transakcji sprzedaży."});
            // Set even when the prefix does not match, so the account is valid for settling only
            // together with allowed.
            out.account = in.konto1;
        }
    } else if (IsPurchaseGroup(g)) {
        out.prefix = pay;
        if (amount) {
            out.allowed = StartsWith(in.konto2, pay);
            if (!out.allowed)
                out.messages.push_back({MessageKind::InformationOk, "Uwaga !",
                                        "Program szuka zapisów : " + pay + "-xxxx po stronie MA" + "\r" +
                                            "Brak transakcji zakupu."});
            out.account = in.konto2;
        }
    } else {
        out.prefix = rec + " lub " + pay;
        if (amount) {
            if (StartsWith(in.konto1, rec) || StartsWith(in.konto1, pay)) {
                out.allowed = true;
                out.account = in.konto1;
            }
            // Tested second, so the credit side wins when both match: with prefixes 200 and 201,
            // an entry of 200-5 against 201-7 hands over 201-7.
            if (StartsWith(in.konto2, rec) || StartsWith(in.konto2, pay)) {
                out.allowed = true;
                out.account = in.konto2;
            }
        }
    }
    // With an amount but no fitting account, a sale or purchase gets this general warning after
    // its own message. Without an amount no account was examined, so the text speaks only of the
    // missing amount.
    if (!out.allowed) {
        out.messages.push_back(
            {MessageKind::WarningOk, "Uwaga !",
             amount ? "Brak zapisu dla kont rozrachunkowych grupy : " + out.prefix + "\r\r" +
                          "W dowodzie należy ustawiać się na kolejnych pozycjach, w których istnieją zapisy na " + "\r" +
                          "kontach rozrachunkowch (np 200-xx,201-xx) a następnie uruchomić rozrachunki."
                    : std::string("Brak kwoty do rozliczenia.")});
    }
    return out;
}

}  // namespace qz::documents
