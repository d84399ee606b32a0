#pragma once
// The change of company or year from the company panel: a company that another
// running program holds is refused; otherwise the loaded year is saved, the
// period asked, the year folder prepared and the chosen company year opened.
#include <string>

namespace qz::core {

class MainWindowPort;

// What the company panel does around the change (the panel itself belongs to
// the main window's company page); the default does nothing.
class CompanyPanelPort {
public:
    virtual ~CompanyPanelPort() = default;
    // Stores the panel before the change; false when it cannot (a refused NIP
    // while editing): the panel then stays open and nothing is changed.
    virtual bool BackstageViewCloseUp() { return true; }
    virtual void SetCompanyListVisible(bool visible) { (void)visible; }
    virtual void BackstageViewPopup() {}            // the panel shows the loaded company again
    virtual void MarkLoadedCompany() {}             // LabWczytFirma red, focus on the company grid
};

// ZmienUzytkownikaExecute on the focused row of the company list (its FOLDER
// and NAZWASKR). Returns true when the chosen company year was reopened.
bool ChangeCompanyOrYear(const std::string& folder, const std::string& shortName, MainWindowPort& window,
                         CompanyPanelPort& panel);

// WybrZmianauytkownika1Click: saves the loaded year and opens OpenedCompanySymbol's
// year after the period dialog and the year preparation. The lock of a company
// opened again is held throughout; a company left is released with "CLOSE".
void ReopenCompanyYear(MainWindowPort& window);

}  // namespace qz::core
