/*
 * Passes company, period and settings to another program as a one-record XML packet, and reads
 * such a packet back. Field tables fix the order and widths of three layouts; one writer declares
 * the fields, lets a callback fill the record and replaces the file. The main writer first checks
 * the company's lock, then collects values from the company list and the year's tables into the
 * shared working context, and fills the record from both. Once the lock is held, a failed attempt
 * removes the packet, so a reader finds no file rather than an old one. Errors that name a field
 * are turned into a Polish message by looking up the quoted name.
 */
#include "core/HandOff.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/CompanyYear.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/DurableFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;

namespace {

// One field declaration of a layout. The size is the width of a text field; integer and float
// fields carry 0.
struct F {
    const char* name;
    DataType type;
    int size;
};
constexpr DataType Int = DataType::Integer, Flt = DataType::Float, Str = DataType::String;

// Fields 1 to 44 of the main layout, which the warehouse layout shares.
const std::vector<F> kCommon = {
    {"NRMC", Int, 0},           {"ROK", Int, 0},           {"KWOTA", Flt, 0},         {"DATAOD", Str, 10},
    {"DATADO", Str, 10},        {"NAZWAU", Str, 120},      {"ADRESU", Str, 50},       {"NIPU", Str, 15},
    {"REGONU", Str, 15},        {"RACHUNU", Str, 35},      {"URZSKVAT", Str, 50},     {"URZSKVATRB", Str, 32},
    {"URZSKCIT", Str, 50},      {"URZSKCITRB", Str, 32},   {"STCIT", Flt, 0},         {"SCIEZKABAZ", Str, 250},
    {"KODP", Str, 6},           {"WOJEWU", Str, 32},       {"POWIATU", Str, 32},      {"POCZTAU", Str, 32},
    {"Gmina", Str, 32},         {"Ulica", Str, 50},        {"Nrdom", Str, 6},         {"Nrlok", Str, 6},
    {"Miejsc", Str, 32},        {"Imie", Str, 15},         {"Nazwisko", Str, 40},     {"Rodzplat", Str, 1},
    {"Celzloz", Int, 0},        {"KodusVAT", Str, 4},      {"KodusCIT", Str, 4},      {"Zprogramu", Str, 8},
    {"SYMBOLU", Str, 10},       {"DATASYS", Str, 10},      {"SCIEZKASYS", Str, 250},  {"NipBezPar", Str, 10},
    {"ImieOsFizPar", Str, 22},  {"NazwiskoOsFizPar", Str, 32}, {"DataUrOsFizPar", Str, 10}, {"SciezkaN", Str, 250},
    {"VATmckw", Int, 0},        {"SystemPar", Str, 25},    {"MIASTOSYS", Str, 32},    {"Rozsz", Str, 5},
};

// Follows the 44 common fields, so GrDOW is field 45 and KtoRozrSPRZ field 57. The order here is
// the order in the file; a new field in the middle would shift all those after it.
const std::vector<F> kMainTail = {
    {"GrDOW", Int, 0},         {"NrWDR", Int, 0},         {"NrJPK", Int, 0},        {"NAZWWSP", Str, 50},
    {"FOLDERNIP", Str, 22},    {"NIPWSP", Str, 15},       {"RegonWsp", Str, 15},    {"UDZIAL", Flt, 0},
    {"KodKraju", Str, 2},      {"MiejsceDzial", Str, 32}, {"RodzDzial", Str, 30},   {"EmailU", Str, 50},
    {"KtoRozrSPRZ", Str, 3},
};

// NrJPK and EmailU come straight after the common part, as fields 45 and 46, whereas the main
// layout has them as 47 and 56. A reader that goes by position cannot treat the two layouts alike.
const std::vector<F> kWarehouseTail = {{"NrJPK", Int, 0}, {"EmailU", Str, 50}};

// Stands alone instead of extending the common list: names recur with other widths, such as NAZWAU
// with 50 characters against 120 and SYMBOLU with 8 against 10. A value that fits the main layout
// may therefore be too long here.
const std::vector<F> kTransfer = {
    {"NRMC", Int, 0},         {"NAZWAODB", Str, 50},  {"ADRESODB", Str, 50},  {"RACHODB", Str, 35},
    {"NAZWAU", Str, 50},      {"ADRESU", Str, 50},    {"RACHUNU", Str, 35},   {"KWOTA", Flt, 0},
    {"SCIEZKABAZ", Str, 250}, {"SCIEZKASYS", Str, 250}, {"SYMBOLU", Str, 8},  {"SYSTEM", Str, 150},
    {"MIASTOSYS", Str, 32},   {"Tytulem", Str, 50},   {"TytulemCd", Str, 50},
};

void AddAll(ClientDataSet& ds, const std::vector<F>& fields) {
    for (const F& f : fields) ds.AddField(f.name, f.type, f.size);
}

// Uses the overload that reports through an error code, so it does not throw on a failed removal.
// The catch blocks depend on that: they call it and then rethrow or report the first error, which
// must not be replaced by a second one. A file that is already gone counts as no error.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

void DefineHandOffLayout(ClientDataSet& ds, HandOffLayout layout) {
    // Clearing first lets a dataset that already had fields be given a layout; otherwise the new
    // fields would be added behind the old ones.
    ds.ClearFields();
    switch (layout) {
        case HandOffLayout::Main:
            AddAll(ds, kCommon);
            AddAll(ds, kMainTail);
            break;
        case HandOffLayout::Warehouse:
            AddAll(ds, kCommon);
            AddAll(ds, kWarehouseTail);
            break;
        case HandOffLayout::TransferOrder: AddAll(ds, kTransfer); break;
    }
}

std::string HandOffPath(const std::string& paramFolder) {
    // An existing file in another letter case is replaced, not doubled.
    std::string existing = qz::os::FindFileNoCase(paramFolder, HandOffFileName);
    // The found path keeps the spelling on disk, for example "par_dll.xml"; the standard spelling
    // is used only when the folder holds no such file.
    return existing.empty() ? qz::os::JoinPath(paramFolder, HandOffFileName) : existing;
}

void WriteHandOffRecord(const std::string& path, HandOffLayout layout,
                        const std::function<void(ClientDataSet&)>& fill) {
    try {
        ClientDataSet ds("cdsDll");
        DefineHandOffLayout(ds, layout);
        ds.CreateDataSet();
        ds.Append();
        // The callback runs between Append and Post, so it only has to set values on the current
        // record. An exception from it ends in the handler below like any write error, and nothing
        // has been written by then.
        fill(ds);
        ds.Post();
        // Written beside the old file, synced and renamed over it, so neither a
        // failure nor a power cut leaves a half-written packet for the other program.
        std::string why;
        if (!qz::os::WriteFileDurably(path, ds.SaveToString(), &why))
            throw qz::data::DataSetError("Cannot write file \"" + path + "\": " + why);
    } catch (...) {
        // Even an intact packet from an earlier run is deleted here. The durable write protects
        // against half a file; this step protects against a whole one with outdated data.
        RemoveFile(path);
        throw;
    }
}

PostcodePlace LookUpPostcode(const std::string& yearFolder, const std::string& kod) {
    PostcodePlace r;
    // A year folder without the table is an ordinary case: the three texts stay empty, and the
    // caller writes them to the packet like any other value.
    if (!qz::db::Table::Exists(yearFolder, files::Postcodes)) return r;
    qz::db::Table postcodes;
    postcodes.Open(yearFolder, files::Postcodes);
    if (postcodes.FindKey({Value(kod)})) {
        r.poczta = postcodes.FieldByName("POCZTA").AsString();
        r.wojew = postcodes.FieldByName("WOJEW").AsString();
        r.powiat = postcodes.FieldByName("POWIAT").AsString();
    }
    return r;
}

namespace {
// The field a refusal of the packet names ("Field 'NAZWAU': ..."); "" when none.
std::string PacketFieldName(const std::string& packetError) {
    std::string name;
    // Takes what stands between the first two apostrophes. In "Field 'NAZWAU': ..." they are at
    // positions 6 and 13, so 6 characters are cut from position 7. With no apostrophe, or just
    // one, the name stays empty.
    const auto open = packetError.find('\'');
    if (open != std::string::npos) {
        const auto close = packetError.find('\'', open + 1);
        if (close != std::string::npos) name = packetError.substr(open + 1, close - open - 1);
    }
    return name;
}
}  // namespace

std::string HandOffFieldCaption(const std::string& packetError) {
    const std::string name = PacketFieldName(packetError);
    // Several packet fields may share a caption, because the operator knows them under one name:
    // the three account fields all give "Rachunek bankowy". Fields the program fills by itself,
    // such as SCIEZKABAZ, are absent and fall through to "Dane firmy".
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"NAZWAU", "Nazwa firmy"},     {"ADRESU", "Adres"},
        {"NIPU", "NIP"},               {"REGONU", "REGON"},
        {"RACHUNU", "Rachunek bankowy"}, {"URZSKVATRB", "Rachunek bankowy"},
        {"URZSKCITRB", "Rachunek bankowy"}, {"KODP", "Kod pocztowy"},
        {"WOJEWU", "Województwo"},     {"POWIATU", "Powiat"},
        {"POCZTAU", "Poczta"},         {"Gmina", "Gmina"},
        {"Ulica", "Ulica"},            {"Nrdom", "Numer domu"},
        {"Nrlok", "Numer lokalu"},     {"Miejsc", "Miejscowość"},
        {"MIASTOSYS", "Miejscowość"},  {"Imie", "Imię"},
        {"Nazwisko", "Nazwisko"},      {"ImieOsFizPar", "Imię płatnika"},
        {"NazwiskoOsFizPar", "Nazwisko płatnika"}, {"DataUrOsFizPar", "Data urodzenia płatnika"},
        {"Rodzplat", "Rodzaj płatnika"}, {"KodusVAT", "Kod urzędu skarbowego"},
        {"KodusCIT", "Kod urzędu skarbowego"}, {"URZSKVAT", "Urząd skarbowy"},
        {"URZSKCIT", "Urząd skarbowy"},  {"NAZWAODB", "Nazwa odbiorcy"},
        {"ADRESODB", "Adres odbiorcy"},  {"RACHODB", "Rachunek odbiorcy"},
        {"NAZWWSP", "Nazwa wspólnika"},  {"RegonWsp", "REGON wspólnika"}};
    // Letter case is ignored, as the packet's own names mix "NAZWAU" and "Ulica". An empty name
    // equals no entry and so also reaches the general caption.
    for (const auto& [field, caption] : kCaptions)
        if (qz::os::EqualNoCase(name, field)) return caption;
    return "Dane firmy";
}

std::string HandOffRefusalText(const std::string& packetError, const std::string& editPlace, bool partnerRecord) {
    const std::string field = HandOffFieldCaption(packetError);
    const std::string name = PacketFieldName(packetError);
    // Whose data the sentence blames, in the genitive it needs. The tests below run from general
    // to specific, and a later match overrides an earlier one, so their order matters.
    const char* owner = "danych firmy";
    // In a partner's record the shared fields describe the partner, except the five listed, which
    // still hold the company's data. "Ulica" thus gives "danych wspólnika", but "NIPU" gives
    // "danych firmy".
    if (partnerRecord) {
        owner = "danych wspólnika";
        for (const char* company : {"NAZWAU", "ADRESU", "NIPU", "REGONU", "Miejsc"})
            if (qz::os::EqualNoCase(name, company)) owner = "danych firmy";
    }
    // Payee fields belong to the contractor whatever kind of record was refused, so this is tested
    // outside the partner branch.
    for (const char* payee : {"NAZWAODB", "ADRESODB", "RACHODB"})
        if (qz::os::EqualNoCase(name, payee)) owner = "danych kontrahenta";
    for (const char* partner : {"NAZWWSP", "RegonWsp"})
        if (qz::os::EqualNoCase(name, partner)) owner = "danych wspólnika";
    // The first two lines form one sentence. For NAZWAU in a company record it begins: Pole "Nazwa
    // firmy" danych firmy zawiera znak. The packet's own text comes last, unchanged, for whoever
    // needs the technical detail.
    return MessageLines({"Pole \"" + field + "\" " + owner + " zawiera znak,",
                         "którego nie można zapisać w pliku Par_dll.XML.", "", editPlace,
                         "- Popraw pole \"" + field + "\"", "", packetError});
}

bool WriteAddInParameters() {
    // Without the company's lock nothing is read or written: the year belongs to
    // the copy that holds the lock (this one never opened it), and the file in the
    // parameter folder may be that copy's hand-off, so it stays as it is. The
    // operator gets the lock's warning instead of the tables' complaints.
    if (!LoadedCompanyLockHeld(true)) return false;
    WorkingContext& c = Ctx();
    const std::string systemFolder = qz::os::JoinPath(c.RqRootFolder, c.SystemFolderName);
    const std::string paramFolder = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
    // Worked out before the try block because both handlers need the path to remove the file.
    const std::string target = HandOffPath(paramFolder);

    try {
        qz::db::Table company;
        company.Open(systemFolder, files::CompanyList);
        company.First();
        if (!company.FindKey({Value(c.CurrentCompanySymbol)})) {
            company.Close();
            // No current record can be written: the old file goes, so that the
            // form started next reports the missing file instead of reading
            // another company's data.
            RemoveFile(target);
            ShowWarning("Uwaga !", "Brak danych użytkownika.");
            return false;
        }
        // Reads from the record FindKey has just positioned on. The fill callback further down
        // still uses it, so the table must stay open and unmoved until the packet is written.
        auto rec = [&](const char* field) { return company.FieldByName(field).AsString(); };

        c.CompanyPostcode = rec("KOD");
        const PostcodePlace place = LookUpPostcode(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText), c.CompanyPostcode);
        const std::string &poczta = place.poczta, &wojew = place.wojew, &powiat = place.powiat;

        // The suffix has to be cleared before the year path is built, since the path appends it.
        // For the year text "2024" the folder is then plain "2024" under the company's data path,
        // and the Rozsz field is written empty.
        c.YearFolderSuffix.clear();
        c.ParamFolderPath = paramFolder;
        c.YearFolderPath = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText + c.YearFolderSuffix);
        {
            qz::db::Table params;
            params.Open(c.YearFolderPath, files::YearParams);
            // With a row for the year both rates take its STCIT value. Without one they part:
            // CitRate becomes 0, which also goes into the packet, while LinearTaxRate becomes 19.
            if (params.FindKey({Value(c.CurrentYearText)})) {
                c.CitRate = params.FieldByName("STCIT").AsDouble();
                c.LinearTaxRate = c.CitRate;
            } else {
                c.CitRate = 0;
                c.LinearTaxRate = 19;
            }
            params.Close();
        }

        // The tax number goes out in two forms: NIPU as stored and NipBezPar without separators.
        // "123-456-78-90" becomes "1234567890", which just fills the 10 characters of that field.
        c.NipDigits = RemoveSpacesAndDashes(rec("NIP"));
        c.CompanyVatPayer = rec("VATOWIEC");
        c.PayerSurname = rec("NAZWPLATN");
        c.PayerFirstName = rec("IMIEPLATN");
        c.PayerBirthDate = rec("DATAUR");

        // The callback reads the context by reference, so the assignments above have to come
        // first. They stay in force even if the write fails. Partner fields of the layout, such as
        // NAZWWSP and UDZIAL, are not set here.
        WriteHandOffRecord(target, HandOffLayout::Main, [&](ClientDataSet& ds) {
            auto set = [&](const char* field, const Value& v) { ds.FieldByName(field).SetValue(v); };
            set("NRMC", c.CurrentMonth);
            set("ROK", c.CurrentYear);
            set("KWOTA", 0.0);
            set("DATAOD", c.DateFrom);
            set("DATADO", c.DateTo);
            set("NAZWAU", c.CompanyName1 + " " + c.CompanyName2);
            set("ADRESU", c.CompanyAddress);
            set("NIPU", rec("NIP"));
            set("REGONU", rec("REGON"));
            set("RACHUNU", c.CompanyBankAccount3);
            set("URZSKVAT", c.VatTaxOffice);
            set("URZSKVATRB", c.CompanyBankAccount1);
            set("URZSKCIT", c.CitTaxOffice);
            set("URZSKCITRB", c.CompanyBankAccount2);
            set("STCIT", c.CitRate);
            set("SCIEZKABAZ", c.YearFolderPath);
            set("KODP", c.CompanyPostcode);
            set("WOJEWU", wojew);
            set("POWIATU", powiat);
            set("POCZTAU", poczta);
            set("Gmina", rec("GMINA"));
            set("Ulica", rec("ULICA"));
            set("Nrdom", rec("NRDOM"));
            set("Nrlok", rec("NRLOK"));
            set("Miejsc", rec("MIASTO"));
            set("Imie", rec("IMIE"));
            set("Nazwisko", rec("NAZWISKO"));
            set("Rodzplat", rec("RODZPLAT"));
            set("Celzloz", 1);
            set("KodusVAT", rec("KodusVAT"));
            set("KodusCIT", rec("KodusCIT"));
            set("Zprogramu", "DUD");
            set("SYMBOLU", c.CurrentCompanySymbol);
            set("DATASYS", c.PrintDate);
            set("SCIEZKASYS", c.ProgramFolder);
            set("NipBezPar", c.NipDigits);
            set("ImieOsFizPar", c.PayerFirstName);
            set("NazwiskoOsFizPar", c.PayerSurname);
            set("DataUrOsFizPar", c.PayerBirthDate);
            set("SciezkaN", c.CompanyDataPath);
            set("VATmckw", c.QuarterlyVat);
            set("SystemPar", c.ProgramTitle);
            set("MIASTOSYS", c.CompanyCity);
            set("Rozsz", c.YearFolderSuffix);
            set("GrDOW", c.AddInRegisterGroup);
            set("NrWDR", c.ReportCode);
            set("NrJPK", c.JpkKind);
            set("EmailU", "");
            set("KtoRozrSPRZ", c.ReceivablesAccount);
        });
        company.Close();
        return true;
    } catch (const qz::data::DataSetError& e) {
        // The packet refused a value (a control character, text that is not
        // UTF-8): the operator is told which company field to mend, in the
        // program's words; no file is left.
        RemoveFile(target);
        ShowWarning("Uwaga !", HandOffRefusalText(e.what()));
        return false;
    } catch (...) {
        // Other errors, such as a table that cannot be opened, are not turned into false. The
        // caller gets the exception, with the file gone just the same.
        RemoveFile(target);
        throw;
    }
}

bool ReadHandOffFile(ClientDataSet& ds, const std::string& paramFolder, bool blanksAround) {
    const std::string missing = blanksAround ? " Nie znaleziono zbioru Par_dll.XML " : "Nie znaleziono zbioru Par_dll.XML";
    const std::string path = qz::os::FindFileNoCase(paramFolder, HandOffFileName);
    if (path.empty()) {
        ShowWarning("Uwaga !", missing);
        return false;
    }
    try {
        ds.LoadFromFile(path);
    } catch (const std::exception& e) {
        // Here the file exists but cannot be loaded, so the loader's own text comes first and the
        // usual "not found" sentence follows after a blank line.
        ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + missing);
        return false;
    }
    return true;
}

}  // namespace qz::core
