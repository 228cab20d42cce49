#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/conversations/presentation/screens/thread_pane.h"

class NewChatView;
class SharedTextNotifier;

// The screen of "/" (the home body) and of "/c/:id" (a conversation).
class ThreadScreen final : public QWidget {
  Q_OBJECT
 public:
  ThreadScreen(ProviderContainer& container, std::optional<QString> conversationId,
               ThreadLayout layout = ThreadLayout::chat, bool atStart = false,
               QWidget* parent = nullptr);
  ~ThreadScreen() override;

  const std::optional<QString>& conversationId() const { return id_; }
  // Null on the home screen.
  ThreadPane* pane() const { return pane_; }
  // Null on a conversation's screen.
  NewChatView* home() const { return home_; }

 private:
  std::optional<QString> id_;
  // Read once: the open id is written after this screen was made and cleared after it went.
  std::weak_ptr<SharedTextNotifier> open_;
  ThreadPane* pane_ = nullptr;
  NewChatView* home_ = nullptr;
};
