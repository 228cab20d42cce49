#include "features/for_you/domain/for_you_deck.h"

bool ForYouCard::isPendingReply() const {
  return kind == QLatin1String("reply_drafts") && !needs.isEmpty();
}

bool ForYouCard::isPrompts() const { return kind == QLatin1String("spend_prompts"); }

bool ForYouCard::liveAt(const QDateTime& now) const { return !expiresAt || *expiresAt > now; }

bool isForYouChannelCard(const ForYouCard& card) {
  if (card.style) {
    if (*card.style == QLatin1String("connect") || *card.style == QLatin1String("call"))
      return true;
    return false;
  }
  static const QStringList kChannelKinds = {"whatsapp_connect", "gmail_connect", "caller_intro",
                                            "call_summary", "apps_connect"};
  return kChannelKinds.contains(card.kind) || card.kind.endsWith(QLatin1String("_connect"));
}
