/*
 * Builds a static page from a fixed title and the message it is given, using only Qt's own
 * widgets, so it needs no provider container.
 */
#include "app/startup/misconfigured_app.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

MisconfiguredApp::MisconfiguredApp(const QString& message, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("misconfigured-app"));
  // The toolkit's plain light look: nothing of the application's theme has started.
  QPalette light;
  light.setColor(QPalette::Window, Qt::white);
  light.setColor(QPalette::WindowText, QColor(0x1C, 0x1B, 0x1F));
  setPalette(light);
  // A plain child widget does not paint its palette's window colour unless told to.
  setAutoFillBackground(true);

  auto* title = new QLabel(QStringLiteral("Brivo isn’t set up right"), this);
  title->setObjectName(QStringLiteral("misconfigured-title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  QFont titleFont = title->font();
  titleFont.setPixelSize(22);
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);

  auto* body = new QLabel(message, this);
  body->setObjectName(QStringLiteral("misconfigured-message"));
  // Keeps any markup in the message literal; a label would otherwise detect rich text by itself.
  body->setTextFormat(Qt::PlainText);
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  // Equal stretches above and below keep the two labels vertically centred.
  column->addStretch();
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(body);
  column->addStretch();
}
