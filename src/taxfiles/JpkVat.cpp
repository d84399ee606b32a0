/*
 * Reads the booked register rows of a period and writes them as an XML file and a parallel CSV
 * file, first the sales and then the purchases, each section followed by its row count and tax
 * total. Every row goes through the same steps: the number and contractor part is opened, the
 * amounts are added one by one, the tax is summed, and the row is closed, with an optional check
 * data set filled alongside. Any step may throw to stop the run; both new files are then
 * discarded, and the public entry turns the exception into a warning.
 */
#include "taxfiles/JpkVat.h"

// A JPK_VAT run: the two passes over the registers, both files written as the
// rows are read and put in place together, and the run's messages.

#include <cctype>
#include <cmath>
#include <filesystem>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "taxfiles/JpkQueries.h"

namespace qz::taxfiles {

using qz::core::JpkClean;
using qz::core::JpkNumber;
using qz::core::JpkXmlEscape;
using qz::core::JpkXmlText;
using qz::core::MessageLines;
using qz::core::ShowWarning;
using qz::db::Value;

namespace {

constexpr const char* kKod = "JPK_VAT";

// Treats anything up to a tenth of a grosz as zero, so rounding residue such as 0.0004 does not
// count as an amount while 0.01 does.
bool Above(double x) { return std::fabs(x) > 0.001; }

// The count must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string Separators(int n) { return std::string(static_cast<std::size_t>(n), ';'); }

// NrKontrahenta / NrDostawcy: the identifier without "-", " " and ";"; "BRAK" when
// nothing is left (an EU identifier made only of those, already warned about).
std::string Identifier(const std::string& nip) {
    std::string id = qz::core::RemoveThreeChars(nip, "-", " ", ";");
    return id.empty() ? std::string("BRAK") : id;
}

// Ends a run: the message is shown, nothing is written, the previous files stay
// (unless the placing of the new ones failed half-way, which its text says).
struct RunStopped {
    std::string caption, text;
    bool saysWhatIsLeft = false;  // the text itself says what the file names hold
};

// Appended to a stop message by WriteJpkVatFiles, unless the text already says what the file names
// hold.
const std::string kStopNote =
    "\r\rPliki JPK_VAT nie zostały utworzone.\rPoprzednie pliki o tej nazwie (jeżeli były) pozostały bez zmian.";

// The element names and CSV places of a sales or a purchase row.
struct RowNames {
    const char* row;          // SprzedazWiersz
    const char* number;       // LpSprzedazy
    const char* id;           // NrKontrahenta
    const char* name;         // NazwaKontrahenta
    const char* address;      // AdresKontrahenta
    const char* invoice;      // DowodSprzedazy
    const char* date;         // DataWystawienia
    const char* received;     // the purchase's DataWplywu; nullptr for a sale
    int leadingSeparators;    // the CSV columns before the row's own
    int trailingSeparators;   // the CSV columns after them
};
// Each CSV line must hold 67 separators, one fewer than the 68 columns. Here that is 12 leading, 7
// for the number to the date, 30 for K_10 to K_39 and 18 trailing.
const RowNames kSalesRow{"SprzedazWiersz", "LpSprzedazy", "NrKontrahenta", "NazwaKontrahenta", "AdresKontrahenta",
                         "DowodSprzedazy", "DataWystawienia", nullptr, 12, 18};
// The same sum for a purchase: 51 leading, 7 descriptive, 8 for K_43 to K_50 and 1 trailing make
// 67. Adding a column means adjusting these counts, the header lines and the control lines
// together.
const RowNames kPurchaseRow{"ZakupWiersz", "LpZakupu",    "NrDostawcy", "NazwaDostawcy", "AdresDostawcy",
                            "DowodZakupu", "DataZakupu", "DataWplywu", 51, 1};

// The state of one run. An object serves a single call of Run: the tax sums, row totals and
// control flags start at their initial values here and are not reset by Run.
class VatRun {
public:
    // The input is kept by reference, so it must outlive the run. The data set may be null; the
    // check records are then skipped and the files come out the same.
    VatRun(const JpkVatInput& in, qz::data::ClientDataSet* mem)
        : in_(in), mem_(mem), contractors_(in.companyDataPath, in.yearSuffix, kKod) {}

    JpkVatOutcome Run();

private:
    std::string YearFolder(int year) const {
        return qz::os::JoinPath(in_.companyDataPath, std::to_string(year) + in_.yearSuffix);
    }
    void OpenParams(int year, bool current);
    void WriteRows(int year);
    void SalesRow(const JpkRegisterRow& r, int group);
    void PurchaseRow(const JpkRegisterRow& r, int group);
    // The start of a sales or purchase row, up to its amounts; returns the CSV
    // line so far.
    std::string OpenRow(const JpkRegisterRow& r, const RowNames& names);
    // One amount K_n: in the XML when `written`, always in the CSV line, in the
    // check grid when `checked`.
    void Amount(int field, double value, bool written, bool checked, std::string& line);
    // The end of a row: the XML element closed, the CSV line with its trailing
    // separators, the check record posted.
    void CloseRow(const RowNames& names, const std::string& line);
    // Checks the invoice number; returns it as the files take it (cleaned, or
    // "BRAK" when nothing is left of it).
    std::string InvoiceCheck(const JpkRegisterRow& r, const char* field);
    void CheckRecordStart(const JpkRegisterRow& r);
    void CheckRecordContractor(const JpkRegisterRow& r, const JpkContractorValues& v);
    void Controls();
    void WriteHeaders();
    // Refuses the run: an amount of the current document the schema's amount type cannot hold.
    [[noreturn]] void Beyond(const std::string& field, double value) const {
        throw RunStopped{"Uwaga - błąd !",
                         qz::core::JpkAmountBeyondText(qz::core::JpkFormKind::Vat, "Dowód księgowy : " + document_,
                                                       field, value)};
    }
    // Adds a row's tax to its control sum, refusing a tax or a sum beyond the schema.
    void AddTax(std::int64_t& sum, double tax, const char* field) {
        // The sum is kept in whole grosze so that adding many rows does not gather floating-point
        // error. On refusal the message shows the sum in złoty plus the new tax, the total that
        // would have been reached.
        if (!qz::core::JpkAmountFits(tax) || !qz::core::JpkAddGrosze(sum, qz::core::JpkGrosze(tax)))
            Beyond(field, sum / 100.0 + tax);
    }

    const JpkVatInput& in_;
    qz::data::ClientDataSet* mem_;
    JpkContractors contractors_;
    // Both point at streams local to Run and are set only while it writes; the row methods must
    // not be called outside that time.
    qz::core::JpkFileStream* xml_ = nullptr;
    qz::core::JpkFileStream* csv_ = nullptr;
    // 1 while sales are written, 2 while purchases are; it selects the group bounds, the check
    // fields and the control element.
    int pass_ = 1;
    // Restarts at zero for each pass but runs on from the previous year's rows to the current
    // year's, so it is both the last row number and the count in the control element.
    int rowCount_ = 0;
    std::int64_t salesVat_ = 0, purchaseVat_ = 0;  // in grosze
    // Raised by Run in each pass just before the current year's rows are read; Controls writes
    // totals only for a pass whose flag is up.
    bool salesCtrlDue_ = false, purchaseCtrlDue_ = false;
    int salesRows_ = 0, purchaseRows_ = 0;
    // Holds the user's answer to the ratio question. A "no" silences it for the rest of the
    // purchase pass, across both years.
    bool showRatioWarning_ = true;
    // A percentage, taken from the parameters of the year being read; 100 stands in when that year
    // has no record, and ratioKnown_ tells the two cases apart.
    double ratio_ = 100;
    bool ratioKnown_ = true;
    std::string paramsYear_;
    std::string document_;  // DOWOD of the row being written
};

// Loads the deductible ratio of one year and must run before that year's purchase rows. A table
// that cannot be opened stops the run, but a missing year record only warns, because the ratio may
// turn out not to be needed; PurchaseRow stops later if a document does need it.
void VatRun::OpenParams(int year, bool current) {
    const std::string folder = YearFolder(year);
    const std::string yearText = std::to_string(year);
    paramsYear_ = yearText;
    qz::db::Table params;
    try {
        params.Open(folder, "Paramqz.db");
    } catch (const std::exception& e) {
        throw RunStopped{"Uwaga !", MessageLines({e.what(), "", "Wystąpił poważny błąd.",
                                                  "Brak lub uszkodzony zbiór Paramqz.db", "w lokalizacji : " + folder})};
    }
    (void)current;
    if (params.FindKey({Value(yearText)})) {
        ratio_ = params.FieldByName("ROZLNALICZ").AsDouble();
        ratioKnown_ = true;
    } else {
        ShowWarning("Uwaga !", "Brak danych w zbiorze parametrów za :" + yearText);
        ratio_ = 100;
        ratioKnown_ = false;
    }
}

// Appends the record that the later steps of the same row fill in and CloseRow posts, so it must
// come before InvoiceCheck and CheckRecordContractor. Sales and purchases share the data set, told
// apart by Grupa, and number their rows in different fields.
void VatRun::CheckRecordStart(const JpkRegisterRow& r) {
    if (!mem_) return;
    mem_->Append();
    mem_->FieldByName("Grupa").SetAsInteger(pass_);
    mem_->FieldByName(pass_ == 1 ? "Lp" : "LpZ").SetAsInteger(rowCount_);
    if (pass_ == 1) mem_->FieldByName("Kodsprz").SetAsString(r.code);
    else mem_->FieldByName("TypZak").SetAsString(r.type);
    mem_->FieldByName("RDOWOD").SetAsString(r.dowod);
    mem_->FieldByName("RDATAD").SetAsString(r.datad);
    mem_->FieldByName("RDATAR").SetAsString(r.datar);
    if (pass_ == 2) mem_->FieldByName("RDATAZ").SetAsString(r.datar);
    mem_->FieldByName("RTEKST").SetAsString(r.tekst);
}

std::string VatRun::InvoiceCheck(const JpkRegisterRow& r, const char* field) {
    const std::string cleaned = JpkClean(r.dfaktz);
    // Nothing left once "&", double quotes, ";" and control characters are removed:
    // the schema needs a character.
    const bool nothing = qz::core::JpkBlank(cleaned);
    // A number of one character is suspicious but usable: "7" brings the warning and is still
    // written as "7". For ";;" nothing remains after cleaning, so the warning also announces
    // "BRAK" and that is what both files get. The check record shows the error mark in either
    // case.
    const bool bad = nothing || qz::os::CharCount(r.dfaktz) <= 1;
    if (mem_) mem_->FieldByName("RFAKTZ").SetAsString(bad ? "BŁĄD" : r.dfaktz);
    if (bad) {
        std::string text = MessageLines({"Błędny numer faktury : " + qz::os::WithoutControlCharacters(r.dfaktz),
                                         "Dowód księgowy : " + r.dowod,
                                         "Data dowodu  : " + r.datad, "",
                                         std::string("Dane takie mogą spowodować błędy w pliku ") + kKod});
        if (nothing) text += std::string("\rProgram wstawi w polu ") + field + " - \"BRAK\"";
        text += "\r" + MessageLines({"", "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień numer faktury ",
                                     std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod});
        ShowWarning("Uwaga - błąd !", text);
    }
    return nothing ? std::string("BRAK") : cleaned;
}

void VatRun::CheckRecordContractor(const JpkRegisterRow& r, const JpkContractorValues& v) {
    if (!mem_) return;
    mem_->FieldByName("RSYMBOL").SetAsString(r.symbol);
    mem_->FieldByName("RNIP").SetAsString(v.nip);
    mem_->FieldByName("RNAZWA").SetAsString(v.name);
    mem_->FieldByName("RADRES").SetAsString(v.address);
}

// Shared by sales and purchases; the names table decides the tags and the CSV position. The XML
// lines are written at once, while the CSV line is returned unfinished for Amount to extend and
// CloseRow to write.
std::string VatRun::OpenRow(const JpkRegisterRow& r, const RowNames& n) {
    // Set before anything can fail, so that a refused amount is reported with the number of the
    // right document.
    document_ = r.dowod;
    ++rowCount_;
    CheckRecordStart(r);
    const std::string invoice = InvoiceCheck(r, n.invoice);
    const std::string lp = std::to_string(rowCount_);
    auto element = [&](const char* tag, const std::string& text) {
        xml_->Line(std::string("<tns:") + tag + ">" + text + "</tns:" + tag + ">");
    };
    xml_->Line(std::string("<tns:") + n.row + ">");
    element(n.number, lp);
    // The contractor is looked up only after the row element is open; if the lookup throws, the
    // half-written XML goes away with the discarded file.
    const JpkContractorValues v = contractors_.CheckJpkContractor(r.symbol, r.datad.substr(0, 4), r.dowod, r.datar);
    CheckRecordContractor(r, v);
    const std::string id = Identifier(v.nip);
    element(n.id, JpkXmlEscape(id));
    element(n.name, JpkXmlText(v.name));
    element(n.address, JpkXmlText(v.address));
    element(n.invoice, JpkXmlEscape(invoice));
    element(n.date, JpkXmlEscape(r.datad));
    if (n.received) element(n.received, JpkXmlEscape(r.datar));
    // The CSV has two date columns in both sections. A purchase fills them with the document date
    // and the VAT date; a sale repeats the document date, and its XML has no second date element.
    return Separators(n.leadingSeparators) + lp + ";" + id + ";" + JpkClean(v.name) + ";" + JpkClean(v.address) +
           ";" + invoice + ";" + r.datad + ";" + (n.received ? r.datar : r.datad) + ";";
}

// The limit is checked before any output. A value left out of the XML still takes its place in the
// CSV line, since a skipped column would shift all the later ones.
void VatRun::Amount(int field, double value, bool written, bool checked, std::string& line) {
    if (!qz::core::JpkAmountFits(value)) Beyond("K_" + std::to_string(field), value);
    const std::string text = JpkNumber(value);
    if (written) {
        const std::string tag = "tns:K_" + std::to_string(field);
        xml_->Line("<" + tag + ">" + text + "</" + tag + ">");
    }
    line += text + ";";
    if (checked && mem_) mem_->FieldByName("K" + std::to_string(field)).SetAsFloat(value);
}

void VatRun::CloseRow(const RowNames& n, const std::string& line) {
    xml_->Line(std::string("</tns:") + n.row + ">");
    csv_->Line(line + Separators(n.trailingSeparators));
    if (mem_) mem_->Post();
}

void VatRun::SalesRow(const JpkRegisterRow& r, int group) {
    (void)group;
    std::string line = OpenRow(r, kSalesRow);
    const JpkSalesFields f = ComputeSalesFields(r);
    for (int field = 10; field <= 39; ++field) {
        const std::size_t i = static_cast<std::size_t>(field - 10);
        // K_11 and K_12 are the only elements that may be missing from the XML, and they go or
        // stay together. The array starts at field 10, so K_12 is f.k[2].
        const bool skip = !f.writeK11K12 && (field == 11 || field == 12);
        Amount(field, f.k[i], !skip, f.check[i], line);
    }
    AddTax(salesVat_, f.tax, "PodatekNalezny");
    CloseRow(kSalesRow, line);
    // The row is already written and counted at this point, and the run goes on; the warning tells
    // the user which amounts the file does not contain.
    if (f.unusedColumn05) {
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"Dowód księgowy : " + r.dowod, "Data dowodu  : " + r.datad,
                                  "zawiera sprzedaż w kolumnie stawki 05 :",
                                  "netto = " + qz::core::FormatAmountGrouped(r.netto05) +
                                      "   VAT = " + qz::core::FormatAmountGrouped(r.vat05),
                                  std::string("Kwoty tej kolumny nie zostaną przeniesione do pliku ") + kKod, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj ten dowód",
                                  "- Przenieś kwoty do kolumny właściwej stawki ",
                                  std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
    }
}

// Validates the purchase type, makes sure a ratio exists when the row depends on one, and only
// then computes the fields. Rows that yield nothing to write leave no trace in the files, the
// count or the check records.
void VatRun::PurchaseRow(const JpkRegisterRow& r, int group) {
    int type = 0;
    {
        // Spaces are dropped first, so " 2" is read as 2. An empty or non-digit type stops the run
        // here with the document named, instead of failing in std::stoi with a bare library
        // message.
        const std::string t = qz::core::RemoveSpaces(r.type);
        bool ok = !t.empty();
        for (char ch : t) ok = ok && ch >= '0' && ch <= '9';
        if (!ok) {
            throw RunStopped{"Uwaga - błąd !",
                             MessageLines({"Błędny typ zakupu : '" + r.type + "'", "Dowód księgowy : " + r.dowod,
                                           "Data dowodu  : " + r.datad, "",
                                           "Typ zakupu musi być liczbą od 1 do 8.", "",
                                           "- Odszukaj ten dowód", "- Wpisz typ zakupu ",
                                           std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod})};
        }
        type = std::stoi(t);
    }
    const bool ratioGroup = group == 20 || group == 21 || group == 25;
    // Without the year's record the ratio would silently count as 100 percent. A document in group
    // 21 of type 1 with 23.00 of mixed VAT therefore stops the run, while one of type 7, or one
    // with no mixed VAT, goes on.
    if (!ratioKnown_ && ratioGroup && !(type >= 5 && type <= 8) && Above(r.mixedVat)) {
        throw RunStopped{"Uwaga !",
                         MessageLines({"Brak danych w zbiorze parametrów za :" + paramsYear_, "",
                                       "Dowód księgowy : " + r.dowod, "Data dowodu  : " + r.datad,
                                       "wymaga współczynnika proporcji (ROZLNALICZ) tego roku.", "",
                                       "- Uzupełnij parametry roku " + paramsYear_,
                                       std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod})};
    }
    const JpkPurchaseFields f = ComputePurchaseFields(r, group, type, ratio_);
    // Asked only for type 2 when the year's ratio is below 100. The flag is tested before the
    // question, so once the user declines no further document brings it up in this pass.
    if (!(type >= 5 && type <= 8) && showRatioWarning_ && ratio_ < 100 && type == 2) {
        const bool oneSpace = group == 22 || group == 23;
        showRatioWarning_ = qz::core::AskInformation(
            "Uwaga !",
            MessageLines({"Dowód księgowy : " + r.dowod, (oneSpace ? "Data dowodu : " : "Data dowodu  : ") + r.datad,
                          "Typ zakupu = 2, dla którego nie uwzględnia się ",
                          "współczynnika proporcji = " + qz::core::FormatAmountGrouped(ratio_) + " % ", "",
                          "Sprawdź poprawność wyliczenia VAT.",
                          std::string("Dane takie mogą spowodować błędy w pliku ") + kKod, "",
                          "Jeżeli te dane są poprawne to zignoruj ten komunikat lub", "- Zakończ pracę tego modułu",
                          "- Odszukaj ten dowód", "- Zmień na Typ zakupu =1 ",
                          "- Wprowadź kwotę netto aby dokonać ponownego wyliczenia VAT. ",
                          std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod, "",
                          "Tak- wyświetlaj ten komunikat ", "Nie- pomiń dalsze wyświetlanie tego komunikatu"}));
    }
    // Leaving before OpenRow keeps the numbering unbroken: a skipped document between rows 4 and 5
    // uses no number.
    if (!f.written) return;
    std::string line = OpenRow(r, kPurchaseRow);
    for (int field = 43; field <= 50; ++field) {
        const std::size_t i = static_cast<std::size_t>(field - 43);
        Amount(field, f.k[i], true, f.check[i], line);
    }
    AddTax(purchaseVat_, f.tax, "PodatekNaliczony");
    CloseRow(kPurchaseRow, line);
    // A correction of the wrong sign is left out of the file: field 49 takes
    // negative amounts (purchase type 7), field 50 positive ones (type 8).
    if (f.warning == JpkPurchaseWarning::None) return;
    const bool field49 = f.warning == JpkPurchaseWarning::Field49Positive;
    const std::string sign = field49 ? "ujemne" : "dodatnie";
    ShowWarning("Uwaga - błąd !",
                MessageLines({std::string("W polu ") + (field49 ? "49" : "50") +
                                  " deklaracji VAT-7(17) należy wczytywać kwoty " + sign + ".",
                              "", "Dowód księgowy : " + r.dowod,
                              "występuje kwota korekty = " + qz::core::FormatAmountGrouped(f.vat),
                              std::string("Nie zostanie ona przeniesiona do pliku ") + kKod, "",
                              "- Zakończ pracę tego modułu",
                              std::string("- Odszukaj dowody z typem zakupu = ") + (field49 ? "7" : "8"),
                              "- Popraw błędne zapisy w dowodach ", " (wpisz kwoty " + sign + " podatku VAT).", "",
                              std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
}

// Reads one year's register for the current pass and sends each document to the sales or the
// purchase writer. It adds to the running count and sums, so Run can call it for two years in a
// row.
void VatRun::WriteRows(int year) {
    contractors_.Forget();
    contractors_.SetRegisterYear(std::to_string(year));
    qz::db::Query q;
    JpkQueryScope scope{YearFolder(year), pass_ == 1 ? "10" : "20", pass_ == 1 ? "20" : "30", in_.dateFrom,
                        in_.dateTo};
    // When the program is refused no row is read and the count stays as it was, so the pass ends
    // with the no-data warning instead of an error.
    if (!PrepareJpkQueries(qz::core::JpkFormKind::Vat, in_.zprogramu, scope, q, nullptr)) return;
    auto& c = qz::core::Ctx();
    // The register is read once, row by row, in the query's order.
    q.ForEachRow([&](const qz::db::StreamRow& row) {
        const JpkRegisterRow r = ReadRegisterRow(row);
        // The shared context is updated before the number is checked, so it names the row in hand
        // even when that row stops the run.
        c.CurrentDocumentNumber = r.dowod;
        c.DocumentVatDate = r.datar;
        // The query compares numbers as text, so "1A5" lies between "10" and "20" and gets this
        // far. Without the check std::stoi would read "1A" as group 1 and the document would be
        // dropped without a word.
        if (r.dowod.size() < 2 || !std::isdigit(static_cast<unsigned char>(r.dowod[0])) ||
            !std::isdigit(static_cast<unsigned char>(r.dowod[1]))) {
            throw RunStopped{"Uwaga - błąd !", MessageLines({"Błędny numer dowodu księgowego : " + r.dowod,
                                                             "Data dowodu  : " + r.datad})};
        }
        const int group = std::stoi(r.dowod.substr(0, 2));
        // Groups inside the query's bounds but outside these ranges, such as 16 or 24, are passed
        // over and not counted.
        if (group >= 10 && group <= 15) SalesRow(r, group);
        else if ((group >= 20 && group <= 23) || (group >= 25 && group <= 27)) PurchaseRow(r, group);
    });
}

// Writes the count and the tax total of the pass that has just ended. A pass without rows gets no
// control element, and its row total stays at zero.
void VatRun::Controls() {
    if (rowCount_ < 1) return;
    const std::string n = std::to_string(rowCount_);
    if (pass_ == 1 && salesCtrlDue_) {
        const std::string tax = qz::core::JpkGroszeNumber(salesVat_);
        xml_->Line("<tns:SprzedazCtrl>");
        xml_->Line("<tns:LiczbaWierszySprzedazy>" + n + "</tns:LiczbaWierszySprzedazy>");
        xml_->Line("<tns:PodatekNalezny>" + tax + "</tns:PodatekNalezny>");
        xml_->Line("</tns:SprzedazCtrl>");
        // The sales count is the 50th column, so 49 separators precede it; with the two after the
        // values and 16 more the line again has 67.
        csv_->Line(Separators(49) + n + ";" + tax + ";" + Separators(16));
        salesRows_ = rowCount_;
    } else if (pass_ == 2 && purchaseCtrlDue_) {
        const std::string tax = qz::core::JpkGroszeNumber(purchaseVat_);
        xml_->Line("<tns:ZakupCtrl>");
        xml_->Line("<tns:LiczbaWierszyZakupow>" + n + "</tns:LiczbaWierszyZakupow>");
        xml_->Line("<tns:PodatekNaliczony>" + tax + "</tns:PodatekNaliczony>");
        xml_->Line("</tns:ZakupCtrl>");
        // The purchase count and tax are the last two columns, hence 66 separators before them and
        // none after.
        csv_->Line(Separators(66) + n + ";" + tax);
        purchaseRows_ = rowCount_;
    }
}

// Writes the opening of both files before any row. The XML root element stays open here and is
// closed by Run after the second pass.
void VatRun::WriteHeaders() {
    const std::string system = "ZEPT " + in_.zprogramu;
    const std::string name = JpkClean(in_.subject.fullName);
    // CSV header lines.
    csv_->Line(JpkVatCsvColumns());
    // The nine header values hold 8 separators between them, and 59 more fill the line. The next
    // line places the NIP in the tenth column, 9 + 2 + 56, and the last one is empty apart from
    // its separators.
    csv_->Line("JPK_VAT;JPK_VAT (3);1-1;3;" + std::to_string(in_.purpose) + ";" + in_.timestamp + ";" +
                   in_.dateFrom + ";" + in_.dateTo + ";" + system + Separators(59));
    csv_->Line(Separators(9) + in_.subject.nip + ";" + name + ";" + Separators(56));
    csv_->Line(Separators(67));
    // XML header lines.
    xml_->Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml_->Line(std::string("<tns:JPK xmlns:etd=\"") + qz::core::JpkEtdNamespace + "\" xmlns:tns=\"" +
                   qz::core::JpkHeaderOf(qz::core::JpkFormKind::Vat).schemaNamespace +
                   "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
    xml_->Line("<tns:Naglowek>");
    xml_->Line("  <tns:KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</tns:KodFormularza>");
    xml_->Line("  <tns:WariantFormularza>3</tns:WariantFormularza>");
    xml_->Line("  <tns:CelZlozenia>" + std::to_string(in_.purpose) + "</tns:CelZlozenia>");
    xml_->Line("  <tns:DataWytworzeniaJPK>" + in_.timestamp + "</tns:DataWytworzeniaJPK>");
    xml_->Line("  <tns:DataOd>" + in_.dateFrom + "</tns:DataOd>");
    xml_->Line("  <tns:DataDo>" + in_.dateTo + "</tns:DataDo>");
    xml_->Line("  <tns:NazwaSystemu>" + JpkXmlEscape(system) + "</tns:NazwaSystemu>");
    xml_->Line("</tns:Naglowek>");
    xml_->Line("<tns:Podmiot1>");
    xml_->Line("<tns:NIP>" + JpkXmlEscape(in_.subject.nip) + "</tns:NIP>");
    xml_->Line("<tns:PelnaNazwa>" + JpkXmlEscape(name) + "</tns:PelnaNazwa>");
    xml_->Line("</tns:Podmiot1>");

}

// Drives the whole run: checks the subject, prepares the data set and folder, writes both files in
// two passes, and puts them in place only when both are complete. Problems after the subject check
// leave as exceptions.
JpkVatOutcome VatRun::Run() {
    JpkVatOutcome out;
    const std::string folder = qz::os::JoinPath(in_.paramFolderPath, "JPK");
    out.xmlPath = qz::os::JoinPath(folder, qz::core::JpkFileName(qz::core::JpkFormKind::Vat, in_.companySymbol,
                                                                 in_.purpose, in_.dateFrom, in_.dateTo, ".xml"));
    // Replaces the four characters of ".xml", so both files share one base name.
    out.csvPath = out.xmlPath.substr(0, out.xmlPath.size() - 4) + ".csv";
    // A rejected subject returns before the data set is emptied or the folder touched.
    if (!qz::core::CheckJpkSubject(qz::core::JpkFormKind::Vat, in_.subject, nullptr)) return out;
    if (mem_) {
        // The fields are defined only on first use; a data set from an earlier run is closed first
        // and then created anew, so its old records do not mix with the new ones.
        if (mem_->FieldCount() == 0) DefineMemRejVat(*mem_);
        else mem_->Close();
        mem_->CreateDataSet();
    }
    // Both files are written as they are produced, beside their targets; a run
    // that stops removes them (and the folder, when this run made it) and keeps
    // the previous files.
    std::error_code ec;
    // Must be noted before the folder is made, since the clean-up below removes the folder only if
    // it was not there at the start.
    const bool folderWasThere = std::filesystem::exists(folder, ec);
    if (!qz::os::MakeFolders(folder)) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można utworzyć folderu " + folder};
    qz::core::JpkFileStream xml(out.xmlPath, qz::os::Encoding::Utf8), csv(out.csvPath, qz::os::Encoding::Cp1250);
    // Picks the elements whose text must be a number. The underscore in "K_" matters:
    // "KodFormularza" does not match, while both row counts match through their common first 13
    // letters.
    xml.CheckNumbers([](std::string_view name) {
        return name.substr(0, 2) == "K_" || name.substr(0, 13) == "LiczbaWierszy" || name == "PodatekNalezny" ||
               name == "PodatekNaliczony";
    });
    xml_ = &xml;
    csv_ = &csv;
    const std::string period = "od : " + in_.dateFrom + "  do : " + in_.dateTo;
    try {
        if (!xml.Open()) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można zapisać pliku " + out.xmlPath};
        if (!csv.Open()) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można zapisać pliku " + out.csvPath};
        WriteHeaders();
        for (pass_ = 1; pass_ <= 2; ++pass_) {
            rowCount_ = 0;
            if (pass_ == 2) showRatioWarning_ = true;
            // In the first three months the previous year's folder is read too, as it may hold
            // documents whose VAT date lies in the period. In February 2018 the 2017 rows come
            // first; if there are 3 of them, the 2018 rows start at number 4.
            if (in_.currentMonth <= 3) {
                const int previous = in_.currentYear - 1;
                if (qz::db::Table::Exists(YearFolder(previous), "Rejestrqz.db")) {
                    // Only purchases use the ratio, so the sales pass does not load last year's.
                    // The current year's call below then replaces it before that year's rows.
                    if (pass_ == 2) OpenParams(previous, false);
                    WriteRows(previous);
                }
            }
            OpenParams(in_.currentYear, true);
            (pass_ == 1 ? salesCtrlDue_ : purchaseCtrlDue_) = true;
            WriteRows(in_.currentYear);
            // Called once per pass, after both years, so that the count and tax cover them
            // together.
            Controls();
            // An empty section is only a warning; the other one may still have rows, and the files
            // are completed either way.
            if (rowCount_ == 0) {
                ShowWarning("Uwaga !",
                            pass_ == 1 ? MessageLines({"Brak danych w rejestrze SPRZEDAŻY w okresie ", period, "",
                                                       "Program pomija niezaksięgowane dowody.",
                                                       "- sprawdź czy wszystkie dowody grup 10 .. 14 - są zaksięgowane",
                                                       "- zmień zakres dat od ... do."})
                                       : MessageLines({"Brak danych w rejestrze ZAKUPÓW w okresie ", period, "",
                                                       "Program pomija niezaksięgowane dowody.",
                                                       "- sprawdź czy wszystkie dowody grup 20 .. 27 - są zaksięgowane",
                                                       "- zmień zakres dat od ... do."}));
            }
        }
        xml.Line("</tns:JPK>");
        if (!xml.Finish())
            throw RunStopped{"Uwaga - błąd zapisu !",
                             xml.Refusal().empty() ? "Nie można zapisać pliku " + out.xmlPath : xml.Refusal()};
        if (!csv.Finish()) throw RunStopped{"Uwaga - błąd zapisu !", "Nie można zapisać pliku " + out.csvPath};
        bool changed = false;
        // Neither target is replaced until both files have finished without error. If placing
        // fails after something was changed, the flag keeps the note that the previous files are
        // untouched from being added.
        const std::string failure = qz::core::PlaceJpkFiles({&xml, &csv}, &changed);
        if (!failure.empty()) throw RunStopped{"Uwaga - błąd zapisu !", failure, changed};
    } catch (...) {
        xml.Discard();
        csv.Discard();
        xml_ = csv_ = nullptr;
        if (!folderWasThere) std::filesystem::remove(folder, ec);  // only when it is empty
        throw;
    }
    xml_ = csv_ = nullptr;
    out.written = true;
    out.salesRows = salesRows_;
    out.purchaseRows = purchaseRows_;
    // Back from grosze to złoty: 123456 becomes 1234.56.
    out.salesTax = salesVat_ / 100.0;
    out.purchaseTax = purchaseVat_ / 100.0;
    if (mem_) mem_->First();
    // With both sections empty the files are in place all the same and the outcome says written;
    // only the closing message differs.
    if (salesRows_ + purchaseRows_ == 0) {
        ShowWarning("Uwaga !", MessageLines({"Brak danych w rejestrach w okresie ", period, "",
                                             "- Program pomija niezaksięgowane dowody",
                                             "- Sprawdź czy wszystkie dowody są zaksięgowane",
                                             "- Zmień zakres dat od ... do."}));
    } else {
        const std::string fileName = std::filesystem::path(out.xmlPath).filename().string();
        qz::core::ShowInformation(qz::core::JpkCreatedCaption(qz::core::JpkFormKind::Vat),
                                  qz::core::JpkCreatedText(folder, fileName));
    }
    return out;
}

}  // namespace

// Builds the 68 column names once, on the first call, and returns the same string afterwards. The
// separator counts used for the rows, headers and control lines all depend on this order and
// number.
const std::string& JpkVatCsvColumns() {
    static const std::string columns = [] {
        std::string s =
            "KodFormularza;kodSystemowy;wersjaSchemy;WariantFormularza;CelZlozenia;DataWytworzeniaJPK;DataOd;DataDo;"
            "NazwaSystemu;NIP;PelnaNazwa;Email;LpSprzedazy;NrKontrahenta;NazwaKontrahenta;AdresKontrahenta;"
            "DowodSprzedazy;DataWystawienia;DataSprzedazy;";
        for (int k = 10; k <= 39; ++k) s += "K_" + std::to_string(k) + ";";
        s += "LiczbaWierszySprzedazy;PodatekNalezny;LpZakupu;NrDostawcy;NazwaDostawcy;AdresDostawcy;DowodZakupu;"
             "DataZakupu;DataWplywu;";
        for (int k = 43; k <= 50; ++k) s += "K_" + std::to_string(k) + ";";
        s += "LiczbaWierszyZakupow;PodatekNaliczony";
        return s;
    }();
    return columns;
}

// Stopped runs and standard exceptions both end here as a warning, and the caller gets a fresh
// default outcome without the paths worked out in Run. A purchase type too long for std::stoi, for
// example, arrives through the second handler.
JpkVatOutcome WriteJpkVatFiles(const JpkVatInput& input, qz::data::ClientDataSet* memRejVat) {
    VatRun run(input, memRejVat);
    try {
        return run.Run();
    } catch (const RunStopped& stop) {
        ShowWarning(stop.caption, stop.saysWhatIsLeft ? stop.text : stop.text + kStopNote);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + kStopNote);
    }
    JpkVatOutcome failed;
    return failed;
}

}  // namespace qz::taxfiles
