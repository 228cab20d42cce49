#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "records/message_card.h"

class LinkContext;
class ProviderContainer;

// The in-app location a connect card's own link leads to, when the application knows it; none
// sends nowhere (a card's link is the service's text, and must not steer the router at will).
std::optional<QString> connectCardLocation(const QString& link);

// The app a connect card is about, by name: the connected app of its tool-kit, else what follows
// "Connect " in its title; none without either.
std::optional<QString> connectCardAppName(ProviderContainer* container, const MessageCard& card);

// What the connect button does: an in-app link opens its page; any other goes through the
// consent flow, and the outcome is told in a toast. Completes when the attempt is over, with
// whether Gmail ended connected (the caller then offers to read bank alerts too).
QCoro::Task<bool> openConnectCard(std::shared_ptr<LinkContext> context, MessageCard card,
                                  QString link);
