#include "support/AltLetters.h"

#include <map>
#include <vector>

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTabBar>

namespace qz::test {

std::string SharedAltLetters(const QWidget& window) {
    std::map<QString, std::vector<QString>> owners;  // "Alt+Z" -> captions without the mark
    auto add = [&](const QString& caption) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty()) owners[key.toString()].push_back(QString(caption).remove(QLatin1Char('&')).simplified());
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !w->isVisible() || !w->isEnabled()) continue;
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) add(b->text());
        else if (auto* l = qobject_cast<const QLabel*>(w); l && l->buddy()) add(l->text());
        else if (auto* g = qobject_cast<const QGroupBox*>(w)) add(g->title());
        else if (auto* t = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i) && t->isTabEnabled(i)) add(t->tabText(i));
    }
    std::string out;
    for (const auto& [key, captions] : owners) {
        if (captions.size() < 2) continue;
        out += key.toStdString() + ":";
        for (std::size_t i = 0; i < captions.size(); ++i) out += (i ? " | " : " ") + captions[i].toStdString();
        out += "\n";
    }
    return out;
}

}  // namespace qz::test
