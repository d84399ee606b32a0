#include "warehouse/MagStartup.h"

#include <QDate>

#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/StartupSteps.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "shared/DateRange.h"
#include "shared/DialogContexts.h"
#include "shared/TORokH.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagTyp.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/TOUzytkM.h"
#include "warehouse/WarehouseTables.h"
#include "warehouse/WarehouseYear.h"

namespace qz::warehouse {

using qz::core::CompanyLock;
using qz::core::EKoniec;
using qz::core::EZakoncz;
using qz::core::MessageLines;
using qz::core::ShowWarning;

const char* const WarehouseHelpUrl = "https://www.qztek.pl/pomoc/varoror/magazyny";

void SetWarehouseHooks(WarehouseHooks hooks) { Hooks() = std::move(hooks); }
WarehouseHooks& Hooks() {
    static WarehouseHooks hooks;
    return hooks;
}

// --- Today ----------------------------------------------------------------------------

void TakeToday(const QDate& today, const std::string& systemDate) {
    qz::core::TakeTodayInto(Mag(), today, systemDate, &MonthName);
}

// --- Period dialog --------------------------------------------------------------------

qz::shared::PeriodContext PeriodFromMag() { return qz::shared::PeriodFrom(Mag(), BuildYear, MonthNames); }

void PeriodToMag(const qz::shared::PeriodContext& p) { qz::shared::CopyBackFromDialog(p, Mag()); }

bool PickPeriod(QWidget* owner) {
    qz::shared::PeriodContext p = PeriodFromMag();
    {
        qz::shared::TORokM dlg(p, owner);
        qz::ui::Dialogs().RunModal(dlg);
    }
    PeriodToMag(p);
    return Mag().DialogConfirmed;
}

// --- Picker ---------------------------------------------------------------------------

namespace {
// The warehouse picker works on the data root MAG/ and its years' folders end
// in ".MRQ"; it makes no year folder.
const qz::shared::PickerFields<WarehouseContext> kPickerFields{
    &WarehouseContext::MagRootFolder, &WarehouseContext::CompanyTableFieldCount, ".MRQ", false};
}  // namespace

qz::shared::PickerContext PickerFromMag() { return qz::shared::PickerFrom(Mag(), kPickerFields); }

void PickerToMag(const qz::shared::PickerContext& p) { qz::shared::PickerTo(p, Mag(), kPickerFields); }

const qz::shared::PickerProfile& WarehousePicker() {
    static const qz::shared::CompanyListProfile list =
        qz::shared::WarehouseCompanyList(WarehouseLayout(files::CompanyList));
    static const qz::shared::PickerProfile p{&list, "Varoror-Nazwa skrócona", WarehouseHelpUrl};
    return p;
}

TOUzytkM::TOUzytkM(QWidget* parent) : qz::shared::CompanyPicker(WarehousePicker(), PickerFromMag(), parent) {
    PickerToMag(Context());
}

void TOUzytkM::Closed() { PickerToMag(Context()); }

void PrepareWarehouseList() {
    qz::shared::PickerContext p = PickerFromMag();
    qz::shared::PickerCreate(WarehousePicker(), p);
    PickerToMag(p);
}

bool PickWarehouse(QWidget* owner) {
    TOUzytkM dlg(owner);
    qz::ui::Dialogs().RunModal(dlg);
    return Mag().DialogConfirmed;
}

// --- Errors ---------------------------------------------------------------------------

const std::vector<std::string>& StartupHint() {
    static const std::vector<std::string> hint = {"Jeśli problem pojawia się podczas uruchamiania programu ",
                                                  "np.z programu DUD, spróbuj uruchomić go bezpośrednio",
                                                  "tworząc skrót na pulpicie do tego programu."};
    return hint;
}

bool HandleWarehouseException(const std::exception& error) {
    return qz::core::HandleApplicationException(error, StartupHint());
}

// --- Start-up -------------------------------------------------------------------------

namespace {

void MakeCompanyFolders() { qz::os::MakeFolders(CommonFolder()); }

void UseStarterCompany(bool withSuffix) {
    WarehouseContext& c = Mag();
    qz::core::UseStarterCompanyIn(c, CompanyFolderOf("WZOR"), withSuffix);
    c.YearFolderSuffix = ".MRQ";
}

// The starter warehouse's row in the list, added when missing.
void EnsureStarterRow() {
    qz::core::EnsureStarterRow(SystemFolder(), WarehouseLayout(files::CompanyList),
                               {{"FOLDER", "WZOR"},
                                {"NAZWASKR", "VAROROR STARTOWY"},
                                {"NIP", "0000000000"},
                                {"KOD", "34-500"},
                                {"MIASTO", "ZAKOPANE"},
                                {"GMINA", "ZAKOPANE"}});
}

}  // namespace

void WarehouseStartup(MainWindowPort& window, const QDate& today, const std::string& systemDate) {
    WarehouseContext& c = Mag();
    const std::string program = qz::core::ProgramFolderWithSeparator();
    c.MagRootFolder = program;

    // The bookkeeping program leaves its name in Startprg.log before it starts this one.
    const std::string handOff = qz::os::FindFileNoCase(program, kProgramStartFile);
    if (!handOff.empty()) std::remove(handOff.c_str());

    c.DataEngineFailed = false;
    TakeToday(today, systemDate);

    c.CompanyDataPath = program;
    c.ProgramFolder = program;
    c.MagRootFolder = program + "MAG/";
    c.SystemFolderName = "SYSTEM";
    c.OperatorCode = "00";
    c.ParamFolderPath = ParamFolder();
    qz::os::MakeFolders(c.MagRootFolder + "Dokumenty");
    qz::os::MakeFolders(ParamFolder());
    if (Hooks().installSystemData) Hooks().installSystemData();

    if (!qz::core::ProbeDataEngine(ParamFolder(), {qz::db::I("ID")})) {
        c.DataEngineFailed = true;
        UseStarterCompany(false);
        throw EKoniec();
    }

    c.FirstRun = false;
    const auto start = qz::core::ReadStartFile(qz::os::JoinPath(ParamFolder(), kStartFileName));
    if (!start) c.FirstRun = true;
    if (!qz::db::Table::Exists(SystemFolder(), files::CompanyList)) c.FirstRun = true;

    bool starterHeld = false;
    if (c.FirstRun) {
        UseStarterCompany(true);
        MakeCompanyFolders();
        // The starter warehouse's lock is taken before the period dialog, as on every
        // start: a second program started before the first one closed finds it held
        // and prepares nothing of it; the warehouse list, or the end, remains.
        if (!CompanyLock::Acquire(WarehouseLockPath(c.CompanyDataPath), c.TodayIso)) {
            const std::string symbol = c.CurrentCompanySymbol;
            ShowWarning(qz::core::CompanyLockedCaption(symbol), qz::core::CompanyLockedText(symbol, false));
            c.FirstRun = false;
        }
    }
    if (c.FirstRun) {
        c.DataYearText = c.CurrentYearText;
        c.DataEventsEnabled = false;
        if (!PickPeriod()) throw EZakoncz();
        c.DataEventsEnabled = false;
        TOFRokZbM prep;
        ShowWarning("Pierwsze uruchomienie.",
                    MessageLines({"Program wczyta domyślny varoror \"WZOR", "- Kliknij w zakładkę <Varoror> ",
                                  "- <OBSŁUGA FIRMY> aby wybrać nową firmę",
                                  "- <Esc> lub kliknij w dowolną zakładkę aby przejść do głównego okna."}));
    } else {
        if (start) qz::core::TakeStartCompany(c, *start, &CompanyFolderOf);
        c.YearFolderSuffix = ".MRQ";
        c.DialogConfirmed = true;
        if (c.CompanyTableFieldCount <= 24) {
            c.CompanyPickAtStart = true;
            PrepareWarehouseList();
        }
        // The list is shown at every start: the operator confirms or changes the warehouse.
        c.CompanyPickAtStart = true;
        PickWarehouse();
        if (!c.DialogConfirmed) throw EZakoncz();
        c.CompanyDataPath = CompanyFolderOf(c.CurrentCompanySymbol);
        MakeCompanyFolders();

        // The lock is taken before the period dialog and the year preparation, so
        // nothing of a warehouse another running program holds is written.
        const bool held = !CompanyLock::Acquire(WarehouseLockPath(c.CompanyDataPath), c.TodayIso);
        if (held) {
            const std::string symbol = c.CurrentCompanySymbol;
            ShowWarning(qz::core::CompanyLockedCaption(symbol), qz::core::CompanyLockedText(symbol, true));
            UseStarterCompany(true);
            MakeCompanyFolders();
            EnsureStarterRow();
            starterHeld = !CompanyLock::Acquire(WarehouseLockPath(c.CompanyDataPath), c.TodayIso);
            qz::core::NextYearFromToday(c, true, &MonthName);
        } else {
            qz::core::NextYearFromToday(c, false, &MonthName);
        }
    }

    c.DataYearText = c.CurrentYearText;
    if (!c.FirstRun && !starterHeld) {
        c.DataEventsEnabled = false;
        if (!PickPeriod()) throw EZakoncz();
        c.DataEventsEnabled = false;
        TOFRokZbM prep;
    }

    // The warehouse opened is the one in use and the one the menu's change of
    // warehouse reopens until the list chooses another.
    c.PreviousCompanySymbol = c.CurrentCompanySymbol;
    c.OpenedCompanySymbol = c.CurrentCompanySymbol;
    window.SelectMonth(c.CurrentMonth);
    c.ProgramTitle = "  zept " + c.ProgramTitle;
    OpenWarehouseYearData(window);
    window.SetWindowCaption(WarehouseWindowCaption());
    c.DataEventsEnabled = true;
    window.ActivateBookkeepingTab();
}

bool ConfirmWarehouseExit() {
    if (!qz::core::AskProgramExit("VAROROR")) return false;
    Mag().DataEventsEnabled = false;
    return true;
}

void WarehouseShutdown(MainWindowPort& window) {
    (void)window;
    WarehouseContext& c = Mag();
    qz::core::SaveStartFileOf(c, qz::os::JoinPath(ParamFolder(), kStartFileName));
    // The lock is kept from the save through the archive copy, so that no other
    // program starts writing the tables while they are copied; a warehouse whose
    // lock this program does not hold is neither saved nor copied.
    const bool saved = !c.DataEngineFailed;
    SaveWarehouseYearData(LockAfterSave::Keep);
    if (saved && WarehouseLockHeld() && Hooks().archiveYear &&
        qz::core::AskArchiveAtShutdown(c.CompanyDataPath, c.CurrentYearText, c.TodayIso)) {
        c.CatalogueOpenMode = 0;
        Hooks().archiveYear();
    }
    if (saved) qz::core::ReleaseCompanyLock(WarehouseLockPath(c.CompanyDataPath));
}

// --- Change of warehouse --------------------------------------------------------------

bool WarehouseHeldElsewhere(const std::string& symbol) {
    const std::string company = CompanyFolderOf(symbol);
    qz::os::MakeFolders(qz::os::JoinPath(company, "WSPOLNY"));
    return qz::core::LockHeldElsewhere(WarehouseLockPath(company));
}

bool WybrZmianauytkownika1Click(MainWindowPort& window) {
    WarehouseContext& c = Mag();
    const bool refusedForLock = YearRefusedForLock();
    if (c.DataEngineFailed && !refusedForLock) {
        qz::core::ErrorBeep();
        return false;
    }
    // The symbol becomes a folder of the data root: it is checked whole, and a
    // warehouse a running program holds is never opened a second time.
    if (!qz::shared::IsValidCompanyFolder(c.OpenedCompanySymbol)) {
        qz::shared::ReportInvalidCompanyFolder(c.OpenedCompanySymbol);
        return false;
    }
    if (c.OpenedCompanySymbol != c.PreviousCompanySymbol && WarehouseHeldElsewhere(c.OpenedCompanySymbol)) {
        ShowWarning(qz::core::CompanyLockedCaption(c.OpenedCompanySymbol),
                    qz::core::CompanyLockedText(c.OpenedCompanySymbol, false));
        return false;
    }
    c.DataEventsEnabled = false;
    c.CurrentCompanySymbol = c.PreviousCompanySymbol;
    c.CompanyDataPath = CompanyFolderOf(c.CurrentCompanySymbol);
    // The warehouse in use opened again keeps its lock from the save to the
    // opening, so that no other workstation takes it in between; a warehouse left
    // for another one is closed ("CLOSE") and let go.
    const bool sameWarehouse = c.OpenedCompanySymbol == c.CurrentCompanySymbol;
    if (!refusedForLock) SaveWarehouseYearData(sameWarehouse ? LockAfterSave::Keep : LockAfterSave::Release);
    if (c.OpenedCompanySymbol != c.CurrentCompanySymbol) c.PreparedYear = 0;
    c.CurrentCompanySymbol = c.OpenedCompanySymbol;
    c.CompanyDataPath = CompanyFolderOf(c.CurrentCompanySymbol);
    c.YearFolderSuffix = ".MRQ";
    c.DataEngineFailed = false;
    MakeCompanyFolders();
    // The lock before the period dialog and the year preparation, which rebuilds
    // tables of the year: nothing of a warehouse another program holds is written
    // (it may have taken it since the check above, or hold the one reopened here).
    if (!TakeWarehouseLock(window)) {
        window.SetWindowCaption(WarehouseWindowCaption());
        window.ShowCompanyLabels();
        c.DataEventsEnabled = true;
        return false;
    }

    c.DataEventsEnabled = false;
    PickPeriod();
    TOFRokZbM prep;
    c.DataYearText = c.CurrentYearText;
    const std::string iso = qz::shared::DisplayToIso(c.PrintDate, {c.DateOrderIsYmd, c.DateSeparator});
    c.DocumentDate = iso.empty() ? c.TodayIso : iso;
    window.SetWindowCaption(WarehouseWindowCaption());

    c.DataEventsEnabled = false;
    const bool opened = OpenWarehouseYearData(window);
    window.SelectMonth(c.CurrentMonth);
    c.DataEventsEnabled = true;
    if (opened) c.NewDocument = false;
    window.SetWindowCaption(WarehouseWindowCaption());
    window.ShowCompanyLabels();
    return opened;
}

bool RibBtnZmienFirmeClick(MainWindowPort& window, QWidget* owner) {
    WarehouseContext& c = Mag();
    if (c.DataEngineFailed && !YearRefusedForLock()) return false;
    c.CompanyPickAtStart = false;
    if (!PickWarehouse(owner)) return false;
    c.OpenedCompanySymbol = c.CurrentCompanySymbol;
    if (c.OpenedCompanySymbol != c.PreviousCompanySymbol && WarehouseHeldElsewhere(c.OpenedCompanySymbol)) {
        ShowWarning(qz::core::CompanyLockedCaption(c.OpenedCompanySymbol),
                    qz::core::CompanyLockedText(c.OpenedCompanySymbol, false));
        // The warehouse in use stays current.
        c.CurrentCompanySymbol = c.PreviousCompanySymbol;
        c.CompanyDataPath = CompanyFolderOf(c.CurrentCompanySymbol);
        c.CompanyCaption = c.CurrentCompanySymbol + " - " + c.CompanyShortName;
        return false;
    }
    return WybrZmianauytkownika1Click(window);
}

bool ZmienUzytkownikaExecute(const std::string& folder, const std::string& shortName, MainWindowPort& window,
                             qz::core::CompanyPanelPort& panel) {
    WarehouseContext& c = Mag();
    if (c.DataEngineFailed && !YearRefusedForLock()) return false;
    c.OpenedCompanySymbol = folder;
    c.CurrentCompanySymbol = c.PreviousCompanySymbol;
    bool reopened = false;
    const bool held = folder != c.PreviousCompanySymbol && qz::shared::IsValidCompanyFolder(folder) &&
                      WarehouseHeldElsewhere(folder);
    if (held) {
        ShowWarning(qz::core::CompanyLockedCaption(folder), qz::core::CompanyLockedText(folder, false));
    } else if (panel.BackstageViewCloseUp()) {
        c.CompanyCaption = folder + " - " + shortName;
        panel.SetCompanyListVisible(false);
        reopened = WybrZmianauytkownika1Click(window);
    }
    panel.SetCompanyListVisible(true);
    panel.BackstageViewPopup();
    panel.MarkLoadedCompany();
    window.ShowCompanyLabels();
    return reopened;
}

}  // namespace qz::warehouse
