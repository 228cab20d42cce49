#pragma once

#include <QImage>
#include <QWidget>

#include "core/design/app_palette.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/apps/presentation/providers/apps_providers.h"

// An app logo file as a picture of about the given size: SVG only when it was taken for one (by
// its declared type or its first bytes), holds an svg element and renders; any other picture
// through a reader held to a small allocation; a null image for anything else.
QImage decodeAppLogo(const AppLogoFile& logo, QSize size);

// An app's logo: the catalogue's own picture for the app's slug when it ships one (the app's logo
// link is then never fetched), else the logo fetched from its link (https only) once it has come,
// else the first letter of its name ("?" without one).
class AppLogoView : public QWidget {
  Q_OBJECT
 public:
  // "?" for a name without a letter.
  static QString letterOf(const QString& name);
  bool showsAsset() const { return !asset_.isNull(); }
  bool showsLogo() const { return !logo_.isNull(); }
  // Whether it went for the logo link (never with a shipped picture).
  bool fetchedLogo() const { return asked_; }
  QSize sizeHint() const override;

 protected:
  // Shares of the side: the corner radius of a picture, the padding around a fetched logo, the
  // letter's size; `circle` frames the fetched logo and the letter in a circle.
  struct Look {
    qreal assetRadius;
    qreal padding;
    qreal letter;
    int letterWeight;
    bool circle;
    QColor (*fallbackFill)(const AppPalette&);
    bool outline;
  };
  AppLogoView(ConnectedApp app, qreal size, Look look, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void fetch();

  ConnectedApp app_;
  qreal size_;
  Look look_;
  QImage asset_;
  QImage logo_;
  bool asked_ = false;
};

// The 28-point square logo of lists and cards: the picture at radius 0.28 of its side, else a
// hairline-framed tile (the logo on the logo tile colour, else the letter on secondary).
class AppLogoBadge final : public AppLogoView {
  Q_OBJECT
 public:
  static constexpr qreal kSize = 28;
  explicit AppLogoBadge(ConnectedApp app, qreal size = kSize, QWidget* parent = nullptr);
};

// The round logo of an app page and its rows: the picture at radius 0.24 of the diameter, else a
// circle (the logo on the logo tile colour, else the letter on the high card colour).
class AppLogoCircle final : public AppLogoView {
  Q_OBJECT
 public:
  AppLogoCircle(ConnectedApp app, qreal diameter, QWidget* parent = nullptr);
};

// A catalogue row's logo: Brivo's mark for the built-in browser, else the shipped picture in a
// square of radius 0.24 of its side, else the row's glyph on the secondary fill.
class CatalogLogo final : public QWidget {
  Q_OBJECT
 public:
  CatalogLogo(const CatalogApp& app, qreal size, QWidget* parent = nullptr);
  bool showsAsset() const { return !asset_.isNull(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  CatalogApp app_;
  qreal size_;
  QImage asset_;
};
