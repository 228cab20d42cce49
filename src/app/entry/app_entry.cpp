#include "app/entry/app_entry.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/config/app_config.h"
#include "app/config/misconfigured_app.h"

void startApp(const QStringList& /*arguments: the application reads none*/, const BrivoHost& host) {
  auto* layout = new QVBoxLayout(host.content);
  layout->setContentsMargins(0, 0, 0, 0);
  if (const auto error = AppConfig::configError()) {
    layout->addWidget(new MisconfiguredApp(*error, host.content));
    return;
  }
  auto* page = new QWidget(host.content);
  page->setObjectName(QStringLiteral("app-page"));
  layout->addWidget(page);
}
