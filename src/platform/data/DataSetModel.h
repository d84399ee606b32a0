#pragma once
// A Qt table model over a client dataset, for grids: one row per visible record
// (filter, range and master link applied, in the current index order), one column
// per chosen field. Reading a cell does not move the dataset's cursor.
//
//   DataSetModel model(&cdsNotyRejT);
//   model.SetColumns({"DOWOD", "DATAD", "SUMAD"});
//   model.SetCaption("SUMAD", "Kwota");
//   model.SetEditable(true);          // only where the form stores what is typed
//   model.SetReadOnly("DOWOD", true);
//   model.OnRowStyle = [](ClientDataSet& ds, int role) -> QVariant {   // cursor-free
//       if (role == Qt::ForegroundRole && ds.FieldByName("KSIEGN").AsInteger() == 0)
//           return QColor(Qt::red);   // built by the caller, who has QtGui
//       return {};
//   };
// The model listens to the dataset and resets or updates itself on its events.
#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace qz::data {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(ClientDataSet* ds, QObject* parent = nullptr);
    ~DataSetModel() override;

    ClientDataSet* DataSet() const { return ds_; }
    // Fields shown, by name (any letter case); empty: every field in dataset order.
    void SetColumns(const std::vector<std::string>& fieldNames);
    // Caption of a column (default: the field's display label).
    void SetCaption(const std::string& field, const std::string& caption);
    // A model shows its rows and edits nothing unless the form that stores typed
    // cells says so; then every field but the read-only ones takes typing.
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }
    void SetReadOnly(const std::string& field, bool readOnly);
    // The field index of a column, -1 when out of range.
    int FieldOfColumn(int column) const;

    // Row look: called with the dataset's fields reading the row's record and a
    // Qt role (ForegroundRole, BackgroundRole, FontRole); an invalid QVariant
    // leaves the default.
    std::function<QVariant(ClientDataSet&, int role)> OnRowStyle;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the field's display text; EditRole: the value (QString, qint64,
    // double, bool or invalid for null); the style roles through OnRowStyle.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves to the row's record, edits the field and posts. A typed number is read
    // as the editors read it (platform/os/Text.h ParseAmount; a whole number for an
    // integer field; whole grosze for a real shown as an amount). A refused value
    // returns false and leaves the record as it was; the message is kept in LastError().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    const std::string& LastError() const { return lastError_; }

private:
    void OnEvent(DataEvent e);
    ClientDataSet* ds_;
    int listener_ = -1;
    std::vector<int> columns_;  // field indexes; empty = all
    std::vector<std::pair<int, std::string>> captions_;
    std::vector<int> readOnly_;
    bool editable_ = false;
    std::string lastError_;
};

}  // namespace qz::data
