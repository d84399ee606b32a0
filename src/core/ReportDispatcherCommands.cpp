// The main window's printout, form and add-in commands: the print menu on the
// "Wydruki" button, the posting-template menu, the "Dodatki" tab with the
// add-ins and the suite programs, and the frame as the dispatcher's host.
#include <QAction>
#include <QCursor>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

#include "core/AddIns.h"
#include "core/CompanyYear.h"
#include "core/DocumentListPanel.h"
#include "core/Launcher.h"
#include "core/MainToolsCommands.h"
#include "core/MainWindow.h"
#include "core/ReportDispatcher.h"
#include "core/WorkingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Ribbon.h"

namespace qz::core {

namespace {

// The frame as the dispatcher's host, alive as long as the frame.
class FrameReportHost : public QObject, public ReportHost {
public:
    explicit FrameReportHost(TfrmMain& frame) : QObject(&frame), frame_(frame) {
        setObjectName("ReportHost");
        SetReportHost(this);
    }
    ~FrameReportHost() override {
        if (&CurrentReportHost() == this) SetReportHost(nullptr);
    }
    void ClearDocumentGridFilter() override {
        if (auto* p = Panel()) p->ClearDocumentGridFilter();
    }
    void FilterDocumentsToMonth() override {
        if (auto* p = Panel()) p->FilterDocumentsToMonth();
        else ReportHost::FilterDocumentsToMonth();
    }
    void FocusDocumentGrid() override {
        if (auto* p = Panel()) p->FocusList();
    }
    void ActivateBookkeepingTab() override { frame_.ActivateBookkeepingTab(); }
    void ShowVatColumnCaptions() override { qz::core::ShowVatColumnCaptions(frame_, YearFolder()); }

private:
    DocumentListPanel* Panel() const { return frame_.findChild<DocumentListPanel*>(); }
    TfrmMain& frame_;
};

template <class F>
QAction* Item(QMenu* menu, const char* name, const char* caption, F&& work, bool enabled = true) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, menu, [work] { qz::ui::GuardedRun(work); });
    return a;
}

template <class F>
void Connect(TfrmMain& frame, const char* name, F&& work) {
    QObject::connect(frame.Command(name), &QAction::triggered, &frame, [work] { qz::ui::GuardedRun(work); });
}

qz::ui::RibbonCommand Cmd(const char* name, const char* caption) {
    qz::ui::RibbonCommand c;
    c.name = name;
    c.caption = QString::fromUtf8(caption);
    return c;
}

// What the add-in commands do after the start.
void AfterAddIn(bool tab, bool focus) {
    ReportHost& h = CurrentReportHost();
    if (tab) h.ActivateBookkeepingTab();
    h.ClearDocumentGridFilter();
    h.FilterDocumentsToMonth();
    if (focus) h.FocusDocumentGrid();
}

void BuildPrintMenu(TfrmMain& frame) {
    QToolButton* button = frame.Ribbon()->Button("RibBtnSubItemWydruki");
    if (!button) return;
    auto* menu = new QMenu(button);
    menu->setObjectName("PopupWydruki");
    // The printouts come in groups, each a submenu, so that the menu fits the
    // screen below its button; every item keeps its caption, Alt letter and order.
    QMenu* at = menu;
    auto group = [menu, &at](const char* name, const char* caption) {
        at = TfrmMain::NameSubMenu(menu->addMenu(QString::fromUtf8(caption)), name);
    };
    auto report = [&at](const char* name, const char* caption, int code, bool enabled = true) {
        Item(at, name, caption, [code] { RunReportItem(code); }, enabled);
    };
    // Items whose forms belong to subsystems not in the program yet stay disabled.
    const bool later = false;
    // The account analysis's items, enabled when the program has its window.
    const auto analysis = [] { return Launch().HasAccountAnalysis(); };
    auto analysisItem = [&at, analysis](const char* name, const char* caption, int code) {
        KeepDisabledUnless(Item(at, name, caption, [code] { RunReportItem(code); }), analysis);
    };
    group("PopupWydrukiDzienniki", "&Dzienniki i lista dowodów");
    report("Wydr125", "&M   125a/b- Dziennik - wybrany miesiąc ", 125);
    report("Wydr126", "&P    126a/b- Dziennik (z pozycjami) okres Od.. Do .. ", 126);
    report("Wydr127", "&O   127 -      Wybrany Dziennik - okres Od.. Do..", 127);
    KeepDisabledUnless(menu->findChild<QAction*>("Wydr127"), [] { return Launch().HasJournalChoice(); });
    report("Wydr210", "&L   210-     Lista Dowodów ( od początku roku do bieżącego miesiąca )", 210);
    group("PopupWydrukiAnalityka", "&Analityka, obroty i salda");
    KeepDisabledUnless(Item(at, "Wydr150", "&A   150-     ANALITYKA- wybrany okres Od..Do..", [] { RunAnalysisItem(); }),
                       analysis);
    analysisItem("Wydr152", "&E    152-     SYNTETYKA - wybrany okres Od..Do..", 152);
    analysisItem("Wydr154", "&O   154-     Zestawienie Obrotów i Sald - wybrany okres Od..Do..", 154);
    for (auto [name, caption, code] : {std::tuple{"Wydr156", "&1     156-     Raport KASOWY", 156},
                                        std::tuple{"Wydr157", "&2     157-     Wyciąg BANKOWY", 157}})
        KeepDisabledUnless(Item(at, name, caption, [code] { RunReportItem(code); }),
                           [] { return Launch().HasCashPrintout(); });
    analysisItem("Wydr158", "&B   158-     Bilans Otwarcia", 158);
    analysisItem("Wydr252", "&M  252a-   Obroty kont - MIESIĘCZNIE - wybrany okres Od..Do..", 252);
    analysisItem("Wydr253", "&N  252b-   Obroty kont - NARASTAJĄCO ( bez BO ) - wybrany okres Od..Do..", 253);
    // The income statements: their forms hold for every year.
    group("SubMenu201RZiS", "&Rachunek zysków i strat");
    report("Wydr200", "&K   201-    RACHUNEK ZYSKÓW I STRAT (wariant kalkulacyjny)", 200);
    report("Wydr201", "&P   203-    RACHUNEK ZYSKÓW I STRAT (wariant porównawczy", 201);
    report("Wydr209", "&U   209-    RACHUNEK WYNIKÓW (uproszczony)", 209);
    report("Wydr212", "&M  212-    RZiS dla Mikrojednostek prowadzących działalność gospodarczą", 212);
    report("Wydr213", "&O  213-    RZiS dla Organizacji NIEprowadzących działalności gospodarczej", 213);
    // The income statements, enabled when the program has their windows.
    for (const char* name : {"Wydr200", "Wydr201", "Wydr209", "Wydr212", "Wydr213"})
        KeepDisabledUnless(menu->findChild<QAction*>(name), [] { return Launch().HasStatement(); });
    Item(at, "Wydr215", "&R   215-    RZiS (wariant kalkulacyjny) dla organizacji pozarządowych - wg załącznika 6 "
                          "ust.o rachunk.", [] {}, false);
    Item(at, "Wydr218", "&S   218-    RZiS (wariant kalkulacyjny) dla Mikro  - wg załącznika 4 ust.o rachunk.",
         [] {}, false);
    // The balance sheets of the add-ins, before the e-reports (the year's opening
    // disables the menu from 2019); their add-ins are not part of the program yet.
    group("SubMenu203Bilans", "&Bilans");
    report("Wydr203", "&1   203a-    BILANS - (wersja pełna)", 203, later);
    report("Wydr204", "&2   203b-    BILANS - (wersja dla zakładów budżetowych)", 204, later);
    report("Wydr206", "&3   203c-    BILANS - (wersja uproszczona)", 206, later);
    report("Wydr211", "&4   203d-    BILANS - (wersja dla jednostek mikro)", 211, later);
    report("Wydr217", "&5   203e-    BILANS - (dla jednostek mikro ) - wg załącznika 4  ust.o rachunk.", 217, later);
    report("Wydr214", "&6   203f-    BILANS - (dla organizacji pozarządowych) - wg załącznika 6 ust.o rachunk. ", 214, later);
    group("PopupWydrukiDeklaracje", "De&klaracje CIT / PIT");
    report("Wydr202", "CIT-2 Deklaracja podatkowa (wg.ustawienia FIRMY)", 202);
    report("Wydr208",
           "&CIT-8 / PIT-5, PIT-5L - Deklaracja podatkowa (wg.ustawienia FIRMY)    -      E-Deklaracje (tylko CIT-8)",
           208);
    group("PopupWydrukiPlan", "&Plan roczny");
    Item(at, "BudzDochMenu", "&D    220a-  Plan roczny -  DOCHODY", [] { ShowBudgetPlanFor(1); });
    Item(at, "BudzWydMenu", "&W   220b-  Plan roczny -   WYDATKI", [] { ShowBudgetPlanFor(2); });
    Item(at, "PlanRoczny215", "&K    215-    Plan roczny-Analiza kosztów rodzajowych - Wynik finansowy", [] {},
         false);
    group("PopupWydrukiESprawozdania", "&e-Sprawozdania i JPK_KR");
    // The e-report windows, enabled when the program has them.
    const auto eReport = [] { return Launch().HasEReport(); };
    KeepDisabledUnless(Item(at, "BtnSubMenuESprawZal1",
         "&1  BILANS +  RZiS  ( jednostki INNE )    - wg. załącznika 1 ustawy o rachunkowości ",
         [] { ShowEReportCommand(1); }), eReport);
    KeepDisabledUnless(Item(at, "BtnSubMenuESprawZal4",
         "&4  BILANS +  RZiS  ( jednostki MIKRO ) - wg. załącznika 4 ustawy o rachunkowości ",
         [] { ShowEReportCommand(4); }), eReport);
    KeepDisabledUnless(Item(at, "BtnSubMenuESprawZal5",
         "&5  BILANS +  RZiS  ( jednostki MAŁE )   - wg. załącznika 5 ustawy o rachunkowości ",
         [] { ShowEReportCommand(5); }), eReport);
    KeepDisabledUnless(Item(at, "BtnSubMenuESprawZal6",
         "&6  BILANS +  RZiS  ( ORGANIZACJE POZARZĄDOWE ) - wg. załącznika 6 ust.o rachunk. ",
         [] { ShowEReportCommand(6); }), eReport);
    // The JPK_KR file is built from the trial balance of the account analysis.
    KeepDisabledUnless(Item(at, "dxBarLargeButtonOpcjeJPK_KR", "Księgi rachunkowe  JPK_KR (1)", [] { ShowJpkKrCommand(); }),
                       analysis);
    // The command (its button, a click or its Alt letter) pops the menu up under
    // the button; the click that opened it never closes it again.
    QObject::connect(frame.Command("RibBtnSubItemWydruki"), &QAction::triggered, menu, [menu, button] {
        menu->popup(button->isVisible() ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });

    if (QToolButton* templates = frame.Ribbon()->Button("RibBtnSubItemSzablony")) {
        auto* t = new QMenu(templates);
        for (QAction* a : {Item(t, "SzablSprz", "&S   SPRZEDAŻ (10)", [] { ShowPostingTemplatesFor(10); }),
                           Item(t, "SzablZak", "&Z   ZAKUPY i ZAKUPY ŚRODKÓW TRWAŁYCH (20, 21, 25)",
                                [] { ShowPostingTemplatesFor(20); })})
            KeepDisabledUnless(a, [] { return Launch().HasPostingTemplates(); });
        templates->setMenu(t);
        templates->setPopupMode(QToolButton::InstantPopup);
    }
}

void BuildAddInTab(TfrmMain& frame) {
    qz::ui::Ribbon* r = frame.Ribbon();
    QWidget* tab = r->AddTab("Doda&tki", "RibkaTabDodatki");
    auto* addIns = r->AddGroup(tab, "Dodatki");
    auto simple = [&](const char* name, const char* caption, const char* role) {
        r->AddLargeButton(addIns, Cmd(name, caption));
        Connect(frame, name, [role] {
            if (RunSimpleAddIn(role)) AfterAddIn(true, true);
        });
    };
    simple("RibBtnOdsetki", "Kalkulator odsetkowy", addin::InterestCalculator);
    simple("RibBtnAmortyzacja", "Amortyzacja <F6>", addin::Depreciation);
    simple("RibBtnWyposazenie", "Wyposażenie <F7>", addin::Equipment);
    frame.Command("RibBtnAmortyzacja")->setShortcut(Qt::Key_F6);
    frame.Command("RibBtnWyposazenie")->setShortcut(Qt::Key_F7);

    // The VAT registers and declarations, which the year's opening and the company
    // panel hide from a company outside VAT.
    auto* vat = new QMenu(tab);
    vat->setObjectName("PopupVat");
    Item(vat, "BtnSubMenuSprz170", "&S   170-  SPRZEDAŻ (10, 11, 12, 13, 14, 15)", [] {
        if (RunVatRegisterAddIn(10)) AfterAddIn(false, false);
    });
    Item(vat, "BtnSubMenuZakup160", "&Z   160-  ZAKUPY (20, 21, 22, 23)", [] {
        if (RunVatRegisterAddIn(20)) AfterAddIn(false, false);
    });
    Item(vat, "BtnSubMenuSrTrw165", "&T   165-  ZAKUPY ŚRODKÓW TRWAŁYCH (25, 26, 27)", [] {
        if (RunVatRegisterAddIn(25)) AfterAddIn(false, false);
    });
    vat->addSeparator()->setObjectName("SeparatorWdrVAT");
    QMenu* declarations = TfrmMain::NameSubMenu(vat->addMenu(QString::fromUtf8("&Deklaracje VAT")), "SubMenuVAT");
    Item(declarations, "DeklVat7", "&V   VAT-7     Deklaracja (miesięczna / kwartalna ) wg ustawień Firmy", [] {
        RunVat7AddIn();
        AfterAddIn(false, true);
    });
    Item(declarations, "DeklVatUE",
         "&U   VAT-UE   Informacja o wewnątrzwspólnotowych dostawach/nabyciach towarów - VAT-UEK korekta", [] {
             RunVatUEAddIn();
             AfterAddIn(false, false);
         });
    Item(declarations, "DeklVat27", "&O   VAT-27     Deklaracja miesięczna - SPRZEDAŻ (13) odwrotne obciążenie", [] {
        RunVat27AddIn();
        AfterAddIn(false, false);
    });
    auto* vatGroup = r->AddGroup(tab, "VAT");
    r->AddDropDownButton(vatGroup, Cmd("RibBtnVat", "Rejestry i deklaracje VAT"), vat);
    // With every VAT command hidden the button and its group (with the line before
    // it) go too, rather than opening an empty menu.
    QLayout* row = tab->layout();
    QLayoutItem* before = row->itemAt(row->indexOf(vatGroup) - 1);
    QWidget* line = before ? before->widget() : nullptr;
    auto showGroup = [vat, vatGroup, line] {
        bool any = false;
        for (QAction* a : vat->actions()) any = any || (a->isVisible() && !a->isSeparator());
        vatGroup->setVisible(any);
        if (line) line->setVisible(any);
    };
    for (QAction* a : vat->actions()) QObject::connect(a, &QAction::visibleChanged, vatGroup, showGroup);

    auto* suite = r->AddGroup(tab, "Programy");
    auto program = [&](const char* name, const char* caption, SuiteProgram p) {
        r->AddLargeButton(suite, Cmd(name, caption));
        Connect(frame, name, [p] {
            StartSuiteProgram(p);
            CurrentReportHost().FocusDocumentGrid();
        });
    };
    program("RibBtnVaroror", "Varoror", SuiteProgram::Warehouse);
    program("RibBtnFaktury", "Faktury", SuiteProgram::Invoicing);
    program("RibBtnKpir", "KPiR", SuiteProgram::RevenueBook);
    program("RibBtnRyczalt", "Ryczałt", SuiteProgram::LumpSum);
    program("RibBtnKasa", "Kasa KP/ KW", SuiteProgram::Cash);
    r->AddLargeButton(suite, Cmd("RibBtnKalkulator", "Kalkulator"));
    Connect(frame, "RibBtnKalkulator", [] {
        StartCalculator();
        AfterAddIn(true, true);
    });
}

}  // namespace

void InstallReportCommands(TfrmMain& frame) {
    if (frame.findChild<QObject*>("ReportHost", Qt::FindDirectChildrenOnly)) return;
    new FrameReportHost(frame);
    BuildPrintMenu(frame);
    BuildAddInTab(frame);
    // The register opens on the contractor of the document the list marks, and
    // with no document shown on none: it is the list of contractors, reached from
    // any month, not a document command.
    Connect(frame, "Kontrahenci1", [&frame] {
        DocumentListPanel* list = InstallDocumentList(frame);
        const bool documentShown = !list->NoRowShown();
        if (documentShown && !list->TakeMarkedDocument()) return;
        ShowContractorsCommand(documentShown);
        list->KeepCursorOnShownRow();
    });
    KeepDisabledUnless(frame.Command("Kontrahenci1"), [] { return Launch().HasContractors(); });
    Connect(frame, "dxBarLargeButtonOpcjeZamknijRok", [] { CloseYearCommand(); });
    KeepDisabledUnless(frame.Command("dxBarLargeButtonOpcjeZamknijRok"), [] { return Launch().HasAccountAnalysis(); });
    Connect(frame, "RibBtnAdministrator", [] { ShowPasswordChangeCommand(); });
    Connect(frame, "dxBarLargeButtonOpcjeJPK_SprzZak", [] { ShowJpkVatCommand(); });
}

}  // namespace qz::core
