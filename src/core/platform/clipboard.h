#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/di/provider.h"

// The system clipboard.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Completes once the text is on the clipboard; fails when it could not be put there.
  virtual QCoro::Task<> setText(QString text) = 0;
  // The clipboard's plain text, empty when it holds none; fails when it cannot be read.
  virtual QCoro::Task<QString> text() = 0;
};

// Start-up binds the desktop's clipboard; the default has none and fails.
extern const Provider<Clipboard> clipboardProvider;
