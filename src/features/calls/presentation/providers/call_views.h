#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"

class QWidget;

// What other features use of the calls without standing on their screens: the question cards
// a call leaves, for the For You carousel, and the call views a card embeds. Start-up binds them
// to the calls' own; until then there are no cards, answers do nothing and no player is drawn.

// A For You card made from an open question of a finished call, with the call's conversation.
struct CallQuestionEntry {
  ForYouCard card;
  QString conversationId;
  bool operator==(const CallQuestionEntry&) const = default;
};

// The open questions of the user's call conversations that were not answered on this device,
// as cards of kind "call_question"; follows the conversations, the calls and the answers.
extern const Provider<QList<CallQuestionEntry>> callQuestionCardsProvider;

struct CallCardActions {
  // Answers a call-question card with the choice, else its dismiss action's label, else "Skip".
  std::function<QCoro::Task<>(QWidget* context, ProviderContainer& container, ForYouCard card,
                              std::optional<QString> choice)>
      answer;
  // Opens the thread of the card's call, when it is known.
  std::function<void(QWidget* context, ProviderContainer& container, const ForYouCard& card)> open;
};

extern const Provider<CallCardActions> callCardActionsProvider;

QCoro::Task<> answerCallCard(QWidget* context, ProviderContainer& container, ForYouCard card,
                             std::optional<QString> choice = std::nullopt);
void openCallCard(QWidget* context, ProviderContainer& container, const ForYouCard& card);

struct CallViews {
  // The recording player of a call (its id and length in seconds, when known); null for none.
  std::function<QWidget*(ProviderContainer& container, const QString& callId,
                         std::optional<qint64> seconds)>
      recordingPlayer;
};

extern const Provider<CallViews> callViewsProvider;
