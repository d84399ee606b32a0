#pragma once
// The journal choice "Wybór numeru dziennika": lists the year's journals
// (Dzienniqz.db of the year folder) as "  7 | name" and hands the chosen one
// back in SelectedJournalNumber and SelectedJournalName whatever way it is
// closed. The journals table is open only while the window lives.
#include <string>

#include <QDialog>

#include "core/DataModule.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qz::documents {

// The list item of a journal: its number right-aligned in three characters, " | ", its name.
std::string JournalItemText(long long number, const std::string& name);
// The journal number of a list item: the text before the bar less the blank in
// front of it; 0 when there is no number.
int JournalNumberOfItem(const std::string& item);

class TOWybdzH : public QDialog {
    Q_OBJECT
public:
    explicit TOWybdzH(qz::core::TDM& dm, QWidget* parent = nullptr);
    ~TOWybdzH() override;

    QComboBox* Lista = nullptr;
    QLabel* LabNazwa = nullptr;
    QPushButton* Dalej = nullptr;

public slots:
    // The selection changed: the table goes to that journal and the label shows its name.
    void ListaChange();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qz::core::TDM& dm_;
    bool closed_ = false;
};

}  // namespace qz::documents
