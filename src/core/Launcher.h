#pragma once
// Opening the forms of other parts of the program. The core and the subsystem
// folders never include each other's forms: they call through this launcher, and
// the program's main() installs an implementation that knows every form.
//
// Each function has a default that reports the form as not available (false), so
// a build without a subsystem still runs; the program overrides what it has.
// Add one virtual function per cross-subsystem opening, with that default.
#include <string>

namespace qz::core {

class Launcher {
public:
    virtual ~Launcher() = default;

    // The document form TODowRRH on the data module's current register row.
    // `editable`: false opens it read-only. True when the form ran.
    virtual bool OpenDocumentForm(bool editable) { (void)editable; return false; }
    // The chart of accounts TKontaHO in the mode given by ListCaller.
    virtual bool OpenChartOfAccounts() { return false; }
    // The contractor register.
    virtual bool OpenContractors() { return false; }
    // The settlements window for SelectedAccountSymbol.
    virtual bool OpenSettlements() { return false; }
    // The account analysis for SelectedAccountSymbol and the period DateFrom..DateTo.
    virtual bool OpenAccountAnalysis() { return false; }
    // The business-register lookup; LookupCaller tells who asks.
    virtual bool OpenRegisterLookup() { return false; }
    // The tax-office transfer order (reads Par_dll.XML).
    virtual bool OpenTransferOrder() { return false; }
};

// The installed launcher (a default one that has nothing, until the program sets its own).
Launcher& Launch();
void SetLauncher(Launcher* launcher);  // nullptr restores the default

}  // namespace qz::core
