#pragma once
// The first start of the program on an empty program folder, as the main window's
// road tests need it before their own commands.
#include <functional>
#include <string>

#include "support/FolderSnapshot.h"
#include "support/ScriptedUi.h"

namespace qz::core {
class TfrmMain;
}

namespace qz::test {

// Scripts the first start on the starter company: operator "00" logged in, the
// period dialog accepted as offered, the extended chart of accounts chosen and
// the notice that the default company is loaded.
void ExpectFirstStart(ScriptedMessages& messages, ScriptedDialogs& dialogs);

// Scripts the login and the period dialog of a first start that takes `year`:
// added to the year list first when `added` (its question answered Yes), else
// focused in the list. What the preparation and the start say after it is the
// caller's; ExpectStarterNotice ends it.
void ExpectFirstStartPeriod(ScriptedMessages& messages, ScriptedDialogs& dialogs, int year, bool added);
// The notice at the end of a first start that the starter company is loaded.
void ExpectStarterNotice(ScriptedMessages& messages);
// Scripts the period dialog taking `year` from the list.
void ExpectPeriod(ScriptedDialogs& dialogs, int year);

// Scripts a later start on the same program folder: operator "00" logged in, the
// company the picker stands on (the start file's) chosen and `year` taken in the
// period dialog.
void ExpectNextStart(ScriptedDialogs& dialogs, int year);

// Scripts the operator "00" logged in and the company the picker stands on chosen.
void ExpectLoginAndPicker(ScriptedDialogs& dialogs);
// Scripts the company the picker stands on chosen (the company change).
void ExpectPicker(ScriptedDialogs& dialogs);
// Scripts the period dialog accepted as offered.
void ExpectPeriod(ScriptedDialogs& dialogs);

// The first start on the empty program folder, its window closed without the
// archive copy; `whileOpen`, when given, sees the window before it closes.
void FirstStartThenClose(const std::function<void(qz::core::TfrmMain&)>& whileOpen = {});

// Another copy of the program takes the company's lock file `lock` and keeps it
// while the returned descriptor is open; -1 (a test failure) when it could not.
int HoldLockElsewhere(const std::string& lock);
// Scripts a start refused both its start company's lock and the starter company
// WZOR's (another copy works in both): the working context and the data module
// fresh, operator "00" logged in, the picker's company chosen and the two lock
// warnings expected.
void ExpectRefusedStart(ScriptedMessages& messages, ScriptedDialogs& dialogs);

// A date as the operator types it on this desktop: in the order and with the
// separator the program learnt from the system's short date at its start.
std::string TypedDate(int year, int month, int day);

}  // namespace qz::test
