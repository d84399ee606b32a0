/*
 * Takes one CSV file from the file dialog to an import's list in stages, each a callback of the
 * profile: cut into lines, split into rows, converted by the chosen scheme into staged rows,
 * written to the staging table and exported. The window keeps the split rows with their numbers,
 * the chosen scheme and a count of staged rows; the staged rows themselves stay behind the
 * callbacks and come back only as texts to show. FormCreate has to succeed before FormShow, and
 * the export does nothing until a conversion has left staged rows. CreationFailed rejects the
 * dialog, which keeps Run from opening it after a failed FormShow.
 */
#include "imports/CsvConverterWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/WorkingContext.h"
#include "platform/db/Errors.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/ComboChain.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"
#include "shared/CsvSplit.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }


// Display text only: both messages below are built from it, so they name the same characters. The
// search itself is the profile's split step, and a separator added there has to be added here by
// hand.
const std::string kCandidates = "\";\" \",\" \"|\" \"Tab\" ";

std::string SeparatorRuleText() {
    return "Program szuka w pierwszym wierszu znaku oddzielającego pola.\rProgram sprawdza istnienie znaku " +
           kCandidates +
           "\r\rDla pliku rozdzielanego znakiem \",\" (przecinek) liczby muszą \rbyć w formacie z kropką "
           "oddzielającą miejsca po \"przecinku\".\rW innym przypadku program błędnie utworzy dwa pola : przed i po "
           "przecinku.\r\rNależy wygenerować plik *.csv zawierający jeden z tych znaków\r\rW innej sytuacji "
           "skontaktuj się z autorem programu w celu \raktualizacji programu umożliwiającego wczytywanie plików csv "
           "\rzawierającego inny znak oddzielający pola.";
}

std::string NoSeparatorText() {
    return "Program nie znalazl znaku oddzielającego pola.\rProgram sprawdza istnienie znaku " + kCandidates +
           "\r\rNależy wygenerować plik *.csv zawierający jeden z tych znaków\r\rW innej sytuacji skontaktuj się z "
           "autorem programu w celu\raktualizacji programu umożliwiającego wczytywanie plików csv\rzawierającego "
           "inny znak oddzielający pola.";
}

// The wait notice of a step, when the profile shows it; a warning ends it first.
class Notice {
public:
    explicit Notice(bool shown) {
        // Stays null when the profile wants no notice; Finish then does nothing, so the steps can
        // use a Notice without asking.
        if (shown) progress_ = qz::ui::Dialogs().StartProgress(qz::ui::PleaseWait, 0);
    }
    ~Notice() { Finish(); }
    // The destructor calls this again after an explicit call and progress_ is not reset, so the
    // progress object's own Finish has to bear being repeated.
    void Finish() {
        if (progress_) progress_->Finish();
    }
    // The port holds this notice by pointer, so a step may call it while it runs but must not keep
    // it. The first warning ends the notice for good; the rest of the step goes on without one.
    WarnPort Warn() {
        return [this](const std::string& caption, const std::string& text) {
            Finish();
            WarnByMessage(caption, text);
        };
    }

private:
    std::unique_ptr<qz::ui::Progress> progress_;
};

}  // namespace

void WarnByMessage(const std::string& caption, const std::string& text) {
    Messages().Show(MessageKind::WarningOk, caption, text);
}

bool AskByMessage(const std::string& caption, const std::string& text) {
    return Messages().Show(MessageKind::WarningYesNo, caption, text);
}

std::string ImportWindowTitle(const std::string& text) {
    const auto& c = qz::core::Ctx();
    // Only the company gets spacing here; the text is set directly against the program's title and
    // the year, so any spaces between them have to come from those parts.
    return c.ProgramTitle + text + c.CurrentYearText + "    dla: " + c.CompanyCaption;
}

CsvConverterWindow::CsvConverterWindow(qz::core::TDM& dm, ConverterProfile profile, QWidget* parent)
    : QDialog(parent), dm_(dm), profile_(std::move(profile)) {
    setObjectName(profile_.objectName);
    setWindowTitle(profile_.title);
    auto* main = new QVBoxLayout(this);
    splitGrid_ = new QTableView(this);
    splitModel_ = new QStandardItemModel(this);
    splitGrid_->setModel(splitModel_);
    splitGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    splitGrid_->setTabKeyNavigation(false);   // Tab leaves the rows for the scheme
    main->addWidget(splitGrid_, 2);
    // The split rows: a navigator under them and a header menu to hide and show columns.
    auto* splitNavigator = new QLabel(this);
    splitNavigator->setObjectName("SplitNavigator");
    qz::ui::AttachNavigator(splitNavigator, splitGrid_);
    qz::ui::EnableColumnMenu(splitGrid_->horizontalHeader());
    main->addWidget(splitNavigator);

    // The scheme, then the column choices in rows of labels over their lists.
    choice_ = new QGroupBox("Wybór kolumn", this);
    auto* grid = new QGridLayout(choice_);
    grid->addWidget(new QLabel(profile_.schemeCaption, choice_), 0, 0);
    schemeCombo_ = new QComboBox(choice_);
    for (const auto& n : profile_.schemes) schemeCombo_->addItem(Q(n));
    grid->addWidget(schemeCombo_, 1, 0);
    const int count = static_cast<int>(profile_.columns.size()), perRow = profile_.columnsPerRow;
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(Q(profile_.columns[static_cast<std::size_t>(i)]), choice_);
        auto* combo = new QComboBox(choice_);
        combo->addItem("Brak");
        // The index in the list is the column number itself: 0 is "Brak" and 7 is "Kol. 7", and
        // these numbers are what loadScheme returns and saveScheme receives. The limit of 25
        // matches the headings in ShowSplitRows, so the two have to change together.
        for (int k = 1; k <= 25; ++k) combo->addItem(QString("Kol. %1").arg(k));
        combo->setEnabled(false);
        // Each choice takes two grid rows, the label over its list, and column 0 is left to the
        // scheme. With 8 choices per row, i = 9 gives r = (9 / 8) * 2 = 2 and c = 1 + 9 % 8 = 2,
        // so the label is in row 2 and the list in row 3. columnsPerRow divides here and must not
        // be 0.
        const int r = (i / perRow) * 2, c = 1 + i % perRow;
        grid->addWidget(label, r, c);
        grid->addWidget(combo, r + 1, c);
        columnLabels_.push_back(label);
        columnCombos_.push_back(combo);
    }
    convertBtn_ = new QPushButton("&Wykonaj konwersję", choice_);
    convertBtn_->setEnabled(false);
    // Puts the button level with the last row of lists and right of their last column: 10 choices
    // at 8 per row give (17 / 8) * 2 - 1 = row 3, column 9.
    grid->addWidget(convertBtn_, ((count + perRow - 1) / perRow) * 2 - 1, perRow + 1);
    main->addWidget(choice_);

    stagedGrid_ = new QTableView(this);
    stagedModel_ = new QStandardItemModel(this);
    stagedGrid_->setModel(stagedModel_);
    stagedGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stagedGrid_->setTabKeyNavigation(false);
    main->addWidget(stagedGrid_, 2);
    if (profile_.stagedNavigator) {
        stagedGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* stagedNavigator = new QLabel(this);
        stagedNavigator->setObjectName("StagedNavigator");
        qz::ui::AttachNavigator(stagedNavigator, stagedGrid_);
        main->addWidget(stagedNavigator);
    }
    new qz::ui::ColumnFitter(stagedGrid_);  // fitted to the width while maximised

    auto* buttons = new QHBoxLayout;
    exportBtn_ = new QPushButton(profile_.exportCaption, this);
    deleteBtn_ = new QPushButton("&Kasuj ", this);
    closeBtn_ = new QPushButton("&Zakończ  ", this);
    exportBtn_->setEnabled(false);
    buttons->addWidget(exportBtn_);
    buttons->addWidget(deleteBtn_);
    buttons->addStretch();
    buttons->addWidget(closeBtn_);
    main->addLayout(buttons);
    // Hidden until FormShow has split the lines and shows them again; until then there are no rows
    // to choose columns for.
    choice_->hide();
    stagedGrid_->hide();
    exportBtn_->hide();
    deleteBtn_->hide();

    connect(schemeCombo_, qOverload<int>(&QComboBox::activated), this, &CsvConverterWindow::SchemeChosen);
    connect(convertBtn_, &QPushButton::clicked, this, &CsvConverterWindow::WykonajBtnClick);
    connect(exportBtn_, &QPushButton::clicked, this, &CsvConverterWindow::cxOKBtnClick);
    connect(deleteBtn_, &QPushButton::clicked, this, &CsvConverterWindow::KasujBtnClick);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    // A double click arrives whatever the button's state, so the button is asked first, as for the
    // Enter key in eventFilter.
    connect(stagedGrid_, &QTableView::doubleClicked, this, [this] {
        if (exportBtn_->isEnabled()) cxOKBtnClick();
    });
    splitGrid_->installEventFilter(this);
    stagedGrid_->installEventFilter(this);
    // The scheme and the column choices are one row of drop-down lists.
    std::vector<QComboBox*> chain{schemeCombo_};
    chain.insert(chain.end(), columnCombos_.begin(), columnCombos_.end());
    new qz::ui::ComboChain(std::move(chain), convertBtn_, this);
    resize(profile_.width, profile_.height);
}

// Delete in the split rows deletes the current row, Enter there moves to the
// scheme; Enter in the staged rows exports them.
bool CsvConverterWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the two grids are watched, so moving the focus on to the button itself changes nothing:
    // it keeps the state the last focused grid gave it and can still be clicked.
    if (event->type() == QEvent::FocusIn && profile_.deleteFromSplitOnly) {
        if (watched == splitGrid_) deleteBtn_->setEnabled(true);
        if (watched == stagedGrid_) deleteBtn_->setEnabled(false);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == splitGrid_ && key == Qt::Key_Delete) {
        KasujBtnClick();
        return true;
    }
    if (watched == splitGrid_ && enter) {
        schemeCombo_->setFocus();
        return true;
    }
    // Enter is consumed even when there is nothing to export; passed on, it could reach QDialog,
    // which answers Enter by clicking its default button.
    if (watched == stagedGrid_ && enter) {
        if (exportBtn_->isEnabled()) cxOKBtnClick();
        return true;
    }
    if (watched == stagedGrid_ && key == Qt::Key_Delete) return true;
    return QDialog::eventFilter(watched, event);
}

bool CsvConverterWindow::FormCreate() {
    auto& c = qz::core::Ctx();
    qz::ui::FileDialogRequest req;
    req.initialFolder = c.RqRootFolder + "-PARAM-";
    req.fileName = "*.CSV";
    req.filter = "Nazwa pliku|*.csv";
    req.defaultExtension = "csv";
    req.mustExist = true;
    const auto path = qz::ui::Dialogs().OpenFile(req);
    if (!path) {
        setResult(QDialog::Rejected);
        return false;
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // For an empty file the copy sets the fail state of bytes, not of in, so an empty file passes
    // this test and goes on. What is caught here is a file that could not be opened.
    if (!in) {
        WarnByMessage("Uwaga !", "Nie można odczytać pliku : " + *path);
        setResult(QDialog::Rejected);
        return false;
    }
    // A file with a zero byte in its first block is no text file (a spreadsheet saved
    // as it is, an archive), whether or not a byte of its signature is an end-of-file mark.
    if (qz::shared::LooksBinary(bytes.str())) {
        WarnByMessage("Uwaga !", "Wybrany plik nie jest plikiem tekstowym *.csv : \r" + *path +
                               "\r\rNależy wygenerować plik *.csv " + profile_.binaryNote);
        setResult(QDialog::Rejected);
        return false;
    }
    // The end-of-file mark still ends the file; text after it is named, not lost unsaid.
    if (const int markLine = qz::shared::EndOfFileMarkLine(bytes.str()))
        WarnByMessage("Uwaga !", qz::shared::EndOfFileMarkText(markLine, *path));
    // A UTF-8 file holding Windows-1250 lines: both read, those lines named.
    if (const auto cp1250 = qz::shared::Cp1250LinesOfUtf8File(bytes.str()); !cp1250.empty())
        WarnByMessage("Uwaga !", qz::shared::MixedEncodingText(cp1250, *path));
    lines_ = profile_.readLines(bytes.str());
    // Too few lines bring a warning, not a refusal: the result is still Accepted and FormShow
    // follows.
    if (!profile_.noDataText.empty() && lines_.size() <= 1) WarnByMessage("Uwaga !", profile_.noDataText);
    setResult(QDialog::Accepted);
    return true;
}

void CsvConverterWindow::FormShow() {
    if (profile_.shownTitle) setWindowTitle(Q(ImportWindowTitle(profile_.shownTitle)));
    // setCurrentIndex does not emit activated, so SchemeChosen does not run here and no scheme is
    // loaded; the lists merely start at "Brak", disabled.
    schemeCombo_->setCurrentIndex(0);
    for (auto* cb : columnCombos_) {
        cb->setCurrentIndex(0);
        cb->setEnabled(false);
    }
    WarnByMessage("Uwaga !", SeparatorRuleText());
    Notice notice(profile_.waitNotice);
    CsvRows rows;
    // The rows are taken over even when no separator was found, so the operator sees whatever
    // split left in them. The notice is finished before that warning so that it does not stay up
    // beside the message.
    const bool separatorFound = profile_.split(lines_, rows);
    notice.Finish();
    if (!separatorFound) WarnByMessage("Uwaga !", NoSeparatorText());
    rows_ = std::move(rows);
    rowNumbers_.resize(rows_.size());
    // Numbers start at 1 and are tied to the rows before a deletion can shift their indexes.
    for (std::size_t i = 0; i < rowNumbers_.size(); ++i) rowNumbers_[i] = static_cast<int>(i) + 1;
    ShowSplitRows();
    choice_->show();
    stagedGrid_->show();
    exportBtn_->show();
    exportBtn_->setEnabled(false);
    deleteBtn_->show();
    try {
        profile_.ensureSchemes();
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), profile_.schemesFile);
        return;
    }
    WarnByMessage("Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
    splitGrid_->setFocus();
}

void CsvConverterWindow::Run() {
    if (!FormCreate()) return;
    FormShow();
    if (result() != QDialog::Rejected) qz::ui::Dialogs().RunModal(*this);
}

void CsvConverterWindow::ShowSplitRows() {
    // clear drops the headings along with the rows, so they are set anew. A row with fewer than 25
    // fields simply has no items in its last columns.
    splitModel_->clear();
    QStringList headers{"ID"};
    for (int k = 1; k <= 25; ++k) headers << QString("Kol%1").arg(k);
    splitModel_->setHorizontalHeaderLabels(headers);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        QList<QStandardItem*> items{new QStandardItem(QString::number(rowNumbers_[i]))};
        for (const auto& f : rows_[i]) items << new QStandardItem(Q(f));
        splitModel_->appendRow(items);
    }
    if (!rows_.empty()) splitGrid_->selectRow(0);
}

void CsvConverterWindow::ShowStaged() {
    stagedModel_->clear();
    QStringList headers;
    for (const auto& h : profile_.stagedHeaders) headers << Q(h);
    stagedModel_->setHorizontalHeaderLabels(headers);
    const auto texts = profile_.stagedTexts();
    for (const QStringList& row : texts) {
        QList<QStandardItem*> items;
        for (const QString& v : row) items << new QStandardItem(v);
        stagedModel_->appendRow(items);
    }
    // Counted from the texts just shown, so the number that enables and guards the export agrees
    // with the grid.
    staged_ = static_cast<int>(texts.size());
}

void CsvConverterWindow::CreationFailed(const std::string& error, const std::string& table) {
    WarnByMessage("Uwaga !", error + "\r\rProblem podczas próby utworzenia zbioru : " + table);
    reject();
}

// Index 0 takes the same path: it disables the lists and the conversion, yet showScheme and
// loadScheme are still called with 0, so a profile has to have an answer for it.
void CsvConverterWindow::SchemeChosen(int index) {
    scheme_ = index;
    const bool on = index > 0;
    convertBtn_->setEnabled(on);
    for (auto* cb : columnCombos_) cb->setEnabled(on);
    if (profile_.showScheme) profile_.showScheme(index);
    std::vector<int> cols;
    try {
        cols = profile_.loadScheme(index);
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), profile_.schemesFile);
        return;
    }
    // Stops at the shorter of the two. A scheme of {3, 1} sets the first list to "Kol. 3" and the
    // second to "Kol. 1", and any further lists keep what they showed.
    for (std::size_t i = 0; i < cols.size() && i < columnCombos_.size(); ++i) columnCombos_[i]->setCurrentIndex(cols[i]);
}

void CsvConverterWindow::WykonajBtnClick() {
    if (scheme_ <= 0) return;
    std::vector<int> cols;
    for (auto* cb : columnCombos_) cols.push_back(cb->currentIndex());
    // Saved before the conversion, so the choice of columns is remembered even when a reading
    // error stops it.
    profile_.saveScheme(scheme_, cols);
    bool stopped = false;
    {
        // The notice goes before the first warning of the conversion.
        Notice notice(profile_.waitNotice);
        stopped = profile_.convert(rows_, rowNumbers_, scheme_, cols, notice.Warn());
    }
    try {
        // Runs after a stopped conversion too, so whatever was staged before the stop is written
        // and can be exported. When the writing fails, the staged rows are dropped and the grid
        // refreshed first, so that it does not show rows the table lacks while the warning is up.
        profile_.writeStaged();
    } catch (const qz::db::DbError& e) {
        profile_.dropStaged();
        ShowStaged();
        CreationFailed(e.what(), profile_.stagingFile);
        return;
    }
    ShowStaged();
    exportBtn_->setEnabled(staged_ > 0);
    // After a stop the focus returns to the split rows, where the offending row can be deleted,
    // even if some staged rows are ready for export.
    if (stopped || staged_ == 0)
        splitGrid_->setFocus();
    else
        stagedGrid_->setFocus();
}

void CsvConverterWindow::cxOKBtnClick() {
    if (staged_ == 0) return;
    Notice notice(profile_.waitNotice);
    try {
        // The notice is still in scope in the catch below, unlike in WykonajBtnClick, so it has to
        // be finished there by hand before the failure is shown.
        profile_.exportStaged(notice.Warn());
    } catch (const std::exception& e) {
        notice.Finish();
        CreationFailed(e.what(), profile_.listFile);
        return;
    }
    notice.Finish();
    // A successful export also closes through reject, so the dialog's result does not tell an
    // export from a cancelled window.
    reject();
}

void CsvConverterWindow::KasujBtnClick() {
    const int r = splitGrid_->currentIndex().isValid() ? splitGrid_->currentIndex().row() : -1;
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !",
                         "Kasowanie wybranych pozycji z tabeli ? \r\rCzy chcesz usunąć ?"))
        return;
    // The grid, rows_ and rowNumbers_ share one index, so the row has to leave all three. The
    // other numbers stay: deleting the second of 1, 2, 3 leaves 1, 3, and the row now at index 1
    // is still reported as 3. Rows already staged are not touched; the deletion counts from the
    // next conversion.
    rows_.erase(rows_.begin() + r);
    rowNumbers_.erase(rowNumbers_.begin() + r);
    splitModel_->removeRow(r);
    splitGrid_->setFocus();
}

}  // namespace qz::imports
