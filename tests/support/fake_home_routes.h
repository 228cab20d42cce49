#pragma once

#include <mutex>
#include <string>

#include "fake_service.h"

// The endpoints behind the home suggestions: the drafted-replies and meeting-invite
// conversations (a 404 while there is none), the WhatsApp catch-up (an empty id while nothing is
// unread) and the pill tap report (204).
class FakeHome {
 public:
  void setDrafts(std::string conversationId);
  void setInvites(std::string conversationId);
  void setWhatsApp(std::string conversationId);

 private:
  friend void installHomeRoutes(FakeService& service, FakeHome& home);
  mutable std::mutex mutex_;
  std::string drafts_;
  std::string invites_;
  std::string whatsApp_;
};

// The store must outlive the service's use of it.
void installHomeRoutes(FakeService& service, FakeHome& home);
