/*
 * Decides what was typed by comparing each editor's trimmed text with shown_, the row as last
 * shown or stored. Show and Refresh both load the row through ShowRow, and Refresh spares the
 * editors that Typed reports. Store writes just those differences and then moves shown_ forward,
 * so the same text no longer counts as typed. Attach comes first, since it supplies the editors
 * and forgets the earlier code and row.
 */
#include "core/PostcodePlaceEditors.h"

#include <QLabel>
#include <QLineEdit>

#include "core/CompanyPanel.h"
#include "core/HandOff.h"

namespace qz::core {

namespace {

// Strips spaces only; a text of nothing but spaces becomes empty.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

const std::vector<std::string>& PostcodePlaceEditors::Fields() {
    static const std::vector<std::string> fields{"POCZTA", "POWIAT", "WOJEW"};
    return fields;
}

void PostcodePlaceEditors::Attach(QLineEdit* poczta, QLineEdit* powiat, QLineEdit* wojew, QLabel* label) {
    edits_ = {{"POCZTA", poczta}, {"POWIAT", powiat}, {"WOJEW", wojew}};
    label_ = label;
    kod_.clear();
    for (const std::string& f : Fields()) shown_[f].clear();
}

QLineEdit* PostcodePlaceEditors::Edit(const std::string& field) const {
    const auto it = edits_.find(field);
    return it == edits_.end() ? nullptr : it->second;
}

std::string PostcodePlaceEditors::Text(const std::string& field) const {
    const QLineEdit* e = Edit(field);
    return e ? Trimmed(e->text().toStdString()) : std::string();
}

void PostcodePlaceEditors::ShowRow(const std::string& yearFolder, bool keepTyped) {
    const PostcodePlace place = kod_.empty() ? PostcodePlace{} : LookUpPostcode(yearFolder, kod_);
    const std::map<std::string, std::string> row{
        {"POCZTA", place.poczta}, {"POWIAT", place.powiat}, {"WOJEW", place.wojew}};
    // The typed fields must be collected before the loop changes shown_; afterwards an untouched
    // editor would differ from the new row and pass for typed.
    const auto typed = keepTyped ? Typed() : std::map<std::string, std::string>{};
    for (const auto& [field, value] : row) {
        // The new value is recorded for a typed field too. With "A" shown, "B" typed and "B" now
        // in the row, the field stops counting as typed.
        shown_[field] = value;
        if (QLineEdit* e = Edit(field); e && !typed.count(field)) e->setText(QString::fromStdString(value));
    }
    if (label_) label_->setText(QString::fromStdString(place.poczta));
}

void PostcodePlaceEditors::Show(const std::string& yearFolder, const std::string& kod) {
    kod_ = kod;
    ShowRow(yearFolder, false);
}

void PostcodePlaceEditors::Refresh(const std::string& yearFolder, const std::string& kod) {
    if (!kod.empty() && kod == kod_) ShowRow(yearFolder, true);
}

std::map<std::string, std::string> PostcodePlaceEditors::Typed(const std::vector<std::string>& fields) const {
    std::map<std::string, std::string> typed;
    for (const std::string& f : fields) {
        if (!Edit(f)) continue;
        const auto shown = shown_.find(f);
        const std::string text = Text(f);
        // A cleared editor counts as typed when the row had a value, so Store can empty a field.
        if (text != (shown == shown_.end() ? std::string() : shown->second)) typed[f] = text;
    }
    return typed;
}

bool PostcodePlaceEditors::Store(const std::string& yearFolder, const std::vector<std::string>& fields) {
    const auto typed = Typed(fields);
    // With nothing typed the table is not touched. When the write fails, shown_ stays as it was
    // and the fields still count as typed for another attempt.
    if (typed.empty() || !StorePostcodePlace(yearFolder, kod_, typed)) return false;
    for (const auto& [field, value] : typed) shown_[field] = value;
    if (label_) label_->setText(QString::fromStdString(shown_["POCZTA"]));
    return true;
}

}  // namespace qz::core
