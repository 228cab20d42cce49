#pragma once

#include <QTemporaryDir>

#include "core/platform/url_launcher.h"
#include "fake_media_routes.h"
#include "fake_platform.h"
#include "features/media/data/private_files.h"
#include "features/service_fixture.h"

// The media feature over the fake service: a signed-in user, scripted tokens, the fake clock,
// the media routes and a private folder under a temporary root.
class MediaFixture : public ServiceFixture<FakeMedia> {
 protected:
  MediaFixture() { installMediaRoutes(service, media); }
  // The container goes before the folder it keeps files in.
  ~MediaFixture() override { close(); }

  std::vector<Binding> bindings() override {
    auto list = serviceBindings();
    list.push_back(bind(urlLauncherProvider, launcher));
    list.push_back(
        bind(privateFilesRootProvider, std::make_shared<QString>(root.path() + "/private")));
    return list;
  }

  FakeMedia& media = records;
  QTemporaryDir root;
  std::shared_ptr<OpenedFilesLauncher> launcher = std::make_shared<OpenedFilesLauncher>();
};
