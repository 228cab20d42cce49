#pragma once

#include <QTemporaryDir>
#include <memory>

#include "core/platform/url_launcher.h"
#include "fake_mail_routes.h"
#include "fake_platform.h"
#include "features/mail/presentation/providers/mail_providers.h"
#include "features/media/data/private_files.h"
#include "features/service_fixture.h"

// Saves nothing: notes where it was asked to save, and answers a place of its choosing (none: the
// user cancelled).
struct RecordingSaver {
  QStringList paths;
  QStringList names;
  std::optional<QString> answer = QStringLiteral("/saved/here");
  MailFileSaver saver() {
    return [this](QPointer<QWidget>, QString path,
                  QString name) -> QCoro::Task<std::optional<QString>> {
      paths << path;
      names << name;
      std::optional<QString> out = answer;
      co_return out;
    };
  }
};

// One e-mail over the fake service: a signed-in user, the mail routes, a private folder under a
// temporary root, a launcher that only notes the files it was asked to open and a save dialog
// that only notes what it was offered.
class MailFixture : public ServiceFixture<FakeMail> {
 protected:
  MailFixture() { installMailRoutes(service, mail); }
  ~MailFixture() override { close(); }

  std::vector<Binding> bindings() override {
    auto list = serviceBindings();
    list.push_back(bind(urlLauncherProvider, launcher));
    list.push_back(
        bind(privateFilesRootProvider, std::make_shared<QString>(root.path() + "/private")));
    list.push_back(bind(mailFileSaverProvider, std::make_shared<MailFileSaver>(saver.saver())));
    return list;
  }

  FakeMail& mail = records;
  QTemporaryDir root;
  std::shared_ptr<OpenedFilesLauncher> launcher = std::make_shared<OpenedFilesLauncher>();
  RecordingSaver saver;
};
