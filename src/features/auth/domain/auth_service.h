#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <optional>

#include "core/di/provider_container.h"
#include "features/auth/domain/auth_session.h"

// The sign-in service: the current session, its changes, and the identity token.
class AuthService : public QObject {
  Q_OBJECT
 public:
  virtual std::optional<AuthSession> current() const = 0;
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) = 0;
  virtual QCoro::Task<> signInWithGoogle() = 0;
  virtual QCoro::Task<> signInWithApple() = 0;
  virtual QCoro::Task<> signOut() = 0;
  // Whether the login screen may offer Apple sign-in.
  virtual bool appleAvailable() const = 0;
  // Whether sign-in can work at all (the identity platform started).
  virtual bool canSignIn() const = 0;
  // Whether the session outlives this run of Brivo.
  virtual bool keepsSession() const { return true; }
  // True exactly once per run, when the session will not outlive it: the user is told then.
  bool takeNotKeptNotice() {
    if (keepsSession() || notKeptTold_) return false;
    notKeptTold_ = true;
    return true;
  }

 signals:
  // Each distinct session value once, delivered from the event loop after it was published; a
  // listener hears only what is published after it connected.
  void changes(const std::optional<AuthSession>& session);

 private:
  bool notKeptTold_ = false;
};

// Bound at start-up; code that can do without sign-in reads it with tryRead.
extern const Provider<AuthService> authServiceProvider;
