#pragma once

#include <qcoro/qcorotask.h>

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/invite/domain/invite.h"

// Whose invite is shown: the invite is fetched anew when the answer changes. The auth feature sits
// above this one, so it fills this in at start-up with a watch of the signed-in user's id.
class InviteOwner {
 public:
  using Watch = std::function<std::optional<QString>(Ref&)>;

  void set(Watch watch) { watch_ = std::move(watch); }
  // Nobody until auth has filled it in.
  std::optional<QString> watch(Ref& ref) const { return watch_ ? watch_(ref) : std::nullopt; }

 private:
  Watch watch_;
};

extern const Provider<InviteOwner> inviteOwnerProvider;

// The signed-in user's invite, fetched once per build. Nothing keeps it: it is dropped when the
// invite screen closes, so every visit fetches it again.
class InviteNotifier final : public AsyncNotifier<Invite> {
  Q_OBJECT
 public:
  explicit InviteNotifier(Ref& ref);
};

extern const NotifierProvider<InviteNotifier> inviteProvider;

// Opens the system share sheet with the text, anchored at the origin (the screen rectangle of the
// control that asked). Fails when the sheet fails or there is none.
using InviteSharer = std::function<QCoro::Task<>(QString text, std::optional<QRect> origin)>;

extern const Provider<InviteSharer> inviteSharerProvider;
