#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/design/app_theme.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "gallery_images.h"
#include "snapshot.h"

// The galleries' pictures: `window` in the light and then the dark theme, each taken once
// `settle` has run and the layouts have settled, each drawn on (more than `minInk` of it differs
// from the theme's background), both compared with "<name>-light" and "<name>-dark". With
// BRIVO_GALLERY_PNG set to a path prefix, the two are saved side by side for a look.
inline std::array<QImage, 2> shootBothThemes(QWidget& window, const QString& name,
                                             const std::function<void()>& settle,
                                             double minInk = 0.02) {
  // Outside the shell, the shell's floating menu button is drawn where a page's header leaves
  // room for it, so that the page looks as a user meets it rather than with an empty slot.
  std::unique_ptr<MenuButton> menu;
  if (!window.findChild<MenuButton*>()) {
    for (PageHeader* header : window.findChildren<PageHeader*>()) {
      if (!header->isVisibleTo(&window) || !header->clearsMenu()) continue;
      menu = std::make_unique<MenuButton>(std::function<void()>(), &window);
      menu->move(16, MenuButton::clearance(&window));
      menu->show();
      menu->raise();
      break;
    }
  }
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    theme.applyTo(&window);
    settle();
    settleLayouts();
    shots[i] = window.grab().toImage();
    EXPECT_GT(inkShare(shots[i], theme.palette->background), minInk) << name.toStdString();
  }
  if (const QString out = QString::fromLocal8Bit(qgetenv("BRIVO_GALLERY_PNG")); !out.isEmpty())
    sideBySide(shots[0], shots[1]).save(out + "-" + name + ".png");
  expectThemedSnapshots(shots, name);
  return {shots[0], shots[1]};
}
