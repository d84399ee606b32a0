#pragma once
// The one rule of the look-up fields of both programs' forms: a field the
// operator types a code into (a contractor's symbol, a goods symbol, an account)
// while a list under it narrows to the rows whose code or name holds the text.
//
// The list is ordered by code, so its first row is often another code that holds
// the typed one (a contractor whose symbol is a NIP and whose name is the typed
// symbol, goods 4711 named after the typed goods, account 0402 beside 402). A text
// that is exactly a stored code, compared as the field compares codes (letters
// folded), is that code whatever row the list marks; the list's row is taken when
// the operator moved the list's mark to it, or when the text is no stored code.
// What the field then shows and the document stores is the code as stored.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <set>
#include <string>
#include <string_view>

class QAbstractItemView;
class QComboBox;
class QKeyEvent;
class QModelIndex;

namespace qz::data {
class ClientDataSet;
}

namespace qz::shared {

// The stored code that `text` is: the value of `field` in a row of `rows` equal
// to the text with letters folded (the rows' filter, range or link aside); among
// several spellings of the code, the one spelled as typed. "" when no row holds it.
// The caller gives the text as its field reads it (blanks removed or trimmed).
std::string StoredCode(qz::data::ClientDataSet& rows, const std::string& field, std::string_view text);

// A list under a search box (the window's rows filtered by "contains" on their
// code and name, the search's text as typed): moves `rows`, as the search shows
// them, to the stored code the text is (StoredCode), whatever row the list would
// mark first. False, the cursor unmoved, when the text is no stored code or the
// rows shown hold it not.
bool GoToStoredCode(qz::data::ClientDataSet& rows, const std::string& field, std::string_view text);

// What a look-up field takes when the operator confirms it while its list is
// open: `marked`, the code of the row the list marks, when the operator moved the
// mark to it (`moved`); otherwise `stored`, the stored code the typed text is
// (StoredCode), when there is one; otherwise the marked row; and the text as
// typed when the list marks no row.
std::string LookupFieldTakes(std::string_view typed, std::string_view stored, std::string_view marked, bool moved);

// The marks of a form's look-up lists (each list's first column holds the code):
// whether the mark stands where the list put it (its first row as the text
// narrows it, the field's code as it opens) or where the operator moved it.
class LookupListMarks {
public:
    // The list put its mark on a row of its own, or closed: no move of the operator stands.
    void Forget(const QAbstractItemView* list) { moved_.erase(list); }
    // The operator's key moves the mark to `row` (a mark held at the list's end moves nothing).
    void MoveTo(QAbstractItemView* list, int row);
    // The operator's click chooses `row`.
    void Choose(QAbstractItemView* list, const QModelIndex& row);
    // The code the field takes when the operator confirms it while `list` is open
    // (LookupFieldTakes): `typed` is the field's text as the field reads it, `rows`
    // and `field` where the codes are stored.
    std::string Take(const QAbstractItemView* list, qz::data::ClientDataSet& rows, const std::string& field,
                     const std::string& typed) const;

private:
    std::set<const QAbstractItemView*> moved_;
};

// A drop-down list of codes that is not editable (each item's data the code of a
// row of `rows`' `field`), searched by the characters typed on it as the list's
// own keyboard search goes (the item starting with the text typed within the
// input interval, from the item shown on); a text typed that is exactly a stored
// code (StoredCode) is that code's item, whatever item the search reaches first
// (402 typed beside 4020 and 4021, 402 shown).
class TypedCodeSearch {
public:
    // Takes a key pressed on `box`: a typed character moves the box to its item
    // and tells `chosen` the item's row when the box moved. True when the key
    // was a typed character (the box's own search is then not run).
    bool KeyPress(QComboBox* box, const QKeyEvent* key, qz::data::ClientDataSet& rows, const std::string& field,
                  const std::function<void(int)>& chosen);

private:
    const QComboBox* box_ = nullptr;  // the box the text was typed on
    QString typed_;
    QElapsedTimer since_;
};

}  // namespace qz::shared
