#include "core/CompanyYear.h"
#include "core/EntryTies.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

#include "core/CompanyPanel.h"
#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/SaveUnit.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "shared/ArchiveDayFolder.h"
#include "shared/DateRange.h"
#include "shared/HighestNumbers.h"
#include "shared/TableRebuild.h"

namespace qz::core {

using qz::data::ClientDataSet;
using qz::data::DataSetState;
using qz::db::Table;
using qz::db::Value;

const char* const kYearDataCommands[14] = {
    "RibBtnNowy",          "RibBtnOdksieguj",         "RibBtnPopraw",
    "RibBtnUsun",          "Kontrahenci1",            "Plankont1",
    "RibBtnRozrachunki",   "RibBtnSubItemWydruki",    "RibBtnSubItemSzablony",
    "RenumeracjaLpdziennika", "LargeBtnNarzArchiwum", "dxBarLargeButtonOpcjeZamknijRok",
    "Imp2FAKT", "dxBarLargeButtonOpcjeJPK_SprzZak"};  // Imp2FAKT: the suite import
const char* const kReindexCommand = "Awaryjneindeks";

namespace {

// A main table that failed: the year counts as failed.
void MainTableFailed(const std::string& engineText, const std::string& table, bool basic) {
    WorkingContext& c = Ctx();
    c.MainTablesFailed = true;
    c.DataEngineFailed = true;
    if (basic) {
        ShowWarning("Uwaga !", MessageLines({engineText, "", "Wystąpił poważny błąd.", "Brak lub uszkodzony podstawowy zbiór " + table,
                                      "", "Uruchom awaryjne reindeksowanie lub zakończ program i",
                                      "skopiuj wszystkie zbiory z archiwum z dnia wcześniejszego.",
                                      "Grupa C -> Narzędzia -> Awaryjna reindeksacja głównych baz danych", "",
                                      "Po indeksowaniu program spróbuje odtworzyć bazę z kopii zapasowej."}));
    } else {
        ShowWarning("Uwaga !", MessageLines({engineText, "", "Wystąpił poważny błąd.", "Brak lub uszkodzony zbiór " + table}));
    }
}

// True when the dataset's XML copy carries changes a former save could not
// apply (its PARAMS hold a change log, near the head of the file).
bool CopyHoldsChanges(const std::string& year, const std::string& name) {
    const std::string path = qz::os::FindFileNoCase(year, name + ".xml");
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    const std::size_t meta = head.find("</METADATA>");
    return head.substr(0, meta).find("<PARAMS CHANGE_LOG=") != std::string::npos;
}

// Set by ApplyKeptCopies when the kept changes could not be written: the datasets
// then open from their copies and keep the changes for the year's save.
bool& HoldKeptCopies() {
    static bool hold = false;
    return hold;
}

// Set while the year's commands stand disabled by a refused lock: the next year
// opened under this program's lock gives them back.
bool& CommandsHeldForLock() {
    static bool held = false;
    return held;
}

// The datasets opened with kept changes that could not be written: their change
// logs wait together, as the failed save left them.
std::vector<ClientDataSet*>& HeldSets() {
    static std::vector<ClientDataSet*> sets;
    return sets;
}

// Set by ApplyKeptCopies when copies held changes (written or held): the year's
// counters are then read again from the opened datasets.
bool& KeptCopiesMet() {
    static bool met = false;
    return met;
}

// The register's counters (the highest running number, the year's last document,
// the highest journal number in use) and the highest entry id, from the opened
// datasets, which hold the kept changes whether written or held.
void ReadRegisterCounters(ClientDataSet& reg) {
    WorkingContext& c = Ctx();
    const qz::shared::RegisterCountersOfRows counters = qz::shared::RegisterCountersIn(reg);
    c.NextDocumentLp = counters.HighestRunningNumber();
    c.DocumentCount = counters.HighestJournalNumber();
    c.LastDocumentNumber = counters.LastNumber();
    c.LastDocumentDate = counters.LastDate();
}
void ReadEntryCounter(ClientDataSet& entries) {
    const int id = entries.FieldByName("IDNOTY").Index();
    std::int64_t highest = 0;
    for (int r = 1, rows = entries.RecordCount(); r <= rows; ++r) {
        const Value& v = entries.ValueAt(r, id);
        if (!v.IsNull()) highest = std::max<std::int64_t>(highest, v.AsInt());
    }
    Ctx().LastEntryId = int(highest);
}

// New rows of a kept copy whose number (`idField`) the table already holds, or an
// earlier new row of the copy holds, take numbers above every number there is: two
// documents numbered while one of them waited would otherwise keep every later
// save from storing anything. Stored rows keep their numbers; no other row of the
// kept tables refers to these numbers. The documents (DOWOD) whose rows were
// renumbered, in the order met.
std::vector<std::string> RenumberCollidingRows(ClientDataSet& ds, Table& table, const char* idField) {
    qz::data::Field& id = ds.FieldByName(idField);
    qz::data::Field* doc = ds.FindField("DOWOD");
    // Only a new row can collide: a copy without one leaves the table unread.
    std::int64_t highest = 0;
    bool anyNew = false;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (id.IsNull()) continue;
        highest = std::max(highest, id.AsInteger());
        anyNew = anyNew || ds.GetUpdateStatus() == qz::data::UpdateStatus::Inserted;
    }
    if (!anyNew) return {};
    // The table's highest number by one query, and each new row's number looked up
    // through the table's key: the cost follows the new rows, not the year.
    {
        qz::db::Query q(table.Folder());
        const std::string file = std::filesystem::path(table.Path()).stem().string();
        q.SetSQL(std::string("SELECT MAX(CAST(") + idField + " AS INTEGER)) FROM " + file);
        q.Open();
        if (!q.IsEmpty() && !q.Field(0).IsNull()) highest = std::max(highest, q.Field(0).AsInt());
    }
    const int ti = table.FieldIndex(idField);
    auto stored = [&](std::int64_t n) {
        bool found = false;
        table.ForEachRowWhereEqual(idField, Value(n), false, {ti}, [&](const Table::RowReader&) { found = true; });
        return found;
    };
    std::unordered_set<std::int64_t> taken;
    std::vector<std::string> docs;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (ds.GetUpdateStatus() != qz::data::UpdateStatus::Inserted || id.IsNull()) continue;
        const std::int64_t n = id.AsInteger();
        if (!taken.count(n) && !stored(n)) {
            taken.insert(n);
            continue;
        }
        ds.Edit();
        id.SetAsInteger(++highest);
        ds.Post();
        taken.insert(highest);
        const std::string d = doc ? doc->AsString() : std::string();
        if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
    }
    return docs;
}

std::string JoinDocuments(const std::vector<std::string>& documents) {
    std::string list;
    for (const std::string& d : documents) list += (list.empty() ? "" : ", ") + d;
    return list;
}

}  // namespace

bool KeptChangesMet() { return KeptCopiesMet(); }

bool ApplyKeptCopies(const std::vector<KeptCopy>& sets, const std::string& year) {
    HoldKeptCopies() = false;
    KeptCopiesMet() = false;
    HeldSets().clear();
    struct Item {
        std::unique_ptr<Table> table;
        std::unique_ptr<ClientDataSet> ds;
        std::string copy;
        const char* idField = nullptr;
        const ClientDataSet* working = nullptr;
    };
    std::vector<Item> items;
    for (const KeptCopy& k : sets) {
        const std::string name = k.ds->Name();
        if (!CopyHoldsChanges(year, name)) continue;
        Item it;
        it.idField = k.idField;
        it.working = k.ds;
        it.copy = qz::os::FindFileNoCase(year, name + ".xml");
        try {
            it.table = std::make_unique<Table>();
            it.table->Open(year, k.tableFile);
            it.ds = std::make_unique<ClientDataSet>(name);
            it.ds->SetTable(it.table.get());
            it.ds->LoadFromFile(it.copy);
        } catch (const std::exception&) {
            continue;  // the dataset's own opening meets it again and reports it
        }
        items.push_back(std::move(it));
    }
    if (items.empty()) return true;
    KeptCopiesMet() = true;
    // Numbers taken twice are mended in the copy itself first, so that the copy
    // opens mended also when the changes cannot be written now.
    for (Item& it : items) {
        if (!it.idField) continue;
        std::vector<std::string> docs;
        try {
            docs = RenumberCollidingRows(*it.ds, *it.table, it.idField);
            if (!docs.empty()) it.ds->SaveToFile(it.copy);
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", e.what() + std::string("\r\rWystapił problem z zapisem do zbioru ") + it.ds->Name() +
                                       ".xml");
            continue;
        }
        if (docs.empty()) continue;
        const std::string list = JoinDocuments(docs);
        ShowWarning("Uwaga !", "Zmiany zachowane po nieudanym zapisie w kopii " + it.ds->Name() +
                                   ".xml miały numery " + it.idField +
                                   " zajęte przez inne zapisy roku.\rOtrzymały nowe numery; zapisy już zapisane "
                                   "zachowały swoje.\r\rDowody, których zapisy otrzymały nowe numery: " + list + ".");
    }
    // What other parts tied to the kept entries (the import lines they carry) is
    // taken up with them, so that it goes in the unit that writes them; told at the
    // end how it went.
    for (Item& it : items) LoadEntryTies(year, *it.working, *it.ds);
    auto tiesEnd = [&](EntryTies::End end) {
        for (Item& it : items) EntryTiesDone(end, *it.working, *it.ds);
    };
    // Each copy as it is once its changes are written goes beside the old one and
    // takes its place at the unit's commit: a stop at any moment leaves either the
    // tables as they were with the changes still in the copies, or the tables
    // changed and the copies without them, never the changes applied twice.
    qz::data::SaveUnit unit(year);
    std::error_code ec;
    for (Item& it : items) {
        unit.Add(*it.ds);
        const std::string cleared = it.copy + ".applied";
        try {
            it.ds->SaveMergedToFile(cleared);
        } catch (const std::exception& e) {
            std::filesystem::remove(cleared, ec);
            for (Item& done : items) {
                if (&done == &it) break;
                std::filesystem::remove(done.copy + ".applied", ec);
            }
            HoldKeptCopies() = true;
            tiesEnd(EntryTies::End::Held);
            ShowWarning("Uwaga !", e.what() + std::string("\r\rWystapił problem z zapisem do zbioru ") + it.ds->Name() +
                                       ".xml.applied\r\rŻaden ze zbiorów roku nie został zmieniony.\rZmiany zachowane w "
                                       "kopiach XML pozostają do zapisania przy zamknięciu roku.");
            return false;
        }
        unit.PutInPlace(cleared, it.copy);
    }
    const qz::data::SaveUnit::Outcome o = unit.Save();
    // A store rule refused them: the operator is told that they are changes a
    // failed save kept, with their documents, and may drop all of them (never a
    // part); the copies then take their places without them, together.
    bool asked = false;
    auto dropped = [&] {
        asked = true;
        std::vector<std::string> docs;
        for (Item& it : items)
            for (const std::string& d : qz::data::ChangedDocuments(*it.ds))
                if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
        // Everything the unit holds was kept: the refusal is theirs. It names the
        // documents of the rows refused where the rule tells them.
        const std::vector<std::string>& refused = o.refusedDocuments.empty() ? docs : o.refusedDocuments;
        std::string question = o.error + "\r\rOdmowa dotyczy zmian zachowanych w kopiach XML po nieudanym zapisie, "
                                         "dokumentów: " + JoinDocuments(refused) +
                               ".\r\rCzy odrzucić wszystkie te zmiany ?\rOdrzucić można tylko wszystkie razem: ich "
                               "dokumenty wrócą do stanu zapisanego w zbiorach. Inaczej zmiany pozostają do zapisania "
                               "przy zamknięciu roku.";
        if (refused.size() != docs.size()) question += "\rDo stanu zapisanego wrócą dokumenty: " + JoinDocuments(docs) + ".";
        if (!AskWarning("Uwaga !", question)) return false;
        qz::data::SaveUnit places(year);
        try {
            for (Item& it : items) {
                ClientDataSet c(it.ds->Name());
                c.LoadFromFile(it.copy);
                c.CancelUpdates();
                c.SaveToFile(it.copy + ".applied");
                places.PutInPlace(it.copy + ".applied", it.copy);
            }
        } catch (const std::exception& e) {
            for (Item& it : items) std::filesystem::remove(it.copy + ".applied", ec);
            ShowWarning("Uwaga !", e.what() + std::string("\r\rZmiany nie zostały odrzucone."));
            return false;
        }
        const qz::data::SaveUnit::Outcome po = places.Save();
        if (!po.ok) {
            ShowWarning("Uwaga !", po.error + "\r\rZmiany nie zostały odrzucone.");
            return false;
        }
        ShowInformation("Informacja !", "Zmiany zachowane w kopiach XML po nieudanym zapisie zostały odrzucone.\rDo "
                                        "stanu zapisanego w zbiorach wróciły dokumenty: " + JoinDocuments(docs) + ".");
        return true;
    };
    if (!o.ok && o.ruleRefused && dropped()) {
        tiesEnd(EntryTies::End::Dropped);
        return true;
    }
    if (!o.ok) {
        HoldKeptCopies() = true;
        tiesEnd(EntryTies::End::Held);
        if (asked) return false;  // the question said it all
        ShowWarning("Uwaga !", UnitFailureText(o.table, o.refused, o.error) +
                                   "\r\rŻaden ze zbiorów roku nie został zmieniony.\rZmiany zachowane w kopiach XML "
                                   "pozostają do zapisania przy zamknięciu roku.");
        return false;
    }
    // The changes are written; a copy that could not take its place yet is put
    // there now, before anything reads the copies again.
    try {
        qz::db::WriteUnit::Recover(year);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", e.what() + std::string("\r\rWystapił problem z zapisem kopii XML zbiorów roku."));
    }
    tiesEnd(EntryTies::End::Written);
    return true;
}

namespace {
// A stored text as the operator can read it: each character the rule blanks
// shown by its code.
std::string Visible(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) out += "<kod " + std::to_string(c) + ">";
        else out += ch;
    }
    return out;
}

// Tells the operator, at the opening, the keys the sweep left as stored.
void SayKeysLeftApart(const std::vector<qz::db::Table::KeyLeftApart>& apart) {
    for (const auto& k : apart)
        ShowWarning("Uwaga !",
                    "W zbiorze " + k.file + " pole " + k.field + " ma w jednym wierszu wartość \"" + Visible(k.stored) +
                        "\" ze znakiem, którego zbiory roku nie przechowują.\rPo zamianie go na spację byłaby równa "
                        "wartości \"" + k.cleaned + "\" innego wiersza, a ta wartość jest kluczem i nie może się "
                        "powtarzać.\r\rOba wiersze pozostają bez zmian, dopóki nie zmienisz wartości \"" +
                        Visible(k.stored) + "\".");
}
}  // namespace

void ReadyYearTablesForRule(const std::string& year, const std::vector<TableDecl>& tables,
                            const std::vector<std::pair<ClientDataSet*, const char*>>& working) {
    for (const auto& [ds, file] : working) ds->SetBlankTextsAsRead(true);
    for (const TableDecl& decl : tables) {
        if (decl.folder != TableFolder::Year) continue;
        try {
            qz::db::Table::EnsureFieldKinds(year, decl.def.fileName, decl.def);
        } catch (const std::exception&) {
        }
        if (std::any_of(working.begin(), working.end(), [&](const auto& w) { return decl.def.fileName == w.second; }))
            continue;
        try {
            SayKeysLeftApart(qz::db::Table::SweepTextsUnderRule(year, decl.def.fileName).apart);
        } catch (const std::exception&) {
        }
    }
}

void OpenWorkingDataSet(Table& table, ClientDataSet& ds, const std::string& year, const char* file,
                        const std::string& index, qz::data::TableReadAhead* ahead) {
    OpenDataSetOnTable(table, ds, year, file, index, ahead);
    // Texts stored before the store rule were blanked as they were read: the
    // table is brought under the rule too, so that both hold the same. Keys were
    // read as stored: where the table's sweep cleaned one, the dataset is read
    // again, so that it holds the table's keys (those left apart as they are).
    if (ds.TextsBlankedAsRead() > 0) {
        qz::db::Table::TextSweep sweep;
        try {
            sweep = qz::db::Table::SweepTextsUnderRule(year, file);
        } catch (const std::exception&) {
        }
        if (sweep.keysChanged) OpenDataSetOnTable(table, ds, year, file, index);
        SayKeysLeftApart(sweep.apart);
    }
    if (!CopyHoldsChanges(year, ds.Name())) return;
    // The kept changes were written and their cleared copies wait to take their
    // places: the table is what counts, the copy's changes are never applied again.
    std::error_code ec;
    if (std::filesystem::exists(qz::os::JoinPath(year, qz::db::WriteUnit::DoneFile()), ec)) return;
    const std::string copy = qz::os::FindFileNoCase(year, ds.Name() + ".xml");
    try {
        ds.LoadFromFile(copy);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", e.what() + std::string("\r\rNie udało się odczytać zmian zachowanych w kopii ") +
                                   ds.Name() + ".xml.");
        OpenDataSetOnTable(table, ds, year, file, index);
        return;
    }
    // What other parts tied to the kept entries (the import lines they carry) is
    // taken up with them as the dataset holds them, to go in the unit that stores them.
    LoadEntryTies(year, ds, ds);
    if (HoldKeptCopies()) {
        // The changes stay in the change log, for the year's save, and are never
        // written apart from the other copies' changes; the unit that writes them
        // replaces the copy in its commit.
        qz::data::TakenFromCopy(ds, copy);
        HeldSets().push_back(&ds);
        qz::data::MarkWaitingTogether(HeldSets());
        return;
    }
    std::string notApplied;
    const bool tied = qz::data::SaveUnit::CompanionHolds(ds);
    try {
        if (tied) {
            // Stored in one unit with what is tied to them, which retires the copy
            // in its commit too.
            qz::data::TakenFromCopy(ds, copy);
            qz::data::SaveUnit unit(year);
            unit.WithoutNotice();
            unit.Add(ds);
            const qz::data::SaveUnit::Outcome o = unit.Save();
            if (!o.ok) notApplied = UnitFailureText(o.table, o.refused, o.error);
        } else {
            const qz::data::ApplyResult r = ds.ApplyUpdates(-1);
            if (!r.Ok()) notApplied = RefusedRowsText(r, file);
        }
    } catch (const std::exception& e) {
        notApplied = std::string("Nie zapisano zmian w zbiorze ") + file + ":\r- " + e.what();
    }
    if (notApplied.empty()) {
        if (tied) EntryTiesDone(EntryTies::End::Written, ds, ds);
        OpenDataSetOnTable(table, ds, year, file, index);
    } else {
        ShowWarning("Uwaga !", notApplied + "\r\rZmiany zachowane w kopii " + ds.Name() +
                                   ".xml pozostają do zapisania przy zamknięciu roku.");
    }
    // What was applied must not be applied a second time from the copy.
    try {
        ds.SaveToFile(copy);
    } catch (const std::exception&) {
        ShowWarning("Uwaga !", "Wystapił problem z zapisem do zbioru " + ds.Name() + ".xml");
    }
}

namespace {

// Runs one opening step; a failure goes to the handler with the engine's text.
bool TryOpen(const std::function<void()>& step, const std::function<void(const std::string&)>& onFailure) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        onFailure(e.what());
        return false;
    }
}

std::string Text(const Table& t, const char* field) { return t.FieldByName(field).AsString(); }

// The company's header data from the company list.
void ReadCompanyRecord(MainWindowPort& w, const std::string& yearFolder) {
    WorkingContext& c = Ctx();
    Table list;
    bool found = false;
    try {
        list.Open(c.RqRootFolder + c.SystemFolderName, files::CompanyList);
        found = list.FindKey({Value(c.CurrentCompanySymbol)});
    } catch (const std::exception&) {
        found = false;  // no company list: as a company without a record
    }
    if (!found) {
        ShowWarning("Uwaga !", "Brak użytkownika o symbolu " + c.CurrentCompanySymbol);
        // Another company's values must not stay in force.
        c.CompanyShortName.clear();
        c.CompanyNip.clear();
        c.CompanyRegon.clear();
        c.CompanyBankAccount1.clear();
        c.CompanyBankAccount2.clear();
        c.CompanyBankAccount3.clear();
        c.CompanyName1 = c.CurrentCompanySymbol;
        c.CompanyName2.clear();
        c.CompanyCity.clear();
        c.CompanyPostcode.clear();
        c.CompanyVatPayer.clear();
        c.CompanyAddress.clear();
        c.VatTaxOffice.clear();
        c.CitTaxOffice.clear();
        return;
    }
    c.CompanyShortName = Text(list, "NAZWASKR");
    c.CompanyCaption = c.CurrentCompanySymbol + " - " + c.CompanyShortName;
    c.CompanyNip = Text(list, "NIP");
    c.CompanyRegon = Text(list, "REGON");
    c.CompanyBankAccount3 = Text(list, "RACHBANK3");
    c.CompanyName1 = Text(list, "NAZWA1").empty() ? c.CurrentCompanySymbol : Text(list, "NAZWA1");
    c.CompanyName2 = Text(list, "NAZWA2");
    c.CompanyCity = Text(list, "MIASTO");
    c.CompanyPostcode = Text(list, "KOD");
    c.CompanyVatPayer = Text(list, "VATOWIEC");

    // VAT commands: hidden for a company outside VAT.
    static const char* const kVatCommands[] = {"SeparatorWdrVAT", "BtnSubMenuSprz170", "BtnSubMenuZakup160",
                                               "BtnSubMenuSrTrw165", "SubMenuVAT"};
    if (c.CompanyVatPayer != "1") {
        w.SetCommandVisible("RibBtnSubItemSzablony", true);
        for (const char* n : kVatCommands) w.SetCommandVisible(n, true);
        for (const char* n : {"BtnNowy13", "BtnNowy14", "BtnNowy15", "BtnNowy21", "BtnNowy22", "BtnNowy23",
                              "BtnNowy25", "BtnNowy26", "BtnNowy27"})
            w.SetCommandVisible(n, true);
    } else {
        for (const char* n : kVatCommands) w.SetCommandVisible(n, false);
        for (const char* n : {"BtnNowy13", "BtnNowy14", "BtnNowy15", "BtnNowy21", "BtnNowy23", "BtnNowy26",
                              "BtnNowy27"})
            w.SetCommandVisible(n, false);
        w.SetCommandVisible("BtnNowy22", c.CurrentYear >= 2019);
        for (const char* f : {"D1NETTO22", "D1VAT22", "D1NETTO07", "D1VAT07", "D1NETTO05", "D1VAT05", "D1NETTO03",
                              "D1VAT03", "D1NETTO00", "D1NETTOZW"})
            w.SetColumnVisible(f, false);
    }

    // Address: the post office only when it differs from the city.
    std::string postOffice;
    try {
        Table towns;
        towns.Open(yearFolder, files::Postcodes);
        if (towns.FindKey({Value(Text(list, "KOD"))})) postOffice = Text(towns, "POCZTA");
    } catch (const std::exception&) {
        postOffice.clear();
    }
    if (postOffice == Text(list, "MIASTO")) postOffice.clear();
    c.CompanyAddress = Text(list, "KOD") + " " + postOffice + " " + Text(list, "MIASTO") + " " + Text(list, "ULICA") +
                       " " + Text(list, "NRDOM") + " ";
    if (!Text(list, "NRLOK").empty()) c.CompanyAddress += "/" + Text(list, "NRLOK");
    c.VatTaxOffice = TaxOfficeNameFor(c, Text(list, "KodusVAT"), Text(list, "URZSKARVAT"));
    c.CompanyBankAccount1 = Text(list, "RACHBANK1");
    c.CitTaxOffice = TaxOfficeNameFor(c, Text(list, "KodusCIT"), Text(list, "URZSKARCIT"));
    c.CompanyBankAccount2 = Text(list, "RACHBANK2");
}

void CaptionVatColumns(MainWindowPort& w, const Table& p) {
    for (const char* rate : {"22", "07", "05", "03"}) {
        const std::string r = FloatToStrFixed(p.FieldByName(std::string("STVAT") + rate).AsDouble(), 0, 0);
        w.SetColumnCaption(std::string("D1NETTO") + rate, " Netto " + r + " %");
        w.SetColumnCaption(std::string("D1VAT") + rate, " VAT " + r + " %");
    }
}

// The year's parameters from Paramqz.db.
void ReadYearParameters(MainWindowPort& w, const std::string& yearFolder) {
    WorkingContext& c = Ctx();
    Table p;
    bool found = false;
    try {
        p.Open(yearFolder, files::YearParams);
        found = p.FindKey({Value(c.CurrentYearText)});
    } catch (const std::exception&) {
        found = false;
    }
    if (!found) {
        ApplyYearParameterDefaults(c);
        ShowWarning("Uwaga !", "Brak danych w zb. Paramqz.db");
        return;
    }
    CaptionVatColumns(w, p);
    c.CostSettlementAccount = Text(p, "PKTO490");
    c.CashAccount = Text(p, "PKASA");
    c.BankAccount = Text(p, "PBANK");
    c.ReceivablesAccount = Text(p, "KTOODBIOR");
    c.PayablesAccount = Text(p, "KTODOST");
    c.VatDeductionRatio = p.FieldByName("RozlNALICZ").AsDouble();
    c.InputVatAccount = Text(p, "PZVAT");
    c.OutputVatAccount = Text(p, "PSVAT");
    if (c.CompanyVatPayer == "0") {
        const bool shown = c.VatDeductionRatio < 100;
        w.SetCommandVisible("BtnNowy23", shown);
        w.SetCommandVisible("BtnNowy27", shown);
    }
    c.CitRate = p.FieldByName("STCIT").AsDouble();
    c.LinearTaxRate = c.CitRate;
    c.MonthlyRegisterNumbering = Text(p, "NrRejMc");
    c.QuarterlyVat = p.FieldByName("VATKWART").AsInt() == 1 ? 1 : 0;
    c.CitPitFlag = Text(p, "CITPIT");
    const std::string bo = Text(p, "DataBO");
    c.OpeningBalanceDate = bo;
    if (bo != c.CurrentYearText + "-01-01") {
        c.FiscalYearFirstMonth = bo.size() >= 7 ? std::atoi(bo.substr(5, 2).c_str()) : 1;
        c.FiscalYearStartDate = std::to_string(c.CurrentYear - 1) + (bo.size() >= 10 ? bo.substr(4, 6) : std::string());
        c.FiscalYearIsCalendarYear = false;
    } else {
        c.FiscalYearFirstMonth = 1;
        c.FiscalYearStartDate = bo;
        c.FiscalYearIsCalendarYear = true;
    }
}

}  // namespace

void ShowVatColumnCaptions(MainWindowPort& w, const std::string& yearFolder) {
    Table p;
    try {
        p.Open(yearFolder, files::YearParams);
        if (!p.FindKey({Value(Ctx().CurrentYearText)})) return;
    } catch (const std::exception&) {
        return;  // the captions the year opened with stay
    }
    CaptionVatColumns(w, p);
}

std::string YearFolder() { return YearFolderOf(Ctx()); }

ClientDataSet& KodyUST() {
    static ClientDataSet ds("cdsKodyUST");
    return ds;
}

void OpenCompanyYearData(MainWindowPort& w) {
    WorkingContext& c = Ctx();
    TDM& dm = AppDataModule();
    c.DataEngineFailed = false;
    c.DataYearText = c.CurrentYearText;
    const std::string year = YearFolder();

    // The company's lock is taken first: a company that another running program
    // holds is not opened a second time (its data would be written twice).
    if (!TakeCompanyLock(w)) return;
    // Under the lock, what an archive copy stopped half-way left is set right: an
    // older copy of the day it moved aside comes back.
    qz::shared::RecoverArchiveDays(qz::os::JoinPath(c.CompanyDataPath, "ARCHIWUM"));

    c.MainTablesFailed = false;
    dm.CloseYearDataSets();
    // A save that a stop interrupted is put back before anything is read, and
    // changes a failed save kept in the copies are written, all together.
    const bool interrupted = qz::db::WriteUnit::Pending(year);
    if (!RecoverInterruptedSave(year)) {
        c.MainTablesFailed = true;
        c.DataEngineFailed = true;
        for (const char* n : kYearDataCommands) w.SetCommandEnabled(n, false);
        CommandsHeldForLock() = false;  // held now for the year's own failure
        return;
    }
    // The year's number kinds and texts under the rule every stored row keeps,
    // the working datasets judging the texts of their tables as they read them.
    ReadyYearTablesForRule(year, DeclaredTables(),
                           {{&dm.cdsNotyRejT, files::Register},
                            {&dm.cdsKlonNotyRejT, files::CloneRegister},
                            {&dm.cdsNotyT, files::Entries},
                            {&dm.cdsKontaT, files::Accounts},
                            {&dm.cdsKlienciT, files::Contractors},
                            {&dm.cdsFakt_kontrahT, files::InvoiceLinks},
                            {&dm.cdsDok_wewnT, files::InternalDocs}});
    ApplyKeptCopies({{&dm.cdsNotyRejT, files::Register},
                     {&dm.cdsKlonNotyRejT, files::CloneRegister},
                     {&dm.cdsNotyT, files::Entries, "IDNOTY"},
                     {&dm.cdsKontaT, files::Accounts},
                     {&dm.cdsKlienciT, files::Contractors},
                     {&dm.cdsFakt_kontrahT, files::InvoiceLinks},
                     {&dm.cdsDok_wewnT, files::InternalDocs}},
                    year);
    // The counters the year preparation read before the tables were put back or
    // took the kept changes are read again from what opens.
    const bool recount = interrupted || KeptCopiesMet();
    // The register and the entries, the year's largest tables, are read at once on
    // connections of their own, with their calculated fields, which read nothing
    // but the row; each dataset takes its rows below, at its turn, and everything
    // else happens as it always does.
    qz::data::TableReadAhead registerAhead(dm.cdsNotyRejT, year, files::Register, "LSTDOWX", true);
    qz::data::TableReadAhead entriesAhead(dm.cdsNotyT, year, files::Entries, "DOWODX", true);
    const bool registerOpen = TryOpen(
        [&] { OpenWorkingDataSet(dm.NotyRejT, dm.cdsNotyRejT, year, files::Register, "LSTDOWX", &registerAhead); },
        [&](const std::string& e) { MainTableFailed(e, files::Register, true); });
    if (registerOpen) {
        if (recount) ReadRegisterCounters(dm.cdsNotyRejT);
        // The month's documents in the order of their numbers, with the date index
        // defined for the list's tools: the rows are sorted and filtered once.
        ClientDataSet& r = dm.cdsNotyRejT;
        r.SetFilter("[DATAD] = '" + c.CurrentYearText + "-" + c.CurrentMonthText + "*'");
        if (r.HasIndex("DataDowodIdx")) {
            try {
                r.DeleteIndex("DataDowodIdx");
            } catch (const std::exception&) {
            }
        }
        qz::data::IndexOptions ci;
        ci.caseInsensitive = true;
        r.AddIndex("DataDowodIdx", "DATAD;NRLP", ci);
        r.SetIndexFieldNames("NRLPDATA");
        r.SetFiltered(true);
        w.BindRegister(r);
        r.First();
        TryOpen(
            [&] {
                OpenWorkingDataSet(dm.KlonNotyRejT, dm.cdsKlonNotyRejT, year, files::CloneRegister, "LSTDOWX");
                dm.cdsKlonNotyRejT.SetIndexFieldNames("DOWOD");
            },
            [&](const std::string& e) {
                ShowWarning("Uwaga !", e + "\r\rProblem z otwarciem pliku. " + files::CloneRegister);
            });
    }
    TryOpen(
        [&] {
            OpenWorkingDataSet(dm.NotyT, dm.cdsNotyT, year, files::Entries, "DOWODX", &entriesAhead);
            if (recount) ReadEntryCounter(dm.cdsNotyT);
            if (registerOpen) dm.cdsNotyT.SetMasterSource(&dm.cdsNotyRejT, "DOWOD", "DOWOD");
        },
        [&](const std::string& e) { MainTableFailed(e, files::Entries, true); });
    if (dm.cdsKlonNotyRejT.Active()) {
        TryOpen(
            [&] {
                OpenCloneEntries(dm, year);
                dm.cdsKlonNotyT.SetMasterSource(&dm.cdsKlonNotyRejT, "DOWOD", "DOWOD");
            },
            [&](const std::string& e) { ShowWarning("Uwaga !", e + "\r\rProblem z otwarciem pliku. " + files::Entries); });
    }
    TryOpen([&] { OpenWorkingDataSet(dm.KontaT, dm.cdsKontaT, year, files::Accounts, ""); },
            [&](const std::string& e) { MainTableFailed(e, files::Accounts, true); });
    TryOpen([&] { OpenWorkingDataSet(dm.KlienciT, dm.cdsKlienciT, year, files::Contractors, ""); },
            [&](const std::string& e) { MainTableFailed(e, files::Contractors, true); });
    TryOpen([&] { OpenWorkingDataSet(dm.Fakt_kontrahT, dm.cdsFakt_kontrahT, year, files::InvoiceLinks, ""); },
            [&](const std::string& e) { MainTableFailed(e, files::InvoiceLinks, false); });
    TryOpen([&] { OpenWorkingDataSet(dm.Dok_wewnT, dm.cdsDok_wewnT, year, files::InternalDocs, ""); },
            [&](const std::string& e) { MainTableFailed(e, files::InternalDocs, false); });

    if (c.MainTablesFailed) {
        for (const char* n : kYearDataCommands) w.SetCommandEnabled(n, false);
        CommandsHeldForLock() = false;  // held now for the year's own failure
        return;
    }
    // The year is open under this program's lock: the commands a refused lock
    // disabled come back (each still under its own rules: a command whose form
    // the program lacks stays disabled).
    if (std::exchange(CommandsHeldForLock(), false))
        for (const char* n : kYearDataCommands) w.SetCommandEnabled(n, true);

    ReadCompanyRecord(w, year);
    const bool before2019 = c.CurrentYear <= 2018;
    const bool deducts = c.CompanyVatPayer == "0";
    w.SetCommandCaption("BtnNowy22",
                        before2019 ? (deducts ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy"
                                              : "22-  ZAKUPY - paliwo i inne - samochód osobowy")
                                   : (deducts ? "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy - 20% - 75% "
                                                "- 100% koszt podatkowy"
                                              : "22-  ZAKUPY - paliwo i inne - samochód osobowy - 20% - 75% - 100% "
                                                "koszt podatkowy"));
    // The balance sheets of the add-ins end with 2018 (the e-reports follow them);
    // the income statements' forms hold for every year and stay enabled.
    w.SetCommandEnabled("SubMenu203Bilans", before2019);
    ReadYearParameters(w, year);
    c.SelectedJournalNumber = 0;
    c.RunAnalysisAtOnce = false;

    try {
        KodyUST().Close();
        KodyUST().LoadFromFile(qz::os::JoinPath(c.RqRootFolder + c.SystemFolderName, "cdsKodyUST.xml"));
    } catch (const std::exception& e) {
        KodyUST().Close();
        // A list the reader refused names its file and field after the message.
        const std::string why = e.what();
        const bool refused = why.rfind("Nieprawidłowy plik danych XML", 0) == 0;
        ShowWarning("Uwaga !", "Błąd bazy kodów Urzędów Skarbowych" + (refused ? "\r\r" + why : std::string()));
    }
}

namespace {
bool& LockRefused() {
    static bool refused = false;
    return refused;
}
}  // namespace

bool LoadedCompanyLockHeld(bool warn) {
    const WorkingContext& c = Ctx();
    const std::string lockPath = LockFilePath(c.CompanyDataPath);
    if (!warn) return CompanyLock::Holds(lockPath);
    return CompanyLockHeldHere(lockPath, c.CompanyPanelOpen ? c.PreviousCompanySymbol : c.CurrentCompanySymbol);
}

bool YearRefusedForLock() { return Ctx().DataEngineFailed && LockRefused(); }

bool TakeCompanyLock(MainWindowPort& w) {
    WorkingContext& c = Ctx();
    const std::string lockPath = LockFilePath(c.CompanyDataPath);
    bool taken = false;
    std::string failure;
    try {
        qz::os::MakeFolders(qz::os::JoinPath(c.CompanyDataPath, "WSPOLNY"));
        taken = CompanyLock::Acquire(lockPath, c.TodayIso);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    c.CompanyLocked = !taken;
    LockRefused() = !taken;
    // The emergency reindex goes with the lock, not with the year's state: it is
    // the way out of a year whose tables failed, and never runs on a company
    // another program works in.
    w.SetCommandEnabled(kReindexCommand, taken);
    if (taken) return true;
    if (failure.empty())
        ShowWarning(CompanyLockedCaption(c.CurrentCompanySymbol), CompanyLockedText(c.CurrentCompanySymbol, false));
    else
        ShowWarning("Uwaga !", failure);
    AppDataModule().CloseYearDataSets();
    c.MainTablesFailed = true;
    c.DataEngineFailed = true;
    for (const char* n : kYearDataCommands) w.SetCommandEnabled(n, false);
    CommandsHeldForLock() = true;
    return false;
}

// --- Saving ------------------------------------------------------------------------------

namespace {
void PostPending(ClientDataSet& ds) {
    if (ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert) ds.Post();
}
}  // namespace

std::string UnitFailureText(const std::string& table, const qz::data::ApplyResult& refused, const std::string& error) {
    if (refused.errorCount > 0) return RefusedRowsText(refused, table);
    if (!table.empty()) return "Nie zapisano zmian w zbiorze " + table + ":\r- " + error;
    return "Nie zapisano zmian:\r- " + error;
}

void ReportRuleRefusal(const std::vector<ClientDataSet*>& sets, const qz::data::SaveUnit::Outcome& o) {
    if (o.waitingDocuments.empty()) {
        ShowWarning("Uwaga !", o.error);
        return;
    }
    if (!o.waitingRefused) {
        // The work being stored is refused without the waiting changes too (or
        // could not be judged without them): dropping them would not help, so it
        // is not offered, and they stay to be stored.
        std::string text = o.error + "\r\r";
        if (const std::string whose = qz::data::RefusedChangesText(o); !whose.empty()) text += whose + "\r";
        ShowWarning("Uwaga !", text + "Zmiany czekające na zapis po nieudanym zapisie, dokumentów: " +
                                   JoinDocuments(o.waitingDocuments) + ", nie zostały odrzucone i nadal czekają na zapis.");
        return;
    }
    const bool drop = AskWarning(
        "Uwaga !", o.error + "\r\r" + qz::data::RefusedChangesText(o) +
                       "\r\rCzy odrzucić wszystkie zmiany czekające na zapis po nieudanym zapisie ?\rOdrzucić można "
                       "tylko wszystkie te zmiany razem: ich dokumenty wrócą do stanu zapisanego w zbiorach.\rDo stanu "
                       "zapisanego wrócą dokumenty: " +
                       JoinDocuments(qz::data::WaitingSetDocuments(sets)) + ".");
    if (!drop) return;
    std::vector<std::string> back;
    try {
        back = qz::data::DropWaitingChanges(sets);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", e.what() + std::string("\r\rZmiany zostały odrzucone, lecz kopie XML zbiorów roku "
                                                       "nadal je zawierają; zostaną odrzucone przy następnym otwarciu "
                                                       "roku tylko po ponownym potwierdzeniu."));
        return;
    }
    ShowInformation("Informacja !", "Zmiany czekające na zapis po nieudanym zapisie zostały odrzucone.\rDo stanu "
                                    "zapisanego w zbiorach wróciły dokumenty: " + JoinDocuments(back) + ".");
}

bool ApplyUnitAndReport(const std::vector<ClientDataSet*>& sets, const std::string& note) {
    qz::data::SaveUnit unit("");
    for (ClientDataSet* ds : sets)
        if (ds) unit.Add(*ds);
    const qz::data::SaveUnit::Outcome o = unit.Save();
    if (o.ok) return true;
    if (o.ruleRefused) {
        // A rule of the stored data: its own message says what and where.
        ReportRuleRefusal(sets, o);
        return false;
    }
    std::string text = UnitFailureText(o.table, o.refused, o.error) +
                       "\r\rŻaden ze zbiorów nie został zmieniony; zmiany czekają na zapis.";
    if (!note.empty()) text += "\r\r" + note;
    ShowWarning("Uwaga !", text);
    return false;
}

void SaveWorkingDataSets(const std::vector<WorkingSave>& sets, const std::string& year) {
    qz::data::SaveUnit unit(year);
    unit.WithoutNotice();
    for (const WorkingSave& s : sets)
        if (s.ds->Active()) unit.Add(*s.ds);
    const qz::data::SaveUnit::Outcome o = unit.Save();
    // Mirrors without pending changes are written as they are. The changes of a
    // failed unit are kept only as a whole: their mirrors are written under
    // temporary names and put in place together, and when one of them cannot be
    // written none keeps its changes (the next opening would otherwise write a part
    // of the unit alone).
    std::string kept, lost;
    struct Held {
        const WorkingSave* s;
        std::string copy, tmp;
    };
    std::vector<Held> held;
    bool allKept = true;
    auto closeSet = [](const WorkingSave& s) {
        s.ds->Close();
        if (s.table) s.table->Close();
    };
    auto add = [](std::string& list, const std::string& name) { list += list.empty() ? name : ", " + name; };
    for (const WorkingSave& s : sets) {
        ClientDataSet& ds = *s.ds;
        if (!ds.Active()) {
            if (s.table) s.table->Close();
            continue;
        }
        bool pending = false;
        try {
            PostPending(ds);
            pending = ds.ChangeCount() > 0;
        } catch (const std::exception&) {
            pending = true;
        }
        const std::string copy = qz::os::JoinPath(year, s.mirrorFile.empty() ? ds.Name() + ".xml" : s.mirrorFile);
        const std::string tmp = pending ? copy + ".new" : copy;
        try {
            ds.SaveToFile(tmp);
        } catch (const std::exception& e) {
            s.onCopyFailure(e.what());
            if (pending) allKept = false;
        }
        if (pending) held.push_back({&s, copy, tmp});
        else closeSet(s);
    }
    std::error_code ec;
    // The kept copies take their places as one step: their journal names them, and
    // once it has become the done mark a stop at any moment leaves the next opening
    // to put the rest in place; before that, none of them is in place.
    std::string placeFailure;
    // What other parts tie to the kept entries (lines of the import lists posted
    // into them) is kept beside the copies and put in place with them; when that
    // fails, the changes are lost and their ties go with them as they are dropped.
    std::vector<ClientDataSet*> heldSets;
    for (const Held& h : held) heldSets.push_back(h.s->ds);
    if (allKept && !held.empty()) {
        qz::data::SaveUnit places(year);
        for (const Held& h : held) places.PutInPlace(h.tmp, h.copy);
        try {
            for (const auto& [from, to] : KeepEntryTies(heldSets, year)) places.PutInPlace(from, to);
            const qz::data::SaveUnit::Outcome po = places.Save();
            if (!po.ok) {
                allKept = false;
                placeFailure = po.error;
            }
        } catch (const std::exception& e) {
            allKept = false;
            placeFailure = e.what();
        }
        if (allKept) EntryTiesKept(heldSets);
    }
    for (const Held& h : held) {
        const std::string name = std::filesystem::path(h.copy).filename().string();
        if (allKept) {
            add(kept, name);
            closeSet(*h.s);
            continue;
        }
        std::filesystem::remove(h.tmp, ec);
        add(lost, name);
        // The mirror shows the table as it is, with no changes to apply.
        try {
            h.s->ds->CancelUpdates();
            h.s->ds->SaveToFile(h.copy);
        } catch (const std::exception&) {
            std::filesystem::remove(h.copy, ec);
        }
        closeSet(*h.s);
    }
    if (!o.ok) {
        std::string text = UnitFailureText(o.table, o.refused, o.error) + "\r\rŻaden ze zbiorów roku nie został zmieniony.";
        if (!kept.empty()) text += "\rZmiany zostały zachowane w kopiach: " + kept + ".";
        if (!lost.empty()) text += "\rZmian nie udało się zachować w kopiach: " + lost + ".";
        if (!placeFailure.empty()) text += "\r- " + placeFailure;
        ShowWarning("Uwaga !", text);
    }
}

bool RecoverInterruptedSave(const std::string& year, const std::string& refusal) {
    const bool interrupted = qz::db::WriteUnit::Pending(year);
    try {
        qz::db::WriteUnit::Recover(year);
        if (interrupted) ShowWarning("Uwaga !", qz::shared::InterruptedSaveUndoneText());
        return true;
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !",
                    MessageLines({e.what(), "", "Nie udało się dokończyć przerwanego zapisu danych roku.", refusal}));
        return false;
    }
}

void WriteYearListCounters(const std::string& commonFolder, const char* listFile, int year, int documentCount,
                           const std::string& lastNumber, const std::string& lastDate) {
    if (!Table::Exists(commonFolder, listFile)) {
        ShowWarning("Uwaga !", MessageLines({std::string("Wystąpił błąd przy zapisie do zbioru : ") + listFile,
                                             "Przy następnym uruchomieniu programu wykonaj :",
                                             "- przejdź do zakładki \"Firma\" ",
                                             "- kliknij w przycisk \"Zmień Firmę/Rok/Mc\"", "aby odświeżyć zapisy. "}));
        return;
    }
    Table years;
    years.Open(commonFolder, listFile);
    if (years.FindKey({Value(year)})) {
        years.Edit();
        years.SetField("Iloscdow", Value(documentCount));
        // The year's last document, number and date together: a later stored one stays.
        std::string number = years.FieldByName("Ostdow").AsString(), date = years.FieldByName("Ostdata").AsString();
        if (RaiseLastDocument(number, date, lastNumber, lastDate)) {
            years.SetField("Ostdow", Value(number));
            years.SetField("Ostdata", Value(date));
        }
        years.Post();
    }
    years.Close();
}

void SaveCompanyYearData(LockAfterSave lock) {
    WorkingContext& c = Ctx();
    if (c.DataEngineFailed) {
        ErrorBeep();
        return;
    }
    TDM& dm = AppDataModule();
    const std::string year = YearFolder();
    if (KodyUST().Active()) KodyUST().Close();

    auto copyFailed = [](const std::string& name) {
        return [name](const std::string&) { ShowWarning("Uwaga !", "Wystapił problem z zapisem do zbioru " + name + ".xml"); };
    };
    // The entries leave their master first, so that nothing follows a closed register.
    dm.cdsNotyT.SetMasterSource(nullptr, "");
    dm.cdsKlonNotyT.SetMasterSource(nullptr, "");
    if (dm.cdsNotyRejT.Active()) dm.cdsNotyRejT.SetFiltered(false);
    if (dm.cdsNotyT.Active()) {
        dm.cdsNotyT.SetIndexFieldNames("");
        dm.cdsNotyT.SetFiltered(false);
    }
    dm.cdsKlonNotyT.Close();
    dm.KlonNotyT.Close();
    auto seriousFailure = [](const std::string& name) {
        return [name](const std::string& e) {
            ShowWarning("Uwaga !", e + "\r\rWystąpił poważny błąd.\rBrak lub uszkodzony zbiór " + name);
        };
    };
    // The documents, their entries and the balances of the chart (with the
    // contractors and invoice links the documents touch) are one save: the
    // balances are never stored without their documents.
    SaveWorkingDataSets(
        {{&dm.cdsNotyRejT, &dm.NotyRejT, files::Register, copyFailed("cdsNotyRejT")},
         {&dm.cdsKlonNotyRejT, &dm.KlonNotyRejT, files::CloneRegister, copyFailed("cdsKlonNotyRejT")},
         {&dm.cdsNotyT, &dm.NotyT, files::Entries, copyFailed("cdsNotyT")},
         {&dm.cdsKontaT, &dm.KontaT, files::Accounts,
          [](const std::string&) { ShowWarning("Uwaga !", "Wystąpił problem z zapisem zbioru kont."); }},
         {&dm.cdsKlienciT, &dm.KlienciT, files::Contractors,
          [](const std::string&) { ShowWarning("Uwaga !", "Wystąpił problem z zapisem zbioru klientów."); }},
         {&dm.cdsFakt_kontrahT, &dm.Fakt_kontrahT, files::InvoiceLinks, seriousFailure(files::InvoiceLinks)},
         {&dm.cdsDok_wewnT, &dm.Dok_wewnT, files::InternalDocs, seriousFailure(files::InternalDocs)}},
        year);

    // The year's counters in the company's year list.
    WriteYearListCounters(qz::os::JoinPath(c.CompanyDataPath, "WSPOLNY"), files::YearList, c.CurrentYear,
                          c.DocumentCount, c.LastDocumentNumber, c.LastDocumentDate);

    if (lock == LockAfterSave::Keep) return;
    ReleaseCompanyLock(LockFilePath(c.CompanyDataPath));
}

}  // namespace qz::core
