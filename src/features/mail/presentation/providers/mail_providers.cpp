/*
 * Loads opened messages and threads, downloads attachments and hands a finished page to the
 * browser. The two notifiers start their request in the constructor and publish its outcome as
 * their state. An attachment passes through a fixed chain: link, capped download, private file,
 * save dialog. The dialog sits behind a provider of its own, so MailFileOpener knows it only as a
 * function.
 */
#include "features/mail/presentation/providers/mail_providers.h"

#include <qcoro/qcorosignal.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/network/capped_download.h"
#include "core/platform/url_launcher.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/mail/data/mail_api.h"
#include "features/mail/domain/mail_page.h"
#include "features/media/data/private_files.h"
#include "features/settings/presentation/providers/me_provider.h"

// The uid is watched for the dependency alone; its value takes no part in the request. A
// constructor can't co_await, so the load is started here and detached.
MailOpenedNotifier::MailOpenedNotifier(Ref& ref, MailRequest request) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(mailApiProvider);
  // Plain values: GCC takes a captured optional text for one that may be read uninitialised.
  const QString id = request.id;
  const bool images = request.images;
  // A request without a mailbox reaches the service call as an empty text, not as none, because
  // the loader wraps this value in an optional again.
  const QString mailbox = request.mailbox.value_or(QString());
  auto loader = [api, id, images, mailbox]() {
    return api->open(id, images, std::optional<QString>(mailbox));
  };
  detach(load(loader), "open a mail");
}

const NotifierFamily<MailOpenedNotifier, MailRequest> mailOpenedProvider(
    [](Ref& ref, const MailRequest& request) {
      return std::make_shared<MailOpenedNotifier>(ref, request);
    });

MailThreadNotifier::MailThreadNotifier(Ref& ref, MailThreadKey key) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(mailApiProvider);
  // The thread call takes a whole message, so one is filled with just the three fields the key
  // holds; the others keep their defaults.
  MailView mail;
  mail.id = key.id;
  mail.threadId = key.threadId;
  mail.mailbox = key.mailbox;
  auto loader = [api, mail]() { return api->thread(mail); };
  detach(load(loader), "load a mail thread");
}

const NotifierFamily<MailThreadNotifier, MailThreadKey> mailThreadProvider(
    [](Ref& ref, const MailThreadKey& key) {
      return std::make_shared<MailThreadNotifier>(ref, key);
    });

namespace {

QCoro::Task<std::optional<QString>> saveWithDialog(QPointer<QWidget> context, QString path,
                                                   QString name) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The download ran before this point, so the widget may be gone; the dialog then opens without a
  // parent.
  auto* dialog = new QFileDialog(context ? context->window() : nullptr, QStringLiteral("Save as…"),
                                 folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name);
  // Not deleted on close: the answer comes through a queued call tied to the dialog, which a
  // deletion on close would drop, leaving the save waiting for ever.
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->selectFile(name);
  // The parent window may close during the wait and take the dialog with it, so this guard is
  // asked before the dialog is touched again.
  QPointer<QFileDialog> alive(dialog);
  dialog->open();
  const int result = co_await qCoro(dialog, &QFileDialog::finished);
  if (!alive) co_return std::nullopt;
  const QStringList picked = dialog->selectedFiles();
  dialog->deleteLater();
  if (result != QDialog::Accepted || picked.isEmpty()) co_return std::nullopt;
  const QString target = picked.constFirst();
  QFile source(path);
  if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error("the download is gone");
  // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves a
  // file already there as it was.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(source.readAll()) < 0 || !out.commit())
    throw AppException(QStringLiteral("Couldn't save the file there."));
  co_return target;
}

// A name the save dialog can suggest: the sender's name without folders.
QString suggestedName(const QString& name) {
  // fileName() splits at forward slashes, so backslashes are turned first: docs\a.pdf gives a.pdf.
  // A name ending in a slash leaves nothing and falls back to "attachment".
  QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
  base.remove(QChar(0));
  if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
    return QStringLiteral("attachment");
  return base;
}

}  // namespace

const Provider<MailFileSaver> mailFileSaverProvider([](Ref&) {
  return std::make_shared<MailFileSaver>(&saveWithDialog);
});

QCoro::Task<std::optional<QString>> MailFileOpener::open(QPointer<QWidget> context, MailView mail,
                                                         MailFile file) {
  // The test and the insert both run before the first co_await, so a second tap can't slip in
  // between them.
  if (inFlight_.contains(file.id)) co_return std::nullopt;
  inFlight_.insert(file.id);
  // The set lives with the provider, which the container keeps longer than any download.
  struct Leave {
    QSet<QString>& set;
    QString id;
    // Runs on a return and on an exception alike, so a cancelled or failed file can be opened
    // again. The id stays taken while the save dialog is up, too.
    ~Leave() { set.remove(id); }
  } leave{inFlight_, file.id};
  auto api = container_.read(mailApiProvider);
  auto download = container_.read(cappedDownloadProvider);
  auto files = container_.read(privateFilesProvider);
  auto saver = container_.read(mailFileSaverProvider);
  const QString link = co_await api->fileUrl(mail, file);
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative())
    throw DownloadRefused(QString::fromLatin1(kDownloadRefusedText));
  const QByteArray bytes = co_await (*download)(url, kMailFileMaxBytes);
  // The stored name is built from the file id, so two attachments both called scan.pdf stay apart;
  // the dialog gets the readable name instead.
  const QString path = files->write(mailTempName(file.id, file.name), bytes);
  const QString suggested = suggestedName(file.name);
  std::optional<QString> saved = co_await (*saver)(context, path, suggested);
  co_return saved;
}

const Provider<MailFileOpener> mailFileOpenerProvider([](Ref& ref) {
  return std::make_shared<MailFileOpener>(ref.container());
});

QCoro::Task<bool> openMailInBrowser(ProviderContainer& container, QString page) {
  try {
    auto files = container.read(privateFilesProvider);
    auto launcher = container.read(urlLauncherProvider);
    // The name follows from the content: the same page is written under the same name again, and a
    // changed page gets another hash.
    const QString path = files->write(mailPageName(page), page.toUtf8());
    const bool opened = co_await launcher->openFile(path);
    co_return opened;
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[mail] the page did not open: ") + errorText(e));
    co_return false;
  }
}

const Provider<MailInBrowser> mailInBrowserProvider([](Ref& ref) {
  // The returned function is called after this callback has ended, so it holds the container's
  // address and not the ref.
  ProviderContainer* container = &ref.container();
  return std::make_shared<MailInBrowser>(
      [container](QString page) { return openMailInBrowser(*container, std::move(page)); });
});

const Provider<bool> mailViewOnProvider([](Ref& ref) {
  const AsyncValue<AppUser> me = ref.watchState(meProvider);
  const AppUser* user = me.valueOrNull();
  // A user record still held beside an error counts as off.
  return user && !me.hasError() && user->mailView;
});
