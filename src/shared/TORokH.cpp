/*
 * Runs the accounting-period dialog: a grid of the company's years, a month box and a print date,
 * all working on one PeriodContext held by reference. Construction builds the controls first and
 * then loads data into them. Reload keeps rows_ and the grid in step, index for index, and a
 * change of row fills the month box and the folder label. Years are added and deleted while the
 * window is open, whereas the focused year, the month and the date are handed to ClosePeriod when
 * the dialog ends. The event filter supplies the keyboard path from grid to month to date to
 * OKBtn.
 */
#include "shared/TORokH.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/os/Launch.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyReach.h"
#include "platform/ui/InputRules.h"

namespace qz::shared {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

bool PlainEnter(const QKeyEvent& k) {
    return (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) && !(k.modifiers() & Qt::AltModifier);
}

// Keys such as Backspace (8) and Tab (9) can carry text too, hence the range test. Ctrl and Alt
// combinations do not count, so shortcuts such as Alt+D for "&Dalej" still get through.
bool TypedCharacter(const QKeyEvent& k) {
    const QString t = k.text();
    return !t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127 &&
           !(k.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
}  // namespace

// BuildControls must come first, because FormCreate fills the grid and the date edit it creates.
// The context is kept by reference, so it must outlive the dialog.
TORokH::TORokH(PeriodContext& context, Program program, QWidget* parent)
    : QDialog(parent), c_(context), p_(YearsOf(program)) {
    BuildControls();
    FormCreate();
}

TORokH::~TORokH() = default;

void TORokH::BuildControls() {
    setWindowTitle("Okres rozliczeniowy");
    auto* layout = new QVBoxLayout(this);

    LayLata = new QGroupBox("Lata księgowań dla wybranej firmy", this);
    auto* gl = new QVBoxLayout(LayLata);
    // The fifth column exists only with p_.hasTransmisja. Reload makes the same test before it
    // fills column 4, so the two must change together.
    cxGrid1DBTLataksT = new QTableWidget(0, p_.hasTransmisja ? 5 : 4, LayLata);
    cxGrid1DBTLataksT->setObjectName("cxGrid1DBTLataksT");
    QStringList headers = {"Rok księgowy", "Ilość dowodów", "Ostatni dowód", "Data"};
    if (p_.hasTransmisja) headers << "Nr trans.";
    cxGrid1DBTLataksT->setHorizontalHeaderLabels(headers);
    cxGrid1DBTLataksT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTLataksT->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTLataksT->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTLataksT->verticalHeader()->hide();
    // Keys arrive at the table itself but mouse and wheel events at its viewport, so the filter
    // goes on both. The member must be set before this, since eventFilter dereferences it whatever
    // object is watched.
    cxGrid1DBTLataksT->installEventFilter(this);
    cxGrid1DBTLataksT->viewport()->installEventFilter(this);
    gl->addWidget(cxGrid1DBTLataksT);
    auto* nav = new QHBoxLayout;
    const char* navNames[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(navNames[i], LayLata);
        b->setObjectName(QString("NavigatorButton%1").arg(i));
        // Without focus of their own the buttons leave it in the grid, so Enter, Insert and Delete
        // keep working there after a click.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { cxGrid1DBTLataksTNavigatorButtonsButtonClick(i); });
        nav->addWidget(b);
    }
    NavigatorInfo = new QLabel(LayLata);
    NavigatorInfo->setObjectName("NavigatorInfo");
    nav->addWidget(NavigatorInfo);
    nav->addStretch();
    gl->addLayout(nav);
    layout->addWidget(LayLata);

    cxLabelFolder = new QLabel(this);
    cxLabelFolder->setObjectName("cxLabelFolder");
    layout->addWidget(cxLabelFolder);

    auto* monthRow = new QHBoxLayout;
    auto* monthLabel = new QLabel("&Miesiąc", this);
    cxCombMcKsieg = new QComboBox(this);
    cxCombMcKsieg->setObjectName("cxCombMcKsieg");
    // The order of the items matters: the focus handler selects index month - 1, and FormClose
    // passes the bare index on.
    for (const auto& m : MonthBoxNames()) cxCombMcKsieg->addItem(Q(m));
    cxCombMcKsieg->setEditable(false);
    cxCombMcKsieg->installEventFilter(this);
    monthLabel->setBuddy(cxCombMcKsieg);
    monthRow->addWidget(monthLabel);
    monthRow->addWidget(cxCombMcKsieg);
    layout->addLayout(monthRow);

    LayRok = new QWidget(this);
    LayRok->setObjectName("LayRok");
    auto* rokRow = new QHBoxLayout(LayRok);
    auto* rokLabel = new QLabel("&Rok", LayRok);
    cxRok1 = new QLineEdit(LayRok);
    cxRok1->setObjectName("cxRok1");
    // Each 9 demands a digit, and QLineEdit holds editingFinished back until the mask is
    // satisfied, so an unfinished 20 does not reach cxRok1Exit through the signal.
    cxRok1->setInputMask("9999");
    rokLabel->setBuddy(cxRok1);
    rokRow->addWidget(rokLabel);
    rokRow->addWidget(cxRok1);
    LayRok->hide();
    // editingFinished comes on Enter and also on loss of focus. The two tests stop cxRok1Exit from
    // running for a box already hidden or a dialog already closing.
    connect(cxRok1, &QLineEdit::editingFinished, this, [this] {
        if (LayRok->isVisible() && !closing_) cxRok1Exit();
    });
    layout->addWidget(LayRok);

    LayData = new QGroupBox("Zmiana daty wydruku", this);
    auto* dl = new QHBoxLayout(LayData);
    auto* dateLabel = new QLabel("Zmień datę wydruków", LayData);
    cxDateEdit1 = new QDateEdit(LayData);
    cxDateEdit1->setObjectName("cxDateEdit1");
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->installEventFilter(this);
    dateLabel->setBuddy(cxDateEdit1);
    dl->addWidget(dateLabel);
    dl->addWidget(cxDateEdit1);
    layout->addWidget(LayData);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("&Dalej", this);
    OKBtn->setObjectName("OKBtn");
    NowyBtn = new QPushButton("&Nowy rok", this);
    NowyBtn->setObjectName("NowyBtn");
    KasujBtn = new QPushButton("&Kasuj  rok  ", this);
    KasujBtn->setObjectName("KasujBtn");
    CancelBtn = new QPushButton("&Zakończ", this);
    CancelBtn->setObjectName("CancelBtn");
    // Push buttons inside a QDialog are auto-default unless told otherwise, which would let Enter
    // press one of these while the focus is elsewhere.
    for (auto* b : {OKBtn, NowyBtn, KasujBtn, CancelBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(NowyBtn, &QPushButton::clicked, this, &TORokH::NowyBtnClick);
    connect(KasujBtn, &QPushButton::clicked, this, &TORokH::KasujBtnClick);
    connect(cxGrid1DBTLataksT, &QTableWidget::currentCellChanged, this,
            [this] { cxGrid1DBTLataksTFocusedRecordChanged(); });
    connect(cxGrid1DBTLataksT, &QTableWidget::cellDoubleClicked, this, [this] { cxGrid1DBTLataksTDblClick(); });
}

// Lets EnsureYearList work with row events off, then picks the starting row. RowToFocus gives an
// index, which is turned into a year because Reload reads the list afresh and searches by year.
// With no row to focus it passes 0, and Reload falls back to the last row.
void TORokH::FormCreate() {
    c_.DataEventsEnabled = false;
    EnsureYearList(p_, c_);
    c_.DataEventsEnabled = true;
    rows_ = ReadYearList(p_, c_.CompanyDataPath);
    const int focus = RowToFocus(rows_, c_.DataYearText);
    Reload(focus >= 0 ? rows_[static_cast<std::size_t>(focus)].Rok : 0);
    PrepareDates(p_, c_);
    // Reads fixed positions and ignores the separators at 4 and 7: 2024-03-15 gives 2024, 3 and
    // 15. A text shorter than ten characters falls back to the system date, while std::stoi throws
    // if a part does not start with a number.
    QDate today = c_.Today.size() >= 10 ? QDate(std::stoi(c_.Today.substr(0, 4)), std::stoi(c_.Today.substr(5, 2)),
                                                std::stoi(c_.Today.substr(8, 2)))
                                        : QDate::currentDate();
    cxDateEdit1->setDate(today);
    cxDateEdit1->setDisplayFormat(c_.DateOrderIsYmd ? "yyyy" + Q(c_.DateSeparator) + "MM" + Q(c_.DateSeparator) + "dd"
                                                    : "dd" + Q(c_.DateSeparator) + "MM" + Q(c_.DateSeparator) + "yyyy");
}

// Rebuilds the grid from the stored list and focuses focusYear. If no row has that year, the last
// row gets the focus; an empty list gets none.
void TORokH::Reload(int focusYear) {
    // Filling the grid can move the current cell, which would run the focus handler on a
    // half-filled table. The earlier value is put back rather than true, so a caller that had
    // events off keeps them off.
    const bool events = c_.DataEventsEnabled;
    c_.DataEventsEnabled = false;
    rows_ = ReadYearList(p_, c_.CompanyDataPath);
    cxGrid1DBTLataksT->setRowCount(static_cast<int>(rows_.size()));
    int focus = rows_.empty() ? -1 : static_cast<int>(rows_.size()) - 1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& r = rows_[i];
        const int row = static_cast<int>(i);
        cxGrid1DBTLataksT->setItem(row, 0, new QTableWidgetItem(QString::number(r.Rok)));
        cxGrid1DBTLataksT->setItem(row, 1, new QTableWidgetItem(QString::number(r.Iloscdow)));
        cxGrid1DBTLataksT->setItem(row, 2, new QTableWidgetItem(Q(r.Ostdow)));
        cxGrid1DBTLataksT->setItem(row, 3, new QTableWidgetItem(Q(r.Ostdata)));
        if (p_.hasTransmisja)
            cxGrid1DBTLataksT->setItem(
                row, 4, new QTableWidgetItem(r.Transmisja ? QString::number(*r.Transmisja) : QString()));
        if (r.Rok == focusYear) focus = row;
    }
    c_.DataEventsEnabled = events;
    if (focus >= 0) {
        cxGrid1DBTLataksT->setCurrentCell(focus, 0);
        // Called directly because currentCellChanged stays silent when the cell was already
        // current, as when the same row index now holds another year. If the signal did fire, this
        // only repeats the same settings.
        cxGrid1DBTLataksTFocusedRecordChanged();
    }
}

// The check against rows_ lets callers use the result as an index once they have ruled out -1.
int TORokH::FocusedRow() const {
    const int r = cxGrid1DBTLataksT->currentRow();
    return (r >= 0 && r < static_cast<int>(rows_.size())) ? r : -1;
}

void TORokH::FocusYear(int year) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Rok == year) cxGrid1DBTLataksT->setCurrentCell(static_cast<int>(i), 0);
}

void TORokH::FormShow() {
    setWindowTitle(Q(c_.ProgramTitle + "  " + "Okres rozliczeniowy dla " + c_.CompanyCaption));
    CancelBtn->setVisible(c_.PreparedYear == 0);
    navigatorClicked_ = false;
    cxGrid1DBTLataksT->setFocus();
}

void TORokH::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the focus from jumping back to the grid.
    if (!e->spontaneous()) FormShow();
}

// Proposes the month of the focused year's last document. Month 3 selects index 2 and is noted in
// LastDocumentMonth. An empty Ostdata selects index 0 and leaves LastDocumentMonth alone, and a
// date that yields no month changes neither.
void TORokH::cxGrid1DBTLataksTFocusedRecordChanged() {
    if (!c_.DataEventsEnabled) return;
    const int r = FocusedRow();
    const int n = static_cast<int>(rows_.size());
    NavigatorInfo->setText(n == 0 ? "<Brak danych>" : QString("%1 z %2").arg(r + 1).arg(n));
    if (r < 0) return;
    const YearRow& row = rows_[static_cast<std::size_t>(r)];
    cxLabelFolder->setText(Q(" " + std::to_string(row.Rok) + "    firma : " + c_.CompanyCaption));
    const int month = MonthOfLastDocument(row);
    if (!row.Ostdata.empty() && month > 0) {
        c_.LastDocumentMonth = month;
        cxCombMcKsieg->setCurrentIndex(month - 1);
    } else if (row.Ostdata.empty()) {
        cxCombMcKsieg->setCurrentIndex(0);
    }
}

// A navigator button sets the flag and a mouse press in the grid clears it, so quick clicks on the
// navigator cannot accept the dialog.
void TORokH::cxGrid1DBTLataksTDblClick() {
    if (navigatorClicked_) return;
    accept();
}

void TORokH::cxGrid1DBTLataksTMouseDown() { navigatorClicked_ = false; }

void TORokH::cxGrid1DBTLataksTNavigatorButtonsButtonClick(int button) {
    navigatorClicked_ = true;
    const int n = static_cast<int>(rows_.size());
    if (n == 0) return;
    int r = FocusedRow();
    // The clamping keeps r within 0..n-1 even when nothing is focused: from -1 both prior and next
    // give 0. With five rows, next on row 4 stays on 4.
    switch (button) {
        case 0: r = 0; break;
        case 1: r = std::max(0, r - 1); break;
        case 2: r = std::min(n - 1, r + 1); break;
        default: r = n - 1; break;
    }
    cxGrid1DBTLataksT->setCurrentCell(r, 0);
}

// With nothing focused r is -1, so the first step lands on row 0. On the last row nothing moves.
void TORokH::cxGrid1DBTLataksTMouseWheelDown() {
    const int r = FocusedRow();
    if (r + 1 < static_cast<int>(rows_.size())) cxGrid1DBTLataksT->setCurrentCell(r + 1, 0);
}

void TORokH::cxGrid1DBTLataksTMouseWheelUp() {
    const int r = FocusedRow();
    if (r > 0) cxGrid1DBTLataksT->setCurrentCell(r - 1, 0);
}

// Only opens the box with a proposed year; nothing is added until editing ends and cxRok1Exit
// runs.
void TORokH::NowyBtnClick() {
    cxRok1->setText(Q(c_.CurrentYearText));
    LayRok->show();
    cxRok1->setFocus();
    // The proposed year is selected, so a typed year replaces it (the four-digit
    // mask would otherwise refuse every key with the caret at its end).
    cxRok1->selectAll();
}

void TORokH::cxRok1Exit() {
    std::string text = cxRok1->text().toStdString();
    if (text.empty() || (text.find_first_not_of(' ') == std::string::npos)) {
        cxRok1->setText(Q(c_.CurrentYearText));
    } else {
        int focusYear = 0;
        qz::ui::GuardedRun([&] {
            AddYearFromBox(p_, c_, text, &focusYear);
        });
        // A focusYear still at 0 means no year was reported back, so the year focused so far is
        // kept. It is looked up before Reload replaces rows_.
        Reload(focusYear != 0 ? focusYear : (FocusedRow() >= 0 ? rows_[static_cast<std::size_t>(FocusedRow())].Rok : 0));
    }
    LayRok->hide();
    cxGrid1DBTLataksT->setFocus();
}

void TORokH::KasujBtnClick() {
    const int r = FocusedRow();
    if (r < 0) return;
    const int year = rows_[static_cast<std::size_t>(r)].Rok;
    if (RemoveYearAsked(p_, c_.CompanyDataPath, year)) {
        // The following year must be taken from the old rows_. With 2021, 2022 and 2023, deleting
        // 2022 moves the focus to 2023; deleting 2023 passes 0, and Reload settles on the last row
        // left, 2022.
        const int next = r + 1 < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(r + 1)].Rok : 0;
        Reload(next);
    }
    cxGrid1DBTLataksT->setFocus();
}

// Serves both outcomes, told apart by the accepted flag. The row pointer leads into rows_, so it
// holds only until the next Reload, and it is null when no row is focused. The month goes as a
// zero-based index and an invalid date as zeros.
void TORokH::FormClose(int result) {
    const int r = FocusedRow();
    const QDate d = cxDateEdit1->date();
    ClosePeriod(p_, c_, result == QDialog::Accepted, r >= 0 ? &rows_[static_cast<std::size_t>(r)] : nullptr, rows_,
                cxCombMcKsieg->currentIndex(), d.isValid() ? d.year() : 0, d.month(), d.day());
}

// Both accept and reject end here. closing_ is set first so that the year box losing focus adds no
// year, and FormClose precedes the base call so that ClosePeriod has run before the finished
// signal goes out.
void TORokH::done(int r) {
    closing_ = true;
    FormClose(r);
    QDialog::done(r);
}

bool TORokH::eventFilter(QObject* watched, QEvent* event) {
    // The press is not consumed, so the table still selects the row under the mouse.
    if (watched == cxGrid1DBTLataksT->viewport() && event->type() == QEvent::MouseButtonPress) {
        cxGrid1DBTLataksTMouseDown();
    } else if (watched == cxGrid1DBTLataksT->viewport() && event->type() == QEvent::Wheel) {
        // One wheel event moves the focus by one row; returning true keeps the table from
        // scrolling as well.
        auto* w = static_cast<QWheelEvent*>(event);
        if (w->angleDelta().y() < 0) cxGrid1DBTLataksTMouseWheelDown();
        else cxGrid1DBTLataksTMouseWheelUp();
        return true;
    } else if (watched == cxGrid1DBTLataksT && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The keypad modifier is not tested, so Delete on the keypad counts as plain too.
        const bool plainDelete = k->key() == Qt::Key_Delete &&
                                 !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        // Enter goes on to the month; so does Delete with Shift, Ctrl or Alt,
        // which removes nothing.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || (k->key() == Qt::Key_Delete && !plainDelete)) {
            if (cxCombMcKsieg->isEnabled()) cxCombMcKsieg->setFocus();
            return true;
        }
        // Plus works like Insert on the keypad only; the one on the main keyboard is left to the
        // table.
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier))) {
            NowyBtnClick();
            return true;
        }
        if (plainDelete) {
            KasujBtnClick();
            return true;
        }
        if (k->key() == Qt::Key_F1) {
            qz::os::OpenUrl(p_.helpUrl);
            cxGrid1DBTLataksT->setFocus();
            return true;
        }
    } else if (watched == cxCombMcKsieg && event->type() == QEvent::KeyPress) {
        // The month box takes no typing: Enter, Delete and any character move
        // on, so a letter never changes the month unseen.
        auto* k = static_cast<QKeyEvent*>(event);
        // While the list is dropped down its keys are left alone, so Enter can pick a month there.
        const bool listOpen = cxCombMcKsieg->view() && cxCombMcKsieg->view()->isVisible();
        if (!listOpen && (PlainEnter(*k) || k->key() == Qt::Key_Delete || TypedCharacter(*k))) {
            focusNextChild();
            return true;
        }
    } else if (watched == cxDateEdit1 && event->type() == QEvent::KeyPress) {
        // Enter, and any character but a digit, goes on to "&Dalej".
        auto* k = static_cast<QKeyEvent*>(event);
        // Digits must reach the date edit to be entered. Tab and the arrow keys are not typed
        // characters either, so they keep their usual work.
        const bool digit = k->text().size() == 1 && k->text().at(0).isDigit();
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || (TypedCharacter(*k) && !digit)) {
            qz::ui::FocusWithMark(OKBtn);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::shared
