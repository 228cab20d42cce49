#pragma once

#include <qcoro/qcorotask.h>

#include <QRect>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"

// The system's share sheet: hands a text to another application the user picks.
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Completes when the sheet closes. Fails when there is no sheet or it could not open. The
  // origin (screen coordinates of the control that asked) anchors the sheet where that matters.
  virtual QCoro::Task<> share(QString text, QString subject, std::optional<QRect> origin) = 0;
};

// The share sheet the runner registered; start-up binds it. The default has none and fails, so
// callers fall back to their own way of passing the text on.
extern const Provider<ShareSheet> shareSheetProvider;
