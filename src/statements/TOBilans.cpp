/*
 * Runs the balance-sheet window of one annex from the hand-off file to closing. The constructor
 * loads everything through FormCreate, and loaded_ turns true only when each step succeeded, which
 * RunBalanceForm checks before showing the window. The buttons then work on yearStart_ and
 * yearEnd_: import replaces the year-end amounts, printing reads both, and a completed income
 * statement opens the way to the XML file. Both writing the XML and closing first pass through
 * EditsStored, so a text that cannot be stored holds them back.
 */
#include "statements/TOBilans.h"
#include "platform/ui/FieldEntry.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/HandOff.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Launch.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogPort.h"
#include "statements/BalanceFrame.h"
#include "statements/BalancePrintout.h"
#include "statements/BalanceTables.h"
#include "statements/FormulaImport.h"
#include "statements/IntroductionPage.h"

namespace qz::statements {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string HandOffField(const qz::data::ClientDataSet& ds, std::string_view name) {
    // The cast is there because ds is const while the lookup is made on a non-const object;
    // nothing is changed. A missing field reads as "".
    const auto* f = const_cast<qz::data::ClientDataSet&>(ds).FindField(name);
    return f ? f->AsString() : std::string();
}

}  // namespace

TOBilansForm::TOBilansForm(Annex annex, QWidget* parent)
    : QDialog(parent), annex_(annex), cdsDll_(std::make_unique<qz::data::ClientDataSet>("cdsDll")) {
    setObjectName(FrameTexts(annex).groupCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setMinimumSize(650, 500);
    // Its close stores the statement's texts and formulas: the focused field is
    // judged by its exit first.
    qz::ui::SaveOnClose(this);
    // The constructor reports no failure itself: an early return in FormCreate leaves loaded_
    // false and, before BuildFrame, the widget pointers null.
    FormCreate();
}

TOBilansForm::~TOBilansForm() = default;

// ---- Creation -----------------------------------------------------------------

void TOBilansForm::FormCreate() {
    auto& c = qz::core::Ctx();
    if (!qz::core::ReadHandOffFile(*cdsDll_, c.ParamFolderPath)) return;
    // The working context of the year the hand-off names.
    try {
        // A ROK that is no number keeps the context's present year. CurrentYearText is rebuilt
        // from the number either way, so the two agree afterwards.
        c.CurrentYear = std::stoi(HandOffField(*cdsDll_, "ROK"));
    } catch (const std::exception&) {
    }
    c.CurrentYearText = std::to_string(c.CurrentYear);
    c.CompanyDataPath = HandOffField(*cdsDll_, "SciezkaN");
    c.ProgramTitle = HandOffField(*cdsDll_, "SystemPar");
    c.DateFrom = HandOffField(*cdsDll_, "DATAOD");
    c.DateTo = HandOffField(*cdsDll_, "DATADO");
    c.NipDigits = HandOffField(*cdsDll_, "NipBezPar");
    BalanceFormUnit& unit = FormUnit(annex_);
    unit.EReportDate = EReportDateOf(c.PrintDate, c.DateOrderIsYmd);

    // Must follow the context assignments above, since the folders are derived from
    // CompanyDataPath and CurrentYearText.
    const StatementFolders folders = FoldersFromContext();
    yearFolder_ = folders.year;
    if (!PrepareBalanceTables(annex_, folders).Ready()) return;
    try {
        yearEnd_ = ReadBalanceRecord(yearFolder_, annex_, BalanceRecord::YearEnd);
        yearStart_ = ReadBalanceRecord(yearFolder_, annex_, BalanceRecord::YearStart);
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
        return;
    }
    // The order matters: BuildFrame makes the introduction page and the formula grid that the next
    // calls fill, and the records read above must be in place before ShowRecords.
    BuildFrame();
    InstallIntroductionPage(*this);
    LoadFormulaRows();
    ShowRecords();
    setWindowTitle(Q(c.ProgramTitle + FrameTexts(annex_).captionText + c.DateFrom + "  do dnia  " + c.DateTo +
                     "  dla " + HandOffField(*cdsDll_, "SYMBOLU") + " " + HandOffField(*cdsDll_, "NAZWAU")));
    unit.DateKeyFlag = false;
    loaded_ = true;
}

void TOBilansForm::BuildFrame() {
    const BalanceFrameTexts& texts = FrameTexts(annex_);
    auto* layout = new QHBoxLayout(this);
    ButtonGroup = new QGroupBox(Q(texts.groupCaption), this);
    auto* buttons = new QVBoxLayout(ButtonGroup);
    // Four lists run in parallel here: targets, names, texts.buttons and kButtonHints. A button
    // moved or added in one has to move in all, and the loop bound of 7 has to match.
    QPushButton** targets[] = {&cxImportBtn, &cxDrukujBtn, &cxRZiSBtn, &UtworzBtn, &PodpiszBtn, &PomocBtn, &cxZakonczBtn};
    const char* names[] = {"cxImportBtn", "cxDrukujBtn", "cxRZiSBtn", "UtworzBtn", "PodpiszBtn", "PomocBtn", "cxZakonczBtn"};
    for (std::size_t i = 0; i < 7; ++i) {
        auto* b = new QPushButton(Q(texts.buttons[i]), ButtonGroup);
        b->setObjectName(names[i]);
        b->setToolTip(Q(kButtonHints[i]));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit
        // would then press one; here Enter serves to move between fields.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        *targets[i] = b;
    }
    buttons->addStretch();
    connect(cxImportBtn, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { ImportBtnClick(); }); });
    connect(cxDrukujBtn, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { DrukujBtnClick(); }); });
    connect(cxRZiSBtn, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { cxRZiSBtnClick(); }); });
    connect(UtworzBtn, &QPushButton::clicked, this, [this] { qz::ui::GuardedRun([&] { UtworzBtnClick(); }); });
    connect(PodpiszBtn, &QPushButton::clicked, this, &TOBilansForm::PodpiszBtnClick);
    connect(PomocBtn, &QPushButton::clicked, this, &TOBilansForm::PomocBtnClick);
    connect(cxZakonczBtn, &QPushButton::clicked, this, &TOBilansForm::cxZakonczBtnClick);
    // Stays disabled until cxRZiSBtnClick gets a completed income statement. The runner is looked
    // up once, here, so it has to be registered before the window is built.
    UtworzBtn->setEnabled(false);
    // The e-report income statement's window plugs in through its runner.
    cxRZiSBtn->setEnabled(HasIncomeStatementRunner());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    introPage_ = new QWidget;
    introPage_->setObjectName("TabInformacje");
    PageControl1->addTab(introPage_, Q(texts.tabs[0]));
    amountPage_ = new QWidget;
    amountPage_->setObjectName("TabAktywaPasywa");
    BuildAmountPage(amountPage_);
    PageControl1->addTab(amountPage_, Q(texts.tabs[1]));
    auto* formulas = new QWidget;
    formulas->setObjectName("TabFormuly");
    BuildFormulaPage(formulas);
    PageControl1->addTab(formulas, Q(texts.tabs[2]));
    auto* xml = new QWidget;
    auto* xmlLayout = new QVBoxLayout(xml);
    cxMemo1 = new QPlainTextEdit(xml);
    cxMemo1->setObjectName("cxMemo1");
    cxMemo1->setReadOnly(true);
    xmlLayout->addWidget(cxMemo1);
    PageControl1->addTab(xml, Q(texts.tabs[3]));
    // Connected after the tabs are added, because QTabWidget already emits currentChanged for the
    // first one, when the edits and the grid do not exist yet.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TOBilansForm::PageControl1Change);

    layout->addWidget(ButtonGroup);
    layout->addWidget(PageControl1, 1);
    resize(1000, 680);
}

// ---- Showing, resizing, pages -------------------------------------------------------

void TOBilansForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!closed_) FormShow();
}

void TOBilansForm::FormShow() {
    auto& c = qz::core::Ctx();
    if (parentWidget()) {
        const QRect p = parentWidget()->window()->geometry();
        move(p.center() - rect().center());
    }
    {
        // Without the blocker, a return from another page would run PageControl1Change and focus
        // the introduction twice, there and below.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    if (OnFocusIntroduction) OnFocusIntroduction(*this);
    c.DataEventsEnabled = true;
}

void TOBilansForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TOBilansForm::FormResize() {
    const int height = isMaximized() ? FrameTexts(annex_).maximisedMemoHeight : 25;
    for (QWidget* memo : resizedMemos_) memo->setFixedHeight(height);
}

void TOBilansForm::AddResizedMemo(QWidget* memo) {
    resizedMemos_.push_back(memo);
    // Sized at once, as no resize event need follow the registration.
    memo->setFixedHeight(isMaximized() ? FrameTexts(annex_).maximisedMemoHeight : 25);
}

void TOBilansForm::AddMovingEdit(QWidget* edit) {
    movingEdits_.push_back(edit);
    edit->installEventFilter(this);
}

void TOBilansForm::PageControl1Change(int index) {
    switch (index) {
        case 0:
            if (OnFocusIntroduction) OnFocusIntroduction(*this);
            break;
        case 1:
            // Only some annexes move the focus to the first amount; readingOrder_ can be empty, so
            // it is tested before front().
            if (FrameTexts(annex_).focusFirstAmountOnPage1 && !readingOrder_.empty()) readingOrder_.front()->setFocus();
            break;
        case 2: {
            cxGrid1->setFocus();
            // The wanted number is a position's row, not a grid line. Grid line i must therefore
            // show formulaRows_[i]; when no entry matches, the focus stays on the grid.
            const int wanted = FormUnit(annex_).FocusedPositionRow;
            for (std::size_t i = 0; i < formulaRows_.size(); ++i) {
                if (formulaRows_[i].row != wanted) continue;
                cxGrid1->setCurrentCell(static_cast<int>(i), 0);
                BtnEdytujClick();
                break;
            }
            break;
        }
        case 3: cxMemo1->setFocus(); break;
        default: break;
    }
}

// ---- Import -------------------------------------------------------------------

void TOBilansForm::ImportBtnClick() {
    auto& c = qz::core::Ctx();
    qz::core::ShowWarning(ImportCaption, ImportText(c.CurrentYearText));
    const BalanceImport r = ImportBalanceFormulas(annex_, yearFolder_, c.DateFrom, c.DateTo);
    if (r.bracketError) {
        cxDrukujBtn->setEnabled(false);
        PageControl1->setCurrentIndex(2);
        // Needed after the page change: PageControl1Change may have moved the focus on into the
        // formula edit.
        cxGrid1->setFocus();
        qz::core::ShowWarning(ImportErrorCaption, ImportErrorText);
        return;
    }
    // Reached only when no bracket error was found, so a refused import leaves the shown amounts
    // alone. Only the year-end column is replaced, and printing becomes available again after an
    // earlier refusal.
    yearEnd_ = r.yearEnd;
    ShowColumn(true);
    cxDrukujBtn->setEnabled(true);
    cxDrukujBtn->setFocus();
    PageControl1->setCurrentIndex(0);
}

// ---- Printing -----------------------------------------------------------------

void TOBilansForm::DrukujBtnClick() {
    auto& c = qz::core::Ctx();
    BalanceFormUnit& unit = FormUnit(annex_);
    unit.PrintPeriodFrom = PrintPeriodDate(c.DateFrom, c.CurrentYearText);
    unit.PrintPeriodTo = PrintPeriodDate(c.DateTo, c.CurrentYearText);
    BalancePrintValues values;
    values.programTitle = c.ProgramTitle;
    values.town = HandOffField(*cdsDll_, "MIASTOSYS");
    values.printDate = HandOffField(*cdsDll_, "DATASYS");
    values.name = HandOffField(*cdsDll_, "NAZWAU");
    values.address = HandOffField(*cdsDll_, "ADRESU");
    values.nip = HandOffField(*cdsDll_, "NIPU");
    values.regon = HandOffField(*cdsDll_, "REGONU");
    values.periodFrom = unit.PrintPeriodFrom;
    values.periodTo = unit.PrintPeriodTo;

    // The report holds a pointer to rows and its handler a reference to values. Both are declared
    // before the report and so outlive it, preview included.
    qz::report::TableDataSource rows;
    FillBalancePrintout(rows, annex_, yearStart_, yearEnd_);
    qz::report::Report report(BalancePrintoutTemplate(annex_));
    report.SetDataSource(kPrintoutSource, &rows);
    report.SetValueHandler([&values](const std::string& name, qz::db::Value& v) { BalancePrintValue(values, name, v); });
    report.ShowPreview(this);
    lastPrintout_ = report.Prepared();
    cxRZiSBtn->setFocus();
}

// ---- Income statement, XML, signing, help ------------------------------------------

void TOBilansForm::cxRZiSBtnClick() {
    // The income statement reads and writes its record in the year folder itself,
    // where the e-report writer reads it too; nothing of it is held open here.
    if (RunIncomeStatement(this, annex_)) {
        // Once enabled, the button stays so: a later run that returns false does not disable it
        // again.
        UtworzBtn->setEnabled(true);
        UtworzBtn->setFocus();
        return;
    }
    cxRZiSBtn->setFocus();
    qz::core::ShowInformation(NoHandOverCaption, NoHandOverText);
}

void TOBilansForm::UtworzBtnClick() {
    // The file is written from what is stored: a refused text is corrected first.
    if (EditsStored() && OnCreateXml) OnCreateXml(*this);
}

bool TOBilansForm::EditsStored() {
    // The introduction is asked only after the amounts are stored, so one refusal is shown at a
    // time and the focus is not pulled to two places. Without an installed hook the introduction
    // counts as stored.
    return AmountEditsStored() && (!OnLeaveIntroduction || OnLeaveIntroduction(*this));
}

void TOBilansForm::PodpiszBtnClick() {
    if (qz::core::AskWarning(SigningCaption, SigningText(qz::core::Ctx().ParamFolderPath)))
        qz::os::OpenUrl(SigningAddress());
}

void TOBilansForm::PomocBtnClick() { qz::core::OpenHelpTopic(BalanceHelpTopic); }

void TOBilansForm::cxZakonczBtnClick() { done(QDialog::Accepted); }

// ---- Closing ------------------------------------------------------------------

void TOBilansForm::done(int result) {
    if (!closed_) {
        // A text an edit cannot store keeps the window open until it is corrected.
        bool stored = true;
        qz::ui::GuardedRun([&] { stored = EditsStored(); });
        if (!stored) return;
        // Set before FormClose so that a nested call of done goes straight to QDialog::done and
        // the closing steps run once. It also stops showEvent from preparing the window again.
        closed_ = true;
        qz::ui::GuardedRun([&] { FormClose(); });
    }
    QDialog::done(result);
}

void TOBilansForm::FormClose() {
    // A window that failed to load may have no tables to write to. Its formula edit may also be
    // null, which would equal a null focusWidget in the next test.
    if (!loaded_) return;
    // A formula still being typed is saved here, as the edit has not lost the focus yet.
    if (QApplication::focusWidget() == cxDBEditFormula) SaveFormula();
    // Each record table keeps its one record, an empty one when none was written.
    WriteFirstRecord(yearFolder_, BalanceTableName(annex_, BalanceRecord::YearEnd), {});
    // The empty list sets no field, so amounts already in the record are kept.
    WriteFirstRecord(yearFolder_, BalanceTableName(annex_, BalanceRecord::YearStart), {});
    if (OnCloseIntroduction) OnCloseIntroduction(*this);
}

// ---- Opening ------------------------------------------------------------------

std::unique_ptr<TOBilansForm> MakeBalanceForm(Annex annex, QWidget* parent) {
    switch (annex) {
        case Annex::Other: return std::make_unique<TOBilansInneZal1>(parent);
        case Annex::Micro: return std::make_unique<TOBilansMikroZal4>(parent);
        case Annex::Small: return std::make_unique<TOBilansMaleZ5>(parent);
        case Annex::NonProfit: break;
    }
    // Serves NonProfit and also gives the function a result for a value outside the enumeration.
    return std::make_unique<TOBilansOPZal6>(parent);
}

bool RunBalanceForm(int annexNumber, QWidget* parent) {
    Annex annex;
    if (!AnnexFromNumber(annexNumber, annex)) return false;
    auto form = MakeBalanceForm(annex, parent);
    // The result tells whether the annex number is known, not whether the window opened: number 6
    // with no hand-off file still returns true.
    if (form->Loaded()) qz::ui::Dialogs().RunModal(*form);
    return true;
}

}  // namespace qz::statements
