#pragma once
// A payment slip printed as one A4 sheet holding two copies of the same form, cut
// between them: the bank transfer order and the tax-office transfer are two
// layouts of it. Each copy has a bold title, the copy's caption on the right, and
// rows of numbered boxes (a caption in small print over a framed value) at an
// even step. SlipWindow is the window both slips are shown and printed from.
#include <memory>
#include <vector>

#include <QDialog>

#include "platform/data/ClientDataSet.h"
#include "platform/report/Template.h"

class QBoxLayout;
class QPushButton;

namespace qz::shared {

// One box of a row: a caption in small print and a framed value under it (either
// may be absent).
struct SlipBox {
    enum class Align { Left, Center, Right };
    double x = 0, w = 0;
    const char* caption = nullptr;
    const char* value = nullptr;
    Align align = Align::Left;
    double captionWidth = 0;  // 0: the box's width
    double frameHeight = 0;   // an empty frame of this height (a stamp, a signature) instead of a value
};

struct SlipLayout {
    const char* name;   // the report's name
    const char* title;  // each copy's title
    double titleWidth, titleSize;
    double firstRow;   // the first row below the copy's top edge
    double rowStep;
    double valueSize;  // the framed values' print size
    double cutAt;      // the line the sheet is cut along; the second copy starts 3 mm below it
    const char* copies[2];
    std::vector<std::vector<SlipBox>> rows;
};

qz::report::ReportTemplate TwoCopySlip(const SlipLayout& layout);

// The window of a slip: the one-row record it prints, filled from the hand-off
// file Par_dll.XML, and the "&Drukuj" and "&Zakończ" buttons. When the file could
// not be read (reported already) the window closes itself as soon as it is shown.
class SlipWindow : public QDialog {
    Q_OBJECT
public:
    ~SlipWindow() override;

    // False after the missing-file message.
    bool Loaded() const { return loaded_; }
    qz::data::ClientDataSet& Record() { return *record_; }
    QPushButton *Drukuj = nullptr, *Zakoncz = nullptr;

protected:
    SlipWindow(const char* recordName, QWidget* parent);
    // The buttons in a row at the foot of `layout`, pushed to the right when
    // asked; "&Zakończ" closes the window.
    void AddButtons(QBoxLayout* layout, bool pushedRight);
    // The editor the cursor starts in.
    virtual QWidget* FirstEditor() const = 0;
    void showEvent(QShowEvent* e) override;

    std::unique_ptr<qz::data::ClientDataSet> record_;
    bool loaded_ = false;
};

}  // namespace qz::shared
