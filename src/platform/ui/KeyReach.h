#pragma once
// How the keyboard reaches a widget: focus given as the keys give it, and which
// of the captions sharing an Alt letter the first Alt+letter reaches.

class QWidget;

namespace qz::ui {

// Puts the focus on a widget as the keyboard would, so that the style draws its
// focus mark (a button focused by a form's own key handling otherwise looks dead).
void FocusWithMark(QWidget* w);

// Where several captions of a window share an Alt letter, Alt+letter moves the
// focus among them in turn. Makes this button or label the first one reached
// from anywhere else in the window; the others follow in the window's order.
// Call again after its caption changes.
void AcceleratorFirst(QWidget* first);

}  // namespace qz::ui
