#pragma once
// The place of a postcode (the post office POCZTA, the district POWIAT and the
// province WOJEW of the year's Miastau.db) as a page shows it: three editors and
// the label that names the post office while the page is browsed.
//
// The row is one for every holder of the code (the company, its partners, the
// warehouse), and more than one page may show it at once. A page therefore
// stores only what was typed on it for the code it shows: an editor whose text
// differs from the row as the page last showed or stored it. Editors nothing was
// typed into are never written, so a value a page showed earlier is never put
// back over what another page stored since; such a page is shown the row again.
#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace qz::core {

class PostcodePlaceEditors {
public:
    // The three fields, in the order of the page.
    static const std::vector<std::string>& Fields();

    // The page's editors of POCZTA, POWIAT and WOJEW, and its post-office label.
    void Attach(QLineEdit* poczta, QLineEdit* powiat, QLineEdit* wojew, QLabel* label);

    // Shows the row of `kod` as stored (empty values for an empty code or one
    // the table does not hold); nothing counts as typed.
    void Show(const std::string& yearFolder, const std::string& kod);
    // The row of `kod` was stored by another page: when it is the code shown, the
    // editors nothing was typed into show the row as it stands now.
    void Refresh(const std::string& yearFolder, const std::string& kod);

    // The code whose place the editors show.
    const std::string& Code() const { return kod_; }
    // The fields among `fields` typed for the code shown, by name, with the text typed.
    std::map<std::string, std::string> Typed(const std::vector<std::string>& fields = Fields()) const;
    // Stores the typed fields among `fields` into the row of the code shown (the
    // code registered beforehand); from then on they are the row as shown. True
    // when the row was written.
    bool Store(const std::string& yearFolder, const std::vector<std::string>& fields = Fields());

private:
    QLineEdit* Edit(const std::string& field) const;
    std::string Text(const std::string& field) const;
    void ShowRow(const std::string& yearFolder, bool keepTyped);

    std::map<std::string, QLineEdit*> edits_;
    QLabel* label_ = nullptr;
    std::string kod_;
    std::map<std::string, std::string> shown_;  // the row as the page last showed or stored it
};

}  // namespace qz::core
