/*
 * Shows an income statement as two linked lists, the groups and the lines of the current group,
 * with a panel for editing one line's two amounts and formula. LoadGroups reads the tables of the
 * year folder, LoadLines picks the current group's lines and ShowLine copies the current one into
 * the panel. Edits go back through PostLineEdit, which a move to another line, an import and a
 * calculation run first and which can refuse them. A successful calculation opens printing, and an
 * import shuts it. For the e-report, printing the statement also hands the amounts over.
 */
#include "statements/TOrzis.h"

#include <cmath>

#include <tuple>

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/SharedProcedures.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/os/Paths.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"
#include "shared/TypedAmount.h"
#include "statements/FormulaImport.h"
#include "statements/IncomeHandOver.h"
#include "statements/IncomeTables.h"
#include "statements/IntroductionRecords.h"

namespace qz::statements {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

// Blanks are put in from the comma leftwards: 1234567.5 becomes "1234567,50", then "1234 567,50",
// then "1 234 567,50". The loop stops at 0, so 123 gets no leading blank.
QString Amount(double v) {
    // "# ### ##0.00": blanks between thousands, a comma before the grosze.
    QString s = QString::number(std::fabs(v), 'f', 2);
    s.replace('.', ',');
    for (int i = s.indexOf(',') - 3; i > 0; i -= 3) s.insert(i, ' ');
    // The sign is added last, so it does not count as a digit in the grouping. An amount that
    // rounds to nothing, such as -0.001, shows "0,00" without a minus.
    return v < -0.0000001 && s != "0,00" ? "-" + s : s;
}

// A line's typed amount, read as every field of grosze reads it: an empty text is
// 0; one beyond the limit is read for its caller to name.
qz::shared::TypedAmount ReadLineAmount(const QString& text) { return qz::shared::ReadTypedGrosze(text.toStdString()); }

// A null parent means the top level of the tree; the children are then added under the item just
// made, to whatever depth the structure has.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<StructureNode>& nodes) {
    for (const auto& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, Q(n.text));
        AddNodes(item, tree, n.children);
    }
}

const char* kFormulaCaption =
    "Formuła np.  [+OWN 010] [-OMA 010-01]  dostępne kody :  OWN, OMA, SWN, SMA, SAL  gdzie O-obroty  S-saldo ";
const char* kEReportFormulaCaption =
    "Formuła np. [+OWN 010] [-OMA 010-01]  dostępne kody : OWN, OMA, SWN, SMA, SAL gdzie O-obroty  S-saldo ";

}  // namespace

// Builds the window from the statement's profile and connects everything before any data is read.
// Then the tables are prepared: if they are not ready, the constructor ends early with the working
// buttons off and the lists empty.
TOrzisForm::TOrzisForm(IncomeStatement statement, QWidget* parent)
    : QDialog(parent), profile_(FormProfile(statement)) {
    setObjectName(Q(profile_.formClass).mid(1));
    const auto& c = qz::core::Ctx();
    const bool eReport = IsEReport(statement);
    // Only operator "00" may change amounts, formulas and names. Others can still import,
    // calculate and print.
    editMode_ = c.OperatorCode == "00";
    const QString caption = Q(FormCaption(profile_, c.DateFrom, c.DateTo,
                                          eReport ? c.CurrentCompanySymbol : c.CompanyCaption));
    setWindowTitle(caption);
    resize(1100, 700);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QGroupBox(caption, this);
    bar->setObjectName("LayPrzyciski");
    auto* buttons = new QHBoxLayout(bar);
    auto button = [&](QPushButton*& b, const char* text, const char* name, const char* hint) {
        b = new QPushButton(Q(text), bar);
        b->setObjectName(name);
        b->setToolTip(Q(hint));
        // Otherwise Enter in a field could press one of the buttons, as dialogs do with automatic
        // default buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(BtnEdytuj, "&Edytuj  dane", "BtnEdytuj",
           "Edytuj dane za rok poprzedni, bieżący oraz formułę dla wybranej pozycji z listy");
    button(ImportBtn, "&Import    ", "ImportBtn", "Import danych do formularza");
    button(ObliczBtn, "&Oblicz   ", "ObliczBtn", "Oblicz sumy");
    button(DrukujBtn, "&Drukuj   ", "DrukujBtn", "Wyświetl - Drukuj");
    // The e-report has no structure view and so no such button, which is why StruktBtn is tested
    // before each later use.
    if (!eReport) button(StruktBtn, "&Struktura  ", "StruktBtn", "Wyświetl strukturę - Powrót do formuł ");
    button(PomocBtn, "&Pomoc", "PomocBtn", "System pomocy");
    button(cxZakonczBtn, eReport ? "&Zakończ " : "&Zakończ  ", "cxZakonczBtn", "Zakończenie procedury");
    PleaseWait = new QLabel(Q(qz::ui::PleaseWait), bar);
    PleaseWait->hide();
    buttons->addWidget(PleaseWait);
    buttons->addStretch();
    layout->addWidget(bar);

    WDRMenu = new QMenu(this);
    WDRMenu->setObjectName("WDRMenu");
    for (const auto& item : profile_.printMenu) {
        QAction* a = WDRMenu->addAction(Q(item.caption));
        const int code = item.code;
        connect(a, &QAction::triggered, this, [this, code] { PrintItemClick(code); });
    }

    cxGrid1 = new QTreeWidget(this);
    cxGrid1->setObjectName("cxGrid1");
    cxGrid1->setRootIsDecorated(false);
    cxGrid1->setHeaderLabels({Q("G"), Q("Poprzedni"), Q("Bieżący rok"), Q("Nazwa grupy"), Q("OBL."), Q("OPIS")});
    cxGrid2 = new QTreeWidget(this);
    cxGrid2->setObjectName("cxGrid2");
    cxGrid2->setRootIsDecorated(false);
    cxGrid2->setHeaderLabels({Q("P"), Q("Poprzedni"), Q("Bieżący rok"), Q("PODGRUPA"), Q("FORMUŁA"), Q("G")});
    cxGrid2->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* rename = new QAction(Q("&1 - Edycja opisu podgrupy"), cxGrid2);
    auto* edit = new QAction(Q("&2 - Edycja kwot i formuły"), cxGrid2);
    cxGrid2->addAction(rename);
    cxGrid2->addAction(edit);
    connect(rename, &QAction::triggered, this, &TOrzisForm::EdycjaopisupodgrupyClick);
    connect(edit, &QAction::triggered, this, &TOrzisForm::BtnEdytujClick);
    for (QTreeWidget* g : {cxGrid1, cxGrid2}) {
        g->setColumnWidth(0, 50);
        g->setColumnWidth(1, 110);
        g->setColumnWidth(2, 110);
        g->setColumnWidth(3, 420);
        g->installEventFilter(this);
    }
    layout->addWidget(cxGrid1, 2);
    layout->addWidget(cxGrid2, 3);

    Panel2 = new QGroupBox(Q("Edycja pozycji rachunku zysków i strat"), this);
    Panel2->setObjectName("Panel2");
    auto* pl = new QHBoxLayout(Panel2);
    auto edit3 = [&](QLineEdit*& e, const char* name, const char* label) {
        pl->addWidget(new QLabel(Q(label), Panel2));
        e = new QLineEdit(Panel2);
        e->setObjectName(name);
        e->installEventFilter(this);
        pl->addWidget(e);
    };
    edit3(cxDBEditBO, "cxDBEditBO", "Poprzedni");
    edit3(cxDBEditROK, "cxDBEditROK", "Bieżący rok");
    edit3(cxDBEditFormula, "cxDBEditFormula", eReport ? kEReportFormulaCaption : kFormulaCaption);
    // The formula takes no more than its column holds: the formula shown is the one stored.
    // The layout is kept while its field is read: FindField points into it.
    const auto subgroups = SubgroupTableLayout(profile_.statement);
    if (const auto* column = subgroups.FindField("PFORMULA")) cxDBEditFormula->setMaxLength(column->size);
    // Labels and edits alternate in this layout, so item 5 is the formula edit, the last of the
    // three pairs; it gets the spare width.
    pl->setStretch(5, 3);
    // Typing alone raises textEdited, so setText does not call this again; the cursor is put back
    // because setText moves it to the end.
    connect(cxDBEditFormula, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = cxDBEditFormula->cursorPosition();
        cxDBEditFormula->setText(t.toUpper());
        cxDBEditFormula->setCursorPosition(pos);
    });
    Panel2->setEnabled(editMode_);
    layout->addWidget(Panel2);

    LayStruktura = new QGroupBox(Q("Struktura rachunku zysków i strat"), this);
    LayStruktura->setObjectName("LayStruktura");
    auto* sl = new QVBoxLayout(LayStruktura);
    cxTreeView1 = new QTreeWidget(LayStruktura);
    cxTreeView1->setObjectName("cxTreeView1");
    cxTreeView1->setHeaderHidden(true);
    AddNodes(nullptr, cxTreeView1, profile_.structure);
    sl->addWidget(cxTreeView1);
    LayStruktura->hide();
    layout->addWidget(LayStruktura, 5);

    connect(ImportBtn, &QPushButton::clicked, this, &TOrzisForm::ImportBtnClick);
    connect(ObliczBtn, &QPushButton::clicked, this, &TOrzisForm::ObliczBtnClick);
    connect(DrukujBtn, &QPushButton::clicked, this,
            [this] { WDRMenu->popup(DrukujBtn->mapToGlobal(QPoint(0, DrukujBtn->height()))); });
    if (StruktBtn) connect(StruktBtn, &QPushButton::clicked, this, &TOrzisForm::StruktBtnClick);
    connect(BtnEdytuj, &QPushButton::clicked, this, &TOrzisForm::BtnEdytujClick);
    connect(PomocBtn, &QPushButton::clicked, this, &TOrzisForm::PomocBtnClick);
    connect(cxZakonczBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A list reports its current item again when only the column changes (a click
    // in another column of the same row): that moves nothing, and what the panel
    // holds stays as typed.
    connect(cxGrid1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (now == before) return;
        // Another group taken while a line is edited: the edit is stored into its
        // own line first; a refused amount keeps the groups, the lines and the
        // panel on that line.
        if (lineEdit_.IsOpen() && Panel2->isChecked() && CurrentGroup() != lineGroup_) {
            // The target is kept by its symbol because storing reads the lists anew and deletes
            // the items, now and before among them.
            const std::string target = CurrentGroup();
            // refusalSaid_ means the same click has already been refused through the list taking
            // the keyboard, so the edit is not tried, nor the warning shown, a second time.
            if (refusalSaid_ || !lineEdit_.BeforeMove()) {
                // Going back must not run this handler again. LoadLines is skipped too, since it
                // would overwrite the typed text through ShowLine.
                const QSignalBlocker block(cxGrid1);
                SelectGroup(lineGroup_);
                return;
            }
            SelectGroup(target);
        }
        LoadLines();
    });
    connect(cxGrid2, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (now == before) return;
        // Another line taken while one is edited: the edit is stored into its own
        // line first; a refused amount keeps the list on it.
        if (lineEdit_.IsOpen() && Panel2->isChecked() && CurrentLine() != lineEdit_.Key()) {
            // PostLineEdit ends by selecting the line it stored, so the line the user went to is
            // remembered here and selected again below. By then the edit is closed, and the
            // signals raised on the way just refresh the panel.
            const std::string target = CurrentLine();
            if (!lineEdit_.BeforeMove()) {
                // Blocked so that going back to the edited line does not call ShowLine and lose
                // the text to be corrected.
                const QSignalBlocker block(cxGrid2);
                SelectLine(lineEdit_.Key());
                return;
            }
            SelectLine(target);
        }
        ShowLine();
    });
    // Gives lineEdit_ its way of ending an edit; a false from PostLineEdit means the amounts were
    // refused and the move must not take place.
    lineEdit_.end = [this] { return PostLineEdit(); };
    // The panel's check box clicked off while a line is edited ends the edit as a
    // move does: what was typed is stored into its line first; a refused amount
    // keeps the panel open on it.
    connect(Panel2, &QGroupBox::clicked, this, [this](bool on) {
        if (on || !lineEdit_.IsOpen()) return;
        {
            const QSignalBlocker block(Panel2);
            // The click has already taken the mark off, and PostLineEdit does nothing on an
            // unchecked panel. So the mark is put back before the edit is ended, and comes off
            // again below if the amounts were accepted.
            Panel2->setChecked(true);
        }
        if (lineEdit_.BeforeMove()) OpenPanel(false);
    });
    connect(cxGrid2, &QTreeWidget::itemDoubleClicked, this, [this] { BtnEdytujClick(); });
    connect(cxGrid1, &QTreeWidget::itemDoubleClicked, this, [this] { cxGrid2->setFocus(); });

    // Printing stays shut until ObliczBtnClick has calculated the statement.
    DrukujBtn->setEnabled(false);
    const StatementFolders folders = FoldersFromContext();
    yearFolder_ = folders.year;
    const StatementTablesState state = PrepareStatementTables(statement, folders);
    ready_ = state.Ready();
    if (!ready_) {
        // Nothing to work on: only closing (and help) stay usable.
        for (QPushButton* b : {BtnEdytuj, ImportBtn, ObliczBtn, DrukujBtn}) b->setEnabled(false);
        if (StruktBtn) StruktBtn->setEnabled(false);
        Panel2->setEnabled(false);
        return;
    }
    LoadGroups();
}

TOrzisForm::~TOrzisForm() = default;

void TOrzisForm::ReportError(const std::exception& e) {
    qz::ui::Messages().Show(qz::ui::MessageKind::Error, "", e.what());
}

// The panel starts closed each time the window is shown, and the keyboard starts in the group
// list.
void TOrzisForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    OpenPanel(false);
    cxGrid1->setFocus();
}

// Reads groups and lines anew and tries to stay on the given group, or on the current one if none
// is given. Both reads come before the list is cleared, so a failed read leaves it as it stood.
void TOrzisForm::LoadGroups(const std::string& keepGroup) {
    const std::string keep = keepGroup.empty() ? CurrentGroup() : keepGroup;
    try {
        const TableRows rows = ReadAllRows(yearFolder_, Tables(profile_.statement).groupTable);
        allLines_ = ReadIncomeLines(profile_.statement, yearFolder_);
        // Clearing and filling would otherwise run the handler for a changed group several times.
        // LoadLines is therefore called by hand at the end, after a failed read as well.
        QSignalBlocker block(cxGrid1);
        cxGrid1->clear();
        QTreeWidgetItem* current = nullptr;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* item = new QTreeWidgetItem(cxGrid1);
            item->setText(0, Q(rows[i].Text("GSYMB")));
            item->setText(1, Amount(rows[i].Number("GKWOTABO")));
            item->setText(2, Amount(rows[i].Number("GKWOTA")));
            item->setText(3, Q(rows[i].Text("GNAZWA")));
            item->setText(4, Q(rows[i].Text("GOBLICZ")));
            item->setText(5, Q(rows[i].Text("GOPIS")));
            item->setTextAlignment(1, Qt::AlignRight);
            item->setTextAlignment(2, Qt::AlignRight);
            // The first group is taken for a start and replaced when the wanted one turns up: with
            // A, B, C and B wanted, A is current until B is reached. If the wanted group is gone,
            // the first stays.
            if (rows[i].Text("GSYMB") == keep || !current) current = item;
        }
        if (current) cxGrid1->setCurrentItem(current);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    LoadLines();
}

// Fills the lower list from allLines_, so the amounts are as fresh as the last LoadGroups. Names
// and formulas are read from the table on each call. Without a current group the list stays empty.
void TOrzisForm::LoadLines(const std::string& keepLine) {
    const std::string keep = keepLine.empty() ? CurrentLine() : keepLine;
    const QString group = Q(CurrentGroup()).toUpper();
    QSignalBlocker block(cxGrid2);
    cxGrid2->clear();
    QTreeWidgetItem* current = nullptr;
    // The lines of the current group: the link ignores letter case.
    for (const auto& l : allLines_) {
        if (group.isEmpty() || Q(l.group).toUpper() != group) continue;
        auto* item = new QTreeWidgetItem(cxGrid2);
        item->setText(0, Q(l.symbol));
        item->setText(1, Amount(l.previous));
        item->setText(2, Amount(l.current));
        item->setText(5, Q(l.group));
        item->setTextAlignment(1, Qt::AlignRight);
        item->setTextAlignment(2, Qt::AlignRight);
        if (l.symbol == keep || !current) current = item;
    }
    // Names and formulas are not part of the computation's lines.
    try {
        const TableRows rows = ReadAllRows(yearFolder_, Tables(profile_.statement).subgroupTable);
        for (int i = 0; i < cxGrid2->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = cxGrid2->topLevelItem(i);
            // The rows are matched by symbol, not by place, since the list holds just one group's
            // lines. If this reading fails, the amounts are still shown, with name and formula
            // blank.
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (Q(rows[r].Text("PSYMBP")) == item->text(0)) {
                    item->setText(3, Q(rows[r].Text("PNAZWA")));
                    item->setText(4, Q(rows[r].Text("PFORMULA")));
                }
        }
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Signals are still blocked here, so the panel has to be filled by the direct call that
    // follows.
    if (current) cxGrid2->setCurrentItem(current);
    ShowLine();
}

// An empty string stands for no current group; LoadLines then shows no lines.
std::string TOrzisForm::CurrentGroup() const {
    const auto* item = cxGrid1 ? cxGrid1->currentItem() : nullptr;
    return item ? item->text(0).toStdString() : std::string();
}

std::string TOrzisForm::CurrentLine() const {
    const auto* item = cxGrid2 ? cxGrid2->currentItem() : nullptr;
    return item ? item->text(0).toStdString() : std::string();
}

// Moving the current item runs the handler for a changed group unless the caller has blocked the
// list's signals. An unknown symbol changes nothing and gives false.
bool TOrzisForm::SelectGroup(const std::string& symbol) {
    for (int i = 0; i < cxGrid1->topLevelItemCount(); ++i)
        if (cxGrid1->topLevelItem(i)->text(0) == Q(symbol)) {
            cxGrid1->setCurrentItem(cxGrid1->topLevelItem(i));
            return true;
        }
    return false;
}

bool TOrzisForm::SelectLine(const std::string& symbol) {
    for (int i = 0; i < cxGrid2->topLevelItemCount(); ++i)
        if (cxGrid2->topLevelItem(i)->text(0) == Q(symbol)) {
            cxGrid2->setCurrentItem(cxGrid2->topLevelItem(i));
            return true;
        }
    return false;
}

// Copies the current line into the panel, over whatever was typed there, so an open edit has to be
// stored before this runs. The blanks between thousands are taken out: "1 234,50" comes to the
// edit as "1234,50".
void TOrzisForm::ShowLine() {
    const auto* item = cxGrid2->currentItem();
    cxDBEditBO->setText(item ? item->text(1).remove(' ') : QString());
    cxDBEditROK->setText(item ? item->text(2).remove(' ') : QString());
    cxDBEditFormula->setText(item ? item->text(4) : QString());
}

// Answers for the line and group passed in, not for the current ones, because an edit may be ended
// while the list already stands on another group.
bool TOrzisForm::LineEditable(const std::string& line, const std::string& group) const {
    if (line.empty()) return false;
    // Annex 4's net result lines are set by the computation only.
    return !(profile_.statement == IncomeStatement::MicroReport && group == "G");
}

// The panel's check mark is the sign that an edit is open, and PostLineEdit and eventFilter go by
// it. Setting it from here does not raise clicked, so the handler that ends an edit is not run.
void TOrzisForm::OpenPanel(bool open) {
    Panel2->setCheckable(true);
    Panel2->setChecked(open);
    for (QWidget* w : {static_cast<QWidget*>(cxDBEditBO), static_cast<QWidget*>(cxDBEditROK),
                       static_cast<QWidget*>(cxDBEditFormula)})
        w->setVisible(open);
}

// Opens the panel on the current line and notes line and group, so the edit is later stored where
// it began even if the lists have moved. When the line may not be changed, the panel is closed and
// the keyboard goes to the groups.
void TOrzisForm::BtnEdytujClick() {
    if (!ready_) return;
    if (editMode_ && LineEditable(CurrentLine(), CurrentGroup())) {
        lineEdit_.Open(CurrentLine());
        lineGroup_ = CurrentGroup();
        OpenPanel(true);
        cxDBEditBO->setFocus();
        cxDBEditBO->selectAll();
    } else {
        OpenPanel(false);
        lineEdit_.Close();
        cxGrid1->setFocus();
    }
}

// Ends the edit of a line. True means that nothing stands in the way any more, also when there was
// nothing to store; false means an amount was refused and the panel is still open. Callers go on
// with their move, import or calculation on true.
bool TOrzisForm::PostLineEdit() {
    if (!Panel2->isChecked()) return true;
    // The line is judged by the group it was opened under, whatever group the
    // list stands on while the edit is ended.
    const bool bound = lineEdit_.IsOpen();
    const std::string line = bound ? lineEdit_.Key() : CurrentLine();
    // A line that may not be changed has its panel closed and nothing written.
    if (!editMode_ || !LineEditable(line, bound ? lineGroup_ : CurrentGroup())) {
        OpenPanel(false);
        lineEdit_.Close();
        return true;
    }
    // A refused amount leaves the line as it was and the panel open on the text
    // as typed, in the editor that holds it, to be corrected.
    const qz::shared::TypedAmount previous = ReadLineAmount(cxDBEditBO->text());
    const qz::shared::TypedAmount current = ReadLineAmount(cxDBEditROK->text());
    const std::string unchanged = "\rPozycja " + line + " nie została zmieniona.";
    // Both amounts are judged before anything is stored, so a good first amount is not written
    // when the second is refused. The first refused one gets the warning and the keyboard.
    for (const auto& [field, amount, at] :
         {std::tuple<const char*, qz::shared::TypedAmount, QLineEdit*>{"Poprzedni", previous, cxDBEditBO},
          {"Bieżący rok", current, cxDBEditROK}}) {
        using qz::shared::TypedAmountFault;
        // An empty field passes and is stored as the value read for it, 0.
        if (amount.fault == TypedAmountFault::None || amount.fault == TypedAmountFault::Empty) continue;
        if (amount.fault == TypedAmountFault::NotAmount)
            qz::core::ShowWarning("Uwaga !", "Błędna kwota - pozycja " + line + " nie została zmieniona.");
        else if (amount.fault == TypedAmountFault::FractionOfGrosz)
            qz::core::ShowWarning("Uwaga !", qz::shared::FractionOfGroszText(at->text().toStdString()) + unchanged);
        else
            qz::core::ShowWarning("UWAGA BŁĄD!",
                                  qz::shared::AmountBeyondLimitText(field, qz::core::RoundAmount(-2, amount.value)) + unchanged);
        at->setFocus();
        // One click or key may reach the panel twice (the group list taking the
        // keyboard, then its row): the refusal is said once for it.
        refusalSaid_ = true;
        // The zero timer fires once the events now being handled are through, so the next click or
        // key gets its own warning again.
        QTimer::singleShot(0, this, [this] { refusalSaid_ = false; });
        return false;
    }
    // The edit is closed before the lists are read anew: selecting the line below raises the
    // change signals, and with the edit still open their handlers would try to end it once more.
    OpenPanel(false);
    lineEdit_.Close();
    try {
        UpdateIncomeLine(profile_.statement, yearFolder_, line, previous.value, current.value,
                         cxDBEditFormula->text().toStdString());
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Stays on the group the list shows now, which may differ from the line's own after a move.
    // SelectLine then finds no such line and leaves the list as it is.
    const std::string group = CurrentGroup();
    LoadGroups(group);
    SelectLine(line);
    return true;
}

// Renames the current line through an input box. Without a line, or without the right to edit, the
// keyboard just goes back to the groups.
void TOrzisForm::EdycjaopisupodgrupyClick() {
    const std::string line = CurrentLine();
    if (line.empty() || !editMode_) {
        cxGrid1->setFocus();
        return;
    }
    qz::ui::InputLineRequest r;
    r.caption = "Nazwa podgrupy";
    r.label = "Zmień nazwę";
    r.text = cxGrid2->currentItem()->text(3).toStdString();
    r.maxLength = Tables(profile_.statement).lineNameWidth;
    const auto name = qz::ui::Dialogs().InputLine(r);
    // No value back means the box was cancelled; nothing is written.
    if (!name) return;
    try {
        RenameIncomeLine(profile_.statement, yearFolder_, line, *name);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // The names come from the table on every LoadLines, so the groups and amounts need not be read
    // again for a new name.
    LoadLines(line);
}

void TOrzisForm::ImportBtnClick() {
    // A pending edit is stored first; if it is refused, the import does not start and the typed
    // text stays.
    if (!ready_ || !PostLineEdit()) return;
    // Printing is shut before the import begins and stays shut even if it fails, until a
    // calculation succeeds again.
    DrukujBtn->setEnabled(false);
    PleaseWait->show();
    const auto& c = qz::core::Ctx();
    SubgroupImport result;
    try {
        result = ImportSubgroupFormulas(profile_.statement, yearFolder_, c.DateFrom, c.DateTo);
    } catch (const std::exception& e) {
        PleaseWait->hide();
        ReportError(e);
        return;
    }
    PleaseWait->hide();
    LoadGroups();
    // Without a bracket error the next step is the calculation, so its button gets the keyboard
    // and Enter leads on.
    if (!result.bracketError) {
        ObliczBtn->setEnabled(true);
        ObliczBtn->setFocus();
        return;
    }
    // No method here clears this flag, so after a bracket error editing, importing and calculating
    // stay off until the window is opened anew, as the message tells the user. StruktBtnClick
    // heeds the flag too when it switches the buttons.
    formulaError_ = true;
    for (QPushButton* b : {BtnEdytuj, ImportBtn, ObliczBtn}) b->setEnabled(false);
    cxZakonczBtn->setFocus();
    qz::core::ShowWarning("Uwaga błąd !", IsEReport(profile_.statement)
                                             ? "-Zakończ procedurę i wczytaj ponownie aby poprawić formułę.\r"
                                               "-Sprawdź poprawność wpisania formuły. \r"
                                               "-Sprawdź nawiasy klamrowe [ ] dla poszczególnych pozycji."
                                             : "-Zakończ procedurę i wczytaj ponownie aby poprawić formułę.\r"
                                               "-Sprawdź poprawność wpisania formuły.\r"
                                               "-Sprawdź nawiasy klamrowe [ ] dla poszczególnych pozycji.");
}

// Stores a pending edit, calculates, and opens printing on success. After a failure the tables are
// read again, so the lists show what they now hold, and the state of the print button is left
// alone.
void TOrzisForm::ObliczBtnClick() {
    if (!ready_ || formulaError_ || !PostLineEdit()) return;
    try {
        CalculateIncomeStatement(profile_.statement, yearFolder_);
    } catch (const std::exception& e) {
        ReportError(e);
        LoadGroups();
        return;
    }
    LoadGroups();
    DrukujBtn->setEnabled(true);
    DrukujBtn->setFocus();
}

// Shows the printout chosen from the menu. A code that is not in the profile's menu prints
// nothing.
void TOrzisForm::PrintItemClick(int code) {
    if (!ready_ || !DrukujBtn->isEnabled()) return;
    // Set before the report is built, so that code reading the working context finds the printout
    // now chosen.
    qz::core::Ctx().ReportCode = code;
    const IncomePrintItem* item = nullptr;
    for (const auto& i : profile_.printMenu)
        if (i.code == code) item = &i;
    if (!item) return;
    try {
        auto printout = IncomeReport(profile_, yearFolder_, item->plan, code);
        printout->report.ShowPreview(this);
        printed_ = printout->report.Prepared();
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    // In the structure view the group list is hidden and is not given the keyboard.
    if (!structureShown_) cxGrid1->setFocus();
    // Statements other than the e-report end here, and so do the e-report's plan printouts: they
    // are shown and hand nothing over.
    if (!IsEReport(profile_.statement) || item->plan) return;
    // The statement printout of the e-report hands the amounts over; only a
    // completed write counts.
    try {
        HandOverIncomeStatement(profile_.statement, yearFolder_);
        handedOver_ = true;
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// Switches between the lists with their panel and the structure tree. The print button is not
// touched, so printing works in either view.
void TOrzisForm::StruktBtnClick() {
    if (!StruktBtn) return;
    structureShown_ = !structureShown_;
    StruktBtn->setText(Q(structureShown_ ? "&Formuły  " : "&Struktura"));
    LayStruktura->setVisible(structureShown_);
    if (structureShown_) cxTreeView1->expandAll();
    cxGrid1->setVisible(!structureShown_);
    cxGrid2->setVisible(!structureShown_);
    Panel2->setVisible(!structureShown_);
    // Coming back from the structure does not bring the buttons to life if the tables were not
    // ready or a formula error was found.
    for (QPushButton* b : {ImportBtn, ObliczBtn, BtnEdytuj}) b->setEnabled(!structureShown_ && ready_ && !formulaError_);
    if (!structureShown_) {
        // The return goes to the first group, not to the one left; if that changes the current
        // item, its lines are loaded through the signal.
        if (cxGrid1->topLevelItemCount() > 0) cxGrid1->setCurrentItem(cxGrid1->topLevelItem(0));
        cxGrid1->setFocus();
    }
}

void TOrzisForm::PomocBtnClick() {
    qz::core::OpenHelpTopic("DrukujSprawozdania.html");
    cxGrid1->setFocus();
}

// Carries the keyboard walk: Enter goes from groups to lines, from a line into the panel, through
// the two amounts to the formula, and from there back to the groups.
bool TOrzisForm::eventFilter(QObject* watched, QEvent* event) {
    // The group list taking the keyboard ends an open edit. If the same click has already been
    // refused, it is not tried again.
    if (event->type() == QEvent::FocusIn && watched == cxGrid1 && Panel2->isChecked()) {
        if (!refusalSaid_) PostLineEdit();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (key->key() == Qt::Key_F1 && (watched == cxGrid1 || watched == cxGrid2)) {
            PomocBtnClick();
            return true;
        }
        if (watched == cxGrid1 && enter) {
            cxGrid2->setFocus();
            return true;
        }
        // Enter opens the line for an operator who may edit; for others Enter, and for everyone
        // Insert, goes back to the groups.
        if (watched == cxGrid2 && (enter || key->key() == Qt::Key_Insert)) {
            if (editMode_ && enter) BtnEdytujClick();
            else cxGrid1->setFocus();
            return true;
        }
        if ((watched == cxDBEditBO || watched == cxDBEditROK || watched == cxDBEditFormula) &&
            (enter || key->key() == Qt::Key_Down) && key->modifiers() != Qt::AltModifier) {
            if (watched == cxDBEditFormula) {
                // The formula is the last field, so the whole line is stored here. After a refusal
                // the keyboard stays where PostLineEdit put it, in the amount to be corrected.
                if (PostLineEdit()) cxGrid1->setFocus();
            }
            else focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// The variant is looked up in the company's folder for the current year, and just for the annexes
// Other and Small; for the rest EReportStatement gets 0.
IncomeStatement EReportOf(Annex annex) {
    int variant = 0;
    if (annex == Annex::Other || annex == Annex::Small) {
        const auto& c = qz::core::Ctx();
        variant = IncomeStatementVariant(annex, qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText));
    }
    return EReportStatement(annex, variant);
}

}  // namespace

// The statement has to be known before the base class is built, because its constructor makes the
// whole window from it. The name set there is then replaced.
TOrzisZ1P::TOrzisZ1P(Annex annex, QWidget* parent) : TOrzisForm(EReportOf(annex), parent) {
    setObjectName("OrzisZ1P");
}

// False means the report code belongs to no income statement and no window was opened. True says
// that the window was run, not that anything was calculated or printed.
bool OpenIncomeStatement(int reportCode, QWidget* parent) {
    IncomeStatement statement;
    if (!StatementOfReportCode(reportCode, statement)) return false;
    // Without a parent the active window becomes the owner, so the dialog is not left without one
    // while another window is in use.
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    std::unique_ptr<TOrzisForm> form;
    switch (statement) {
        case IncomeStatement::Calculation: form = std::make_unique<TOrzisKdr201d>(owner); break;
        case IncomeStatement::Comparative: form = std::make_unique<TOrzisPdr201>(owner); break;
        case IncomeStatement::Simplified: form = std::make_unique<TOrachwyn201c>(owner); break;
        case IncomeStatement::MicroBusiness: form = std::make_unique<TOrzisMDG>(owner); break;
        // Every statement without a case of its own gets this form.
        default: form = std::make_unique<TOrzisOND>(owner); break;
    }
    qz::ui::Dialogs().RunModal(*form);
    return true;
}

// Runs the e-report form and tells whether the amounts were handed over. Closing the window
// without printing the statement gives false, so the caller can tell a finished hand-over from a
// mere look.
bool OpenEReportIncomeStatement(Annex annex, QWidget* parent) {
    TOrzisZ1P form(annex, parent ? parent : QApplication::activeWindow());
    qz::ui::Dialogs().RunModal(form);
    return form.HandedOver();
}

}  // namespace qz::statements
