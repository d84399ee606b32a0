#pragma once
// Opening and saving a warehouse year: the data module's client datasets are
// opened on the year folder (headers filtered to the month, lines as their
// detail, goods, contractors, invoice numbers), the year's parameters and the
// warehouse's header data are read into the working context, the tax-office
// list is loaded and the warehouse's lock is taken; saving applies every working
// dataset to its table, writes its XML mirror, records the year's counters in
// Lataks_m.db and releases the lock.
#include <string>

#include "core/CompanyYear.h"

namespace qz::warehouse {

using qz::core::MainWindowPort;

// The main window's commands that need the year's data: disabled while no year
// is open (a main table failed, the lock was refused) and enabled again with every
// year opened under this program's lock, as a normal start enables them. Any
// other command of the window follows a rule of its own (the reindex the lock).
extern const char* const kWarehouseYearCommands[20];
// The emergency reindex: enabled exactly while this program holds the
// warehouse's lock (TakeWarehouseLock sets it), whatever state the year is in.
extern const char* const kWarehouseReindexCommand;

// The lock file of a warehouse: CompanyDataPath + "/WSPOLNY/Openmag.log".
std::string WarehouseLockPath(const std::string& companyDataPath);

// The year's parameters read from Param.db (or the defaults of a year without
// its row, with the information box "Brak danych w zb. Param.db").
void ReadWarehouseParameters(MainWindowPort& window);

// Opens the year of the working context. Returns false when it failed
// (DataEngineFailed set, the year's commands disabled): the warehouse is held by
// another running program, or a main table is missing or damaged.
bool OpenWarehouseYearData(MainWindowPort& window);
// True when the year stands closed because its warehouse's lock was refused: the
// change of warehouse is then the way on.
bool YearRefusedForLock();
// Takes the lock of the working context's warehouse before anything of it is
// read or written (the opening, and the year preparation before it). When
// another running program holds it, or it cannot be made, the operator is told,
// the year stays closed (DataEngineFailed set, the year's commands and the
// reindex disabled) and false is returned. A lock taken enables the reindex, and
// the year opened under it (OpenWarehouseYearData) gives back the commands the
// refusal disabled.
bool TakeWarehouseLock(MainWindowPort& window);
// True while this program holds the working context's warehouse's lock;
// otherwise, when `warn`, the lock's warning. Nothing of a warehouse whose lock
// another program holds (or this one could not take) is written.
bool WarehouseLockHeld(bool warn = false);
// Applies, saves and closes the year and releases the lock; only beeps when
// DataEngineFailed is set. A tool that works on the saved tables and reopens the
// year after keeps the lock meanwhile, so that no other program takes the
// warehouse under it (and lets it go after: qz::core::ReleaseCompanyLock).
using qz::core::LockAfterSave;
void SaveWarehouseYearData(LockAfterSave lock = LockAfterSave::Release);

// The window caption of the open warehouse year.
std::string WarehouseWindowCaption();

}  // namespace qz::warehouse
