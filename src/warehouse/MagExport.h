#pragma once
// The export of booked receipts (group 20) of a period to the bookkeeping
// program: the document exchange file <symbol>_M_IMP.TXT (core/ExchangeFile.h)
// with the warehouse's user block and one block per receipt (its number's
// parts, invoice, dates, text, contractor, postcode and VAT columns), and the
// form TOEksportM that asks the period and the file.
#include <string>

#include <QDialog>

class QPushButton;
class QPlainTextEdit;

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

// Writes the file for DateFrom..DateTo from the header working copy (walked in
// its order, the main window's filter restored afterwards), the year's
// contractors (the data module's working copy) and postcodes (Miastau.db of the
// year). Warnings are shown for replaced contractor data; the closing box tells
// the result. False (after "Błąd przy próbie utworzenia zbioru do importu.")
// when the file could not be written; nothing is then left of it.
bool ExportReceiptsToFile(const std::string& path, qz::data::ClientDataSet& headers,
                          qz::data::ClientDataSet& contractors);

// The default save folder: the bookkeeping program's parameter folder beside the warehouse.
std::string ReceiptExportFolder();

class TOEksportM : public QDialog {
    Q_OBJECT
public:
    explicit TOEksportM(QWidget* parent = nullptr);

    QPushButton* ZrobExporttBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

public slots:
    // The period, the file, the export.
    void ZrobExporttBtnClick();
};

// "Eksport do pro&gramu QZ..": the form, or the engine-failure warning.
void FAKTEksportClick(QWidget* parent = nullptr);

}  // namespace qz::warehouse
