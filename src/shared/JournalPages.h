#pragma once
// The journals and description-words pages of both programs' settings forms,
// and the zero-rate repair of a year's VAT rates that both forms run when they
// open. The tables differ between the programs (Dzienniqz.db or Dziennik.db,
// and what counts as a journal in use), so the pages take them as a profile.
//
// The rules are plain classes over the open tables (JournalList, WordList) that
// tests call directly; the pages are thin widgets over them.
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "platform/db/Table.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qz::shared {

// --- VAT rates ---------------------------------------------------------------------------

struct VatRates {
    double basic = 0, reduced = 0, extra1 = 0, extra2 = 0;  // STVAT22, STVAT07, STVAT05, STVAT03
};
// The rates that are 0 filled for the year: up to 2010 each of them (22, 7, 6 or
// 5 up to 2008, 3); from 2011 only the first zero in that order (23, 8, 7, 5),
// the others at later openings.
VatRates RepairZeroRates(VatRates rates, int year);
// Reads STVAT22..STVAT03 of the table's current row, repairs them and sets
// STVAT00 and STVATZW to 0, in the row's edit (the caller posts).
void RepairZeroRatesOfRow(qz::db::Table& params, int year);

// --- Journals --------------------------------------------------------------------------

struct JournalProfile {
    // The first document that carries the journal's number ("" when none).
    std::function<std::string(int journal)> usedBy;
    std::function<void()> openHelp;
};

// The journal list (Numer, Nazwadz) on its primary index. Messages go through
// the messages port with the caption "Uwaga !".
class JournalList {
public:
    JournalList(qz::db::Table& table, JournalProfile profile);
    // "Dodaj": the first number from 0 up that is not in use gets a journal with
    // an empty name; the cursor stays on it. Returns the number.
    int Add();
    // "Usuń" on the current journal: refused for journal 0 and for a journal a
    // document uses; otherwise asked. True when deleted.
    bool Delete();
    // "Edytuj": false (with its message) for journal 0, whose name never changes.
    bool MayEdit();
    // "Zapisz": the current journal takes the name (in capitals).
    void Save(const std::string& name);
    int CurrentNumber() const;
    qz::db::Table& Table() { return t_; }

private:
    qz::db::Table& t_;
    JournalProfile profile_;
};

// The description words (DOPISZ) on their primary index.
class WordList {
public:
    explicit WordList(qz::db::Table& table) : t_(table) {}
    // "Dodaj": an empty word; a second empty word is refused by the table (the
    // engine's error goes to the caller).
    void Add();
    // "Usuń": the last word is never deleted; otherwise asked. True when deleted.
    bool Delete();
    // "Zapisz": the current word takes the text (in capitals).
    void Save(const std::string& word);
    qz::db::Table& Table() { return t_; }

private:
    qz::db::Table& t_;
};

// --- Pages -----------------------------------------------------------------------------

// "&2  Dzienniki    ": the journal grid, the number, the name edit and the
// buttons "Dodaj", "Edytuj", "Usuń", "Zapisz".
class JournalPage : public QWidget {
    Q_OBJECT
public:
    JournalPage(qz::db::Table& table, JournalProfile profile, QWidget* parent = nullptr);
    void Reload();
    QTableWidget* gvDzienniki = nullptr;
    QLineEdit* cxDBNazwadz = nullptr;
    QLineEdit* numberEdit = nullptr;
    QPushButton *DodajPozDz = nullptr, *BtnEdytujDz = nullptr, *KasujPozDz = nullptr, *BtnZapiszDz = nullptr;

public slots:
    void DodajPozDzClick();
    void KasujPozDzClick();
    void BtnEdytujDzClick();
    void BtnZapiszDzClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrent();
    JournalList list_;
    JournalProfile profile_;
};

// "&3 Podpowiedzi  ": the word grid, the word edit and its four buttons.
class WordPage : public QWidget {
    Q_OBJECT
public:
    WordPage(qz::db::Table& table, std::function<void()> openHelp, QWidget* parent = nullptr);
    void Reload();
    QTableWidget* gvOpisy = nullptr;
    QLineEdit* cxDBSlowoOpis = nullptr;
    QPushButton *DodajPozOpisBut = nullptr, *BtnEdytujOpis = nullptr, *KasujPozOpis = nullptr, *BtnZapiszOpis = nullptr;

public slots:
    void DodajPozOpisButClick();
    void KasujPozOpisClick();
    void BtnEdytujOpisClick();
    void BtnZapiszOpisClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrent();
    WordList list_;
    std::function<void()> openHelp_;
};

}  // namespace qz::shared
