/*
 * Turns the import state into the review page in two stages. build creates the widgets for one
 * review, and apply, run for each new state, rebuilds only if the review itself differs and then
 * refreshes the tiles, the selected count and the buttons. A tap on a control calls the notifier,
 * and the page shows the result when the changed state comes back through apply. Buttons are
 * created without an action, so build must be followed by the rest of apply before they do
 * anything.
 */
#include "features/inputs/presentation/widgets/review_step.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/wrap_row.h"
#include "features/inputs/presentation/providers/context_import_notifier.h"
#include "features/inputs/presentation/widgets/import_parts.h"
#include "features/inputs/presentation/widgets/review_fact_tile.h"

namespace {

// The empty callback makes the chip a plain display of a number.
ChipPill* countChip(const QString& text, const QString& key = {}) {
  auto* chip = new ChipPill(text, false, {}, nullptr, 12.5);
  if (!key.isEmpty()) chip->setObjectName(key);
  return chip;
}

QString selectedLabel(int count) { return QString::number(count) + QStringLiteral(" selected"); }

}  // namespace

std::optional<QString> ReviewStep::excludedLine(int excluded) {
  // Negative counts are treated like zero and give no line.
  if (excluded <= 0) return std::nullopt;
  if (excluded == 1) return QStringLiteral("1 item containing a login or payment secret excluded.");
  return QString::number(excluded) +
         QStringLiteral(" items containing login or payment secrets excluded.");
}

ReviewStep::ReviewStep(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("import-review-step"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // Shows the current state at once. If it holds no review yet, the widget stays empty until a
  // later apply brings one.
  apply(container.readState(contextImportProvider));
}

void ReviewStep::build(const ImportReview& review, const ContextImportState& state) {
  // The old body is hidden now but deleted only when control returns to the event loop, so a
  // rebuild set off by one of its own controls doesn't destroy that control in the middle of its
  // call.
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  // The old tiles go with the old body; left in the map, they would be dangling pointers for apply
  // and tile().
  tiles_.clear();
  body_ = new QWidget(this);
  column_->addWidget(body_);
  // Looks the notifier up at each tap instead of holding on to the one present at build time.
  auto flow = [this] { return container_.read(contextImportProvider); };
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new StyledText(QStringLiteral("Review your context"),
                                   TextStyle{.size = 17, .weight = 600}, &ink));
  column->addSpacing(4);
  column->addWidget(new StyledText(QStringLiteral("Check each claim before Brivo remembers it."),
                                   TextStyle{.size = 14}, &muted));
  column->addSpacing(14);

  int duplicates = 0;
  int conflicts = 0;
  // An item with both marks counts in both totals, so the two may add up to more than the number
  // found.
  for (const ReviewItem& item : review.items) {
    duplicates += item.duplicateOf ? 1 : 0;
    conflicts += item.conflictsWith ? 1 : 0;
  }
  auto* chips = new WrapRow(8);
  // "things" for every count, 1 included.
  chips->add(countChip(QString::number(review.items.size()) + QStringLiteral(" things found"),
                       QStringLiteral("import-found")));
  chips->add(countChip(QString::number(duplicates) + QStringLiteral(" already known")));
  chips->add(countChip(QString::number(conflicts) + QStringLiteral(" to resolve")));
  // The 0 is a placeholder that apply replaces right after build returns.
  selectedChip_ = countChip(selectedLabel(0), QStringLiteral("import-selected"));
  chips->add(selectedChip_);
  column->addWidget(chips);
  column->addSpacing(12);
  selectSafe_ = new OutlinePill(QStringLiteral("Select non-sensitive facts"), {},
                                {.expand = false,
                                 .height = 38,
                                 .fontSize = 13.5,
                                 .padding = 16,
                                 .key = QStringLiteral("import-select-safe")});
  column->addWidget(selectSafe_, 0, Qt::AlignLeft);
  if (!review.limitations.isEmpty()) {
    column->addSpacing(12);
    column->addWidget(
        new StyledText(review.limitations, TextStyle{.size = 13, .lineHeight = 1.4}, &muted));
  }
  if (const auto excluded = excludedLine(review.excludedSecrets)) {
    column->addSpacing(8);
    auto* line = new StyledText(*excluded, TextStyle{.size = 13}, &muted);
    line->setObjectName(QStringLiteral("import-excluded"));
    column->addWidget(line);
  }
  for (const auto& [category, items] : groupedByCategory(review.items)) {
    column->addSpacing(18);
    column->addWidget(new StyledText(
        categoryLabel(category) + QStringLiteral(" ") + QString::number(items.size()),
        TextStyle{.size = 13, .weight = 600}, &ink));
    column->addSpacing(8);
    for (const ReviewItem& item : items) {
      const auto choice = state.choices.constFind(item.id);
      // A tile can't be made without a choice to show, so an item that has none is passed over.
      if (choice == state.choices.cend()) continue;
      // Copied because the callbacks outlive the loop and its reference to the item.
      const QString id = item.id;
      FactActions actions{
          .select = [flow, id](bool on) { flow()->select(id, on); },
          .edit = [flow, id](const QString& text) { flow()->edit(id, text); },
          .confirm = [flow, id](bool on) { flow()->confirm(id, on); },
          .approveSensitive = [flow, id](bool on) { flow()->approveSensitive(id, on); },
          .resolve = [flow, id](ConflictChoice c) { flow()->resolve(id, c); },
      };
      auto* tile = new ReviewFactTile(item, *choice, state.assistant.name, actions);
      tiles_.insert(id, tile);
      column->addWidget(tile);
      column->addSpacing(10);
    }
  }
  column->addSpacing(14);
  // Handed to the save button as its leading widget; apply shows it only while the state is busy.
  loader_ = new BrivoLoader(16, AppPalette::of(this).onPrimary);
  save_ = new InkPill(
      QStringLiteral("Save to What Brivo Knows"), {},
      {.icon = BrivoIcon::check, .leading = loader_, .key = QStringLiteral("import-save")});
  column->addWidget(save_);
  column->addSpacing(6);
  back_ = new QuietButton(QStringLiteral("Back to pasted response"), std::nullopt, {},
                          QStringLiteral("import-back"));
  column->addWidget(back_, 0, Qt::AlignHCenter);
  // Remembered so that apply can tell a new review from a mere change of choices.
  built_ = review;
}

void ReviewStep::apply(const ContextImportState& state) {
  // Without a review the page keeps whatever it last showed.
  if (!state.review) return;
  // Compared by value. Ticks and typing change the choices but not the review, so the tiles
  // survive them, along with the text field's focus and cursor; rebuilding each time would lose
  // both.
  if (built_ != state.review) build(*state.review, state);
  for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it)
    if (const auto choice = state.choices.constFind(it.key()); choice != state.choices.cend())
      it.value()->setChoice(*choice);
  // Counts the facts that approvedFacts lets through for the present choices, so the chip and the
  // save button go by the same number.
  const int approved = int(approvedFacts(state.review->items, state.choices).size());
  selectedChip_->setLabel(selectedLabel(approved));
  auto flow = [this] { return container_.read(contextImportProvider); };
  const bool busy = state.busy;
  // While busy, this button, the save and the way back all get an empty action, so none of them
  // can start something else during the save.
  selectSafe_->setOnTap(busy ? std::function<void()>() : [flow] { flow()->selectNonSensitive(); });
  // Also without an action when no fact is approved, since there would be nothing to save.
  save_->setOnTap(busy || approved == 0 ? std::function<void()>()
                                        : [flow] { detach(flow()->save(), "import save"); });
  save_->setLabel(busy ? QString::fromUtf8("Saving…") : QStringLiteral("Save to What Brivo Knows"));
  save_->setLeadingShown(busy);
  back_->setOnTap(busy ? std::function<void()>() : [flow] { flow()->backToPaste(); });
}
