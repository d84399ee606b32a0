#include "documents/DocumentPosting.h"

#include <cmath>
#include <exception>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "documents/HeaderFields.h"
#include "documents/OpenDocument.h"
#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::data::ClientDataSet;
using qz::db::Value;
using qz::ui::MessageKind;

double Grosze(double x) {
    return static_cast<double>(std::llround(qz::core::RoundAmount(-2, x) * 100.0)) / 100.0;
}

DocumentData DocumentData::Of(qz::core::TDM& dm) {
    return DocumentData{dm.cdsNotyRejT, dm.cdsNotyT, dm.cdsKontaT, &dm.cdsKlienciT, &dm.cdsFakt_kontrahT};
}

namespace {

enum class Side { Debit, Credit };

std::string Text(ClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

void ShowOne(MessageKind kind, const std::string& caption, const std::string& text) {
    ShowMessages({{kind, caption, text}});
}

// Finds the account on the cursor: the symbol as stored, else the chart's account
// of the same code in another letter case (the chart holds one account per code,
// letters folded, as a new account is judged); or adds a missing one of four or
// more characters with the name "(2)" (both reported, unless `quiet`). False when
// the account is not in the chart.
bool FindOrAddAccount(ClientDataSet& accounts, const std::string& symbol, Side side, bool quiet = false) {
    if (accounts.Locate("SYMBOL", {Value(symbol)})) return true;
    if (accounts.Locate("SYMBOL", {Value(symbol)}, {true, false})) return true;
    if (qz::os::CharCount(symbol) < 4) {
        if (!quiet)
            ShowOne(MessageKind::WarningOk, "Uwaga !",
                "Błędny symbol konta : " + symbol + "\r" +
                    (side == Side::Debit ? "Popraw błędny zapis po stronie WN." : "Popraw błędny zapis po stronie MA."));
        return false;
    }
    accounts.Append();
    accounts.FieldByName("SYMBOL").SetAsString(symbol);
    accounts.FieldByName("NAZWA").SetAsString("(2)");
    accounts.FieldByName("STANWN").SetAsFloat(0);
    accounts.FieldByName("STANMA").SetAsFloat(0);
    accounts.FieldByName("OSTDOW").SetAsString("");
    accounts.FieldByName("OSTDATA").SetAsString("");
    accounts.FieldByName("GRP").SetAsString("00");
    accounts.FieldByName("Nrmaski").SetAsInteger(0);
    accounts.Post();
    if (!quiet)
        ShowOne(MessageKind::InformationOk, "Informacja",
            "Dopisanie brakującego symbolu konta : \r" + symbol + "\r" + "Uzupełnij nazwę konta w kartotece kont.");
    return false;
}

// Applies a dataset's pending changes; refused rows stay in its change log and the
// operator is told with the engine's text.
void ApplyChanges(ClientDataSet& ds) {
    if (ds.State() == qz::data::DataSetState::Edit || ds.State() == qz::data::DataSetState::Insert) ds.Post();
    if (ds.ChangeCount() == 0) return;
    const qz::data::ApplyResult r = ds.ApplyUpdates(-1);
    if (r.Ok()) return;
    std::string text;
    for (const auto& e : r.errors) text += e.message + "\r";
    ShowOne(MessageKind::Error, "Uwaga błąd !", text + "\r" + "Problem podczas zapisu zbioru : " + ds.Name());
}

// The data module's accounts cursor searchable over the whole chart.
void FreeAccounts(ClientDataSet& accounts) {
    accounts.SetMasterSource(nullptr, "");
    accounts.SetFiltered(false);
    accounts.SetIndexName("");
    accounts.SetIndexFieldNames("");
}

// Clears the closed-document values: what a stored new sale hands to the internal
// purchase document the main window makes after it.
void ClearClosedDocumentValues(qz::core::WorkingContext& c) {
    c.ClosedDocumentSalesType.clear();
    c.ClosedDocumentInvoice.clear();
    c.ClosedDocumentText.clear();
    c.ClosedDocumentVatDate.clear();
    c.ClosedDocumentPaymentDate.clear();
    c.ClosedDocumentSum = 0;
    c.ClosedDocumentNet = 0;
    c.ClosedDocumentVat = 0;
}

// Fills them from the header as the close has just written it, when the document
// is a new sale that makes an internal purchase document: its type, invoice,
// contractor, text, dates and sums as stored, the contractor typed or chosen alike.
void HandOnLinkedSale(ClientDataSet& header, int group) {
    auto& c = qz::core::Ctx();
    const std::string type = Text(header, "DSTRANSPOZ");
    if (!HandsOnToInternalPurchase(group, c.NewDocument, type)) return;
    c.LinkedDocumentNumber = c.CurrentDocumentNumber;
    c.ClosedDocumentSalesType = type;
    c.ClosedDocumentInvoice = Text(header, "DFAKTZ");
    c.ClosedDocumentSum = header.FieldByName("SUMAD").AsFloat();
    c.ClosedDocumentText = Text(header, "TEKST");
    c.ClosedDocumentVatDate = Text(header, "DATAR");
    c.ClosedDocumentPaymentDate = Text(header, "DATAZ");
    c.DocumentContractorSymbol = Text(header, "DSYMBOLKL");
    c.ClosedDocumentNet = header.FieldByName("SUMNETTO").AsFloat();
    c.ClosedDocumentVat = header.FieldByName("SUMVAT").AsFloat();
}

// The entries of the working context's document back into the running balances,
// as the close puts them: each amount rounded to grosze on its debit and credit
// account (a missing account added back, or reported, as at the opening; only
// added when `quiet`), the account's last posting date and document set, and the
// entries renumbered from 1 with the booking date; an entry naming its account in
// another letter case takes the chart's spelling of the account it is posted to.
// Returns every entry of the dataset, for the posting rule.
std::vector<PostingEntry> PutEntriesBack(DocumentData& d, bool quiet) {
    auto& c = qz::core::Ctx();
    ClientDataSet& entries = d.entries;
    std::vector<PostingEntry> all;
    int lp = 0;
    entries.DisableControls();
    for (entries.First(); !entries.Eof(); entries.Next()) {
        PostingEntry e{Text(entries, "DOWOD"), Text(entries, "KONTO1"), Text(entries, "KONTO2"),
                       entries.FieldByName("KWOTA").AsFloat()};
        all.push_back(e);
        if (e.dowod != c.CurrentDocumentNumber) continue;
        const double amount = Grosze(e.kwota);
        // The symbol of the account posted to (the entry's own when none is).
        auto addTo = [&](const std::string& symbol, Side side) {
            if (symbol.empty()) return symbol;
            // A missing account is added back (or reported) as at the opening, then posted to.
            if (!FindOrAddAccount(d.accounts, symbol, side, quiet) && !d.accounts.Locate("SYMBOL", {Value(symbol)}))
                return symbol;
            const char* field = side == Side::Debit ? "STANWN" : "STANMA";
            d.accounts.Edit();
            d.accounts.FieldByName(field).SetAsFloat(Grosze(d.accounts.FieldByName(field).AsFloat() + amount));
            d.accounts.FieldByName("OSTDATA").SetAsString(c.DocumentDate);
            d.accounts.FieldByName("OSTDOW").SetAsString(c.CurrentDocumentNumber);
            d.accounts.Post();
            return Text(d.accounts, "SYMBOL");
        };
        const std::string debit = addTo(e.konto1, Side::Debit);
        const std::string credit = addTo(e.konto2, Side::Credit);
        entries.Edit();
        if (debit != e.konto1) entries.FieldByName("KONTO1").SetAsString(all.back().konto1 = debit);
        if (credit != e.konto2) entries.FieldByName("KONTO2").SetAsString(all.back().konto2 = credit);
        if (entries.FieldByName("KWOTA").AsFloat() != amount) entries.FieldByName("KWOTA").SetAsFloat(amount);
        entries.FieldByName("LP").SetAsInteger(++lp);
        entries.FieldByName("DATA").SetAsString(c.DocumentDate);
        entries.Post();
    }
    entries.EnableControls();
    return all;
}

// The datasets a document's save stores as one unit: the register, the entries,
// the balances, and the contractors and invoice links when they are open.
std::vector<ClientDataSet*> DocumentUnit(DocumentData& d) {
    std::vector<ClientDataSet*> sets = {&d.header, &d.entries, &d.accounts};
    if (d.contractors && d.contractors->Active()) sets.push_back(d.contractors);
    if (d.invoices && d.invoices->Active()) sets.push_back(d.invoices);
    return sets;
}

}  // namespace

ReversalResult ReverseDocumentBalances(DocumentData& d, const std::string& dowod, const std::string& documentDate,
                                       bool quiet) {
    ReversalResult r;
    auto& c = qz::core::Ctx();
    const int lineCounter = c.EntryLineCounter;
    c.EntryLineCounter = 0;
    ClientDataSet& entries = d.entries;
    ClientDataSet& accounts = d.accounts;
    // What the walk changed, to be undone when it cannot finish: each entry's line
    // number and date as they were, each balance as it was.
    struct EntryWas {
        qz::data::Bookmark at;
        Value lp, data;
    };
    struct BalanceWas {
        std::string symbol;
        const char* field;
        Value value;
    };
    std::vector<EntryWas> entriesWere;
    std::vector<BalanceWas> balancesWere;
    // Nothing is written here: the renumbered entries and the balances they leave
    // wait in the change logs for the document's save, which stores them together
    // with its header.
    auto subtract = [&](const std::string& symbol, Side side, double amount) {
        if (symbol.empty() || !FindOrAddAccount(accounts, symbol, side, quiet)) return;
        const char* field = side == Side::Debit ? "STANWN" : "STANMA";
        balancesWere.push_back({Text(accounts, "SYMBOL"), field, accounts.FieldByName(field).Value()});
        accounts.Edit();
        accounts.FieldByName(field).SetAsFloat(Grosze(accounts.FieldByName(field).AsFloat() - amount));
        accounts.Post();
    };
    entries.DisableControls();
    try {
        for (entries.First(); !entries.Eof(); entries.Next()) {
            if (Text(entries, "DOWOD") != dowod) continue;
            entriesWere.push_back({entries.GetBookmark(), entries.FieldByName("LP").Value(),
                                   entries.FieldByName("DATA").Value()});
            entries.Edit();
            entries.FieldByName("LP").SetAsInteger(++c.EntryLineCounter);
            entries.FieldByName("DATA").SetAsString(documentDate);
            const double amount = Grosze(entries.FieldByName("KWOTA").AsFloat());
            const std::string k1 = Text(entries, "KONTO1"), k2 = Text(entries, "KONTO2");
            entries.Post();
            subtract(k1, Side::Debit, amount);
            subtract(k2, Side::Credit, amount);
            ++r.processed;
        }
    } catch (const std::exception& e) {
        // The opening stops: the balances and the entries go back to what they were.
        if (entries.State() != qz::data::DataSetState::Browse) entries.Cancel();
        if (accounts.State() != qz::data::DataSetState::Browse) accounts.Cancel();
        for (auto b = balancesWere.rbegin(); b != balancesWere.rend(); ++b) {
            if (!accounts.Locate("SYMBOL", {Value(b->symbol)})) continue;
            accounts.Edit();
            accounts.FieldByName(b->field).SetValue(b->value);
            accounts.Post();
        }
        for (auto w = entriesWere.rbegin(); w != entriesWere.rend(); ++w) {
            if (!entries.BookmarkValid(w->at)) continue;
            entries.GotoBookmark(w->at);
            entries.Edit();
            entries.FieldByName("LP").SetValue(w->lp);
            entries.FieldByName("DATA").SetValue(w->data);
            entries.Post();
        }
        entries.EnableControls();
        c.EntryLineCounter = lineCounter;
        r.failed = true;
        r.error = e.what();
        return r;
    }
    entries.EnableControls();
    return r;
}

void AddEntryToBalances(ClientDataSet& accounts, const std::string& konto1, const std::string& konto2,
                        double amount) {
    FreeAccounts(accounts);
    const double grosze = Grosze(amount);
    auto add = [&](const std::string& symbol, Side side) {
        if (symbol.empty()) return;
        if (!FindOrAddAccount(accounts, symbol, side) && !accounts.Locate("SYMBOL", {Value(symbol)})) return;
        const char* field = side == Side::Debit ? "STANWN" : "STANMA";
        accounts.Edit();
        accounts.FieldByName(field).SetAsFloat(Grosze(accounts.FieldByName(field).AsFloat() + grosze));
        accounts.Post();
    };
    add(konto1, Side::Debit);
    add(konto2, Side::Credit);
}

void WriteInvoiceLink(ClientDataSet& invoices, const std::string& dowod, const std::string& date,
                      const std::string& contractor, const std::string& invoice) {
    if (!invoices.Active() || dowod.empty()) return;
    if (invoices.State() != qz::data::DataSetState::Browse) invoices.Post();
    bool found = invoices.Locate("Dowod", {Value(dowod)});
    if (!found && invoices.Filtered()) {
        // Outside the current filter: the whole register is searched.
        invoices.SetFiltered(false);
        found = invoices.Locate("Dowod", {Value(dowod)});
    }
    if (found) {
        invoices.Edit();
    } else {
        invoices.Append();
        invoices.FieldByName("Dowod").SetAsString(dowod);
    }
    invoices.FieldByName("DataD").SetAsString(date);
    invoices.FieldByName("Symbolkl").SetAsString(contractor);
    invoices.FieldByName("Faktura").SetAsString(invoice);
    invoices.Post();
}

ReversalResult ReverseOpenDocument(DocumentData& d, bool quiet) {
    auto& c = qz::core::Ctx();
    FreeAccounts(d.accounts);
    const ReversalResult r = ReverseDocumentBalances(d, c.CurrentDocumentNumber, c.DocumentDate, quiet);
    if (r.failed) {
        // Shown as stored, without edits: its close writes nothing.
        c.EditMode = false;
        ShowOne(MessageKind::Error, "Uwaga błąd !",
                r.error + "\r\r" + "Nie można otworzyć dowodu " + c.CurrentDocumentNumber + " do edycji." + "\r" +
                    "Salda kont i zapisy dowodu pozostały bez zmian.");
    } else {
        HoldChartForOpenDocument(true);
    }
    return r;
}

ReversalResult OpenDocumentData(DocumentData& d) {
    auto& c = qz::core::Ctx();
    FreeAccounts(d.accounts);
    ReversalResult r;
    if (c.EditMode) {
        ClearClosedDocumentValues(c);
        r = ReverseOpenDocument(d);
    }
    c.EntryLineCounter = d.entries.RecordCount();
    // The default empty entry, only for a document that may be edited: a read-only
    // document is shown as it is stored.
    if (c.EntryLineCounter == 0 && c.EditMode) {
        ++c.LastEntryId;
        ++c.EntryLineCounter;
        d.entries.Append();
        d.entries.FieldByName("IDNOTY").SetAsInteger(c.LastEntryId);
        d.entries.FieldByName("DOWOD").SetAsString(c.CurrentDocumentNumber);
        d.entries.FieldByName("DATA").SetAsString(c.DocumentDate);
        d.entries.FieldByName("LP").SetAsInteger(c.EntryLineCounter);
        d.entries.FieldByName("KONTO1").SetAsString("");
        d.entries.FieldByName("KONTO2").SetAsString("");
        d.entries.FieldByName("KWOTA").SetAsFloat(0);
        d.entries.FieldByName("OPIS").SetAsString(c.DocumentText);
        d.entries.Post();
        ShowOne(MessageKind::WarningOk, "Uwaga !",
                "Nie znaleziono zapisów dla dowodu : " + c.CurrentDocumentNumber + "\r\r" +
                    "Program dopisze domyślny (pusty) rekord. " + "\r" + "Sytuacja taka powstaje po usunięciu wszystkich " +
                    "\r" + "zapisów księgowych i ponownym wczytaniu dowodu." + "\r\r" +
                    "Inną przyczyną takiej sytuacji może być błąd podczas zapisu danych." + "\r" +
                    "Sprawdź poprawność zapisów i uzupełnij brakujące dane." + "\r\r" +
                    "Błąd ten mógł zdarzyć się w sytuacji awaryjnej powodującej niestabilną pracę programu.");
    }
    return r;
}

namespace {

// The header values that the close takes from the form and the working context:
// the description, the document sum and booking date, the VAT and payment dates as
// the editors show them (whatever is not a date of the calendar is stored as the
// booking date; an empty editor stands for it too), the operator, the contractor,
// and the register columns left empty as 0. The header is left in edit state; the
// posted flag and the purchase code's breakdown of the register are the close's own.
void WriteHeaderFromForm(ClientDataSet& header, int group, const std::string& headerText, double documentSum,
                         const std::string& vatDateText, const std::string& paymentDateText) {
    auto& c = qz::core::Ctx();
    c.DocumentSum = documentSum;
    c.DocumentText = headerText;
    if (header.State() == qz::data::DataSetState::Browse) header.Edit();
    header.FieldByName("TEKST").SetAsString(c.DocumentText);
    header.FieldByName("SUMAD").SetAsFloat(c.DocumentSum);
    header.FieldByName("DATAD").SetAsString(c.DocumentDate);
    auto checkedDate = [&](const std::string& shown) {
        const std::string iso = IsoFromDisplay(shown, c.DateOrderIsYmd);
        return IsValidIsoDate(iso) ? iso : c.DocumentDate;
    };
    c.DocumentVatDate = checkedDate(vatDateText);
    header.FieldByName("DATAR").SetAsString(c.DocumentVatDate);
    if (group == 0 || group == 30 || group == 40 || group == 60 || group == 70 || group == 80) {
        header.FieldByName("DATAR").SetAsString("");
        header.FieldByName("DATAZ").SetAsString("");
    }
    header.FieldByName("DYSP").SetAsString(c.OperatorCode);
    for (const char* f : {"D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00", "D1NETTOZW", "D1VAT22",
                          "D1VAT07", "D1VAT05", "D1VAT03"})
        if (header.FieldByName(f).IsNull()) header.FieldByName(f).SetAsFloat(0);
    if (group == 0) header.FieldByName("DSYMBOLKL").SetAsString("");
    if ((group >= 10 && group <= 15) || IsPurchaseGroup(group)) {
        c.DocumentPaymentDate = checkedDate(paymentDateText);
        header.FieldByName("DATAZ").SetAsString(c.DocumentPaymentDate);
    }
    if (IsVatGroup(group)) header.FieldByName("DSYMBOLKL").SetAsString(c.CurrentContractorSymbol);
}

// What the header check reads of every document: the editors' day and dates, the
// booking date, the year and the number, and the date order.
HeaderInput HeaderInputOf(const CloseEditors& editors) {
    const auto& c = qz::core::Ctx();
    HeaderInput in;
    in.group = c.DocumentGroupCode;
    in.dayText = editors.dayText;
    in.vatDateText = editors.vatDateText;
    in.paymentDateText = editors.paymentDateText;
    in.documentDate = c.DocumentDate;
    in.dataYear = c.DataYearText;
    in.documentNumber = c.CurrentDocumentNumber;
    in.dateOrderIsYmd = c.DateOrderIsYmd;
    in.dateSeparator = c.DateSeparator.empty() ? "-" : c.DateSeparator;
    return in;
}

}  // namespace

bool CloseQuery(int group, const CloseEditors& e, double documentSum) {
    if (!e.invoiceFieldEnabled || !IsVatGroup(group)) return false;
    if (!e.contractorText.empty() && !e.invoiceText.empty()) return false;
    std::string text = "Uzupełnij wymagane dane dla pola: ";
    if (e.invoiceText.empty()) text += "\rFaktura";
    if (e.contractorText.empty()) text += "\rKontrahent";
    if (documentSum != 0) ShowOne(MessageKind::WarningOk, "Uwaga !!! ", text + "\r\r" + "Dokument nie zostanie zaksięgowany.");
    return true;
}

CloseResult CloseDocumentData(DocumentData& d, const CloseEditors& editors, bool postingBlocked) {
    auto& c = qz::core::Ctx();
    CloseResult result;
    ClientDataSet& header = d.header;
    ClientDataSet& entries = d.entries;
    const int group = c.DocumentGroupCode;

    // 1. The header check. What a closed sale hands on is this close's own: nothing
    // until it has stored the document, so a refused close leaves none behind.
    if (c.EditMode) {
        ClearClosedDocumentValues(c);
        HeaderInput in = HeaderInputOf(editors);
        in.contractorText = editors.contractorText;
        in.invoiceText = editors.invoiceText;
        in.newDocument = c.NewDocument;
        in.documentSum = c.DocumentSum;
        in.entryLineCounter = c.EntryLineCounter;
        in.salesType = Text(header, "DSTRANSPOZ");
        in.purchaseCode = Text(header, "DZTYP");
        in.sumVat = header.FieldByName("SUMVAT").AsFloat();
        in.currentEntryHasAccount =
            !entries.IsEmpty() && (!Text(entries, "KONTO1").empty() || !Text(entries, "KONTO2").empty());
        if (d.invoices && d.invoices->Active() && !editors.contractorText.empty() && !editors.invoiceText.empty())
            in.invoice = FindOtherInvoice(*d.invoices, editors.contractorText, editors.invoiceText,
                                          c.CurrentDocumentNumber);
        result.header = ValidateDocumentHeader(in);
        ShowMessages(result.header.messages);
        const HeaderOutcome& h = result.header;
        if (!h.documentVatDate.empty()) c.DocumentVatDate = h.documentVatDate;
        if (!h.documentPaymentDate.empty()) c.DocumentPaymentDate = h.documentPaymentDate;
        if (h.headerRejected) {
            result.headerRejected = true;
            result.focus = h.focus;
            return result;
        }
        postingBlocked = postingBlocked || h.postingBlocked;
    }

    // 2. The whole chart.
    FreeAccounts(d.accounts);

    double costTypeDebit = 0, costCentreDebit = 0, costTypeCredit = 0;
    if (c.EditMode) {
        // 3.1-3.2 The entries back into the balances, renumbered.
        c.DocumentSum = 0;
        PostingInput in;
        in.group = group;
        in.documentNumber = c.CurrentDocumentNumber;
        in.salesType = Text(header, "DSTRANSPOZ");
        in.companyVatPayer = c.CompanyVatPayer;
        in.receivablesAccount = c.ReceivablesAccount;
        in.payablesAccount = c.PayablesAccount;
        in.outputVatAccount = c.OutputVatAccount;
        in.inputVatAccount = c.InputVatAccount;
        in.sumNetto = header.FieldByName("SUMNETTO").AsFloat();
        in.sumVat = header.FieldByName("SUMVAT").AsFloat();
        in.sumBrutto = header.FieldByName("SUMBRUTTO").AsFloat();
        in.postingBlocked = postingBlocked || entries.IsEmpty();
        in.entries = PutEntriesBack(d, false);

        // 3.4-3.6 The totals and the posted flag.
        result.posting = EvaluatePosting(in);
        const PostingOutcome& p = result.posting;
        ShowMessages(p.messages);
        costTypeDebit = p.costTypeDebit;
        costCentreDebit = p.costCentreDebit;
        costTypeCredit = p.costTypeCredit;

        if (!p.surplusEntry) {
            WriteHeaderFromForm(header, group, editors.headerText, p.documentSum, result.header.vatDateText,
                                result.header.paymentDateText);
            header.FieldByName("KSIEGN").SetAsInteger(p.ksiegn);
            header.FieldByName("KSIEG").SetAsString(p.ksieg);
            // The purchase code's breakdown of the register.
            if (IsPurchaseGroup(group)) {
                for (const char* f : {"DZOPZWN", "DZOPZWV", "DZWYLOPN", "DZWYLOPV", "DZWYLZW", "DZZAKZWOL"})
                    header.FieldByName(f).SetAsFloat(0);
                const std::string code = Text(header, "DZTYP");
                const double net = header.FieldByName("SUMNETTO").AsFloat();
                const double vat = header.FieldByName("SUMVAT").AsFloat();
                const double netTaxed = qz::core::RoundAmount(
                    -2, net - (header.FieldByName("D1NETTO00").AsFloat() + header.FieldByName("D1NETTOZW").AsFloat()));
                if (code == "1") {
                    header.FieldByName("DZOPZWN").SetAsFloat(netTaxed);
                    header.FieldByName("DZOPZWV").SetAsFloat(vat);
                } else if (code == "2") {
                    header.FieldByName("DZWYLOPN").SetAsFloat(netTaxed);
                    header.FieldByName("DZWYLOPV").SetAsFloat(vat);
                } else if (code == "3") {
                    header.FieldByName("DZWYLZW").SetAsFloat(header.FieldByName("D1NETTOZW").AsFloat());
                } else if (code == "4") {
                    header.FieldByName("DZZAKZWOL").SetAsFloat(net);
                } else if (code >= "5" && code <= "8") {
                    header.FieldByName("DZWYLOPV").SetAsFloat(vat);
                }
            }
            header.Post();
            // The document's own invoice row follows the header's contractor and invoice.
            if (IsVatGroup(group) && d.invoices && d.invoices->Active() && !Text(header, "DFAKTZ").empty())
                WriteInvoiceLink(*d.invoices, c.CurrentDocumentNumber, c.DocumentDate, Text(header, "DSYMBOLKL"),
                                 Text(header, "DFAKTZ"));
            // The contractor named by the document keeps its last template and date.
            if (IsVatGroup(group) && d.contractors && d.contractors->Active()) {
                const std::string symbol = Text(header, "DSYMBOLKL");
                if (!symbol.empty() && d.contractors->Locate("SYMBOLKL", {Value(symbol)})) {
                    d.contractors->Edit();
                    d.contractors->FieldByName(IsSalesGroup(group) ? "TYPTRANS" : "TYPTRANZ")
                        .SetAsInteger(c.SelectedTemplateNumber);
                    d.contractors->FieldByName("OSTDATA").SetAsString(c.DocumentDate);
                    d.contractors->Post();
                }
            }
        }
        HandOnLinkedSale(header, group);

        // 3.10 The datasets to their tables, as one unit: the header, its entries and
        // the balances they make are stored together or not at all.
        HoldChartForOpenDocument(false);
        result.saved = qz::core::ApplyUnitAndReport(DocumentUnit(d), "Zapis zostanie ponowiony przy zamknięciu roku.");
    }

    // 4. The cost control, in every mode.
    ShowMessages(CostControlMessages(c.CostSettlementAccount, costTypeDebit, costCentreDebit, costTypeCredit));
    return result;
}

StoreOutcome StoreOpenDocument(DocumentData& d, const CloseEditors& editors) {
    auto& c = qz::core::Ctx();
    ClientDataSet& header = d.header;
    StoreOutcome result;
    // The dates are judged as the close judges them before anything is stored: a
    // date the close would refuse is said now and the booking date stored instead,
    // so that nothing derived from the stored header (the settlements' due dates)
    // holds a date the document cannot keep.
    result.dates = JudgeHeaderDates(HeaderInputOf(editors));
    ShowMessages(result.dates.messages);
    FreeAccounts(d.accounts);
    if (header.State() == qz::data::DataSetState::Edit || header.State() == qz::data::DataSetState::Insert)
        header.Post();
    // The entries back into the balances, quietly: the close reports what it finds.
    PostingInput in;
    in.group = c.DocumentGroupCode;
    in.documentNumber = c.CurrentDocumentNumber;
    in.entries = PutEntriesBack(d, true);
    // The header takes what the close takes from the form; the posted flag and what
    // the close's checks decide wait for the close.
    const PostingOutcome totals = EvaluatePosting(in);
    if (!totals.surplusEntry) {
        WriteHeaderFromForm(header, c.DocumentGroupCode, editors.headerText, totals.documentSum,
                            result.dates.vatDateText, result.dates.paymentDateText);
        header.Post();
    }
    HoldChartForOpenDocument(false);
    result.saved = qz::core::ApplyUnitAndReport(DocumentUnit(d));
    return result;
}

bool EnsureTypeTable(const std::string& systemFolder, const std::string& fileName) {
    if (fileName.empty()) return false;
    if (qz::db::Table::Exists(systemFolder, fileName)) return true;
    const std::vector<TypeRow>* rows = nullptr;
    if (fileName == "Typ_sprzedaz17a.db") rows = &SalesTypeRows17a();
    else if (fileName == "Typ_sprzedaz17EU.db") rows = &SalesTypeRows17EU();
    else if (fileName == "Typ_sprzedaz17OO.db") rows = &SalesTypeRows17OO();
    else if (fileName == "Typ_Zakupy17.db") rows = &PurchaseCodeRows17();
    if (!rows) {
        // An older list ships with the system data and is never created here.
        ShowOne(MessageKind::WarningOk, "Uwaga !", "Brak zbioru : " + fileName);
        return false;
    }
    const bool sales = fileName != "Typ_Zakupy17.db";
    qz::db::TableDef def;
    def.fileName = fileName;
    def.fields = {sales ? qz::db::A("TYPSPRZ", 5) : qz::db::A("TYPZAK", 1), qz::db::A("OPIS", 150)};
    def.primaryKey = {sales ? "TYPSPRZ" : "TYPZAK"};
    try {
        // Built whole beside its name: an interrupted fill leaves no list short of its types.
        qz::db::BuildTableAside(systemFolder, def, [&](qz::db::Table& t) {
            for (const auto& r : *rows) {
                t.Append();
                t.SetField(0, Value(std::string(r.code)));
                t.SetField(1, Value(std::string(r.opis)));
                t.Post();
            }
            return std::int64_t(rows->size());
        });
    } catch (const std::exception& e) {
        ShowOne(MessageKind::WarningOk, "Uwaga !",
                std::string(e.what()) + "\r\r" + "Problem podczas próby utworzenia zbioru : " + fileName);
        return false;
    }
    return true;
}

void ApplyDocumentChanges(ClientDataSet& ds) { ApplyChanges(ds); }

namespace {
bool gChartHeld = false;
}

bool ChartHeldByOpenDocument() { return gChartHeld; }
void HoldChartForOpenDocument(bool held) { gChartHeld = held; }

}  // namespace qz::documents
