#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"
#include "features/calls/presentation/providers/call_views.h"
#include "records/conversation.h"

class QWidget;

// The post-call questions the user answered on this device, hidden at once everywhere they show
// (the call's page and the For You carousel); kept in memory while the program runs.
class AnsweredCallQuestions final : public Notifier<QSet<QString>> {
  Q_OBJECT
 public:
  void hide(const QString& questionId);
  void show(const QString& questionId);
};

extern const NotifierProvider<AnsweredCallQuestions> answeredCallQuestionsProvider;

// Whether an answer says no: skip, no, not now, cancel, dismiss or leave it, in any case, with at
// most one full stop, blanks around it ignored.
bool isSkip(const QString& answer);

// The For You card of a call conversation's question.
ForYouCard callQuestionCard(const Conversation& conversation, const PostCallQuestion& question);

// The cards of the open questions of call conversations that wait for the user, in the list's
// order, leaving out the answered ones. `callOf` gives a conversation's call, none while it is
// not loaded.
QList<CallQuestionEntry> callQuestionEntries(
    const QList<Conversation>& conversations, const QSet<QString>& answered,
    const std::function<std::optional<PhoneCall>(const QString& callId)>& callOf);

// Answers a post-call question through the card resolution: a skip hides it at once (and shows it
// again when the service fails), any other answer once the service took it, and then opens the
// conversation's thread while the context is still shown. A failure is shown while the context
// is, and nothing is recorded.
QCoro::Task<> answerCallQuestion(QWidget* context, ProviderContainer& container, QString answer,
                                 QString questionId, std::optional<QString> conversationId);

// Binds the question cards and their answers of For You to these.
std::vector<Binding> callQuestionBindings();
