#include "platform/ui/InputRules.h"

#include "platform/os/TableText.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include "platform/ui/Captions.h"
#include "platform/ui/FieldEntry.h"
#include "platform/ui/Grid.h"
#include "platform/ui/KeyboardReturn.h"
#include "platform/ui/WheelGuard.h"
#include "platform/ui/WindowFit.h"

#include "platform/os/Text.h"

namespace qz::ui {

const char* const FocusColour = "#FFFF00";

namespace {

int g_alerts = 0;

// Closes the edit's current undo step, so that the next change starts one: the
// edit does so whenever its caret moves, and its clear() does so on an empty
// text, which it leaves as it is. The caret comes back where it was and the text
// is not touched.
void EndUndoStep(QLineEdit* edit) {
    const int length = static_cast<int>(edit->text().size());
    if (length == 0) {
        edit->clear();
        return;
    }
    const int at = edit->cursorPosition();
    edit->setCursorPosition(at > 0 ? at - 1 : at + 1);
    edit->setCursorPosition(at);
}

bool IsAsciiLower(const std::string& ch) { return ch.size() == 1 && ch[0] >= 'a' && ch[0] <= 'z'; }
bool IsAsciiUpper(const std::string& ch) { return ch.size() == 1 && ch[0] >= 'A' && ch[0] <= 'Z'; }
bool IsDigit(const std::string& ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

// Splits a UTF-8 text into its characters.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// The editor that owns a watched widget: the line edit inside a combo box or
// a spin box belongs to it.
QWidget* OwningEditor(QWidget* w) {
    if (!w) return nullptr;
    if (qobject_cast<QLineEdit*>(w) && w->parentWidget() &&
        (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// Makes each change the operator makes to a line edit by the rule before the edit
// hands the text to anyone: QLineEdit asks its validator after every change made
// for the operator (a typed key, a paste by any road, a drop, an input method's
// text) and takes the text the validator gives back before it emits textEdited
// or textChanged, so that every handler and the record behind it see the text as
// the rule makes it; refused characters are dropped. Text the program puts in
// (setText, a drop-down's entry or completion) is left as it is: while the edit
// asks about it, it holds it unmodified. A validator the edit had is asked after
// the rule.
class RuleValidator : public QValidator {
public:
    RuleValidator(QLineEdit* edit, CharRule rule, QObject* parent)
        : QValidator(parent), edit_(edit), rule_(std::move(rule)), before_(edit->validator()) {}

    State validate(QString& input, int& pos) const override {
        const bool ours = !made_.isNull() && input == made_;
        made_ = QString();
        if (ours && edit_) {
            // The edit takes the text made here as the program's and marks it
            // unmodified: it is the operator's change all the same.
            edit_->setModified(true);
        } else if (edit_ && edit_->isModified()) {
            const std::string now = input.toStdString();
            const std::string ruled = ApplyRule(rule_, now);
            if (ruled != now) {
                pos = static_cast<int>(QString::fromStdString(ApplyRule(rule_, input.left(pos).toStdString())).size());
                input = QString::fromStdString(ruled);
                made_ = input;
            }
        }
        return before_ ? before_->validate(input, pos) : Acceptable;
    }
    void fixup(QString& input) const override {
        if (before_) before_->fixup(input);
    }
    const QValidator* Before() const { return before_; }

private:
    QPointer<QLineEdit> edit_;
    CharRule rule_;
    QPointer<const QValidator> before_;
    mutable QString made_;   // the text just made, which the edit takes and asks about again
};

// Event filter that carries one editor's character rule: typed keys are judged
// here, before the edit takes them; all else the edit takes goes through the
// rule's validator. Text that comes without a key of its own (pasted by a key,
// the context menu or the middle button, dropped, or composed by an input
// method) is made by the rule here before the edit takes it: the edit cuts what
// it takes to its maximum length as it inserts it, before any validator sees
// it, so the rule must drop what it refuses first, and what follows then has
// the room (a NIP pasted with blanks and dashes keeps all its digits).
class RuleHolder : public QObject {
public:
    RuleHolder(QWidget* editor, CharRule rule) : QObject(editor), rule_(std::move(rule)) {
        setObjectName(QStringLiteral("qzInputRule"));
        editor->installEventFilter(this);
        if (auto* edit = FindLineEdit(editor)) {
            if (edit != editor) edit->installEventFilter(this);
            edit_ = edit;
            validator_ = new RuleValidator(edit, rule_, this);
            edit->setValidator(validator_);
        }
    }
    // Gives the edit back the validator it had before the rule.
    void Release() {
        if (edit_ && validator_ && edit_->validator() == validator_)
            edit_->setValidator(validator_->Before());
    }
    const CharRule& Rule() const { return rule_; }

    static QLineEdit* FindLineEdit(QWidget* editor) {
        if (auto* e = qobject_cast<QLineEdit*>(editor)) return e;
        if (auto* c = qobject_cast<QComboBox*>(editor)) return c->lineEdit();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(editor)) return s->findChild<QLineEdit*>();
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (resending_) return false;   // the event made here passes as it is
        switch (event->type()) {
        case QEvent::KeyPress: return KeyPressed(watched, static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu: return ContextMenu(watched, static_cast<QContextMenuEvent*>(event));
        case QEvent::MouseButtonRelease:
            return watched == edit_ && MiddleButtonPaste(static_cast<QMouseEvent*>(event));
        case QEvent::Drop: return watched == edit_ && Dropped(static_cast<QDropEvent*>(event));
        case QEvent::InputMethod: return Composed(watched, static_cast<QInputMethodEvent*>(event));
        default: return false;
        }
    }

private:
    QString Made(const QString& text) const {
        return QString::fromStdString(ApplyRule(rule_, text.toStdString()));
    }
    bool Writable() const { return edit_ && edit_->isEnabled() && !edit_->isReadOnly(); }

    // Puts the text as the rule makes it in place of the selection, at the caret;
    // the edit then cuts it to the room its maximum length leaves. The paste is
    // one step of the edit's undo, as the edit's own paste is: neither the typing
    // before it nor the typing after it joins that step.
    void InsertMade(const QString& text) {
        const QString made = Made(text);
        if (made.isEmpty() && !edit_->hasSelectedText()) return;
        // Replacing a selection starts a step of its own already.
        if (!edit_->hasSelectedText()) EndUndoStep(edit_);
        edit_->insert(made);
        EndUndoStep(edit_);
    }

    bool KeyPressed(QObject* watched, QKeyEvent* key) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Combo and spin boxes hand keys to their inner line edit directly, so
        // only the focused object sees a key here: judge it once, there.
        if (QApplication::focusWidget() && w != QApplication::focusWidget()) return false;
        if (key->matches(QKeySequence::Paste)) return KeyPaste(key);
        const QString text = key->text();
        if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;

        CharVerdict v = rule_(text.toStdString());
        if (v.refused) {
            // Refused with the alert; the keyboard stays in the field, so that what
            // is typed after it goes where the operator is typing, not to the next
            // field (a letter in an amount would otherwise split it over two).
            AlertSound();
            return true;
        }
        if (v.text == text.toStdString()) return false;
        // A drop-down takes the changed character as a key of its own, so that its
        // list completes it as it completes that character typed.
        QWidget* owner = OwningEditor(w);
        if (auto* edit = FindLineEdit(owner); edit && !qobject_cast<QComboBox*>(owner)) {
            edit->insert(QString::fromStdString(v.text));
            return true;
        }
        QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(), QString::fromStdString(v.text));
        resending_ = true;
        QApplication::sendEvent(watched, &changed);
        resending_ = false;
        return true;
    }

    // Ctrl+V, Shift+Insert (Ctrl+Shift+Insert the selection where the system keeps one).
    bool KeyPaste(QKeyEvent* key) {
        if (!Writable()) return false;
        QClipboard* clipboard = QApplication::clipboard();
        const bool selection = key->key() == Qt::Key_Insert &&
                               key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               clipboard->supportsSelection();
        const QString text = clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
        if (Made(text) == text) return false;   // the rule passes it whole: the edit pastes it itself
        InsertMade(text);
        return true;
    }

    // The edit's own context menu, its "Paste" pasting as the rule makes the text.
    // A drop-down shows the menu of its line edit, which leaves the event to it.
    bool ContextMenu(QObject* watched, QContextMenuEvent* event) {
        if (!edit_) return false;
        auto* combo = qobject_cast<QComboBox*>(watched);
        auto* asked = qobject_cast<QWidget*>(watched);
        if (!asked || (watched != edit_ && !(combo && combo->lineEdit() == edit_))) return false;
        if (asked->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QPointer<QMenu> menu = edit_->createStandardContextMenu();
        if (!menu) return false;
        const QString paste = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            const QString caption = action->text();
            if (caption != paste && !caption.startsWith(paste + QLatin1Char('\t'))) continue;
            QObject::disconnect(action, nullptr, edit_, nullptr);
            QPointer<RuleHolder> self(this);
            QObject::connect(action, &QAction::triggered, edit_, [self] {
                if (self && self->Writable()) self->InsertMade(QApplication::clipboard()->text(QClipboard::Clipboard));
            });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    // The middle button pastes the selection where the system keeps one.
    bool MiddleButtonPaste(QMouseEvent* event) {
        if (event->button() != Qt::MiddleButton || !Writable()) return false;
        QClipboard* clipboard = QApplication::clipboard();
        if (!clipboard->supportsSelection()) return false;
        const QString text = clipboard->text(QClipboard::Selection);
        if (Made(text) == text) return false;
        edit_->deselect();
        InsertMade(text);
        return true;
    }

    // A drop hands the edit the text as the rule makes it, all else as it came.
    bool Dropped(QDropEvent* event) {
        const QString text = event->mimeData() ? event->mimeData()->text() : QString();
        if (text.isNull() || !Writable()) return false;
        const QString made = Made(text);
        if (made == text) return false;
        QMimeData data;
        data.setText(made);
        QDropEvent ruled(event->position(), event->possibleActions(), &data, event->buttons(), event->modifiers());
        ruled.setDropAction(event->dropAction());
        resending_ = true;
        QApplication::sendEvent(edit_, &ruled);
        resending_ = false;
        event->setDropAction(ruled.dropAction());
        event->setAccepted(ruled.isAccepted());
        return true;
    }

    // Text an input method commits is made by the rule as a paste is.
    bool Composed(QObject* watched, QInputMethodEvent* event) {
        const QString text = event->commitString();
        if (text.isEmpty() || !Writable()) return false;
        const QString made = Made(text);
        if (made == text) return false;
        QInputMethodEvent ruled(event->preeditString(), event->attributes());
        ruled.setCommitString(made, event->replacementStart(), event->replacementLength());
        resending_ = true;
        QApplication::sendEvent(watched, &ruled);
        resending_ = false;
        event->setAccepted(ruled.isAccepted());
        return true;
    }

    CharRule rule_;
    QPointer<QLineEdit> edit_;
    RuleValidator* validator_ = nullptr;
    bool resending_ = false;   // the changed key passes as the rule made it
};

}  // namespace

CharRule CapitalsRule() {
    return [](const std::string& ch) { return CharVerdict{false, qz::os::UpperCase(ch)}; };
}

CharRule DigitsRule() {
    return [](const std::string& ch) { return IsDigit(ch) ? CharVerdict{false, ch} : CharVerdict{true, {}}; };
}

CharRule SymbolRule(bool allowDash) {
    return [allowDash](const std::string& ch) {
        if (IsDigit(ch) || IsAsciiUpper(ch) || (allowDash && ch == "-")) return CharVerdict{false, ch};
        if (IsAsciiLower(ch)) return CharVerdict{false, std::string(1, static_cast<char>(ch[0] - 'a' + 'A'))};
        return CharVerdict{true, {}};
    };
}

CharRule CommaToDotRule(bool upperAscii) {
    return [upperAscii](const std::string& ch) {
        if (ch == ",") return CharVerdict{false, "."};
        if (upperAscii && IsAsciiLower(ch)) return CharVerdict{false, std::string(1, static_cast<char>(ch[0] - 'a' + 'A'))};
        return CharVerdict{false, ch};
    };
}

CharRule AmountRule() {
    return [](const std::string& ch) {
        const bool blank = !ch.empty() && qz::os::BlankAt(ch, 0) == ch.size();
        if (IsDigit(ch) || ch == "," || ch == "." || ch == "-" || blank) return CharVerdict{false, ch};
        return CharVerdict{true, {}};
    };
}

std::string ApplyRule(const CharRule& rule, const std::string& text) {
    if (!rule) return text;
    std::string out;
    for (const std::string& ch : Characters(text)) {
        CharVerdict v = rule(ch);
        if (!v.refused) out += v.text;
    }
    return out;
}

void SetInputRule(QWidget* editor, CharRule rule) {
    if (!editor) return;
    // The line edit inside a drop-down or a spin box never has the keyboard: its
    // owner has it and hands each key on to it past every event filter, so the
    // rule is the owner's, where it judges a character before it is inserted and
    // before any handler of the edit sees the text.
    editor = OwningEditor(editor);
    if (auto* old = editor->findChild<QObject*>(QStringLiteral("qzInputRule"), Qt::FindDirectChildrenOnly)) {
        static_cast<RuleHolder*>(old)->Release();
        delete old;
    }
    if (!rule) return;
    new RuleHolder(editor, std::move(rule));
    // What the rule let through is what the field keeps: an entry of the
    // drop-down's list spelt in other letter case neither completes the text nor
    // takes its place when the field is left.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->completer())
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
}

void ReplaceText(QLineEdit* edit, const QString& text, int caret) {
    if (!edit || edit->text() == text) {
        if (edit) edit->setCursorPosition(caret);
        return;
    }
    {
        // The text put in is no typing: what listens to the operator's edits (a
        // word search) does not take it for a key; textChanged says it, as for setText.
        const QSignalBlocker quiet(edit);
        edit->selectAll();
        if (!edit->hasSelectedText()) EndUndoStep(edit);   // an empty edit: the typing before is a step apart
        edit->insert(text);
        EndUndoStep(edit);
        edit->setCursorPosition(caret);
    }
    emit edit->textChanged(edit->text());
}

void KeepTypedText(QComboBox* combo) {
    if (!combo) return;
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (combo->isEditable()) combo->setCompleter(nullptr);
}

void AlertSound() {
    ++g_alerts;
    QApplication::beep();
}

int AlertCount() { return g_alerts; }

// ---- keyboard rules --------------------------------------------------------

namespace {

const char* const kSavedPalette = "qzPaletteBeforeFocus";
const char* const kHadOwnPalette = "qzHadOwnPalette";

bool InsideItemView(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    return false;
}

bool OwnKeys(const QWidget* w) { return w->property("qzOwnKeys").toBool(); }

void PaintFocused(QWidget* w) {
    if (w->property(kSavedPalette).isValid()) return;
    w->setProperty(kHadOwnPalette, w->testAttribute(Qt::WA_SetPalette));
    w->setProperty(kSavedPalette, QVariant::fromValue(w->palette()));
    QPalette p = w->palette();
    const QColor yellow(FocusColour);
    p.setColor(QPalette::Base, yellow);
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) p.setColor(QPalette::Button, yellow);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    w->setPalette(p);
}

void Unpaint(QWidget* w) {
    QVariant saved = w->property(kSavedPalette);
    if (!saved.isValid()) return;
    if (w->property(kHadOwnPalette).toBool())
        w->setPalette(saved.value<QPalette>());
    else
        w->setPalette(QPalette());
    w->setProperty(kSavedPalette, QVariant());
    w->setProperty(kHadOwnPalette, QVariant());
}

void MoveFocus(QWidget* w, bool forward) {
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    // A date or time editor takes Tab as "next section": the window moves the
    // focus for it.
    QWidget* target = w;
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<QDateTimeEdit*>(p) && p->window()) target = p->window();
    QApplication::sendEvent(target, &tab);
}

// An editor that is painted yellow while focused, whether or not it keeps its own keys.
bool IsPaintedEditor(const QWidget* w) {
    if (!w || InsideItemView(w)) return false;
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEnabled();
    if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        const QWidget* parent = edit->parentWidget();
        if (parent && (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent)))
            return false;   // handled through its owner
        return true;
    }
    return false;
}

// The standard dialogs (files, printing, colours, fonts, message boxes) keep
// Qt's own keys: Enter in a file name saves, it does not move on.
bool InStandardDialog(const QWidget* w) {
    const QWidget* top = w->window();
    if (!top) return false;
    for (const char* cls : {"QFileDialog", "QColorDialog", "QFontDialog", "QAbstractPrintDialog", "QPageSetupDialog",
                            "QPrintPreviewDialog", "QInputDialog", "QMessageBox", "QProgressDialog"})
        if (top->inherits(cls)) return true;
    return false;
}

// A focused push or tool button answers Enter (and Space, as Qt already
// does): Enter clicks it instead of moving the focus or doing nothing.
bool PressFocusedButton(QWidget* w, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) return false;
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || !(qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))) return false;
    if (!button->isEnabled() || InsideItemView(button)) return false;
    if (auto* push = qobject_cast<QPushButton*>(w); push && push->menu()) {
        push->showMenu();
        return true;
    }
    button->click();
    return true;
}

// A character typed with Alt (not AltGr, which some systems give as Ctrl+Alt) in a
// widget that takes text: a window's command letter the window does not use. The
// shortcuts have had it; what is left runs nothing and never types.
bool AltLetterInText(const QWidget* w, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127) return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// A memo (plain or rich text editor) keeps its line breaks (its paragraphs and
// line separators, and CR or LF) and takes no other character outside the rule:
// whatever puts one in while the memo is editable (typing, pasting, dropping), it
// becomes a blank with the alert sound.
void GuardMemo(QWidget* w, QTextDocument* document, const std::function<bool()>& editable) {
    if (!document || w->property("qzNoControls").toBool()) return;
    w->setProperty("qzNoControls", true);
    auto busy = std::make_shared<bool>(false);
    QObject::connect(document, &QTextDocument::contentsChange, w, [document, editable, busy](int at, int, int added) {
        if (*busy || added <= 0 || !editable()) return;
        const int end = std::min(at + added, document->characterCount());
        QTextCursor cursor(document);
        bool changed = false;
        *busy = true;
        for (int i = at; i < end; ++i) {
            const char16_t ch = document->characterAt(i).unicode();
            if (!qz::os::ControlCharacter(ch) || ch == '\n' || ch == '\r') continue;
            cursor.setPosition(i);
            cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
            cursor.insertText(QStringLiteral(" "));
            changed = true;
        }
        *busy = false;
        if (changed) AlertSound();
    });
}

// A line edit (editable combo boxes and spin boxes hold one too) takes no
// character outside the table rule (platform/os/TableText.h: C0, DEL, C1, U+FFFE,
// U+FFFF) from typing or pasting: the edit refuses it with the alert sound, and a
// pasted one becomes a blank, so that none reaches a table or a file; a memo is
// guarded as above. Asked once the widget is whole (polished or shown).
void GuardAgainstControls(QWidget* w) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        GuardMemo(w, memo->document(), [memo] { return !memo->isReadOnly(); });
        return;
    }
    if (auto* memo = qobject_cast<QTextEdit*>(w)) {
        GuardMemo(w, memo->document(), [memo] { return !memo->isReadOnly(); });
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || edit->property("qzNoControls").toBool()) return;
    edit->setProperty("qzNoControls", true);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        QString clean = text;
        bool changed = false;
        for (QChar& ch : clean) {
            if (qz::os::ControlCharacter(ch.unicode())) {
                ch = QLatin1Char(' ');
                changed = true;
            }
        }
        if (!changed) return;
        AlertSound();
        const int at = edit->cursorPosition();
        edit->setText(clean);
        edit->setCursorPosition(at);
    });
}

}  // namespace

// Puts the keyboard rules on every widget as it is made. The rules are then the
// first event filter a widget gets, and so the last one asked: a form's own
// filter on its editor (installed later) sees Enter, Up and Down before the
// general rules do and may keep them.
class WidgetWatcher : public QObject {
public:
    WidgetWatcher(KeyboardRules* rules, QObject* parent) : QObject(parent), rules_(rules) {}
    void Attach(QObject* o) {
        if (!o->isWidgetType() || o->property(kRulesAttached).toBool()) return;
        o->setProperty(kRulesAttached, true);
        o->installEventFilter(rules_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded:
            Attach(static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::Polish:
            Attach(watched);   // top-level windows have no parent to announce them
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                ApplyCaptionRules(w);
                GuardAgainstControls(w);
                if (IsWindowGrid(w) && !InStandardDialog(w)) MarkCurrentRow(static_cast<QAbstractItemView*>(w));
            }
            break;
        case QEvent::Show:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                Attach(w);
                ApplyCaptionRules(w);
                GuardAgainstControls(w);
                if (w->isWindow()) {
                    FitWindow(w);
                    // The window manager frames and places the window after this:
                    // the first placements it makes are checked with the real frame.
                    w->setProperty(kPlacementChecks, 4);
                    QTimer::singleShot(300, w, [w] { KeepWindowOnScreen(w); });
                    if (!event->spontaneous()) KeyboardWindowShown(w);
                }
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && event->spontaneous()) {
                const int checks = w->property(kPlacementChecks).toInt();
                if (checks > 0) {
                    w->setProperty(kPlacementChecks, checks - 1);
                    QTimer::singleShot(0, w, [w] { KeepWindowOnScreen(w); });
                }
            }
            break;
        case QEvent::Hide:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && !event->spontaneous()) {
                RememberWindow(w);
                KeyboardWindowHidden(w);
            }
            break;
        case QEvent::WindowTitleChange:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) ApplyCaptionRules(w);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr const char* kRulesAttached = "qzKeyboardRulesOn";
    static constexpr const char* kPlacementChecks = "qzPlacementChecks";
    KeyboardRules* rules_;
};

bool KeyboardRules::IsEditField(const QWidget* w) { return w && !OwnKeys(w) && IsPaintedEditor(w); }

KeyboardRules* KeyboardRules::Install(QApplication& app) {
    if (auto* existing = app.findChild<KeyboardRules*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    auto* rules = new KeyboardRules(&app);
    InstallCommandGate(app);
    InstallWheelGuard(app);
    TakeKeyboardOffers(app);
    auto* watcher = new WidgetWatcher(rules, &app);
    app.installEventFilter(watcher);
    // Widgets made before the rules: put the rules on them now.
    for (QWidget* w : QApplication::allWidgets()) {
        watcher->Attach(w);
        GuardAgainstControls(w);
    }
    return rules;
}

bool KeyboardRules::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (type == QEvent::KeyPress && widget == QApplication::focusWidget() && AltLetterInText(widget, event))
        return true;
    if (InStandardDialog(widget)) return false;
    // A window worked by keys shows where the focus is: the style draws the
    // focus mark of a button however the keys moved the focus there.
    if (type == QEvent::KeyPress && widget == QApplication::focusWidget() && widget->window())
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    if (type == QEvent::KeyPress && widget == QApplication::focusWidget() && PressFocusedButton(widget, event))
        return true;
    QWidget* editor = OwningEditor(widget);
    if (!IsPaintedEditor(editor)) return false;

    if (type == QEvent::FocusIn) {
        PaintFocused(editor);
        return false;
    }
    if (type == QEvent::FocusOut) {
        // The focus leaving for the combo's own list is not a real exit.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view() && combo->view()->isVisible()) {
            Unpaint(editor);   // window-coloured while the list is open
            return false;
        }
        if (QApplication::focusWidget() && OwningEditor(QApplication::focusWidget()) == editor) return false;
        Unpaint(editor);
        return false;
    }

    // Key press: act once, on the object that has the focus; an editor with its
    // own keys is only painted.
    if (OwnKeys(editor) || widget != QApplication::focusWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) return false;
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view() && combo->view()->isVisible())
        return false;   // the open list keeps its keys
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        MoveFocus(widget, true);
        return true;
    case Qt::Key_Up:
        MoveFocus(widget, false);
        return true;
    default:
        return false;
    }
}

}  // namespace qz::ui
