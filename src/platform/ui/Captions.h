#pragma once
// Captions with accelerator marks: in a caption "&" marks the letter that
// Alt reaches and is not shown; "&&" stands for one literal "&".
//  - a window title shows the caption without its marks;
//  - a label without a buddy takes the editor beside it as its buddy (so that
//    Alt+letter reaches that editor), or shows its text without the marks
//    when there is none.
// The keyboard rules apply this to every window and label as it is shown.

#include <QString>

class QWidget;

namespace qz::ui {

// The caption as shown: single "&" before a character dropped, "&&" as "&".
QString CaptionText(const QString& caption);
// True when the caption holds an accelerator mark.
bool HasAcceleratorMark(const QString& caption);
// Applies the rules above to one widget (a window or a label); other widgets
// are left alone.
void ApplyCaptionRules(QWidget* widget);

}  // namespace qz::ui
