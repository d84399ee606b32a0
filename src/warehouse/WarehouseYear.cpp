#include "warehouse/WarehouseYear.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/DocumentList.h"
#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/db/WriteUnit.h"
#include "platform/os/Paths.h"
#include "shared/ArchiveDayFolder.h"
#include "shared/HighestNumbers.h"
#include "warehouse/GoodsKind.h"
#include "warehouse/LayerStoreRule.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/WarehouseTables.h"
#include "platform/os/NumberText.h"

namespace qz::warehouse {

using qz::core::MessageLines;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;
using qz::db::Table;
using qz::db::Value;

const char* const kWarehouseYearCommands[20] = {
    "RibBtnNowy",           "RibBtnOdksieguj",      "RibBtnPopraw",
    "RibBtnUsun",           "BtnKontrahenci",       "BtnTowary",
    "RibBtnSubItemWydruki", "RenumeracjaLpdziennika", "LargeBtnNarzArchiwum",
    "dxBarLargeButtonOpcjeZamknijRok", "dxBarLargeButJPK_MAG", "FAKTEksport",
    // The exports of the document grid and of the analysis levels.
    "PopEksportujdoExcela", "PopEksportujdoExcelaCSV", "PopExcel", "PopExcelOld", "PopNotyExcel", "PopNotyExcelOld",
    // The new documents of the "Nowy" menu.
    "RibNowy10", "RibNowy20"};
const char* const kWarehouseReindexCommand = "Awaryjneindeks";

std::string WarehouseLockPath(const std::string& companyDataPath) {
    return qz::core::LockFilePath(companyDataPath, kLockFileName);
}

namespace {

// A rate as the captions show it: the shortest text of the number.
std::string RateText(double rate) {
    return qz::os::GeneralText(rate, 15);
}

// Set while the year's commands stand disabled by a refused lock: the next year
// opened under this program's lock gives them back.
bool& CommandsHeldForLock() {
    static bool held = false;
    return held;
}

// The year failed: its commands are disabled (by the failure, or by the refused
// lock when `forLock`).
void Failed(MainWindowPort& w, bool forLock = false) {
    Mag().DataEngineFailed = true;
    for (const char* n : kWarehouseYearCommands) w.SetCommandEnabled(n, false);
    CommandsHeldForLock() = forLock;
}

std::string BasicFailureText(const std::string& engineText, const std::string& table) {
    return MessageLines({engineText, "", "Wystąpił poważny błąd.", "Brak lub uszkodzony podstawowy zbiór " + table, "",
                         "Uruchom awaryjne reindeksowanie lub zakończ program i",
                         "skopiuj wszystkie zbiory z archiwum z dnia wcześniejszego.",
                         "Grupa D -> Narzędzia -> Awaryjna reindeksacja głównych baz danych", "",
                         "Po indeksowaniu program spróbuje odtworzyć bazę z kopii zapasowej."});
}

std::string PlainFailureText(const std::string& engineText, const std::string& table) {
    return MessageLines({engineText, "", "Wystąpił poważny błąd.", "Brak lub uszkodzony zbiór " + table});
}

bool& LockRefused() {
    static bool refused = false;
    return refused;
}

std::string Text(const Table& t, const char* field) { return t.FieldByName(field).AsString(); }

// The warehouse's header data from the warehouse list (and its post office from
// the year's postcodes).
void ReadCompanyRecord(const std::string& yearFolder) {
    WarehouseContext& c = Mag();
    Table list;
    bool found = false;
    try {
        list.Open(SystemFolder(), files::CompanyList);
        found = list.FindKey({Value(c.CurrentCompanySymbol)});
    } catch (const std::exception&) {
        found = false;
    }
    c.YearFolderSuffix = ".MRQ";
    if (!found) {
        ShowWarning("Uwaga !", "Brak użytkownika o symbolu " + c.CurrentCompanySymbol);
        // Another warehouse's values must not stay in force.
        c.CompanyShortName.clear();
        c.CompanyNip.clear();
        c.CompanyName1 = c.CurrentCompanySymbol;
        c.CompanyName2.clear();
        c.CompanyCity.clear();
        c.CompanyPostcode.clear();
        c.CompanyAddress.clear();
        return;
    }
    c.CompanyShortName = Text(list, "NAZWASKR");
    c.CompanyCaption = c.CurrentCompanySymbol + " - " + c.CompanyShortName;
    c.CompanyNip = Text(list, "NIP");
    c.CompanyName1 = Text(list, "NAZWA1").empty() ? c.CurrentCompanySymbol : Text(list, "NAZWA1");
    c.CompanyName2 = Text(list, "NAZWA2");
    c.CompanyCity = Text(list, "MIASTO");
    c.CompanyPostcode = Text(list, "KOD");
    std::string postOffice;
    try {
        Table towns;
        towns.Open(yearFolder, files::Postcodes);
        if (towns.FindKey({Value(c.CompanyPostcode)})) postOffice = Text(towns, "POCZTA");
    } catch (const std::exception&) {
        postOffice.clear();
    }
    if (postOffice == c.CompanyCity) postOffice.clear();
    c.CompanyAddress = c.CompanyPostcode + " " + postOffice + " " + c.CompanyCity + " " + Text(list, "ULICA") + " " +
                       Text(list, "NRDOM") + " ";
    if (!Text(list, "NRLOK").empty()) c.CompanyAddress += "/ " + Text(list, "NRLOK");
}

// The year's counters as the opened datasets hold them: the tables as they stand
// once an interrupted save was put back, with the changes kept in the copies
// (written at this opening or still waiting). The year preparation read them
// from the tables before either, and a new document must never take the number
// of a stored one: the counters of the headers (RegisterCountersOfRows) are read
// again from what opened.
void ReadYearCounters(TdmMain& dm) {
    WarehouseContext& c = Mag();
    if (dm.cdsKPRnagT.Active()) {
        const qz::shared::RegisterCountersOfRows counters = qz::shared::RegisterCountersIn(dm.cdsKPRnagT);
        c.NextDocumentLp = counters.HighestRunningNumber();
        c.DocumentCount = counters.HighestJournalNumber();
        c.LastDocumentNumber = counters.LastNumber();
        c.LastDocumentDate = counters.LastDate();
    }
    if (dm.cdsNotyM.Active()) c.LastEntryId = qz::shared::HighestNumberIn(dm.cdsNotyM, "IDNOTY");
}

}  // namespace

void ReadWarehouseParameters(MainWindowPort& w) {
    WarehouseContext& c = Mag();
    Table p;
    bool found = false;
    try {
        p.Open(YearFolder(), files::YearParams);
        found = p.FindKey({Value(c.CurrentYearText)});
    } catch (const std::exception&) {
        found = false;
    }
    if (found) {
        for (const char* rate : {"22", "07", "05", "03"}) {
            const std::string r = RateText(p.FieldByName(std::string("STVAT") + rate).AsDouble());
            w.SetColumnCaption(std::string("D1NETTO") + rate, " Netto " + r + " %");
            w.SetColumnCaption(std::string("D1VAT") + rate, " VAT " + r + " %");
        }
        c.PrintCopies = static_cast<int>(p.FieldByName("Kopie").AsInt());
        c.PricesGross = static_cast<int>(p.FieldByName("BrutNeto").AsInt());
        c.CostPercent = p.FieldByName("PROCKOSZT").AsDouble();
        c.BasicVatRate = RateText(p.FieldByName("STVAT22").AsDouble());
        c.MonthlyRegisterNumbering = Text(p, "NrRejMc");
    } else {
        c.PrintCopies = 2;
        c.PricesGross = 0;
        c.CostPercent = 0;
        c.MonthlyRegisterNumbering = "0";
        c.BasicVatRate = c.CurrentYear > 2010 ? "23" : "22";
        qz::core::ShowInformation("Uwaga !", "Brak danych w zb. Param.db");
    }
    p.Close();
    w.SetColumnCaption("CENA", c.PricesGross != 0 ? "Cena Brutto" : "Cena Netto");
    c.DataYearText = c.CurrentYearText;
}

bool OpenWarehouseYearData(MainWindowPort& w) {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    c.DataEngineFailed = false;
    dm.CloseYearData();
    const std::string year = YearFolder();

    // The lock first: a warehouse another running program holds is not opened a
    // second time (its data would be written twice).
    if (!TakeWarehouseLock(w)) return false;
    // Under the lock, what an archive copy stopped half-way left is set right: an
    // older copy of the day it moved aside comes back.
    qz::shared::RecoverArchiveDays(qz::os::JoinPath(c.CompanyDataPath, "ARCHIWUM"));

    // The price layers are kept by every unit that stores warehouse changes.
    InstallLayerStoreRule();

    // A save that a stop interrupted is put back before anything is read.
    const bool interrupted = qz::db::WriteUnit::Pending(year);
    if (!qz::core::RecoverInterruptedSave(year)) {
        Failed(w);
        return false;
    }
    // A year made before the lines had their indexes on the goods symbol (alone,
    // and with every field of a price layer), or the goods theirs on the symbol
    // folded, gets them now (once): the layer rule reads a goods' lines and its
    // catalogue rows through them. A file that cannot take one (read-only, held
    // elsewhere, which is not waited for) is read without it, and gets it at a
    // later opening.
    for (const char* file : {files::Lines, files::Goods}) {
        try {
            for (const qz::db::IndexDef& x : WarehouseLayout(file).indexes)
                qz::db::Table::EnsureIndex(year, file, x);
        } catch (const std::exception&) {
        }
    }
    // Likewise the kinds of the number fields, which the rule every stored row
    // keeps judges amounts, quantities and prices by, and the texts stored before
    // that rule, the working datasets judging their tables' texts as they read them.
    qz::core::ReadyYearTablesForRule(year, WarehouseTables(),
                                     {{&dm.cdsKPRnagT, files::Headers},
                                      {&dm.cdsNotyM, files::Lines},
                                      {&dm.cdsKontaM, files::Goods},
                                      {&dm.cdsKlienciT, files::Contractors},
                                      {&dm.cdsFakt_kontrahT, files::InvoiceLinks}});
    qz::core::ApplyKeptCopies({{&dm.cdsKPRnagT, files::Headers},
                               {&dm.cdsNotyM, files::Lines, "IDNOTY"},
                               {&dm.cdsKontaM, files::Goods},
                               {&dm.cdsKlienciT, files::Contractors},
                               {&dm.cdsFakt_kontrahT, files::InvoiceLinks}},
                              year);
    ReadWarehouseParameters(w);

    // The headers and the lines, the year's largest tables, are read at once on
    // connections of their own, with their calculated fields (the lines' depend on
    // the row and on the price mode, read above and not changed while the year
    // opens); each dataset takes its rows below, at its turn.
    qz::data::TableReadAhead headersAhead(dm.cdsKPRnagT, year, files::Headers, "LSTDOWX", true);
    qz::data::TableReadAhead linesAhead(dm.cdsNotyM, year, files::Lines, "DOWODX", true);
    auto open = [&](Table& t, ClientDataSet& ds, const char* file, const char* index, bool basic,
                    qz::data::TableReadAhead* ahead = nullptr) {
        try {
            qz::core::OpenWorkingDataSet(t, ds, year, file, index, ahead);
            return true;
        } catch (const std::exception& e) {
            ShowWarning("Uwaga !", basic ? BasicFailureText(e.what(), file) : PlainFailureText(e.what(), file));
            c.DataEngineFailed = true;
            return false;
        }
    };
    if (open(dm.KPRnagT, dm.cdsKPRnagT, files::Headers, "LSTDOWX", true, &headersAhead)) {
        // The month's documents in the order of their numbers, with the date index
        // defined for the list's tools: the rows are sorted and filtered once.
        // No tab or search of the list before is kept over the year opened.
        ClientDataSet& h = dm.cdsKPRnagT;
        EndDocumentSearchView();
        h.SetFilter(qz::core::MonthFilterText(c.CurrentYearText, c.CurrentMonthText));
        if (h.HasIndex("DataDowodIdx")) h.DeleteIndex("DataDowodIdx");
        qz::data::IndexOptions ci;
        ci.caseInsensitive = true;
        h.AddIndex("DataDowodIdx", "DATAD;NRLP", ci);
        h.SetIndexFieldNames("NRLPDATA");
        h.SetFiltered(true);
        w.BindRegister(h);
        h.First();
    }
    if (open(dm.NotyM, dm.cdsNotyM, files::Lines, "DOWODX", true, &linesAhead) && dm.cdsKPRnagT.Active())
        dm.cdsNotyM.SetMasterSource(&dm.cdsKPRnagT, "DOWOD", "DOWOD");
    open(dm.KontaM, dm.cdsKontaM, files::Goods, "", true);
    open(dm.KlienciT, dm.cdsKlienciT, files::Contractors, "", true);
    open(dm.Fakt_kontrahT, dm.cdsFakt_kontrahT, files::InvoiceLinks, "", false);
    if (c.DataEngineFailed) {
        Failed(w);
        return false;
    }
    // The year is open under this program's lock: the commands a refused lock
    // disabled come back (each still under its own rules: a command whose form
    // the program lacks stays disabled).
    if (std::exchange(CommandsHeldForLock(), false))
        for (const char* n : kWarehouseYearCommands) w.SetCommandEnabled(n, true);
    // A catalogue with one symbol in several rows (stored before such rows
    // were refused) opens; the operator is told which symbols.
    ReportFoldedDuplicateGoods(dm.cdsKontaM);
    // The counters the year preparation read before the tables were put back or
    // took the kept changes are read again from what opened.
    if (interrupted || qz::core::KeptChangesMet()) ReadYearCounters(dm);

    ReadCompanyRecord(year);

    try {
        dm.NumerT.Open(year, files::LastNumbers);
        if (dm.NumerT.FindKey({Value(c.CurrentYearText)})) {
            c.LastNumber10 = static_cast<int>(dm.NumerT.FieldByName("OSTNR10").AsInt());
            c.LastNumber20 = static_cast<int>(dm.NumerT.FieldByName("OSTNR20").AsInt());
        }
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", PlainFailureText(e.what(), files::LastNumbers));
    }

    c.RunAnalysisAtOnce = false;
    try {
        dm.cdsKodyUST.Close();
        dm.cdsKodyUST.LoadFromFile(qz::os::JoinPath(SystemFolder(), kTaxOfficeList));
    } catch (const std::exception& e) {
        dm.cdsKodyUST.Close();
        // A list the reader refused names its file and field after the message.
        const std::string why = e.what();
        const bool refused = why.rfind("Nieprawidłowy plik danych XML", 0) == 0;
        ShowWarning("Uwaga !", "Błąd bazy kodów Urzędów Skarbowych" + (refused ? "\r\r" + why : std::string()));
    }
    return true;
}

bool YearRefusedForLock() { return Mag().DataEngineFailed && LockRefused(); }

bool TakeWarehouseLock(MainWindowPort& w) {
    WarehouseContext& c = Mag();
    bool locked = false;
    std::string failure;
    try {
        qz::os::MakeFolders(CommonFolder());
        locked = !qz::core::CompanyLock::Acquire(WarehouseLockPath(c.CompanyDataPath), c.TodayIso);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const bool taken = !locked && failure.empty();
    // Refused whether another program holds the lock or it could not be made (a
    // folder or medium this program may not write): either way the change of
    // warehouse is the way on.
    LockRefused() = !taken;
    // The emergency reindex goes with the lock, not with the year's state: it is
    // the way out of a year whose tables failed, and never runs on a warehouse
    // another program works in.
    w.SetCommandEnabled(kWarehouseReindexCommand, taken);
    if (taken) return true;
    if (failure.empty())
        ShowWarning(qz::core::CompanyLockedCaption(c.CurrentCompanySymbol),
                    qz::core::CompanyLockedText(c.CurrentCompanySymbol, false));
    else
        ShowWarning("Uwaga !", failure);
    AppDataModule().CloseYearData();
    Failed(w, true);
    return false;
}

bool WarehouseLockHeld(bool warn) {
    const WarehouseContext& c = Mag();
    if (!warn) return qz::core::CompanyLock::Holds(WarehouseLockPath(c.CompanyDataPath));
    return qz::core::CompanyLockHeldHere(WarehouseLockPath(c.CompanyDataPath), c.CurrentCompanySymbol);
}

void SaveWarehouseYearData(LockAfterSave lock) {
    WarehouseContext& c = Mag();
    if (c.DataEngineFailed) {
        qz::core::ErrorBeep();
        return;
    }
    TdmMain& dm = AppDataModule();
    const std::string year = YearFolder();
    dm.cdsKodyUST.Close();

    auto copyFailed = [](const std::string& name) {
        return [name](const std::string&) { ShowWarning("Uwaga !", "Wystąpił problem z zapisem do zbioru " + name + ".xml"); };
    };
    // The lines leave their master first, so that nothing follows a closed header set.
    dm.cdsNotyM.SetMasterSource(nullptr, "");
    if (dm.cdsKPRnagT.Active()) dm.cdsKPRnagT.SetFiltered(false);
    dm.cdsNotyRejAnaliza.Close();
    if (dm.cdsNotyM.Active()) {
        dm.cdsNotyM.SetIndexFieldNames("");
        dm.cdsNotyM.SetFiltered(false);
    }
    dm.cdsNotyAnaliza.Close();
    // Headers, lines, the goods' stock, contractors and invoice links are one
    // save: the stock figures are never stored without their documents.
    qz::core::SaveWorkingDataSets(
        {{&dm.cdsKPRnagT, &dm.KPRnagT, files::Headers, copyFailed("cdsKPRnagT")},
         {&dm.cdsNotyM, &dm.NotyM, files::Lines, copyFailed("cdsNotyM"), "cdsNotyM.XML"},
         {&dm.cdsKontaM, &dm.KontaM, files::Goods,
          [](const std::string&) { ShowWarning("Uwaga !", "Wystąpił problem z zapisem zbioru kont."); }},
         {&dm.cdsKlienciT, &dm.KlienciT, files::Contractors,
          [](const std::string&) { ShowWarning("Uwaga !", "Wystąpił problem z zapisem zbioru klientów."); }},
         {&dm.cdsFakt_kontrahT, &dm.Fakt_kontrahT, files::InvoiceLinks,
          [](const std::string& e) { ShowWarning("Uwaga !", PlainFailureText(e, files::InvoiceLinks)); }}},
        year);

    qz::core::WriteYearListCounters(CommonFolder(), files::YearList, c.CurrentYear, c.DocumentCount,
                                    c.LastDocumentNumber, c.LastDocumentDate);
    dm.NumerT.Close();
    CloseStockLayers();

    if (lock == LockAfterSave::Keep) return;
    qz::core::ReleaseCompanyLock(WarehouseLockPath(c.CompanyDataPath));
}

std::string WarehouseWindowCaption() {
    const WarehouseContext& c = Mag();
    return c.ProgramTitle + "     - Zapisy za : " + c.CurrentYearText + " r.      m-c rozliczeniowy : " +
           MonthName(c.CurrentMonth) + "     dla: " + c.CompanyCaption;
}

}  // namespace qz::warehouse
