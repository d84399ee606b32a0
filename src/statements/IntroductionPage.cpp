/*
 * Builds the statement window's page of additional information and writes the e-report's XML file.
 * Build loads the annex's introduction record into IntroPage, and BuildSection lays out the
 * sections PageOf lists, registering their controls by field name. From then on IntroPage handles
 * the events, and Post moves the controls into the record and writes it. InstallIntroductionPage
 * has to run first, because the hooks and CreateEReportFile find that state through PageState.
 * CreateEReportFile stores the page, goes through its checks in a fixed order, stops at the first
 * that fails and writes the file at the end.
 */
#include "statements/IntroductionPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/JpkFrame.h"
#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/os/TextFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/InputRules.h"
#include "shared/DateRange.h"
#include "statements/BalanceFrame.h"
#include "statements/EReportXml.h"
#include "statements/IntroductionRecords.h"
#include "statements/StatementTables.h"
#include "statements/TOBilans.h"

namespace qz::statements {

namespace {

using qz::db::Value;

// Reads the bytes as UTF-8, which the Polish texts of this page need.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A memo's text as typed, its lines ended by LF: a no-break space stays one (the
// editor's plain text would make it a blank).
std::string MemoText(const QPlainTextEdit* memo) {
    QString raw = memo->document()->toRawText();
    // Raw text marks the end of a paragraph with U+2029 and a break inside one with U+2028. Both
    // become LF, so the stored text has one kind of line end.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw.toStdString();
}
const char* const kHint = "kliknij aby pokazać / ukryć";

// ---- The page descriptor ------------------------------------------------------------

enum class SectionKind { Variant, Identification, Limited, Combined, Memos, GoingConcern, Merger, Notes, IncomeTax };

// Ties a column of the introduction record to its editor. The two names need not agree:
// ZasadyUproszczen is edited in cxDBMemoZastUproszczen, so neither can be derived from the other.
struct MemoDef {
    const char* field;
    const char* memo;  // the editor's object name
    std::string label;
};
// One collapsible part of the page. The name serves as object name, as key of IntroPage::sections_
// and as the target RequiredMemos gives, so a renamed section must be followed in all of them.
struct SectionDef {
    const char* name;
    SectionKind kind;
    const char* title;  // Memos sections: the caption's title
    std::vector<MemoDef> memos;
};
// The sections stand in the order they are shown. The last two fields exist because the
// going-concern section sits at a different number in annex 6, and captions and focus rules must
// follow it.
struct PageDef {
    std::vector<SectionDef> sections;
    const char* goingConcern;  // "LayP_5", annex 6 "LayP_4"
    const char* item;          // "P_5", annex 6 "P_4"
};

// The threat's description; its label takes the going-concern item in front ("P_5" + "C  ...").
const MemoDef kOpis{"OpisZagrKontDzial", "cxDBMemoOpisZagrKontDzial", "C  Opis okoliczności zagrażających kontynuacji działalności"};
const MemoDef kDodInfo{"DodInfo", "cxDBMemoDodInfo", "Dodatkowe informacje i objaśnienia"};

// The prefix makes the item numbers: "P_6" gives P_6A to P_6D for annexes 4 and 5, "P_7" gives
// P_7A to P_7D for annex 1. The columns are the same in both cases.
std::vector<MemoDef> PolicyMemos(const std::string& p) {
    return {{"MetodaWycen", "cxDBMemoMetodaWycen", p + "A  Metody wyceny aktywów i pasywów (także amortyzacji)"},
            {"UstWynFinans", "cxDBMemoUstWynFinans", p + "B  Ustalenie wyniku finansowego"},
            {"SposSporzSpraw", "cxDBMemoSposSporzSpraw", p + "C  Sposób sporządzenia sprawozdania finansowego"},
            {"POolitRach", "cxDBMemoPOolitRach", p + "D  Pozostałe zasady (polityki) rachunkowości"}};
}

// Every page is built once and lives until the program ends, so callers may keep references to it
// and to the names inside.
const PageDef& PageOf(Annex annex) {
    // Every page opens with the variant, the identification and the limited existence.
    static const SectionDef variant{"LayRZiS", SectionKind::Variant, "", {}};
    static const SectionDef identification{"LayP_1", SectionKind::Identification, "", {}};
    static const SectionDef limited{"LayP_2", SectionKind::Limited, "", {}};
    static const SectionDef goingConcern5{"LayP_5", SectionKind::GoingConcern, "", {kOpis}};
    static const SectionDef notes{"Lay_DodInfo", SectionKind::Notes, "Dodatkowe informacje i objaśnienia", {kDodInfo}};
    static const SectionDef incomeTax{"LayPodDoch", SectionKind::IncomeTax, "Rozliczenie podatku dochodowego", {}};
    // Annexes 4 and 5 differ only in their P_4 section.
    auto microOrSmall = [&](SectionDef p4) {
        // The P_4 section is the one parameter; everything around it is shared, so a change here
        // reaches annexes 4 and 5 together.
        return PageDef{{variant, identification, limited, std::move(p4), goingConcern5,
                        {"LayP_6", SectionKind::Memos, "P_6    Zasady (polityka) rachunkowości", PolicyMemos("P_6")},
                        notes, incomeTax},
                       "LayP_5", "P_5"};
    };
    static const PageDef other{{variant, identification, limited,
                                {"LayP_4", SectionKind::Combined, "", {}},
                                goingConcern5,
                                {"LayP_6", SectionKind::Merger, "",
                                 {{"MetRozlPolacz", "cxDBMemoMetRozlPolacz", "P_6B  Metoda rozliczenia połączenia"}}},
                                {"LayP_7", SectionKind::Memos, "P_7    Zasady (polityka) rachunkowości", PolicyMemos("P_7")},
                                notes},
                               "LayP_5", "P_5"};
    static const PageDef micro = microOrSmall(
        {"LayP_4", SectionKind::Memos, "P_4    Zasady rachunkowości jednostki mikro i wybrane uproszczenia",
         {{"ZasadyRach", "cxDBMemoZasadyRach", "P_4  Zasady rachunkowości i wybrane uproszczenia"}}});
    static const PageDef small = microOrSmall(
        {"LayP_4", SectionKind::Memos, "P_4    Uproszczenia stosowane przez jednostkę małą",
         {{"ZasadyUproszczen", "cxDBMemoZastUproszczen", "P_4  Zastosowane uproszczenia"}}});
    static const PageDef nonProfit{
        {variant, identification, limited,
         {"LayP_4", SectionKind::GoingConcern, "", {kOpis}},
         {"LayP_5", SectionKind::Memos, "P_5    Zasady (polityka) rachunkowości",
          {{"ZasadyRachunk", "cxDBMemoZasadyRachunk", "P_5A  Zasady rachunkowości, gdy ustawa pozostawia wybór"},
           {"MetodaWycen", "cxDBMemoMetodaWycen", "P_5B  Metody wyceny aktywów i pasywów (także amortyzacji)"},
           {"SposSporzSpraw", "cxDBMemoSposSporzSpraw", "P_5C  Sposób sporządzenia sprawozdania finansowego"},
           {"POolitRach", "cxDBMemoPOolitRach", "P_5D  Pozostałe zasady (polityki) rachunkowości"}}},
         notes, incomeTax},
        "LayP_4", "P_4"};
    switch (annex) {
        case Annex::Other: return other;
        case Annex::Micro: return micro;
        case Annex::Small: return small;
        case Annex::NonProfit: break;
    }
    return nonProfit;
}

// ---- Captions ---------------------------------------------------------------------

std::string VariantCaption(Annex annex, long long v, bool onClick) {
    // A non-zero v is the calculation variant, or for annex 4 the second group of micro entities.
    // For annex 4 the spacing before the hint also depends on whether the caption is set at
    // building or after a click.
    switch (annex) {
        case Annex::Other:
            return v ? "Rachunek Zysków i Strat -   wariant KALKULACYJNY    - kliknij aby pokazać / ukryć"
                     : "Rachunek Zysków i Strat -   wariant PORÓWNAWCZY    - kliknij aby pokazać / ukryć";
        case Annex::Small:
            return v ? "Rachunek Zysków i Strat -   wariant KALKULACYJNY                          -  kliknij aby pokazać / ukryć"
                     : "Rachunek Zysków i Strat -   wariant PORÓWNAWCZY                       -  kliknij aby pokazać / ukryć";
        case Annex::Micro: {
            const std::string tail = onClick ? "    - kliknij aby pokazać / ukryć" : "      -  kliknij aby pokazać / ukryć";
            return v ? "Rachunek Zysków i Strat - wariant dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 2 ustawy" + tail
                     : "Rachunek Zysków i Strat - wariant dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 1, 3 i 4 "
                       "oraz ust. 1b ustawy" + tail;
        }
        case Annex::NonProfit: break;
    }
    return "Rachunek Zysków i Strat";
}

std::string LimitedCaption(bool limited, const std::string& from, const std::string& to) {
    if (limited)
        return "P_2 / P_3   Czas trwania działalności jednostki, ograniczony od " + from + " do " + to +
               "      -  kliknij aby pokazać / ukryć";
    return "P_2    Czas trwania działalności jednostki, jeżeli jest ograniczony   - BRAK ograniczenia      -  kliknij aby "
           "pokazać / ukryć";
}

std::string ContinuityCaption(const std::string& p, long long k, long long z) {
    // Zero is the good answer to both questions: the activity goes on, and nothing threatens it.
    // With p "P_5", k 0 and z 1 the caption reads P_5A TAK and P_5B NIE. The item is passed in
    // because annex 6 numbers it P_4.
    std::string s = p + "    Założenie kontynuacji działalności - " + p + "A " +
                    (k == 0 ? "TAK (BĘDZIE kontynuowana)" : "NIE (NIE będzie kontynuowana)");
    s += "    " + p + "B " + (z == 0 ? "TAK (BRAK zagrożenia kontynuowana)" : "NIE (ZAGROŻENIE kontynuowana)");
    return s + "    - kliknij aby pokazać / ukryć";
}

std::string CombinedCaption(long long v) {
    // The stored value is the index of the radio button, not a truth value: 0 means the report
    // does contain combined data, 1 that it does not.
    return std::string("P_4    Wskazanie, że sprawozdanie finansowe zawiera dane łączne  - ") +
           (v ? "NIE- nie zawiera danych łącznych" : "TAK- zawiera dane łączne") + "    - kliknij aby pokazać / ukryć";
}

std::string MergerCaption(long long v) {
    // As with the combined data, 0 is the yes: the report was made after the merger.
    return std::string("P_6    Informacja czy sprawozdanie finansowe jest sporządzone po połączeniu spółek - ") +
           (v ? "NIE (przed połączeniem spółek)" : "TAK (po połączeniu spółek)") + "    - kliknij aby pokazać / ukryć";
}

// One question with two answers. The first is stored as 0 and the second as 1, so their order is
// part of the stored data.
struct RadioDef {
    const char* name;
    const char* field;
    const char* first;
    const char* second;
};

// The order and separator the date edits use, from the working context. An empty separator becomes
// "-", since masks and texts are put together with it.
qz::shared::ShortDate SystemDate() {
    const auto& c = qz::core::Ctx();
    return {c.DateOrderIsYmd, c.DateSeparator.empty() ? std::string("-") : c.DateSeparator};
}

// A stored yyyy-mm-dd date as the date edits show it (by position, as stored).
std::string IsoToDisplay(const std::string& iso) {
    // Cuts by position without judging the date: "2024-03-15" becomes "15.03.2024" when the day
    // comes first and the separator is a dot. A text under ten characters could not be cut and is
    // returned as it is.
    if (iso.size() < 10) return iso;
    const auto f = SystemDate();
    return f.yearFirst ? iso.substr(0, 4) + f.separator + iso.substr(5, 2) + f.separator + iso.substr(8, 2)
                       : iso.substr(8, 2) + f.separator + iso.substr(5, 2) + f.separator + iso.substr(0, 4);
}

// The text of a date edit as stored: "" when empty; otherwise by position.
std::string DisplayToStored(const std::string& text) {
    // The counterpart of IsoToDisplay. A real date is written out anew with leading zeros, while
    // an unfinished or impossible one is still rearranged by position, so what was typed is kept;
    // CreateEReportFile refuses it later.
    const auto f = SystemDate();
    const qz::shared::ReadDate d = qz::shared::ReadDisplayDate(text, f);
    if (d.kind == qz::shared::DateText::Empty) return "";
    if (d.kind == qz::shared::DateText::Valid) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
        return buf;
    }
    return qz::shared::DisplayToIso(text, f);
}

bool ValidStoredDate(const std::string& iso) {
    // Takes the stored form whatever the display settings are. The length test holds it to the
    // full ten characters, so a date the reader accepts in a shorter spelling does not pass.
    return qz::shared::ReadDisplayDate(iso, qz::shared::ShortDate{true, "-"}).kind == qz::shared::DateText::Valid &&
           iso.size() == 10;
}

// An amount as the income-tax edits show it ("1 234,50", the one form of amounts on
// screen) and edit it, without the blanks between thousands ("1234,50").
QString ShownAmount(double v) { return QString::fromStdString(qz::os::FormatAmount(v)); }
// Works on a copy, so the shown text changes when the caller sets the result.
QString EditedAmount(const QString& shown) { return QString(shown).remove(' '); }
// Drops the "cx" that BuildSection puts before the field name: "cxP_ID_1A" gives "P_ID_1A". Edits
// outside the income-tax section do not all follow that pattern.
std::string IncomeTaxField(const QLineEdit* edit) { return edit->objectName().mid(2).toStdString(); }

// A field the hand-off record does not have reads as an empty text, so callers can treat missing
// and empty alike.
std::string HandOffField(TOBilansForm& form, std::string_view name) {
    const auto* f = form.HandOff().FindField(name);
    return f ? f->AsString() : std::string();
}

// ---- The page's state -----------------------------------------------------------------

class IntroPage : public QObject {
public:
    // Owned by the page widget and deleted with it, so it needs no clean-up of its own. The object
    // name set here is what PageState looks for.
    IntroPage(TOBilansForm& form) : QObject(form.IntroductionPage()), form_(form), annex_(form.FormAnnex()) {
        setObjectName("IntroductionPageState");
    }

    TOBilansForm& form_;
    Annex annex_;
    // The record as last read or gathered. Checks and captions read from here, so a control's new
    // text counts after Post, or after the handler that sets the field.
    std::map<std::string, Value> rec_;
    std::map<std::string, QPlainTextEdit*> memos_;  // by field
    std::map<std::string, QLineEdit*> edits_;       // PKD, KRS and the income-tax amounts, by field
    // The event filter and the closing of the section both look here: a refused text must not be
    // reformatted on entry, nor hidden by folding the section over it.
    std::set<QLineEdit*> refused_;                  // income-tax edits holding a refused text
    std::map<std::string, QButtonGroup*> radios_;   // by field
    std::map<std::string, std::pair<QPushButton*, QWidget*>> sections_;
    std::map<std::string, QToolButton*> expanders_;  // the sections' expand buttons
    QCheckBox* box_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QWidget* dateRow_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QWidget* opisItem_ = nullptr;
    QFrame* calendarPopup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QLineEdit* calendarEdit_ = nullptr;  // the date edit the open calendar belongs to

    // A field the record lacks reads as empty, so a page without a stored record can still be
    // built.
    std::string Text(const char* f) const {
        auto it = rec_.find(f);
        return it == rec_.end() ? std::string() : it->second.AsString();
    }
    // Missing, null and unreadable values all give 0, which is the first answer of every radio
    // group. A text column is converted, so "1" and 1 are the same here.
    long long Int(const char* f) const {
        auto it = rec_.find(f);
        if (it == rec_.end() || it->second.IsNull()) return 0;
        try {
            return it->second.IsText() ? std::stoll(it->second.AsString()) : it->second.AsInt();
        } catch (const std::exception&) {
            return 0;
        }
    }
    const std::string& Folder() const { return form_.YearFolder(); }
    const char* Table() const { return Names(annex_).introTable; }

    // Moves what the bound controls hold into the record and writes it.
    void Post() {
        // Every registered control is gathered each time, not just the one that changed. The
        // limited-existence fields are not among them: BoxClicked and StoreLimited set those in
        // rec_ themselves.
        for (auto& [field, memo] : memos_) rec_[field] = Value(MemoText(memo));
        for (auto& [field, edit] : edits_) {
            const std::string t = edit->text().trimmed().toStdString();
            // The register numbers are texts. Reading them as amounts would lose leading zeros, so
            // they go out trimmed and leave the loop before the amount is read.
            if (field == "PKD" || field == "KRS") {
                rec_[field] = Value(t);
                continue;
            }
            // A refused text (said when its edit was left) leaves the stored amount.
            const FormAmount a = ReadFormAmount(edit->text().toStdString(), field);
            // An emptied edit stores an empty Value and not 0, so an amount never entered stays
            // different from a zero. "1234,50" and "1 234,50" come from the same edit before and
            // after formatting.
            if (a.refusal.empty()) rec_[field] = a.empty ? Value() : Value(a.value);
        }
        // No button is checked when the stored value was neither 0 nor 1. The id is then -1, and
        // the stored value is left alone rather than overwritten.
        for (auto& [field, group] : radios_)
            if (group->checkedId() >= 0) rec_[field] = Value(group->checkedId());
        FieldValues values;
        // ID identifies the row and is left out; the remaining fields go back, including those
        // this page has no control for.
        for (auto& [field, v] : rec_)
            if (field != "ID") values.emplace_back(field, v);
        WriteFirstRecord(Folder(), Table(), values);
    }

    // Judges an income-tax edit's text: an amount is shown grouped (stored by Post);
    // a refused text is said and kept, the keyboard back in its edit. False when refused.
    bool LeaveIncomeTax(QLineEdit* amount) {
        // The whole text is judged again on each leaving, so a corrected amount is taken out of
        // refused_ and formatted like any other.
        const FormAmount a = ReadFormAmount(amount->text().toStdString(), IncomeTaxField(amount));
        if (a.refusal.empty()) {
            refused_.erase(amount);
            amount->setText(a.empty ? QString() : ShownAmount(a.value));
            return true;
        }
        refused_.insert(amount);
        qz::core::ShowWarning("UWAGA BŁĄD!", a.refusal);
        // The focus change is still under way while this runs. Setting the focus directly would be
        // undone by the rest of the event, so it is put off until the event is over.
        qz::ui::FocusFieldAfterEvent(amount);
        return false;
    }

    // Before the window closes or the e-report is written: false while an
    // income-tax edit holds a refused text, said, its section opened and focused.
    bool IncomeTaxStored() {
        // The map is ordered by field name, so P_ID_10A is looked at before P_ID_1A. With several
        // refused texts the message is about the first in that order, not the topmost on the page.
        for (auto& [field, edit] : edits_) {
            // PKD and KRS share the map but do not carry the property, so any text in them passes
            // here.
            if (!edit->property("incomeTax").toBool()) continue;
            const FormAmount a = ReadFormAmount(edit->text().toStdString(), field);
            if (a.refusal.empty()) continue;
            refused_.insert(edit);
            qz::core::ShowWarning("UWAGA BŁĄD!", a.refusal);
            // The page and then the section must be shown before the focus is set, since a hidden
            // edit cannot receive the keyboard.
            form_.PageControl1->setCurrentWidget(form_.IntroductionPage());
            SetOpen("LayPodDoch", true);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        return true;
    }

    // Opens or closes a section; its expand button shows which.
    void SetOpen(const std::string& name, bool open) {
        // An unknown name throws here. The names come from PageOf, whose sections are all
        // registered by BuildSection.
        sections_.at(name).second->setVisible(open);
        if (auto it = expanders_.find(name); it != expanders_.end())
            it->second->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    }
    // The caption's click: besides flipping the section it lets AfterToggle place the focus, which
    // the expand button leaves out.
    void Toggle(const std::string& name) {
        SetOpen(name, !Expanded(name));
        AfterToggle(name);
    }
    // The expand button flips the section without the caption's focus moves;
    // the going-concern group alone follows its threat answer.
    void ExpandButtonClicked(const std::string& name) {
        const bool open = !Expanded(name);
        SetOpen(name, open);
        if (name != PageOf(annex_).goingConcern) return;
        if (open) {
            ShowOpis(true);
        } else if (QPlainTextEdit* memo = memos_.at("OpisZagrKontDzial"); memo->isVisible()) {
            memo->setFocus();
        }
    }
    // Visibility is asked relative to the page and not to the screen. An open section therefore
    // counts as open even while another sheet of the window is in front.
    bool Expanded(const std::string& name) {
        auto it = sections_.find(name);
        return it != sections_.end() && it->second.second->isVisibleTo(form_.IntroductionPage());
    }
    void Expand(const std::string& name) {
        if (!Expanded(name)) SetOpen(name, true);
    }
    // Goes past AfterToggle, so folding a section after an answer does not move the focus by
    // itself.
    void Collapse(const std::string& name) { SetOpen(name, false); }

    // The date edits' calendar. While it is open the edit it belongs to is
    // window-coloured; when it closes the edit has the focus and its yellow back.
    void OpenCalendar(QLineEdit* edit) {
        // The popup is made at its first use and then reused for both date edits; calendarEdit_
        // tells which of them it serves.
        if (!calendarPopup_) BuildCalendar();
        // The edit takes the focus before calendarEdit_ is set and the popup shown, so that
        // whatever had the keyboard is properly left first.
        edit->setFocus();
        calendarEdit_ = edit;
        const qz::shared::ReadDate d = qz::shared::ReadDisplayDate(edit->text().toStdString(), SystemDate());
        // An edit that is empty or does not hold a real date opens the calendar on today.
        calendar_->setSelectedDate(d.kind == qz::shared::DateText::Valid ? QDate(d.year, d.month, d.day)
                                                                          : QDate::currentDate());
        calendarPopup_->adjustSize();
        calendarPopup_->move(edit->mapToGlobal(QPoint(0, edit->height())));
        calendarPopup_->show();
        calendar_->setFocus();
        CalendarOpened();
    }
    // Whichever date edit has the focus takes the window colour (none: nothing).
    void CalendarOpened() {
        QLineEdit* edit = FocusedDateEdit();
        if (!edit) return;
        // Changes the edit's own palette, and CalendarClosed takes exactly that change back by
        // setting an empty one.
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, QApplication::palette(edit).color(QPalette::Base));
        edit->setPalette(p);
    }
    void CalendarClosed() {
        QLineEdit* edit = calendarEdit_;
        // Cleared before the focus is given back, so FocusedDateEdit below judges by the real
        // focus and no longer by the calendar's owner.
        calendarEdit_ = nullptr;
        if (!edit) return;
        edit->setPalette(QPalette());
        edit->setFocus();
        // The edit may be unable to take the focus, for instance when its row is hidden. It then
        // stays without the focus colour, which would otherwise mark an edit the keyboard is not
        // in.
        if (FocusedDateEdit() != edit) return;
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, QColor(qz::ui::FocusColour));
        edit->setPalette(p);
    }
    QLineEdit* FocusedDateEdit() const {
        QWidget* f = QApplication::focusWidget();
        if (f == from_ || f == to_) return static_cast<QLineEdit*>(f);
        // While the calendar has the focus, the edit it was opened from counts.
        if (f && calendarPopup_ && calendarPopup_->isAncestorOf(f)) return calendarEdit_;
        return nullptr;
    }
    void CloseCalendarWith(const QString& text) {
        // The text has to be set before hiding: the Hide event runs CalendarClosed, which forgets
        // the edit. The test also covers a second signal from the same choice, arriving after the
        // popup has closed.
        if (calendarEdit_) calendarEdit_->setText(text);
        calendarPopup_->hide();
    }
    void BuildCalendar() {
        calendarPopup_ = new QFrame(form_.IntroductionPage(), Qt::Popup);
        calendarPopup_->setObjectName("cxDataKalendarz");
        calendarPopup_->setFrameShape(QFrame::Box);
        auto* v = new QVBoxLayout(calendarPopup_);
        v->setContentsMargins(2, 2, 2, 2);
        calendar_ = new QCalendarWidget(calendarPopup_);
        calendar_->setObjectName("cxDataKalendarzMiesiac");
        calendar_->setGridVisible(true);
        v->addWidget(calendar_);
        auto* buttons = new QHBoxLayout;
        auto* today = new QPushButton("Dziś", calendarPopup_);
        today->setObjectName("cxDataKalendarzDzis");
        auto* clear = new QPushButton("Wyczyść", calendarPopup_);
        clear->setObjectName("cxDataKalendarzWyczysc");
        for (QPushButton* b : {today, clear}) {
            // Without this the buttons could answer an Enter meant for another control of the
            // dialog.
            b->setAutoDefault(false);
            buttons->addWidget(b);
        }
        v->addLayout(buttons);
        // Goes through the stored form, so a date picked in the calendar has the same look as one
        // read from the record.
        auto shown = [](const QDate& d) {
            char iso[16];
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", d.year(), d.month(), d.day());
            return Q(IsoToDisplay(iso));
        };
        // Both signals are needed: a mouse click gives clicked, while Enter on a day gives
        // activated.
        QObject::connect(calendar_, &QCalendarWidget::activated, this,
                         [this, shown](QDate d) { CloseCalendarWith(shown(d)); });
        QObject::connect(calendar_, &QCalendarWidget::clicked, this,
                         [this, shown](QDate d) { CloseCalendarWith(shown(d)); });
        QObject::connect(today, &QPushButton::clicked, this,
                         [this, shown] { CloseCalendarWith(shown(QDate::currentDate())); });
        QObject::connect(clear, &QPushButton::clicked, this, [this] { CloseCalendarWith(QString()); });
        // The popup can also close by itself, on Escape or a click outside. Watching its Hide
        // event covers these cases along with the buttons.
        calendarPopup_->installEventFilter(this);
    }
    void SetCaption(const std::string& name, const std::string& caption) {
        // Caption and tooltip change together, because the page cuts long captions and the tooltip
        // is where the whole text can be read.
        sections_.at(name).first->setText(Q(caption));
        sections_.at(name).first->setToolTip(Q(caption));
    }

    void AfterToggle(const std::string& name) {
        // The same section name means different things in different annexes: LayP_6 is the merger
        // in annex 1 and the accounting policy in annexes 4 and 5. That is why the annex is tested
        // along with the name.
        const PageDef& def = PageOf(annex_);
        const bool open = Expanded(name);
        // The going-concern section is the one with something to do on closing as well, so it is
        // handled before closed sections leave.
        if (name == def.goingConcern) {
            ShowOpis(open);
        } else if (!open) {
            return;
        } else if (annex_ == Annex::Other && name == "LayP_6") {
            memos_.at("MetRozlPolacz")->setFocus();
        } else if ((annex_ == Annex::Other && name == "LayP_7") ||
                   ((annex_ == Annex::Micro || annex_ == Annex::Small) && name == "LayP_6")) {
            memos_.at("MetodaWycen")->setFocus();
        } else if (annex_ == Annex::NonProfit && name == "LayP_5") {
            memos_.at("ZasadyRachunk")->setFocus();
        } else if (name == "Lay_DodInfo") {
            memos_.at("DodInfo")->setFocus();
        } else if (name == "LayPodDoch") {
            edits_.at("P_ID_1A")->setFocus();
        }
    }
    // The description of the threat follows P_5B while the group is open.
    void ShowOpis(bool focus) {
        // Button 1 is "there are circumstances". Without them the description is hidden but its
        // text stays in the editor and goes on being stored.
        const bool threat = radios_.at("ZagrKontDzial")->checkedId() == 1;
        opisItem_->setVisible(threat);
        if (threat && focus) memos_.at("OpisZagrKontDzial")->setFocus();
    }
    void ContinuityChanged() {
        const PageDef& def = PageOf(annex_);
        // Both answers are read from the buttons because the caption shows them together; a change
        // of either needs the whole text again.
        SetCaption(def.goingConcern, ContinuityCaption(def.item, radios_.at("KontDzial")->checkedId(),
                                                       radios_.at("ZagrKontDzial")->checkedId()));
    }

    void RadioClicked(const std::string& field) {
        // Annex 6 takes its variant group out of radios_, so a click reported for it ends here and
        // nothing is stored.
        if (!radios_.count(field)) return;
        // The answer is stored before the page reacts to it. If writing fails, the exception
        // leaves the captions and sections as they were.
        Post();
        const long long v = radios_.at(field)->checkedId();
        if (field == "KontDzial") {
            ContinuityChanged();
        } else if (field == "ZagrKontDzial") {
            ContinuityChanged();
            ShowOpis(true);
        } else if (field == "RZiS_v") {
            if (annex_ == Annex::NonProfit) return;
            // The new choice shows in the caption, so the section can be folded at once. The
            // combined-data answer works the same way, while the merger answer keeps its section
            // open for the description.
            SetCaption("LayRZiS", VariantCaption(annex_, v, true));
            Collapse("LayRZiS");
        } else if (field == "Dane_laczne") {
            SetCaption("LayP_4", CombinedCaption(v));
            Collapse("LayP_4");
        } else if (field == "P6_po_polacz") {
            SetCaption("LayP_6", MergerCaption(v));
            memos_.at("MetRozlPolacz")->setFocus();
        }
    }

    void LimitedRowAndCaption() {
        // The checkbox decides the row and the caption together, and the caption takes the dates
        // as they stand in the edits. It stores nothing, so it may be called whenever a date has
        // been left.
        const bool on = box_->isChecked();
        dateRow_->setVisible(on);
        SetCaption("LayP_2", LimitedCaption(on, from_->text().toStdString(), to_->text().toStdString()));
    }
    void BoxClicked() {
        // Stores the tick alone. The dates follow in StoreLimited, when the page is closed or the
        // file is created.
        rec_["CzasOgranicz"] = Value(box_->isChecked() ? 1 : 0);
        LimitedRowAndCaption();
        Post();
    }
    void StoreLimited() {
        // With the box ticked the edits' dates go into the record; without it the dates stored
        // earlier remain and CzasOgranicz 0 says they do not apply. Post then writes these
        // together with all other controls.
        if (box_->isChecked()) {
            rec_["CzasOgranicz"] = Value(1);
            rec_["DataOdOgr"] = Value(DisplayToStored(from_->text().toStdString()));
            rec_["DataDoOgr"] = Value(DisplayToStored(to_->text().toStdString()));
        } else {
            rec_["CzasOgranicz"] = Value(0);
        }
        Post();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        // Watches several kinds of objects, told apart in this order: the popup, memos, income-tax
        // edits and, last, the two dates. Returning false lets the control handle the event too;
        // true keeps it from the control.
        if (watched == calendarPopup_) {
            if (event->type() == QEvent::Hide) CalendarClosed();
            return false;
        }
        if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) {
            if (event->type() == QEvent::FocusIn) {
                // A memo grows while it is being written in and shrinks when left, so many of them
                // fit on the page.
                memo->setFixedHeight(110);
            } else if (event->type() == QEvent::FocusOut) {
                memo->setFixedHeight(form_.isMaximized() ? FrameTexts(annex_).maximisedMemoHeight : 25);
                // Leaving a memo writes the whole record. The guard is needed because an exception
                // from the database must not pass through Qt's event handling.
                qz::ui::GuardedRun([&] { Post(); });
            }
            return false;
        }
        if (auto* amount = qobject_cast<QLineEdit*>(watched); amount && amount->property("incomeTax").toBool()) {
            // Entered, the edit shows the amount without its blanks; a refused text
            // stays as typed. A box or another window taking the keyboard is no leaving.
            if (qz::ui::IsFieldEntry(amount, event)) {
                // "1 234,50" becomes "1234,50" for typing, and LeaveIncomeTax puts the blank back.
                if (!refused_.count(amount)) amount->setText(EditedAmount(amount->text()));
                else amount->selectAll();  // typing replaces the refused text
            } else if (qz::ui::IsFieldExit(event)) {
                LeaveIncomeTax(amount);
            }
            return false;
        }
        if (w != from_ && w != to_) return false;
        // The flag pairs a key's release with its press in the same edit. FocusIn clears it, so
        // the release of a key pressed in another control does nothing here.
        auto& flag = FormUnit(annex_).DateKeyFlag;
        if (event->type() == QEvent::FocusIn) {
            // An Enter pressed in "Data Od" moves the focus to "Data Do"; starting with the flag
            // down keeps leftover key events from acting there.
            flag = false;
        } else if (event->type() == QEvent::FocusOut && w == to_ &&
                   static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // Leaving "Data Do" (its own calendar opening is no leaving).
            LimitedRowAndCaption();
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Alt+Down or F4 opens the calendar; its release goes to the calendar.
            if ((k->key() == Qt::Key_Down && k->modifiers() == Qt::AltModifier) ||
                (k->key() == Qt::Key_F4 && k->modifiers() == Qt::NoModifier)) {
                OpenCalendar(static_cast<QLineEdit*>(w));
                return true;
            }
            // Set for the other keys too, but the release acts on the few named below and lets the
            // rest through.
            flag = true;
            // The keys the release acts on are not the edit's own.
            if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) return true;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
            if (k->key() == Qt::Key_Down && w == from_) return true;
        } else if (event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            // A key held down sends repeated releases. They are passed over before the flag is
            // cleared, so the action happens once, when the key is really let go.
            if (!flag || k->isAutoRepeat()) return false;
            flag = false;
            const auto& c = qz::core::Ctx();
            switch (k->key()) {
                case Qt::Key_Backspace:
                case Qt::Key_Delete:
                    // Backspace and Delete do not erase: they bring back the period of the working
                    // context, its start in "Data Od" and its end in "Data Do".
                    static_cast<QLineEdit*>(w)->setText(Q(IsoToDisplay(w == from_ ? c.DateFrom : c.DateTo)));
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // Enter leads from the first date to the second. In the second it is
                    // swallowed, and Alt+Enter moves nowhere.
                    if (w == from_ && k->modifiers() != Qt::AltModifier) to_->setFocus();
                    return true;
                case Qt::Key_Up:
                    if (w == from_) {
                        // Which control comes before the dates depends on the annex, so it is
                        // found by the name the frame gives. If it is folded away or absent, the
                        // focus stays.
                        QWidget* first = form_.findChild<QWidget*>(FrameTexts(annex_).firstIntroductionEdit);
                        if (first && first->isVisibleTo(form_.IntroductionPage())) first->setFocus();
                    } else if (from_->isVisibleTo(form_.IntroductionPage())) {
                        from_->setFocus();
                    }
                    return true;
                case Qt::Key_Down:
                    if (w == from_) {
                        if (to_->isVisibleTo(form_.IntroductionPage())) to_->setFocus();
                        else {
                            // Down turns into Tab.
                            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                            QApplication::sendEvent(w, &tab);
                        }
                    }
                    return true;
                default: break;
            }
        }
        return false;
    }
};

IntroPage* PageState(TOBilansForm& form) {
    // Gives null when the form has no introduction page or nothing was installed on it; callers
    // test for that before using the state.
    return form.IntroductionPage() ? form.IntroductionPage()->findChild<IntroPage*>("IntroductionPageState") : nullptr;
}

// ---- Building ---------------------------------------------------------------------

QPlainTextEdit* AddMemo(IntroPage& s, QVBoxLayout* body, const MemoDef& m) {
    auto* label = new QLabel(Q(m.label));
    body->addWidget(label);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(m.memo);
    memo->setTabChangesFocus(true);
    // Set before the limit below is connected, so a longer stored text is shown as it is and is
    // cut at the first change.
    memo->setPlainText(Q(s.Text(m.field)));
    if (std::string(m.field) == "UstWynFinans" || std::string(m.field) == "ZasadyRach")
        memo->setToolTip("Wprowadź dodatkowy opis. <Enter>-nowa linia opisu /  <Tab>- wyjście z opisu");
    // The editors take at most 3500 characters.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString t = memo->toPlainText();
        if (t.size() > 3500) {
            // Setting the text raises textChanged again; the blocker keeps the handler from
            // calling itself. The cursor has to be moved because the new text would leave it at
            // the start.
            const QSignalBlocker block(memo);
            memo->setPlainText(t.left(3500));
            memo->moveCursor(QTextCursor::End);
        }
    });
    body->addWidget(memo);
    memo->installEventFilter(&s);
    s.form_.AddResizedMemo(memo);
    // Registration is what makes Post store the memo and lets the focus rules find it by field.
    s.memos_[m.field] = memo;
    return memo;
}

QButtonGroup* AddRadio(IntroPage& s, QVBoxLayout* body, const RadioDef& r) {
    auto* box = new QGroupBox;
    box->setObjectName(r.name);
    auto* lay = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    const long long v = s.Int(r.field);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(Q(i == 0 ? r.first : r.second), box);
        b->setObjectName(Q(std::string(r.name) + (i == 0 ? "_0" : "_1")));
        // The button ids are the stored values, so the first answer is 0 and the second 1.
        // Changing the order of the answers would change the meaning of existing records.
        group->addButton(b, i);
        lay->addWidget(b);
        // A value other than 0 and 1 checks neither button, and Post then leaves that value in the
        // record.
        b->setChecked(v == i);
    }
    // Copied into a string because the lambda outlives this call, in which r may be a temporary.
    const std::string field = r.field;
    QObject::connect(group, &QButtonGroup::idClicked, &s,
                     [&s, field](int) { qz::ui::GuardedRun([&] { s.RadioClicked(field); }); });
    body->addWidget(box);
    s.radios_[r.field] = group;
    return group;
}

// A null field makes an edit that is shown but never stored, as for the NIP, which belongs to the
// company's data and not to this record.
QLineEdit* AddEdit(IntroPage& s, QFormLayout* form, const char* name, const char* field, const std::string& label,
                   const std::string& text) {
    auto* e = new QLineEdit(Q(text));
    e->setObjectName(name);
    form->addRow(Q(label), e);
    if (field) s.edits_[field] = e;
    return e;
}

// What is typed into a register-number edit turns upper case, the caret kept.
void KeepUpperCase(QLineEdit* e) {
    // textEdited is raised by typing and not by setText, so changing the text here does not start
    // the handler again. The cursor is saved first because setText moves it to the end.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
}

// Makes the caption row and the body, registers them, then fills the body by kind. The
// registration has to come before the switch ends, since the connections at the bottom and all
// later folding look sections up by name.
void BuildSection(IntroPage& s, QVBoxLayout* page, const SectionDef& def) {
    const Annex annex = s.annex_;
    auto& c = qz::core::Ctx();
    auto* caption = new QPushButton;
    caption->setObjectName(def.name);
    caption->setAutoDefault(false);
    // Long captions are cut at the page's width rather than widening it.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    caption->setMinimumWidth(80);
    caption->setStyleSheet("text-align: left; font-weight: bold; padding: 3px 6px;");
    auto* bodyWidget = new QWidget;
    bodyWidget->setObjectName(Q(std::string(def.name) + "Body"));
    auto* body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(12, 2, 2, 6);
    auto* captionRow = new QWidget;
    captionRow->setObjectName(Q(std::string(def.name) + "Row"));
    auto* captionLayout = new QHBoxLayout(captionRow);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(2);
    // The identification is always open, so it gets no expand button and no entry in expanders_;
    // SetOpen allows for that.
    if (def.kind != SectionKind::Identification) {
        auto* expand = new QToolButton;
        expand->setObjectName(Q(std::string(def.name) + "Expand"));
        expand->setArrowType(Qt::RightArrow);
        expand->setAutoRaise(true);
        expand->setToolTip("Pokaż / ukryj");
        captionLayout->addWidget(expand);
        s.expanders_[def.name] = expand;
    }
    captionLayout->addWidget(caption, 1);
    page->addWidget(captionRow);
    page->addWidget(bodyWidget);
    s.sections_[def.name] = {caption, bodyWidget};
    const std::string name = def.name;
    const PageDef& pd = PageOf(annex);

    switch (def.kind) {
        case SectionKind::Variant: {
            const RadioDef r = annex == Annex::Micro
                                   ? RadioDef{"cxDBRadioGroup3", "RZiS_v",
                                              "dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 1, 3 i 4 oraz ust. 1b ustawy",
                                              "dla jednostek mikro, o których mowa w art. 3 ust. 1a pkt 2 ustawy"}
                                   : RadioDef{"cxDBRadioGroup3", "RZiS_v", "PORÓWNAWCZY", "KALKULACYJNY"};
            auto* g = AddRadio(s, body, r);
            if (annex == Annex::NonProfit) {
                // Annex 6 has one income statement: the choice is neither shown nor kept.
                s.radios_.erase("RZiS_v");
                g->parent()->setProperty("hiddenVariant", true);
                static_cast<QWidget*>(g->parent())->setEnabled(false);
                captionRow->setVisible(false);
            }
            // Built with onClick false, while RadioClicked passes true; for annex 4 the two give a
            // different spacing before the hint.
            caption->setText(Q(VariantCaption(annex, s.Int("RZiS_v"), false)));
            break;
        }
        case SectionKind::Identification: {
            caption->setText("P_1    Dane identyfikacyjne jednostki");
            caption->setFocusPolicy(Qt::NoFocus);  // always open: the caption does nothing
            // The working context comes first and the hand-off record stands in when the context
            // has no name; the address below follows the same rule.
            auto* name1 = new QLabel(Q(c.CompanyName1.empty() ? HandOffField(s.form_, "NAZWAU") : c.CompanyName1));
            name1->setObjectName("cxLabelNazwa");
            body->addWidget(name1);
            auto* addr = new QLabel(Q(c.CompanyAddress.empty() ? HandOffField(s.form_, "ADRESU") : c.CompanyAddress));
            addr->setObjectName("cxLabelAdres");
            body->addWidget(addr);
            auto* form = new QFormLayout;
            body->addLayout(form);
            QLineEdit* nip = nullptr;
            if (annex == Annex::Other) {
                auto* pkd = AddEdit(s, form, "cxPKD", "PKD", "P_1C  Kod PKD działalności podstawowej", s.Text("PKD"));
                pkd->setMaxLength(5);
                KeepUpperCase(pkd);
                nip = AddEdit(s, form, "cxNIP", nullptr, "P_1D  NIP", c.NipDigits);
            } else {
                // Annex 1 has the PKD code at P_1C, which moves NIP to P_1D and KRS to P_1E. The
                // other annexes have no PKD, so their numbers start one letter earlier.
                nip = AddEdit(s, form, "cxNIP", nullptr,
                              annex == Annex::Micro ? "P_1C  NIP (dla osób FIZYCZNYCH)" : "P_1C  NIP", c.NipDigits);
            }
            nip->setReadOnly(true);
            const std::string krsLabel = annex == Annex::Other   ? "P_1E  Numer KRS"
                                         : annex == Annex::Micro ? "P_1D  Numer KRS (dla osób NIEfizycznych)"
                                                                 : "P_1D  Numer KRS";
            auto* krs = AddEdit(s, form, "cxKRS", "KRS", krsLabel, s.Text("KRS"));
            krs->setMaxLength(12);
            KeepUpperCase(krs);
            if (annex != Annex::Other) s.form_.AddMovingEdit(krs);
            break;
        }
        case SectionKind::Limited: {
            s.box_ = new QCheckBox("P_3    Wskazanie okresu objętego sprawozdaniem finansowym");
            s.box_->setObjectName("cxCheckBox1");
            body->addWidget(s.box_);
            s.dateRow_ = new QWidget;
            s.dateRow_->setObjectName("LayCzasTrwOgranicz");
            auto* row = new QHBoxLayout(s.dateRow_);
            const auto f = SystemDate();
            const QString sep = Q(f.separator);
            // A year-first setting with "-" gives "0000-00-00; ", where the part after the
            // semicolon makes empty places blanks. The mask's 0 allows a digit without demanding
            // it, so unfinished dates can be left in the edit and are caught at creation.
            const QString mask =
                (f.yearFirst ? QString("0000") + sep + "00" + sep + "00" : QString("00") + sep + "00" + sep + "0000") + "; ";
            s.from_ = new QLineEdit;
            s.from_->setObjectName("cxDataOd");
            s.to_ = new QLineEdit;
            s.to_->setObjectName("cxDataDo");
            // Each date edit has its calendar's drop button beside it.
            auto addDate = [&](const char* label, QLineEdit* e) {
                row->addWidget(new QLabel(label));
                row->addWidget(e);
                auto* drop = new QToolButton;
                drop->setObjectName(e->objectName() + "Kalendarz");
                drop->setArrowType(Qt::DownArrow);
                drop->setFocusPolicy(Qt::NoFocus);
                drop->setToolTip("Kalendarz  <Alt+Dół>");
                row->addWidget(drop);
                QObject::connect(drop, &QToolButton::clicked, &s, [&s, e] { s.OpenCalendar(e); });
            };
            addDate("Data Od", s.from_);
            addDate("Data Do", s.to_);
            row->addStretch();
            // The filter is installed on both edits here, so the key and focus rules in
            // eventFilter apply to them from the start.
            for (QLineEdit* e : {s.from_, s.to_}) {
                e->setInputMask(mask);
                e->installEventFilter(&s);
            }
            body->addWidget(s.dateRow_);
            const bool limited = s.Int("CzasOgranicz") == 1;
            s.box_->setChecked(limited);
            s.dateRow_->setVisible(limited);
            if (limited) {
                // A ticked box with a missing date leaves that edit empty rather than offering the
                // period, so the gap stays visible.
                if (!s.Text("DataOdOgr").empty()) s.from_->setText(Q(IsoToDisplay(s.Text("DataOdOgr"))));
                if (!s.Text("DataDoOgr").empty()) s.to_->setText(Q(IsoToDisplay(s.Text("DataDoOgr"))));
            } else {
                // Without a limit the edits hold the period of the working context, so ticking the
                // box starts from there. Left unchanged, these are the dates CreateEReportFile
                // asks about before it goes on.
                s.from_->setText(Q(IsoToDisplay(c.DateFrom)));
                s.to_->setText(Q(IsoToDisplay(c.DateTo)));
            }
            caption->setText(Q(LimitedCaption(s.Int("CzasOgranicz") != 0, s.Text("DataOdOgr"), s.Text("DataDoOgr"))));
            // Connected to clicked, which setChecked above does not raise; building the page
            // therefore writes nothing.
            QObject::connect(s.box_, &QCheckBox::clicked, &s, [&s] { qz::ui::GuardedRun([&] { s.BoxClicked(); }); });
            break;
        }
        case SectionKind::Combined:
            body->addWidget(new QLabel("Czy sprawozdanie zawiera dane łączne jednostek wewnętrznych sporządzających "
                                       "samodzielnie sprawozdania finansowe"));
            AddRadio(s, body, {"cxDBRadioGroup4", "Dane_laczne", "TAK - zawiera dane łączne",
                               " NIE - nie zawiera danych łącznych"});
            caption->setText(Q(CombinedCaption(s.Int("Dane_laczne"))));
            break;
        case SectionKind::GoingConcern: {
            // The item goes in front of both questions and of the memo's label: "P_5" with "C
            // Opis" makes P_5C, and in annex 6 the same memo becomes P_4C.
            const std::string p = pd.item;
            body->addWidget(new QLabel(Q(p + "A  Czy działalność będzie kontynuowana w dającej się przewidzieć przyszłości")));
            AddRadio(s, body, {"cxDBRadioGroup1", "KontDzial", "TAK", " NIE będzie kontynuowana"});
            body->addWidget(new QLabel(Q(p + "B  Czy istnieją okoliczności zagrażające kontynuacji działalności")));
            AddRadio(s, body, {"cxDBRadioGroup2", "ZagrKontDzial", "TAK - brak okoliczności zagrażających kontynuacji",
                               " NIE - istnieją okoliczności zagrażające kontynuacji"});
            s.opisItem_ = new QWidget;
            s.opisItem_->setObjectName("LaycxDBMemoOpisZagrKontDzial");
            auto* opis = new QVBoxLayout(s.opisItem_);
            opis->setContentsMargins(0, 0, 0, 0);
            MemoDef m = def.memos.front();
            m.label = p + m.label;
            AddMemo(s, opis, m);
            body->addWidget(s.opisItem_);
            // The description starts hidden unless a threat is stored. ShowOpis takes over once
            // the page is in use.
            s.opisItem_->setVisible(s.Int("ZagrKontDzial") != 0);
            caption->setText(Q(ContinuityCaption(p, s.Int("KontDzial"), s.Int("ZagrKontDzial"))));
            break;
        }
        case SectionKind::Merger:
            body->addWidget(new QLabel("P_6A  Czy sprawozdanie sporządzono po połączeniu spółek"));
            AddRadio(s, body, {"cxDBRadioGroup5", "P6_po_polacz", "TAK - sprawozdanie PO połączeniu spółek",
                               " NIE  - sprawozdanie PRZED połączeniem spółek"});
            // The description of the method stays on view for both answers, and RequiredMemos
            // demands it for annex 1 whichever is chosen.
            for (const MemoDef& m : def.memos) AddMemo(s, body, m);
            caption->setText(Q(MergerCaption(s.Int("P6_po_polacz"))));
            break;
        case SectionKind::Memos:
        case SectionKind::Notes:
            for (const MemoDef& m : def.memos) AddMemo(s, body, m);
            caption->setText(Q(SectionGroupCaption(def.title)));
            break;
        case SectionKind::IncomeTax: {
            caption->setText(Q(SectionGroupCaption(def.title)));
            auto* form = new QFormLayout;
            body->addLayout(form);
            static const std::map<std::string, std::string> labels = {
                {"P_ID_1A", "A  Zysk (strata) brutto za dany rok - Rok bieżący"},
                {"P_ID_1B", "A  Zysk (strata) brutto za dany rok - Rok poprzedni"},
                {"P_ID_2", "B  Przychody zwolnione z opodatkowania"},
                {"P_ID_3", "C  Przychody niepodlegające opodatkowania w roku bieżącym"},
                {"P_ID_4", "D  Przychody podlegające opodatkowaniu, zaksięgowane w latach ubiegłych"},
                {"P_ID_5", "E  Koszty trwale nieuznawane za koszty uzyskania przychodów"},
                {"P_ID_6", "F  Koszty nieuznawane za koszty uzyskania przychodów w bieżącym roku"},
                {"P_ID_7", "G  Koszty uznawane w bieżącym roku, zaksięgowane w latach ubiegłych"},
                {"P_ID_8", "H  Strata z lat ubiegłych"},
                {"P_ID_9", "I  Inne zmiany podstawy opodatkowania"},
                {"P_ID_10A", "J  Podstawa opodatkowania podatkiem dochodowym - Rok bieżący"},
                {"P_ID_10B", "J  Podstawa opodatkowania podatkiem dochodowym - Rok poprzedni"},
                {"P_ID_11A", "K  Podatek dochodowy - Rok bieżący"},
                {"P_ID_11B", "K  Podatek dochodowy - Rok poprzedni"}};
            // The order on the page comes from IncomeTaxFields, not from the label map, which is
            // sorted by text. A field added there needs a label here, because at() throws on a
            // missing one.
            for (const std::string& f : IncomeTaxFields()) {
                auto it = s.rec_.find(f);
                std::string text;
                // A null amount is shown as an empty edit, not as zero; Post turns the empty edit
                // back into an empty value.
                if (it != s.rec_.end() && !it->second.IsNull()) text = ShownAmount(it->second.AsDouble()).toStdString();
                auto* e = AddEdit(s, form, ("cx" + f).c_str(), f.c_str(), labels.at(f), text);
                // The property marks these edits for the event filter and for IncomeTaxStored;
                // without it they would be neither formatted nor judged.
                e->setProperty("incomeTax", true);
                e->installEventFilter(&s);
                s.form_.AddMovingEdit(e);
            }
            // Leaving the last amount closes the section.
            QLineEdit* last = s.edits_.at("P_ID_11B");
            // The signal also comes on Enter, when the edit still has the focus, and the section
            // then stays open. On leaving, the event filter has judged the text before the signal
            // is raised, so a refused amount is already in refused_ and keeps the section open.
            QObject::connect(last, &QLineEdit::editingFinished, &s, [&s, last] {
                if (!last->hasFocus() && !s.refused_.count(last)) s.Collapse("LayPodDoch");
            });
            break;
        }
    }
    caption->setToolTip(caption->text());  // the whole caption where the page cuts it
    if (def.kind != SectionKind::Identification) {
        // Sections start folded. The caption and the expand button get separate handlers, since
        // the caption also moves the focus.
        bodyWidget->setVisible(false);
        QObject::connect(caption, &QPushButton::clicked, &s, [&s, name] { qz::ui::GuardedRun([&] { s.Toggle(name); }); });
        QObject::connect(s.expanders_.at(name), &QToolButton::clicked, &s,
                         [&s, name] { qz::ui::GuardedRun([&] { s.ExpandButtonClicked(name); }); });
    }
}

void Build(TOBilansForm& form) {
    // No owner is needed here: the constructor makes the page the parent, and the controls'
    // handlers may refer to the state as long as the page lives.
    auto* s = new IntroPage(form);
    try {
        s->rec_ = ReadFirstRecord(form.YearFolder(), Names(form.FormAnnex()).introTable);
    } catch (const std::exception& e) {
        // The error is shown and the page is built all the same, over an empty record in which
        // texts are empty and numbers 0.
        qz::ui::ReportUncaughtError(e);
    }
    QWidget* host = form.IntroductionPage();
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    auto* page = new QVBoxLayout(inner);
    s->fileLabel_ = new QLabel;
    s->fileLabel_->setObjectName("cxLabelNazwaPliku");
    s->fileLabel_->setVisible(false);
    page->addWidget(s->fileLabel_);
    // The sections are built in the order of the descriptor, with the label for the file name
    // above them. It stays hidden until a file name has been formed.
    for (const SectionDef& def : PageOf(form.FormAnnex()).sections) BuildSection(*s, page, def);
    page->addStretch();
}

// ---- Creation -----------------------------------------------------------------------

void FocusOnPage(TOBilansForm& form, QWidget* w) {
    // With a null widget it just turns to the first sheet. Callers use that when a section has to
    // be opened before its control can take the focus.
    form.PageControl1->setCurrentIndex(0);
    if (w) w->setFocus();
}

std::string ParamEReportFolder() { return qz::os::JoinPath(qz::core::Ctx().ParamFolderPath, "eSprawozdania"); }

}  // namespace

const std::vector<RequiredMemo>& RequiredMemos(Annex annex) {
    // Every description memo of the page in its order, but the threat's
    // description, which the creation does not require.
    static const auto byAnnex = [] {
        std::map<Annex, std::vector<RequiredMemo>> out;
        // Both names are kept for each memo: the field to test the record, the editor's name to
        // place the focus, along with the section to open. Annex 6 yields five entries,
        // ZasadyRachunk first and DodInfo last.
        for (Annex a : kAnnexes)
            for (const SectionDef& section : PageOf(a).sections)
                if (section.kind != SectionKind::GoingConcern)
                    for (const MemoDef& m : section.memos) out[a].push_back({m.field, m.memo, section.name});
        return out;
    }();
    return byAnnex.at(annex);
}

std::string EReportFileNameOf(Annex annex, const std::string& symbol, const std::string& dateFrom,
                              const std::string& dateTo) {
    // Made of the annex's prefix, the company's symbol and the two dates. The same company and
    // period thus give the same name again, which is why CreateEReportFile asks before replacing a
    // file.
    return std::string(Names(annex).eReportPrefix) + symbol + "_" + qz::core::RemoveThreeChars(dateFrom, "-", "", "") +
           "_" + qz::core::RemoveThreeChars(dateTo, "-", "", "") + ".xml";
}

bool IsFileNameSymbol(const std::string& symbol) {
    // The symbol goes into the file name as it stands, so blanks, dots and path separators are
    // refused, as are an empty symbol and one over 20 characters. "ABC_01" passes, "ABC/01" does
    // not.
    if (symbol.empty() || symbol.size() > 20) return false;
    for (unsigned char ch : symbol)
        if (!std::isalnum(ch) && ch != '_' && ch != '-') return false;
    return true;
}

std::string CompletionCaption(Annex annex, bool naturalPerson) {
    // Annexes 1 and 4 tell natural persons from other entities; the other two have one caption
    // each and ignore the flag.
    switch (annex) {
        case Annex::Other:
            return std::string("Utworzono plik dla podmiotów INNE - ") +
                   (naturalPerson ? "Zał.1 -Osoba Fizyczna" : "Zał.1 -Osoba Niefizyczna");
        case Annex::Micro:
            return std::string("Utworzono plik dla podmiotów MIKRO - ") +
                   (naturalPerson ? "Zał.4 -Osoba Fizyczna" : "Zał.4 -Osoba Niefizyczna");
        case Annex::Small: return "Utworzono plik dla podmiotów - MAŁE";
        case Annex::NonProfit: break;
    }
    return "Utworzono plik dla podmiotów - Organizacje Pozarządowe";
}

void InstallIntroductionPage(TOBilansForm& form) {
    Build(form);
    // The hooks receive the form and look the state up at each call instead of keeping a pointer
    // to it.
    form.OnFocusIntroduction = [](TOBilansForm& f) {
        if (QWidget* w = f.findChild<QWidget*>(FrameTexts(f.FormAnnex()).firstIntroductionEdit)) w->setFocus();
    };
    form.OnCloseIntroduction = [](TOBilansForm& f) { StoreLimitedExistence(f); };
    form.OnLeaveIntroduction = [](TOBilansForm& f) {
        IntroPage* s = PageState(f);
        // False keeps the user on the page because of a refused amount. A form without page state
        // has nothing to judge and may be left.
        return !s || s->IncomeTaxStored();
    };
    form.OnCreateXml = [](TOBilansForm& f) { CreateEReportFile(f); };
}

void StoreLimitedExistence(TOBilansForm& form) {
    if (IntroPage* s = PageState(form)) s->StoreLimited();
}

void CreateEReportFile(TOBilansForm& form) {
    IntroPage* s = PageState(form);
    if (!s) return;
    auto& c = qz::core::Ctx();
    const Annex annex = form.FormAnnex();
    const std::string folder = ParamEReportFolder();
    std::error_code ec;
    // A failure is not reported at this point; it shows when the file cannot be written, with the
    // path in the message.
    std::filesystem::create_directories(folder, ec);

    // The P_3 state is kept whatever the checks below decide.
    s->StoreLimited();

    const std::string identityText1 = "W zakładce 1 Informacje dodatkowe";
    // The checks read rec_, which StoreLimited has just filled from the controls, so a code typed
    // a moment ago counts. Each check returns true when it has found a fault and told the user.
    auto pkdFails = [&] {
        const std::string pkd = s->Text("PKD");
        // A code of zeros alone is a placeholder and counts as missing, as it does for the NIP and
        // KRS below.
        if (!pkd.empty() && pkd != "00000") return false;
        FocusOnPage(form, s->edits_.at("PKD"));
        qz::core::ShowWarning(CreationErrorCaption, "Brak lub niepoprawny symbol PKD.\r\r" + identityText1 +
                                                        "\rwprowadź symbol PKD (5 zn). \roraz wprowadz informacje dodatkowe.");
        return true;
    };
    auto nipFails = [&] {
        const std::string& nip = c.NipDigits;
        if (!nip.empty() && nip != "0000000000" && nip.size() == 10) return false;
        // The NIP is read-only on this page and is changed in the company's data, so the focus
        // goes to the button that ends the window.
        form.cxZakonczBtn->setFocus();
        qz::core::ShowWarning(NipErrorCaption, "Błędny NIP\r\r- Zakończ procedurę\r- Zmień ustawienia w zakładce "
                                               "<Firma>\r- <Edytuj> -> <Dane adresowe>");
        return true;
    };
    auto krsFails = [&] {
        const std::string krs = s->Text("KRS");
        if (!krs.empty() && krs != "0000000000") return false;
        FocusOnPage(form, s->edits_.at("KRS"));
        qz::core::ShowWarning(CreationErrorCaption, "Brak lub niepoprawny symbol KRS.\r\r" + identityText1 +
                                                        "\rwprowadź symbol KRS (10 zn). \roraz wprowadz informacje dodatkowe.");
        return true;
    };
    // Anything but "0" counts as a natural person, including a hand-off record without the field,
    // which reads as an empty text.
    const bool naturalPerson = HandOffField(form, "Rodzplat") != "0";
    switch (annex) {
        case Annex::Other:
            // The checks stop at the first fault, so one message appears at a time: for annex 1
            // the PKD and then the NIP. Annex 4 needs the NIP of a natural person or the KRS of
            // another entity, and the rest need the KRS.
            if (pkdFails() || nipFails()) return;
            break;
        case Annex::Micro:
            if (naturalPerson ? nipFails() : krsFails()) return;
            break;
        default:
            if (krsFails()) return;
            break;
    }

    // With the P_3 box ticked both dates must be real dates.
    if (s->box_->isChecked()) {
        for (QLineEdit* e : {s->from_, s->to_}) {
            // The date goes through the stored form first, so an unfinished text that was merely
            // rearranged is turned away here, and so is an empty one.
            if (ValidStoredDate(DisplayToStored(e->text().toStdString()))) continue;
            FocusOnPage(form, nullptr);
            // The section is opened before the focus is set, as a folded edit could not take it.
            // The row is shown separately because it has its own visibility inside the section.
            s->Expand("LayP_2");
            s->dateRow_->setVisible(true);
            e->setFocus();
            qz::core::ShowWarning(DateErrorCaption,
                                  std::string("Brak lub niepoprawna data ") + (e == s->from_ ? "\"Data Od\"" : "\"Data Do\"") +
                                      " w polu P_3 Wskazanie okresu objętego sprawozdaniem finansowym.\r\r- wprowadź "
                                      "datę.\r- uruchom ponownie < Utwórz *.XML >");
            return;
        }
    }

    // Limits equal to the whole period are what the page offers by itself, so the tick may be
    // unintended. Yes leads back to the box and ends the creation; No accepts the limit and goes
    // on.
    if (s->Int("CzasOgranicz") == 1 && s->Text("DataOdOgr") == c.DateFrom && s->Text("DataDoOgr") == c.DateTo) {
        const bool change = qz::core::AskWarning(
            LimitedExistenceCaption,
            "Zaznaczono pole \rP_3 Wskazanie okresu objętego sprawozdaniem finansowym \rdotyczące czasu trwania "
            "działalności jednostki, jeżeli jest ograniczony.\r\rCzy chcesz zmienić te ustawienia ?\r    TAK - zmień "
            "zaznaczenie - uruchom ponownie < Utwórz *.XML >\r     NIE - ograniczony czas działalności - utwórz plik *XML");
        if (change) {
            FocusOnPage(form, nullptr);
            s->Expand("LayP_2");
            s->box_->setFocus();
            return;
        }
    }

    for (const RequiredMemo& m : RequiredMemos(annex)) {
        // Stops at the first empty memo in the order of the page. The threat's description is not
        // in this list.
        if (!s->Text(m.field).empty()) continue;
        FocusOnPage(form, nullptr);
        s->Expand(m.section);
        if (QWidget* w = form.findChild<QWidget*>(m.memo)) w->setFocus();
        qz::core::ShowWarning(MemoRequiredCaption, "Dodatkowe informacje i objaśnienia. \r\rPole nie może być "
                                                   "puste.\r- wpisz treść.\r- uruchom ponownie < Utwórz *.XML >");
        return;
    }

    // Everything the schema needs, from all the records the report is made of.
    EReportInput in;
    in.annex = annex;
    // Filled by position, so the order of these fields must follow the members of the company
    // structure; two exchanged texts would still compile.
    in.company = {HandOffField(form, "NAZWAU"), HandOffField(form, "WOJEWU"), HandOffField(form, "POWIATU"),
                  HandOffField(form, "Gmina"),  HandOffField(form, "Miejsc"), HandOffField(form, "Ulica"),
                  HandOffField(form, "Nrdom"),  HandOffField(form, "Nrlok"),  HandOffField(form, "KODP"),
                  HandOffField(form, "POCZTAU")};
    in.dateFrom = c.DateFrom;
    in.dateTo = c.DateTo;
    in.nipDigits = c.NipDigits;
    in.reportDate = FormUnit(annex).EReportDate;
    try {
        // Reads the records back from the year folder, so what the page holds has to be stored
        // before this. StoreLimited near the top does that.
        LoadEReportRecords(in, form.YearFolder());
    } catch (const std::exception& e) {
        qz::ui::ReportUncaughtError(e);
        return;
    }
    std::vector<EReportFault> faults = EReportFaults(in);
    // Faults marked as warnings are dropped without a message; one remaining fault is enough to
    // stop the creation.
    faults.erase(std::remove_if(faults.begin(), faults.end(), [](const EReportFault& f) { return f.warningOnly; }),
                 faults.end());
    if (!faults.empty()) {
        FocusOnPage(form, nullptr);
        qz::core::ShowWarning(PreWriteCaption, "Sprawozdanie nie może zostać utworzone:\r\r" + EReportFaultsText(faults) +
                                                   "\r\rUzupełnij dane w zakładce 1 Informacje dodatkowe lub w danych "
                                                   "firmy (<Edytuj> -> <Dane adresowe>) i tabeli kodów pocztowych.");
        return;
    }

    // Assets and liabilities that differ make a valid file, but not without a word.
    if (const std::vector<EReportImbalance> imbalances = EReportImbalances(in); !imbalances.empty())
        qz::core::ShowWarning(ImbalanceCaption, EReportImbalanceText(imbalances));

    // Taken from the working context or, if that has none, from the hand-off record, and tested
    // after the choice so that both sources meet the same rule.
    std::string symbol = c.CurrentCompanySymbol.empty() ? HandOffField(form, "SYMBOLU") : c.CurrentCompanySymbol;
    if (!IsFileNameSymbol(symbol)) {
        FocusOnPage(form, nullptr);
        qz::core::ShowWarning(CreationErrorCaption, "Symbol firmy \"" + symbol +
                                                        "\" nie może być częścią nazwy pliku.\r\rDozwolone są litery, "
                                                        "cyfry oraz znaki _ i -.\r- Zmień symbol firmy.");
        return;
    }
    // A reference into the form unit's data, so the assignment also keeps the name there for later
    // use. The label shows it even if the user then declines to overwrite.
    std::string& fileName = FormUnit(annex).EReportFileName;
    fileName = EReportFileNameOf(annex, symbol, c.DateFrom, c.DateTo);
    s->fileLabel_->setText(Q("Nazwa pliku :  " + fileName));
    s->fileLabel_->setVisible(true);
    const std::string path = qz::os::JoinPath(folder, fileName);

    // The overload with an error code does not throw. If the path cannot be examined the question
    // is left out, and a real obstacle appears when writing.
    if (std::filesystem::exists(path, ec)) {
        const bool overwrite = qz::core::AskWarning(
            OverwriteCaption, "Plik w lokalizacji : \r" + folder + "\r\ro nazwie : \r" + fileName +
                                  "\r\rdla tego samego okresu Od..Do\rjuż istnieje i zostanie nadpisany.\r\rJeżeli plik był "
                                  "już podpisany elektronicznie\rnależy ponownie wykonać procedurę podpisania.\r\r- Pomiń "
                                  "to ostrzeżenie w sytuacji braku wysyłki sprawozdania.\r\rCzy chcesz utworzyć nowy plik "
                                  "*.XML ?\r    TAK - utwórz nowy plik\r     NIE - pomiń ");
        if (!overwrite) {
            FocusOnPage(form, nullptr);
            return;
        }
    }

    // The text is complete and tested in memory before the file is opened, so a refusal at this
    // stage leaves an existing file of that name untouched.
    const std::string xml = WriteEReportXml(in);
    // The backstop: a file holding a character XML 1.0 forbids is refused, naming its field.
    if (const std::string fault = qz::core::XmlFileFaultText(xml, fileName); !fault.empty()) {
        qz::core::ShowWarning(WriteErrorCaption, fault);
        return;
    }
    if (!qz::os::WriteTextFile(path, xml, qz::os::Encoding::Utf8)) {
        qz::core::ShowWarning(WriteErrorCaption, "Nie można zapisać pliku : \r" + path +
                                                     "\r\rSprawdź, czy folder istnieje i czy masz prawo zapisu.");
        return;
    }

    qz::core::ShowInformation(
        CompletionCaption(annex, naturalPerson),
        "Lokalizacja : \r" + folder + "\r\rPlik o nazwie :  \r" + fileName +
            "\r\rZapamiętaj lokalizację i nazwę tego pliku.\r\rWczytaj ten plik w aplikacji umożliwiającej import plików "
            "*.XML \rz możliwością uzupełnienia i zweryfikowania wymaganych pól.\r\r- Otwórz sprawozdanie\r- Wybierz plik "
            "XML ze sprawozdaniem\r- Wczytaj utworzony plik " +
            fileName + "\r- z lokalizacji \r" + folder +
            "\r\rBrak błędów umożliwia wygenerowanie pliku sprawozdania, który \rnastępnie należy podpisać "
            "elektronicznie i wysłać.\r\rProsimy o przesyłanie nam informacji o ewentualnych błędach,\rktórych "
            "wyeliminowanie usprawni funkcjonalność programu.");

    form.cxMemo1->clear();
    // The view is filled by reading the file back, so it shows what is on disk and not the text in
    // memory. If it cannot be read, the view stays empty and the completion message has already
    // been given.
    if (auto lines = qz::os::ReadLines(path, qz::os::Encoding::Utf8))
        for (const std::string& line : *lines) form.cxMemo1->appendPlainText(Q(line));
    form.PageControl1->setCurrentIndex(3);
    form.cxMemo1->setFocus();
}

}  // namespace qz::statements
