#pragma once

#include <QImage>
#include <QWidget>

#include "features/apps/domain/connected_apps.h"

// An app's square logo tile: the logo fetched from the app's logo link (https only) once it has
// come, else the first letter of its name ("?" without one) on the secondary fill.
class AppLogoBadge final : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kSize = 28;
  // Logos are small: a larger file is not one.
  static constexpr qint64 kMaxBytes = 512 * 1024;

  explicit AppLogoBadge(ConnectedApp app, qreal size = kSize, QWidget* parent = nullptr);

  // "?" for a name without a letter.
  static QString letterOf(const QString& name);
  bool showsLogo() const { return !logo_.isNull(); }
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void fetch();

  ConnectedApp app_;
  qreal size_;
  QImage logo_;
  bool asked_ = false;
};
