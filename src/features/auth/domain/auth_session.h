#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The signed-in identity as the application sees it. Every per-user key and cache is keyed by
// its user id.
struct AuthSession {
  QString userId;
  std::optional<QString> email;
  std::optional<QString> name;
  std::optional<QString> photo;

  bool operator==(const AuthSession&) const = default;
};

inline size_t qHash(const AuthSession& session, size_t seed = 0) {
  return qHashMulti(seed, session.userId, session.email.value_or(QString()),
                    session.email.has_value(), session.name.value_or(QString()),
                    session.name.has_value(), session.photo.value_or(QString()),
                    session.photo.has_value());
}
