#include "features/browser/presentation/providers/browser_frame_provider.h"

#include "features/auth/presentation/providers/auth_providers.h"

const NotifierFamily<BrowserFrameNotifier, QString> browserFrameProvider(
    [](Ref& ref, const QString&) {
      ref.watchState(currentUidProvider);
      return std::make_shared<BrowserFrameNotifier>();
    },
    Lifetime::keepAlive);
