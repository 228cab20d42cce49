#pragma once

#include <QNetworkAccessManager>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "features/dictation/domain/transcriber.h"

class AuthTokenProvider;

inline constexpr auto kTranscribeNetworkText =
    "That didn't send. Check your connection and try again.";

// The dictation upload: its own request to the service, with longer deadlines than the shared
// client's, one retry after a token refresh that gave a new token, and its own sentences.
class TranscriptionRemoteDataSource final : public Transcriber {
 public:
  // Speech recognition takes its time: this long to send, and again to read the reply.
  static constexpr std::chrono::seconds kTimeout{60};
  // A transcript is short: a reply past this is not read.
  static constexpr qint64 kMaxReplyBytes = 1024 * 1024;

  TranscriptionRemoteDataSource(QString baseUrl, std::shared_ptr<AuthTokenProvider> tokens,
                                std::shared_ptr<QNetworkAccessManager> http,
                                std::shared_ptr<Clock> clock);

  QCoro::Task<QString> transcribe(QByteArray audio, QString mime) override;

  // The sentence for a refused upload whose body gave none.
  static QString statusSentence(int status);

 private:
  struct Reply {
    int status = 0;
    QByteArray body;
  };
  QCoro::Task<Reply> send(const QByteArray& audio, const QString& mime,
                          const std::optional<QString>& token);

  QString baseUrl_;
  std::shared_ptr<AuthTokenProvider> tokens_;
  std::shared_ptr<QNetworkAccessManager> http_;
  std::shared_ptr<Clock> clock_;
};

// The transcriber dictation uses; tests may bind another.
extern const Provider<Transcriber> transcriberProvider;
