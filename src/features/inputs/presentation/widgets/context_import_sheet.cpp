/*
 * Shows the context import as a sheet with a fixed header, one replaceable step and an error line.
 * Every change of the import state reaches render(), which updates the texts and then either swaps
 * the step, when the stage differs, or passes the state on to the current one. User actions go the
 * other way, to the notifier, and come back as a new state. The first time the sheet is shown, it
 * also starts the hand-off to the assistant it was opened for.
 */
#include "features/inputs/presentation/widgets/context_import_sheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_sheet.h"
#include "features/inputs/presentation/providers/context_import_notifier.h"
#include "features/inputs/presentation/providers/inputs_providers.h"
#include "features/inputs/presentation/widgets/assistant_grid.h"
#include "features/inputs/presentation/widgets/import_done.h"
#include "features/inputs/presentation/widgets/import_handoff.h"
#include "features/inputs/presentation/widgets/paste_step.h"
#include "features/inputs/presentation/widgets/review_step.h"

namespace {

constexpr int kSheetPadding = 22;

}  // namespace

ContextImportSheet::ContextImportSheet(ProviderContainer& container, ImportAssistant assistant,
                                       QWidget* parent)
    : QWidget(parent), container_(container), assistant_(std::move(assistant)) {
  setObjectName(QStringLiteral("context-import-sheet"));
  // Loaded now, so that it is usually there when the hand-off needs it.
  (void)container.read(importPromptProvider);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSheetPadding, 0, kSheetPadding, kSheetPadding + 8);
  column->setSpacing(0);
  header_ = new QWidget(this);
  auto* head = new QVBoxLayout(header_);
  head->setContentsMargins(0, 0, 0, 20);
  head->setSpacing(6);
  title_ = new StyledText(
      {}, displayStyle(QColor(), 26), [](const AppPalette& p) { return p.ink; }, header_);
  title_->setObjectName(QStringLiteral("context-import-title"));
  head->addWidget(title_);
  subtitle_ = new StyledText({}, TextStyle{.size = 15, .lineHeight = 1.4}, &muted, header_);
  head->addWidget(subtitle_);
  head->addSpacing(2);
  head->addWidget(new StyledText(
      QStringLiteral("Saved on this device only. Nothing is remembered until you approve it."),
      TextStyle{.size = 12, .lineHeight = 1.35}, &muted, header_));
  column->addWidget(header_);
  stepSlot_ = new QVBoxLayout;
  stepSlot_->setSpacing(0);
  column->addLayout(stepSlot_);
  error_ = new StyledText(
      {}, TextStyle{.size = 13, .lineHeight = 1.4}, [](const AppPalette& p) { return p.danger; },
      this);
  error_->setObjectName(QStringLiteral("context-import-error"));
  error_->setContentsMargins(0, 12, 0, 0);
  column->addWidget(error_);
  column->addStretch(1);
  // Must come last: Fire::now calls render() during this line, and render() uses the header, the
  // texts and the step slot made above.
  sub_ = container.listen(
      contextImportProvider, [this](const ContextImportState& state) { render(state); }, Fire::now);
}

void ContextImportSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown more than once, for instance after being hidden, but the hand-off must
  // not open the assistant again.
  if (handedOff_) return;
  handedOff_ = true;
  // After the first frame: the sheet is up before the browser takes the focus.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The queued call has the sheet as its context, so Qt drops it if the sheet is destroyed
        // first. The hand-off itself gets a guarded pointer, as it may still be running when the
        // sheet closes.
        detach(handOffTo(QPointer<QWidget>(this), container_, assistant_), "import hand-off");
      },
      Qt::QueuedConnection);
}

QString ContextImportSheet::shownStep() const {
  // No stage is recorded until the first render.
  if (!stage_) return QString();
  switch (*stage_) {
    case ImportStage::pick:
      return QStringLiteral("pick");
    case ImportStage::paste:
      return QStringLiteral("paste");
    case ImportStage::review:
      return QStringLiteral("review");
    case ImportStage::done:
      return QStringLiteral("done");
  }
  // Reached only by a value outside the enumerators, as every named stage returns above.
  return QString();
}

// Null when another step is showing or none has been built; callers must check.
PasteStep* ContextImportSheet::pasteStep() const { return qobject_cast<PasteStep*>(step_); }

ReviewStep* ContextImportSheet::reviewStep() const { return qobject_cast<ReviewStep*>(step_); }

void ContextImportSheet::render(const ContextImportState& state) {
  header_->setVisible(state.stage != ImportStage::done);
  // The question is asked only while nothing has been pasted. In the pick stage with a paste
  // already held, the general heading is used.
  const bool choosing = state.stage == ImportStage::pick && !state.hasPaste();
  title_->setText(choosing ? QStringLiteral("Where should Brivo learn from?")
                           : QStringLiteral("Bring your context"));
  subtitle_->setText(choosing ? QStringLiteral("Choose an AI assistant you've used before.")
                              : QStringLiteral("Help Brivo catch up, on your terms."));
  error_->setText(state.error.value_or(QString()));
  error_->setVisible(state.error.has_value());

  // The step is rebuilt only when the stage changes. Rebuilding on every state would throw away
  // the widget the user is working in, with its focus and cursor.
  if (stage_ != state.stage) {
    if (step_) {
      // A tap inside the old step may be what led here, so deleting it directly could destroy a
      // widget still handling its click. It is hidden now and deleted later by the event loop.
      step_->hide();
      step_->deleteLater();
    }
    stage_ = state.stage;
    // Looks the notifier up at each tap, so no step holds on to a pointer of its own.
    auto flow = [this] { return container_.read(contextImportProvider); };
    switch (state.stage) {
      case ImportStage::pick:
        step_ = new AssistantGrid(
            [this](const ImportAssistant& assistant) {
              detach(handOffTo(QPointer<QWidget>(this), container_, assistant), "import hand-off");
            },
            [flow] { flow()->alreadyHaveResponse(); });
        break;
      case ImportStage::paste:
        step_ = new PasteStep(container_);
        break;
      case ImportStage::review:
        step_ = new ReviewStep(container_);
        break;
      case ImportStage::done:
        // The count is passed once, when the step is built; later states in this stage don't
        // update it.
        step_ = new ImportDone(
            state.saved, [flow] { flow()->startOver(); },
            [this] {
              // Closes the sheet with true as its result, and does nothing when the widget is not
              // inside a sheet.
              if (BrivoSheet* sheet = BrivoSheet::of(this)) sheet->popWith(true);
            });
        break;
    }
    stepSlot_->addWidget(step_);
    // A new step gets no apply() in this pass; the paste and review steps are given the container
    // to start from.
    return;
  }
  // In the pick and done stages both casts give null, and the step stays as it was built.
  if (auto* paste = pasteStep()) paste->apply(state);
  if (auto* review = reviewStep()) review->apply(state);
}

QCoro::Task<> showContextImportSheet(QWidget* context, ProviderContainer& container,
                                     ImportAssistant assistant) {
  // The container is captured by reference and so must outlive the sheet, while the assistant is
  // copied. The builder is a local of the coroutine, which keeps it alive until the await below
  // ends.
  const BrivoSheet::Builder builder = [&container, assistant](BrivoSheet&) -> QWidget* {
    return new ContextImportSheet(container, assistant);
  };
  // Not std::monostate: QCoro would keep a returned monostate as its own empty result.
  co_await showBrivoSheet<bool>(context, builder);
}
