/*
 * Supplies empty defaults for the call hooks, plus two helpers that look up the bound actions at
 * the moment of use, so a caller need not check whether anything is bound.
 */
#include "features/calls/presentation/providers/call_views.h"

const Provider<QList<CallQuestionEntry>> callQuestionCardsProvider(
    [](Ref&) { return QList<CallQuestionEntry>(); }, Lifetime::whileWatched);

const Provider<CallCardActions> callCardActionsProvider([](Ref&) { return CallCardActions{}; });

QCoro::Task<> answerCallCard(QWidget* context, ProviderContainer& container, ForYouCard card,
                             std::optional<QString> choice) {
  const auto actions = container.read(callCardActionsProvider);
  // An unset std::function tests false; calling it would throw std::bad_function_call.
  if (actions->answer) co_await actions->answer(context, container, std::move(card), choice);
}

void openCallCard(QWidget* context, ProviderContainer& container, const ForYouCard& card) {
  const auto actions = container.read(callCardActionsProvider);
  if (actions->open) actions->open(context, container, card);
}

const Provider<CallViews> callViewsProvider([](Ref&) { return CallViews{}; });
