/*
 * Reads chat cards to tell whether a task is asking the user to sign in, and picks the app to sign
 * in to before a task goes further. The pending checks go through newestTaskCard and then
 * signInAskOf, so a later card about a task hides an older question that is still open. Each
 * thread check is a template because threads come both as QList and as MessageList.
 * SignInSheetGate is the one piece with state, and its sets last as long as the process.
 */
#include "features/conversations/domain/chat_sign_in.h"

#include <QRegularExpression>

namespace {

constexpr auto kCaseless =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

bool phoneAsk(const QString& text) {
  // The word boundaries keep "smartphone" and "phones" out, while "Mobile" and "phone number"
  // match.
  static const QRegularExpression pattern(QStringLiteral("\\b(mobile|phone)( number)?\\b"),
                                          kCaseless);
  return pattern.match(text).hasMatch();
}

bool notSignIn(const QString& text) {
  // Words that turn a phone question into one about a delivery, a payment or another person's
  // number, such as "the driver's phone" or "name and mobile".
  static const QRegularExpression pattern(
      QStringLiteral(
          "\\b(address|deliver\\w*|flat|house|landmark|pin ?code)\\b|'s (mobile|phone)\\b|"
          "\\bname,? and (mobile|phone)\\b|\\b(contact|recipient|receiver|alternate)\\b|"
          "\\b(upi|qr|scan\\w*|pay|paid|payment)\\b|\\banother (mobile|phone)\\b"),
      kCaseless);
  return pattern.match(text).hasMatch();
}

bool paymentSecret(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral(
          "\\b(card\\w*|expiry|expiration|cvv|cvc|upi|pay\\w*|bank|net ?banking|wallet)\\b"),
      kCaseless);
  return pattern.match(text).hasMatch();
}

bool hasTask(const Message& m) { return m.card && !m.card->taskId.value_or(QString()).isEmpty(); }

}  // namespace

std::optional<SignInAsk> signInAskOf(const MessageCard& card) {
  // A missing task id and an empty one are treated alike: neither card can be a sign-in.
  if (card.kind != CardKind::question || card.status != CardStatus::pending ||
      card.taskId.value_or(QString()).isEmpty())
    return std::nullopt;
  if (card.secret) {
    // A secret with a site or a user name field is a password whatever its title says; only a bare
    // secret is judged by its title. "Enter the OTP" has neither a payment word nor "password", so
    // it is a code.
    if (!card.site && !card.askUsername) {
      // Tested before "password", so that "Net banking password" gives none instead of a sign-in.
      if (paymentSecret(card.title)) return std::nullopt;
      if (!card.title.toLower().contains(QStringLiteral("password"))) return SignInAsk::code;
    }
    return SignInAsk::password;
  }
  // "Your mobile number" is a phone sign-in; "Mobile number for delivery" is not, because
  // notSignIn matches "delivery".
  if (phoneAsk(card.title) && !notSignIn(card.title)) return SignInAsk::phone;
  return std::nullopt;
}

namespace {

// The newest message whose card is about a task (messages oldest first); -1 when none is.
template <class List>
qsizetype newestTaskCard(const List& messages) {
  // The index is signed, so an empty list starts at -1 and the loop never runs.
  for (qsizetype i = messages.size() - 1; i >= 0; --i)
    if (hasTask(messages.at(i))) return i;
  return -1;
}

template <class List>
std::optional<Message> pendingSignInOf(const List& messages) {
  const qsizetype i = newestTaskCard(messages);
  if (i < 0 || !signInAskOf(*messages.at(i).card)) return std::nullopt;
  return messages.at(i);
}

template <class List>
bool pendingOtherQuestionOf(const List& messages) {
  const qsizetype i = newestTaskCard(messages);
  if (i < 0) return false;
  const MessageCard& card = *messages.at(i).card;
  // When the newest task card is a pending question, exactly one of this and pendingSignInOf
  // holds.
  return card.kind == CardKind::question && card.status == CardStatus::pending &&
         !signInAskOf(card);
}

template <class List>
bool taskAskedInChatOf(const List& messages, const QString& taskId) {
  // A card without a task id equals no taskId, not even an empty one.
  for (const Message& m : messages)
    if (m.card && m.card->taskId == taskId) return true;
  return false;
}

}  // namespace

std::optional<Message> pendingSignIn(const QList<Message>& messages) {
  return pendingSignInOf(messages);
}
std::optional<Message> pendingSignIn(const MessageList& messages) {
  return pendingSignInOf(messages);
}
bool pendingOtherQuestion(const QList<Message>& messages) {
  return pendingOtherQuestionOf(messages);
}
bool pendingOtherQuestion(const MessageList& messages) { return pendingOtherQuestionOf(messages); }
bool taskAskedInChat(const QList<Message>& messages, const QString& taskId) {
  return taskAskedInChatOf(messages, taskId);
}
bool taskAskedInChat(const MessageList& messages, const QString& taskId) {
  return taskAskedInChatOf(messages, taskId);
}

SignInSheetGate& SignInSheetGate::process() {
  static SignInSheetGate gate;
  return gate;
}

bool SignInSheetGate::open(const QString& conversationId, const QString& key, bool threadOnTop) {
  // A refusal changes neither set, so a key refused while the thread was covered can still open
  // later. closed() frees the conversation only; the key stays taken.
  if (showing_.contains(conversationId) || !threadOnTop || opened_.contains(key)) return false;
  opened_.insert(key);
  showing_.insert(conversationId);
  return true;
}

std::optional<QString> signInPageOf(const std::optional<QString>& frameUrl,
                                    const std::optional<TaskSnapshot>& snapshot) {
  // An empty link counts as missing at each of the three sources.
  if (frameUrl && !frameUrl->isEmpty()) return frameUrl;
  if (!snapshot) return std::nullopt;
  for (auto it = snapshot->steps.crbegin(); it != snapshot->steps.crend(); ++it)
    if (it->url && !it->url->isEmpty()) return it->url;
  if (snapshot->task.finalUrl && !snapshot->task.finalUrl->isEmpty())
    return snapshot->task.finalUrl;
  return std::nullopt;
}

std::optional<BrowserApp> appToConnectFirst(const QList<BrowserApp>& apps, const BrowserTask& task,
                                            bool askedInChat, const std::optional<QString>& page,
                                            bool knownPhone,
                                            const std::optional<QList<SavedSignIn>>& saved,
                                            qint64 stepsTaken) {
  constexpr qint64 kTooFarIn = 4;  // past its first steps a task is not interrupted
  // An unset `saved` stops here, while an empty list goes on: not knowing the sign-ins differs
  // from having none.
  if (!saved || task.keepSignIn || askedInChat) return std::nullopt;
  if (task.status != TaskStatus::queued && task.status != TaskStatus::running) return std::nullopt;
  if (stepsTaken >= kTooFarIn) return std::nullopt;
  // An app that need not be connected first counts as no app, which lets the page be tried after
  // the start link.
  const auto firstAt = [&](const std::optional<QString>& link) -> std::optional<BrowserApp> {
    const auto app = browserAppAt(apps, link);
    return app && app->connectFirst ? app : std::nullopt;
  };
  std::optional<BrowserApp> app = firstAt(task.startUrl);
  if (!app) app = firstAt(page);
  if (!app) return std::nullopt;
  if (sessionIn(*app, *saved)) return std::nullopt;
  if (knownPhone && app->phoneOnly()) return std::nullopt;
  return app;
}
