#pragma once
// The posting templates dialog ("Szablony"): keeps the templates of the sales or
// purchase registers (by DocumentGroupCode) and, opened from the document form
// (TemplatesFromDocument), writes the chosen template's lines into the open
// document's entries when it closes. The rules are in Templates.h.
#include <QDialog>
#include <memory>
#include <string>

#include "documents/Templates.h"
#include "shared/LookupField.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace qz::core {
class TDM;
}
namespace qz::data {
class DataSetModel;
}

namespace qz::documents {

class TOSzablH : public QDialog {
    Q_OBJECT
public:
    explicit TOSzablH(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TOSzablH() override;

    TemplateBook& Book() { return book_; }
    bool FromDocument() const { return fromDocument_; }
    bool LineEditing() const { return lineEditing_; }

    QGroupBox *GrLista = nullptr, *GrPozycje = nullptr;
    QTableView *gridSzabl = nullptr, *gridPoz = nullptr;
    QComboBox *cbParam = nullptr, *cbKontoWN = nullptr, *cbKontoMA = nullptr;
    QLabel *LabPrefix = nullptr, *LabUwaga = nullptr;
    QPushButton *BtnZapisz = nullptr, *BtnWyjscie = nullptr, *BtnNowy = nullptr, *BtnEdytuj = nullptr,
                *BtnDodaj = nullptr, *BtnKasuj = nullptr, *BtnPomoc = nullptr;

public slots:
    void FormShow();
    // "&Nowy szablon": the name asked for, a template numbered after the last.
    void NowyClick();
    // "&Edytuj nazwę": refused for the default template 0.
    void EdytujClick();
    // "&Dodaj  pozycję" / "&Kasuj pozycję".
    void DodajClick();
    void KasujClick();
    // Enter, a double click in the template list or "&Zapisz": from the main window
    // goes to the lines; from the document form chooses the template and closes.
    void ZapiszClick();
    // "&Wyjście" / "&Zakończ": closes without a template.
    void WyjscieClick();
    // Entering the lines / the template list (line editing on / off).
    void EnterLines();
    void EnterList();
    // A line field chosen: the line takes the value and is posted ("" empties it).
    void SetLineField(const char* field, const std::string& value);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncGrids();
    void ShowLineFields();

    qz::core::TDM& dm_;
    TemplateBook book_;
    std::unique_ptr<qz::data::DataSetModel> headerModel_, lineModel_;
    bool fromDocument_ = false;
    // The account typed on an account field's list.
    qz::shared::TypedCodeSearch typedAccount_;
    bool lineEditing_ = false;
    bool shown_ = false;
    bool syncing_ = false;
};

}  // namespace qz::documents
