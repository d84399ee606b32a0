#pragma once
// How the document list shows its cells: amounts with two decimals in the
// program's grouped format ("1 230,00"), and the posting flag KSIEGN as a check
// box (ticked for a posted document). The values themselves stay untouched, so
// footers, sorting and spreadsheet exports keep reading numbers.
#include <string>

#include <QIdentityProxyModel>

namespace qz::data {
class DataSetModel;
}

namespace qz::core {

// An amount as a list cell: grouped by blanks, two decimals after a comma, no
// leading blanks, the minus sign next to the digits; a value that rounds to
// 0,00 is "0,00" (never "-0,00").
std::string ListAmountText(double amount);
// The posting flag as a check box: only 1 is ticked.
bool PostedChecked(const QVariant& ksiegn);

// Sits between a dataset model and a grid: Float fields show as amounts, the
// KSIEGN field as a check box without text. Owned by the dataset model.
class ListDisplayModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit ListDisplayModel(qz::data::DataSetModel* source);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    enum class Kind { Plain, Amount, Check };
    Kind KindOf(int column) const;
    qz::data::DataSetModel* dataSetModel_;
};

}  // namespace qz::core
