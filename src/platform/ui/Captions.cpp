/*
 * Applies the "&" rules to the captions of windows and labels. ApplyCaptionRules strips the marks
 * from a window's title, and for a label it looks through the parent's layout for an editor to
 * make its buddy. The search walks nested layouts and returns the first widget that takes focus;
 * when there is none, the label's text is stripped instead. A property on the window remembers the
 * stripped title, so that its remaining "&" is not taken for a mark the next time.
 */
#include "platform/ui/Captions.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace qz::ui {

namespace {

const char* const kShownTitle = "qzShownTitle";

bool TakesFocus(const QWidget* w) {
    return w && w->focusPolicy() != Qt::NoFocus && !qobject_cast<const QLabel*>(w);
}

// The first focusable widget in (or under) a layout item.
QWidget* FocusableIn(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) {
        if (TakesFocus(w)) return w;
        // A container that takes no focus itself stands for the first focusable widget inside it.
        for (QWidget* child : w->findChildren<QWidget*>())
            if (TakesFocus(child)) return child;
        return nullptr;
    }
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = FocusableIn(l->itemAt(i))) return w;
    return nullptr;
}

// The editor that follows a label in its layout: the next item of a box
// layout, the cell to the right in a grid, the field of a form row.
QWidget* EditorBeside(QLayout* layout, QLabel* label) {
    if (!layout) return nullptr;
    const int index = layout->indexOf(label);
    // indexOf knows only the layout's direct items, so a label placed deeper is looked for in each
    // inner layout, and its neighbours are then judged there.
    if (index < 0) {
        for (int i = 0; i < layout->count(); ++i)
            if (QLayout* inner = layout->itemAt(i)->layout())
                if (QWidget* w = EditorBeside(inner, label)) return w;
        return nullptr;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(index, &row, &col, &rs, &cs);
        // The search starts past the label's own span: a label in column 0 spanning 2 columns
        // starts it at column 2.
        for (int c = col + cs; c < grid->columnCount(); ++c)
            if (QWidget* w = FocusableIn(grid->itemAtPosition(row, c))) return w;
        return nullptr;
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role{};
        form->getItemPosition(index, &row, &role);
        return FocusableIn(form->itemAt(row, QFormLayout::FieldRole));
    }
    for (int i = index + 1; i < layout->count(); ++i)
        if (QWidget* w = FocusableIn(layout->itemAt(i))) return w;
    return nullptr;
}

}  // namespace

// A mark needs a following character that is neither a space nor "&", so "&Plik" has one, while "A
// & B", "R&&D" and a closing "&" have none.
bool HasAcceleratorMark(const QString& caption) {
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (!caption.at(i + 1).isSpace()) return true;
    }
    return false;
}

// "&Plik" gives "Plik" and "R&&D" gives "R&D"; "A & B" and an "&" at the very end stay as they
// are.
QString CaptionText(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == QLatin1Char('&') && i + 1 < caption.size()) {
            const QChar next = caption.at(i + 1);
            if (next == QLatin1Char('&')) {
                out += c;
                ++i;
                continue;
            }
            if (!next.isSpace()) continue;   // the mark itself
        }
        out += c;
    }
    return out;
}

void ApplyCaptionRules(QWidget* widget) {
    if (!widget) return;
    if (widget->isWindow()) {
        const QString title = widget->windowTitle();
        // A title already shown without its marks is not read again ("R&&D" stays "R&D").
        if (title != widget->property(kShownTitle).toString() && title.contains(QLatin1Char('&'))) {
            const QString shown = CaptionText(title);
            // Stored before the title is set, so that a call made while the title changes already
            // finds it handled.
            widget->setProperty(kShownTitle, shown);
            if (shown != title) widget->setWindowTitle(shown);
        }
    }
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label || label->buddy() || label->textFormat() == Qt::RichText) return;
    const QString text = label->text();
    if (!HasAcceleratorMark(text) || Qt::mightBeRichText(text)) return;
    QWidget* parent = label->parentWidget();
    // With a buddy QLabel hides the mark itself and makes the shortcut, so the text is kept;
    // without one it would show the "&" as it stands.
    if (QWidget* editor = parent ? EditorBeside(parent->layout(), label) : nullptr)
        label->setBuddy(editor);
    else
        label->setText(CaptionText(text));
}

}  // namespace qz::ui
