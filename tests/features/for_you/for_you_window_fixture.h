#pragma once

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "features/for_you/for_you_fixture.h"

// For You's widgets in a themed window over the fake service: add() puts a widget in the column,
// showAll() shows the window with the column's rest below them.
class ForYouWindowFixture : public ForYouServiceFixture {
 protected:
  std::unique_ptr<QWidget> window;
  QVBoxLayout* column = nullptr;

  void open() {
    start();
    window = std::make_unique<QWidget>();
    window->resize(440, 800);
    column = new QVBoxLayout(window.get());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
  }
  template <class W>
  W* add(W* widget) {
    column->addWidget(widget);
    return widget;
  }
  void showAll() {
    column->addStretch(1);
    window->show();
    settle();
  }
  // Adds the widget alone and shows it.
  template <class W>
  W* show(W* widget) {
    add(widget);
    showAll();
    return widget;
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  void TearDown() override {
    window.reset();
    settle();
    ForYouServiceFixture::TearDown();
  }
};
