/*
 * Turns the raw values of a dataset model into what a grid cell shows, at the moment the view asks
 * for them. Each request for text, tick or alignment first sorts the column by its dataset field,
 * then formats the value read from the source; other requests pass straight through.
 */
#include "core/MainToolsDisplay.h"

#include "core/SharedProcedures.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Text.h"

namespace qz::core {

std::string ListAmountText(double amount) {
    double x = RoundAmount(-2, amount);
    // -0.004 rounds to zero but can keep its minus; negative zero still compares equal to 0, so it
    // is replaced here.
    if (x == 0) x = 0;  // drops the sign of a negative zero
    std::string t = FormatAmountGrouped(x);
    t.erase(0, t.find_first_not_of(' '));
    // The grouped text keeps the sign in its own group ("- 123,45"): a list cell
    // shows it next to the digits.
    if (t.size() > 1 && t[0] == '-' && t[1] == ' ') t.erase(1, 1);
    return t;
}

bool PostedChecked(const QVariant& ksiegn) {
    bool ok = false;
    const qlonglong v = ksiegn.toLongLong(&ok);
    return ksiegn.isValid() && ok && v == 1;
}

ListDisplayModel::ListDisplayModel(qz::data::DataSetModel* source) : QIdentityProxyModel(source), dataSetModel_(source) {
    setSourceModel(source);
}

// Proxy and source columns match one to one, so the column maps directly to a field. Without a
// dataset or a valid field the cell stays plain.
ListDisplayModel::Kind ListDisplayModel::KindOf(int column) const {
    qz::data::ClientDataSet* ds = dataSetModel_->DataSet();
    const int f = dataSetModel_->FieldOfColumn(column);
    if (!ds || f < 0 || f >= ds->FieldCount()) return Kind::Plain;
    const qz::data::Field& field = ds->Fields(f);
    // Tested before the type, so a Float KSIEGN still becomes a check box.
    if (qz::os::EqualNoCase(field.FieldName(), "KSIEGN")) return Kind::Check;
    if (field.Type() == qz::data::DataType::Float) return Kind::Amount;
    return Kind::Plain;
}

QVariant ListDisplayModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::CheckStateRole && role != Qt::TextAlignmentRole))
        return QIdentityProxyModel::data(index, role);
    const Kind kind = KindOf(index.column());
    if (kind == Kind::Plain) return QIdentityProxyModel::data(index, role);
    const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
    if (kind == Kind::Check) {
        if (role == Qt::DisplayRole) return {};
        if (role == Qt::CheckStateRole) return PostedChecked(value) ? Qt::Checked : Qt::Unchecked;
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    if (role == Qt::DisplayRole) {
        if (!value.isValid()) return QString();
        return QString::fromStdString(ListAmountText(value.toDouble()));
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return QIdentityProxyModel::data(index, role);
}

}  // namespace qz::core
