// The formula page of the balance-sheet windows: the read-only grid of the
// annex's formula rows in WIERSZ order and the formula edit of the current row,
// whose text is stored in the table when the edit is left.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/db/Table.h"
#include "statements/TOBilans.h"

namespace qz::statements {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Creates the grid and the formula edit that LoadFormulaRows and ShowFormulaOfCurrentRow fill, so
// it has to run before them.
void TOBilansForm::BuildFormulaPage(QWidget* page) {
    auto* l = new QVBoxLayout(page);
    cxGrid1 = new QTableWidget(0, 3, page);
    cxGrid1->setObjectName("cxGrid1");
    cxGrid1->setHorizontalHeaderLabels({"Lp", "Opis", "FORMUŁA"});
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1->setWordWrap(false);
    cxGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGrid1->setColumnWidth(0, 40);
    cxGrid1->setColumnWidth(2, 260);
    cxGrid1->installEventFilter(this);
    l->addWidget(cxGrid1, 1);

    EditFormulaCaption = new QPushButton("Edytuj formułę - kliknij tutaj aby przejść do Edycji", page);
    EditFormulaCaption->setObjectName("EditFormulaCaption");
    EditFormulaCaption->setFlat(true);
    EditFormulaCaption->setAutoDefault(false);
    // The button takes no keyboard itself; its click passes the keyboard on to the formula edit.
    EditFormulaCaption->setFocusPolicy(Qt::NoFocus);
    l->addWidget(EditFormulaCaption);
    l->addWidget(new QLabel("Formuła np.  [+OWN 010] [-OMA 010-01]  dostępne kody :  OWN, OMA, SWN, SMA, SAL  gdzie "
                            "O-obroty  S-saldo ",
                            page));
    cxDBEditFormula = new QLineEdit(page);
    cxDBEditFormula->setObjectName("cxDBEditFormula");
    cxDBEditFormula->setMaxLength(255);
    cxDBEditFormula->installEventFilter(this);
    l->addWidget(cxDBEditFormula);

    // textEdited comes from typing and not from setText, so writing the capitals back does not
    // call this again. setText sends the cursor to the end, hence the position is put back: a
    // letter typed in mid-formula leaves it right behind that letter.
    connect(cxDBEditFormula, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = cxDBEditFormula->cursorPosition();
        cxDBEditFormula->setText(upper);
        cxDBEditFormula->setCursorPosition(pos);
    });
    connect(cxGrid1, &QTableWidget::cellDoubleClicked, this, [this] { BtnEdytujClick(); });
    connect(EditFormulaCaption, &QPushButton::clicked, this, &TOBilansForm::BtnEdytujClick);
    // A click on another row takes the keyboard from the edit first, so SaveFormula still finds
    // the old row current; after that the row changes and its formula is shown.
    connect(cxGrid1, &QTableWidget::currentCellChanged, this, [this] { ShowFormulaOfCurrentRow(); });
}

// Fills formulaRows_ and the grid in the same order, so grid row i is formulaRows_[i]. Saving and
// showing both rely on that match, and the grid must not be sorted on its own.
void TOBilansForm::LoadFormulaRows() {
    formulaRows_.clear();
    qz::db::Table t;
    t.Open(yearFolder_, Names(annex_).formulaTable);
    t.SetIndexName("WIERSZX");
    const int wiersz = t.FieldIndex("WIERSZ"), opis = t.FieldIndex("OPIS"), formula = t.FieldIndex("FORMULA");
    std::vector<std::string> captions;
    t.ForEachRowWithId([&](std::int64_t id, const std::vector<qz::db::Value>& row) {
        formulaRows_.push_back({id, static_cast<int>(row[static_cast<std::size_t>(wiersz)].AsInt()),
                                row[static_cast<std::size_t>(formula)].AsString()});
        captions.push_back(row[static_cast<std::size_t>(opis)].AsString());
    });
    // With signals blocked, filling the grid does not call ShowFormulaOfCurrentRow for half-filled
    // rows; it is called once at the end, also when the table is empty.
    const QSignalBlocker block(cxGrid1);
    cxGrid1->setRowCount(static_cast<int>(formulaRows_.size()));
    for (std::size_t i = 0; i < formulaRows_.size(); ++i) {
        const int r = static_cast<int>(i);
        cxGrid1->setItem(r, 0, new QTableWidgetItem(QString::number(formulaRows_[i].row)));
        cxGrid1->setItem(r, 1, new QTableWidgetItem(Q(captions[i])));
        cxGrid1->setItem(r, 2, new QTableWidgetItem(Q(formulaRows_[i].formula)));
    }
    if (!formulaRows_.empty()) cxGrid1->setCurrentCell(0, 0);
    ShowFormulaOfCurrentRow();
}

// Without a current row the edit is emptied and disabled, and BtnEdytujClick then leaves the
// keyboard where it is.
void TOBilansForm::ShowFormulaOfCurrentRow() {
    const int r = cxGrid1->currentRow();
    const bool any = r >= 0 && r < static_cast<int>(formulaRows_.size());
    cxDBEditFormula->setEnabled(any);
    cxDBEditFormula->setText(any ? Q(formulaRows_[static_cast<std::size_t>(r)].formula) : QString());
}

void TOBilansForm::BtnEdytujClick() {
    if (cxDBEditFormula->isEnabled()) cxDBEditFormula->setFocus();
}

// Stores the edit's text into the current row, found again in the table by its row id. An
// unchanged text is not written. The copy in memory and the grid cell follow after Post, so when a
// step before that fails, the old formula stays known and the text still counts as changed.
void TOBilansForm::SaveFormula() {
    if (savingFormula_) return;
    const int r = cxGrid1->currentRow();
    if (r < 0 || r >= static_cast<int>(formulaRows_.size())) return;
    FormulaRow& row = formulaRows_[static_cast<std::size_t>(r)];
    const std::string text = cxDBEditFormula->text().toUpper().toStdString();
    if (text == row.formula) return;
    savingFormula_ = true;
    // Clears the flag on every way out, the early return and an exception included. Otherwise one
    // failed save would block all later ones.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{savingFormula_};
    qz::db::Table t;
    t.Open(yearFolder_, Names(annex_).formulaTable);
    if (!t.GotoRowId(row.rowId)) return;
    t.Edit();
    t.SetField("FORMULA", qz::db::Value(text));
    t.Post();
    row.formula = text;
    cxGrid1->item(r, 2)->setText(Q(text));
}

}  // namespace qz::statements
