#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/announcements/domain/announcement.h"

class ApiClient;

// The service calls for the current announcement.
class AnnouncementApi {
 public:
  explicit AnnouncementApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/announcement: the announcement, or none. Fails with the client's errors, or with a
  // FormatError when the answer is not an object.
  QCoro::Task<std::optional<Announcement>> live();
  // Records that the user tapped it.
  QCoro::Task<> tapped(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<AnnouncementApi> announcementApiProvider;
