/*
 * Edits a company as a map of field texts: a row is read whole from the company list, changed in
 * memory and written back under its FOLDER. Saving passes the NIP check first, so a refused NIP
 * leaves the list as it was. Postcode names live in a separate table of the year folder, keyed by
 * KOD, which the postcode functions and the register lookup share. That lookup exchanges data
 * through the shared GUS state: the held values go in before its window opens, and the answer is
 * compared with them afterwards. Check results and postcode keys stay in PanelState, while the
 * company count and dialog results stay in the WorkingContext.
 */
#include "core/CompanyPanel.h"

#include <filesystem>

#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/StoreRule.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/DialogPort.h"

namespace qz::core {

namespace {

// Only spaces are cut, tabs stay. The early return is needed because a text of spaces alone has no
// start position, and substr throws on one out of range. For " AB " the start is 1, the last
// letter is at 2, so 2 characters are kept.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The table must already stand on a record. The values are copied as text, so the row stays usable
// after the table object is gone.
CompanyRow CurrentRow(const qz::db::Table& t) {
    CompanyRow row;
    for (const auto& f : t.Fields()) row[f.name] = t.FieldByName(f.name).AsString();
    return row;
}

// An absent field and an empty one read the same. Using find keeps the map unchanged, where
// operator[] would insert the missing name and WriteCompany would then store it as an empty value.
std::string Get(const CompanyRow& row, const std::string& field) {
    const auto it = row.find(field);
    return it == row.end() ? std::string() : it->second;
}

// Testing for the file first turns a missing list into a plain false, which callers treat like a
// symbol that is not found.
bool OpenList(qz::db::Table& t, const std::string& systemFolder) {
    if (!qz::db::Table::Exists(systemFolder, files::CompanyList)) return false;
    t.Open(systemFolder, files::CompanyList);
    return true;
}

std::string FolderPath(const std::string& root, const std::string& rel) {
    return qz::os::JoinPath(root, rel);
}

}  // namespace

// One object, made at the first call and shared by the whole program, so what one function sets
// here is still there for the next.
CompanyPanelState& PanelState() {
    static CompanyPanelState state;
    return state;
}

// --- Default accounts ------------------------------------------------------------------

const std::vector<DefaultAccount>& DefaultAccounts() {
    static const std::vector<DefaultAccount> accounts{
        {"KTOODBIOR", "200"}, {"KTODOST", "201"}, {"PKTO490", "490"}, {"KTOZAK", "000"}, {"KTOSRTRW", "010"},
        {"PZVAT", "223"},     {"PSVAT", "224"},   {"PKASA", "100"},   {"PBANK", "130"}};
    return accounts;
}

// The length is counted in characters and the field name is matched in any letter case. "20" left
// in KTODOST becomes "201", "2011" stays, and a short text in a field outside the list stays as
// typed.
std::string DefaultAccountOnExit(const std::string& field, const std::string& text) {
    if (qz::os::CharCount(text) >= 3) return text;
    for (const auto& a : DefaultAccounts())
        if (qz::os::EqualNoCase(field, a.field)) return a.value;
    return text;
}

// --- The company list ------------------------------------------------------------------

std::string SystemFolderOf(const WorkingContext& c) { return FolderPath(c.RqRootFolder, c.SystemFolderName); }

std::string TaxOfficeNameFor(const WorkingContext& c, const std::string& code, const std::string& storedName) {
    // The office list is read from disk only when a code has no name beside it; a stored name wins
    // even if the list gives the code another one.
    if (!storedName.empty() || code.empty()) return storedName;
    const qz::shared::TaxOfficeNames offices = qz::shared::ReadTaxOfficeNames(SystemFolderOf(c));
    const auto office = offices.find(code);
    return office == offices.end() ? std::string() : office->second;
}

std::optional<CompanyRow> ReadCompany(const std::string& systemFolder, const std::string& symbol) {
    qz::db::Table t;
    if (!OpenList(t, systemFolder)) return std::nullopt;
    if (!t.FindKey({symbol})) return std::nullopt;
    return CurrentRow(t);
}

// The row must carry FOLDER, since that value decides between changing an existing entry and
// appending a new one.
void WriteCompany(const std::string& systemFolder, const CompanyRow& row) {
    qz::db::Table t;
    t.Open(systemFolder, files::CompanyList);
    if (t.FindKey({Get(row, "FOLDER")})) {
        t.Edit();
    } else {
        t.Append();
    }
    // Names the list's layout does not have are skipped, so a row may hold extra values. An
    // appended entry gets its key here too, as FOLDER is one of the row's fields.
    for (const auto& [field, value] : row)
        if (t.FieldIndex(field) >= 0) t.SetField(field, value);
    t.Post();
}

NewCompanyResult NewCompany(WorkingContext& c) {
    // Cleared before the question, so a cancelled dialog leaves no earlier symbol behind.
    c.DialogText.clear();
    qz::ui::InputLineRequest req;
    req.caption = "Nowa firma";
    req.label = "&Folder-Symbol";
    req.width = 112;
    req.maxLength = 8;
    req.rule = qz::ui::SymbolRule();
    const auto typed = qz::ui::Dialogs().InputLine(req);
    if (!typed) return NewCompanyResult::Cancelled;
    c.DialogText = qz::os::LeftChars(*typed, 8);  // the edit takes at most 8 characters
    return AddCompany(Trim(c.DialogText), c);
}

// Nothing is written until every check has passed. The symbol is normalised first, so " abc " is
// tested, stored and used for the folder as "ABC".
NewCompanyResult AddCompany(const std::string& typed, WorkingContext& c) {
    const std::string symbol = qz::os::UpperCase(Trim(typed));
    if (symbol.empty()) return NewCompanyResult::Cancelled;
    // Set before the refusals below, so it tells only that a symbol was given; the returned result
    // tells whether it was accepted.
    c.DialogConfirmed = true;
    // Company folders lie under the same root as the system folder, so a company of this name
    // would share that folder.
    if (symbol == "SYSTEM") {
        ShowWarning("Uwaga !", "Nazwa zastrzeżona dla SYSTEMU");
        return NewCompanyResult::Reserved;
    }
    // This has to come before the symbol is used in a path below.
    if (!qz::shared::IsValidCompanyFolder(symbol)) {
        qz::shared::ReportInvalidCompanyFolder(symbol);
        return NewCompanyResult::Invalid;
    }
    const std::string systemFolder = SystemFolderOf(c);
    if (ReadCompany(systemFolder, symbol)) {
        ShowWarning("Uwaga !", "Podany symbol już istnieje.");
        return NewCompanyResult::Exists;
    }
    // The zero NIP is the placeholder FindDuplicateNip passes over, so several new companies can
    // wait for their real numbers. With VATOWIEC "0" the entry takes part in the duplicate check
    // as soon as a real NIP is stored.
    WriteCompany(systemFolder, {{"FOLDER", symbol},
                                {"NAZWASKR", symbol},
                                {"NIP", "0000000000"},
                                {"MIASTO", "ZAKOPANE"},
                                {"KOD", "34-500"},
                                {"GMINA", "ZAKOPANE"},
                                {"VATOWIEC", "0"},
                                {"RODZPLAT", "0"}});
    // With the error code given, a file system failure does not throw and the list entry stays.
    // ChangeCompanyOrYear makes the same folders when it switches to another company.
    std::error_code ec;
    std::filesystem::create_directories(FolderPath(FolderPath(c.RqRootFolder, symbol), "WSPOLNY"), ec);
    ++c.CompanyCount;
    return NewCompanyResult::Added;
}

bool RemoveCompany(const std::string& symbol, WorkingContext& c) {
    // While the panel is open the loaded company is the previous symbol, and the current symbol
    // may differ from it, so the test below refuses both.
    const std::string loaded = c.CompanyPanelOpen ? c.PreviousCompanySymbol : c.CurrentCompanySymbol;
    if (symbol == loaded || symbol == c.CurrentCompanySymbol) {
        ShowWarning("Uwaga !", "Nie można usunąć bieżącej firmy.");
        return false;
    }
    if (symbol == "WZOR") {
        ShowWarning("Uwaga !", "Nie można usunąć domyślnych zapisów.");
        return false;
    }
    qz::db::Table t;
    // A missing list or symbol ends without a message, and the search runs only on a table that
    // was opened.
    if (!OpenList(t, SystemFolderOf(c)) || !t.FindKey({symbol})) return false;
    const std::string name = t.FieldByName("NAZWASKR").AsString();
    if (!AskWarning("Uwaga !",
                    "Usuwany jest tylko zapis z listy.\r\rProcedura nie usuwa baz danych i jest przeznaczona do "
                    "\rusunięcia np.błędnie dodanego symbolu firmy.\r\rCzy kasować wybraną pozycję listy dla : "
                    "\rSymbol: " + symbol + "\r" + "Nazwa : " + name))
        return false;
    // Deletes the record FindKey stopped on, so nothing between the search and this line may move
    // the table.
    t.Delete();
    --c.CompanyCount;
    return true;
}

// Works on the caller's list alone: the context's company count and dialog flags are not touched,
// so a caller that shows them must update them itself.
NewCompanyResult AddCompany(const std::string& typed, const CompanyListPlace& place) {
    const std::string symbol = qz::os::UpperCase(Trim(typed));
    if (symbol.empty()) return NewCompanyResult::Cancelled;
    if (symbol == "SYSTEM") {
        ShowWarning("Uwaga !", "Nazwa zastrzeżona dla SYSTEMU");
        return NewCompanyResult::Reserved;
    }
    // The symbol becomes a folder name: capitals and digits only.
    if (!qz::shared::IsValidCompanyFolder(symbol) || symbol.find('-') != std::string::npos) {
        qz::shared::ReportInvalidCompanyFolder(symbol);
        return NewCompanyResult::Invalid;
    }
    const std::string systemFolder = FolderPath(place.rootFolder, place.systemFolderName);
    qz::db::Table t;
    t.Open(systemFolder, place.listFile);
    if (t.FindKey({symbol})) {
        ShowWarning("Uwaga !", "Podany symbol już istnieje.");
        return NewCompanyResult::Exists;
    }
    t.Append();
    // The starter values go in first, so a FOLDER or NAZWASKR among them cannot replace the typed
    // symbol set after the loop.
    for (const auto& [field, value] : place.starter)
        if (t.FieldIndex(field) >= 0) t.SetField(field, value);
    t.SetField("FOLDER", symbol);
    t.SetField("NAZWASKR", symbol);
    t.Post();
    std::error_code ec;
    std::filesystem::create_directories(FolderPath(FolderPath(place.rootFolder, symbol), "WSPOLNY"), ec);
    return NewCompanyResult::Added;
}

// The comparison with the loaded symbol is exact in letter case, so both must be in the capitals
// that AddCompany stores.
bool RemoveCompany(const std::string& symbol, const std::string& loadedSymbol, const CompanyListPlace& place) {
    if (symbol == loadedSymbol) {
        ShowWarning("Uwaga !", "Nie można usunąć bieżącej firmy.");
        return false;
    }
    if (symbol == "WZOR") {
        ShowWarning("Uwaga !", "Nie można usunąć domyślnych zapisów.");
        return false;
    }
    const std::string systemFolder = FolderPath(place.rootFolder, place.systemFolderName);
    if (!qz::db::Table::Exists(systemFolder, place.listFile)) return false;
    qz::db::Table t;
    t.Open(systemFolder, place.listFile);
    if (!t.FindKey({symbol})) return false;
    const std::string name = t.FieldByName("NAZWASKR").AsString();
    if (!AskWarning("Uwaga !",
                    "Usuwany jest tylko zapis z listy.\r\rProcedura nie usuwa baz danych i jest przeznaczona do "
                    "\rusunięcia np.błędnie dodanego symbolu firmy.\r\rCzy kasować wybraną pozycję listy dla : "
                    "\rSymbol: " + symbol + "\r" + "Nazwa : " + name))
        return false;
    t.Delete();
    return true;
}

// --- NIP -------------------------------------------------------------------------------

std::optional<CompanyRow> FindDuplicateNip(const std::string& systemFolder, const std::string& nip,
                                           const std::string& currentSymbol) {
    // Only the searched value is trimmed. Stored numbers are compared as they stand, which fits
    // because SaveCompanyData trims a NIP before writing it. Hyphens count, so "123-456" and
    // "123456" differ.
    const std::string wanted = Trim(nip);
    // The placeholder a new company is seeded with stands for no NIP yet: it is
    // nobody's duplicate.
    if (wanted == "0000000000") return std::nullopt;
    qz::db::Table t;
    if (!OpenList(t, systemFolder)) return std::nullopt;
    // Goes through the list in table order and stops at the first match. Entries whose VATOWIEC is
    // not "0" are passed over, and so is the company's own entry, or saving it unchanged would be
    // refused.
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.FieldByName("NIP").AsString() != wanted || t.FieldByName("VATOWIEC").AsString() != "0") continue;
        if (t.FieldByName("FOLDER").AsString() == currentSymbol) continue;
        return CurrentRow(t);
    }
    return std::nullopt;
}

bool CheckCompanyNip(const std::string& nip, WorkingContext& c) {
    // Cleared before any return, so a duplicate found earlier does not stay reported when the NIP
    // is now empty or accepted.
    PanelState().DuplicateNipFound = false;
    if (Trim(nip).empty()) {
        ShowWarning("UWAGA !", "Pole nie może byc puste.   ");
        return false;
    }
    const auto other = FindDuplicateNip(SystemFolderOf(c), nip, c.CurrentCompanySymbol);
    if (!other) return true;
    PanelState().DuplicateNipFound = true;
    ShowWarning("UWAGA !", "Podany symbol NIP już istnieje dla firmy : \rFolder : " + Get(*other, "FOLDER") + "\r" +
                               "Nazwa : " + Get(*other, "NAZWASKR") + "\r" + "Wprowadź inną wartość NIP.");
    return false;
}

// --- Postcodes ------------------------------------------------------------------------------

std::string PostOfficeOf(const std::string& yearFolder, const std::string& kod) {
    // An empty code, a year without the table and an unknown code all give the same empty text.
    if (kod.empty() || !qz::db::Table::Exists(yearFolder, files::Postcodes)) return {};
    qz::db::Table t;
    t.Open(yearFolder, files::Postcodes);
    return t.FindKey({kod}) ? t.FieldByName("POCZTA").AsString() : std::string();
}

namespace {
// True means a row was really appended. An existing row is left alone, so its post office and
// district are not lost.
bool AddPostcode(const std::string& yearFolder, const std::string& kod) {
    qz::db::Table t;
    t.Open(yearFolder, files::Postcodes);
    // A code wider than the key names no post office: it is not added (cut, it
    // would be another code).
    if (const qz::db::FieldDef* f = t.Definition().FindField("KOD");
        f && !qz::db::KeyWidthFault(f->size, kod).empty())
        return false;
    if (t.FindKey({kod})) return false;
    t.Append();
    t.SetField("KOD", kod);
    t.Post();
    return true;
}
}  // namespace

bool RegisterCompanyPostcode(const std::string& yearFolder, const std::string& kod) {
    // Remembered before the format test, so the key follows the field even when the code is not
    // added.
    PanelState().CompanyPostcodeKey = kod;
    // The length is tested first, which makes reading the third character valid. "34-500" passes;
    // "34500" is too short and "345-00" has its hyphen in the wrong place.
    if (kod.size() != 6 || kod[2] != '-') return false;
    return AddPostcode(yearFolder, kod);
}

// An empty code is remembered but never reaches the table; a code wider than the key is still
// turned away in AddPostcode.
bool RegisterPartnerPostcode(const std::string& yearFolder, const std::string& kod) {
    PanelState().PartnerPostcodeKey = kod;
    if (kod.empty()) return false;
    return AddPostcode(yearFolder, kod);
}

bool StorePostcodePlace(const std::string& yearFolder, const std::string& kod,
                        const std::map<std::string, std::string>& fields) {
    if (kod.empty() || !qz::db::Table::Exists(yearFolder, files::Postcodes)) return false;
    qz::db::Table t;
    t.Open(yearFolder, files::Postcodes);
    if (!t.FindKey({kod})) return false;
    t.Edit();
    // Names are not filtered here as in WriteCompany, so callers must pass columns this table has.
    for (const auto& [field, value] : fields) t.SetField(field, value);
    t.Post();
    return true;
}

// --- Saving and closing ---------------------------------------------------------------------

bool SaveCompanyData(CompanyRow& row, WorkingContext& c) {
    // Comes before any change, so after a refusal the caller's row still holds exactly what was
    // typed.
    if (!CheckCompanyNip(Get(row, "NIP"), c)) return false;
    row["NIP"] = Trim(row["NIP"]);
    // Code and city are replaced as a pair, so the default code never stands beside another town.
    if (Get(row, "KOD").empty()) {
        row["KOD"] = "00-000";
        row["MIASTO"] = "DOMYŚLNE MIASTO";
    }
    if (Get(row, "NAZWASKR").empty()) row["NAZWASKR"] = c.CurrentCompanySymbol;
    // Forces the write onto the current company whatever FOLDER the row held. The row is the
    // caller's own, so the defaults filled in here show there as well.
    row["FOLDER"] = c.CurrentCompanySymbol;
    WriteCompany(SystemFolderOf(c), row);
    return true;
}

void CopyCompanyToContext(const CompanyRow& row, const std::string& postOffice, WorkingContext& c) {
    c.CompanyShortName = Get(row, "NAZWASKR");
    c.CompanyNip = Get(row, "NIP");
    c.CompanyRegon = Get(row, "REGON");
    c.CompanyBankAccount3 = Get(row, "RACHBANK3");
    c.CompanyName1 = Get(row, "NAZWA1").empty() ? Get(row, "FOLDER") : Get(row, "NAZWA1");
    c.CompanyName2 = Get(row, "NAZWA2");
    c.CompanyCity = Get(row, "MIASTO");
    c.CompanyPostcode = Get(row, "KOD");
    PanelState().CompanyPostcodeKey = Get(row, "KOD");
    // A post office equal to the city is dropped so the place is not printed twice. With 34-500,
    // ZAKOPANE for both, street POLNA, house 5 and flat 2, the address is "34-500  ZAKOPANE POLNA
    // 5 /2", the double space marking the dropped name.
    const std::string p = postOffice == Get(row, "MIASTO") ? std::string() : postOffice;
    c.CompanyAddress = Get(row, "KOD") + " " + p + " " + Get(row, "MIASTO") + " " + Get(row, "ULICA") + " " +
                       Get(row, "NRDOM") + " ";
    if (!Get(row, "NRLOK").empty()) c.CompanyAddress += "/" + Get(row, "NRLOK");
    // The office list is found through this context's root and system folder, so both must be set
    // before the copy.
    c.VatTaxOffice = TaxOfficeNameFor(c, Get(row, "KodusVAT"), Get(row, "URZSKARVAT"));
    c.CompanyBankAccount1 = Get(row, "RACHBANK1");
    c.CitTaxOffice = TaxOfficeNameFor(c, Get(row, "KodusCIT"), Get(row, "URZSKARCIT"));
    c.CompanyBankAccount2 = Get(row, "RACHBANK2");
    c.CompanyVatPayer = Get(row, "VATOWIEC");
}

// --- Business-register lookup ---------------------------------------------------------------

qz::shared::GusHeld HeldFromCompany(const CompanyRow& row, const PostcodeRow& postcode) {
    qz::shared::GusHeld h;
    h.Regon = Get(row, "REGON");
    // Joined without a separator because ApplyRegisterValues splits a long name the same way; an
    // unchanged name then compares equal.
    h.Name = Get(row, "NAZWA1") + Get(row, "NAZWA2");
    h.Postcode = Get(row, "KOD");
    h.PostOffice = postcode.POCZTA;
    h.City = Get(row, "MIASTO");
    h.Street = Get(row, "ULICA");
    h.HouseNo = Get(row, "NRDOM");
    h.FlatNo = Get(row, "NRLOK");
    h.Commune = Get(row, "GMINA");
    h.District = postcode.POWIAT;
    h.Province = postcode.WOJEW;
    return h;
}

// Differences are judged against the held values, not the row, so Held must come from this same
// row. An empty register value that differs counts too and clears the field.
bool ApplyRegisterValues(const qz::shared::GusLookupState& s, CompanyRow& row, PostcodeRow& postcode) {
    const auto& g = s.Gus;
    const auto& h = s.Held;
    if (g.Regon != h.Regon) row["REGON"] = g.Regon;
    if (g.Name != h.Name) {
        row["NAZWASKR"] = qz::os::LeftChars(g.Name, 40);
        if (qz::os::CharCount(g.Name) <= 60) {
            row["NAZWA1"] = g.Name;
        } else {
            // A name of 75 characters gives 60 here and 15 in NAZWA2. The rest starts at the byte
            // length of the first part, so a letter of several bytes is not cut in two.
            const std::string first = qz::os::LeftChars(g.Name, 60);
            row["NAZWA1"] = first;
            row["NAZWA2"] = g.Name.substr(first.size());
        }
    }
    const bool postcodeChanged = g.Postcode != h.Postcode;
    if (postcodeChanged) row["KOD"] = g.Postcode;
    if (g.Locality != h.City) row["MIASTO"] = g.Locality;
    if (g.Street != h.Street) row["ULICA"] = g.Street;
    if (g.Building != h.HouseNo) row["NRDOM"] = g.Building;
    if (g.Flat != h.FlatNo) row["NRLOK"] = g.Flat;
    if (g.Commune != h.Commune) row["GMINA"] = g.Commune;
    // The register's City is the post office, while its Locality went to MIASTO above.
    postcode.POCZTA = g.City;
    postcode.POWIAT = g.District;
    postcode.WOJEW = g.Province;
    return postcodeChanged;
}

// Changes the caller's row in memory and the postcode table on disk; the company list itself is
// written only when the row is saved.
bool RegisterLookup(CompanyRow& row, WorkingContext& c) {
    const std::string yearFolder = YearFolderOf(c);
    PostcodeRow pc;
    pc.KOD = Get(row, "KOD");
    if (!pc.KOD.empty() && qz::db::Table::Exists(yearFolder, files::Postcodes)) {
        qz::db::Table t;
        t.Open(yearFolder, files::Postcodes);
        if (t.FindKey({pc.KOD})) {
            pc.POCZTA = t.FieldByName("POCZTA").AsString();
            pc.POWIAT = t.FieldByName("POWIAT").AsString();
            pc.WOJEW = t.FieldByName("WOJEW").AsString();
        }
    }
    auto& s = qz::shared::GusState();
    s.Held = HeldFromCompany(row, pc);
    c.LookupCaller = 0;
    c.NipDigits = RemoveThreeChars(Get(row, "NIP"), "-", " ", "");
    s.LookupCaller = 0;
    s.NipDigits = c.NipDigits;
    // Both flags are cleared before the window opens, so a confirmation left from an earlier
    // dialog cannot be taken for this one.
    c.DialogConfirmed = false;
    s.DialogConfirmed = false;
    if (!Launch().OpenRegisterLookup()) return false;
    c.DialogConfirmed = s.DialogConfirmed;
    if (!c.DialogConfirmed) return false;
    // The order matters: the row takes the new code, then the code gets its table row if missing,
    // and only then can the search below find it and fill in the names.
    if (ApplyRegisterValues(s, row, pc)) RegisterCompanyPostcode(yearFolder, Get(row, "KOD"));
    // The postcode row takes the register's post office, district and province.
    if (!Get(row, "KOD").empty() && qz::db::Table::Exists(yearFolder, files::Postcodes)) {
        // Searched again because the row's code may no longer be the one read at the start.
        qz::db::Table t;
        t.Open(yearFolder, files::Postcodes);
        if (t.FindKey({Get(row, "KOD")})) {
            t.Edit();
            t.SetField("POCZTA", pc.POCZTA);
            t.SetField("POWIAT", pc.POWIAT);
            t.SetField("WOJEW", pc.WOJEW);
            t.Post();
        }
    }
    return true;
}

}  // namespace qz::core
