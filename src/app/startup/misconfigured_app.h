#pragma once

#include <QWidget>

// Shown instead of the application when the build points at the wrong service. It has no
// controls; the user can only close the window.
class MisconfiguredApp : public QWidget {
  Q_OBJECT
 public:
  explicit MisconfiguredApp(const QString& message, QWidget* parent = nullptr);
};
