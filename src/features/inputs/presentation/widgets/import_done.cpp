/*
 * Builds the closing view of the import from one number and two callbacks. The constructor lays
 * out the painted check mark, the headline, the count sentence, a note and the two pills, and the
 * callbacks move straight into the pills. The count is read once, so a different number needs a
 * new widget.
 */
#include "features/inputs/presentation/widgets/import_done.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"

namespace {

// The green circle with its check mark.
class DoneMark final : public QWidget {
 public:
  // The square size matters: paintEvent fills the whole rect with an ellipse, which is a circle
  // only while width equals height.
  DoneMark() { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.success);
    p.drawEllipse(rect());
    paintIcon(p, rect(), BrivoIcon::check, Qt::white, 26);
  }
};

}  // namespace

// Only exactly 1 takes the singular: 0 gives "0 things saved to What Brivo Knows." and 1200 gives
// "1200 things", without a thousands separator.
QString ImportDone::savedLine(int saved) {
  const QString count = saved == 1 ? QStringLiteral("1 thing") : QString::number(saved) + " things";
  return count + QStringLiteral(" saved to What Brivo Knows.");
}

ImportDone::ImportDone(int saved, std::function<void()> onAgain, std::function<void()> onDone,
                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("import-done-step"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  // Top alignment keeps the mark beside the headline when the texts grow taller than its 44.
  head->addWidget(new DoneMark, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new StyledText(QStringLiteral("Brivo has a head start!"),
                                  displayStyle(QColor(), 22),
                                  [](const AppPalette& p) { return p.ink; }));
  auto* line = new StyledText(savedLine(saved), TextStyle{.size = 14},
                              [](const AppPalette& p) { return p.muted; });
  line->setObjectName(QStringLiteral("import-saved"));
  texts->addWidget(line);
  head->addLayout(texts, 1);
  // Adding the row to the widget's own layout also gives the mark and the texts this widget as
  // parent, so they are deleted with it.
  column->addLayout(head);
  column->addSpacing(18);
  column->addWidget(new StyledText(
      QStringLiteral("The full pasted response has been cleared. Each saved fact keeps where it "
                     "came from."),
      TextStyle{.size = 14, .lineHeight = 1.45}, [](const AppPalette& p) { return p.muted; }));
  column->addSpacing(24);
  column->addWidget(
      new OutlinePill(QStringLiteral("Import from another assistant"), std::move(onAgain),
                      {.icon = BrivoIcon::add, .key = QStringLiteral("import-again")}));
  column->addSpacing(10);
  column->addWidget(new InkPill(QStringLiteral("Done"), std::move(onDone),
                                {.key = QStringLiteral("import-done")}));
}
