#pragma once
// The yearly plan windows: TOBudzetDoch (income, Bdoch.db) and TOBudzetWyd
// (expenses, Bwyd.db), one implementation driven by the plan's profile. The
// operator keeps a planned amount per account, realises a period (DateFrom ..
// DateTo of the working context) and prints the realisation, which then is
// stored in the plan table.
#include <memory>
#include <optional>

#include <QDialog>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "settlements/BudgetPlan.h"
#include "shared/LookupField.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::data {
class DataSetModel;
}
namespace qz::ui {
class GridView;
}

namespace qz::settlements {

class TOBudzet : public QDialog {
    Q_OBJECT
public:
    TOBudzet(const BudgetProfile& profile, QWidget* parent = nullptr);
    ~TOBudzet() override;

    // False when the plan table could not be created or opened (reported already).
    bool Loaded() const { return loaded_; }
    bool Realised() const { return realised_.has_value(); }
    const BudgetProfile& Profile() const { return profile_; }
    qz::data::ClientDataSet& Plan() { return plan_; }
    qz::ui::GridView* Grid() const { return grid_; }
    QComboBox* AccountLookup() const { return lookup_; }
    QLabel* AccountName() const { return name_; }
    QLineEdit* PlannedAmount() const { return amount_; }
    QGroupBox* EditArea() const { return editArea_; }

    QPushButton *NoweKonto = nullptr, *Edytuj = nullptr, *Kasuj = nullptr, *Realizuj = nullptr,
                *Drukuj = nullptr, *Zakoncz = nullptr, *Pomoc = nullptr;

public slots:
    void NoweKontoClick();
    void EdytujClick();
    void KasujClick();
    void RealizujBtnClick();
    void DrukujBtnClick();
    // The account chosen in the lookup (index into the chart's list): the row
    // takes it and the planned amount the keyboard.
    void AccountChosen(int index);
    // Leaving the planned amount: posts the row when it has a symbol, else cancels it.
    void AmountExit();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row takes the lookup's account `index`; false when no row takes one.
    bool TakeAccount(int index);
    void FillLookup();
    void ShowCurrentRow();
    void UpdateButtons();
    bool ApplyPlan();
    void CloseData();

    const BudgetProfile& profile_;
    std::string yearFolder_;
    qz::db::Table table_;
    qz::data::ClientDataSet plan_{"cdsPlan"};
    std::unique_ptr<qz::data::ClientDataSet> chart_;  // ClonKonta
    std::optional<BudgetRealisation> realised_;
    qz::data::DataSetModel* model_ = nullptr;
    qz::ui::GridView* grid_ = nullptr;
    QGroupBox* editArea_ = nullptr;
    QComboBox* lookup_ = nullptr;
    QLabel* name_ = nullptr;
    QLineEdit* amount_ = nullptr;
    // The account typed on the lookup's list.
    qz::shared::TypedCodeSearch typedAccount_;
    bool loaded_ = false;
};

class TOBudzetDoch : public TOBudzet {
    Q_OBJECT
public:
    explicit TOBudzetDoch(QWidget* parent = nullptr) : TOBudzet(IncomePlan(), parent) {}
};

class TOBudzetWyd : public TOBudzet {
    Q_OBJECT
public:
    explicit TOBudzetWyd(QWidget* parent = nullptr) : TOBudzet(ExpensePlan(), parent) {}
};

}  // namespace qz::settlements
