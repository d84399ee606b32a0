#pragma once
// Whether the editable fields of a window show the values they hold whole.
#include <string>
#include <vector>

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

namespace qz::test {

// The editable fields of `window` in view whose value is wider than the room
// they give it: "name: 'value' needs N, has M" for each.
inline std::vector<std::string> FieldsCuttingTheirValue(QWidget* window) {
    std::vector<std::string> cut;
    auto name = [](QWidget* w) {
        for (QWidget* n = w; n; n = n->parentWidget())
            if (!n->objectName().isEmpty() && !n->objectName().startsWith("qt_")) return n->objectName().toStdString();
        return std::string("?");
    };
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (!e->isVisible() || e->isReadOnly() || e->text().isEmpty()) continue;
        // The frame and the edit's own margin of 2 on each side, and the text margins.
        const QMargins m = e->textMargins();
        const int room = e->contentsRect().width() - m.left() - m.right() - 4 - (e->hasFrame() ? 2 : 0);
        const int needs = e->fontMetrics().horizontalAdvance(e->text());
        if (needs > room)
            cut.push_back(name(e) + ": '" + e->text().toStdString() + "' needs " + std::to_string(needs) + ", has " +
                          std::to_string(room));
    }
    for (QComboBox* c : window->findChildren<QComboBox*>()) {
        if (!c->isVisible() || c->isEditable() || c->currentText().isEmpty()) continue;
        // The drop-down arrow takes about a line's height.
        const int room = c->width() - c->fontMetrics().height() - 12;
        const int needs = c->fontMetrics().horizontalAdvance(c->currentText());
        if (needs > room)
            cut.push_back(name(c) + ": '" + c->currentText().toStdString() + "' needs " + std::to_string(needs) +
                          ", has " + std::to_string(room));
    }
    return cut;
}

}  // namespace qz::test
