/*
 * Reads a question card into plain values for its view, and turns what the user typed into the
 * answer to send. `fromCard` fills the struct once; the other methods only read those fields and
 * change nothing. `questionAnswer` leans on `asksUser`, so the condition that calls for an account
 * is also the one that makes it required.
 */
#include "features/conversations/cards/domain/task_question.h"

#include <algorithm>

#include "core/text/readable_text.h"
#include "features/calls/domain/contacts.h"

TaskQuestion TaskQuestion::fromCard(const MessageCard& card) {
  TaskQuestion q;
  q.question = readableText(card.title).trimmed();
  if (q.question.isEmpty()) q.question = QStringLiteral("Brivo has a question for you.");
  q.actions = card.actions;
  q.pending = card.status == CardStatus::pending;
  q.expired = card.status == CardStatus::expired;
  q.secret = card.secret;
  // The kind is judged from the card's raw title, while the phone number test below reads the
  // readable question.
  q.kind = answerKindFor(card.title, card.secret);
  q.multi = card.look == QStringLiteral("multi");
  q.invite = card.look == QStringLiteral("invite");
  q.vaultSite = card.site;
  q.asksAccount = card.askUsername;
  q.doneLabel = card.done.value_or(QString()).isEmpty() ? QStringLiteral("Done") : *card.done;
  q.stepLabel = card.step;
  q.contactStep = q.stepLabel && !q.stepLabel->isEmpty() && asksForPhoneNumber(q.question);
  q.answer = card.answer;

  // Each option keeps two texts: the readable label to show and the raw option beside it. Blank
  // labels are dropped, and so are labels that an action button already carries: labels "Yes", ""
  // and "Stop" with an action "Stop" leave only "Yes".
  QList<QuestionOption> shown;
  for (const QString& option : card.options.value_or(QStringList())) {
    const QString label = readableTitle(option).trimmed();
    if (label.isEmpty()) continue;
    const bool isAction = std::any_of(card.actions.cbegin(), card.actions.cend(),
                                      [&](const CardButton& a) { return a.label == label; });
    if (isAction) continue;
    shown.append({label, option});
  }
  if (q.multi) {
    q.chips = shown;
  } else {
    auto [chips, photos] = splitByPhoto(shown, card.choices);
    q.chips = std::move(chips);
    q.photos = std::move(photos);
  }
  return q;
}

// Without a vault site `save` plays no part; with one, the account is asked for only while the
// password is to be kept.
bool TaskQuestion::asksUser(bool save) const {
  return asksAccount && (!vaultSite || save) && kind == AnswerKind::password;
}

std::optional<QString> TaskQuestion::reassurance() const {
  if (kind == AnswerKind::code)
    return QStringLiteral("Brivo types it into the site for you. It is never kept.");
  if (kind == AnswerKind::password || kind == AnswerKind::cardDetails)
    return QStringLiteral("Typed into the site key by key; never shown in the chat.");
  return std::nullopt;
}

QString TaskQuestion::askedLine() const {
  return expired ? question + QStringLiteral(" (no answer)") : question;
}

// Blank answers return before the masking, so a mask stands only for a reply that exists.
std::optional<QString> TaskQuestion::replyText() const {
  const QString reply = answer.value_or(QString()).trimmed();
  if (reply.isEmpty()) return std::nullopt;
  return masked() ? QString::fromUtf8(kMaskedAnswer) : reply;
}

QuestionAnswerOrError questionAnswer(const TaskQuestion& question, const QString& text, bool save,
                                     const QString& accountText) {
  const QString account = accountText.trimmed();
  const bool asksUser = question.asksUser(save);
  if (asksUser && account.isEmpty())
    return {std::nullopt, QString::fromUtf8(TaskQuestion::kAccountMissing)};
  // With neither a vault site nor an account to ask for, the text goes as a plain answer. A vault
  // site with `save` off still goes as a sign-in, with no username.
  if (!question.vaultSite && !asksUser) return {QuestionAnswer{text}, std::nullopt};
  QuestionAnswer answer{text, true, save, std::nullopt};
  if (asksUser) answer.username = account;
  return {answer, std::nullopt};
}
