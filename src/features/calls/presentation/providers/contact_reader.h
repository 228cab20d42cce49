#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

class ConnectionsApi;

// A person as the service read them from a sentence.
struct ReadContact {
  QString name;
  QString phone;
};

// Reads what the user told about a person ("My cook is Tavni, her number is…") through the
// service, once; none when the service fails or finds no number.
class ContactReader {
 public:
  explicit ContactReader(std::shared_ptr<ConnectionsApi> api) : api_(std::move(api)) {}

  QCoro::Task<std::optional<ReadContact>> read(QString told);

 private:
  std::shared_ptr<ConnectionsApi> api_;
};

extern const Provider<ContactReader> contactReaderProvider;
