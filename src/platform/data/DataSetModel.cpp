/*
 * Shows the records of a ClientDataSet as a flat Qt table and writes typed cells back to it. The
 * model copies no cell: counts and texts are asked of the dataset on each call, and OnEvent tells
 * the views when to ask again. Captions, read-only marks and chosen columns are all kept by field
 * index, which FieldOfColumn finds from a view column. Rows count from 0 but records from 1, hence
 * the shifts by one. A read goes through WithRecord; an edit goes through flags, SetRecNo, Edit,
 * ReadCellNumber, SetValue and Post, with Cancel when a step refuses or throws.
 */
#include "platform/data/DataSetModel.h"

#include "platform/db/StoreRule.h"
#include "platform/os/Grosze.h"
#include "platform/os/Text.h"

#include <cmath>
#include <cstdint>

namespace qz::data {

DataSetModel::DataSetModel(ClientDataSet* ds, QObject* parent) : QAbstractTableModel(parent), ds_(ds) {
    // The lambda captures this, so the registration must end with the model; the kept number is
    // what the destructor hands back. The dataset has to outlive the model.
    listener_ = ds_->AddListener([this](DataEvent e) { OnEvent(e); });
}

DataSetModel::~DataSetModel() {
    if (ds_) ds_->RemoveListener(listener_);
}

void DataSetModel::OnEvent(DataEvent e) {
    if (e == DataEvent::RecordChanged) {
        int rec = ds_->RecNo();
        // Record 5 is row 4. A record number outside the present rows is dropped, since no cell
        // stands for it.
        if (rec > 0 && rec <= rowCount())
            emit dataChanged(index(rec - 1, 0), index(rec - 1, columnCount() - 1));
        return;
    }
    if (e == DataEvent::DataSetChanged) {
        beginResetModel();
        endResetModel();
    }
}

void DataSetModel::SetColumns(const std::vector<std::string>& fieldNames) {
    beginResetModel();
    columns_.clear();
    // Indexes are fixed at this moment. ReplaceStoredFields may renumber the fields, and the
    // columns must then be set again.
    for (const auto& n : fieldNames) columns_.push_back(ds_->FieldByName(n).Index());
    endResetModel();
}

void DataSetModel::SetCaption(const std::string& field, const std::string& caption) {
    int f = ds_->FieldByName(field).Index();
    for (auto& c : captions_)
        if (c.first == f) { c.second = caption; return; }
    captions_.emplace_back(f, caption);
}

void DataSetModel::SetReadOnly(const std::string& field, bool readOnly) {
    int f = ds_->FieldByName(field).Index();
    // Erasing first keeps a field listed once however often it is marked, and is all that a false
    // needs.
    std::erase(readOnly_, f);
    if (readOnly) readOnly_.push_back(f);
}

int DataSetModel::FieldOfColumn(int column) const {
    if (column < 0 || column >= columnCount()) return -1;
    // With columns_ holding 4 and 0, column 1 gives field 0; with columns_ empty it gives field 1.
    return columns_.empty() ? column : columns_[column];
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !ds_->Active() ? 0 : ds_->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return columns_.empty() ? ds_->FieldCount() : int(columns_.size());
}

static QVariant ToVariant(const Value& v) {
    if (v.IsNull()) return {};
    if (v.IsInt()) return QVariant::fromValue<qint64>(v.AsInt());
    if (v.IsDouble()) return v.AsDouble();
    if (v.IsBool()) return v.AsBool();
    return QString::fromStdString(v.AsString());
}

QVariant DataSetModel::data(const QModelIndex& idx, int role) const {
    // An index kept from before a reset can point past the last row, so the row is checked too.
    if (!idx.isValid() || !ds_->Active() || idx.row() >= rowCount()) return {};
    int f = FieldOfColumn(idx.column());
    if (f < 0) return {};
    QVariant out;
    // The lambda fills out while the fields read this row's record; a role it does not handle
    // leaves out invalid, and the view uses its default.
    ds_->WithRecord(idx.row() + 1, [&] {
        Field& fld = ds_->Fields(f);
        switch (role) {
        case Qt::DisplayRole:
            // Reals without a text handler of their own show as amounts ("1 230,00").
            if (fld.Type() == DataType::Float && !fld.OnGetText && !fld.IsNull())
                out = QString::fromStdString(qz::os::FormatAmount(fld.AsFloat()));
            else
                out = QString::fromStdString(fld.DisplayText());
            break;
        case Qt::EditRole: out = ToVariant(fld.Value()); break;
        case Qt::TextAlignmentRole:
            if (fld.Type() == DataType::Float || fld.Type() == DataType::Integer || fld.Type() == DataType::Short ||
                fld.Type() == DataType::AutoInc)
                out = int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Qt::ForegroundRole:
        case Qt::BackgroundRole:
        case Qt::FontRole:
            if (OnRowStyle) out = OnRowStyle(*ds_, role);
            break;
        default: break;
        }
    });
    return out;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    int f = FieldOfColumn(section);
    if (f < 0) return {};
    for (auto& c : captions_)
        if (c.first == f) return QString::fromStdString(c.second);
    return QString::fromStdString(ds_->Fields(f).DisplayLabel());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& idx) const {
    if (!idx.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    int f = FieldOfColumn(idx.column());
    // setData asks this same test, so a write made from code obeys it as well as one typed in a
    // grid.
    if (editable_ && f >= 0 && !ds_->Fields(f).ReadOnly() && !ds_->Fields(f).Calculated() &&
        std::find(readOnly_.begin(), readOnly_.end(), f) == readOnly_.end())
        fl |= Qt::ItemIsEditable;
    return fl;
}

// Reads a typed number cell into `v`; the refusal's text, empty when taken.
static std::string ReadCellNumber(Field& fld, Value& v) {
    const bool real = fld.Type() == DataType::Float;
    const bool whole = fld.Type() == DataType::Integer || fld.Type() == DataType::Short;
    // Null, blank text and fields of other types pass through unchanged and are left to SetValue.
    if ((!real && !whole) || !v.IsText() || v.AsString().find_first_not_of(" \t") == std::string::npos) return {};
    const std::string typed = v.AsString();
    const auto number = qz::os::ParseAmount(typed);
    // A real shown as an amount holds what its two decimals show, below the limit of every table.
    if (real && number && !fld.OnGetText && !qz::os::WithinGrosze(*number))
        return qz::os::FractionOfGroszText(typed);
    if (real && number && !fld.OnGetText && !qz::db::AmountBelowLimit(*number))
        return "Kwota w polu " + fld.FieldName() + " : " + typed + " jest zbyt duża.";
    if (real) {
        if (!number) return "Błędna kwota: " + typed;
        v = Value(*number);
        return {};
    }
    const double lo = fld.Type() == DataType::Short ? -32768.0 : -2147483648.0;
    // For a Short, lo is -32768 and -lo - 1 is 32767, so 32767 is taken and 32768 refused. A value
    // of 12.5 differs from its truncation and is refused too.
    if (!number || *number != std::trunc(*number) || *number < lo || *number > -lo - 1)
        return "Błędna liczba: " + typed;
    v = Value(static_cast<std::int64_t>(*number));
    return {};
}

bool DataSetModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(idx) & Qt::ItemIsEditable)) return false;
    int f = FieldOfColumn(idx.column());
    lastError_.clear();
    try {
        ds_->SetRecNo(idx.row() + 1);
        ds_->Edit();
        Value v;
        // An invalid or null variant leaves v null, so the field is set to null.
        if (value.isValid() && !value.isNull()) v = Value(value.toString().toStdString());
        // A number typed into a cell is read as the editors read it, never by a
        // bare conversion that takes "nan", "1e5" or drops a decimal comma.
        Field& fld = ds_->Fields(f);
        if (const std::string refusal = ReadCellNumber(fld, v); !refusal.empty()) {
            lastError_ = refusal;
            ds_->Cancel();
            return false;
        }
        ds_->Fields(f).SetValue(v);
        ds_->Post();
    } catch (const std::exception& e) {
        lastError_ = e.what();
        ds_->Cancel();
        return false;
    }
    return true;
}

}  // namespace qz::data
