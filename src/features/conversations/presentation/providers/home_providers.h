#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

// A counter that keys the home composer: every reset builds the composer afresh.
class HomeFreshStart final : public Notifier<int> {
  Q_OBJECT
 public:
  explicit HomeFreshStart(Ref& ref) : Notifier(0), ref_(ref) {}

  // Resets the home screen: empties a first message held on home, ends the home call mode where
  // it exists and bumps the counter. Never fails.
  void start();

 private:
  Ref& ref_;
};

extern const NotifierProvider<HomeFreshStart> homeFreshStartProvider;

// Whether the user has connected any app: none while the app list has not loaded. It follows the
// app list as it changes.
class HasConnectedApp final : public Notifier<std::optional<bool>> {
  Q_OBJECT
 public:
  explicit HasConnectedApp(Ref& ref);
};

extern const NotifierProvider<HasConnectedApp> hasConnectedAppProvider;

// The home announcement's icon for its address: the picture, kept in the one picture store, or a
// null image when it cannot be had (an address that is not https, a failed download, no picture).
using AnnouncementImage = std::function<QCoro::Task<QImage>(QString address)>;
extern const Provider<AnnouncementImage> announcementImageProvider;
inline constexpr auto kAnnouncementIconStore = "brivo_announcement_icons";
