/*
 * Shows the flow's paste stage and sends the user's actions back to it. The constructor builds the
 * fixed widgets once, and apply then fits them to a ContextImportState: texts, visibility, the
 * number of fields and which actions are available. Taps and edits go to the flow's notifier and
 * do not change the widgets directly. PromptBox is separate: it follows the prompt's own provider
 * and is created only when the state first asks for it.
 */
#include "features/inputs/presentation/widgets/paste_step.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/inputs/presentation/providers/context_import_notifier.h"
#include "features/inputs/presentation/providers/inputs_providers.h"
#include "features/inputs/presentation/widgets/import_handoff.h"
#include "features/inputs/presentation/widgets/import_parts.h"
#include "features/inputs/presentation/widgets/response_field.h"

namespace {

constexpr int kPromptBoxHeight = 160;

// The copy may outlast the flow, so the flow is looked up after the wait and left alone if it is
// gone. The container is held by reference and must outlive the task.
QCoro::Task<> copyAgain(ProviderContainer& container) {
  const bool copied = co_await copyImportPrompt(container);
  if (container.exists(contextImportProvider))
    container.read(contextImportProvider)->promptCopied(copied);
}

// An unreadable clipboard reaches the flow as an empty text, since clipboardText turns its
// failures into one.
QCoro::Task<> pasteFromClipboard(ProviderContainer& container) {
  const QString text = co_await clipboardText(container);
  if (container.exists(contextImportProvider)) container.read(contextImportProvider)->paste(text);
}

// Drops the result, so unlike handOffTo this opens the assistant without telling the flow how it
// went.
QCoro::Task<> openOnly(QPointer<QWidget> context, ProviderContainer& container,
                       ImportAssistant assistant) {
  co_await openAssistant(context, container, std::move(assistant));
}

}  // namespace

// Prompt box -----------------------------------------------------------------------------------

PromptBox::PromptBox(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("import-prompt"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  prompt_ = new QPlainTextEdit(this);
  prompt_->setReadOnly(true);
  // Must follow setReadOnly, which resets the interaction flags and would take keyboard selection
  // away again.
  prompt_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  bareInputDecoration(prompt_, QString(), 13);
  prompt_->setMaximumHeight(kPromptBoxHeight);
  styleThinScrollBar(prompt_->verticalScrollBar());
  column->addWidget(prompt_);
  failure_ = new StyledText(
      QString::fromUtf8(kLoadFailed), TextStyle{.size = 13},
      [](const AppPalette& p) { return p.danger; }, this);
  column->addWidget(failure_);
  retry_ = new TextAction(
      QStringLiteral("Try again"), [&container] { container.invalidate(importPromptProvider); },
      {.fontSize = 13}, this);
  retry_->setObjectName(QStringLiteral("import-prompt-retry"));
  column->addWidget(retry_, 0, Qt::AlignLeft);
  // Subscribing comes last because render uses the text box, the failure line and the retry
  // action, which must exist by then.
  sub_ = container.listen(
      importPromptProvider, [this](const AsyncValue<QString>& prompt) { render(prompt); },
      Fire::now);
}

void PromptBox::render(const AsyncValue<QString>& prompt) {
  // An error counts as a failure only when there is no value. If a reload fails after an earlier
  // success, the prompt already loaded stays on screen and can still be copied.
  const bool failed = !prompt.hasValue() && prompt.hasError();
  prompt_->setVisible(!failed);
  failure_->setVisible(failed);
  retry_->setVisible(failed);
  const QString* text = prompt.valueOrNull();
  // Without a value the placeholder is written even while a failure hides the box, so it is
  // already in place when a retry shows the box again.
  prompt_->setPlainText(text ? *text : QString::fromUtf8("Loading the prompt…"));
}

// Paste step -----------------------------------------------------------------------------------

QString PasteStep::partLabel(int index, int count) {
  // The index counts from 0 and the label from 1: index 1 of 3 gives "Response · Part 2", while a
  // single part gets no number.
  if (count <= 1) return QStringLiteral("Response");
  return QStringLiteral("Response · Part ") + QString::number(index + 1);
}

QString PasteStep::countLine(int pastedLength) {
  return groupThousands(pastedLength) + QStringLiteral(" / ") + groupThousands(kMaxImportChars);
}

PasteStep::PasteStep(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("import-paste-step"));
  auto flow = [&container] { return container.read(contextImportProvider); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  statusBlock_ = new QWidget(this);
  statusColumn_ = new QVBoxLayout(statusBlock_);
  // The gap of 18 below the status belongs to the block itself, so hiding the block removes the
  // gap too.
  statusColumn_->setContentsMargins(0, 0, 0, 18);
  statusColumn_->setSpacing(10);
  status_ = new StyledText({}, TextStyle{.size = 14, .weight = 500, .lineHeight = 1.4}, &ink);
  status_->setObjectName(QStringLiteral("import-status"));
  statusColumn_->addWidget(status_);
  auto* statusButtons = new QHBoxLayout;
  statusButtons->setSpacing(8);
  statusButtons->addWidget(smallPill(
      QStringLiteral("Copy Prompt"), BrivoIcon::contentCopy,
      [&container] { detach(copyAgain(container), "import copy"); },
      QStringLiteral("import-copy-prompt")));
  openAssistant_ = smallPill(
      QStringLiteral("Open assistant"), BrivoIcon::openInNew,
      [this] { detach(openOnly(this, container_, state_.assistant), "import open assistant"); },
      QStringLiteral("import-open-assistant"));
  statusButtons->addWidget(openAssistant_);
  statusButtons->addStretch(1);
  statusColumn_->addLayout(statusButtons);
  column->addWidget(statusBlock_);

  column->addWidget(new StyledText(QStringLiteral("Ready to bring your context back?"),
                                   TextStyle{.size = 16, .weight = 600}, &ink));
  column->addSpacing(6);
  instruction_ = new StyledText({}, TextStyle{.size = 14, .lineHeight = 1.4}, &muted);
  column->addWidget(instruction_);
  column->addSpacing(14);
  // Built without an action; the handler is set once further down, and apply only enables or
  // disables the pill.
  pasteButton_ = smallPill(QStringLiteral("Paste response"), BrivoIcon::contentPaste, {},
                           QStringLiteral("import-paste-response"));
  column->addWidget(pasteButton_, 0, Qt::AlignLeft);
  column->addSpacing(14);
  fieldsColumn_ = new QVBoxLayout;
  fieldsColumn_->setSpacing(14);
  column->addLayout(fieldsColumn_);
  column->addSpacing(8);

  auto* quiet = new QHBoxLayout;
  quiet->setSpacing(2);
  addPart_ = new QuietButton(QStringLiteral("Add another part"), BrivoIcon::add, {},
                             QStringLiteral("import-add-part"));
  clear_ = new QuietButton(QStringLiteral("Clear input"), BrivoIcon::deleteOutline, {},
                           QStringLiteral("import-clear"));
  changeAssistant_ = new QuietButton(QStringLiteral("Change assistant"), std::nullopt, {},
                                     QStringLiteral("import-change-assistant"));
  for (QuietButton* button : {addPart_, clear_, changeAssistant_}) quiet->addWidget(button);
  quiet->addStretch(1);
  column->addLayout(quiet);
  column->addSpacing(6);

  auto* counts = new QHBoxLayout;
  note_ = new StyledText({}, TextStyle{.size = 12}, &muted);
  note_->setObjectName(QStringLiteral("import-draft-note"));
  counts->addWidget(note_, 1);
  counter_ = new StyledText({}, TextStyle{.size = 12},
                            [this](const AppPalette& p) { return over_ ? p.danger : p.muted; });
  counter_->setObjectName(QStringLiteral("import-count"));
  counts->addWidget(counter_);
  column->addLayout(counts);
  column->addSpacing(16);

  // Created before the pill because the pill takes it as its leading widget; apply shows it only
  // while the flow is busy.
  loader_ = new BrivoLoader(16, AppPalette::of(this).onPrimary);
  continue_ = new InkPill(QStringLiteral("Continue"), {},
                          {.leading = loader_, .key = QStringLiteral("import-continue")});
  column->addWidget(continue_);
  column->addSpacing(14);
  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  footer->addStretch(1);
  footer->addWidget(new IconView(BrivoIcon::shield, 16, &muted));
  footer->addWidget(
      new StyledText(QStringLiteral("Nothing is remembered until you review and save."),
                     TextStyle{.size = 12}, &muted));
  footer->addStretch(1);
  column->addLayout(footer);

  // The actions read the flow afresh on every tap.
  addPart_->setOnTap([flow] { flow()->addPart(); });
  changeAssistant_->setOnTap([flow] { flow()->changeAssistant(); });
  clear_->setOnTap([flow] { detach(flow()->clearInput(), "import clear"); });
  pasteButton_->setOnTap([&container] { detach(pasteFromClipboard(container), "import paste"); });
  continue_->setOnTap([flow] { detach(flow()->read(), "import read"); });
  // Runs last because it touches nearly every widget made above. It also replaces the actions just
  // set on the add, clear, change and continue buttons with ones that fit the current state.
  apply(container.readState(contextImportProvider));
}

void PasteStep::apply(const ContextImportState& state) {
  // Kept for the "Open assistant" action, which runs long after this call has returned.
  state_ = state;
  const bool busy = state.busy;
  const bool hasStatus = !state.status.isEmpty();
  statusBlock_->setVisible(hasStatus);
  status_->setText(state.status);
  openAssistant_->setVisible(state.assistant.webUrl.has_value());
  // The box is built at most once, and its prompt subscription starts with it. Later states only
  // show or hide it, so the loaded text survives.
  if (state.showPrompt && hasStatus && !promptBox_) {
    promptBox_ = new PromptBox(container_, statusBlock_);
    statusColumn_->addWidget(promptBox_);
  }
  if (promptBox_) promptBox_->setVisible(state.showPrompt && hasStatus);

  instruction_->setText(
      state.assistant.id == otherAssistant().id
          ? QStringLiteral("Copy the response from your other AI and paste it into Brivo.")
          : QStringLiteral("Copy the response from ") + state.assistant.name +
                QStringLiteral(" and paste it into Brivo."));
  pasteButton_->setEnabled(!busy);

  const int count = int(state.parts.size());
  // Fields are dropped from the end, so those that stay keep the index their callback captured.
  // Going from 3 parts to 1 removes index 2, then 1. deleteLater waits for the event loop, which
  // lets a field finish any handler still running, and hide takes it off the screen at once.
  while (fields_.size() > count) {
    ResponseField* gone = fields_.takeLast();
    gone->hide();
    gone->deleteLater();
  }
  for (int i = 0; i < count; ++i) {
    // True only when the loop has run past the existing fields: going from 1 part to 2 reuses
    // field 0 and appends a new one at i = 1. Reusing fields keeps the editor the user is typing
    // in.
    if (i == fields_.size()) {
      auto* field = new ResponseField(
          partLabel(i, count), state.parts[i],
          [this, i](const QString& text) {
            // The edit goes to the flow under the field's fixed index, which equals its place in
            // state.parts.
            container_.read(contextImportProvider)->setPart(i, text);
          },
          !busy, this);
      field->editor()->setObjectName(QStringLiteral("import-part-") + QString::number(i));
      fields_.append(field);
      fieldsColumn_->addWidget(field);
    }
    // Existing fields are relabelled as well, because the count alters them: adding a second part
    // turns "Response" into "Response · Part 1".
    fields_[i]->setLabel(partLabel(i, count));
    fields_[i]->setText(state.parts[i]);
    // The room is worked out from the whole list of parts, so a change in one part means every
    // field's limit must be set again.
    fields_[i]->setMaxLength(partRoom(state.parts, i));
    fields_[i]->setFieldEnabled(!busy);
  }
  auto flow = [this] { return container_.read(contextImportProvider); };
  // An empty function disables the button, here while busy or once kMaxImportParts is reached. It
  // is spelled out as std::function so that both branches of the conditional share a type.
  addPart_->setOnTap(busy || count >= kMaxImportParts ? std::function<void()>()
                                                      : [flow] { flow()->addPart(); });
  clear_->setOnTap(busy ? std::function<void()>()
                        : [flow] { detach(flow()->clearInput(), "import clear"); });
  changeAssistant_->setOnTap(busy ? std::function<void()>()
                                  : [flow] { flow()->changeAssistant(); });

  note_->setText(state.draftNote);
  const int length = pastedLength(state.parts);
  // Exactly kMaxImportChars is still within the limit; one character more turns the counter to the
  // danger colour.
  over_ = length > kMaxImportChars;
  counter_->setText(countLine(length));
  // Asks for a repaint of its own, so the colour follows over_ and does not depend on the text
  // having changed.
  counter_->update();
  // "Continue" has an action only when the flow is idle and canReadParts accepts the parts, so a
  // running read cannot be started again from here.
  const bool readable = !busy && canReadParts(state.parts);
  continue_->setOnTap(readable ? [flow] { detach(flow()->read(), "import read"); }
                               : std::function<void()>());
  continue_->setLabel(busy ? QString::fromUtf8("Reading your context…")
                           : QStringLiteral("Continue"));
  continue_->setLeadingShown(busy);
}
