#pragma once
// The look of the warehouse document list in the main window: the columns of the
// document and line grids with their captions, amounts in the grouped format and
// the booking flag as a check box, red purchase and sale cells, the footer under
// the documents (the count shown as "RAZEM", the sums of purchases and sales) and
// the navigator with "[n] z [count]". The rules are plain functions; the widgets
// only show them.
#include <string>
#include <vector>

#include <QWidget>

#include "core/MainToolsDisplay.h"
#include "platform/data/ClientDataSet.h"

class QLabel;
class QTimer;
class QTableView;
class QToolButton;

namespace qz::data {
class DataSetModel;
}

namespace qz::warehouse {

struct DocumentListColumn {
    const char* field;
    const char* caption;
};
// The document grid's columns in order (the rate captions follow the year).
const std::vector<DocumentListColumn>& DocumentListColumns();
// The line grid's columns in order (the price caption follows the price mode).
const std::vector<DocumentListColumn>& DocumentLineColumns();

// The footer of the documents in view: how many there are, the sums of the
// purchases (SUMAP) and the sales (SUMAR).
struct DocumentListTotals {
    int count = 0;
    double purchases = 0, sales = 0;
};
DocumentListTotals ComputeDocumentListTotals(const qz::data::ClientDataSet& headers);
// A footer sum in the format "# ### ##0.00" ("1 234,50").
std::string FooterAmountText(double amount);
// A purchase or sale cell is drawn in red when it holds a value below 0.005.
bool IsAmountCellRed(const qz::db::Value& value);
// The navigator's info: "[RecordIndex] z [RecordCount]", "< Brak danych >" when empty.
std::string NavigatorInfoText(int recNo, int count);

// The document grid's model: amounts grouped, KSIEGN as a check box, the purchase
// and sale cells red below 0.005 (the unbooked rows are red through the dataset model).
class DocumentListDisplay : public qz::core::ListDisplayModel {
    Q_OBJECT
public:
    explicit DocumentListDisplay(qz::data::DataSetModel* source);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    qz::data::DataSetModel* source_;
};

// The grid column showing a field, -1 when it is not shown.
int ColumnOfField(const qz::data::DataSetModel& model, const std::string& field);

// The footer under a table view: the texts given per field, each under its
// column, in bold. A column narrower than its text is widened to it whenever the
// texts change or the columns are fitted to the rows; one the operator narrows
// by hand shows its text in smaller letters.
class DocumentGridFooter : public QWidget {
    Q_OBJECT
public:
    DocumentGridFooter(QTableView* grid, QWidget* parent);
    // Recomputes the totals of the headers in view.
    void Refresh();
    // The text shown under a field ("" when none).
    QString TextOf(const std::string& field) const;
    // The font the texts are drawn in, and the column width a text needs whole.
    QFont TextFont() const;
    int WidthFor(const QString& text) const;
    static constexpr int kCellMargin = 8;  // the cell's inset on both sides, and a little air

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WidenForTexts();
    int WidestText() const;
    QTableView* grid_;
    QTimer* fit_ = nullptr;
    std::vector<std::pair<std::string, QString>> texts_;
};

// The navigator: first, prior page, prior, next, next page, last, and the info text.
class DocumentGridNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First = 0, PriorPage, Prior, Next, NextPage, Last };
    DocumentGridNavigator(QTableView* grid, QWidget* parent);
    void Refresh();
    QString InfoText() const;
    QToolButton* ButtonAt(Button b) const { return buttons_[b]; }

signals:
    // After a button moved the documents' cursor.
    void buttonClicked(int button);

private:
    void Move(Button b);
    QTableView* grid_;
    QToolButton* buttons_[6] = {};
    QLabel* info_ = nullptr;
};

}  // namespace qz::warehouse
