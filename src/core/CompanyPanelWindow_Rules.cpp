// The company page's rules not tied to widgets: the tax-office chooser's list, the
// year's parameters read and stored, the VAT commands of the main window.
#include "core/CompanyPanelWindow.h"

#include "core/CompanyPanelWindow_Private.h"
#include "core/CompanyYear.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "shared/TypedAmount.h"

namespace qz::core {

using namespace companypanel;

namespace {

// A percentage as typed, read as an amount is: from 0 to 100, of at most `decimals` decimals.
std::optional<double> TypedPercent(const std::string& typed, int decimals, bool emptyIsZero) {
    // The typed text is judged as a number first and as a percentage after, so a share and a ratio
    // follow the same reading rules as amounts do elsewhere.
    const qz::shared::TypedAmount read = qz::shared::ReadTypedAmount(typed);
    // An empty text comes back as a fault of its own, so it has to be answered before the general
    // test below. With `emptyIsZero` it means 0; without it the text falls through and is refused.
    if (read.fault == qz::shared::TypedAmountFault::Empty && emptyIsZero) return 0.0;
    // Both ends of the range are accepted: 0 and 100 pass, 100.01 does not. With `decimals` 2,
    // 33.33 passes and 33.333 is refused; with `decimals` 0, even 50.5 is refused.
    if (!read.Ok() || read.value < 0 || read.value > 100 || qz::shared::DecimalsOf(read.value) > decimals)
        return std::nullopt;
    return read.value;
}

// Reads every field of the current row as text.
std::map<std::string, std::string> RowTexts(const qz::db::Table& t) {
    // The keys keep the spelling of the table's own field names, and the map compares them case by
    // case, so a later Get must spell a field exactly as the table does or it reads "".
    std::map<std::string, std::string> row;
    for (const auto& f : t.Fields()) row[f.name] = t.FieldByName(f.name).AsString();
    return row;
}

}  // namespace

// --- Rules of the page ---------------------------------------------------------------

std::optional<double> TypedPartnerShare(const std::string& typed) { return TypedPercent(typed, 2, true); }

// Unlike a partner's share, the ratio must be a whole number, and an empty text gives no value
// instead of 0.
std::optional<double> TypedDeductionRatio(const std::string& typed) { return TypedPercent(typed, 0, false); }

// The limits named in this message are those TypedPartnerShare passes to TypedPercent; a change to
// one must be made in the other.
std::string PartnerShareRefusal(const std::string& typed) {
    return "Błędny udział procentowy : " + typed + "\rWpisz liczbę od 0 do 100, najwyżej 2 cyfry po przecinku.";
}

// The wording follows the zero decimals of TypedDeductionRatio, hence a whole number here.
std::string DeductionRatioRefusal(const std::string& typed) {
    return "Błędny współczynnik proporcji : " + typed + "\rWpisz liczbę całkowitą od 0 do 100.";
}

// Copies the offices out of the shared dataset, so the chooser can search and filter without
// moving its cursor again.
std::vector<TaxOffice> TaxOfficeList() {
    std::vector<TaxOffice> all;
    auto& ds = KodyUST();
    // A dataset that is not open, or lacks either column, gives an empty list and no error;
    // TaxOfficeNameOf reads that emptiness as "cannot be judged".
    if (!ds.Active() || !ds.FindField("Kodus") || !ds.FindField("Nazwaurzskarb")) return all;
    // KodyUST returns one dataset shared by the program, and the loop below leaves its cursor past
    // the end. The bookmark puts it back on the row where other code had it.
    const auto mark = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        all.push_back({ds.FieldByName("Kodus").AsString(), ds.FieldByName("Nazwaurzskarb").AsString()});
    if (ds.BookmarkValid(mark)) ds.GotoBookmark(mark);
    return all;
}

// The result has three outcomes: nullopt when there is no list to check against, an empty string
// when the list lacks the code, and otherwise the name. Callers must keep the first two apart,
// since only the second says the code is unknown.
std::optional<std::string> TaxOfficeNameOf(const std::vector<TaxOffice>& offices, const std::string& code) {
    if (offices.empty()) return std::nullopt;
    // Codes are compared exactly, with no trimming or case folding, and the first match wins when
    // a code occurs twice.
    for (const auto& o : offices)
        if (o.code == code) return o.name;
    return std::string();
}

std::vector<TaxOffice> TaxOfficesMatching(const std::vector<TaxOffice>& all, const std::string& typed) {
    std::string wanted;
    for (char ch : typed)
        if (ch != ' ') wanted += ch;
    // A text of spaces alone sets no condition, so the whole list is returned.
    if (wanted.empty()) return all;
    // The wanted text is folded once here and each code and name in the loop, so that letter case
    // does not matter on either side.
    wanted = qz::os::FoldCase(wanted);
    // An office is kept when the text occurs anywhere in its code or its name, and the kept ones
    // stay in the order of the full list.
    std::vector<TaxOffice> kept;
    for (const auto& o : all)
        if (qz::os::FoldCase(o.code).find(wanted) != std::string::npos ||
            qz::os::FoldCase(o.name).find(wanted) != std::string::npos)
            kept.push_back(o);
    return kept;
}

// Builds the message for a choice that was not taken. A blank text says that nothing was chosen,
// any other is quoted; the second line, naming the office that stays, appears only when `code` is
// not empty.
std::string TaxOfficeKeptText(const std::string& typed, const std::string& code, const std::string& name) {
    const bool blank = typed.find_first_not_of(' ') == std::string::npos;
    return (blank ? std::string("Nie wybrano urzędu skarbowego z listy.") : "Brak urzędu skarbowego dla : " + typed) +
           (code.empty() ? std::string() : "\rPozostaje urząd : " + code + "  " + name);
}

// A missing table and a missing row for the year both give nullopt. Reading never creates the
// table; only StoreYearParameters does.
std::optional<YearParameters> ReadPanelYearParameters(const std::string& yearFolder, const std::string& yearText) {
    if (!qz::db::Table::Exists(yearFolder, files::YearParams)) return std::nullopt;
    qz::db::Table t;
    t.Open(yearFolder, files::YearParams);
    if (!t.FindKey({yearText})) return std::nullopt;
    return RowTexts(t);
}

// Writes the year's row first and then refreshes the working context from it, so the rest of the
// program works with what was stored.
void StoreYearParameters(const YearParameters& p, bool quarterly, WorkingContext& c) {
    const std::string folder = YearFolderOf(c);
    if (!qz::db::Table::Exists(folder, files::YearParams)) CreateDeclaredTable(folder, files::YearParams);
    qz::db::Table t;
    t.Open(folder, files::YearParams);
    // The row is keyed by the year's text: an existing one is edited and a new one appended only
    // when there is none, which keeps a single row per year.
    if (t.FindKey({c.CurrentYearText})) {
        t.Edit();
    } else {
        t.Append();
    }
    // These fields are written unconditionally: an account absent from `p` reads as "" and blanks
    // the stored one. A caller must therefore pass all the accounts, not just the changed ones.
    for (const char* f : kParamAccounts) t.SetField(f, Get(p, f));
    // The proportion as the page holds it (judged there when typed); a text that
    // is not a number leaves the stored one.
    if (p.count("RozlNALICZ"))
        if (const qz::shared::TypedAmount ratio = qz::shared::ReadTypedAmount(Get(p, "RozlNALICZ")); ratio.Ok())
            t.SetField("RozlNALICZ", ratio.value);
    // This field and the next are guarded by presence, so leaving them out of `p` keeps their
    // stored values.
    if (p.count("CITPIT")) t.SetField("CITPIT", Get(p, "CITPIT"));
    if (p.count("DataBO")) t.SetField("DataBO", Get(p, "DataBO"));
    t.SetField("ROK", c.CurrentYearText);
    t.SetField("VATKWART", static_cast<std::int64_t>(quarterly ? 1 : 0));
    t.Post();
    // The context changes only after Post, so an exception from storing leaves it with its former
    // values.
    c.QuarterlyVat = quarterly ? 1 : 0;
    // The values are taken from the row and not from `p`, because fields that `p` left out or that
    // could not be read as a number still have their stored values there.
    c.CostSettlementAccount = t.FieldByName("PKTO490").AsString();
    c.CashAccount = t.FieldByName("PKASA").AsString();
    c.BankAccount = t.FieldByName("PBANK").AsString();
    c.ReceivablesAccount = t.FieldByName("KTOODBIOR").AsString();
    c.PayablesAccount = t.FieldByName("KTODOST").AsString();
    c.VatDeductionRatio = t.FieldByName("RozlNALICZ").AsDouble();
    c.InputVatAccount = t.FieldByName("PZVAT").AsString();
    c.OutputVatAccount = t.FieldByName("PSVAT").AsString();
    // STCIT is not written by this method; the rate is the one the row already holds, and it
    // serves as the linear tax rate too.
    c.CitRate = t.FieldByName("STCIT").AsDouble();
    c.LinearTaxRate = c.CitRate;
    c.CitPitFlag = t.FieldByName("CITPIT").AsString();
}

void ApplyVatCommands(MainWindowPort& w, const WorkingContext& c) {
    static const char* const kRegisterPrintouts[] = {"BtnSubMenuSprz170", "BtnSubMenuZakup160", "BtnSubMenuSrTrw165"};
    static const char* const kRateColumns[] = {"D1NETTO22", "D1VAT22", "D1NETTO07", "D1VAT07",   "D1NETTO05",
                                               "D1VAT05",   "D1NETTO03", "D1VAT03", "D1NETTO00", "D1NETTOZW"};
    // The flag runs against its name: "0" marks a VAT payer, and any other text, an empty one
    // included, takes the else branch.
    const bool payer = c.CompanyVatPayer == "0";
    if (payer) {
        for (const char* n : {"RibBtnSubItemSzablony", "SeparatorWdrVAT", "SubMenuVAT"}) w.SetCommandVisible(n, true);
        for (const char* n : kRegisterPrintouts) w.SetCommandVisible(n, true);
        for (const char* n : {"BtnNowy13", "BtnNowy14", "BtnNowy15", "BtnNowy21", "BtnNowy22", "BtnNowy23",
                              "BtnNowy25", "BtnNowy26", "BtnNowy27"})
            w.SetCommandVisible(n, true);
        // This must follow the loop above, which has just shown both buttons. A ratio of 100 hides
        // them again, while 80 leaves them visible.
        const bool partial = c.VatDeductionRatio < 100;
        w.SetCommandVisible("BtnNowy23", partial);
        w.SetCommandVisible("BtnNowy27", partial);
        for (const char* f : {"DATAR", "DATAZ", "SUMNETTO", "SUMVAT", "SUMBRUTTO"}) w.SetColumnVisible(f, true);
        for (const char* f : kRateColumns) w.SetColumnVisible(f, true);
        for (const char* f : {"DSTRANSPOZ", "DZTYP"}) w.SetColumnVisible(f, true);
    } else {
        for (const char* n : {"SeparatorWdrVAT", "SubMenuVAT", "BtnNowy13", "BtnNowy14", "BtnNowy15", "BtnNowy21",
                              "BtnNowy23", "BtnNowy26", "BtnNowy27"})
            w.SetCommandVisible(n, false);
        for (const char* n : kRegisterPrintouts) w.SetCommandVisible(n, false);
        // Outside VAT this command exists only from 2019 on: it is hidden for 2018 and shown for
        // 2019.
        w.SetCommandVisible("BtnNowy22", c.CurrentYear > 2018);
        for (const char* f : kRateColumns) w.SetColumnVisible(f, false);
    }
    // The same year boundary as above picks the caption, which is set in every case, even while
    // the button is hidden.
    const bool before2019 = c.CurrentYear <= 2018;
    w.SetCommandCaption("BtnNowy22",
                        before2019 ? (payer ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy"
                                            : "22-  ZAKUPY - paliwo i inne - samochód osobowy")
                                   : (payer ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy - 20% - 75% "
                                              "- 100% koszt podatkowy"
                                            : "22-  ZAKUPY - paliwo i inne - samochód osobowy - 20% - 75% - 100%  "
                                              "koszt podatkowy"));
}

// Both arguments go into the text as given; `button` is the caption the operator is told to click,
// so it should match what the screen shows.
std::string OtherCompanyWarning(const std::string& loaded, const std::string& button) {
    return "Program blokuje możliwość edytowania innych firm.\r- Ustaw się na wczytanej firmie " + loaded +
           " i kliknij <" + button + ">" + "\r" + "  lub Wybierz inną firmę" + "\r" +
           "  Kliknij przycisk <Zmień Firmę/Rok> aby wczytać nową firmę.";
}

}  // namespace qz::core
