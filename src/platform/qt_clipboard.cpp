#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <stdexcept>

QCoro::Task<> QtClipboard::setText(QString text) {
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::clipboard()
                              : nullptr;
  if (!clipboard) throw std::runtime_error("no clipboard without a window system");
  clipboard->setText(text);
  co_return;
}
