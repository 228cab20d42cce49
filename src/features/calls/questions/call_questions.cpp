/*
 * Turns open post-call questions into For You cards and sends the user's answers to the card
 * resolver. The bindings at the end watch the conversations, their calls and the set of answered
 * ids, so the cards follow changes in each of them. An answer given on a card goes through
 * answerCallQuestion, which adds the question's id to the shared set; that is what takes the
 * question off the cards. The question's id doubles as the card's id, and this is how a card finds
 * its way back to its question and conversation.
 */
#include "features/calls/questions/call_questions.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs.h"
#include "features/calls/parts/call_navigation.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/conversations/presentation/providers/card_resolver.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

// Changes a copy and hands it to setState, so those who listen get a whole new set. Hiding an id
// twice leaves the set as it was.
void AnsweredCallQuestions::hide(const QString& questionId) {
  QSet<QString> next = state();
  next.insert(questionId);
  setState(std::move(next));
}

// Undoes hide when a skip could not be delivered; an id that is not in the set changes nothing.
void AnsweredCallQuestions::show(const QString& questionId) {
  QSet<QString> next = state();
  next.remove(questionId);
  setState(std::move(next));
}

const NotifierProvider<AnsweredCallQuestions> answeredCallQuestionsProvider([](Ref&) {
  return std::make_shared<AnsweredCallQuestions>();
});

// The pattern must cover the whole trimmed text: " Not now. " is a skip, while "No thanks" is a
// real answer.
bool isSkip(const QString& answer) {
  static const QRegularExpression skip(
      QStringLiteral("^(skip|no|not now|cancel|dismiss|leave it)\\.?$"),
      QRegularExpression::CaseInsensitiveOption);
  return skip.match(answer.trimmed()).hasMatch();
}

ForYouCard callQuestionCard(const Conversation& conversation, const PostCallQuestion& question) {
  ForYouCard card;
  card.id = question.id;
  card.category = ForYouCategory::other;
  card.status = ForYouStatus::needsYou;
  card.title =
      conversation.title.trimmed().isEmpty() ? QStringLiteral("New chat") : conversation.title;
  card.homeRows = 2;
  card.body = question.question;
  card.kind = QStringLiteral("call_question");
  card.layout = ForYouLayout{};
  // Only the first choice that is not a skip gets the primary style. "Skip", "Yes", "Maybe" become
  // dismiss, primary and secondary; when every choice is a skip, none is primary.
  std::optional<QString> firstAnswer;
  for (const QString& option : question.options)
    if (!isSkip(option)) {
      firstAnswer = option;
      break;
    }
  for (const QString& option : question.options) {
    ForYouAction action;
    // The choice's own text serves as the action's id, so the id can be sent on as the answer.
    action.id = option;
    action.label = option;
    action.style = isSkip(option)          ? ForYouActionStyle::dismiss
                   : option == firstAnswer ? ForYouActionStyle::primary
                                           : ForYouActionStyle::secondary;
    card.actions.append(action);
  }
  return card;
}

QList<CallQuestionEntry> callQuestionEntries(
    const QList<Conversation>& conversations, const QSet<QString>& answered,
    const std::function<std::optional<PhoneCall>(const QString& callId)>& callOf) {
  QList<CallQuestionEntry> entries;
  for (const Conversation& conversation : conversations) {
    // These checks come before callOf because the binding's callOf starts watching the call it is
    // asked for; conversations that do not wait for the user cost no call.
    if (conversation.kind != ConversationKind::call || !conversation.callId ||
        conversation.needsYou < 1)
      continue;
    const std::optional<PhoneCall> call = callOf(*conversation.callId);
    if (!call) continue;
    for (const PostCallQuestion& question : call->questions)
      if (question.open && !answered.contains(question.id))
        entries.append({callQuestionCard(conversation, question), conversation.id});
  }
  return entries;
}

// The strings are taken by value because the coroutine keeps running after the caller has
// returned. The container is only a reference and must outlive the wait.
QCoro::Task<> answerCallQuestion(QWidget* context, ProviderContainer& container, QString answer,
                                 QString questionId, std::optional<QString> conversationId) {
  // The widget may be deleted while the service is answering; the guarded pointer then turns null,
  // and neither the error nor the thread is shown on it.
  QPointer<QWidget> shown(context);
  auto hidden = container.read(answeredCallQuestionsProvider);
  auto analytics = container.read(analyticsProvider);
  auto cards = container.read(cardResolverProvider);
  const bool skip = isSkip(answer);
  if (skip) hidden->hide(questionId);
  // The lambda refers to this coroutine's own variables, so it is kept as a local that lives
  // across the wait.
  const auto resolve = [&] { return cards->answer(questionId, answer); };
  const auto [message, failure] = co_await settle(resolve);
  if (failure) {
    // Only a skip was hidden ahead of the reply, so only a skip has to be brought back; another
    // answer's question never left the screen.
    if (skip) hidden->show(questionId);
    if (shown) showError(shown, failure);
    co_return;
  }
  if (analytics)
    track(*analytics, QStringLiteral("call_question_answered"),
          Json{{"when", "after_call"}, {"skipped", skip}});
  // A skip is already hidden and has nothing to follow up in the thread.
  if (skip) co_return;
  hidden->hide(questionId);
  // Only while the screen that asked is the one on screen: a user who moved on is not pulled
  // into the thread. Being there is not enough: the router keeps home alive, hidden, under any
  // page pushed over it, so the carousel that asked outlives the user's stay on it.
  if (!conversationId || !shown || !shown->isVisible()) co_return;
  navigatorFor(shown, container).push(AppRoutes::thread(*conversationId));
}

namespace {

// Looks through the cards as they are now, so a question that was already hidden yields no
// conversation.
std::optional<QString> conversationOfCard(ProviderContainer& container, const QString& cardId) {
  const auto entries = container.read(callQuestionCardsProvider);
  for (const CallQuestionEntry& entry : *entries)
    if (entry.card.id == cardId) return entry.conversationId;
  return std::nullopt;
}

}  // namespace

std::vector<Binding> callQuestionBindings() {
  return {
      bindWith(callQuestionCardsProvider,
               [](Ref& ref) {
                 const QSet<QString> answered = ref.watchState(answeredCallQuestionsProvider);
                 const AsyncValue<QList<Conversation>> list = ref.watchState(conversationsProvider);
                 // This points into list, which therefore has to stay a named variable until the
                 // entries are built.
                 const QList<Conversation>* conversations = list.valueOrNull();
                 if (!conversations) return QList<CallQuestionEntry>();
                 return callQuestionEntries(
                     *conversations, answered,
                     [&ref](const QString& callId) -> std::optional<PhoneCall> {
                       // Watching the call, not just reading it, makes the cards rebuild once a
                       // call that was not loaded arrives.
                       const AsyncValue<PhoneCall> call = ref.watchState(callProvider(callId));
                       const PhoneCall* held = call.valueOrNull();
                       return held ? std::optional(*held) : std::nullopt;
                     });
               }),
      bindWith(
          callCardActionsProvider,
          [](Ref&) {
            CallCardActions actions;
            actions.answer = [](QWidget* context, ProviderContainer& container, ForYouCard card,
                                std::optional<QString> choice) -> QCoro::Task<> {
              // No choice means the card was dismissed. The answer is then the card's own first
              // dismiss label, such as "Not now" from "Yes" and "Not now", or "Skip" when it has
              // none; for cards built by callQuestionCard both count as a skip.
              QString answer = QStringLiteral("Skip");
              if (choice) {
                answer = *choice;
              } else {
                for (const ForYouAction& action : card.actions)
                  if (action.style == ForYouActionStyle::dismiss) {
                    answer = action.label;
                    break;
                  }
              }
              // The conversation is looked up before answerCallQuestion starts. A skip hides the
              // question right away, and after that its card could no longer be found.
              co_await answerCallQuestion(context, container, answer, card.id,
                                          conversationOfCard(container, card.id));
            };
            actions.open = [](QWidget* context, ProviderContainer& container,
                              const ForYouCard& card) {
              const std::optional<QString> conversation = conversationOfCard(container, card.id);
              if (!conversation) return;
              navigatorFor(context, container).push(AppRoutes::thread(*conversation));
            };
            return actions;
          }),
  };
}
