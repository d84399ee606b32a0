#include "core/NewDocument.h"

#include <algorithm>
#include <optional>

#include "core/Launcher.h"
#include "core/Numbering.h"
#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Text.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// Whether the register holds the number, whatever the list's filter.
bool RegisterHolds(const ClientDataSet& reg, const std::string& dowod) {
    auto all = reg.CloneCursor();
    all->SetFiltered(false);
    return all->Locate("DOWOD", {Value(dowod)});
}

// Whether journal entries already carry the number: entries left by a document
// whose header was never saved (a run that ended while the form was open) would
// otherwise join the new document of that number.
bool EntriesHold(const ClientDataSet& entries, const std::string& dowod) {
    if (!entries.Active()) return false;
    auto all = entries.CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    return all->Locate("DOWOD", {Value(dowod)});
}

// The highest IDNOTY of the entries as the dataset holds them: the stored ones and
// those that wait to be stored (a document whose save failed).
int HighestEntryId(const ClientDataSet& entries) {
    if (!entries.Active()) return 0;
    auto all = entries.CloneCursor();
    all->SetMasterSource(nullptr, "");
    all->SetFiltered(false);
    const int f = all->FieldByName("IDNOTY").Index();
    std::int64_t highest = 0;
    for (all->First(); !all->Eof(); all->Next())
        if (!all->Fields(f).IsNull()) highest = std::max<std::int64_t>(highest, all->Fields(f).AsInteger());
    return static_cast<int>(highest);
}

void SetText(ClientDataSet& ds, const char* field, const std::string& v) { ds.FieldByName(field).SetAsString(v); }
void SetInt(ClientDataSet& ds, const char* field, std::int64_t v) { ds.FieldByName(field).SetAsInteger(v); }
void SetFloat(ClientDataSet& ds, const char* field, double v) { ds.FieldByName(field).SetAsFloat(v); }

void RefuseDuplicate(WorkingContext& c) {
    c.DocumentNumberAccepted = false;
    GiveBackDuplicateCount(c);
    ShowWarning("UWAGA !", "Podany symbol dokumentu <" + c.CurrentDocumentNumber + "> już istnieje." + "\r" +
                               "Wprowadź inny numer dokumentu. ");
}

// A number the register or the journal already holds is refused.
bool NumberTaken(TDM& dm, WorkingContext& c) {
    if (RegisterHolds(dm.cdsNotyRejT, c.CurrentDocumentNumber)) {
        RefuseDuplicate(c);
        return true;
    }
    if (EntriesHold(dm.cdsNotyT, c.CurrentDocumentNumber)) {
        c.DocumentNumberAccepted = false;
        GiveBackDuplicateCount(c);
        ShowWarning("UWAGA !", "Zapisy księgowe z symbolem dokumentu <" + c.CurrentDocumentNumber +
                                   "> już istnieją, bez nagłówka dokumentu." + "\r" +
                                   "Wprowadź inny numer dokumentu. ");
        return true;
    }
    return false;
}

// The first, empty entry of the new document.
void AppendFirstEntry(TDM& dm, WorkingContext& c) {
    c.EntryLineCounter = 1;
    ++c.LastEntryId;
    ClientDataSet& e = dm.cdsNotyT;
    e.Append();
    SetInt(e, "IDNOTY", c.LastEntryId);
    SetText(e, "DOWOD", c.CurrentDocumentNumber);
    SetText(e, "DATA", c.DocumentDate);
    SetInt(e, "LP", 1);
    SetText(e, "KONTO1", "");
    SetText(e, "KONTO2", "");
    SetFloat(e, "KWOTA", 0);
    SetText(e, "OPIS", "");
    e.Post();
}

bool AskNewNumber(TDM& dm, WorkingContext& c) {
    // The journal is read first: without its highest IDNOTY no entry can be numbered.
    const std::optional<int> lastEntry = HighestEntryNumber(dm, c);
    if (!lastEntry) {
        c.DocumentNumberAccepted = false;
        return false;
    }
    const int group = c.DocumentGroupCode;
    RaiseDocumentCounters(c);
    c.DialogText = std::to_string(c.NextDocumentLp);
    c.DocumentNumberAccepted = true;
    const std::string suffix = GroupSuffix(group);
    ProposeNextDocumentNumber(c);
    if (NumberingModeOf(c.MonthlyRegisterNumbering) == NumberingMode::PerRegisterMonth) {
        c.CurrentDocumentNumber =
            BuildDocumentNumber(group, c.CurrentMonthText, NumberingMode::PerRegisterMonth, c.DialogText, suffix);
        c.DialogConfirmed = false;
        Launch().OpenNumberDialog();
    } else {
        c.CurrentDocumentNumber = BuildDocumentNumber(group, c.CurrentMonthText, NumberingMode::Yearly, c.DialogText, suffix);
        c.DialogConfirmed = true;
    }
    if (!c.DialogConfirmed) {
        CancelDocumentCounters(c);
        c.DocumentNumberAccepted = false;
        return false;
    }
    c.EditMode = true;
    c.DocumentDate = NewDocumentDate(c.DocumentDate, c.TodayIso, c.CurrentYear, c.CurrentMonth);
    if (NumberTaken(dm, c)) return false;
    ClientDataSet& r = dm.cdsNotyRejT;
    r.Append();
    SetInt(r, "NRLP", c.NextDocumentLp);
    SetText(r, "DOWOD", c.CurrentDocumentNumber);
    SetText(r, "DATAD", c.DocumentDate);
    for (const char* f : {"DFAKTZ", "TEKST", "DATAR", "DATAZ", "DATAU"}) SetText(r, f, "");
    SetFloat(r, "SUMAD", 0);
    SetText(r, "DYSP", c.OperatorCode);
    SetInt(r, "NRLPDATA", c.DocumentCount);
    SetInt(r, "KSIEGN", 0);
    SetInt(r, "TRANSR", 0);
    switch (group) {
    case 13: SetText(r, "DSTRANSPOZ", "SOOT"); break;
    case 14: SetText(r, "DSTRANSPOZ", "WNT"); break;
    case 10: case 11: case 15: case 70: SetText(r, "DSTRANSPOZ", "000"); break;
    case 20: case 21: case 25: SetText(r, "DZTYP", "2"); break;
    case 22: case 26: SetText(r, "DZTYP", c.VatDeductionRatio >= 100 ? "2" : "1"); break;
    case 23: case 27: SetText(r, "DZTYP", "1"); break;
    default: break;
    }
    r.Post();
    c.LastEntryId = *lastEntry;
    AppendFirstEntry(dm, c);
    return true;
}

bool AskInternalNumber(TDM& dm, WorkingContext& c) {
    const int code = c.DocumentGroupCode;
    int group = 20;
    if (c.VatDeductionRatio < 100) {
        const bool g23 = AskWarning(
            "Uwaga !", "Zostanie utworzony dokument zakupu \rpowiązany z dok. " + c.LinkedDocumentNumber + "\r\r" +
                           "Program może utworzyć dokument gr 23," + "\r" +
                           "uwzględniający współczynnik zmniejszający VAT=" + qz::os::FormatAmount(c.VatDeductionRatio, 2, 8) +
                           " %" + "\r\r" + "lub utworzy dokument gr 20, bez możliwości uwzględnienia współczynnika." +
                           "\r\r" + "Uzupełnij go o zapisy księgowe." + "\r\r" +
                           "<TAK>-utwórz dok.gr 23     <NIE>-utwórz dok.gr 20");
        group = g23 ? 23 : 20;
    }
    c.DocumentGroupCode = group;
    c.CurrentDocumentNumber = TakeNextDocumentNumber(c, group, GroupSuffix(code));
    c.DocumentNumberAccepted = true;
    c.EditMode = true;
    if (NumberTaken(dm, c)) return false;
    ClientDataSet& r = dm.cdsNotyRejT;
    r.Append();
    SetInt(r, "NRLP", c.NextDocumentLp);
    SetText(r, "DOWOD", c.CurrentDocumentNumber);
    SetText(r, "DATAD", c.DocumentDate);
    SetText(r, "DFAKTZ", c.ClosedDocumentInvoice);
    SetFloat(r, "SUMAD", c.ClosedDocumentSum);
    SetText(r, "TEKST", c.ClosedDocumentText);
    SetText(r, "DATAR", c.ClosedDocumentVatDate);
    SetText(r, "DATAZ", c.ClosedDocumentPaymentDate);
    SetText(r, "DYSP", c.OperatorCode);
    SetText(r, "DSYMBOLKL", c.DocumentContractorSymbol);
    SetFloat(r, "D1NETTO22", c.ClosedDocumentNet);
    if (group == 20) {
        SetFloat(r, "D1VAT22", c.ClosedDocumentVat);
        SetText(r, "DZTYP", "2");
        SetFloat(r, "DZWYLOPN", c.ClosedDocumentNet);
        SetFloat(r, "DZWYLOPV", c.ClosedDocumentVat);
    } else {
        SetText(r, "DZTYP", "1");
    }
    SetInt(r, "NRLPDATA", c.DocumentCount);
    SetInt(r, "KSIEGN", 0);
    SetInt(r, "TRANSR", 0);
    r.Post();

    ClientDataSet& w = dm.cdsDok_wewnT;
    auto links = w.CloneCursor();
    links->SetFiltered(false);
    if (!links->Locate("Dowod", {Value(c.LinkedDocumentNumber)})) {
        w.Append();
        SetText(w, "Dowod", c.LinkedDocumentNumber);
        SetText(w, "DowodWewn", c.CurrentDocumentNumber);
        SetText(w, "DataD", c.DocumentDate);
        SetText(w, "DelWewn", "+");
        SetText(w, "Symbolkl", c.DocumentContractorSymbol);
        SetText(w, "Faktura", c.ClosedDocumentInvoice);
        SetFloat(w, "Netto", c.ClosedDocumentNet);
        SetFloat(w, "Vat", c.ClosedDocumentVat);
        w.Post();
    }
    if (w.ChangeCount() > 0) {
        const auto result = w.ApplyUpdates(-1);
        if (!result.Ok())
            ShowWarning("Uwaga !", "Nie zapisano w zbiorze Dok_wewn.db zmian w " + std::to_string(result.errorCount) +
                                       " wierszach.");
    }
    AppendFirstEntry(dm, c);
    return true;
}

}  // namespace

std::optional<int> HighestEntryNumber(TDM& dm, WorkingContext& c) {
    const std::optional<int> stored = ReadLastEntryId(CountersYearFolder(c));
    if (!stored) return std::nullopt;
    // A document whose save failed keeps its numbers: no later one may take them.
    return std::max(*stored, HighestEntryId(dm.cdsNotyT));
}

bool AskNewDocumentNumber(TDM& dm, WorkingContext& c) {
    if (c.DocumentGroupCode >= FirstInternalGroup && c.DocumentGroupCode <= LastInternalGroup)
        return AskInternalNumber(dm, c);
    return AskNewNumber(dm, c);
}

void StartNewDocument(TDM& dm, WorkingContext& c, const DocumentCommandHost& host) {
    // A year that failed to open has no register to write into.
    if (c.DataEngineFailed) {
        ErrorBeep();
        return;
    }
    // The new document belongs to the settlement month: the list goes back to it,
    // the search view ended, before the month's documents are counted and the
    // number is built, whatever month or group the strip showed.
    ClientDataSet& r = dm.cdsNotyRejT;
    ListToSettlementMonth(r, c, host);
    c.DialogConfirmed = true;
    const int inMonth = r.Active() ? r.RecordCount() : 0;
    if (IsNewMonth(inMonth, c.CurrentMonth)) {
        const std::string month = MonthName(c.CurrentMonth);
        if (NumberingModeOf(c.MonthlyRegisterNumbering) == NumberingMode::Yearly &&
            AskWarning("Uwaga !", NewMonthSettingsText(month))) {
            if (host.openProgramSettings) host.openProgramSettings();
            c.DialogConfirmed = true;
        }
        // Read again: the settings may have changed the numbering.
        const bool monthly = NumberingModeOf(c.MonthlyRegisterNumbering) == NumberingMode::PerRegisterMonth;
        c.DialogConfirmed = AskWarning("Uwaga !", NewMonthQuestionText(month, monthly));
    }
    if (c.DialogConfirmed) {
        c.NewDocument = true;
        // The form raises the year's last document from the document it stored.
        if (AskNewDocumentNumber(dm, c)) OpenAppendedDocument(dm, c, host);
        // Made and closed, or never made (the number dialog left, a number refused,
        // a journal that cannot be read): the next command's document is a stored
        // one, and nothing of this one is taken for it.
        c.NewDocument = false;
    }
    if (dm.cdsNotyRejT.Active() && !c.CurrentDocumentNumber.empty())
        dm.cdsNotyRejT.Locate("DOWOD", {Value(c.CurrentDocumentNumber)});
    if (host.focusList) host.focusList();
}

void NewDocumentOfGroup(int group, TDM& dm, WorkingContext& c, const DocumentCommandHost& host,
                        const std::string& caption) {
    const RegisterGroup* g = FindRegisterGroup(group);
    if (!g) return;
    c.DocumentGroupCaption = caption.empty() ? std::string(g->caption) : caption;
    c.DocumentGroupCode = group;
    StartNewDocument(dm, c, host);
}

}  // namespace qz::core
