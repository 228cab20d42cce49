#pragma once

#include <qcoro/qcorotask.h>

#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/discover/data/discover_api.h"

// Sends each Discover event as its own report, without waiting and without telling anyone when
// it fails (the debug log does): the statistics must never get in the user's way.
class DiscoverReporter {
 public:
  explicit DiscoverReporter(std::shared_ptr<DiscoverApi> api) : api_(std::move(api)) {}
  void report(DiscoverEvent event) const;

 private:
  std::shared_ptr<DiscoverApi> api_;
};

extern const Provider<DiscoverReporter> discoverReporterProvider;

// Hands an idea's text to the system's share sheet, anchored at the control that asked (global
// coordinates); completes when the sheet closes and fails when there is no sheet.
using DiscoverSharer = std::function<QCoro::Task<>(QString text, std::optional<QRect> origin)>;
// Over shareSheetProvider; a provider so that it can be replaced.
extern const Provider<DiscoverSharer> discoverSharerProvider;

// The Discover feed of the signed-in user, fetched anew for every visit (it goes when no screen
// watches it) and when the user changes. Saving is optimistic: the card changes at once and goes
// back when the service refuses; a second tap on an idea whose change is under way is dropped.
class DiscoverNotifier final : public AsyncNotifier<DiscoverFeed> {
  Q_OBJECT
 public:
  explicit DiscoverNotifier(Ref& ref);

  // Fetches the feed again, keeping the shown one meanwhile; fails with the reload's error.
  QCoro::Task<> refresh();
  // Flips whether the idea is saved; fails with the service's error after putting the state back
  // (a failed unsave puts the idea at the front of the saved list). Nothing before the first load.
  QCoro::Task<> toggleSave(QString ideaId);

 private:
  Ref& ref_;
  std::shared_ptr<DiscoverApi> api_;
  QSet<QString> inFlight_;
  quint64 loads_ = 0;
};

extern const NotifierProvider<DiscoverNotifier> discoverProvider;
