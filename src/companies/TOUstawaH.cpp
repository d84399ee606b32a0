/*
 * Edits a fiscal year's fixed data: tax rates and scale, journals, phrases, account types and
 * account masks. OpenSettings opens the tables and adds a missing row for the year, the Build
 * methods lay the pages over them, and each change is posted to its table at once, so there is no
 * discarding on exit. A typed rate goes through FieldLeft, which stores or refuses it and then
 * redraws the values from the tables. The pages share the tables' current rows, so code that moves
 * a cursor changes what is shown and written. FormClose closes the tables and passes some values
 * on to the working context.
 */
#include "companies/TOUstawaH.h"
#include "platform/ui/FieldEntry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "companies/YearParams.h"
#include "companies/YearPrepTables.h"
#include "core/DataModule.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"
#include "shared/JournalPages.h"
#include "shared/SettingsLimits.h"
#include "shared/TypedAmount.h"

namespace qz::companies {

using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;
namespace cf = qz::core::files;

namespace {

// The labels hold Polish letters as UTF-8 bytes.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Tells which table a field belongs to: these are in the tax scale, the form's other number fields
// in the year's parameters. FieldLeft picks its table by this test, so a new scale field has to be
// added here.
bool IsScaleField(const std::string& f) {
    for (const char* s : {"PROG1", "PROG2", "PROC1", "PROC2", "PROC3", "ULGAPOD12X"})
        if (f == s) return true;
    return false;
}


// The scale fields that hold money; the PROC fields are percentages and are shown as rates.
bool IsScaleAmount(const std::string& f) { return f == "PROG1" || f == "PROG2" || f == "ULGAPOD12X"; }

// A value as the form shows it: the scale's bounds and reduction, amounts in zł,
// as every amount on screen ("85 528,00"); a rate with a decimal comma and no
// trailing zeros ("18", "17,5").
QString NumberText(const std::string& field, const Value& v) {
    // A null shows as an empty field. FieldLeft compares against this text, so leaving such a
    // field empty counts as no change and is not refused as a missing number.
    if (v.IsNull()) return {};
    if (IsScaleAmount(field)) return QString::fromStdString(qz::os::FormatAmount(v.AsDouble()));
    // Twelve significant digits hide binary rounding: a value held as 0.30000000000000004 shows as
    // "0,3".
    QString s = QString::number(v.AsDouble(), 'g', 12);
    return s.replace('.', ',');
}

// For tables the form can do without. The pages built on them ask Active() before they read.
void OpenOptional(Table& t, const std::string& folder, const char* file) {
    try {
        t.Open(folder, file);
    } catch (const std::exception&) {
        t.Close();  // the page stays empty
    }
}

}  // namespace

// --- Rules ---------------------------------------------------------------------------------

void OpenSettings(SettingsTables& t, const qz::core::WorkingContext& c) {
    // The journals, phrases, tax scale and year parameters are required: an exception from opening
    // one of them goes on to the caller. Only the last three tables may be missing.
    const std::string year = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    const std::string system = c.RqRootFolder + c.SystemFolderName;
    const std::string param = c.RqRootFolder + "-PARAM-";
    t.journals.Open(year, cf::Journals);
    t.words.Open(year, cf::Phrases);

    // Runs before the scale is opened here. Its notices are shown one by one and do not stop the
    // opening.
    for (const std::string& notice : EnsureTaxScaleKinds(param))
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", notice);
    t.scale.Open(param, files::TaxScale);
    // After this block the scale stands on the current year's row, found or just added. The rest
    // of the form reads and writes that row without searching again.
    if (!t.scale.FindKey({Value(c.CurrentYearText)})) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", "Brak danych w zbiorze : Skalapod.db");
        const TaxScaleRow row = TaxScaleFor(c.CurrentYear);
        t.scale.Append();
        t.scale.SetField("ROK", Value(c.CurrentYearText));
        t.scale.SetField("PROC1", Value(row.proc1));
        t.scale.SetField("PROC2", Value(row.proc2));
        t.scale.SetField("PROC3", Value(row.proc3));
        // The bounds and the reduction are optional in the year's defaults; one that is not given
        // is not set in the new row.
        if (row.prog1) t.scale.SetField("PROG1", Value(*row.prog1));
        if (row.prog2) t.scale.SetField("PROG2", Value(*row.prog2));
        if (row.reducingAmount) t.scale.SetField("ULGAPOD12X", Value(*row.reducingAmount));
        t.scale.Post();
    }

    t.params.Open(year, cf::YearParams);
    if (t.params.FindKey({Value(c.CurrentYearText)})) {
        t.params.Edit();
        qz::shared::RepairZeroRatesOfRow(t.params, c.CurrentYear);
        // A zero rate is replaced on every opening, so a 0 stored here does not outlast the next
        // time the form is opened.
        if (t.params.FieldByName("STCIT").AsDouble() == 0) t.params.SetField("STCIT", Value(19.0));
        t.params.Post();
    } else {
        qz::ui::Messages().Show(MessageKind::InformationOk, "Uwaga !", "Brak danych w zb. Paramqz.db");
        t.params.Append();
        // A missing row is built from the year's defaults and posted, so the parameters have a
        // current row as well by the time the pages are built.
        for (const auto& [f, v] : DefaultYearParams(c.CurrentYear, c.CurrentYearText)) t.params.SetField(f, v);
        t.params.Post();
    }

    OpenOptional(t.types, system, cf::AccountTypes);
    OpenOptional(t.masks, system, cf::Masks);
    OpenOptional(t.maskGroups, year, cf::MaskGroups);
}

void CloseSettings(SettingsTables& t, qz::core::WorkingContext& c) {
    t.maskGroups.Close();
    t.masks.Close();
    t.types.Close();
    if (t.params.Active()) {
        // An edit that was begun but not posted is dropped; entries in the form's own fields have
        // been posted by then.
        if (t.params.GetState() != Table::State::Browse) t.params.Cancel();
        if (!t.params.IsEmpty()) {
            t.params.Edit();
            // The row is written once more with the current year as its key before its values are
            // handed on.
            t.params.SetField("ROK", Value(c.CurrentYearText));
            t.params.Post();
            // Read before the table closes. Both context rates come from the one field STCIT: with
            // 19 stored, CitRate and LinearTaxRate both become 19.
            c.CitRate = t.params.FieldByName("STCIT").AsDouble();
            c.LinearTaxRate = c.CitRate;
            c.MonthlyRegisterNumbering = t.params.FieldByName("NrRejMc").AsString();
        }
        t.params.Close();
    }
    t.scale.Close();
    t.words.Close();
    t.journals.Close();
}

bool SetNumberField(Table& t, const std::string& field, const std::string& text) {
    // Returns true only when the value was stored. FieldLeft takes false as a refusal and keeps
    // the typed text in the field.
    const qz::shared::TypedAmount typed = qz::shared::ReadTypedAmount(text);
    const double v = typed.value;
    std::string refusal;
    // Empty text is refused like a word would be, so clearing a field stores neither null nor
    // zero.
    if (typed.fault == qz::shared::TypedAmountFault::NotAmount || typed.fault == qz::shared::TypedAmountFault::Empty) {
        refusal = "Wpisana wartość \"" + text + "\" nie jest liczbą.";
    } else {
        // The limits every road into the settings keeps.
        refusal = qz::shared::SettingsValueRefusal(field, v);
    }
    if (!refusal.empty()) {
        qz::ui::Messages().Show(MessageKind::WarningOk, "Uwaga !", refusal + "\rPole zachowuje poprzednią wartość.");
        return false;
    }
    if (t.IsEmpty()) return false;
    t.Edit();
    t.SetField(field, Value(v));
    t.Post();
    return true;
}

void CitRateLeft(Table& params) {
    // A rate of 99 is kept, while 99.5 is replaced by 19.
    if (params.IsEmpty() || params.FieldByName("STCIT").AsDouble() <= 99) return;
    params.Edit();
    params.SetField("STCIT", Value(19.0));
    params.Post();
}

void FirstThresholdLeft(Table& scale, int year) {
    // For 2008 to 2019 the bounds are fixed: with 2015 as the current year, 90 000 typed as the
    // first bound is stored by SetNumberField and then replaced here by 85 528, and the second
    // bound becomes 999 999. The yearly reduction is filled in only when it is zero, so an amount
    // entered by hand stays. In other years the typed bound is kept.
    if (year < 2008 || year > 2019 || scale.IsEmpty()) return;
    scale.Edit();
    scale.SetField("PROG1", Value(85528.0));
    scale.SetField("PROG2", Value(999999.0));
    if (scale.FieldByName("ULGAPOD12X").AsDouble() == 0) scale.SetField("ULGAPOD12X", Value(556.02));
    scale.Post();
}

ScaleRowLayout ScaleRowFor(int year) {
    // The first match wins, and the last line serves the years before 2007 as well as those after
    // 2019. Only 2009 to 2019 hide the third row.
    if (year == 2007) return {"[ % ]  nadwyżki ponad  43 405,00 zł   +   7 674,41 zł", true};
    if (year == 2008) return {"[ % ]  nadwyżki ponad  44 490,00 zł   +   7 866,25 zł", true};
    if (year >= 2009 && year <= 2019) return {"[ % ] nadwyżki ponad  85 528,00 zł   + 15 394,04 zł", false};
    return {"% nadwyżki ponad  85 528,00 zł + 15 394,04 zł", true};
}

std::string JournalUsedBy(qz::data::ClientDataSet& reg, int journal) {
    if (!reg.Active()) return {};
    // The search runs on a clone, because changing the index and seeking on the register itself
    // would move the position and order its other users see. The result is the DOWOD of a row
    // found for the journal, or an empty string when there is none or the register is not open.
    auto clone = reg.CloneCursor();
    clone->SetIndexFieldNames("TRANSR");
    if (!clone->FindKey({Value(journal)})) return {};
    return clone->FieldByName("DOWOD").AsString();
}

bool MaskChangeAllowed(const Table& maskGroups) {
    // The group whose Grkont is 2 keeps its mask; the others may change theirs. A closed or empty
    // table allows no change.
    return maskGroups.Active() && !maskGroups.IsEmpty() && maskGroups.FieldByName("Grkont").AsInt() != 2;
}

void SetClassMask(Table& maskGroups, int maskNumber) {
    // Tested again here, so the rule holds for a caller that did not look at the lookup's enabled
    // state.
    if (!MaskChangeAllowed(maskGroups)) return;
    maskGroups.Edit();
    maskGroups.SetField("NrMaski", Value(maskNumber));
    // The number and the mask text are stored together and have to stay in step; the grid shows
    // both.
    maskGroups.SetField("MaskaSchem", Value(qz::core::AccountMaskText(maskNumber)));
    maskGroups.Post();
}

// --- Form ---------------------------------------------------------------------------------

TOUstawaH::TOUstawaH(qz::data::ClientDataSet* reg, QWidget* parent) : QDialog(parent), reg_(reg) {
    setObjectName("OUstawaH");
    // Its close stores the settings: the focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
    // Opens the tables, so an exception from a required table leaves the constructor and no form
    // comes into being.
    FormCreate();
}

// Covers a form destroyed without having been closed; after a normal close FormClose returns at
// once.
TOUstawaH::~TOUstawaH() { FormClose(); }

void TOUstawaH::FormCreate() {
    auto& c = qz::core::Ctx();
    // Has to come first: the pages below are filled from these tables while they are being built.
    OpenSettings(t_, c);
    setWindowTitle(QString::fromStdString(c.ProgramTitle + "    Dane stałe w: " + c.CurrentYearText +
                                          " r.     dla firmy : " + c.CurrentCompanySymbol + " - " +
                                          c.CompanyShortName));
    auto* v = new QVBoxLayout(this);
    GrupaZakladek = new QTabWidget(this);
    GrupaZakladek->setObjectName("GrupaZakladek");
    v->addWidget(GrupaZakladek, 1);
    auto help = [] { qz::core::OpenHelpTopic("Ustawienia.html"); };
    qz::data::ClientDataSet* reg = reg_;
    qz::shared::JournalProfile journals;
    // Without a register no journal is reported as used.
    journals.usedBy = [reg](int n) { return reg ? JournalUsedBy(*reg, n) : std::string(); };
    journals.openHelp = help;
    // The order of the addTab calls fixes the page numbers that GrupaZakladekTabChanged switches
    // on.
    GrupaZakladek->addTab(BuildFirstTab(), Q("&1 Stałe podatkowe -Inne"));
    journalPage = new qz::shared::JournalPage(t_.journals, journals, GrupaZakladek);
    GrupaZakladek->addTab(journalPage, Q("&2  Dzienniki    "));
    wordPage = new qz::shared::WordPage(t_.words, help, GrupaZakladek);
    GrupaZakladek->addTab(wordPage, Q("&3 Podpowiedzi  "));
    GrupaZakladek->addTab(BuildTypesTab(), Q("&4 Typy kont"));
    GrupaZakladek->addTab(BuildMasksTab(), Q("&5 Grupy kont - maski"));
    // Connected after the pages are in place, because QTabWidget already reports a change of page
    // when its first tab is added.
    connect(GrupaZakladek, &QTabWidget::currentChanged, this, &TOUstawaH::GrupaZakladekTabChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    HelpBtn = new QPushButton(Q("&Pomoc  "), this);
    HelpBtn->setObjectName("HelpBtn");
    // Keeps Enter in a field from pressing a button.
    HelpBtn->setAutoDefault(false);
    ZakonczBtn = new QPushButton(Q("&Zakończ "), this);
    ZakonczBtn->setObjectName("ZakonczBtn");
    ZakonczBtn->setAutoDefault(false);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(ZakonczBtn);
    v->addLayout(buttons);
    connect(HelpBtn, &QPushButton::clicked, this, &TOUstawaH::HelpBtnClick);
    connect(ZakonczBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Needs the fields made by BuildFirstTab, so it follows the building of the pages.
    ShowValues();
    resize(820, 560);
}

QWidget* TOUstawaH::BuildFirstTab() {
    auto* page = new QWidget(GrupaZakladek);
    auto* v = new QVBoxLayout(page);
    // A rate or an amount keeps every character as typed, so that the field takes
    // back what it shows ("1 234,50") and a point typed for the decimal comma
    // ("8.5", the keypad's point): its exit reads the text as every typed amount
    // is read and refuses, with its word, a text that is no number ("12a").
    auto edit = [&](const char* field, QWidget* parent, bool readOnly = false) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString("cxE") + field);
        e->setReadOnly(readOnly);
        e->setMaximumWidth(110);
        // Only fields that can be edited react to being left and to the Up key; read-only ones are
        // just filled by ShowValues. The name is copied into a string that the handler owns.
        if (!readOnly) {
            const std::string f = field;
            connect(e, &QLineEdit::editingFinished, this, [this, f] { FieldLeft(f); });
            e->installEventFilter(this);
        }
        return e;
    };

    auto* vat = new QGroupBox(Q("Stawki VAT [ % ]"), page);
    auto* vg = new QGridLayout(vat);
    const std::pair<const char*, const char*> rates[] = {
        {"Stawka podstawowa", "STVAT22"}, {"Stawka obniżona", "STVAT07"}, {"Stawka dodatkowa 1", "STVAT05"},
        {"Stawka dodatkowa 2", "STVAT03"}, {"Stawka zerowa", "STVAT00"},  {"Zwolnione", "STVATZW"}};
    int r = 0;
    for (const auto& [label, field] : rates) {
        vg->addWidget(new QLabel(Q(label), vat), r, 0);
        const std::string f = field;
        // The zero rate and the exempt entry are shown but cannot be typed over.
        edits[f] = edit(field, vat, f == "STVAT00" || f == "STVATZW");
        vg->addWidget(edits[f], r++, 1);
    }
    v->addWidget(vat);

    auto* cit = new QGroupBox(Q("CIT / PIT-5L"), page);
    auto* cg = new QHBoxLayout(cit);
    auto* citLabel = new QLabel(Q("Stawka podatkowa &CIT-8 (%) / PIT-5L"), cit);
    cg->addWidget(citLabel);
    edits["STCIT"] = edit("STCIT", cit);
    citLabel->setBuddy(edits["STCIT"]);
    edits["STCIT"]->setMaxLength(6);
    cg->addWidget(edits["STCIT"]);
    cg->addWidget(new QLabel(Q("  wg ustawień w zakładce Firma -  Rodzaj deklaracji rozliczeniowej"), cit));
    v->addWidget(cit);

    auto* pit = new QGroupBox(Q("PIT"), page);
    auto* pg = new QGridLayout(pit);
    pg->addWidget(new QLabel(Q("ponad"), pit), 0, 0);
    pg->addWidget(new QLabel(Q("do"), pit), 0, 2);
    pg->addWidget(new QLabel(Q("% podatku"), pit), 0, 3);
    pg->addWidget(new QLabel(Q("0,00"), pit), 1, 1);
    edits["PROG1"] = edit("PROG1", pit);
    pg->addWidget(edits["PROG1"], 1, 2);
    edits["PROC1"] = edit("PROC1", pit);
    pg->addWidget(edits["PROC1"], 1, 3);
    pg->addWidget(new QLabel(Q("[ % ] podstawy obliczenia minus ulga podatkowa"), pit), 1, 4);
    auto* prog1Copy = edit("PROG1", pit, true);
    // edit() has given the copy the same object name as the editable bound, so it gets one of its
    // own.
    prog1Copy->setObjectName("cxEProg1Row2");
    pg->addWidget(prog1Copy, 2, 1);
    auto* prog2Copy = edit("PROG2", pit, true);
    prog2Copy->setObjectName("cxEProg2Row2");
    pg->addWidget(prog2Copy, 2, 2);
    edits["PROC2"] = edit("PROC2", pit);
    pg->addWidget(edits["PROC2"], 2, 3);
    secondRowText = new QLabel(pit);
    pg->addWidget(secondRowText, 2, 4);
    // The third row is a widget by itself, so FormShow can hide it in one step and RateFieldKey
    // can ask whether it is shown.
    thirdRow = new QWidget(pit);
    auto* third = new QHBoxLayout(thirdRow);
    third->setContentsMargins(0, 0, 0, 0);
    edits["PROG2"] = edit("PROG2", thirdRow);
    third->addWidget(edits["PROG2"]);
    third->addWidget(new QLabel(Q("9.999.999,99"), thirdRow));
    edits["PROC3"] = edit("PROC3", thirdRow);
    third->addWidget(edits["PROC3"]);
    pg->addWidget(thirdRow, 3, 1, 1, 4);
    pg->addWidget(new QLabel(Q("                    Ulga podatkowa"), pit), 4, 0, 1, 2);
    edits["ULGAPOD12X"] = edit("ULGAPOD12X", pit);
    pg->addWidget(edits["ULGAPOD12X"], 4, 2);
    pg->addWidget(new QLabel(Q("[ zł / rok ]  Roczna kwota ulgi podatkowej (np za 2017r=556,02)"), pit), 4, 3, 1, 2);
    v->addWidget(pit);
    // The copies of the bounds in the second row follow the table too.
    edits["PROG1row2"] = prog1Copy;
    edits["PROG2row2"] = prog2Copy;

    auto* numbering = new QGroupBox(Q("Numeracja rejestrów dziennika"), page);
    auto* ng = new QHBoxLayout(numbering);
    nrRejMc0 = new QRadioButton(Q("0 - Numeracja rejestrów domyślna - narastająco"), numbering);
    nrRejMc1 = new QRadioButton(Q("1 - Każdy rejestr za miesiąc od numeru 1   ( ZALECANE )"), numbering);
    ng->addWidget(nrRejMc0);
    ng->addWidget(nrRejMc1);
    v->addWidget(numbering);
    // A click is stored at once; there is no later point at which the choice is collected.
    auto choose = [this](const char* value) {
        if (t_.params.IsEmpty()) return;
        t_.params.Edit();
        t_.params.SetField("NrRejMc", Value(value));
        t_.params.Post();
    };
    // clicked comes only from the user. The setChecked calls in ShowValues do not raise it, so
    // showing the stored value does not write it back.
    connect(nrRejMc0, &QRadioButton::clicked, this, [choose] { choose("0"); });
    connect(nrRejMc1, &QRadioButton::clicked, this, [choose] { choose("1"); });
    v->addStretch();
    return page;
}

QWidget* TOUstawaH::BuildTypesTab() {
    auto* page = new QGroupBox(Q("Typy kont"), GrupaZakladek);
    auto* v = new QVBoxLayout(page);
    gvTypyKont = new QTableWidget(0, 2, page);
    gvTypyKont->setObjectName("gvTypyKont");
    gvTypyKont->setHorizontalHeaderLabels({Q("G"), Q("Nazwa")});
    gvTypyKont->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gvTypyKont->verticalHeader()->hide();
    gvTypyKont->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(gvTypyKont);
    // With the account types not open the grid stays empty.
    if (t_.types.Active()) {
        t_.types.ForEachRow([this](const std::vector<Value>& row) {
            const int r = gvTypyKont->rowCount();
            gvTypyKont->insertRow(r);
            for (int c = 0; c < 2 && c < static_cast<int>(row.size()); ++c)
                gvTypyKont->setItem(r, c, new QTableWidgetItem(QString::fromStdString(row[c].AsString())));
        });
    }
    return page;
}

QWidget* TOUstawaH::BuildMasksTab() {
    auto* page = new QGroupBox(
        Q("Grupy kont - MASKI      grupa tj. pierwszy znak symbolu konta - np. grupa 0 to konta 010 / 011 ..."),
        GrupaZakladek);
    auto* v = new QVBoxLayout(page);
    gvMaskiKont = new QTableWidget(0, 3, page);
    gvMaskiKont->setObjectName("gvMaskiKont");
    gvMaskiKont->setHorizontalHeaderLabels({Q("Grupa kont"), Q("Nr Maski"), Q("Maska")});
    gvMaskiKont->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gvMaskiKont->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvMaskiKont->setSelectionMode(QAbstractItemView::SingleSelection);
    gvMaskiKont->verticalHeader()->hide();
    gvMaskiKont->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(gvMaskiKont, 1);
    v->addWidget(new QLabel(
        Q("Znaki w masce konta oznaczają : | 9-znak cyfry  | - | X-znak alfanumeryczny (cyfry lub litery) |"), page));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Q("Zmień maskę konta"), page));
    cxDBLookupComboBox1 = new QComboBox(page);
    cxDBLookupComboBox1->setObjectName("cxDBLookupComboBox1");
    // Each entry carries its mask number as item data, and the code below goes by that number and
    // not by the position in the list. When the mask table is not open, masks 0, 1 and 2 are
    // offered from the built-in texts.
    if (t_.masks.Active()) {
        t_.masks.ForEachRow([this](const std::vector<Value>& r) {
            cxDBLookupComboBox1->addItem(QString::fromStdString(r[0].AsString() + "  " + r[1].AsString()),
                                         QVariant::fromValue<qlonglong>(r[0].AsInt()));
        });
    } else {
        for (int n = 0; n <= 2; ++n)
            cxDBLookupComboBox1->addItem(QString::fromStdString(std::to_string(n) + "  " + qz::core::AccountMaskText(n)),
                                         QVariant::fromValue<qlonglong>(n));
    }
    row->addWidget(cxDBLookupComboBox1);
    maskLabel = new QLabel(page);
    maskLabel->setObjectName("maskLabel");
    row->addWidget(maskLabel, 1);
    v->addLayout(row);
    // Moving in the grid moves the table too: column 0 holds the key, and FindKey puts maskGroups
    // on that row. SetClassMask writes to the current row, so without this step a new mask could
    // go to another group.
    connect(gvMaskiKont, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (r >= 0 && gvMaskiKont->item(r, 0) && t_.maskGroups.Active())
            t_.maskGroups.FindKey({Value(static_cast<std::int64_t>(gvMaskiKont->item(r, 0)->text().toLongLong()))});
        MaskRowChanged();
    });
    gvMaskiKont->installEventFilter(this);
    cxDBLookupComboBox1->installEventFilter(this);
    connect(gvMaskiKont, &QTableWidget::cellDoubleClicked, this, [this] { GoToMaskLookup(); });
    // activated is raised by the user's choice only, so the setCurrentIndex in MaskRowChanged
    // changes no mask.
    connect(cxDBLookupComboBox1, &QComboBox::activated, this, [this](int i) {
        SetClassMask(t_.maskGroups, static_cast<int>(cxDBLookupComboBox1->itemData(i).toLongLong()));
        ShowMasks();
    });
    // Puts the cursor on a row before ShowMasks asks which one to select.
    if (t_.maskGroups.Active()) t_.maskGroups.First();
    ShowMasks();
    return page;
}

void TOUstawaH::ShowMasks() {
    if (!t_.maskGroups.Active()) {
        cxDBLookupComboBox1->setEnabled(false);
        return;
    }
    // Remembers the table's row so that the same one is selected again after the grid has been
    // refilled.
    const std::int64_t current = t_.maskGroups.RowId();
    // Emptying and filling the grid would otherwise raise currentCellChanged and move the table's
    // cursor away from the remembered row.
    QSignalBlocker block(gvMaskiKont);
    gvMaskiKont->setRowCount(0);
    int select = 0, r = 0;
    t_.maskGroups.ForEachRowWithId([&](std::int64_t id, const std::vector<Value>& row) {
        gvMaskiKont->insertRow(r);
        for (int c = 0; c < 3; ++c) gvMaskiKont->setItem(r, c, new QTableWidgetItem(QString::fromStdString(row[c].AsString())));
        if (id == current) select = r;
        ++r;
    });
    if (r > 0) gvMaskiKont->selectRow(select);
    // Called by hand, because the selection above was made with the grid's signals blocked.
    MaskRowChanged();
}

void TOUstawaH::MaskRowChanged() {
    // The lookup is enabled or locked before the early return, so it is also locked when there is
    // no row to show.
    const bool allowed = MaskChangeAllowed(t_.maskGroups);
    cxDBLookupComboBox1->setEnabled(allowed);
    if (!t_.maskGroups.Active() || t_.maskGroups.IsEmpty()) return;
    const qlonglong n = t_.maskGroups.FieldByName("NrMaski").AsInt();
    QSignalBlocker block(cxDBLookupComboBox1);
    const int i = cxDBLookupComboBox1->findData(QVariant::fromValue<qlonglong>(n));
    // A stored number that is not in the list leaves the lookup's selection as it was; the label
    // beside it still gets the text for that number.
    if (i >= 0) cxDBLookupComboBox1->setCurrentIndex(i);
    maskLabel->setText(QString::fromStdString(qz::core::AccountMaskText(n)));
}

void TOUstawaH::ShowValues() {
    // The key names the edit and the field names the column; they differ only for the copies in
    // the second row. When PROG1 is refused, its own field therefore keeps the typed text while
    // the copy shows the stored bound.
    auto show = [this](const char* key, Table& t, const char* field) {
        auto it = edits.find(key);
        // A refused text stays until its field is left again.
        if (it == edits.end() || t.IsEmpty() || key == refusedField_) return;
        it->second->setText(NumberText(field, t.FieldByName(field)));
    };
    for (const char* f : {"STVAT22", "STVAT07", "STVAT05", "STVAT03", "STVAT00", "STVATZW", "STCIT"}) show(f, t_.params, f);
    for (const char* f : {"PROG1", "PROG2", "PROC1", "PROC2", "PROC3", "ULGAPOD12X"}) show(f, t_.scale, f);
    show("PROG1row2", t_.scale, "PROG1");
    show("PROG2row2", t_.scale, "PROG2");
    const std::string nr = t_.params.IsEmpty() ? "0" : t_.params.FieldByName("NrRejMc").AsString();
    // Whatever is stored other than "1" shows as continuous numbering.
    nrRejMc1->setChecked(nr == "1");
    nrRejMc0->setChecked(nr != "1");
}

void TOUstawaH::FieldLeft(const std::string& field) {
    if (closed_) return;  // the tables are closed with the form
    // The field must already be a key of edits; for an unknown name the operator would insert a
    // null pointer.
    QLineEdit* e = edits[field];
    Table& t = IsScaleField(field) ? t_.scale : t_.params;
    const std::string text = e->text().toStdString();
    // The typed text is compared with the text the form would show, so passing through a field
    // does not store it again. With 18 stored, "18" is skipped, while "18,0" is stored and then
    // shown as "18".
    const std::string stored = t.IsEmpty() ? "" : NumberText(field, t.FieldByName(field)).toStdString();
    bool refused = false;
    // Forgets an earlier refusal of this field, so that ShowValues may fill it again once the text
    // is accepted.
    if (refusedField_ == field) refusedField_.clear();
    try {
        refused = text != stored && !SetNumberField(t, field, text);
        // The two follow-up rules also run when the text was not changed; in 2008 to 2019 just
        // leaving PROG1 sets the fixed bounds.
        if (!refused && field == "STCIT") cxESTCITExit();
        if (!refused && field == "PROG1") cxEDo1Exit();
    } catch (const std::exception& ex) {
        qz::ui::ReportUncaughtError(ex);
    }
    if (refused) refusedField_ = field;
    // Redraws the values after the follow-up rules, which may have changed fields other than the
    // one just left.
    ShowValues();
    if (refused) {
        // The table keeps its value; the refused text stays in its field to be corrected.
        e->setFocus();
        // The whole refused text is selected, so the next key typed replaces it.
        e->selectAll();
    }
}

bool TOUstawaH::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == cxDBLookupComboBox1) return MaskLookupKey(key);
    if (watched == gvMaskiKont) {
        // Returning false hands the key back to the grid, so the arrows still move between its
        // rows.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        GoToMaskLookup();
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) return RateFieldKey(edit, key);
    return false;
}

// Up walks back along a fixed chain; the tax reduction goes back to the third
// rate only while that row is shown. Enter and Down are the general keys.
bool TOUstawaH::RateFieldKey(QLineEdit* edit, QKeyEvent* key) {
    // Returning false leaves the key to its usual handling; so does Alt+Up.
    if (key->key() != Qt::Key_Up || key->modifiers() == Qt::AltModifier) return false;
    static const std::map<std::string, std::string> back = {
        {"STVAT22", "STCIT"},  {"STVAT07", "STVAT22"}, {"STVAT05", "STVAT07"}, {"STVAT03", "STVAT05"},
        {"PROG1", "STVAT03"}, {"PROC1", "PROG1"},     {"PROC2", "PROC1"}};
    std::string field;
    // The map goes from name to widget, so the name of the field is found by looking for its
    // widget.
    for (const auto& [name, e] : edits)
        if (e == edit) field = name;
    std::string to;
    // isVisibleTo asks whether the row has been hidden itself, not whether it can be seen on the
    // screen right now.
    if (field == "ULGAPOD12X") to = thirdRow->isVisibleTo(this) ? "PROC3" : "PROC2";
    else if (auto it = back.find(field); it != back.end()) to = it->second;
    // STCIT, PROG2 and PROC3 have no step back in the chain, so Up goes on unhandled there.
    if (to.empty()) return false;
    edits.at(to)->setFocus(Qt::BacktabFocusReason);
    return true;
}

// With its list closed: Enter and Up go back to the grid, Down to the next
// control, Alt+Up or Alt+Down open the list. An open list keeps its keys.
bool TOUstawaH::MaskLookupKey(QKeyEvent* key) {
    if (cxDBLookupComboBox1->view() && cxDBLookupComboBox1->view()->isVisible()) return false;
    const bool altAlone = key->modifiers() == Qt::AltModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        gvMaskiKont->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (altAlone) cxDBLookupComboBox1->showPopup();
        else if (key->key() == Qt::Key_Up) gvMaskiKont->setFocus(Qt::BacktabFocusReason);
        else focusNextChild();
        return true;
    default:
        return false;
    }
}

// Enter or a double click in the mask grid: on to the lookup when the class's mask may change.
void TOUstawaH::GoToMaskLookup() {
    if (cxDBLookupComboBox1->isEnabled()) cxDBLookupComboBox1->setFocus(Qt::TabFocusReason);
}

void TOUstawaH::cxESTCITExit() { CitRateLeft(t_.params); }

void TOUstawaH::cxEDo1Exit() { FirstThresholdLeft(t_.scale, qz::core::Ctx().CurrentYear); }

void TOUstawaH::FormShow() {
    GrupaZakladek->setCurrentIndex(0);
    // The wording of the second row and the presence of the third depend on the current year, so
    // they are set on showing and not while the page is built.
    const ScaleRowLayout layout = ScaleRowFor(qz::core::Ctx().CurrentYear);
    secondRowText->setText(QString::fromStdString(layout.secondRowText));
    thirdRow->setVisible(layout.thirdRowShown);
}

void TOUstawaH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TOUstawaH::GrupaZakladekTabChanged(int tab) {
    // Puts the focus on the page's main control, so the keyboard works there at once; the numbers
    // follow the order in which FormCreate added the tabs.
    switch (tab) {
    case 0: edits["STCIT"]->setFocus(); break;
    case 1: journalPage->gvDzienniki->setFocus(); break;
    case 2: wordPage->gvOpisy->setFocus(); break;
    case 3: gvTypyKont->setFocus(); break;
    case 4: gvMaskiKont->setFocus(); break;
    default: break;
    }
}

void TOUstawaH::HelpBtnClick() { qz::core::OpenHelpTopic("Ustawienia.html"); }

void TOUstawaH::done(int result) {
    // A field being left when the form closes is written first.
    if (QWidget* f = focusWidget()) {
        for (const auto& [name, e] : edits)
            if (e == f && !e->isReadOnly()) FieldLeft(name);
    }
    FormClose();
    QDialog::done(result);
}

void TOUstawaH::FormClose() {
    if (closed_) return;
    // Set before the tables close, so that a field reporting its exit during the closing finds the
    // flag in FieldLeft and leaves the tables alone.
    closed_ = true;
    // An exception is reported and not passed on, because the destructor calls this method too.
    try {
        CloseSettings(t_, qz::core::Ctx());
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
    }
}

}  // namespace qz::companies
