#pragma once
// The goods catalogue's backstage "Inne funkcje": the lines of the goods the list
// is on ("ZAPISY konta "), the pivot of the year's saved lines ("ANALIZA zapisów
// kont") and the import of missing goods ("IMPORT kont"), with the export of the
// tab shown. The catalogue (TKontaM2O) opens it through OpenGoodsBackstage and
// adds the stock and report commands of GoodsExtras.h to its own menus.
#include <QDialog>
#include <string>

#include "platform/export/GridExport.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qz::warehouse {

enum GoodsBackstageTab { GoodsLinesTab = 0, GoodsPivotTab = 1, GoodsImportTab = 2 };

// The pivot of the loaded lines (cdsNotyAnaliza): per goods symbol and document
// group, the net value of each month of registration and the total.
qz::xport::GridTable GoodsPivotTable();

class TKontaMBackstage : public QDialog {
    Q_OBJECT
public:
    TKontaMBackstage(const std::string& symbol, const std::string& name, QWidget* parent = nullptr);

    QTabWidget* Tabs = nullptr;
    QTableWidget *LinesGrid = nullptr, *PivotGrid = nullptr;
    QPushButton *ImportBtn = nullptr, *ExportBtn = nullptr, *ExportXlsBtn = nullptr;

    // The grid of the tab shown (the export source).
    qz::xport::GridTable ActiveTable() const;

public slots:
    void TabChanged(int tab);
    void ImportClick();
    void ExportClick(bool xls);
    void done(int r) override;

private:
    bool pivotLoaded_ = false;
};

// Opens the backstage modally on a tab for the goods the catalogue is on.
void OpenGoodsBackstage(const std::string& symbol, const std::string& name, int tab, QWidget* parent = nullptr);

}  // namespace qz::warehouse
