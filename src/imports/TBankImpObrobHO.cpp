#include "imports/TBankImpObrobHO.h"

#include <QComboBox>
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
#include <sstream>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/WorkingContext.h"
#include "imports/BankStatement.h"
#include "platform/db/Errors.h"
#include "platform/os/Text.h"
#include "platform/ui/ColumnTools.h"
#include "platform/ui/ComboChain.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/MessagePort.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const kColumnCaptions[7] = {"Data", "Opis 1", "Opis 2", "Opis 3", "Kwota uzn./obc.", "Kwota uznania (+)",
                                        "Rachunek kontrahenta"};

const std::string kCandidates = "\";\" \",\" \"|\" \"Tab\" ";

}  // namespace

TBankImpObrobHO::TBankImpObrobHO(qz::core::TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("TBankImpObrobHO");
    setWindowTitle("Import BANK");
    auto* main = new QVBoxLayout(this);
    splitGrid_ = new QTableView(this);
    splitModel_ = new QStandardItemModel(this);
    splitGrid_->setModel(splitModel_);
    splitGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    main->addWidget(splitGrid_, 2);
    // The split rows: a navigator under them and a header menu to hide and show columns.
    auto* splitNavigator = new QLabel(this);
    splitNavigator->setObjectName("SplitNavigator");
    qz::ui::AttachNavigator(splitNavigator, splitGrid_);
    qz::ui::EnableColumnMenu(splitGrid_->horizontalHeader());
    main->addWidget(splitNavigator);

    choice_ = new QGroupBox("Wybór kolumn", this);
    auto* row = new QHBoxLayout(choice_);
    auto* tl = new QVBoxLayout;
    tl->addWidget(new QLabel("Schemat dla banku ", choice_));
    templateCombo_ = new QComboBox(choice_);
    for (const auto& n : BankTemplateNames()) templateCombo_->addItem(Q(n));
    tl->addWidget(templateCombo_);
    row->addLayout(tl);
    for (int i = 0; i < 7; ++i) {
        auto* l = new QVBoxLayout;
        columnLabels_[i] = new QLabel(kColumnCaptions[i], choice_);
        columnCombos_[i] = new QComboBox(choice_);
        columnCombos_[i]->addItem("Brak");
        for (int k = 1; k <= 25; ++k) columnCombos_[i]->addItem(QString("Kol. %1").arg(k));
        columnCombos_[i]->setEnabled(false);
        l->addWidget(columnLabels_[i]);
        l->addWidget(columnCombos_[i]);
        row->addLayout(l);
    }
    amountLabel_ = columnLabels_[4];
    columnLabels_[5]->hide();
    columnCombos_[5]->hide();
    convertBtn_ = new QPushButton("&Wykonaj konwersję", choice_);
    convertBtn_->setEnabled(false);
    row->addWidget(convertBtn_);
    main->addWidget(choice_);

    stagedGrid_ = new QTableView(this);
    stagedModel_ = new QStandardItemModel(this);
    stagedGrid_->setModel(stagedModel_);
    stagedGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    main->addWidget(stagedGrid_, 2);
    new qz::ui::ColumnFitter(stagedGrid_);   // fitted to the width while maximised

    auto* buttons = new QHBoxLayout;
    exportBtn_ = new QPushButton("&Eksportuj do banku", this);
    deleteBtn_ = new QPushButton("&Kasuj ", this);
    closeBtn_ = new QPushButton("&Zakończ  ", this);
    exportBtn_->setEnabled(false);
    buttons->addWidget(exportBtn_);
    buttons->addWidget(deleteBtn_);
    buttons->addStretch();
    buttons->addWidget(closeBtn_);
    main->addLayout(buttons);
    choice_->hide();
    stagedGrid_->hide();
    exportBtn_->hide();
    deleteBtn_->hide();

    connect(templateCombo_, qOverload<int>(&QComboBox::activated), this, &TBankImpObrobHO::TemplateChosen);
    connect(convertBtn_, &QPushButton::clicked, this, &TBankImpObrobHO::WykonajBtnClick);
    connect(exportBtn_, &QPushButton::clicked, this, &TBankImpObrobHO::cxOKBtnClick);
    connect(deleteBtn_, &QPushButton::clicked, this, &TBankImpObrobHO::KasujBtnClick);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(stagedGrid_, &QTableView::doubleClicked, this, [this] {
        if (exportBtn_->isEnabled()) cxOKBtnClick();
    });
    splitGrid_->installEventFilter(this);
    stagedGrid_->installEventFilter(this);
    // The template and the seven column combos are one row of drop-down lists.
    std::vector<QComboBox*> chain{templateCombo_};
    chain.insert(chain.end(), columnCombos_.begin(), columnCombos_.end());
    new qz::ui::ComboChain(std::move(chain), convertBtn_, this);
    resize(1200, 700);
}

// Delete in the split rows deletes the current row, Enter there moves to the
// template; Enter in the staged transactions exports them.
bool TBankImpObrobHO::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == splitGrid_ && key == Qt::Key_Delete) {
        KasujBtnClick();
        return true;
    }
    if (watched == splitGrid_ && enter) {
        templateCombo_->setFocus();
        return true;
    }
    if (watched == stagedGrid_ && enter) {
        if (exportBtn_->isEnabled()) cxOKBtnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TBankImpObrobHO::FormCreate() {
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
    if (!in) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !", "Nie można odczytać pliku : " + *path);
        setResult(QDialog::Rejected);
        return false;
    }
    const auto file = ReadBankStatement(bytes.str());
    if (file.problem == BankReadProblem::Binary) {
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        "Wybrany plik nie jest plikiem tekstowym *.csv : \r" + *path +
                            "\r\rNależy wygenerować plik *.csv z wyciągu bankowego.");
        setResult(QDialog::Rejected);
        return false;
    }
    lines_ = file.lines;
    setResult(QDialog::Accepted);
    return true;
}

void TBankImpObrobHO::FormShow() {
    templateCombo_->setCurrentIndex(0);
    for (auto* cb : columnCombos_) cb->setCurrentIndex(0);
    Messages().Show(MessageKind::WarningOk, "Uwaga !",
                    "Program szuka w pierwszym wierszu znaku oddzielającego pola.\rProgram sprawdza istnienie znaku " +
                        kCandidates +
                        "\r\rDla pliku rozdzielanego znakiem \",\" (przecinek) liczby muszą \rbyć w formacie z kropką "
                        "oddzielającą miejsca po \"przecinku\".\rW innym przypadku program błędnie utworzy dwa pola "
                        ": przed i po przecinku.\r\rNależy wygenerować plik *.csv zawierający jeden z tych znaków\r\rW "
                        "innej sytuacji skontaktuj się z autorem programu w celu \raktualizacji programu "
                        "umożliwiającego wczytywanie plików csv \rzawierającego inny znak oddzielający pola.");
    const auto split = SplitBankStatement(lines_);
    if (!split.separatorFound)
        Messages().Show(MessageKind::WarningOk, "Uwaga !",
                        "Program nie znalazl znaku oddzielającego pola.\rProgram sprawdza istnienie znaku " +
                            kCandidates +
                            "\r\rNależy wygenerować plik *.csv zawierający jeden z tych znaków\r\rW innej sytuacji "
                            "skontaktuj się z autorem programu w celu\raktualizacji programu umożliwiającego "
                            "wczytywanie plików csv\rzawierającego inny znak oddzielający pola.");
    rows_ = split.rows;
    ShowSplitRows();
    choice_->show();
    stagedGrid_->show();
    exportBtn_->show();
    deleteBtn_->show();
    try {
        EnsureBankTemplates(qz::core::Ctx().CompanyDataPath);
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), kBankTemplatesFile);
        return;
    }
    Messages().Show(MessageKind::WarningOk, "Uwaga !", "Usuń zbędne zapisy oraz zapisy odbiegające od schematu.");
}

void TBankImpObrobHO::ShowSplitRows() {
    splitModel_->clear();
    QStringList headers{"ID"};
    for (int k = 1; k <= 25; ++k) headers << QString("Kol%1").arg(k);
    splitModel_->setHorizontalHeaderLabels(headers);
    int id = 0;
    for (const auto& r : rows_) {
        QList<QStandardItem*> items{new QStandardItem(QString::number(++id))};
        for (const auto& f : r) items << new QStandardItem(Q(f));
        splitModel_->appendRow(items);
    }
    if (!rows_.empty()) splitGrid_->selectRow(0);
}

void TBankImpObrobHO::ShowStaged() {
    stagedModel_->clear();
    stagedModel_->setHorizontalHeaderLabels({"ID", "Data", "Opis1", "Opis2", "Opis3", "Kwota", " Rachunek kontrahenta"});
    for (const auto& r : staged_) {
        stagedModel_->appendRow({new QStandardItem(QString::number(r.id)), new QStandardItem(Q(r.dataTr)),
                                 new QStandardItem(Q(r.opis1)), new QStandardItem(Q(r.opis2)),
                                 new QStandardItem(Q(r.opis3)), new QStandardItem(QString::fromStdString(qz::os::FormatAmount(r.kwota))),
                                 new QStandardItem(Q(r.rachBnk))});
    }
}

BankColumns TBankImpObrobHO::Chosen() const {
    auto at = [this](int i) { return columnCombos_[static_cast<std::size_t>(i)]->currentIndex(); };
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
}

void TBankImpObrobHO::CreationFailed(const std::string& error, const std::string& table) {
    Messages().Show(MessageKind::WarningOk, "Uwaga !",
                    error + "\r\rProblem podczas próby utworzenia zbioru : " + table);
    reject();
}

void TBankImpObrobHO::TemplateChosen(int index) {
    template_ = index;
    const bool on = index > 0;
    convertBtn_->setEnabled(on);
    for (auto* cb : columnCombos_) cb->setEnabled(on);
    const bool millenium = index == kMillenium;
    columnLabels_[5]->setVisible(millenium);
    columnCombos_[5]->setVisible(millenium);
    amountLabel_->setText(millenium ? "Kwota obciążenia (-)" : "Kwota uzn./obc.");
    BankColumns cols;
    try {
        cols = LoadBankTemplate(qz::core::Ctx().CompanyDataPath, index);
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), kBankTemplatesFile);
        return;
    }
    const std::array<int, 7> v{cols.date, cols.opis1, cols.opis2, cols.opis3, cols.amount, cols.credited, cols.account};
    for (std::size_t i = 0; i < 7; ++i) columnCombos_[i]->setCurrentIndex(v[i]);
}

void TBankImpObrobHO::WykonajBtnClick() {
    if (template_ <= 0) return;
    auto& c = qz::core::Ctx();
    const BankColumns cols = Chosen();
    try {
        SaveBankTemplate(c.CompanyDataPath, template_, cols);
    } catch (const qz::db::DbError&) {
        // The choices are remembered at the next conversion.
    }
    BankConversionPorts ports;
    ports.warn = [](const std::string& cap, const std::string& text) {
        Messages().Show(MessageKind::WarningOk, cap, text);
    };
    ports.ask = [](const std::string& cap, const std::string& text) {
        return Messages().Show(MessageKind::WarningYesNo, cap, text);
    };
    // The contractor search of a line whose account no contractor has yet.
    if (qz::core::Launch().HasContractors()) {
        ports.searchContractor = [](const BankSearchRequest& q) {
            auto& ctx = qz::core::Ctx();
            ctx.BankLineText1 = q.text1;
            ctx.BankLineText2 = q.text2;
            ctx.BankLineText3 = q.text3;
            ctx.DialogText = q.amountText;
            ctx.PartnerBankAccount = q.account;
            ctx.BankLineIsCredit = q.credit;
            ctx.DialogConfirmed = false;
            ctx.CurrentContractorSymbol.clear();
            if (!qz::core::Launch().OpenContractorSearch() || !ctx.DialogConfirmed) return std::string();
            return ctx.CurrentContractorSymbol;
        };
    }
    ports.findOrCreateAccount = [this](const std::string& proposed, const std::string& name) {
        return FindAccountOrContractor(proposed, name, dm_.cdsKontaT);
    };
    const BankLedgerAccounts accounts{c.ReceivablesAccount, c.PayablesAccount, c.BankAccount};
    auto result = ConvertBankRows(rows_, template_, cols, accounts,
                                  dm_.cdsKlienciT.Active() ? &dm_.cdsKlienciT : nullptr, ports);
    staged_ = std::move(result.rows);
    try {
        WriteBankStaging(c.CompanyDataPath, staged_);
    } catch (const qz::db::DbError& e) {
        staged_.clear();
        ShowStaged();
        CreationFailed(e.what(), kBankStagingFile);
        return;
    }
    ShowStaged();
    exportBtn_->setEnabled(!staged_.empty());
    if (result.readingError || staged_.empty())
        splitGrid_->setFocus();
    else
        stagedGrid_->setFocus();
}

void TBankImpObrobHO::cxOKBtnClick() {
    if (staged_.empty()) return;
    try {
        ExportBankLines(qz::core::Ctx().CompanyDataPath, staged_);
    } catch (const qz::db::DbError& e) {
        CreationFailed(e.what(), kBankConvertedFile);
        return;
    }
    reject();
}

void TBankImpObrobHO::KasujBtnClick() {
    const int r = splitGrid_->currentIndex().isValid() ? splitGrid_->currentIndex().row() : -1;
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    if (!Messages().Show(MessageKind::WarningYesNo, "Uwaga !", "Kasowanie wybranych pozycji z tabeli ? \r\rCzy chcesz usunąć ?"))
        return;
    rows_.erase(rows_.begin() + r);
    splitModel_->removeRow(r);
    splitGrid_->setFocus();
}

}  // namespace qz::imports
