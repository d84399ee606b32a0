#include "documents/Clones.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "core/NewDocument.h"
#include "core/Numbering.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "documents/DocumentPosting.h"
#include "documents/DocumentRules.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// Header fields a new document takes from the clone only when the amounts are copied.
constexpr const char* kAmountFields[] = {
    "D1NETTO22",  "D1NETTO07", "D1NETTO05", "D1NETTO03",  "D1NETTO00",  "D1NETTOZW",  "D1VAT22",
    "D1VAT07",    "D1VAT05",   "D1VAT03",   "DSTRANSPOZ", "DSPOZOSN",   "DSPOZOSV",   "DZZAKZWOL",
    "DZWYLZW",    "DZWYLOPN",  "DZWYLOPV",  "DZOPZWN",    "DZOPZWV",    "DZPODNALWS", "DZPODNALSK",
    "DZPODNALKO", "DZPROPORCW", "DZPROPORCS", "DZTYP"};

std::string LastChars(std::string_view text, std::size_t n) {
    const std::size_t count = qz::os::CharCount(text);
    if (count <= n) return std::string(text);
    // Skip the first count-n characters.
    std::string all(text);
    std::string head = qz::os::LeftChars(all, count - n);
    return all.substr(head.size());
}

// An entry of the cloned document as the new document takes it.
struct CloneEntry {
    Value lp, konto1, konto2, kwota, opis;
};

// The entries of the cloned document as the year's entries hold them now: a
// document edited or cloned since the opening gives its entries as they stand,
// pending changes included; a deleted one gives none. In the order the clone list
// shows them.
std::vector<CloneEntry> CurrentCloneEntries(const ClientDataSet& journal, const std::string& dowod) {
    std::vector<CloneEntry> entries;
    if (!journal.Active()) return entries;
    auto all = journal.CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    all->SetIndexFieldNames("");
    const qz::data::Field& number = all->FieldByName("DOWOD");
    for (all->First(); !all->Eof(); all->Next())
        if (!number.IsNull() && number.AsString() == dowod)
            entries.push_back({all->FieldByName("LP").Value(), all->FieldByName("KONTO1").Value(),
                               all->FieldByName("KONTO2").Value(), all->FieldByName("KWOTA").Value(),
                               all->FieldByName("OPIS").Value()});
    return entries;
}

void FilterToSettlementMonth(ClientDataSet& reg, const qz::core::WorkingContext& c) {
    reg.SetFilter("[DATAD] = '" + c.CurrentYearText + "-" + c.CurrentMonthText + "*'");
    reg.SetFiltered(true);
    reg.SetIndexFieldNames("NRLPDATA");
    reg.Last();
}

}  // namespace

std::string CloneGroupTitle(int group, std::string_view vatPayer, int year) {
    switch (group) {
        case 10: return "SPRZEDAŻ VAT";
        case 11: return "SPRZEDAŻ - KOREKTY FAKTUR";
        case 12: return "SPRZEDAŻ - FAKTURA-MARŻA";
        case 13: return "SPRZEDAŻ - Odwrotne obciążenie";
        case 14: return "Transakcje wewnątrzwspólnotowe - do VAT-UE";
        case 15: return "SPRZEDAŻ - KOREKTA do załącznika VAT-7 ZD - złe długi (-/+)";
        case 20: return "ZAKUPY VAT";
        case 21: return "ZAKUPY -KOREKTA REJ.VAT";
        case 22:
            if (vatPayer == "0")
                return year >= 2019 ? "ZAKUPY -50% VAT PALIWO I INNE-sam.osob.-20%-75%-100% kosztów"
                                    : "ZAKUPY -50% VAT PALIWO I INNE-samochód osobowy";
            return year >= 2019 ? "ZAKUPY - PALIWO I INNE-sam.osob.20%-75%-100% kosztów"
                                : "ZAKUPY - PALIWO I INNE-samochód osobowy";
        case 23: return "ZAKUPY -Typ zakupu=1 - wylicz.wg współczynnika";
        case 25: return "ZAKUPY ŚRODKÓW TRWAŁYCH";
        case 26: return "ZAKUPY ŚRODKÓW TRWAŁYCH 50% VAT - sam.osobowe";
        case 27: return "ZAKUPY ŚR.TRWAŁYCH - Typ zakupu=1 -wylicz.wg współczynnika";
        case 30: return "BANK";
        case 40: return "INNE";
        case 60: return "KASA";
        case 70: return "NOTY - SPRZEDAŻ";
        case 80: return "Zapisy transakcji i rozliczeń  NIE wchodzące do rozrachunków";
        default: return {};
    }
}

std::string CloneBookingDay(std::string_view mainListDate, std::string_view lastDay) {
    if (mainListDate.empty()) return "01";
    std::string day = Mid(mainListDate, 9, 2);
    if (day > lastDay) day = std::string(lastDay);
    return day;
}

std::string CloneDocumentNumber(std::string_view cloneNumber, std::string_view monthText, std::string_view counter,
                                std::string_view numberingMode) {
    const std::string group = Mid(cloneNumber, 1, 2);
    const std::string suffix = LastChars(cloneNumber, 4);
    if (numberingMode == "1")
        return group + "-" + std::string(monthText) + "- " + qz::core::PadLeftWithChar(counter, 4, "0") + suffix;
    return group + "-" + std::string(monthText) + "-" + qz::core::PadLeftWithChar(counter, 5, "0") + suffix;
}

void NextCloneNumber(qz::core::WorkingContext& c) {
    // The rule of every new document: under numbering per register and month the
    // number after the higher of the month counter and the highest number the
    // register stores in that group and month, so that a counter left behind by a
    // stop between a document's save and its counter's never offers a number in use.
    qz::core::ProposeNextDocumentNumber(c);
}

CloneOutcome NewDocumentFromClone(qz::core::TDM& dm, qz::core::WorkingContext& c,
                                  const std::function<CloneConfirmation()>& confirm) {
    ClientDataSet& clone = dm.cdsKlonNotyRejT;
    if (!clone.Active() || clone.IsEmpty()) return CloneOutcome::NoClone;

    const bool yes = qz::core::AskWarning("Uwaga !", "Nowy dowód za miesiąc " + qz::core::MonthName(c.CurrentMonth) +
                                                         " ." + "\r" + "Czy kopiować sklonowane dane do nowego dowodu ?  ");
    c.DialogConfirmed = yes;
    if (!yes) return CloneOutcome::Declined;

    ++c.DocumentCount;
    ++c.NextDocumentLp;
    const std::string cloneNumber = clone.FieldByName("DOWOD").AsString();
    c.LinkedDocumentNumber = cloneNumber;
    c.DocumentGroupCode = qz::core::RegisterGroupOf(cloneNumber);
    c.CurrentContractorSymbol = clone.FieldByName("DSYMBOLKL").AsString();
    c.DocumentContractorSymbol = c.CurrentContractorSymbol;

    ClientDataSet& reg = dm.cdsNotyRejT;
    const std::string listDate = reg.Active() && !reg.IsEmpty() ? reg.FieldByName("DATAD").AsString() : std::string();
    qz::core::SetLastDayOfMonth(std::atoi(c.CurrentMonthText.c_str()), std::atoi(c.CurrentYearText.c_str()));
    c.DocumentDate = c.CurrentYearText + "-" + c.CurrentMonthText + "-" + CloneBookingDay(listDate, c.LastDayOfMonth);

    c.DialogText = std::to_string(c.NextDocumentLp);
    c.DocumentNumberAccepted = true;
    NextCloneNumber(c);
    c.CurrentDocumentNumber =
        CloneDocumentNumber(cloneNumber, c.CurrentMonthText, c.DialogText, c.MonthlyRegisterNumbering);

    c.DialogConfirmed = false;
    const CloneConfirmation answer = confirm ? confirm() : CloneConfirmation{};
    c.DialogConfirmed = answer.confirmed;

    CloneOutcome outcome;
    if (answer.confirmed) {
        reg.SetFiltered(false);
        reg.SetIndexFieldNames("DOWOD");
        if (reg.Locate("DOWOD", {Value(c.CurrentDocumentNumber)}, {true, false})) {
            c.NewDocument = false;
            c.DocumentNumberAccepted = false;
            qz::core::ShowWarning("UWAGA !", "Podany symbol dokumentu <" + c.CurrentDocumentNumber + "> już istnieje." +
                                                 "\r" + "Wprowadź inny numer dokumentu. ");
            // Nothing was made: the raised counters are given back, as a cancel does.
            --c.DocumentCount;
            --c.NextDocumentLp;
            outcome = CloneOutcome::Refused;
        } else {
            const std::vector<CloneEntry> entries = CurrentCloneEntries(dm.cdsNotyT, cloneNumber);
            c.NewDocument = true;
            c.EditMode = true;
            reg.Append();
            reg.FieldByName("NRLP").SetValue(Value(std::int64_t(c.NextDocumentLp)));
            reg.FieldByName("DOWOD").SetValue(Value(c.CurrentDocumentNumber));
            reg.FieldByName("DATAD").SetValue(Value(c.DocumentDate));
            for (const char* f : {"SUMAD", "TEKST", "DFAKTZ"}) reg.FieldByName(f).SetValue(clone.FieldByName(f).Value());
            reg.FieldByName("DYSP").SetValue(Value(c.OperatorCode));
            reg.FieldByName("DSYMBOLKL").SetValue(Value(c.CurrentContractorSymbol));
            if (answer.copyAmounts)
                for (const char* f : kAmountFields) reg.FieldByName(f).SetValue(clone.FieldByName(f).Value());
            reg.FieldByName("NRLPDATA").SetValue(Value(std::int64_t(c.DocumentCount)));
            reg.FieldByName("KSIEGN").SetValue(Value(std::int64_t(0)));
            reg.FieldByName("TRANSR").SetValue(Value(std::int64_t(0)));
            reg.Post();

            ClientDataSet& to = dm.cdsNotyT;
            c.EntryLineCounter = 0;
            // The entries are numbered past every entry stored or waiting.
            if (const std::optional<int> highest = qz::core::HighestEntryNumber(dm, c))
                c.LastEntryId = std::max(c.LastEntryId, *highest);
            for (const CloneEntry& from : entries) {
                ++c.EntryLineCounter;
                ++c.LastEntryId;
                to.Append();
                to.FieldByName("IDNOTY").SetValue(Value(std::int64_t(c.LastEntryId)));
                to.FieldByName("DOWOD").SetValue(Value(c.CurrentDocumentNumber));
                to.FieldByName("DATA").SetValue(Value(c.DocumentDate));
                to.FieldByName("KONTO1").SetValue(from.konto1);
                to.FieldByName("KONTO2").SetValue(from.konto2);
                to.FieldByName("OPIS").SetValue(from.opis);
                to.FieldByName("KWOTA").SetValue(answer.copyAmounts ? from.kwota : Value(0.0));
                to.FieldByName("LP").SetValue(from.lp);
                to.Post();
                // The entry is in the running balances as every entry of the
                // year is; the document form takes it out while it is open and
                // puts it back when it closes.
                if (dm.cdsKontaT.Active())
                    AddEntryToBalances(dm.cdsKontaT, to.FieldByName("KONTO1").AsString(),
                                       to.FieldByName("KONTO2").AsString(), to.FieldByName("KWOTA").AsFloat());
            }
            // Nothing is written here: the header, its entries and the balances they
            // add wait in the change logs and are stored together when the document
            // form closes, as for every new document.
            outcome = CloneOutcome::Made;
        }
    } else {
        c.NewDocument = false;
        --c.DocumentCount;
        --c.NextDocumentLp;
        outcome = CloneOutcome::Cancelled;
    }

    const std::string made = c.CurrentDocumentNumber;
    FilterToSettlementMonth(reg, c);
    if (outcome == CloneOutcome::Made) reg.Locate("DOWOD", {Value(made)});
    return outcome;
}

bool DeleteCurrentClone(qz::core::TDM& dm) {
    ClientDataSet& clone = dm.cdsKlonNotyRejT;
    if (!clone.Active() || clone.IsEmpty()) return false;
    if (!qz::core::AskWarning("Uwaga !", "Kasowanie wybranej pozycji z listy ? \r\rCzy chcesz usunąć ?")) return false;
    clone.Delete();
    return true;
}

}  // namespace qz::documents
