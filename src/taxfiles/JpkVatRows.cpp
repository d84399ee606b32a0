/*
 * Turns one VAT register row into the values of a JPK_VAT line and prepares the dataset that shows
 * those lines for checking. A streamed row is first copied into a plain struct, which two
 * functions without database access then spread over the K fields: index 0 is K_10 for sales and
 * K_43 for purchases. Beside the amounts they return flags naming the fields to show in the check
 * record, and the row's share of the tax total. The contractor values come from a per-year copy
 * held in memory, so rows that arrive grouped by year cause one table read per year.
 */
#include "taxfiles/JpkVat.h"

#include <cmath>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"
#include "taxfiles/JpkQueries.h"

// The rules of one JPK_VAT row: register amounts into K fields, the contractor
// values with their warnings, and the check dataset's fields.
namespace qz::taxfiles {

using qz::core::MessageLines;
using qz::core::RoundAmount;
using qz::core::ShowWarning;
using qz::db::Value;

namespace {

double Grosze(double x) { return RoundAmount(-2, x); }
bool Above(double x) { return std::fabs(x) > 0.001; }

// Applies the file's own cleaning before the test, so a value such as "&;" counts as blank
// although it is not empty here.
bool BlankWhenCleaned(const std::string& s) { return qz::core::JpkBlank(qz::core::JpkClean(s)); }

}  // namespace

JpkRegisterRow ReadRegisterRow(const qz::db::StreamRow& row) {
    JpkRegisterRow r;
    // The copy gives the struct its own text, so the result does not depend on the streamed row
    // after the return.
    auto text = [&](int col) { return std::string(row.Text(col)); };
    r.dowod = text(krDowod);
    r.datad = text(krDatad);
    r.datar = text(krDatar);
    r.tekst = text(krTekst);
    r.dfaktz = text(krDfaktz);
    r.symbol = text(krSymbol);
    r.code = text(krCode);
    r.type = text(krType);
    r.nettoZw = row.Real(krNettoZw);
    r.netto00 = row.Real(krNetto00);
    r.netto03 = row.Real(krNetto03);
    r.vat03 = row.Real(krVat03);
    r.netto05 = row.Real(krNetto05);
    r.vat05 = row.Real(krVat05);
    r.netto07 = row.Real(krNetto07);
    r.vat07 = row.Real(krVat07);
    r.netto22 = row.Real(krNetto22);
    r.vat22 = row.Real(krVat22);
    r.otherNet = row.Real(krOtherNet);
    r.otherVat = row.Real(krOtherVat);
    r.taxedNet = row.Real(krTaxedNet);
    r.taxedVat = row.Real(krTaxedVat);
    r.mixedNet = row.Real(krMixedNet);
    r.mixedVat = row.Real(krMixedVat);
    return r;
}

// ---- Sales -------------------------------------------------------------------------------

JpkSalesFields ComputeSalesFields(const JpkRegisterRow& r) {
    // The fields start at zero and unchecked, so whatever no branch below sets goes out as 0.00
    // without a check flag.
    JpkSalesFields f;
    // A second call for the same field would replace the amount but could not take back a check
    // flag that is already set.
    auto set = [&](int field, double value, bool check) {
        f.k[static_cast<std::size_t>(field - 10)] = Grosze(value);
        if (check) f.check[static_cast<std::size_t>(field - 10)] = true;
    };
    // The code decides where otherNet and otherVat go. The amounts in the rate columns are placed
    // whatever the code is, and the check flag of a rate's VAT follows its net amount.
    const std::string& c = r.code;
    set(10, r.nettoZw, Above(r.nettoZw));
    // "DPK" fills K_11 and leaves K_12 at zero, while "DPKa" puts the same amount in both. With
    // otherNet 100 the pair is 100.00 and 0.00 for "DPK", and 100.00 and 100.00 for "DPKa".
    if (c == "DPK") {
        set(11, r.otherNet, Above(r.otherNet));
        set(12, 0, Above(r.otherNet));
        // Is turned off just for a "DPK" row without an amount; rows with other codes keep the
        // pair in the XML, with zeros.
        f.writeK11K12 = Above(r.otherNet);
    } else if (c == "DPKa" && Above(r.otherNet)) {
        set(11, r.otherNet, true);
        set(12, r.otherNet, true);
    }
    // For "ZVP" the amount comes from otherNet instead of netto00 and is repeated in K_14. Both
    // are flagged even at zero, because the code alone makes them relevant.
    if (c == "ZVP") {
        set(13, r.otherNet, true);
        set(14, r.otherNet, true);
    } else {
        set(13, r.netto00, Above(r.netto00));
        set(14, 0, Above(r.netto00));
    }
    set(15, r.netto03, Above(r.netto03));
    set(16, r.vat03, Above(r.netto03));
    set(17, r.netto07, Above(r.netto07));
    set(18, r.vat07, Above(r.netto07));
    set(19, r.netto22, Above(r.netto22));
    set(20, r.vat22, Above(r.netto22));
    // Both fields are flagged without a threshold, so a zero VAT still appears beside its net
    // amount in the check record.
    auto pair = [&](int net, int vat) {
        set(net, r.otherNet, true);
        set(vat, r.otherVat, true);
    };
    // At most one branch runs, so the other amount lands in one place. The codes from "SPIN" on
    // take otherVat and the ones before them that are not pairs take otherNet; a code not listed
    // here leaves K_21 to K_39 at zero.
    if (c == "WDT") set(21, r.otherNet, true);
    else if (c == "EXP") set(22, r.otherNet, true);
    else if (c == "WNT") pair(23, 24);
    else if (c == "IMT") pair(25, 26);
    else if (c == "IMP") pair(27, 28);
    else if (c == "IMPa") pair(29, 30);
    else if (c == "SOOT" || c == "SOOU") set(31, r.otherNet, true);
    else if (c == "WTT") pair(32, 33);
    else if (c == "DTUn") pair(34, 35);
    else if (c == "SPIN") set(36, r.otherVat, true);
    else if (c == "ZWRK") set(37, r.otherVat, true);
    else if (c == "WNST") set(38, r.otherVat, true);
    else if (c == "WNPS") set(39, r.otherVat, true);
    auto k = [&](int field) { return f.k[static_cast<std::size_t>(field - 10)]; };
    // Adds fields already rounded to grosze, so the total agrees with the amounts written. K_38
    // and K_39 lower the tax: a "WNST" row with vat22 23.00 and otherVat 5.00 gives 23.00 - 5.00 =
    // 18.00.
    f.tax = k(16) + k(18) + k(20) + k(24) + k(26) + k(28) + k(30) + k(33) + k(35) + k(36) + k(37) - k(38) - k(39);
    // These columns enter no K field and no tax; the flag lets the caller notice that the row
    // carries such an amount.
    f.unusedColumn05 = Above(r.netto05) || Above(r.vat05);
    return f;
}

// ---- Purchases ---------------------------------------------------------------------------

JpkPurchaseFields ComputePurchaseFields(const JpkRegisterRow& r, int group, int type, double ratio) {
    JpkPurchaseFields f;
    double net = 0, vat = 0;
    // Types 5 to 8 are corrections of VAT alone: the net stays zero, and neither the mixed amounts
    // nor the ratio take part.
    if (type >= 5 && type <= 8) {
        vat = r.taxedVat;
    } else {
        net = r.taxedNet + r.mixedNet;
        const bool whole = group == 22 || group == 23 || group == 26 || group == 27;
        // The ratio lowers just the mixed VAT, not the net. With taxedVat 100, mixedVat 50 and
        // ratio 80 the row gets 100 + 50 * 80 / 100 = 140.00, but 150.00 in groups 22, 23, 26 and
        // 27.
        vat = whole ? Grosze(r.taxedVat + r.mixedVat) : Grosze(r.taxedVat + r.mixedVat * ratio / 100);
    }
    if (!Above(net + vat)) return f;
    f.written = true;
    // Rounding follows the threshold test, so an amount just over 0.001 passes as present and may
    // still become 0.00 here.
    net = Grosze(net);
    vat = Grosze(vat);
    f.vat = vat;
    // Takes values already rounded and flags the field even when the value is zero.
    auto set = [&](int field, double value) {
        f.k[static_cast<std::size_t>(field - 43)] = value;
        f.check[static_cast<std::size_t>(field - 43)] = true;
    };
    // Matters for types below 5 alone; the corrections choose their field by type, whatever the
    // group.
    const bool fixedAssets = group >= 25 && group <= 27;
    // A row of group 26 and type 1 with net 1000 and VAT 230 gives K_43 = 1000.00, K_44 = 230.00
    // and a tax share of 230.00. In group 21 the same amounts go to K_45 and K_46.
    if (type < 5) {
        set(fixedAssets ? 43 : 45, net);
        set(fixedAssets ? 44 : 46, vat);
        f.tax = vat;
    } else if (type == 5 || type == 6) {
        // Corrections of input VAT keep their sign: a lowering is a negative amount.
        set(type == 5 ? 47 : 48, vat);
        f.tax = vat;
    } else if (type == 7) {
        // Field 49 takes lowerings. Zero is accepted too, since a small negative amount can round
        // to 0.00 after passing the threshold.
        if (vat <= 0) {
            set(49, vat);
            f.tax = vat;
        } else {
            // The refused amount enters no field and no tax, but it stays in f.vat and the row
            // still counts as written, so the caller has the figure for its message.
            f.warning = JpkPurchaseWarning::Field49Positive;
        }
    } else if (type == 8) {
        // The second look at the size is needed after rounding: 0.002 passes the first threshold,
        // becomes 0.00 and ends in the warning.
        if (Above(vat) && vat > 0) {
            set(50, vat);
            f.tax = vat;
        } else {
            f.warning = JpkPurchaseWarning::Field50NotPositive;
        }
    }
    return f;
}

// ---- Contractors ---------------------------------------------------------------------------

JpkContractors::JpkContractors(std::string companyDataPath, std::string yearSuffix, std::string kodFormularza)
    : dataPath_(std::move(companyDataPath)), suffix_(std::move(yearSuffix)), kod_(std::move(kodFormularza)) {}

void JpkContractors::Load(const std::string& year) {
    // The year is forgotten before anything can throw. If opening the table fails, no year is
    // marked as loaded and the next lookup tries again instead of searching an empty map.
    loadedYear_.clear();
    byFoldedSymbol_.clear();
    std::string folder = qz::os::JoinPath(dataPath_, year + suffix_);
    // The document's own year wins whenever its folder has the table. Otherwise a document of 2016
    // met in the 2017 register is looked up in the 2017 folder.
    if (!registerYear_.empty() && registerYear_ != year && !qz::db::Table::Exists(folder, "Klienciqz.db"))
        folder = qz::os::JoinPath(dataPath_, registerYear_ + suffix_);
    qz::db::Table t;
    t.Open(folder, "Klienciqz.db");
    auto col = [&](const char* name) { return t.FieldIndex(name); };
    const int iSym = col("SYMBOLKL"), iName = col("NAZWA1"), iKod = col("KOD"), iTown = col("MIASTO"),
              iStreet = col("ULICA"), iHouse = col("NRDOM"), iFlat = col("NRLOK"), iEu = col("IDENTYFIK"),
              iNip = col("NIP");
    t.ForEachRow([&](const std::vector<Value>& row) {
        // A column the table lacks has a negative index and reads as empty text, so it does not
        // stop the load.
        auto v = [&](int i) { return i < 0 ? std::string() : row[static_cast<std::size_t>(i)].AsString(); };
        Record rec{v(iSym), v(iName), v(iKod), v(iTown), v(iStreet), v(iHouse), v(iFlat), v(iEu), v(iNip)};
        // The first record keeps its place when two symbols differ in letter case alone, because
        // emplace does not replace an existing key.
        byFoldedSymbol_.emplace(qz::os::FoldCase(rec.symbol), std::move(rec));
    });
    // Holds the year asked for, even when the rows came from the register year's folder; otherwise
    // each further document of that year would load the table again.
    loadedYear_ = year;
    ++loads_;
}

JpkContractorValues JpkContractors::CheckJpkContractor(const std::string& symbol, const std::string& year,
                                                      const std::string& documentNumber, const std::string& vatDate) {
    // One year is held at a time, so switching back and forth between years reads the table at
    // each switch. The count covers a first call with an empty year, which would otherwise match
    // the empty loadedYear_.
    if (year != loadedYear_ || loads_ == 0) Load(year);
    JpkContractorValues out;
    auto it = byFoldedSymbol_.find(qz::os::FoldCase(symbol));
    const std::string tail = "Dane takie mogą spowodować błędy w pliku " + kod_;
    const std::string rerun = "- Ponownie uruchom funkcję generowania pliku " + kod_;
    if (it == byFoldedSymbol_.end()) {
        ShowWarning("Uwaga - poważny błąd !",
                    MessageLines({"Brak danych kontrahenta o symbolu : " + symbol, "",
                                  "Dowód księgowy : " + documentNumber, "Data dowodu  : " + vatDate, tail, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień dane kontrahenta ",
                                  "- Pola Nazwa, Adres, NIP nie mogą być puste. ", "", rerun}));
        // The three values still hold their "BRAK" defaults. The warning is not remembered, so
        // each row with this symbol shows it again.
        return out;
    }
    const Record& c = it->second;
    // A missing name becomes "BRAK" without a message, since "BRAK" survives the cleaning; the
    // warning below is for a name that has text but loses it.
    out.name = c.name.empty() ? "BRAK" : c.name;
    if (BlankWhenCleaned(out.name)) {
        // Nothing would be left of the name in the file: the schema needs a character.
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"Błędna nazwa : " + qz::os::WithoutControlCharacters(out.name) + " kontrahenta o symbolu " +
                                      qz::os::WithoutControlCharacters(symbol),
                                  "",
                                  "Dowód księgowy : " + documentNumber, "Data dowodu : " + vatDate, "",
                                  "Po usunięciu znaków & \" ; nazwa jest pusta.",
                                  "Program wstawi w polu nazwy kontrahenta - \"BRAK\"", "", tail, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień dane kontrahenta ",
                                  rerun}));
        out.name = "BRAK";
    }
    // The four blanks are added even around empty parts and count towards the length. The minimum
    // of 11 is therefore reached with seven characters of data when there is no flat number.
    std::string address = c.postcode + " " + c.town + " " + c.street + " " + c.houseNo + " ";
    if (!c.flatNo.empty()) address += "/" + c.flatNo;
    // Too short, or nothing left once the file's cleaning removed "&", double quotes and ";".
    if (qz::os::CharCount(address) < 11 || BlankWhenCleaned(address)) {
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"Błędny adres : " + address + " kontrahenta o symbolu " + symbol, "",
                                  "Dowód księgowy : " + documentNumber, "Data dowodu : " + vatDate, "", tail, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień dane kontrahenta ",
                                  rerun}));
        // Replaced after the message, so that the user sees the address as it is stored.
        address = "BRAK";
    }
    out.address = address;
    // An EU identifier takes precedence over the NIP, which is then neither read nor checked. It
    // is given to the file as stored, even after the warning.
    if (!c.euId.empty()) {
        out.nip = c.euId;
        auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
        // The length is tested first so that both characters exist when they are read. They must
        // be plain capitals: "PL" at the start passes, "pl" or "P1" does not.
        if (c.euId.size() < 2 || !letter(c.euId[0]) || !letter(c.euId[1])) {
            ShowWarning("Uwaga - błąd !",
                        MessageLines({"Błędny identyfikator UE :  " + c.euId, "", "Symbol :  " + symbol,
                                      "Nazwa  :  " + out.name, "",
                                      "- Identyfikator musi zawierać pierwsze 2 znaki alfanumeryczne ",
                                      "  oraz ilość cyfr zgodną z Diennikiem Urzędowym UE 2016/C 481/08 ", "",
                                      "Dowód księgowy : " + documentNumber, "", tail, "",
                                      "- Zakończ pracę tego modułu", "- Odszukaj ten dowód",
                                      "- Zmień dane kontrahenta - wstaw Kod UE oraz Identyfikator", rerun}));
        }
        return out;
    }
    std::string digits;
    // Dashes, blanks and letters drop out, so "123-456-78-90" becomes "1234567890". The "BRAK"
    // stand-by holds no digits and leads to the branch below.
    for (char ch : c.nip.empty() ? std::string("BRAK") : c.nip)
        if (ch >= '0' && ch <= '9') digits += ch;
    // A contractor without a number is accepted silently as "BRAK"; just a number of the wrong
    // length is worth a warning.
    if (digits.empty()) {
        out.nip = "BRAK";
        return out;
    }
    // The digits are kept whatever their count: a wrong length is reported, yet the number goes to
    // the file for the user to correct at its source.
    out.nip = digits;
    if (digits.size() != 10) {
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"Błędny NIP : " + digits + " kontrahenta o symbolu " + symbol, "",
                                  "- NIP musi zawierać 10 znaków cyfrowych (bez -). ", "",
                                  "Dowód księgowy : " + documentNumber, "Data dowodu  : " + vatDate, "", tail, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień dane kontrahenta ",
                                  rerun}));
    }
    return out;
}

// ---- Check dataset -------------------------------------------------------------------------

void DefineMemRejVat(qz::data::ClientDataSet& ds) {
    using qz::data::DataType;
    // Closing and clearing first lets the same dataset be defined again for another run without
    // meeting its old fields.
    ds.Close();
    ds.ClearFields();
    ds.AddField("Grupa", DataType::Integer);
    ds.AddField("Lp", DataType::Integer).SetDisplayLabel("Lp-Sprz.");
    ds.AddField("LpZ", DataType::Integer).SetDisplayLabel("Lp-Zak.");
    ds.AddField("RDOWOD", DataType::String, 15).SetDisplayLabel("Dowód księg.");
    ds.AddField("RFAKTZ", DataType::String, 25).SetDisplayLabel("Dowód sprzedaży/zakupu");
    ds.AddField("RDATAD", DataType::String, 10).SetDisplayLabel("Data wystaw.");
    ds.AddField("RDATAR", DataType::String, 10).SetDisplayLabel("Data rej.VAT");
    ds.AddField("RDATAZ", DataType::String, 10).SetDisplayLabel("Data wpływu-zak.");
    ds.AddField("RTEKST", DataType::String, 60).SetDisplayLabel("Opis");
    ds.AddField("RSYMBOL", DataType::String, 14).SetDisplayLabel("Symbol");
    ds.AddField("RNIP", DataType::String, 14).SetDisplayLabel("NIP");
    ds.AddField("RNAZWA", DataType::String, 120).SetDisplayLabel("Nazwa");
    ds.AddField("RADRES", DataType::String, 80).SetDisplayLabel("Adres");
    ds.AddField("Kodsprz", DataType::String, 5).SetDisplayLabel("Kod sprz.");
    ds.AddField("TypZak", DataType::String, 1).SetDisplayLabel("Typ Zak");
    // Labels are matched by position: entry i belongs to field K(10 + i), so the sixth entry is
    // K15. An entry added or moved shifts the labels after it.
    static const char* const kSales[30] = {
        "K10  Netto ZW",   "K11  DPK",        "K12  DPKa",      "K13  ZVP",       "K14  w tym",
        "K15  Netto 5%",   "K16  VAT 5%",     "K17  Netto 8%",  "K18  VAT 8%",    "K19  Netto 23%",
        "K20  VAT 23%",    "K21  WDT Netto",  "K22  EXP Netto", "K23  WNT Netto", "K24  WNT VAT",
        "K25  IMT Netto",  "K26  IMT VAT",    "K27  IMP Netto", "K28  IMP VAT",   "K29  IMPa Netto",
        "K30  IMPa VAT",   "K31  DTUd",       "K32  WTT Netto", "K33  WTT VAT",   "K34  DTUn Netto",
        "K35  DTUn VAT",   "K36  SPIN",       "K37  ZWRK",      "K38  WNST (-)",  "K39  WNPS (-)"};
    static const char* const kPurchases[8] = {"K43 Nab.śr.trw. Netto",  "K44  Nab.śr.trw. VAT",
                                              "K45  Nab.pozost.Netto",  "K46  Nab.pozost.VAT",
                                              "K47 Kor.pod.śr.trw.",    "K48 Kor.pod.pozost.nab.",
                                              "K49 Kor.pod. 89b ust.1", "K50 Kor.pod. 89b ust.4"};
    auto money = [](qz::data::Field& f) {
        // Changes the displayed text alone; the field keeps its number. A null shows as empty,
        // unlike a stored zero, and the padding in front is cut.
        f.OnGetText = [](const qz::data::Field& v) -> std::string {
            if (v.IsNull()) return {};
            std::string t = qz::core::FormatAmountGrouped(v.AsFloat());
            return t.erase(0, t.find_first_not_of(' '));
        };
    };
    // The names follow the index of the computed arrays: k[i] of a sale is K(10 + i) and k[i] of a
    // purchase is K(43 + i). K40 to K42 do not exist here.
    for (int i = 0; i < 30; ++i) money(ds.AddField("K" + std::to_string(10 + i), DataType::Float));
    for (int i = 0; i < 8; ++i) money(ds.AddField("K" + std::to_string(43 + i), DataType::Float));
    for (int i = 0; i < 30; ++i) ds.FieldByName("K" + std::to_string(10 + i)).SetDisplayLabel(kSales[i]);
    for (int i = 0; i < 8; ++i) ds.FieldByName("K" + std::to_string(43 + i)).SetDisplayLabel(kPurchases[i]);
}

}  // namespace qz::taxfiles
