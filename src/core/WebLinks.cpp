/*
 * Puts the help, link and settlements commands on the main window's ribbon and carries them out
 * when clicked. A link is known by its handler name, which is at once the lookup key, the name of
 * the setting that can replace its address, and the source of its ribbon command name. A click
 * resolves the address at that moment, hands it to the platform and brings the bookkeeping tab
 * back. The settlements commands instead write their choice into the working context, run a window
 * through the launcher, then apply and re-read the working entries.
 */
#include "core/WebLinks.h"

#include <QAction>

#include "core/CompanyYear.h"
#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/MainWindow.h"
#include "core/Tables.h"
#include "platform/os/Launch.h"
#include "platform/os/Registry.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

namespace {
constexpr const char* DefaultHelp = "https://pomoc.qztek.pl/qz100/";
constexpr const char* DefaultVatStatus = "https://ppuslugi.mf.gov.pl/?link=VAT";

// Nothing is kept here between calls: the setting is read again each time an address is needed, so
// the next click goes by the value read then.
std::string Setting(const std::string& name, const std::string& fallback) {
    return qz::os::Registry::ReadString(WebLinksKey, name, fallback);
}
}  // namespace

// Built at the first call and kept for the life of the process, so callers may hold references to
// the entries. A new entry's handler has to end in "Click", because InstallWebLinks cuts the last
// five characters to name the ribbon command.
const std::vector<WebLink>& WebLinks() {
    static const std::vector<WebLink> links{
        {"StronaGlownaClick", "www.qztek.pl", "https://www.qztek.pl/"},
        {"LinkEDeklaracjeClick", "E-Deklaracje", "https://www.podatki.gov.pl/e-deklaracje/"},
        {"LinkInforClick", "INFOR", "https://www.infor.pl/"},
        {"LinkGofinClick", "GOFIN", "https://www.gofin.pl/"},
        {"Link1MF_JPKClick", "Ministerstwo Finansów - JPK", "https://www.podatki.gov.pl/jpk/"},
        {"Link2MF_JPKClick", "Ministerstwo Finansów - JPK - Aplikacje do pobrania",
         "https://www.podatki.gov.pl/jpk/jpk-vat/aplikacje-do-pobrania/"},
        {"Link3MF_JPKClick", "Krajowa Administracja Skarbowa -Struktury JPK",
         "https://www.gov.pl/web/kas/struktury-jpk"},
        {"Link_eSprawozdaniaAplikacjaClick",
         "Aplikacja e-Sprawozdania Finansowe - dla zalączników 1,4,5,6 - zgodnie ze schematmi w wersji 1_2",
         "https://www.podatki.gov.pl/e-sprawozdania-finansowe/aplikacja-e-sprawozdania/"},
        {"Link_eSprawozdaniaClick", "e-Sprawozdania Finansowe - strona główna",
         "https://www.podatki.gov.pl/e-sprawozdania-finansowe/"},
        {"Link_eSprawozdaniaStrukturyClick", "Struktury e-Sprawozdań- schemat 1_2",
         "https://www.gov.pl/web/kas/struktury-e-sprawozdan"},
        {"Link1MF_ESprawozdClick", "System EKRS - Sprawozdania dla osób NIEfizycznych", "https://ekrs.ms.gov.pl/"},
        {"LinkPodpisZaufanyClick", "Podpisywanie dokumentów Profilem zaufanym",
         "https://www.gov.pl/web/gov/podpisz-dokument-elektronicznie-wykorzystaj-podpis-zaufany"},
        {"LinkMoneyClick", "Money - kursy NBP", "https://www.money.pl/pieniadze/nbparch/srednie/"},
    };
    return links;
}

std::string WebLinkAddress(const std::string& handler) {
    for (const WebLink& l : WebLinks())
        if (handler == l.handler) return Setting(l.handler, l.url);
    return {};
}

bool OpenWebLink(const std::string& handler) {
    const std::string url = WebLinkAddress(handler);
    // An empty address is how WebLinkAddress reports an unknown handler, so nothing is opened.
    if (url.empty()) return false;
    qz::os::OpenUrl(url);  // a page that cannot be opened is not reported
    return true;
}

// The topic is joined on without a separator, so a base address in the setting has to end with its
// own slash, as the default does.
std::string HelpTopicAddress(const std::string& topic) { return Setting("Pomoc", DefaultHelp) + topic; }

void OpenHelpTopic(const std::string& topic) { qz::os::OpenUrl(HelpTopicAddress(topic)); }

void OpenVatStatusPage() { qz::os::OpenUrl(Setting("StatusVAT", DefaultVatStatus)); }

namespace {
// The settlements wrote into the entries table: the working entries are read
// again, but only once their own changes are in the table; refused ones are
// reported and stay in the change log.
void ApplyEntriesAfterSettlements() {
    auto& entries = AppDataModule().cdsNotyT;
    // With the entries closed there are no pending changes to save and no rows to bring up to
    // date.
    if (!entries.Active()) return;
    if (!ApplyAndReport(entries, files::Entries)) return;
    entries.Refresh();
}
}  // namespace

// The account prefix is handed over through the context, so it is set before the window opens:
// account "200" gives "200-". The entries are applied and re-read even when no window ran.
bool Rozrachunki1Click(WorkingContext& c) {
    if (c.DataEngineFailed) return false;
    c.SelectedAccountSymbol = c.ReceivablesAccount + "-";
    const bool ran = Launch().OpenSettlements();
    ApplyEntriesAfterSettlements();
    return ran;
}

bool SettlementUpdateClick(WorkingContext& c, bool customers) {
    // The update works on the year's entries: a copy refused the company's lock
    // says so rather than doing nothing.
    if (!LoadedCompanyLockHeld(true)) return false;
    if (c.DataEngineFailed) return false;
    // The account goes over without the hyphen that Rozrachunki1Click adds: with the default year
    // parameters, customers give "200" and suppliers "201".
    c.SelectedAccountSymbol = customers ? c.ReceivablesAccount : c.PayablesAccount;
    c.SettlementUpdateSide = customers;
    const bool ran = Launch().OpenSettlementUpdate();
    ApplyEntriesAfterSettlements();
    return ran;
}

// Each button is added before its action is looked up by name, because the connection is made to
// that action. The window is the context object of the connections, so Qt drops them when it is
// destroyed and the lambdas no longer use their reference to it.
void InstallWebLinks(TfrmMain& window) {
    qz::ui::Ribbon* ribbon = window.Ribbon();
    if (!ribbon) return;
    auto cmd = [](const std::string& name, const std::string& caption) {
        qz::ui::RibbonCommand c;
        c.name = QString::fromStdString(name);
        c.caption = QString::fromStdString(caption);
        return c;
    };
    // After a page or the help opens, the bookkeeping tab comes back to the front.
    auto back = [&window] {
        window.ActivateBookkeepingTab();
        if (window.DocumentArea()) window.DocumentArea()->setFocus();
    };
    QWidget* tab = ribbon->AddTab(QString::fromUtf8("&Pomoc"), "RibkaTabPomoc");
    auto* help = ribbon->AddGroup(tab, QString::fromUtf8("Pomoc"));
    ribbon->AddLargeButton(help, cmd("BtnPlikPomocy", "Plik pomocy"));
    QObject::connect(ribbon->Action("BtnPlikPomocy"), &QAction::triggered, &window, [back] {
        OpenHelpTopic(HelpStartTopic);
        back();
    });
    ribbon->AddSmallButton(help, cmd("PomocOnline1", "Pomoc On-line < F1 >"));
    QObject::connect(ribbon->Action("PomocOnline1"), &QAction::triggered, &window, [back] {
        OpenHelpTopic(HelpStartTopic);
        back();
    });
    auto* links = ribbon->AddGroup(tab, QString::fromUtf8("Linki"));
    for (const WebLink& l : WebLinks()) {
        const std::string name = std::string(l.handler).substr(0, std::string(l.handler).size() - 5);  // less "Click"
        ribbon->AddSmallButton(links, cmd(name, l.caption));
        // The lambda keeps the full name, "Click" included, since WebLinkAddress does not match
        // the shortened command name.
        const std::string handler = l.handler;
        QObject::connect(ribbon->Action(QString::fromStdString(name)), &QAction::triggered, &window,
                         [handler, back] {
                             OpenWebLink(handler);
                             back();
                         });
    }
    auto* settle = ribbon->AddGroup(tab, QString::fromUtf8("Rozrachunki"));
    ribbon->AddSmallButton(settle, cmd("BtnSubMenuRozrachunkiAktualizODB", "Aktualizacja rozrachunków z &ODBIORCAMI"));
    ribbon->AddSmallButton(settle, cmd("BtnSubMenuRozrachunkiAktualizDOST", "&Aktualizacja rozrachunków z DOSTAWCAMI"));
    // Ctx() is called at the click, not here, so the command works on the context of that moment
    // even after ResetContext has replaced the object.
    QObject::connect(ribbon->Action("BtnSubMenuRozrachunkiAktualizODB"), &QAction::triggered, &window,
                     [] { SettlementUpdateClick(Ctx(), true); });
    QObject::connect(ribbon->Action("BtnSubMenuRozrachunkiAktualizDOST"), &QAction::triggered, &window,
                     [] { SettlementUpdateClick(Ctx(), false); });
    // This button is not added here: it is connected only if the ribbon already has it, so it must
    // be in place before this function runs.
    if (QAction* a = ribbon->Action("RibBtnRozrachunki"))
        QObject::connect(a, &QAction::triggered, &window, [] { Rozrachunki1Click(Ctx()); });
}

}  // namespace qz::core
