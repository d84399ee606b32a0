/*
 * Edits a budget plan, computes its realisation for the period and prints it, with the file,
 * captions and report taken from a BudgetProfile. Rows come from table_ through plan_ and model_
 * to the grid, while chart_, a cursor of the chart of accounts, supplies the lookup list and the
 * account names. New, edited and re-assigned rows leave plan_ in Insert or Edit until AmountExit
 * posts or cancels them. RealizujBtnClick fills realised_, which switches the window from editing
 * to printing, and DrukujBtnClick empties it again. If the table cannot be opened, loaded_ stays
 * false and the window closes as soon as it is shown.
 */
#include "settlements/TOBudzet.h"
#include "platform/ui/FieldEntry.h"

#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/JournalPrintouts.h"
#include "core/SharedProcedures.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputRules.h"
#include "shared/TypedAmount.h"

namespace qz::settlements {

using qz::core::Ctx;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// The planned amount in the one form of amounts on screen ("1 234,50").
QString AmountText(double x) { return QString::fromStdString(qz::os::FormatAmount(x)); }

}  // namespace

TOBudzet::TOBudzet(const BudgetProfile& profile, QWidget* parent) : QDialog(parent), profile_(profile) {
    // Drops the first letter of the class name: "TOBudzet" would give "OBudzet".
    setObjectName(QString::fromUtf8(profile.className).mid(1));
    // Its close stores the plan's amounts: the focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
    const auto& c = Ctx();
    yearFolder_ = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    setWindowTitle(QString::fromStdString(BudgetCaption(profile, c.DateFrom, c.DateTo, c.CompanyCaption)));

    auto* layout = new QVBoxLayout(this);
    grid_ = new qz::ui::GridView(this);
    layout->addWidget(grid_, 1);

    editArea_ = new QGroupBox(Q("Edycja kwoty planowanej"), this);
    auto* eg = new QGridLayout(editArea_);
    lookup_ = new QComboBox(editArea_);
    lookup_->setObjectName("AccountLookup");
    lookup_->setMinimumContentsLength(20);
    name_ = new QLabel(editArea_);
    amount_ = new QLineEdit(editArea_);
    amount_->setObjectName("PlannedAmount");
    qz::ui::SetInputRule(amount_, qz::ui::AmountRule());
    auto* lookupLabel = new QLabel(Q("K&onto"), editArea_);
    lookupLabel->setBuddy(lookup_);
    auto* amountLabel = new QLabel(Q("Kwota pl&anowana"), editArea_);
    amountLabel->setBuddy(amount_);
    eg->addWidget(lookupLabel, 0, 0);
    eg->addWidget(lookup_, 0, 1);
    eg->addWidget(name_, 0, 2);
    eg->addWidget(amountLabel, 1, 0);
    eg->addWidget(amount_, 1, 1);
    eg->setColumnStretch(2, 1);
    layout->addWidget(editArea_);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* caption, const char* name) {
        b = new QPushButton(Q(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(NoweKonto, "&Nowe konto", "NoweKontoBtn");
    button(Edytuj, profile.editCaption, "EdytujBtn");
    button(Kasuj, profile.deleteCaption, "KasujBtn");
    button(Realizuj, profile.realiseCaption, "RealizujBtn");
    button(Drukuj, "&Drukuj     ", "DrukujBtn");
    button(Zakoncz, profile.closeCaption, "ZakonczBtn");
    button(Pomoc, "&Pomoc", "PomocBtn");
    layout->addLayout(buttons);
    connect(NoweKonto, &QPushButton::clicked, this, &TOBudzet::NoweKontoClick);
    connect(Edytuj, &QPushButton::clicked, this, &TOBudzet::EdytujClick);
    connect(Kasuj, &QPushButton::clicked, this, &TOBudzet::KasujClick);
    // "&Kasuj" throws the row away with the amount and the account being typed.
    qz::ui::MarkDiscarding(Kasuj, {amount_, lookup_});
    connect(Realizuj, &QPushButton::clicked, this, &TOBudzet::RealizujBtnClick);
    connect(Drukuj, &QPushButton::clicked, this, &TOBudzet::DrukujBtnClick);
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
    connect(Pomoc, &QPushButton::clicked, this, [] { qz::core::OpenHelpTopic("budzet"); });
    // The activated signal comes only from the user's choice. The setCurrentIndex calls in
    // FillLookup and ShowCurrentRow do not raise it, so showing a row never puts it into Edit.
    connect(lookup_, qOverload<int>(&QComboBox::activated), this, &TOBudzet::AccountChosen);
    // Fires on Enter and when the focus leaves, also when nothing is being edited; AmountExit
    // returns at once in Browse.
    connect(amount_, &QLineEdit::editingFinished, this, &TOBudzet::AmountExit);
    connect(grid_, &qz::ui::GridView::insertRequested, this, &TOBudzet::NoweKontoClick);
    connect(grid_, &qz::ui::GridView::deleteRequested, this, &TOBudzet::KasujClick);
    connect(grid_, &qz::ui::GridView::enterPressed, this, [this](int) { EdytujClick(); });
    connect(grid_, &qz::ui::GridView::helpRequested, this, [] { qz::core::OpenHelpTopic("budzet"); });
    connect(grid_, &qz::ui::GridView::currentRowChanged, this, [this](int row) {
        // While a row is being typed the dataset stays on it, whatever the grid reports. Grid rows
        // count from 0 and records from 1, so row 0 is record 1.
        if (row >= 0 && plan_.Active() && plan_.State() == qz::data::DataSetState::Browse) {
            plan_.SetRecNo(row + 1);
            ShowCurrentRow();
        }
    });
    for (QWidget* w : {static_cast<QWidget*>(lookup_), static_cast<QWidget*>(amount_)}) w->installEventFilter(this);

    // A failure in this block or the next one warns and returns with loaded_ still false. The
    // handlers that change the plan test that flag, and showEvent closes the window.
    try {
        EnsureBudgetTable(yearFolder_, profile);
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " +
                                             profile.file);
        return;
    }
    try {
        // The order matters: plan_ takes its fields from the definition of the opened table,
        // PROCWYK is labelled only after InstallBudgetPercent, and plan_ opens once its fields are
        // set up.
        table_.Open(yearFolder_, profile.file);
        table_.SetIndexName("SymbIdx");
        plan_.DefineFrom(table_.Definition());
        plan_.FieldByName("SYMBOL").SetDisplayLabel("Symbol konta");
        plan_.FieldByName("KWOTAPLAN").SetDisplayLabel("Plan");
        plan_.FieldByName("KWOTAREAL").SetDisplayLabel("Realizacja");
        qz::core::InstallBudgetPercent(plan_);
        plan_.FieldByName("PROCWYK").SetDisplayLabel("% Wyk.");
        plan_.SetTable(&table_);
        plan_.Open();
        plan_.SetIndexFieldNames("SYMBOL");
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby otwarcia zbioru : " +
                                             profile.file);
        return;
    }
    ClientDataSet& accounts = qz::core::AppDataModule().cdsKontaT;
    // With the chart closed chart_ stays null: the lookup list is then empty and rows show no
    // account name, but the plan itself still opens.
    if (accounts.Active()) {
        chart_ = accounts.CloneCursor();
        chart_->SetFiltered(false);
        chart_->SetIndexFieldNames("SYMBOL");
    }
    FillLookup();

    model_ = new qz::data::DataSetModel(&plan_, this);
    model_->SetColumns({"SYMBOL", "KWOTAPLAN", "KWOTAREAL", "PROCWYK", "WN", "MA"});
    grid_->SetSource(model_);
    using qz::ui::FooterKind;
    // The first number of an entry is the position in the list given to model_ above, so the two
    // lists change together. Positions 1 and 2, KWOTAPLAN and KWOTAREAL, carry the footer sums.
    grid_->SetColumns({{0, {}, 140, true},
                       {1, {}, 110, true, FooterKind::Sum},
                       {2, {}, 110, true, FooterKind::Sum},
                       {3, {}, 70, true},
                       {4, {}, 100, true},
                       {5, {}, 100, true}});
    // Set once the plan, the lookup list and the grid are ready, since the handlers take it as
    // leave to use them.
    loaded_ = true;
    plan_.First();
    ShowCurrentRow();
    UpdateButtons();
}

TOBudzet::~TOBudzet() { CloseData(); }

// Takes the data apart from the outside in: grid, model, chart cursor, plan, table. It also serves
// a constructor that returned early, as model_ may be null and plan_ closed. A row still in Edit
// or Insert is dropped here, not stored.
void TOBudzet::CloseData() {
    if (grid_) grid_->SetSource(nullptr);
    // The model listens to the plan's dataset, which dies before the form's children.
    delete model_;
    model_ = nullptr;
    chart_.reset();
    if (plan_.Active()) {
        if (plan_.State() != qz::data::DataSetState::Browse) plan_.Cancel();
        plan_.Close();
    }
    table_.Close();
}

void TOBudzet::FillLookup() {
    lookup_->clear();
    if (!chart_) return;
    for (chart_->First(); !chart_->Eof(); chart_->Next()) {
        const QString symbol = QString::fromStdString(chart_->FieldByName("SYMBOL").AsString());
        // The item shows symbol and name but carries the bare symbol as its data, which
        // ShowCurrentRow searches for and TakeAccount writes to the plan.
        lookup_->addItem(symbol + "  " + QString::fromStdString(chart_->FieldByName("NAZWA").AsString()), symbol);
    }
    // A combo box selects its first item when filled from empty; without this the first account
    // would look chosen.
    lookup_->setCurrentIndex(-1);
}

void TOBudzet::ShowCurrentRow() {
    if (!plan_.Active() || plan_.IsEmpty()) {
        lookup_->setCurrentIndex(-1);
        name_->clear();
        amount_->clear();
        return;
    }
    const QString symbol = QString::fromStdString(plan_.FieldByName("SYMBOL").AsString());
    // An account that is not in the list gives -1, so the box shows nothing while the row keeps
    // its symbol.
    lookup_->setCurrentIndex(lookup_->findData(symbol));
    Value name = chart_ ? chart_->Lookup("SYMBOL", {Value(symbol.toStdString())}, "NAZWA") : Value();
    name_->setText(QString::fromStdString(name.AsString()));
    amount_->setText(AmountText(plan_.FieldByName("KWOTAPLAN").AsFloat()));
}

// The window has two phases. Without a realisation the plan can be edited and, if it has rows,
// realised; with one only printing is open, so the plan cannot drift from the figures to be
// printed.
void TOBudzet::UpdateButtons() {
    const bool has = plan_.Active() && !plan_.IsEmpty();
    const bool editing = !realised_;
    NoweKonto->setEnabled(editing);
    Edytuj->setEnabled(editing && has);
    Kasuj->setEnabled(editing && has);
    Realizuj->setEnabled(editing && has);
    Drukuj->setEnabled(!editing);
    editArea_->setEnabled(editing);
}

void TOBudzet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!loaded_) {
        // Queued, so the dialog is rejected from the event loop after this show has finished, not
        // in the middle of it.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    if (plan_.IsEmpty()) Zakoncz->setFocus();
    else grid_->View()->setFocus();
}

void TOBudzet::closeEvent(QCloseEvent* e) {
    // A row still in Edit or Insert goes through the same checks as on leaving the amount field.
    if (plan_.Active() && plan_.State() != qz::data::DataSetState::Browse) AmountExit();
    QDialog::closeEvent(e);
}

bool TOBudzet::ApplyPlan() { return qz::core::ApplyAndReport(plan_, profile_.file); }

void TOBudzet::NoweKontoClick() {
    if (!loaded_ || realised_) return;
    qz::core::ShowWarning("UWAGA !",
                          "Dodanie nowego paragrafu związane jest z konieczniością\ristnienia już odpowiedniego "
                          "konta.\r\rJeżeli konto nie istnieje, należy go najpierw wprowadzić w module KONTA\ra "
                          "następnie ponownie wczytać procedurę planu kont budżetu.");
    if (!qz::core::AskQuestion("UWAGA !!! - Nowy paragraf ",
                               "Planowane konto powiązane z dodawanym paragrafem istnieje. \rCzy chcesz dodać nowy "
                               "paragraf ?"))
        return;
    // A row left half typed is given up before the new one is appended.
    if (plan_.State() != qz::data::DataSetState::Browse) plan_.Cancel();
    plan_.Append();
    // The new row starts with both amounts at 0 and no SYMBOL. It remains in Insert until
    // AmountExit, which cancels it if no account has been chosen by then.
    plan_.FieldByName("KWOTAPLAN").SetValue(Value(0.0));
    plan_.FieldByName("KWOTAREAL").SetValue(Value(0.0));
    lookup_->setCurrentIndex(-1);
    name_->clear();
    amount_->setText(AmountText(0));
    UpdateButtons();
    lookup_->setFocus();
}

void TOBudzet::EdytujClick() {
    if (!loaded_ || realised_ || plan_.IsEmpty()) return;
    if (plan_.State() == qz::data::DataSetState::Browse) plan_.Edit();
    // A row without an account is sent to the lookup first, because AmountExit would cancel it
    // whatever amount was typed.
    if (plan_.FieldByName("SYMBOL").AsString().empty()) lookup_->setFocus();
    else amount_->setFocus(), amount_->selectAll();
}

// Writes the account of a lookup item into the current row, first putting a row in Browse into
// Edit. The focus is left alone, so that eventFilter can call this while a code is still being
// typed; AccountChosen adds the move to the amount. False means that no item was given or there is
// no row to change.
bool TOBudzet::TakeAccount(int index) {
    if (!loaded_ || index < 0) return false;
    if (plan_.State() == qz::data::DataSetState::Browse) {
        if (plan_.IsEmpty()) return false;
        plan_.Edit();
    }
    const std::string symbol = lookup_->itemData(index).toString().toStdString();
    plan_.FieldByName("SYMBOL").SetValue(Value(symbol));
    Value name = chart_ ? chart_->Lookup("SYMBOL", {Value(symbol)}, "NAZWA") : Value();
    name_->setText(QString::fromStdString(name.AsString()));
    return true;
}

void TOBudzet::AccountChosen(int index) {
    if (!TakeAccount(index)) return;
    amount_->setFocus();
    amount_->selectAll();
}

void TOBudzet::AmountExit() {
    if (!loaded_ || !plan_.Active() || plan_.State() == qz::data::DataSetState::Browse) return;
    // Pressing the delete button takes the focus and so ends the edit of the amount. Without this
    // test the typed amount would be judged, and perhaps stored, just before its row is thrown
    // away.
    if (qz::ui::LeavingToDiscard(amount_)) return;
    // An empty amount is 0; what is not an amount, one beyond the limit or one of
    // more than two decimals is refused.
    const std::string typed = amount_->text().toStdString();
    const qz::shared::TypedAmount amount = qz::shared::ReadTypedGrosze(typed);
    if (amount.fault != qz::shared::TypedAmountFault::None && amount.fault != qz::shared::TypedAmountFault::Empty) {
        qz::core::ShowWarning("Uwaga !", qz::shared::TypedAmountFaultText("Kwota planowana", typed, amount));
        // The row stays in Edit or Insert with the refused text, so the user can correct it.
        amount_->setFocus();
        return;
    }
    const double value = amount.value;
    if (plan_.FieldByName("SYMBOL").AsString().empty()) {
        // There is no account to plan for: a new row disappears and an edited one returns to its
        // stored values.
        plan_.Cancel();
    } else {
        plan_.FieldByName("KWOTAPLAN").SetValue(Value(qz::core::RoundAmount(-2, value)));
        plan_.Post();
        ApplyPlan();
    }
    ShowCurrentRow();
    UpdateButtons();
}

void TOBudzet::KasujClick() {
    if (!loaded_ || realised_ || plan_.IsEmpty()) return;
    // A row being typed is thrown away with what it holds: a new row is not
    // stored (no other row goes in its place), an edited one goes as stored.
    const bool inserted = plan_.State() == qz::data::DataSetState::Insert;
    if (plan_.State() != qz::data::DataSetState::Browse) plan_.Cancel();
    if (!inserted) plan_.Delete();
    ApplyPlan();
    ShowCurrentRow();
    UpdateButtons();
    // UpdateButtons has just disabled the delete button, so the focus moves to a button that still
    // works.
    if (plan_.IsEmpty()) Zakoncz->setFocus();
}

void TOBudzet::RealizujBtnClick() {
    if (!loaded_ || realised_ || plan_.IsEmpty()) return;
    // RealiseBudget is given the folder and not plan_, so a row still being typed must be stored
    // before it runs.
    if (plan_.State() != qz::data::DataSetState::Browse) AmountExit();
    auto& c = Ctx();
    // Reset first, so that a failed realisation leaves 0 and not the percentage of an earlier one.
    c.BudgetPercent = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        realised_ = RealiseBudget(yearFolder_, profile_, c.DateFrom, c.DateTo);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        qz::core::ShowWarning("Uwaga !", e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
    // The total is a floating-point sum, so it is compared with a tolerance: 0.0004 counts as
    // nothing, 0.01 does not. This is only a warning; the result is kept and can be printed.
    if (std::abs(realised_->realTotal) < 0.001) qz::core::ShowWarning("Uwaga !", profile_.nothingRealised);
    c.BudgetPercent = realised_->percent;
    UpdateButtons();
    Drukuj->setFocus();
}

void TOBudzet::DrukujBtnClick() {
    if (!realised_) return;
    auto& c = Ctx();
    auto& rows = qz::core::AppDataModule().MemBudzetDetailT;
    // Takes the chart's place when there is no cursor, since the call needs a dataset.
    ClientDataSet empty;
    FillBudgetPrintRows(*realised_, chart_ ? *chart_ : empty, rows);
    if (rows.IsEmpty()) {
        qz::core::ShowInformation("INFORMACJA", profile_.noRowsHead + c.DateFrom + "  do " + c.DateTo + "\r" +
                                                    "Sprawdź poprawność wprowadzonych dat Od ... Do");
    } else {
        // The title and the code go into the shared context before PrintBudget, which is called
        // without arguments.
        c.ReportTitle = profile_.reportTitle;
        c.ReportCode = profile_.reportCode;
        qz::core::PrintBudget();
        // Reached only when there were rows to print. If storing fails the user is warned, and the
        // window still returns to editing.
        try {
            StoreBudgetRealisation(yearFolder_, profile_, *realised_);
        } catch (const std::exception& e) {
            qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\rRealizacja planu nie została zapisana.");
        }
        // The table changed beside the dataset: read it again (nothing is pending).
        const std::string symbol = plan_.FieldByName("SYMBOL").AsString();
        plan_.Refresh();
        // Refreshing can lose the position, so the row is found again by its symbol; if that is
        // gone, the first row is taken.
        if (!plan_.Locate("SYMBOL", {Value(symbol)})) plan_.First();
    }
    rows.Close();
    // Dropping the realisation returns the window to editing, whether or not anything was printed.
    // It must come before UpdateButtons, which reads it.
    realised_.reset();
    ShowCurrentRow();
    UpdateButtons();
    grid_->View()->setFocus();
}

bool TOBudzet::eventFilter(QObject* watched, QEvent* event) {
    // The amount field is watched too, but its events pass straight to the base class. For the
    // lookup, typedAccount_ sees the key first, and only a key it declines is tested for Alt.
    if (event->type() == QEvent::KeyPress && watched == lookup_) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The code typed goes on being typed: each character moves the row to the
        // account it names (a code typed exactly, that account); Enter moves on.
        if (chart_ && typedAccount_.KeyPress(lookup_, k, *chart_, "SYMBOL", [this](int row) { TakeAccount(row); }))
            return true;
        // Alt with Enter or Down opens the list; the keyboard rules move on without Alt.
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & Qt::AltModifier)) {
            lookup_->showPopup();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qz::settlements
