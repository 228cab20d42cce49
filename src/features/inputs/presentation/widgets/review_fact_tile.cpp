/*
 * Builds the controls for one fact once, from the item, and afterwards only updates their marks
 * from the user's choice. Input goes straight out through the given actions; the tile doesn't
 * change its own state on a tap but waits for setChoice to bring the result back. The optional
 * parts (conflict chips, approval rows) exist only when the item calls for them, so setChoice has
 * to cope with their absence. It also works out whether the fact will be kept, which paintEvent
 * turns into the border.
 */
#include "features/inputs/presentation/widgets/review_fact_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/page_layout.h"
#include "features/inputs/presentation/widgets/import_parts.h"

namespace {

constexpr qreal kRadius = 18;
// The tick's 22 plus the row's spacing of 12, so the details line up with the left edge of the
// text field. Change it along with either of those.
constexpr int kIndent = 34;

}  // namespace

QString ReviewFactTile::sourceLine(const ReviewItem& item, const QString& assistantName) {
  QString line;
  switch (item.certainty) {
    case ImportCertainty::confirmed:
      line = QStringLiteral("Confirmed by ");
      break;
    case ImportCertainty::inferred:
      line = QStringLiteral("Inferred by ");
      break;
    case ImportCertainty::uncertain:
      line = QStringLiteral("Unsure, says ");
      break;
  }
  line += assistantName;
  // The date is appended just as it was given; without one the line ends at the assistant's name.
  if (item.date) line += QStringLiteral(" · ") + *item.date;
  return line;
}

ReviewFactTile::ReviewFactTile(const ReviewItem& item, const ReviewChoice& choice,
                               const QString& assistantName, FactActions actions, QWidget* parent)
    : QWidget(parent), item_(item) {
  setObjectName(QStringLiteral("import-fact-") + item.id);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  tick_ = new TickBox(22, actions.select, this);
  tick_->setObjectName(QStringLiteral("import-tick-") + item.id);
  top->addWidget(tick_, 0, Qt::AlignTop);
  // The choice's text goes in here only. setChoice never touches the field, so an update coming
  // back while the user types can't move the cursor.
  field_ = new BrivoField({.hint = QStringLiteral("The fact"),
                           .minLines = 1,
                           .maxLines = 4,
                           .key = QStringLiteral("import-text-") + item.id,
                           .onChanged = actions.edit,
                           .text = choice.text});
  top->addWidget(field_, 1);
  column->addLayout(top);

  auto* details = new QVBoxLayout;
  details->setContentsMargins(kIndent, 0, 0, 0);
  details->setSpacing(6);
  details->addWidget(
      new StyledText(sourceLine(item, assistantName), TextStyle{.size = 12}, &muted));
  // For information only: a duplicate adds no control and nothing to settle.
  if (item.duplicateOf)
    details->addWidget(new StyledText(QStringLiteral("Already known: this adds nothing new."),
                                      TextStyle{.size = 12.5}, &muted));
  if (item.conflictsWith) {
    details->addWidget(new StyledText(
        QStringLiteral("Brivo currently knows: ") + item.conflictsWith->text,
        TextStyle{.size = 12.5, .lineHeight = 1.35}, [](const AppPalette& p) { return p.ink; }));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Must stay in the same order as kOrder in setChoice, which matches chips to options by their
    // index.
    for (ConflictChoice option :
         {ConflictChoice::keepExisting, ConflictChoice::useImported, ConflictChoice::keepBoth}) {
      auto* chip = new ChipPill(
          conflictLabel(option), false,
          [resolve = actions.resolve, option] {
            if (resolve) resolve(option);
          },
          nullptr, 12.5);
      chip->setObjectName(QStringLiteral("import-conflict-") + item.id + QLatin1Char('-') +
                          conflictName(option));
      conflictChips_.append(chip);
      chips->addWidget(chip);
    }
    chips->addStretch(1);
    details->addLayout(chips);
  }
  // Starts unticked like the row below; the setChoice call at the end fills in the actual answers.
  if (item.sensitive) {
    sensitive_ = new ApprovalRow(
        QStringLiteral("I explicitly approve remembering this sensitive detail."), false,
        actions.approveSensitive, QStringLiteral("import-sensitive-") + item.id);
    details->addWidget(sensitive_);
  }
  if (item.certainty != ImportCertainty::confirmed) {
    confirm_ = new ApprovalRow(QStringLiteral("I've checked this and confirm it is correct."),
                               false, actions.confirm, QStringLiteral("import-confirm-") + item.id);
    details->addWidget(confirm_);
  }
  column->addLayout(details);
  // Has to come last: it marks the chips and rows made above and sets keeps_ before the first
  // paint.
  setChoice(choice);
}

void ReviewFactTile::setChoice(const ReviewChoice& choice) {
  tick_->setTicked(choice.selected);
  static constexpr ConflictChoice kOrder[] = {
      ConflictChoice::keepExisting, ConflictChoice::useImported, ConflictChoice::keepBoth};
  // Without a conflict the list is empty and the loop does nothing. Otherwise one chip at most is
  // selected, as the options in kOrder all differ.
  for (int i = 0; i < conflictChips_.size(); ++i)
    conflictChips_[i]->setSelected(kOrder[i] == choice.conflict);
  if (sensitive_) sensitive_->setTicked(choice.approvedSensitive);
  if (confirm_) confirm_->setTicked(choice.confirmed);
  // Judged from the stored item together with the new choice, and held so that painting doesn't
  // have to work it out again.
  keeps_ = willKeep(item_, choice);
  update();
}

void ReviewFactTile::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
  p.fillPath(shape, palette.card);
  // A kept fact differs in both colour and width, 1.5 against 1.
  p.setPen(QPen(keeps_ ? palette.ink : palette.hairline, keeps_ ? 1.5 : 1));
  p.drawPath(shape);
}
