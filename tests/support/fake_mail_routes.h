#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fake_service.h"

// One e-mail at a time at /v1/mail/<id> over in-memory messages: the message ("images=1" answers
// its images version when it has one), its thread (/thread: every message of the thread id
// asked for), and the link of an attachment (/files/<fid>), which points at
// GET /_fake/mail-file/<fid>: a download of the attachment's chosen size in bytes. A message
// set to refuse answers its refusal instead (status, code or none, message).
class FakeMail {
 public:
  using Json = nlohmann::ordered_json;

  struct Refusal {
    int status = 409;
    std::optional<std::string> code;
    std::string message = "Couldn't read that email.";
  };

  // The message's record as the service answers it ("id" read from it); `withImages` is what
  // "images=1" answers.
  void setMail(Json mail, std::optional<Json> withImages = std::nullopt);
  void refuse(const std::string& id, Refusal refusal);
  // The bytes a download of the attachment serves.
  void setFileSize(const std::string& fileId, std::size_t bytes);

  // A message with a hostile body (a script, a form, a refresh, a base, an event handler and a
  // remote image) and its thread, an attachment of exactly the cap and one just over it; a
  // message too large to show; refusals for "mail-unlinked" ("mail_not_linked") and
  // "mail-unread" ("mail_read_failed").
  void seedForLocalRuns();

 private:
  friend void installMailRoutes(FakeService& service, FakeMail& mail);
  FakeService::Response route(const FakeService::Request& request);
  FakeService::Response file(const FakeService::Request& request);

  mutable std::mutex mutex_;
  std::map<std::string, Json> mails_;
  std::map<std::string, Json> withImages_;
  std::map<std::string, Refusal> refusals_;
  std::map<std::string, std::size_t> fileSizes_;
};

// The store must outlive the service's use of it.
void installMailRoutes(FakeService& service, FakeMail& mail);
