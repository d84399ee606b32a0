#pragma once
// Start-up, shutdown and the change of warehouse of the warehouse program. The
// main window calls these from its creation, its close and its F2 and menu
// commands; the pieces shared with the bookkeeping program (short date, start
// file, lock, the two errors that end the start-up) are core's.
#include <functional>
#include <string>

#include "core/ChangeCompany.h"
#include "core/CompanyYear.h"
#include "shared/CompanyPicker.h"
#include "shared/YearList.h"
#include "warehouse/WarehouseYear.h"

class QDate;
class QWidget;

namespace qz::warehouse {

using qz::core::MainWindowPort;

// Work the program's main() hands in from elsewhere: the shipped system data
// and, once the archive copy exists, the archive offered at shutdown.
struct WarehouseHooks {
    std::function<void()> installSystemData;
    std::function<void()> archiveYear;  // TOidxArchM; without it no archive is offered
};
void SetWarehouseHooks(WarehouseHooks hooks);
WarehouseHooks& Hooks();

// Today's date and the system's short date into the working context (TodayIso,
// CurrentYear, CurrentMonth, DocumentDate, DateOrderIsYmd, DateSeparator,
// PrintDate); an unusable separator is reported and kept.
void TakeToday(const QDate& today, const std::string& systemDate);

// The fiscal-year dialog TORokM on the working context; true when confirmed.
qz::shared::PeriodContext PeriodFromMag();
void PeriodToMag(const qz::shared::PeriodContext& p);
bool PickPeriod(QWidget* owner = nullptr);

// The warehouse picker TOUzytkM.
qz::shared::PickerContext PickerFromMag();
void PickerToMag(const qz::shared::PickerContext& p);
const qz::shared::PickerProfile& WarehousePicker();
// The picker's creation without showing it (brings an old list to the current layout).
void PrepareWarehouseList();
class TOUzytkM;
bool PickWarehouse(QWidget* owner = nullptr);

// The engine-failure lines the warehouse adds to the start-up error box.
const std::vector<std::string>& StartupHint();
// HandleApplicationException of the warehouse program; true when it must end.
bool HandleWarehouseException(const std::exception& error);

// The start-up of the main window's creation (after the error handler and the
// skin): Startprg.log, today's date, folders, the engine probe, the start file,
// the warehouse (picker and lock), the period, the year preparation and the
// opening of the year. Throws core's EKoniec or EZakoncz to end the program.
void WarehouseStartup(MainWindowPort& window, const QDate& today, const std::string& systemDate);
// The exit question; true on Yes (DataEventsEnabled is then cleared).
bool ConfirmWarehouseExit();
// The shutdown: start file, saving the year, the archive offer.
void WarehouseShutdown(MainWindowPort& window);

// True when a running program holds the warehouse's lock (a missing lock file is
// written with "CLOSE" first; one that cannot be made is held by no one, and the
// taking of the lock then refuses the warehouse).
bool WarehouseHeldElsewhere(const std::string& symbol);

// The change of warehouse and year (WybrZmianauytkownika1Click): the warehouse in
// use is saved and OpenedCompanySymbol is opened after the period dialog and the
// year preparation. A warehouse held by a running program is refused before
// anything is saved. Returns true when the chosen year was opened.
bool WybrZmianauytkownika1Click(MainWindowPort& window);
// The F2 command (RibBtnZmienFirmeClick): the picker, the lock check, the change.
bool RibBtnZmienFirmeClick(MainWindowPort& window, QWidget* owner = nullptr);
// The backstage button (ZmienUzytkownikaExecute) on the focused row of the
// warehouse list.
bool ZmienUzytkownikaExecute(const std::string& folder, const std::string& shortName, MainWindowPort& window,
                             qz::core::CompanyPanelPort& panel);

}  // namespace qz::warehouse
