#pragma once

#include <QString>
#include <memory>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/browser/data/frame_cache_manager.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"

// The one-time catch-up of a conversation's newest frame, for screens that have none yet. It
// writes only while the frame state is still empty, so a frame that arrived live stays; its
// value tells whether it wrote. Nobody shows its failure and it does not retry.
class LatestFrameCatchUp : public AsyncNotifier<bool> {
 public:
  LatestFrameCatchUp(Ref& ref, QString conversationId);

 private:
  QCoro::Task<bool> catchUp();

  Ref& ref_;
  QString conversationId_;
};

// Watched only while browserFrameProvider of the conversation holds none; disposed when nobody
// watches it.
extern const NotifierFamily<LatestFrameCatchUp, QString> latestFrameProvider;

// The signed-in user's frame store. When the user changes (or the container ends) the previous
// user's frames are deleted from the device.
extern const Provider<BrivoFrameCacheManager> frameCacheManagerProvider;
