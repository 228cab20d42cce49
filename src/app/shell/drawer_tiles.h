#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "core/di/provider_container.h"

class StyledText;

// The application's version: the version name, and " (build)" when there is a build number.
QString versionText(const QString& version, const QString& build);
// Read once from the build's version information.
extern const Provider<QString> appVersionProvider;

// The build line's text: "v" and the version when known, and the environment label unless it is
// "prod", joined with " · "; empty with neither.
QString buildLineText(const std::optional<QString>& version, const QString& envLabel);

// A rounded drawer tile: icon, one-line label, and an optional badge (key "intents-badge") with a
// count. The active tile is filled with the secondary colour, which fades in over 200 ms.
class DrawerTile : public Tappable {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kFillChange{200};

  DrawerTile(BrivoIcon icon, const QString& label, bool active, int count,
             std::function<void()> onTap, QWidget* parent = nullptr);

  QString label() const;
  bool isActive() const { return active_; }
  int count() const { return count_; }
  void setActive(bool active);
  void setCount(int count);
  void setContent(BrivoIcon icon, const QString& label);
  // The badge, or null while the count is 0.
  QWidget* badge() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void restyle();

  bool active_;
  int count_ = 0;
  IconView* icon_;
  StyledText* label_;
  StyledText* badge_;
  ClockAnimation* fill_;
};

// The light/dark switch (key "theme-toggle"): offers the other look and makes the choice
// explicit.
class ThemeToggleTile : public DrawerTile {
  Q_OBJECT
 public:
  explicit ThemeToggleTile(ProviderContainer& container, QWidget* parent = nullptr);
  // Whether the app shows dark now: chosen, or following a dark desktop.
  bool appIsDark() const;

 private:
  void render();
  void toggle();

  ProviderContainer& container_;
  Subscription mode_;
};

// The version and, outside production, the environment (key "drawer-build-line").
class BuildLine : public QWidget {
  Q_OBJECT
 public:
  explicit BuildLine(ProviderContainer& container, QWidget* parent = nullptr);
  QString text() const;

 private:
  StyledText* label_;
};
