#include "platform/ui/SettledChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <utility>

#include "platform/ui/WheelGuard.h"

namespace qz::ui {

namespace {

constexpr const char* kSettledChoice = "qzSettledChoice";

class SettledChoice : public QObject {
public:
    SettledChoice(QComboBox* box, ChoiceHandler chosen) : QObject(box), box_(box), chosen_(std::move(chosen)) {
        setObjectName(QString::fromLatin1(kSettledChoice));
        box->installEventFilter(this);
        KeepFromWheel(box);
        // Typing in the closed box changes what it shows without this signal
        // (LookUp), and the box's keys that would step through the list are
        // taken below: what is left is a pick from the open list.
        connect(box, &QComboBox::activated, this, [this] {
            typing_ = false;
            chosen_(ChoiceRoad::List);
        });
    }

    bool Settle(ChoiceRoad road) {
        if (!typing_) return false;
        typing_ = false;
        // Typing that ends on the item it started from chose nothing.
        if (box_->currentIndex() == before_) return false;
        return chosen_(road);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusOut: {
                // The keyboard going to the box's own list, a message box or another
                // window is no leaving: the box keeps what was typed.
                const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
                if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) Settle(ChoiceRoad::Left);
                return false;
            }
            case QEvent::KeyPress: return Key(static_cast<QKeyEvent*>(event));
            default: return false;
        }
    }

private:
    bool ListOpen() const { return box_->view() && box_->view()->isVisible(); }

    bool Key(QKeyEvent* k) {
        if (ListOpen()) return false;  // the open list keeps its keys
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        switch (k->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End: return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Alt opens the list and Ctrl does nothing in a drop-down; alone they
                // are the keyboard rules' moves; anything else would step the item.
                return !(mods & (Qt::AltModifier | Qt::ControlModifier)) && mods != Qt::NoModifier;
            case Qt::Key_Return:
            case Qt::Key_Enter: return !(mods & Qt::AltModifier) && Settle(ChoiceRoad::Enter);
            case Qt::Key_Space: return false;  // opens the list
            default: break;
        }
        if (mods & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
        const QString text = k->text();
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        LookUp(text);
        return true;
    }

    // The box's own look-up of typed text (the list's search, which goes on while
    // the keys come within the program's typing interval), shown without a pick.
    void LookUp(const QString& text) {
        QAbstractItemView* list = box_->view();
        if (!list || !box_->model()) return;
        list->setCurrentIndex(box_->model()->index(box_->currentIndex(), box_->modelColumn(), box_->rootModelIndex()));
        list->keyboardSearch(text);
        const int row = list->currentIndex().row();
        if (row < 0 || row == box_->currentIndex()) return;
        if (!typing_) before_ = box_->currentIndex();
        typing_ = true;
        box_->setCurrentIndex(row);
    }

    QComboBox* box_;
    ChoiceHandler chosen_;
    bool typing_ = false;  // the box shows an item typing looked up, not chosen yet
    int before_ = -1;      // the item it showed before the typing
};

}  // namespace

void ChooseWhenSettled(QComboBox* box, ChoiceHandler chosen) { new SettledChoice(box, std::move(chosen)); }

bool SettleTypedChoice(QComboBox* box, ChoiceRoad road) {
    QObject* rule = box ? box->findChild<QObject*>(QString::fromLatin1(kSettledChoice), Qt::FindDirectChildrenOnly)
                        : nullptr;
    return rule && static_cast<SettledChoice*>(rule)->Settle(road);
}

}  // namespace qz::ui
