#pragma once

#include <QCoreApplication>
#include <QMargins>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/widgets/brivo_toast.h"
#include "features/for_you/for_you_fixture.h"
#include "themed_shots.h"

// The window For You's widgets are shown in: its size and the column's margins and spacing
// (-1: the style's).
struct ForYouWindowLook {
  QSize size{440, 800};
  QMargins margins{20, 20, 20, 20};
  int spacing = 16;
};

// For You's widgets in a themed window over the fake service: add() puts a widget in the column,
// showAll() shows the window with the column's rest below them; a screen placed by hand shows
// with showWindow().
class ForYouWindowFixture : public ForYouServiceFixture {
 protected:
  std::unique_ptr<QWidget> window;
  QVBoxLayout* column = nullptr;

  // Signs in with the extra bindings and opens the window.
  void open(ForYouWindowLook look = {}, std::vector<Binding> extra = {}) {
    start(std::move(extra));
    openWindow(look);
  }
  // The window alone, for a container already started.
  void openWindow(ForYouWindowLook look = {}) {
    window = std::make_unique<QWidget>();
    window->resize(look.size);
    column = new QVBoxLayout(window.get());
    column->setContentsMargins(look.margins);
    column->setSpacing(look.spacing);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
  }
  template <class W>
  W* add(W* widget) {
    column->addWidget(widget);
    return widget;
  }
  void showWindow() {
    window->show();
    settle();
  }
  void showAll() {
    column->addStretch(1);
    showWindow();
  }
  // Adds the widget alone and shows it.
  template <class W>
  W* show(W* widget) {
    add(widget);
    showAll();
    return widget;
  }
  void shoot(const QString& name) {
    shootBothThemes(*window, name, [] { settle(); });
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  void TearDown() override {
    BrivoToast::hide();
    window.reset();
    settle();
    ForYouServiceFixture::TearDown();
  }
};
