/*
 * Prints the warehouse's document journal and routes the other stock reports from one print menu.
 * A menu item puts its number in the working context and calls RunWarehouseReport, which runs the
 * matching report, and for the journals narrows the shared set of document headers, then puts the
 * current month's view back. The month journal first stores the month's totals in the history
 * table, while the chosen journal asks for a journal and a period. Both end in ShowJournal, which
 * reads that history back for the yearly summary and takes its headings from the context, so the
 * context must be filled before the preview opens.
 */
#include "warehouse/MagPrintMenu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>

#include "core/DocumentList.h"
#include "core/JournalPrintouts.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "shared/DateRange.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagReportCommon.h"
#include "warehouse/MagServiceCommands.h"
#include "warehouse/MagTyp.h"
#include "warehouse/GoodsExtras.h"
#include "warehouse/TOAnalitM.h"
#include "warehouse/TOMagDrukM.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

// The template's field expressions and SetDataSource in ShowJournal must use this same name, or
// the printed fields find no data.
constexpr const char* kHeadersSource = "frxDBDataset1";
constexpr const char* kAmount = "# ##0.00";

// Pads a month to two digits: 3 gives "03", 12 stays "12".
std::string TwoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Builds the expression for one field of the headers: DOWOD gives [frxDBDataset1."DOWOD"].
std::string Field(const char* field) { return std::string("[") + kHeadersSource + ".\"" + field + "\"]"; }

}  // namespace

// --- Journal choice ------------------------------------------------------------------

TOWybdzM::TOWybdzM(QWidget* parent) : QDialog(parent) {
    setObjectName("OWybdzM");
    setWindowTitle(QString::fromUtf8("Wybór numeru dziennika do drukowania"));
    auto* lay = new QVBoxLayout(this);
    List = new QListWidget(this);
    List->setObjectName("cxGridDzienniki");
    lay->addWidget(List);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    auto* cancel = new QPushButton("Anuluj", this);
    cancel->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TOWybdzM::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes the same path as OK, so the number is stored before the dialog closes.
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
    try {
        // Rows read before a failure stay in journals_ and are still offered.
        qz::db::Table t;
        t.Open(YearFolder(), files::Journals);
        for (t.First(); !t.Eof(); t.Next())
            journals_.emplace_back(static_cast<int>(t.FieldByName("Numer").AsInt()), t.FieldByName("Nazwadz").AsString());
    } catch (const std::exception&) {
        // No journal table: the list stays empty and the choice keeps the last number.
    }
    // The list is filled in the order of journals_ and is not sorted, because OKBtnClick uses the
    // row number as an index into journals_.
    for (const auto& [number, name] : journals_)
        List->addItem(QString::number(number) + "  " + QString::fromStdString(name));
    // The first journal is preselected, so OK without a click takes it. With no journals the
    // current row stays -1.
    if (!journals_.empty()) List->setCurrentRow(0);
}

void TOWybdzM::OKBtnClick() {
    const int row = List->currentRow();
    // Row -1 (an empty list) leaves the number and name in the context as they were; the dialog is
    // still accepted.
    if (row >= 0 && row < static_cast<int>(journals_.size())) {
        Mag().SelectedJournalNumber = journals_[row].first;
        Mag().SelectedJournalName = journals_[row].second;
    }
    accept();
}

// --- Zbhist.db -----------------------------------------------------------------------

std::vector<MonthHistoryRow> ReadMonthHistory(const std::string& yearFolder) {
    std::vector<MonthHistoryRow> rows;
    try {
        // A year without the history table is no error: the summary then prints its headings and a
        // sum row of zeros.
        if (!qz::db::Table::Exists(yearFolder, files::MonthHistory)) return rows;
        qz::db::Table t;
        t.Open(yearFolder, files::MonthHistory);
        t.SetIndexFieldNames("Mies");
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back({static_cast<int>(t.FieldByName("Mies").AsInt()),
                            static_cast<int>(t.FieldByName("Iloscdok").AsInt()),
                            t.FieldByName("Przychod").AsDouble(), t.FieldByName("Rozchod").AsDouble()});
    } catch (const std::exception&) {
        // A read that fails halfway gives no rows at all, since the months read so far would add
        // up to a sum that looks like the whole year's.
        rows.clear();
    }
    return rows;
}

// Stores a month's figures in its existing history row. False comes back only after an exception,
// with the warning already shown, and the caller then gives up the printout.
bool UpdateMonthHistory(const std::string& yearFolder, int month, int documents, double received, double issued) {
    try {
        qz::db::Table t;
        t.Open(yearFolder, files::MonthHistory);
        // Only a month that has a row is updated. One without a row is not added, and the result
        // is still true, so the journal prints without that month in its summary.
        if (t.FindKey({Value(month)})) {
            t.Edit();
            t.SetField("Iloscdok", Value(documents));
            t.SetField("Przychod", Value(received));
            t.SetField("Rozchod", Value(issued));
            t.Post();
        }
        return true;
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby utworzenia zbioru : " +
                                             files::MonthHistory);
        return false;
    }
}

// --- Report 125 ---------------------------------------------------------------------

qz::report::ReportTemplate MagJournalTemplate125(const std::vector<MonthHistoryRow>& history) {
    // The template is built anew for each printout, because the height of its summary and the rows
    // in it depend on the history passed in.
    qz::report::ReportTemplate t;
    t.name = "frxReport125";
    auto& h = t.PageHeader(32);
    h.Text(0, 0, 25, 6, "WDR : ").Size(10);
    h.Text(25, 0, 165, 6, "[NrWDR]    [OPISWDR]").Bold().Size(10);
    h.Text(0, 7, 130, 5, "[NazwaUPar1]");
    h.Text(0, 12, 130, 5, "[AdresUPar]");
    h.Text(0, 17, 130, 5, "NIP: [NIPUPar]");
    h.Text(130, 17, 60, 5, "[MiastoWDR]").Right();
    h.Text(0, 23, 190, 5, "za okres : [MIESODDO]");
    h.Line(0, 31, 190, 31);
    // A purchase, sale or sum too wide for its column takes room from the text.
    using enum qz::report::ColumnKind;
    t.Columns(0, {{12}, {30}, {20}, {55, Text}, {23, Amount}, {23, Amount}, {27}});
    t.ColumnHeader(6).Row(0, 0, 6,
                          {{12, "LP"}, {30, "Dowód"}, {20, "Data"}, {55, "Tekst"}, {23, "Zakup"}, {23, "Sprzedaż"},
                           {27, "Faktura"}},
                          qz::report::kFrameAll, true);
    // The cells stand at the running sums of the column widths: 12, 42, 62, 117, 140 and 163,
    // ending at 190. A changed width has to be changed in Columns, in the column header and here,
    // with every later position moved along.
    auto& m = t.Master(kHeadersSource, 5);
    m.Text(0, 0, 12, 5, "[Line]").Right().Frame();
    m.Text(12, 0, 30, 5, Field("DOWOD")).Frame();
    m.Text(42, 0, 20, 5, Field("DATAD")).Frame();
    m.Text(62, 0, 55, 5, Field("TEKST")).Frame();
    m.Text(117, 0, 23, 5, Field("SUMAP")).Number(kAmount).Right().Frame();
    m.Text(140, 0, 23, 5, Field("SUMAR")).Number(kAmount).Right().Frame();
    m.Text(163, 0, 27, 5, Field("DFAKTZ")).Frame();

    // The sums of the documents and the yearly summary of Zbhist.db.
    const double rowH = 5;
    // Room for one row per month and the sum row: with 12 months 30 + 5 * 13 = 95, while the last
    // row ends at 27 + 65 = 92.
    auto& s = t.ReportSummary(30 + rowH * (history.size() + 1));
    s.Text(0, 1, 117, 6, "Suma dowodów").Bold();
    // The two document sums stand under the purchase and sale columns, so they share the positions
    // 117 and 140 with the cells above.
    s.Text(117, 1, 23, 6, std::string("[SUM(") + kHeadersSource + ".\"SUMAP\")]").Number(kAmount).Right().Bold().Frame();
    s.Text(140, 1, 23, 6, std::string("[SUM(") + kHeadersSource + ".\"SUMAR\")]").Number(kAmount).Right().Bold().Frame();
    s.Text(0, 10, 190, 6, "PODSUMOWANIE ROCZNE dla varororu : [NazSkrUPar]").Bold();
    s.Row(0, 17, 10,
          {{15, "M-c"}, {25, "Ilość\nDowodów"}, {35, "PRZYCHÓD\nZAKUPY"}, {35, "ROZCHÓD\nSPRZEDAŻ"},
           {40, "ZAKUP-SPRZEDAŻ"}},
          qz::report::kFrameAll, true);
    // The first month starts right under the heading row, which begins at 17 and is 10 high.
    double y = 27;
    int docs = 0;
    double in = 0, out = 0;
    // The months' amounts and their sums print as the printout's other amounts do,
    // every digit of a sum of many months included, at the right of their columns.
    auto money = [&t](double v) { return qz::report::FormatNumber(v, 2, true, t.numbers); };
    // Adds one line of the yearly table at y and moves y down. The months and the sum row share
    // it, so their columns cannot drift apart.
    auto row = [&](const std::string& month, int documents, double received, double issued, bool bold) {
        s.Row(0, y, rowH,
              {{15, month}, {25, std::to_string(documents)}, {35, money(received)}, {35, money(issued)},
               {40, money(received - issued)}},
              qz::report::kFrameAll, bold);
        // The row just added put its five cells at the end of the texts, so the last three are the
        // amounts. This must follow the Row call directly, before any other text is added.
        for (std::size_t i = s.texts.size() - 3; i < s.texts.size(); ++i) s.texts[i].Right();
        y += rowH;
    };
    for (const MonthHistoryRow& r : history) {
        row(TwoDigits(r.month), r.documents, r.received, r.issued, false);
        docs += r.documents;
        in += r.received;
        out += r.issued;
    }
    // The sum row takes the unrounded running totals; its last column is the year's receipts less
    // its issues.
    row("Suma", docs, in, out, true);
    auto& f = t.PageFooter(6);
    f.Line(0, 0, 190, 0);
    f.Text(0, 1, 140, 5, "Druk : [DataWydr]  [SystemPar]").Size(7);
    f.Text(140, 1, 50, 5, "Strona [Page] z [TotalPages]").Right().Size(7);
    return t;
}

// Gives the report the value of a bracketed name in the template. False means the name is not
// known here, and this function has then assigned nothing to the value.
bool MagJournalReportValue(std::string_view name, Value& value) {
    const WarehouseContext& c = Mag();
    // The names common to the warehouse reports are tried first, so a name answered there never
    // reaches the branches below.
    if (MagCommonReportValue(name, value)) return true;
    using qz::os::EqualNoCase;
    // Code 127 is the chosen journal, printed as 125c. Any other code gets the headings of the
    // month journal.
    const bool chosen = c.ReportCode == 127;
    if (EqualNoCase(name, "NazSkrUPar")) {
        value = Value(c.CompanyShortName);
    } else if (EqualNoCase(name, "NrWDR")) {
        value = Value(std::string(chosen ? "125c" : "125"));
    } else if (EqualNoCase(name, "OPISWDR")) {
        value = Value(chosen ? "WYBRANY DZIENNIK nr " + std::to_string(c.SelectedJournalNumber) + " " +
                                   c.SelectedJournalName
                             : std::string("DZIENNIK  DOWODÓW  sort wg DATY"));
    } else if (EqualNoCase(name, "MIESODDO")) {
        // The chosen journal prints the dates held in the context, which is why RunChosenJournal
        // writes a corrected date back before the preview.
        value = Value(chosen ? "od: " + c.DateFrom + "  do: " + c.DateTo
                             : c.CurrentYearText + "r. " + c.CurrentMonthName);
    } else {
        return false;
    }
    return true;
}

// --- The dispatcher --------------------------------------------------------------------

namespace {

void ShowJournal(ClientDataSet& headers, QWidget* parent) {
    qz::report::ClientDataSource source(headers);
    // The history is read here, after RunMonthJournal has updated it, so the summary already holds
    // the month being printed.
    qz::report::Report r(MagJournalTemplate125(ReadMonthHistory(YearFolder())));
    r.SetDataSource(kHeadersSource, &source);
    r.SetValueHandler([](const std::string& name, Value& v) { MagJournalReportValue(name, v); });
    r.ShowPreview(parent);
}

void RunMonthJournal(ClientDataSet& h, QWidget* parent) {
    const WarehouseContext& c = Mag();
    // A record handler would narrow the month further, and the totals written to the history would
    // then miss documents.
    h.OnFilterRecord = nullptr;
    h.SetIndexFieldNames("DATAD;DOWOD");
    h.SetFilter(qz::core::MonthFilterText(c.CurrentYearText, c.CurrentMonthText));
    h.SetFiltered(true);
    // The month's figures over every document shown, booked or not.
    int count = 0;
    double received = 0, issued = 0;
    for (h.First(); !h.Eof(); h.Next()) {
        ++count;
        received += h.FieldByName("SUMAP").AsFloat();
        issued += h.FieldByName("SUMAR").AsFloat();
    }
    // The totals, rounded to two decimals, are stored before the check for an empty month, so a
    // month with no documents puts zeros in its history row even though nothing is printed.
    if (!UpdateMonthHistory(YearFolder(), c.CurrentMonth, count, qz::core::RoundAmount(-2, received),
                            qz::core::RoundAmount(-2, issued)))
        return;
    // The named index is optional: without it the order by date and document number set above
    // stays.
    if (h.HasIndex("DataDowodIdx")) h.SetIndexName("DataDowodIdx");
    if (h.IsEmpty()) {
        qz::core::ShowInformation("Uwaga !", qz::core::NoDataToPrint);
        return;
    }
    ShowJournal(h, parent);
}

void RunChosenJournal(ClientDataSet& h, QWidget* parent) {
    WarehouseContext& c = Mag();
    h.OnFilterRecord = nullptr;
    h.SetFilter(qz::core::MonthFilterText(c.CurrentYearText, c.CurrentMonthText));
    h.SetFiltered(true);
    if (h.HasIndex("DataDowodIdx")) h.SetIndexName("DataDowodIdx");
    {
        TOWybdzM choice(parent);
        // The dialog's result is not used: after Cancel the journal number chosen earlier stays
        // and the period is asked next. Giving up the period question ends the run.
        qz::ui::Dialogs().RunModal(choice);
    }
    if (!AskMagPeriod("WYBRANY DZIENNIK za okres Od ... Do")) return;
    const qz::core::JournalPeriod p = qz::core::JournalPeriodRule(c.CurrentYearText, c.CurrentMonth, c.DateFrom, c.DateTo);
    c.LastDayOfMonth = qz::shared::LastDayOfMonthText(c.CurrentMonth, c.CurrentYear);
    if (p.startCorrected) {
        // Written back so that the period in the heading matches the one the documents are
        // filtered by.
        c.DateFrom = p.start;
        qz::core::ShowWarning("Uwaga !", qz::core::YearOnlyWarning);
    }
    if (p.endCorrected) {
        c.DateTo = p.end;
        qz::core::ShowWarning("Uwaga !", qz::core::YearOnlyWarning);
    }
    // These two fields carry the period to the filter below, corrected or not, and replace the
    // dates the context held before.
    c.DocumentDate = p.start;
    c.DocumentVatDate = p.end;
    // Booked documents of the chosen journal in the period; the numbers compare as numbers.
    const int datad = h.FieldByName("DATAD").Index(), transr = h.FieldByName("TRANSR").Index(),
              ksiegn = h.FieldByName("KSIEGN").Index();
    // Copies are taken for the filter, so later changes to the context cannot shift the period or
    // the journal while the records are being read.
    const std::string from = c.DocumentDate, to = c.DocumentVatDate;
    const int journal = c.SelectedJournalNumber;
    // The month filter has to go, or a period from January to March would still show the current
    // month alone.
    h.SetFilter("");
    h.OnFilterRecord = [=](ClientDataSet& ds) {
        // Both ends belong to the period. The dates are compared as text, which orders them
        // rightly only while both sides have the same fixed-width form with the year first.
        const std::string d = ds.Fields(datad).AsString();
        return d >= from && d <= to && ds.Fields(transr).AsInteger() == journal && ds.Fields(ksiegn).AsInteger() == 1;
    };
    h.SetFiltered(true);
    h.RefreshView();
    if (h.IsEmpty()) {
        qz::core::ShowInformation("Uwaga !", qz::core::NoDataToPrint);
        return;
    }
    c.DialogText = "za okres Od ... Do";
    ShowJournal(h, parent);
}

}  // namespace

// Runs the report named by ReportCode, which the caller sets beforehand. An unknown code prints
// nothing but still resets the view.
void RunWarehouseReport(QWidget* parent) {
    WarehouseContext& c = Mag();
    c.CurrentMonthName = MonthName(c.CurrentMonth);
    ClientDataSet& h = AppDataModule().cdsKPRnagT;
    if (!h.Active()) {
        // The year closing sets this flag before calling. With no documents open no report runs,
        // and a flag left on would still be set for the next ordinary report 150.
        c.YearClosingMode = false;
        return;
    }
    h.DisableControls();
    try {
        switch (c.ReportCode) {
            case 125: RunMonthJournal(h, parent); break;
            case 127: RunChosenJournal(h, parent); break;
            case 140: RunStockReport140(parent); break;
            case 150:
                ClearDocumentSearch();
                RunAnalytics150(parent);
                break;
            default: break;
        }
    } catch (...) {
        // A failed report gets the same clean-up as a finished one, so the window does not stay on
        // the report's filter; the exception then goes on to the caller.
        h.OnFilterRecord = nullptr;
        ClearDocumentSearch();
        ShowCurrentMonthDocuments();
        throw;
    }
    // The handler is removed before the month is shown again, since it would otherwise go on
    // hiding documents outside the chosen journal and period.
    h.OnFilterRecord = nullptr;
    ClearDocumentSearch();
    ShowCurrentMonthDocuments();
}

// Builds the menu, which the window owns, and connects the year closing and print commands to it.
// The result is the same menu that the print action shows.
QMenu* ProvidePrintMenu(TfrmMain& w) {
    auto* menu = new QMenu(&w);
    menu->setObjectName("MenuWydruki");
    auto item = [&](const char* name, const char* caption, int code) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        // The code is captured by value because the action runs long after this helper has
        // returned. The window is the connection's context, so the connection ends with it.
        QObject::connect(a, &QAction::triggered, &w, [&w, code] {
            qz::ui::GuardedRun([&w, code] {
                Mag().ReportCode = code;
                RunWarehouseReport(&w);
            });
        });
        return a;
    };
    item("Wdr125a", "&D   125      DZIENNIK - wybrany miesiąc", 125);
    item("Wdr125c", "&W  125c    WYBRANY DZIENNIK", 127);
    item("WDR140", "&T   140       STANY TOWARÓW", 140);
    item("Wdr150", "&A   150       ANALITYKA - odświeżanie stanów", 150);
    AddMaterialSettlementItem(*menu, w);
    // The year closing: the analytics of December writes the closing balance.
    w.ProvideCommand("dxBarLargeButtonOpcjeZamknijRok", [&w] {
        // The closing runs the same report 150 as the menu item; only this flag tells the two
        // apart, so it must be set before the call.
        Mag().YearClosingMode = true;
        Mag().ReportCode = 150;
        RunWarehouseReport(&w);
    });
    w.SetCommandCaption("dxBarLargeButtonOpcjeZamknijRok", "Za&mknij rok-utwórz bilans zamknięcia roku za m-c grudzień");
    SetGoodsAnalytics([&w] { OpenGoodsAnalytics(&w); });
    // The tool bar's button of "&Drukuj" opens the drop-down at once; Alt+D (the
    // command run from the keyboard) opens it under that button.
    QAction* print = w.ProvideCommand("RibBtnSubItemWydruki", [&w, menu] {
        // The window's centre is the fallback when no tool bar shows the button, for instance
        // while the bars are hidden.
        QPoint at = w.mapToGlobal(w.rect().center());
        for (QToolBar* bar : w.findChildren<QToolBar*>())
            if (QWidget* b = bar->widgetForAction(w.Command("RibBtnSubItemWydruki")); b && b->isVisible())
                at = b->mapToGlobal(QPoint(0, b->height()));
        menu->popup(at);
    });
    if (print) {
        // The button shows the action's own menu: giving the button the menu as
        // well would take the action off it and leave a one-item menu "Drukuj".
        print->setMenu(menu);
        print->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
        // This reaches only the tool bars that exist now and already hold the action; a button
        // made later keeps its default popup mode.
        for (QToolBar* bar : w.findChildren<QToolBar*>())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(print)))
                b->setPopupMode(QToolButton::InstantPopup);
    }
    return menu;
}

}  // namespace qz::warehouse
