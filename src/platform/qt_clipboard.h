#pragma once

#include "core/platform/clipboard.h"

// The desktop clipboard through Qt.
class QtClipboard final : public Clipboard {
 public:
  QCoro::Task<> setText(QString text) override;
  QCoro::Task<QString> text() override;
};
