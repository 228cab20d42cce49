/*
 * Default bodies for a host that overrides only some actions: queries answer no or nothing, and a
 * sign-in falls back to the plain choice.
 */
#include "card_kit/card_host.h"

void CardHost::choose(const Message&, CardChoice, std::optional<QString>) {}

void CardHost::signInAnswer(const Message& message, QString text, bool, std::optional<QString>) {
  // `save` and `username` are dropped here.
  choose(message, CardChoice::answer, std::move(text));
}

void CardHost::edit() {}

void CardHost::openBrowser() {}

bool CardHost::canHandBack() const { return false; }

void CardHost::handBack(const Message&) {}

void CardHost::connect(const MessageCard&, QString) {}

std::optional<QString> CardHost::pageUrl() const { return std::nullopt; }

void CardHost::track(const QString&, const QList<std::pair<QString, int>>&) {}
