#pragma once
// The warehouse document form "Dowód magazynowy": the header of the document in
// hand (day, VAT date, contractor, invoice, description), its lines with the
// goods, price and quantity of each, and "&Zapisz". Opening an editable
// document takes its quantities out of the catalogue and reserves its issue
// lines' price layers; saving checks the document, books the stock and writes
// the header (core of the rules: MagDocumentRules, MagDocumentStock).
#include <string>
#include <vector>

#include <QDialog>

#include "warehouse/MagDocumentRules.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qz::warehouse {

class TODowMag : public QDialog {
public:
    explicit TODowMag(QWidget* parent = nullptr);

    QLineEdit *Dzien = nullptr, *cxData2 = nullptr, *Kontrahent = nullptr, *Faktura = nullptr, *Opis = nullptr;
    QLineEdit *CBWinien = nullptr, *cxEKWOTA = nullptr, *cxDBIlosc = nullptr;
    QPushButton *Dodaj = nullptr, *Usun = nullptr, *Zapisz = nullptr, *Drukuj = nullptr;
    QPushButton* ImportBZ = nullptr;  // "&ImportBZ": the opening balance from the last year's closing
    QTableWidget* GridNoty = nullptr;

    // Adds a line from the line fields; false (with the message) when refused.
    bool AddLine();
    // Deletes the selected line (its layer becomes free).
    void DeleteSelectedLine();
    // Saves and closes; false when a check keeps the form open.
    bool Save();
    // "&Drukuj": the document as a delivery note in the preview; the form stays open.
    void PrintDocument();
    // The lines grid follows the dataset.
    void ShowLines();
    // Fills the opening-balance document from the previous year's closing balance.
    void ImportBZClick();

    const std::vector<LayerState>& Layers() const { return layers_; }

protected:
    void reject() override;

private:
    void LoadLayers();
    bool editable_ = false;
    bool saved_ = false;
    std::vector<LayerState> layers_;
};

// Shows the form for the document in hand, modally through the dialog port
// (the main window's document-form hook).
void ShowDocumentForm();

}  // namespace qz::warehouse
