#include "platform/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <stdexcept>

namespace {

QClipboard& systemClipboard() {
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::clipboard()
                              : nullptr;
  if (!clipboard) throw std::runtime_error("no clipboard without a window system");
  return *clipboard;
}

}  // namespace

QCoro::Task<> QtClipboard::setText(QString text) {
  systemClipboard().setText(text);
  co_return;
}

QCoro::Task<QString> QtClipboard::text() {
  // Plain text only: rich text on the clipboard is read as its plain form.
  co_return systemClipboard().text();
}
