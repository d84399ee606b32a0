// The year's VAT rules on the main window's own menus: what a company outside VAT,
// a payer deducting in full and one deducting in part are offered under "&Nowy"
// and "Rejestry i deklaracje VAT", group 22's caption by year and payer status,
// the balance sheets' menu by year; the company panel's "Płatnik podatku VAT"
// changing them as it closes, and the document list's "Zmień rok księgowy dla
// wybranej firmy" leading to the period choice of the company in use.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "core/CompanyPanelWindow.h"
#include "core/DataModule.h"
#include "core/DocumentListPanel.h"
#include "core/MainWindow.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"
#include "shared/TORokH.h"
#include "FirstStart.h"
#include "MainWindowRoad.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using qz::ui::MessageKind;

namespace {

class VatCommandsRoad : public qz::test::MainWindowRoad {};

const std::set<int> kAllGroups{10, 11, 13, 14, 15, 20, 21, 22, 23, 25, 26, 27, 30, 40, 60, 70, 80};

QString Plain(const QAction* a) { return QString(a->text()).remove(QLatin1Char('&')); }

// The groups the new-document menu offers (its items shown, numbered by group).
std::set<int> OfferedGroups(qz::core::TfrmMain& w) {
    std::set<int> groups;
    QToolButton* b = w.Ribbon()->Button("RibBtnNowy");
    if (!b || !b->menu()) return groups;
    for (QAction* a : b->menu()->actions()) {
        bool number = false;
        const int g = Plain(a).left(2).toInt(&number);
        if (a->isVisible() && number) groups.insert(g);
    }
    return groups;
}

// The caption of the group's new-document item.
std::string GroupCaption(qz::core::TfrmMain& w, int group) {
    for (QAction* a : w.Ribbon()->Button("RibBtnNowy")->menu()->actions())
        if (Plain(a).startsWith(QString::number(group) + "-")) return a->text().toStdString();
    return {};
}

// Every item an operator reaches in a menu: shown and enabled, sub-menus opened.
void Reachable(const QMenu* m, std::vector<std::string>& out) {
    for (QAction* a : m->actions()) {
        if (!a->isVisible() || !a->isEnabled() || a->isSeparator()) continue;
        if (a->menu()) Reachable(a->menu(), out);
        else out.push_back(Plain(a).toStdString());
    }
}

// The VAT registers and declarations an operator reaches from the ribbon.
std::vector<std::string> VatItems(qz::core::TfrmMain& w) {
    std::vector<std::string> items;
    QToolButton* b = w.Ribbon()->Button("RibBtnVat");
    auto* page = w.Ribbon()->findChild<QWidget*>("RibkaTabDodatki");
    auto* menu = w.findChild<QMenu*>("PopupVat");
    if (b && page && b->isVisibleTo(page) && menu) Reachable(menu, items);
    return items;
}

// The print menu's sub-menu of that caption.
QAction* PrintSubMenu(qz::core::TfrmMain& w, const char* caption) {
    auto* menu = w.findChild<QMenu*>("PopupWydruki");
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && Plain(a) == QString::fromUtf8(caption)) return a;
    return nullptr;
}

// True when the document grid shows the net column of the 23 % rate.
bool RateColumnShown(qz::core::TfrmMain& w) {
    auto* list = w.findChild<qz::core::DocumentListPanel*>();
    QTreeView* view = list->GridMaster()->View();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString().trimmed() == "Netto 23 %")
            return !view->isColumnHidden(c);
    ADD_FAILURE() << "no column Netto 23 %";
    return false;
}

std::set<int> Without(std::set<int> all, std::initializer_list<int> gone) {
    for (int g : gone) all.erase(g);
    return all;
}

// "Firma": the company panel, put into editing, its VAT payer and proportion set,
// and closed, which stores them.
void SetVatInPanel(qz::core::TfrmMain& w, qz::test::ScriptedDialogs& dialogs, bool payer, const char* ratio) {
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<qz::core::TCompanyPanel&>(d);
        p.findChild<QPushButton*>("EdytujBtnU")->click();
        EXPECT_TRUE(p.Editing());
        p.findChild<QComboBox*>("VATOWIEC")->setCurrentIndex(payer ? 0 : 1);
        if (payer) p.findChild<QLineEdit*>("ROZLNALICZ")->setText(ratio);
        return 0;
    });
    w.Ribbon()->ApplicationButton()->click();
}

const std::string kCaption22PayerFrom2019 =
    "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy - 20% - 75% - 100% koszt podatkowy";
const std::string kCaption22OutsideFrom2019 =
    "22-  ZAKUPY - paliwo i inne - samochód osobowy - 20% - 75% - 100%  koszt podatkowy";
const std::string kCaption22PayerTo2018 = "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy";
const std::string kCaption22OutsideTo2018 = "22-  ZAKUPY - paliwo i inne - samochód osobowy";

const std::vector<std::string> kVatItems{
    "S   170-  SPRZEDAŻ (10, 11, 12, 13, 14, 15)",
    "Z   160-  ZAKUPY (20, 21, 22, 23)",
    "T   165-  ZAKUPY ŚRODKÓW TRWAŁYCH (25, 26, 27)",
    "V   VAT-7     Deklaracja (miesięczna / kwartalna ) wg ustawień Firmy",
    "U   VAT-UE   Informacja o wewnątrzwspólnotowych dostawach/nabyciach towarów - VAT-UEK korekta",
    "O   VAT-27     Deklaracja miesięczna - SPRZEDAŻ (13) odwrotne obciążenie"};

// Every named command of the ribbon and of its menus as the operator meets it:
// shown or hidden, enabled or disabled, and its caption.
std::map<std::string, std::string> RibbonCommands(qz::core::TfrmMain& w) {
    std::map<std::string, std::string> out;
    for (QAction* a : w.Ribbon()->findChildren<QAction*>()) {
        if (a->objectName().isEmpty()) continue;
        out[a->objectName().toStdString()] = std::string(a->isVisible() ? "shown" : "hidden") +
                                              (a->isEnabled() ? " enabled " : " disabled ") + a->text().toStdString();
    }
    return out;
}

// The commands whose state differs between two moments, each as "name: before / after".
std::vector<std::string> Differences(const std::map<std::string, std::string>& was,
                                     const std::map<std::string, std::string>& is) {
    std::vector<std::string> out;
    for (const auto& [name, state] : was) {
        const auto it = is.find(name);
        if (it == is.end()) out.push_back(name + ": " + state + " / missing");
        else if (it->second != state) out.push_back(name + ": " + state + " / " + it->second);
    }
    for (const auto& [name, state] : is)
        if (!was.count(name)) out.push_back(name + ": missing / " + state);
    return out;
}

// The next start of the program on the same folder, opening `year` of the company
// the start file names.
std::unique_ptr<qz::core::TfrmMain> StartAgain(qz::test::ScriptedDialogs& dialogs, int year) {
    qz::core::ResetContext();
    qz::core::ResetAppDataModule();
    qz::test::ExpectNextStart(dialogs, year);
    return std::make_unique<qz::core::TfrmMain>();
}

// The document list's "Zmień rok księgowy dla wybranej firmy" as its pop-up menu
// offers it; nothing when the list has no such command.
QAction* ListYearChange(qz::core::TfrmMain& w) {
    auto* list = w.findChild<qz::core::DocumentListPanel*>();
    if (!list) return nullptr;
    emit list->PopupMenu1()->aboutToShow();
    for (QAction* a : list->PopupMenu1()->actions())
        if (Plain(a) == QString::fromUtf8("Zmień rok księgowy dla wybranej firmy")) return a;
    return nullptr;
}

// The period dialog of a year change adds the new `year` and takes it (`asked`
// runs as it is shown); the new year's preparation asks for the system chart.
void ExpectYearAdded(qz::test::ScriptedMessages& messages, qz::test::ScriptedDialogs& dialogs, const char* year,
                     std::function<void()> asked = [] {}) {
    dialogs.ExpectForm("qz::shared::TORokH", [year, asked](QDialog& d) {
        auto& r = dynamic_cast<qz::shared::TORokH&>(d);
        asked();
        r.NowyBtn->click();
        r.cxRok1->setText(year);
        r.cxRok1Exit();
        r.OKBtn->click();
        return r.result();
    });
    messages.ExpectContaining(MessageKind::InformationYesNo, "Czy chcesz dodać nowy rok ?", true);
    messages.ExpectContaining(MessageKind::WarningYesNo, "Wybierz systemowy plan kont", true);
}

}  // namespace

// The starter company's 2019, changed in the company panel step by step: every
// change reaches the menus as the panel closes, without reopening the year.
TEST_F(VatCommandsRoad, PayerStatusAndProportionFromThePanelReachTheMenus) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    ASSERT_EQ(qz::core::Ctx().CurrentYear, 2019);

    // As the year opens: a payer deducting in full.
    EXPECT_EQ(OfferedGroups(window), Without(kAllGroups, {23, 27}));
    EXPECT_EQ(VatItems(window), kVatItems);
    EXPECT_EQ(GroupCaption(window, 22), kCaption22PayerFrom2019);
    EXPECT_TRUE(RateColumnShown(window));
    // From 2019 the add-ins' balance sheets are closed; the income statements stay.
    ASSERT_TRUE(PrintSubMenu(window, "Bilans"));
    EXPECT_FALSE(PrintSubMenu(window, "Bilans")->isEnabled());
    ASSERT_TRUE(PrintSubMenu(window, "Rachunek zysków i strat"));
    EXPECT_TRUE(PrintSubMenu(window, "Rachunek zysków i strat")->isEnabled());

    struct Step {
        const char* what;
        bool payer;
        const char* ratio;
        std::set<int> groups;
        std::vector<std::string> vat;
        std::string caption22;
    };
    const Step steps[] = {
        {"payer deducting 80 %", true, "80", kAllGroups, kVatItems, kCaption22PayerFrom2019},
        {"outside VAT", false, "", Without(kAllGroups, {13, 14, 15, 21, 23, 26, 27}), {}, kCaption22OutsideFrom2019},
        {"payer again, 80 % kept", true, "80", kAllGroups, kVatItems, kCaption22PayerFrom2019},
        {"payer deducting 100 %", true, "100", Without(kAllGroups, {23, 27}), kVatItems, kCaption22PayerFrom2019},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SetVatInPanel(window, dialogs, s.payer, s.ratio);
        EXPECT_EQ(OfferedGroups(window), s.groups);
        EXPECT_EQ(VatItems(window), s.vat);
        EXPECT_EQ(GroupCaption(window, 22), s.caption22);
        // The document grid's rate columns go and come with the VAT commands.
        EXPECT_EQ(RateColumnShown(window), s.payer);
    }
    messages.AnswerNo(MessageKind::InformationYesNo);  // no archive copy at the close
    window.close();
}

// A company outside VAT changes its year from the document list's pop-up menu:
// the period is asked for the company in use (never its own lock), and the year
// it opens, 2018, has no group 22 either, captioned as before 2019.
TEST_F(VatCommandsRoad, YearChangeFromTheListOpensTheYearWithItsRules) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    qz::test::ExpectFirstStart(messages, dialogs);
    qz::core::TfrmMain window;
    ASSERT_FALSE(window.TerminationRequested());
    auto& c = qz::core::Ctx();
    SetVatInPanel(window, dialogs, false, "");
    EXPECT_EQ(OfferedGroups(window), Without(kAllGroups, {13, 14, 15, 21, 23, 26, 27}));

    QAction* change = ListYearChange(window);
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->isEnabled());

    // The period: a new year 2018 added and taken.
    bool asked = false;
    ExpectYearAdded(messages, dialogs, "2018", [&] {
        asked = true;
        EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
    });
    // After the change the panel stands on the company in use.
    dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
        auto& p = dynamic_cast<qz::core::TCompanyPanel&>(d);
        EXPECT_EQ(p.FocusedSymbol(), "WZOR");
        return 0;
    });
    change->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(c.CurrentYear, 2018);
    EXPECT_EQ(c.CurrentCompanySymbol, "WZOR");
    EXPECT_FALSE(c.DataEngineFailed);
    EXPECT_FALSE(c.CompanyLocked);

    EXPECT_EQ(OfferedGroups(window), Without(kAllGroups, {13, 14, 15, 21, 22, 23, 26, 27}));
    EXPECT_EQ(VatItems(window), std::vector<std::string>{});
    EXPECT_EQ(GroupCaption(window, 22), kCaption22OutsideTo2018);
    EXPECT_TRUE(PrintSubMenu(window, "Bilans")->isEnabled());

    // The same year for a payer deducting in part: every group, 22 with its VAT.
    SetVatInPanel(window, dialogs, true, "60");
    EXPECT_EQ(OfferedGroups(window), kAllGroups);
    EXPECT_EQ(VatItems(window), kVatItems);
    EXPECT_EQ(GroupCaption(window, 22), kCaption22PayerTo2018);
    // A new group-22 document is described by the caption its command shows (the
    // number's dialog, cancelled, adds nothing).
    messages.ExpectContaining(MessageKind::WarningYesNo, "Otworzyć nowy miesiąc i dodać nowy dowód ?", true);
    std::string described;
    dialogs.ExpectForm("qz::documents::TODowRR2H", [&](QDialog& d) {
        described = c.DocumentGroupCaption;
        d.reject();
        return d.result();
    });
    window.Command("BtnNowy22")->trigger();
    EXPECT_EQ(described, kCaption22PayerTo2018);
    messages.AnswerNo(MessageKind::InformationYesNo);  // no archive copy at the close
    window.close();
}

// The company panel disables the printouts' button while it is open and enables it
// as it closes; the year's own rules of the menus hold after it, on every road
// that goes through it: the ribbon then offers what a fresh opening of that year
// for that company offers. From 2019 the add-ins' balance sheets stay closed.
TEST_F(VatCommandsRoad, TheYearsMenusHoldAfterThePanelOnEveryRoad) {
    qz::test::ScriptedMessages messages;
    qz::test::ScriptedDialogs dialogs;
    // The working context is made anew by each start: it is looked up each time.
    auto openYear = [] { return qz::core::Ctx().CurrentYear; };
    auto bilans = [](qz::core::TfrmMain& w) {
        QAction* menu = PrintSubMenu(w, "Bilans");
        return menu && menu->isEnabled();
    };
    // The ribbon as the road left it, compared with the next start on that year.
    auto sameAsAFreshOpening = [&](std::unique_ptr<qz::core::TfrmMain>& window, int year) {
        const auto afterRoad = RibbonCommands(*window);
        EXPECT_EQ(bilans(*window), year < 2019);
        messages.AnswerNo(MessageKind::InformationYesNo);  // no archive copy at the close
        window->close();
        window.reset();
        window = StartAgain(dialogs, year);
        ASSERT_FALSE(window->TerminationRequested());
        ASSERT_EQ(qz::core::Ctx().CurrentYear, year);
        EXPECT_EQ(Differences(RibbonCommands(*window), afterRoad), std::vector<std::string>{});
    };

    qz::test::ExpectFirstStart(messages, dialogs);
    auto window = std::make_unique<qz::core::TfrmMain>();
    ASSERT_FALSE(window->TerminationRequested());
    ASSERT_EQ(openYear(), 2019);
    ASSERT_FALSE(bilans(*window));
    {
        SCOPED_TRACE("2019, the panel closed with a change of the payer status");
        SetVatInPanel(*window, dialogs, false, "");
        ASSERT_NO_FATAL_FAILURE(sameAsAFreshOpening(window, 2019));
    }
    {
        SCOPED_TRACE("2019, the panel closed with a change of the deduction ratio");
        SetVatInPanel(*window, dialogs, true, "80");
        ASSERT_NO_FATAL_FAILURE(sameAsAFreshOpening(window, 2019));
    }
    {
        SCOPED_TRACE("2018 by the document list's year change, then the panel closed with a change");
        QAction* change = ListYearChange(*window);
        ASSERT_TRUE(change);
        ExpectYearAdded(messages, dialogs, "2018");
        dialogs.ExpectForm("BackstageView", [](QDialog&) { return 0; });
        change->trigger();
        ASSERT_EQ(openYear(), 2018);
        EXPECT_TRUE(bilans(*window));
        SetVatInPanel(*window, dialogs, false, "");
        ASSERT_NO_FATAL_FAILURE(sameAsAFreshOpening(window, 2018));
    }
    {
        SCOPED_TRACE("2019 by the panel's change of year, the panel then closed");
        dialogs.ExpectForm("BackstageView", [&](QDialog& d) {
            dialogs.ExpectForm("qz::shared::TORokH", [](QDialog& y) {
                auto& r = dynamic_cast<qz::shared::TORokH&>(y);
                r.FocusYear(2019);
                r.OKBtn->click();
                return r.result();
            });
            d.findChild<QPushButton*>("ZmienUzytkownika")->click();
            EXPECT_EQ(openYear(), 2019);
            return 0;
        });
        window->Ribbon()->ApplicationButton()->click();
        ASSERT_NO_FATAL_FAILURE(sameAsAFreshOpening(window, 2019));
    }
    messages.AnswerNo(MessageKind::InformationYesNo);
    window->close();
}

// The window's commands are looked up by the names their menus were built with;
// a name no command carries is an error, never a command made up on the spot.
TEST(MainWindowCommands, NamesReachTheBuiltItemsAndUnknownNamesFail) {
    qz::test::EnsureApplication();
    qz::core::TfrmMain window(false);
    QMenu* nowy = window.Ribbon()->Button("RibBtnNowy")->menu();
    ASSERT_TRUE(nowy);
    for (const char* name : {"Nowy10", "RibNowy11", "BtnNowy13", "BtnNowy22", "BtnNowy27", "BtnNowy80"})
        EXPECT_TRUE(nowy->actions().contains(window.Command(name))) << name;
    auto* vat = window.findChild<QMenu*>("PopupVat");
    ASSERT_TRUE(vat);
    for (const char* name : {"BtnSubMenuSprz170", "BtnSubMenuZakup160", "BtnSubMenuSrTrw165", "SeparatorWdrVAT",
                             "SubMenuVAT"})
        EXPECT_TRUE(vat->actions().contains(window.Command(name))) << name;
    auto* prints = window.findChild<QMenu*>("PopupWydruki");
    ASSERT_TRUE(prints);
    for (const char* name : {"SubMenu201RZiS", "SubMenu203Bilans"})
        EXPECT_TRUE(prints->actions().contains(window.Command(name))) << name;

    // Names no command carries: the old handler names, a pop-up item's made-up one.
    for (const char* name : {"BtnNowy13Click", "ZmienRokFirmy", "BtnNarzedzia"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(window.Command(name), std::logic_error);
        EXPECT_THROW(window.SetCommandVisible(name, false), std::logic_error);
        EXPECT_THROW(window.SetCommandEnabled(name, false), std::logic_error);
        EXPECT_THROW(window.SetCommandCaption(name, "x"), std::logic_error);
    }
}
