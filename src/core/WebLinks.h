#pragma once
// The main window's commands that reach outside the books: the online help, the
// links to public tax and reporting pages, the VAT-status page, and the
// settlements commands. Every address is a setting (registry stand-in, key
// WebLinksKey) with a default here; pages open through the platform's
// replaceable "open" hook, the program neither waits nor reports a failure.
#include <string>
#include <vector>

#include "core/WorkingContext.h"

namespace qz::core {

class TfrmMain;

inline constexpr const char* WebLinksKey = "\\Software\\QZtek\\Linki\\";

struct WebLink {
    const char* handler;  // the command's name ("LinkGofinClick")
    const char* caption;  // its caption
    const char* url;      // default address (the setting of the handler's name overrides it)
};
// Every web link of the ribbon, in ribbon order.
const std::vector<WebLink>& WebLinks();
// The address of a link (setting over default); "" for an unknown handler.
std::string WebLinkAddress(const std::string& handler);
// Opens the link's page; false for an unknown handler.
bool OpenWebLink(const std::string& handler);

// Online help: the setting "Pomoc" (default below) followed by the topic.
inline constexpr const char* HelpStartTopic = "wstep.html";
inline constexpr const char* HelpCompanyTopic = "Firma.html";
std::string HelpTopicAddress(const std::string& topic);
void OpenHelpTopic(const std::string& topic);
// The VAT-status service's page (setting "StatusVAT"); no NIP is passed.
void OpenVatStatusPage();

// Settlements commands (nothing when the data engine failed). The settlements
// window opens on the year's receivables prefix (ReceivablesAccount + "-"); the
// update windows on the receivables (customers) or payables (suppliers) account.
// After the window the entries' pending changes are applied and refreshed.
// True when a window ran.
bool Rozrachunki1Click(WorkingContext& c);
bool SettlementUpdateClick(WorkingContext& c, bool customers);

// Adds the help, links and settlements commands to the main window's ribbon.
void InstallWebLinks(TfrmMain& window);

}  // namespace qz::core
