#pragma once

#include <QList>
#include <QWidget>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/inputs/presentation/providers/context_import_state.h"

class BrivoLoader;
class InkPill;
class OutlinePill;
class QPlainTextEdit;
class QVBoxLayout;
class QuietButton;
class ResponseField;
class StyledText;
class TextAction;

// The full prompt, for copying by hand: the prompt in a box that scrolls past 160, "Loading the
// prompt…" until it comes, or the load's failure with "Try again".
class PromptBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kLoadFailed = "The prompt couldn't be loaded. Check your connection.";

  explicit PromptBox(ProviderContainer& container, QWidget* parent = nullptr);

  QPlainTextEdit* promptText() const { return prompt_; }
  StyledText* failureText() const { return failure_; }

 private:
  void render(const AsyncValue<QString>& prompt);

  QPlainTextEdit* prompt_;
  StyledText* failure_;
  TextAction* retry_;
  Subscription sub_;
};

// The paste step: the hand-off's status with its buttons, the pasted parts, the draft note and
// the character count, and "Continue", which sends the paste for review.
class PasteStep : public QWidget {
  Q_OBJECT
 public:
  explicit PasteStep(ProviderContainer& container, QWidget* parent = nullptr);

  void apply(const ContextImportState& state);

  // "Response" for a single part, else "Response · Part " and its position from 1.
  static QString partLabel(int index, int count);
  // "12,345 / 200,000"
  static QString countLine(int pastedLength);

  QList<ResponseField*> fields() const { return fields_; }
  StyledText* counter() const { return counter_; }
  InkPill* continueButton() const { return continue_; }

 private:
  ProviderContainer& container_;
  QWidget* statusBlock_;
  StyledText* status_;
  OutlinePill* openAssistant_;
  PromptBox* promptBox_ = nullptr;
  QVBoxLayout* statusColumn_;
  StyledText* instruction_;
  OutlinePill* pasteButton_;
  QVBoxLayout* fieldsColumn_;
  QList<ResponseField*> fields_;
  QuietButton* addPart_;
  QuietButton* clear_;
  QuietButton* changeAssistant_;
  StyledText* note_;
  StyledText* counter_;
  InkPill* continue_;
  BrivoLoader* loader_;
  bool over_ = false;
  ContextImportState state_;
};
