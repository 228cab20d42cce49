#include "features/conversations/domain/chat_sign_in.h"

#include <QRegularExpression>

namespace {

constexpr auto kCaseless =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

bool phoneAsk(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("\\b(mobile|phone)( number)?\\b"),
                                          kCaseless);
  return pattern.match(text).hasMatch();
}

bool notSignIn(const QString& text) {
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
  if (card.kind != CardKind::question || card.status != CardStatus::pending ||
      card.taskId.value_or(QString()).isEmpty())
    return std::nullopt;
  if (card.secret) {
    if (!card.site && !card.askUsername) {
      if (paymentSecret(card.title)) return std::nullopt;
      if (!card.title.toLower().contains(QStringLiteral("password"))) return SignInAsk::code;
    }
    return SignInAsk::password;
  }
  if (phoneAsk(card.title) && !notSignIn(card.title)) return SignInAsk::phone;
  return std::nullopt;
}

std::optional<Message> pendingSignIn(const QList<Message>& messages) {
  for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
    if (!hasTask(*it)) continue;
    if (signInAskOf(*it->card)) return *it;
    return std::nullopt;
  }
  return std::nullopt;
}

bool pendingOtherQuestion(const QList<Message>& messages) {
  for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
    if (!hasTask(*it)) continue;
    const MessageCard& card = *it->card;
    return card.kind == CardKind::question && card.status == CardStatus::pending &&
           !signInAskOf(card);
  }
  return false;
}

bool taskAskedInChat(const QList<Message>& messages, const QString& taskId) {
  for (const Message& m : messages)
    if (m.card && m.card->taskId == taskId) return true;
  return false;
}

SignInSheetGate& SignInSheetGate::process() {
  static SignInSheetGate gate;
  return gate;
}

bool SignInSheetGate::open(const QString& conversationId, const QString& key, bool threadOnTop) {
  if (showing_.contains(conversationId) || !threadOnTop || opened_.contains(key)) return false;
  opened_.insert(key);
  showing_.insert(conversationId);
  return true;
}
