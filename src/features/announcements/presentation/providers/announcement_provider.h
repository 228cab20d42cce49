#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/announcements/domain/announcement.h"

// The signed-in user's current announcement, or none; read again on every return to the
// foreground. No failure reaches the user: a failed read keeps what is shown, and a failed tap
// report undoes the tap. Both are logged.
class AnnouncementNotifier final : public AsyncNotifier<std::optional<Announcement>> {
  Q_OBJECT
 public:
  explicit AnnouncementNotifier(Ref& ref);

  QCoro::Task<> refresh();
  // Shows the announcement tapped at once and tells the service, once per announcement.
  void tapped();

 private:
  // The service's answer, or the fallback when the read fails.
  QCoro::Task<std::optional<Announcement>> read(std::optional<Announcement> fallback);
  QCoro::Task<> reportTap(Announcement before);
  std::optional<Announcement> held() const;

  Ref& ref_;
};

extern const NotifierProvider<AnnouncementNotifier> announcementProvider;
