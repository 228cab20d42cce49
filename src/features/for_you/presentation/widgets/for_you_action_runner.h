#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "features/for_you/domain/for_you_card.h"
#include "features/for_you/domain/for_you_outcome.h"

class LinkContext;
class QWidget;

// Runs a For You card action tapped anywhere a card shows: a ready text goes to the home
// composer; anything else goes to the service and its answer becomes what the user sees next (the
// thread of a started task, a consent page, a message's countdown, a toast or the connect sheet).
// Completes with true when the action was handled, false when it failed (the failure is shown
// while the screen is). It completes only after what it waits for: a pushed thread or in-app page
// closed again, the connect flow over. Once the service has answered, a screen that is gone keeps
// only a started task: its thread still opens. `sheets` counts the connect sheets this tap already
// showed and `without` runs the action without the missing account; callers other than the
// connect flow leave both.
QCoro::Task<bool> runForYouAction(std::shared_ptr<LinkContext> context, ForYouCard card,
                                  ForYouAction action, int sheets = 0, bool without = false);

// A card's close button: the card leaves at once; it comes back, with the error shown, when the
// service refuses (a card the service no longer knows stays away silently).
QCoro::Task<> dismissForYouCard(std::shared_ptr<LinkContext> context, ForYouCard card);

// What the user chose on the connect sheet.
enum class ConnectPick { connect, use, notNow };
struct ConnectChoice {
  ConnectPick pick = ConnectPick::notNow;
  std::optional<QString> useAccountId;  // for `use`
  bool operator==(const ConnectChoice&) const = default;
};

// Asks how to go on when the action needs an account of another app: connect one more, use one of
// the accounts that may stand in, or run without. None when the sheet was closed without a choice.
QCoro::Task<std::optional<ConnectChoice>> showConnectSheet(QWidget* context, ForYouConnect need);
