#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/di/provider_container.h"
#include "features/auth/domain/auth_service.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"

// What the thread benchmarks share: a signed-in user, the messages of a long conversation and
// an open thread seeded with them, watched as a screen watches it.

// When the benchmarks' conversations begin; message i is i minutes later.
inline const QDateTime kThreadStart(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());

// A user who is signed in and stays so.
class SignedIn final : public AuthService {
 public:
  std::optional<AuthSession> current() const override {
    return AuthSession{QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt};
  }
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return std::nullopt; }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }
  bool appleAvailable() const override { return false; }
  bool canSignIn() const override { return true; }
};

// Message i of conversation "c1", by id.
inline Message threadMessage(QString id, int i, MessageRole role, QString text) {
  Message m;
  m.id = std::move(id);
  m.conversationId = QStringLiteral("c1");
  m.role = role;
  m.text = std::move(text);
  m.createdAt = kThreadStart.addSecs(60 * qint64(i));
  return m;
}

// The open conversation "c1", seeded with its messages, and a watcher of every change of its
// thread as an open screen's.
struct OpenThread {
  ProviderContainer container{{bind(
      authServiceProvider, std::static_pointer_cast<AuthService>(std::make_shared<SignedIn>()))}};
  Subscription screen;
  ThreadNotifier* thread = nullptr;

  OpenThread(Conversation conversation, std::vector<Message> messages,
             std::function<void(const ThreadState&)> watch) {
    ThreadSeed seed;
    seed.conversation = std::move(conversation);
    seed.messages = std::move(messages);
    container.read(threadSeedsProvider)->put(QStringLiteral("c1"), std::move(seed));
    screen = container.listen(threadProvider(QStringLiteral("c1")), std::move(watch));
    thread = container.read(threadProvider(QStringLiteral("c1"))).get();
  }

  const ThreadState& state() const { return thread->state(); }
};
