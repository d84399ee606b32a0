/*
 * Carries out the document list's commands on the register cdsNotyRejT: open, clone and delete,
 * with extra rules for a sale paired with an internal purchase document. The commands first call
 * PrepareDocumentOpen, which copies the focused row into the WorkingContext, so the register must
 * stand on the right row before each call. Opening may call itself once more to create the linked
 * purchase. The Delete key command wraps the plain deletion, unposting documents and falling back
 * to a search by invoice when the pair has no control row. NewDocument and DeleteConfirmed in the
 * context carry decisions from one step to the next.
 */
#include "core/EditDocument.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "core/CompanyYear.h"
#include "core/DocumentList.h"
#include "core/Launcher.h"
#include "core/NewDocument.h"
#include "core/Numbering.h"
#include "core/SharedProcedures.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/ui/DialogPort.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// One string shared by the whole program: PrepareDocumentOpen writes it and CurrentSalesType reads
// it. It keeps its last value when there is no document to prepare.
std::string& SalesTypeOfFocused() {
    static std::string type;
    return type;
}

// A field the dataset lacks reads as empty text, so callers need no check of their own.
std::string Text(const ClientDataSet& ds, const char* field) {
    const auto* f = const_cast<ClientDataSet&>(ds).FindField(field);
    return f ? f->AsString() : std::string();
}

// Deletes the row of a table keyed by Dowod when present (in the dataset).
void DeleteKeyedRow(ClientDataSet& ds, const char* field, const std::string& dowod) {
    if (!ds.Active()) return;
    // The row may be hidden by the table's filter, so it is looked up on an unfiltered clone. The
    // deletion is not saved here; DeleteDocumentCommand applies it together with the header.
    auto all = ds.CloneCursor();
    all->SetFiltered(false);
    if (all->Locate(field, {Value(dowod)})) all->Delete();
}

// Positions the register (the whole year) on a number; false when it is not there.
bool FocusDocument(ClientDataSet& reg, const std::string& dowod) {
    // The filtered view is tried first so that the list keeps its filter when the row is visible.
    // Otherwise the filter is switched off on the register itself and stays off until something
    // like ListToSettlementMonth sets it again.
    if (reg.Locate("DOWOD", {Value(dowod)})) return true;
    reg.SetFiltered(false);
    return reg.Locate("DOWOD", {Value(dowod)});
}

// Unposts the register's current document when it is posted; applied at once.
void Unpost(ClientDataSet& reg) {
    // Works on whatever row the register stands on, so callers must focus the document first.
    // KSIEGN 0 means not posted and leaves nothing to do.
    if (reg.FieldByName("KSIEGN").AsInteger() == 0) return;
    reg.Edit();
    reg.FieldByName("KSIEGN").SetAsInteger(0);
    reg.Post();
    ApplyRegister(reg);
}

// The gross amount of a purchase-side document: its net and VAT columns summed.
double PurchaseGross(const ClientDataSet& ds) {
    // Columns the dataset lacks count as zero. With 100 in D1NETTO22, 23 in D1VAT22 and zeros
    // elsewhere the result is 123.
    static const char* const kColumns[] = {"D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00",
                                           "D1NETTOZW", "D1VAT22",   "D1VAT07",   "D1VAT05",   "D1VAT03"};
    auto& d = const_cast<ClientDataSet&>(ds);
    double sum = 0;
    for (const char* f : kColumns)
        if (auto* field = d.FindField(f)) sum += field->AsFloat();
    return sum;
}

// The gross amount of a sale: net and VAT of the sales columns.
double SaleGross(const ClientDataSet& ds) {
    auto& d = const_cast<ClientDataSet&>(ds);
    double sum = 0;
    for (const char* f : {"DSPOZOSN", "DSPOZOSV"})
        if (auto* field = d.FindField(f)) sum += field->AsFloat();
    return sum;
}

}  // namespace

// After the Delete key removed one document of a pair whose control row is
// missing: looks for the other one by contractor and invoice and compares the
// gross amounts. `deletedInternal` tells which side went (true: the internal
// purchase document, so the partner is a sale of group 10 or 14).
void CheckPartnerByInvoice(TDM& dm, bool deletedInternal, const std::string& number, const std::string& invoice,
                           const std::string& contractor, double deletedGross) {
    ClientDataSet& r = dm.cdsNotyRejT;
    auto all = r.CloneCursor();
    all->SetFiltered(false);
    // Both fields must match, and only the first match is judged. The document itself is already
    // deleted when the callers get here, so it is not there to be found as its own partner.
    if (!all->Locate("DSYMBOLKL;DFAKTZ", {Value(contractor), Value(invoice)})) {
        const char* gap = deletedInternal ? ": " : ":  ";
        const char* gap2 = deletedInternal ? " : " : " :  ";
        ShowWarning("Uwaga !", std::string("Program nie znalazł powiązanego dokumentu\rz symbolem faktury") + gap +
                                   invoice + "\r" + "jaki był w usuniętym dokumencie" + gap2 + number + "\r\r" +
                                   "Może to oznaczać, że powiązany dokument " + "\r" + "został już wcześniej usunięty.");
        return;
    }
    const std::string found = all->FieldByName("DOWOD").AsString();
    const std::string date = all->FieldByName("DATAD").AsString();
    const int group = RegisterGroupOf(found);
    const std::string invoiceLine = "Faktura :  " + invoice + "    dla kontrahenta :  " + contractor;
    // The partner must come from the opposite side. After an internal purchase is deleted, a match
    // in group 11 is refused although contractor and invoice agree; after a sale, only groups 20
    // and 23 pass.
    if (deletedInternal ? (group != 10 && group != 14) : (group != 20 && group != 23)) {
        if (deletedInternal)
            ShowWarning("UWAGA ! - błędna grupa dowodu",
                        "Program znalazł dokument z symbolem faktury: " + invoice + "\r" +
                            "jaki był w usuniętym dokumencie : " + number + "\r" + "ale dokument ten nie spełnia warunku " +
                            "\r" + "powiązania z tym dokumentem." + "\r\r" + "Sprawdź pozostałe zapisy" + "\r" +
                            "Symbol faktury : " + invoice + "   dla kontrahenta : " + contractor + "\r\r" +
                            "Brak zapisów może oznaczać, że powiązany dokument" + "\r" + "został już wcześniej usunięty.");
        else
            ShowWarning("UWAGA ! - błędna grupa dowodu",
                        "Dokument odszukany :  " + found + "  z dnia:  " + date + "\r" + invoiceLine + "\r" +
                            "Dokument usunięty :  " + number + "\r" + invoiceLine + "\r\r" +
                            "Zgodność faktur dla kontrahenta oznaczają " + "\r" +
                            "błędną numerację faktur (dublowanie faktur)" + "\r" +
                            "i wskazują, że NIE jest to powiązany dokument." + "\r\r" +
                            "Sprawdź czy istnieje inny dokument wewnętrzny gr.20 lub 23" + "\r" + "o kwocie Brutto = " +
                            FormatAmountGrouped(deletedGross) + "\r\r" + "Jeśli tak to usuń ten dokument " + "\r" +
                            "- Odksięguj " + "\r" + "- Usuń wszystkie zapisy dekretów " + "\r" + "- Usuń z listy dokumentów");
        return;
    }
    // The columns follow the side of the document found, not of the one deleted: a deleted
    // purchase is compared with a sale's net and VAT, and the other way round.
    const double foundGross = deletedInternal ? SaleGross(*all) : PurchaseGross(*all);
    const std::string b = FormatAmountGrouped(deletedGross);
    const std::string both = "Dokument odszukany :  " + found + "  z dnia:  " + date + "\r" + invoiceLine + "\r" +
                             "Brutto = " + FormatAmountGrouped(foundGross) + "\r\r" + "Dokument usunięty :  " + number +
                             "\r" + invoiceLine + "\r" + "Brutto = " + b;
    // The amounts are sums of doubles, so they are compared with a tolerance well below 0.01:
    // 123.00 and 123.0000001 match, 123.00 and 123.01 do not.
    if (std::fabs(deletedGross - foundGross) < 0.001) {
        std::string text = both + "\r\r" + "Zgodność faktur dla kontrahenta oraz kwoty Brutto" + "\r" +
                           "wskazują, że JEST to powiązany dokument." + "\r\r";
        if (!deletedInternal)
            text += "Jeśli tak to usuń dokument < " + found + " >" + "\r" + "- Odksięguj " + "\r" +
                    "- Usuń wszystkie zapisy dekretów " + "\r" + "- Usuń < " + found + " > z listy dokumentów" + "\r\r";
        text += std::string("Po sprawdzeniu, dokument należy usunąć samemu.") + "\r\r" + "Czy odksięgować dokument ?" +
                "\r\r" + "<TAK> - Odksięguj " + found + "        <NIE> - Anuluj";
        if (!AskStop("UWAGA - powiązany dokument - sprawdź", text)) {
            ErrorBeep();
            return;
        }
        // The match was found on the clone, whose position is its own. The register has to be
        // moved to the same document, because Unpost changes the register's current row.
        if (!FocusDocument(r, found)) {
            ErrorBeep();
            return;
        }
        Unpost(r);  // the operator deletes it himself after checking
        return;
    }
    const char* other = deletedInternal ? "Sprawdź czy istnieje inny dokument sprzedaży"
                                        : "Sprawdź czy istnieje inny dokument wewnętrzny";
    std::string tail = std::string("Jeśli tak to usuń ten dokument ") + "\r" + "- Odksięguj " + "\r";
    if (!deletedInternal) tail += std::string("- Usuń wszystkie zapisy dekretów ") + "\r";
    tail += "- Usuń z listy dokumentów";
    ShowWarning("UWAGA ! - błędne kwoty Brutto",
                both + "\r\r" + "Zgodność faktur dla kontrahenta ale RÓŻNE kwoty Brutto" + "\r" +
                    "oznaczają błędną numerację faktur (dublowanie faktur)" + "\r" +
                    "i wskazują, że NIE jest to powiązany dokument." + "\r\r" + other + "\r" + "o kwocie Brutto = " + b +
                    "\r\r" + tail);
}

namespace {

const char* const kCancelledText =
    "Zmiana funkcji kasowania dowodów.\rNie można usunąć nagłówka dowodu, gdy\ristnieją zapisy. Najpierw usuń "
    "zapisy w dowodzie.\r\r- Odksięguj\r- Wczytaj dowód\r- Usuń wszystkie rekordy księgowań w dowodzie\r- Po "
    "zapisie można usunąć nagłówek dowodu.";

}  // namespace

// The reference shows the shared string itself, so its text changes with the next
// PrepareDocumentOpen; copy it if it must outlive that call.
const std::string& CurrentSalesType() { return SalesTypeOfFocused(); }

void PrepareDocumentOpen(const ClientDataSet& reg, WorkingContext& c) {
    // An empty CurrentDocumentNumber is how callers learn that there is no document. The other
    // context fields then keep the values of the document prepared before, so the number must be
    // tested first.
    if (!reg.Active() || reg.IsEmpty() || Text(reg, "DOWOD").empty()) {
        c.CurrentDocumentNumber.clear();
        return;
    }
    c.CurrentDocumentNumber = Text(reg, "DOWOD");
    c.DocumentText = Text(reg, "TEKST");
    c.DocumentDate = Text(reg, "DATAD");
    // Takes the first four characters, so a date stored year first, such as 2024-03-15, gives
    // 2024. An empty date gives an empty year.
    c.DataYearText = c.DocumentDate.substr(0, 4);
    c.CurrentContractorSymbol = Text(reg, "DSYMBOLKL");
    // Only a document that is not posted may be edited; AddDocumentToClones uses the same flag the
    // other way round, to refuse unposted documents.
    c.EditMode = reg.FieldByName("KSIEGN").AsInteger() == 0;
    c.DocumentSum = reg.FieldByName("SUMAD").AsFloat();
    c.DocumentVatDate = Text(reg, "DATAR");
    c.DocumentPaymentDate = Text(reg, "DATAZ");
    SalesTypeOfFocused() = Text(reg, "DSTRANSPOZ");
}

// Group 22 is the one caption that depends on the context: on the company's VAT status and on
// whether the year is before 2019. A group without a case, such as 12, gets an empty caption.
std::string EditGroupCaption(int group, const WorkingContext& c) {
    switch (group) {
    case 0: return "00-  Bilans otwarcia ";
    case 10: return "10-  SPRZEDAŻ VAT ";
    case 11: return "11-  Korekta faktury sprzedaży z grupy 10";
    case 13: return "13-  Sprzedaż - Odwrotne obciążenie - Podatnikiem jest nabywca towarów/usług - do VAT-27";
    case 14: return "14-  Transakcje  wewnątrzwspólnotowe WDT, WNT, DPK, DPKa - do VAT-UE";
    case 15: return "15-  Korekta sprzedaży z grupy 10 -Do załącznika VAT-7 ZD - złe długi (-/+)";
    case 20: return "20-  ZAKUPY VAT ";
    case 21: return "21-  Korekta rejestru - Zakupy VAT ";
    case 22: {
        // The flag is inverted: "0" is treated as a VAT payer. With "0" and 2018 the caption
        // speaks of 50% VAT without the cost percentages; from 2019 on they are added.
        const bool payer = c.CompanyVatPayer == "0";
        const bool before2019 = c.CurrentYear < 2019;
        if (!payer)
            return before2019 ? "22-  ZAKUPY - paliwo i inne - samochód osobowy"
                              : "22-  ZAKUPY - paliwo i inne - samochód osobowy -20% - 75% - 100% kosztów";
        return before2019 ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy"
                          : "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy -20% - 75% - 100%  kosztów";
    }
    case 23:
        return "23-  ZAKUPY VAT-Typ zakupu=1 -wylicz.wg współcz.- prawo odlicz.pod.NALICZ.zw.z czynnościami OPOD. i ZW.";
    case 25: return "25-  ZAKUPY ŚRODKÓW TRWAŁYCH  VAT ";
    case 26: return "26-  ZAKUPY ŚR.TRWAŁYCH  50% VAT  - samochód osobowy";
    case 27:
        return "27-  ZAKUPY ŚR.TRW.-Typ zak.=1-wylicz.wg współcz.-prawo odlicz.pod.NALICZ.zw.z czynnościami OPOD. i ZW.";
    case 30: return "30-  Bank -  Import wyciągów bankowych ";
    case 40: return "40-  Inne  - Import z dodatku NBP ";
    case 60: return "60-  Kasa KP / KW - Import z dodatku KP-KW ";
    case 70: return "70-  Noty sprzedaży ";
    case 80: return "80-  Zapisy transakcji i rozliczeń  NIE wchodzące do rozrachunków";
    default: return "";
    }
}

// Works in a fixed order: take the row into the context, fill in its default types, show the form,
// store the month counter, offer the linked purchase, and filter the list again. The later steps
// use context values that the form and the earlier steps leave behind.
void OpenDocumentCommand(TDM& dm, WorkingContext& c, const DocumentCommandHost& host) {
    if (c.DataEngineFailed) return;
    ClientDataSet& r = dm.cdsNotyRejT;
    PrepareDocumentOpen(r, c);
    if (c.CurrentDocumentNumber.empty()) {
        if (host.focusList) host.focusList();
        return;
    }
    const int group = RegisterGroupOf(c.CurrentDocumentNumber);
    c.DocumentGroupCode = group;
    r.Edit();
    {
        // A null and the value 2010 both become 0; other values stay. The field is read back into
        // SelectedJournalNumber after the form.
        auto& transr = r.FieldByName("TRANSR");
        if (transr.IsNull() || transr.AsInteger() == 2010) transr.SetAsInteger(0);
    }
    c.DocumentGroupCaption = EditGroupCaption(group, c);
    auto field = [&](const char* name) -> qz::data::Field& { return r.FieldByName(name); };
    // Groups outside both ranges, such as 30, 60 or 80, get neither a link row nor default types.
    const bool sale = (group >= 10 && group <= 15) || group == 70;
    const bool purchase = (group >= 20 && group <= 23) || (group >= 25 && group <= 27);
    if (group == 0) {
        field("DSTRANSPOZ").SetAsString("");
        field("DZTYP").SetAsString("");
    }
    if ((sale || purchase) && c.EditMode && dm.cdsFakt_kontrahT.Active()) {
        // The search runs over all rows, hidden ones included, so that reopening a document does
        // not append a second row for the same number.
        auto links = dm.cdsFakt_kontrahT.CloneCursor();
        links->SetFiltered(false);
        if (!links->Locate("Dowod", {Value(c.CurrentDocumentNumber)})) {
            dm.cdsFakt_kontrahT.Append();
            dm.cdsFakt_kontrahT.FieldByName("Dowod").SetAsString(c.CurrentDocumentNumber);
            dm.cdsFakt_kontrahT.FieldByName("DataD").SetAsString(c.DocumentDate);
            dm.cdsFakt_kontrahT.Post();
        }
    }
    if (sale) {
        // A document carries one type only: a sale has DSTRANSPOZ and an empty DZTYP, a purchase
        // the reverse. Fields are written only when they differ from that, and a type already
        // chosen is kept.
        if (field("DSTRANSPOZ").AsString().empty()) field("DSTRANSPOZ").SetAsString("000");
        if (!field("DZTYP").AsString().empty()) field("DZTYP").SetAsString("");
    } else if (purchase) {
        if (field("DZTYP").AsString().empty()) {
            // The default is "2". Groups 23 and 27 get "1", and groups 22 and 26 get "1" only when
            // the deduction ratio is below 100: group 22 at 80 gives "1", at 100 it gives "2".
            const char* type = "2";
            if (group == 22 || group == 26) type = c.VatDeductionRatio >= 100 ? "2" : "1";
            if (group == 23 || group == 27) type = "1";
            field("DZTYP").SetAsString(type);
        }
        if (!field("DSTRANSPOZ").AsString().empty()) field("DSTRANSPOZ").SetAsString("");
    }
    r.Post();

    // The code below reads back what the form stored, so this call has to return only after the
    // form is closed.
    Launch().OpenDocumentForm(c.EditMode);

    // The form may have left the register on another row, and the field lambda reads the current
    // row, so the document is focused again first.
    if (FocusDocument(r, c.CurrentDocumentNumber)) {
        c.SelectedJournalNumber = static_cast<int>(field("TRANSR").AsInteger());
        // The form may have stored a later booking date (a new document's, or an
        // edited one's): the document may now be the year's latest.
        RaiseLastDocument(c, c.CurrentDocumentNumber, field("DATAD").AsString());
    }

    // The counter is stored only for a new, editable document; reopening an old one must not
    // change it. A failure is reported and the command goes on.
    if (NumberingModeOf(c.MonthlyRegisterNumbering) == NumberingMode::PerRegisterMonth && c.EditMode && c.NewDocument) {
        try {
            StoreMonthCounter(CountersYearFolder(c), c.DocumentGroupCode, c.CurrentMonth, c.NextRegisterNumber);
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby otwarcia zbioru : NrRejMc.db");
        }
    }

    const int internal = InternalGroupCode(c.ClosedDocumentSalesType);
    // The purchase is opened by a nested run of this command. The sales type is cleared before
    // that run, so it does not start another purchase from the same sale, and the sale's number is
    // saved as the linked one before a new number is asked for.
    if (internal != 0 && c.NewDocument) {
        c.DocumentGroupCode = internal;
        c.LinkedDocumentNumber = c.CurrentDocumentNumber;
        c.ClosedDocumentSalesType.clear();  // the sale's values are taken once
        if (c.VatDeductionRatio == 100)
            ShowInformation("Uwaga !", "Zostanie utworzony dokument zakupu \rpowiązany z dok. " +
                                           c.LinkedDocumentNumber + "\r\r" + "Uzupełnij go o zapisy księgowe.");
        if (AskNewDocumentNumber(dm, c)) OpenAppendedDocument(dm, c, host);
    }

    c.NewDocument = false;
    ListToSettlementMonth(r, c, host);
    // Filtering can move the cursor. The number is the one the context holds now, and a document
    // outside the month shown is simply not found.
    r.Locate("DOWOD", {Value(c.CurrentDocumentNumber)});
    if (host.focusList) host.focusList();
}

void OpenAppendedDocument(TDM& dm, WorkingContext& c, const DocumentCommandHost& host) {
    // OpenDocumentCommand takes the register's current row, so the appended document must be
    // focused before it is called.
    if (!FocusDocument(dm.cdsNotyRejT, c.CurrentDocumentNumber)) {
        c.NewDocument = false;  // nothing to open: no later command takes a document for a new one
        return;
    }
    OpenDocumentCommand(dm, c, host);
}

void ListToSettlementMonth(ClientDataSet& reg, const WorkingContext& c, const DocumentCommandHost& host) {
    if (host.clearGridFilter) host.clearGridFilter();
    // Controls are disabled so that attached views do not follow every step of the filtering.
    reg.DisableControls();
    if (host.filterToMonth)
        host.filterToMonth();
    else
        FilterDocumentsToMonth(reg, c);
    // The host's callback may already have enabled the controls; the test avoids enabling them
    // once too often.
    if (reg.ControlsDisabled()) reg.EnableControls();
}

bool AddDocumentToClones(TDM& dm, WorkingContext& c) {
    if (c.DataEngineFailed) return false;
    ClientDataSet& r = dm.cdsNotyRejT;
    PrepareDocumentOpen(r, c);
    const std::string dowod = c.CurrentDocumentNumber;
    // rfind with position 0 tests the beginning only, so "00-00- 0001" is refused as an opening
    // balance. EditMode is true for a document that is not posted.
    if (dowod.empty() || dowod.rfind("00-00", 0) == 0 || c.EditMode) {
        ShowWarning("UWAGA !", "Tego dowodu nie można dodać do listy sklonowanych dokumentów. \r\r"
                               "Dowody niezaksięgowane oraz BO nie można klonować.");
        return false;
    }
    // These context values are set before the checks below, so they change even when the document
    // turns out to be in the clone list already and false is returned.
    c.LinkedDocumentNumber = dowod;
    c.DocumentContractorSymbol = c.CurrentContractorSymbol;
    c.DocumentDate = Text(r, "DATAD");
    ClientDataSet& k = dm.cdsKlonNotyRejT;
    if (!k.Active()) return false;
    k.SetIndexFieldNames("DOWOD");
    if (k.Locate("DOWOD", {Value(dowod)})) {
        ShowWarning("UWAGA !", "Dowód :" + dowod + " już istnieje w liście sklonowanych dokumentów. ");
        return false;
    }
    static const char* const kFields[] = {
        "NRLP",       "DOWOD",      "DATAD",      "SUMAD",      "TEKST",      "DFAKTZ",    "DYSP",
        "DSYMBOLKL",  "D1NETTO22",  "D1NETTO07",  "D1NETTO05",  "D1NETTO03",  "D1NETTO00", "D1NETTOZW",
        "D1VAT22",    "D1VAT07",    "D1VAT05",    "D1VAT03",    "DSTRANSPOZ", "DSPOZOSN",  "DSPOZOSV",
        "DZZAKZWOL",  "DZWYLZW",    "DZWYLOPN",   "DZWYLOPV",   "DZOPZWN",    "DZOPZWV",   "DZPODNALWS",
        "DZPODNALSK", "DZPODNALKO", "DZPROPORCW", "DZPROPORCS", "DZTYP",      "NRLPDATA",  "KSIEGN",
        "TRANSR"};
    k.Append();
    // A field missing on either side is skipped, so the two tables need not have the same
    // structure. The new row is posted to the dataset but not applied here.
    for (const char* f : kFields)
        if (auto* from = r.FindField(f))
            if (auto* to = k.FindField(f)) to->SetValue(from->Value());
    k.Post();
    return true;
}

// Deletes the document the register stands on, header and satellite rows together.
// DeleteKeyCommand goes on to the partner only after Deleted; Refused and Cancelled both mean that
// the header is still there.
DeleteOutcome DeleteDocumentCommand(TDM& dm, WorkingContext& c, const DocumentCommandHost& host) {
    if (c.DataEngineFailed) return DeleteOutcome::NoDocument;
    ClientDataSet& r = dm.cdsNotyRejT;
    PrepareDocumentOpen(r, c);
    if (c.CurrentDocumentNumber.empty()) return DeleteOutcome::NoDocument;
    const std::string dowod = c.CurrentDocumentNumber;
    if (r.FieldByName("KSIEGN").AsInteger() != 0) {
        ShowWarning("UWAGA !", "Kasowanie dowodu zaksięgowanego niemożliwe.\r\r- Odksięguj dowód\r- Ponownie "
                               "uruchom procedurę usuwania dowodu.");
        return DeleteOutcome::Refused;
    }
    if (dowod.substr(0, 2) == "00") {
        ShowWarning("UWAGA !", "Kasowanie dowodu Bilansu Otwarcia niemożliwe.");
        return DeleteOutcome::Refused;
    }
    // Entries: none, or exactly one empty entry without a settlement link.
    auto entries = dm.cdsNotyT.CloneCursor();
    entries->SetFiltered(false);
    entries->SetFilter("[DOWOD] = " + QuotedPattern(dowod));
    entries->SetFiltered(true);
    const int count = entries->RecordCount();
    if (count >= 1) {
        // Two or more entries refuse at once. A single entry refuses when NRTRANS is above 0 or
        // when KONTO1 or KONTO2 is filled; the settlement case shows its own warning before the
        // general one.
        bool refuse = count >= 2;
        if (!refuse) {
            entries->First();
            if (entries->FieldByName("NRTRANS").AsInteger() > 0) {
                ShowWarning("UWAGA !", "W kasowanym dowodzie istnieje powiązanie zapisu z rozrachunkami.\r\r- "
                                       "Kasowanie anulowane\r- Usuń najpierw zapis z rozrachunków");
                refuse = true;
            } else if (!entries->FieldByName("KONTO1").AsString().empty() ||
                       !entries->FieldByName("KONTO2").AsString().empty()) {
                refuse = true;
            }
        }
        if (refuse) {
            ShowWarning("UWAGA - Kasowanie anulowane!", kCancelledText);
            return DeleteOutcome::Refused;
        }
        // The deletion stays in the dataset for now. It is saved with the header below or, when
        // the operator answers no, on its own.
        entries->Delete();
    }
    // A flag already set skips the question, which is how a paired sale is deleted without asking
    // twice. It stays set after this command, so whoever starts a new deletion must clear it
    // first, as DeleteKeyCommand does.
    if (!c.DeleteConfirmed)
        c.DeleteConfirmed = AskWarning("UWAGA !", "Kasowanie dowodu ? \r\rUsunięcie nagłówka dowodu :\r Symbol: < " +
                                                      dowod + " >" + "\r\r" + "Czy chcesz usunąć dowód ?");
    if (!c.DeleteConfirmed) {
        // The empty entry goes even so, as it always has.
        if (count >= 1) ApplyUnitAndReport({&dm.cdsNotyT});
        return DeleteOutcome::Cancelled;
    }

    // The empty entry, the header and the document's invoice and internal-document
    // rows go as one unit: a failure leaves every table as it was and the deletion
    // waiting for the year's save.
    FocusDocument(r, dowod);
    // Both positions are read before the deletion, because afterwards the register stands on
    // another row.
    const int nrlpdata = static_cast<int>(r.FieldByName("NRLPDATA").AsInteger());
    const int nrlp = static_cast<int>(r.FieldByName("NRLP").AsInteger());
    r.Delete();
    GiveBackDeletedCounters(c, nrlp, nrlpdata);
    DeleteKeyedRow(dm.cdsFakt_kontrahT, "Dowod", dowod);
    DeleteKeyedRow(dm.cdsDok_wewnT, "Dowod", dowod);
    // The tables that may be closed are added only when they are open. The result is Deleted even
    // if saving had to be put off.
    std::vector<ClientDataSet*> unit = {&dm.cdsNotyT, &r};
    for (ClientDataSet* ds : {&dm.cdsFakt_kontrahT, &dm.cdsDok_wewnT})
        if (ds->Active()) unit.push_back(ds);
    ApplyUnitAndReport(unit, "Usunięcie dowodu zostanie zapisane przy zamknięciu roku.");

    if (NumberingModeOf(c.MonthlyRegisterNumbering) == NumberingMode::PerRegisterMonth) {
        try {
            // An empty result leaves NextRegisterNumber as it was.
            if (auto counter = GiveBackMonthCounter(CountersYearFolder(c), dowod)) c.NextRegisterNumber = *counter;
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby otwarcia zbioru : NrRejMc.db");
        }
    }
    // The list moves to the document before the deleted one: after number 5 goes, it looks for 4.
    // After number 1 there is none and the cursor stays.
    if (nrlpdata - 1 > 0) r.Locate("NRLPDATA", {Value(std::int64_t(nrlpdata - 1))});
    // A gap in the numbering arises only when a later document remains. With DocumentCount at 9,
    // deleting number 5 brings the advice to renumber and deleting number 9 does not.
    if (nrlpdata < c.DocumentCount)
        ShowWarning("UWAGA !", "Po usunięciu dowodu, który nie był ostatnim w dzienniku\rnależy uruchomić "
                               "renumerację Lp dziennika.\r\r- wykonaj \"Narzędzia -> Renumeracja Lp dziennika\"");
    (void)host;
    return DeleteOutcome::Deleted;
}

// Sorts the focused document into one of three cases: an internal purchase takes its sale with it,
// a linked sale sends the operator to its internal document first, and the rest goes to the plain
// deletion.
void DeleteKeyCommand(TDM& dm, WorkingContext& c, const DocumentCommandHost& host) {
    if (c.DataEngineFailed) return;
    ClientDataSet& r = dm.cdsNotyRejT;
    // Clears a confirmation left by an earlier deletion, which would otherwise let this one
    // through without a question.
    c.DeleteConfirmed = false;
    PrepareDocumentOpen(r, c);
    if (c.CurrentDocumentNumber.empty()) return;
    const std::string number = c.CurrentDocumentNumber;
    // The suffix is the last four characters of the 15-character number, the part the number
    // dialog shows as "Kod". A shorter number has none and so skips the substr.
    const std::string suffix = number.size() >= 15 ? number.substr(11, 4) : "";
    // The sales type has to be read right after PrepareDocumentOpen, before another document
    // replaces it. It also outranks the suffix: a linked sale is not treated as internal.
    const bool linkedSale = IsLinkedSalesType(CurrentSalesType());
    const bool internalDoc = IsInternalSuffix(suffix) && !linkedSale;
    ClientDataSet& w = dm.cdsDok_wewnT;
    auto links = w.CloneCursor();
    links->SetFiltered(false);

    if (internalDoc) {
        // A control row holds the sale in Dowod and the internal document in DowodWewn. As
        // DeleteDocumentCommand removes rows by Dowod, this one goes with the sale and not with
        // the internal document.
        if (links->Locate("DowodWewn", {Value(number)})) {
            const std::string sale = links->FieldByName("Dowod").AsString();
            c.LinkedDocumentNumber = sale;
            const std::string internal = number;
            // The internal document goes first. If it is refused or cancelled, the sale has not
            // been touched yet.
            if (DeleteDocumentCommand(dm, c, host) != DeleteOutcome::Deleted) return;
            if (!FocusDocument(r, sale)) {
                ErrorBeep();
                return;
            }
            // A posted sale would be refused by the deletion, which reads the current row again,
            // so it is focused and unposted before the call.
            Unpost(r);
            // The sale goes through the ordinary command (no second question); a
            // sale that still has entries is refused there and stays.
            if (DeleteDocumentCommand(dm, c, host) == DeleteOutcome::Deleted)
                ShowWarning("Dokumenty usunięte ", "Program usunął powiązane dokumenty.\r\rDokument wewnętrzny :  " +
                                                      internal + "\r" + "Dokument powiązany   :  " + sale);
            return;
        }
        // No control row: the internal document may be deleted by itself.
        const std::string invoice = Text(r, "DFAKTZ"), contractor = Text(r, "DSYMBOLKL");
        // The amount is taken now because the row no longer exists when CheckPartnerByInvoice
        // compares it.
        const double gross = PurchaseGross(r);
        if (!AskStop("Uwaga ! - brak zapisów kontrolnych",
                     "Nie znaleziono zapisów sprawdzających powiązanie \rusuwanego dokumentu wewnętrznego :  " + number +
                         "\r" + "z dokumentem sprzedaży." + "\r\r" + "Faktura : " + invoice +
                         "    dla kontrahenta :  " + contractor + "\r\r" +
                         "Może to dotyczyć dokumentów dodanych we wcześniejszych " + "\r" + "wersjach programu." +
                         "\r\r" + "Program umożliwia usunięcie dokumentu :  " + number + "\r" +
                         "ale konieczne jest także usunięcie dok.sprzedaży " + "\r\r" + "Po usunięciu  " + number +
                         " program spróbuje odszukać " + "\r" + "powiązanego dokumentu o symbolu faktury : " + invoice +
                         "\r\r" + "Czy chcesz usunąć dokument ?" + "\r\r" + "<TAK> - usuń dok. " + number +
                         "         <NIE> - Anuluj"))
            return;
        // The unposting is saved at once and stands even if the deletion below is cancelled.
        // DeleteConfirmed is still false, so that command asks its own question too.
        Unpost(r);
        // Without an invoice symbol there is nothing to search by, so the partner check is left
        // out.
        if (DeleteDocumentCommand(dm, c, host) == DeleteOutcome::Deleted && !invoice.empty())
            CheckPartnerByInvoice(dm, true, number, invoice, contractor, gross);
        return;
    }

    if (linkedSale) {
        // A sale with a control row is not deleted here. Its internal document is unposted and
        // opened instead, so that the operator can remove the entries; deleting that document
        // later takes the sale along.
        if (links->Locate("Dowod", {Value(number)})) {
            const std::string internal = links->FieldByName("DowodWewn").AsString();
            c.LinkedDocumentNumber = internal;
            if (!FocusDocument(r, internal)) return;
            Unpost(r);
            ShowWarning("Uwaga ! - dokumenty powiązane",
                        "Dokument sprzedaży : " + number + "\r" + "jest powiązany z dokumentem wewnętrznym : " +
                            internal + "\r\r" + "Usuń w pierwszej kolejności dokument wewnętrzny." + "\r\r" +
                            "- Usuń wszystkie zapisy dekretów " + "\r" + "- Usuń dokument : " + internal +
                            " z listy dokumentów" + "\r\r" + "Po usunięciu dok.wewnętrznego program usunie dok. " + number);
            // The register already stands on the internal document, and since it was just unposted
            // it opens for editing.
            OpenDocumentCommand(dm, c, host);
            return;
        }
        const std::string invoice = Text(r, "DFAKTZ"), contractor = Text(r, "DSYMBOLKL");
        const double gross = SaleGross(r);
        if (!AskStop("Uwaga ! - brak zapisów kontrolnych",
                     "Nie znaleziono zapisów sprawdzających powiązanie \rusuwanego dokumentu sprzedaży :  " + number +
                         "\r" + "z dokumentem wewnętrznym." + "\r\r" + "Faktura : " + invoice +
                         "    dla kontrahenta :  " + contractor + "\r\r" +
                         "Może to dotyczyć dokumentów dodanych we wcześniejszych " + "\r" + "wersjach programu." +
                         "\r\r" + "Program umożliwia usunięcie dokumentu :  " + number + "\r" +
                         "ale konieczne jest także usunięcie dok.wewnętrznego " + "\r\r" + "Po usunięciu  " + number +
                         " program spróbuje odszukać " + "\r" + "dokument wewnętrzny o symbolu faktury :  " + invoice +
                         "\r\r" + "Czy chcesz usunąć dokument ?" + "\r\r" + "<TAK> - usuń dok. " + number +
                         "         <NIE> - Anuluj"))
            return;
        Unpost(r);
        // The yes given above counts as the confirmation, so the deletion does not ask again.
        c.DeleteConfirmed = true;
        if (DeleteDocumentCommand(dm, c, host) == DeleteOutcome::Deleted && !invoice.empty())
            CheckPartnerByInvoice(dm, false, number, invoice, contractor, gross);
        return;
    }

    DeleteDocumentCommand(dm, c, host);
}

// Lets the operator pick a Word or Excel file, starting in the "Dokumenty" folder, and opens it
// with the system. False means that the choice was cancelled or the file could not be opened.
bool OpenFolderDocument(const WorkingContext& c, bool word) {
    qz::ui::FileDialogRequest req;
    req.defaultExtension = word ? "doc" : "xls";
    // The trailing star lets newer extensions through as well: *.doc* also matches .docx, and
    // *.xls* matches .xlsx and .xlsm.
    req.fileName = word ? "*.doc*" : "*.xls*";
    req.filter = word ? "Nazwa pliku | *.doc*" : "Nazwa pliku | *.xls*";
    req.initialFolder = qz::os::JoinPath(c.RqRootFolder, "Dokumenty");
    const std::optional<std::string> chosen = qz::ui::Dialogs().OpenFile(req);
    if (!chosen) return false;
    const std::string name = UpperCaseBaseName(*chosen);
    // The file is found whatever the letter case of its name on disk.
    std::string open = name;
    const std::filesystem::path np(name);
    // The upper-cased name may not exist on a disk that tells letter case apart, so the folder is
    // then searched without regard to case. If that finds nothing, the upper-cased name is tried
    // anyway and the failure is reported below.
    if (!std::filesystem::exists(np)) {
        const std::string found = qz::os::FindFileNoCase(np.parent_path().string(), np.filename().string());
        if (!found.empty()) open = found;
    }
    if (!qz::os::OpenDocument(open)) {
        ShowInformation("Uwaga !", "Wystąpił błąd przy otwarciu pliku : \r" + name);
        return false;
    }
    return true;
}

}  // namespace qz::core
