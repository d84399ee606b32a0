/*
 * Chooses, fills and lays out the printed forms of an accounting document. PrintMenuFor decides
 * the menu items for a register group, TemplateFor turns the chosen item into a template name and
 * code, and DocumentTemplate builds the layout for that name. Values travel apart from the layout:
 * PrintValuesFromContext gathers them from the working context and the form, and
 * DocumentReportValue answers the bracketed names with them. The two halves meet in those names
 * alone, so a variable renamed on one side must be renamed on the other, and the voucher's
 * templateCode has to agree with the template being printed.
 */
#include "documents/DocumentPrintouts.h"

#include "core/WorkingContext.h"
#include "platform/os/Text.h"

namespace qz::documents {

using qz::db::Value;
using qz::report::Band;
using qz::report::kFrameAll;
using qz::report::kFrameBottom;
using qz::report::kFrameTop;
using qz::report::ReportTemplate;

// pk1 keeps its default of true, so the first posting order is offered for every group. Group 80
// gets a second item but is left out of popsUp, so the button there prints the first item at once.
PrintMenu PrintMenuFor(int group) {
    PrintMenu m;
    if ((group >= 20 && group <= 27) || group == 40 || group == 80) m.pk2 = true;
    if (group == 60) m.pk2 = m.kp = m.kw = true;
    if (group == 70) m.pk2 = false;
    m.popsUp = group == 40 || group == 60 || (group >= 20 && group <= 27);
    return m;
}

// Group 70 overrides the item: codes 1 and 2 both print the note there. For 3 and 4 a single entry
// shares template 112, so (4, 60, true) gives frxRepDow112_KP_KW and (4, 60, false) gives
// frxRepDow114_KW. An unlisted code gives an empty name and code 0, for which DocumentTemplate
// returns a default template.
TemplateChoice TemplateFor(int reportCode, int group, bool singleEntry) {
    switch (reportCode) {
        case 1:
        case 2:
            if (group == 70) return {"frxRepDow110NotySprz", 110};
            return {reportCode == 1 ? "frxRepDow111PK" : "frxRepDow111PK2", 111};
        case 3: return singleEntry ? TemplateChoice{"frxRepDow112_KP_KW", 112} : TemplateChoice{"frxRepDow113_KP", 113};
        case 4: return singleEntry ? TemplateChoice{"frxRepDow112_KP_KW", 112} : TemplateChoice{"frxRepDow114_KW", 114};
        default: return {};
    }
}

PrintValues PrintValuesFromContext(const VoucherValues& voucher, const std::string& contractorName,
                                   const std::string& contractorAddress, const std::string& contractorBankAccount,
                                   const std::string& yearText) {
    // The context is shared and can change; its values are copied into v, so a print already
    // prepared keeps what it was given.
    const auto& c = qz::core::Ctx();
    PrintValues v;
    v.programTitle = c.ProgramTitle;
    v.companyCity = c.CompanyCity;
    v.printDate = c.PrintDate;
    v.companyName1 = c.CompanyName1;
    v.companyName2 = c.CompanyName2;
    v.companyAddress = c.CompanyAddress;
    v.companyNip = c.CompanyNip;
    v.companyBankAccount3 = c.CompanyBankAccount3;
    v.companyShortName = c.CompanyShortName;
    v.documentContractorNip = c.DocumentContractorNip;
    // A name prepared with the voucher wins over the form's contractor, which is the fallback when
    // it is empty. The address and bank account have no such override.
    v.contractorName = voucher.contractorName.empty() ? contractorName : voucher.contractorName;
    v.contractorAddress = contractorAddress;
    v.contractorBankAccount = contractorBankAccount;
    v.yearText = yearText;
    v.voucher = voucher;
    return v;
}

// The names tried first are answered for all templates; the rest depend on w.templateCode, so one
// name can have a value under one code and none under another. KWOTA, for example, is the printed
// debit under 112 and is left untouched under 113. Page and TotalPages, which the layouts also
// use, are not answered here.
void DocumentReportValue(const PrintValues& v, const std::string& name, Value& value) {
    // Ignoring letter case matters: the layouts write [NipUPar] and [RachUPar] where the tests
    // below spell NIPUPar and RACHUPAR.
    auto is = [&](const char* n) { return qz::os::EqualNoCase(name, n); };
    const VoucherValues& w = v.voucher;
    if (is("SystemPar")) value = Value(v.programTitle);
    else if (is("MiastoWDR")) value = Value(v.companyCity);
    else if (is("DataWydr")) value = Value(v.printDate);
    else if (is("NazwaUPar1")) value = Value(v.companyName1 + " " + v.companyName2);
    else if (is("AdresUPar")) value = Value(v.companyAddress);
    else if (is("NAZWAFPAR1")) value = Value(v.contractorName);
    else if (is("ADRESFPAR")) value = Value(v.contractorAddress);
    else if (is("NIPUPar")) value = Value(v.companyNip);
    else if (is("RACHUPAR")) value = Value(v.companyBankAccount3);
    else if (is("NIPFirmyPar")) value = Value(v.documentContractorNip);
    else if (is("NazSkrUPar")) value = Value(v.companyShortName);
    else if (is("KasaPar")) value = Value(w.cashLabel);
    else if (is("KontoPar")) value = Value(w.accountLabel);
    else if (w.templateCode == 110) {
        if (is("FAKTURA")) value = Value(w.title);
        else if (is("RachFPar")) value = Value(v.contractorBankAccount);
        else if (is("ZAPLATAZWROT")) value = Value(w.payLabel);
        else if (is("DOZAPLATY")) value = Value(w.amountText);
        else if (is("ZAPLACONO")) value = Value(w.paidText);
        else if (is("Slownie")) value = Value(w.amountWords);
        else if (is("TEKSTUWAGI")) value = Value(w.remarks);
        else if (is("DATASPRZ")) value = Value(std::string());
    } else if (w.templateCode == 111) {
        // There is no FAKTURA for this code, because the posting orders read the number straight
        // from the field DOWOD. The two totals come prepared in the voucher and are not summed by
        // the report.
        if (is("Tekstdowodu")) value = Value(w.dialogText);
        else if (is("RazemWN")) value = Value(w.printedDebit);
        else if (is("RazemMA")) value = Value(w.printedCredit);
        else if (is("RokW")) value = Value(v.yearText);
    } else if (w.templateCode == 112) {
        // The one printed entry takes its amount, account and text from the voucher; SingleVoucher
        // reads nothing but the date from the dataset.
        if (is("FAKTURA")) value = Value(w.title);
        else if (is("DOZAPLATY")) value = Value(w.amountText);
        else if (is("Slownie")) value = Value(w.amountWords);
        else if (is("KWOTA")) value = Value(w.printedDebit);
        else if (is("KONTO")) value = Value(w.selectedAccount);
        else if (is("OPIS")) value = Value(w.dialogText);
    } else if (w.templateCode == 113 || w.templateCode == 114) {
        // The rows of these two templates read amount, account and text from cdsNoty, so just the
        // heading and the totals need an answer.
        if (is("FAKTURA")) value = Value(w.title);
        else if (is("DOZAPLATY")) value = Value(w.amountText);
        else if (is("Slownie")) value = Value(w.amountWords);
    }
}

namespace {

const char* kCds = "cdsNoty";
const char* kDocumentGroup = "[cdsNoty.\"DOWOD\"]";

void Footer(ReportTemplate& t) {
    Band& f = t.PageFooter(6);
    f.Line(0, 0.5, 190, 0.5);
    f.Text(0, 1, 120, 4, "Druk : [DataWydr] [SystemPar]").Size(7);
    f.Text(140, 1, 50, 4, "Strona [Page] z [TotalPages]").Right().Size(7);
}

void CompanyBlock(Band& b, double y, bool withNip) {
    b.Text(0, y, 110, 5, "[NazwaUPar1]").Bold();
    b.Text(0, y + 5, 110, 5, "[AdresUPar]");
    if (withNip) b.Text(0, y + 10, 110, 5, " NIP : [NIPUPar]");
}

// Both variants share the title, the entry table and the totals. The flag changes the name and the
// summary band, which grows from 36 to 72 to hold the boxes for the checks and the other
// signatories.
ReportTemplate PostingOrder(bool approvals) {
    ReportTemplate t;
    t.name = approvals ? "frxRepDow111PK2" : "frxRepDow111PK";
    Band& title = t.ReportTitle(17);
    CompanyBlock(title, 0, true);
    title.Text(130, 0, 60, 5, "[MiastoWDR]").Right();
    // The document's number and date come from its first entry: they head the one
    // group of the document's entries.
    t.Master(kCds, 5);
    Band& head = t.Group(kDocumentGroup, 22, 0).header;
    head.Text(0, 1, 190, 7, "PK Nr [cdsNoty.\"DOWOD\"] z dnia [cdsNoty.\"DATA\"]").Center().Bold().Size(12);
    head.Text(0, 9, 190, 6, "Opis: [Tekstdowodu]").Wrap();
    // The widths 10, 80, 35, 35 and 30 add up to 190, and their running sums 10, 90, 125 and 160
    // are the x positions of the master cells below. A column changed here has to be moved there
    // too, as do the totals at x 90 and 125 under the two account columns.
    head.Row(0, 16, 6, {{10, "Lp"}, {80, "Opis"}, {35, "Konto WN"}, {35, "Konto MA"}, {30, "Kwota"}}, kFrameAll, true);
    Band& m = t.master;
    m.Text(0, 0, 10, 5, "[cdsNoty.\"LP\"]").Right().Frame();
    m.Text(10, 0, 80, 5, "[cdsNoty.\"OPIS\"]").Frame().Wrap();
    m.Text(90, 0, 35, 5, "[cdsNoty.\"KONTO1\"]").Frame();
    m.Text(125, 0, 35, 5, "[cdsNoty.\"KONTO2\"]").Frame();
    m.Text(160, 0, 30, 5, "[cdsNoty.\"KWOTA\"]").Number("# ##0.00").Right().Frame();
    if (!approvals) {
        Band& s = t.ReportSummary(36);
        s.Text(60, 1, 30, 5, "RAZEM : ").Right().Bold();
        s.Text(90, 1, 35, 5, "[RazemWN]").Number("# ##0.00").Right().Frame();
        s.Text(125, 1, 35, 5, "[RazemMA]").Number("# ##0.00").Right().Frame();
        s.Line(0, 28, 70, 28);
        s.Text(0, 29, 70, 5, "Podpis osoby uprawnionej").Center().Size(7);
        s.Line(120, 28, 190, 28);
        s.Text(120, 29, 70, 5, "Wystawił").Center().Size(7);
    } else {
        Band& s = t.ReportSummary(72);
        s.Text(60, 1, 30, 5, "RAZEM : ").Right().Bold();
        s.Text(90, 1, 35, 5, "[RazemWN]").Number("# ##0.00").Right().Frame();
        s.Text(125, 1, 35, 5, "[RazemMA]").Number("# ##0.00").Right().Frame();
        s.Text(0, 10, 190, 5, "Zakup celowy, oszczędny, zgodny z planem finansowym").Frame();
        s.Text(0, 16, 95, 14, " Sprawdzono pod względem merytorycznym").Frame();
        s.Text(95, 16, 95, 14, " Sprawdzono pod względem formalnym i rachunkowym").Frame();
        s.Text(0, 31, 190, 6, " Ujęto w księgach rachunkowych pod datą :  [cdsNoty.\"DATA\"]").Frame();
        s.Line(0, 60, 70, 60);
        s.Text(0, 61, 70, 5, " Skarbnik").Center().Size(7);
        s.Line(120, 60, 190, 60);
        s.Text(120, 61, 70, 5, "Prezes / Przewodniczący").Center().Size(7);
    }
    Footer(t);
    return t;
}

// The buyer's block stands at x 0 and the issuer's at x 100, on the same rows. There is no title
// band: the whole heading is in the group header, whose last row starts at 70 with height 6 and so
// ends exactly at 76.
ReportTemplate SalesNote() {
    ReportTemplate t;
    t.name = "frxRepDow110NotySprz";
    t.Master(kCds, 5);
    Band& title = t.Group(kDocumentGroup, 76, 0).header;
    title.Text(120, 0, 70, 5, "[MiastoWDR], [cdsNoty.\"DATA\"]").Right();
    title.Text(0, 8, 190, 8, "NOTA KSIĘGOWA").Center().Bold().Size(14);
    title.Text(0, 16, 190, 6, "Nr [FAKTURA]").Center().Bold();
    title.Text(0, 22, 190, 5, "ORYGINAŁ / KOPIA").Center().Size(7);
    title.Text(0, 30, 90, 5, "Nabywca:").Bold();
    title.Text(0, 35, 90, 5, "[NAZWAFPAR1]").Wrap();
    title.Text(0, 45, 90, 5, "[ADRESFPAR]").Wrap();
    title.Text(0, 55, 90, 5, "NIP : [NIPFirmyPar]");
    title.Text(0, 60, 90, 5, "[RachFPar]");
    title.Text(100, 30, 90, 5, "Wystawca:").Bold();
    title.Text(100, 35, 90, 5, "[NazwaUPar1]").Wrap();
    title.Text(100, 45, 90, 5, "[AdresUPar]").Wrap();
    title.Text(100, 55, 90, 5, "NIP : [NipUPar]");
    title.Text(100, 60, 90, 5, "[RachUPar]");
    title.Row(0, 70, 6, {{30, "Obciążyliśmy"}, {30, "Uznaliśmy"}, {130, "Treść"}}, kFrameAll, true);
    Band& m = t.master;
    m.Text(0, 0, 30, 5, "[cdsNoty.\"KWOTA\"]").Number("# ##0.00").Right().Frame();
    m.Text(30, 0, 30, 5, "").Frame();
    m.Text(60, 0, 130, 5, "[cdsNoty.\"OPIS\"]").Frame().Wrap();
    Band& s = t.ReportSummary(50);
    // Summed by the report over the entries, unlike [DOZAPLATY] below, which is text prepared in
    // the voucher.
    s.Text(0, 0, 30, 5, "[SUM(cdsNoty.\"KWOTA\")]").Number("# ##0.00").Right().Frame();
    s.Text(30, 0, 30, 5, " Suma ").Bold();
    s.Text(0, 8, 40, 5, "[ZAPLATAZWROT]").Bold();
    s.Text(40, 8, 60, 5, "[DOZAPLATY]").Bold();
    s.Text(0, 14, 25, 5, " Słownie :");
    s.Text(25, 14, 165, 5, "[Slownie]").Wrap();
    s.Text(0, 20, 190, 5, "[ZAPLACONO]").Bold();
    s.Text(0, 26, 190, 5, "Uwagi : [TEKSTUWAGI]").Wrap();
    s.Text(0, 36, 190, 5, "Prosimy  o  zgodne  z  nami  zaksięgowanie  w/w  pozycji.");
    Footer(t);
    return t;
}

// The voucher's heading, issuer, cash and account labels and payer or payee; `y` is
// the copy's top.
void VoucherHead(Band& b, double y, const std::string& heading, const std::string& titleText) {
    // The head ends at y + 26 and both callers start their table at y + 28, so a taller head means
    // moving them as well.
    b.Text(0, y, 95, 5, heading).Size(7);
    b.Text(0, y + 5, 95, 5, "[NazwaUPar1]").Bold().Size(8);
    b.Text(0, y + 10, 95, 5, "[AdresUPar]").Size(8);
    b.Text(0, y + 15, 95, 5, "NIP : [NipUPar]  [RachUPar]").Size(8);
    b.Text(96, y + 3, 94, 7, titleText).Html().Size(10);
    b.Text(100, y + 11, 90, 5, "Data wystawienia [cdsNoty.\"DATA\"]").Size(8);
    b.Text(0, y + 21, 190, 5, "[NAZWAFPAR1]").Html().Wrap(false);
}

// Four boxes of 30 take x 0 to 120, the receipt signature x 125 to 190. The block is 14 high: from
// 15 it ends at 29 in the summary of 30 in AllEntriesVoucher, and from y + 58 at y + 72, just
// above the print line of SingleVoucher.
void Signatures(Band& b, double y, const std::string& lastBox) {
    b.Row(0, y, 9, {{30, "Wystawił"}, {30, "Sprawdził"}, {30, "Zatwiedził"}, {30, "Rap. kasowy  nr"}}, kFrameAll);
    b.Text(125, y, 65, 4, "Kwotę  powyższą  otrzymałem").Size(7);
    b.Line(125, y + 9, 190, y + 9);
    b.Text(125, y + 10, 65, 4, lastBox).Center().Size(7);
}

ReportTemplate SingleVoucher() {
    ReportTemplate t;
    t.name = "frxRepDow112_KP_KW";
    // Two copies of the voucher on one sheet, each with its own heading; the values
    // are the prepared ones, the date that of the document's first entry.
    t.Master(kCds, 0);
    // The master band has height 0, so the entries take no space and this group header draws the
    // whole sheet. The second copy starts at 138 and its last line ends at 138 + 78 = 216, within
    // the 270.
    Band& b = t.Group(kDocumentGroup, 270, 0).header;
    for (int copy = 0; copy < 2; ++copy) {
        const double y = copy * 138.0;
        // The title is [FAKTURA] alone because this layout serves both KP and KW;
        // AllEntriesVoucher writes the letters itself.
        VoucherHead(b, y, copy == 0 ? "ORYGINAŁ  " : "KOPIA      ", "[FAKTURA]");
        b.Row(0, y + 28, 6, {{30, "Kwota"}, {40, "[KasaPar]"}, {120, "Tytułem"}}, kFrameAll, true);
        b.Text(0, y + 34, 30, 6, "[KWOTA]").Number("# ##0.00").Right().Frame();
        b.Text(30, y + 34, 40, 6, "[KontoPar] [KONTO]").Frame();
        b.Text(70, y + 34, 120, 6, "[OPIS]").Frame();
        b.Text(0, y + 42, 30, 5, "Razem : ").Right().Bold();
        b.Text(30, y + 42, 60, 5, "[DOZAPLATY]").Bold();
        b.Text(0, y + 48, 25, 5, " Słownie :");
        b.Text(25, y + 48, 165, 5, "[Slownie]");
        Signatures(b, y + 58, "Podpis ODBIERAJĄCEGO   ");
        b.Text(0, y + 74, 120, 4, "Druk : [DataWydr] [SystemPar]").Size(6);
        if (copy == 0) b.Line(0, 134, 190, 134, 0.1);
    }
    // Footer is not used, as its print date line already stands inside both copies.
    Band& f = t.PageFooter(5);
    f.Text(140, 0, 50, 4, "Strona [Page] z [TotalPages]").Right().Size(7);
    return t;
}

ReportTemplate AllEntriesVoucher(bool kp) {
    ReportTemplate t;
    t.name = kp ? "frxRepDow113_KP" : "frxRepDow114_KW";
    t.Master(kCds, 5);
    Band& head = t.Group(kDocumentGroup, 34, 0).header;
    VoucherHead(head, 0, "ORYGINAŁ / KOPIA", kp ? " KP  [FAKTURA]" : " KW    [FAKTURA]");
    head.Row(0, 28, 6, {{30, "Kwota"}, {40, "[KontoPar]"}, {120, "Tytułem"}}, kFrameAll, true);
    Band& m = t.master;
    m.Text(0, 0, 30, 5, "[cdsNoty.\"KWOTA\"]").Number("# ##0.00").Right().Frame();
    // A KP lists the credit account and a KW the debit one, the fields PostingOrder puts under
    // Konto MA and Konto WN.
    m.Text(30, 0, 40, 5, kp ? "[cdsNoty.\"KONTO2\"]" : "[cdsNoty.\"KONTO1\"]").Frame();
    m.Text(70, 0, 120, 5, "[cdsNoty.\"OPIS\"]").Frame().Wrap();
    Band& s = t.ReportSummary(30);
    s.Text(0, 1, 30, 5, "Razem : ").Right().Bold();
    s.Text(30, 1, 60, 5, "[DOZAPLATY]").Bold();
    s.Text(0, 7, 25, 5, " Słownie :");
    s.Text(25, 7, 165, 5, "[Slownie]");
    Signatures(s, 15, kp ? "Podpis kasjera  " : "Podpis ODBIERAJĄCEGO   ");
    Footer(t);
    return t;
}

}  // namespace

// Names are matched exactly, letter case included, and are the six that TemplateFor can give.
// Another name, the empty one included, gives a default-built template and no error.
ReportTemplate DocumentTemplate(const std::string& name) {
    if (name == "frxRepDow111PK") return PostingOrder(false);
    if (name == "frxRepDow111PK2") return PostingOrder(true);
    if (name == "frxRepDow110NotySprz") return SalesNote();
    if (name == "frxRepDow112_KP_KW") return SingleVoucher();
    if (name == "frxRepDow113_KP") return AllEntriesVoucher(true);
    if (name == "frxRepDow114_KW") return AllEntriesVoucher(false);
    return {};
}

}  // namespace qz::documents
