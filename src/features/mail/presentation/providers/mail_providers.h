#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/mail/domain/mail_view.h"

class QWidget;

// What the mail screen asks for: one message, with or without its remote images, from a mailbox.
struct MailRequest {
  QString id;
  bool images = false;
  std::optional<QString> mailbox;

  bool operator==(const MailRequest&) const = default;
  bool operator<(const MailRequest& other) const {
    return std::tie(id, images, mailbox) < std::tie(other.id, other.images, other.mailbox);
  }
};

// One opened message; each request is fetched once while something watches it.
class MailOpenedNotifier final : public AsyncNotifier<MailOpened> {
  Q_OBJECT
 public:
  MailOpenedNotifier(Ref& ref, MailRequest request);
};
extern const NotifierFamily<MailOpenedNotifier, MailRequest> mailOpenedProvider;

// Which thread a message's sheet lists: the message, its thread and its mailbox.
struct MailThreadKey {
  QString id;
  QString threadId;
  QString mailbox;

  static MailThreadKey of(const MailView& mail) { return {mail.id, mail.threadId, mail.mailbox}; }
  bool operator==(const MailThreadKey&) const = default;
  bool operator<(const MailThreadKey& other) const {
    return std::tie(id, threadId, mailbox) < std::tie(other.id, other.threadId, other.mailbox);
  }
};

class MailThreadNotifier final : public AsyncNotifier<QList<MailView>> {
  Q_OBJECT
 public:
  MailThreadNotifier(Ref& ref, MailThreadKey key);
};
extern const NotifierFamily<MailThreadNotifier, MailThreadKey> mailThreadProvider;

// Where a downloaded attachment goes on this desktop: the user picks a place to save a copy of
// the file at `path` (a file of ours), suggested under `name`. Answers where it was saved, or none
// when the user cancelled; fails when it could not be written. Nothing ever launches the file.
using MailFileSaver = std::function<QCoro::Task<std::optional<QString>>(
    QPointer<QWidget> context, QString path, QString name)>;
// "Save as…" in the desktop's file dialog; tests bind their own.
extern const Provider<MailFileSaver> mailFileSaverProvider;

// Downloads attachments, one download per file id at a time; the set lives with the provider.
class MailFileOpener {
 public:
  explicit MailFileOpener(ProviderContainer& container) : container_(container) {}

  // Fetches the link, downloads at most kMailFileMaxBytes, keeps the bytes in the user's private
  // folder and offers to save them. Returns at once for a file already downloading. Answers
  // where the file was saved (none when the user cancelled or it was already downloading);
  // failures reach the caller.
  QCoro::Task<std::optional<QString>> open(QPointer<QWidget> context, MailView mail, MailFile file);
  bool isOpening(const QString& fileId) const { return inFlight_.contains(fileId); }

 private:
  ProviderContainer& container_;
  QSet<QString> inFlight_;
};
extern const Provider<MailFileOpener> mailFileOpenerProvider;

// Writes the page into the user's private folder under its stable name and opens it in the
// browser. Never throws: false when it did not open.
using MailInBrowser = std::function<QCoro::Task<bool>(QString page)>;
extern const Provider<MailInBrowser> mailInBrowserProvider;
QCoro::Task<bool> openMailInBrowser(ProviderContainer& container, QString page);

// The signed-in user's switch for the in-app mail screen; false until the record says otherwise.
extern const Provider<bool> mailViewOnProvider;
