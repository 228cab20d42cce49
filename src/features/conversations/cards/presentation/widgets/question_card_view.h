#pragma once

#include <QStringList>
#include <optional>

#include "card_kit/card_view.h"

class ProviderContainer;

// The mark beside a question once it is over: "question_mark" of the icon face.
inline constexpr char32_t kQuestionMarkGlyph = 0xEB8B;

// A question of the assistant's task: while it waits, the question with its options (chips,
// photo tiles or a multiple choice), its actions and the answer field shaped for the kind of
// answer, with the account field and the vault switch of a sign-in; once over, what was asked
// and the reply. The selection of a multiple choice, the typed account and the vault switch are
// the view's own. `container`: the application's dictation, behind the microphone of a
// free-text answer; without it such an answer is typed and sent with the send box.
class QuestionCardView final : public CardView {
  Q_OBJECT
 public:
  QuestionCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                   ProviderContainer* container = nullptr, QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;

 private:
  void answerQuestion(const QString& text);

  ProviderContainer* container_;
  QStringList selected_;
  std::optional<bool> save_;
  bool accountError_ = false;
  QString accountText_;
};
