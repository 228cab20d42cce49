#pragma once

#include <QImage>
#include <QWidget>

#include "features/apps/domain/connected_apps.h"
#include "features/apps/presentation/providers/apps_providers.h"

// An app logo file as a picture of about the given size: SVG only when the file looks like one and
// renders, any other picture through a reader held to a small allocation; a null image for
// anything else.
QImage decodeAppLogo(const AppLogo& logo, QSize size);

// An app's square logo tile: the logo fetched from the app's logo link (https only) once it has
// come, else the first letter of its name ("?" without one) on the secondary fill.
class AppLogoBadge final : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kSize = 28;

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
