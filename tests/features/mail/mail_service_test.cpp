// The mail calls over the fake service, the attachment opener and the body page on disk.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include "core/errors/app_exception.h"
#include "core/errors/settle.h"
#include "features/mail/data/mail_api.h"
#include "features/mail/domain/mail_page.h"
#include "mail_fixture.h"
#include "run_until.h"

namespace {

using Json = nlohmann::ordered_json;

// Checks the mail feature below the screen: the requests that MailApi sends, the opener that
// downloads an attachment and offers it for saving, the page written for the browser, and the
// switch that turns mail on. Most tests run against the fake service and then read its request
// log, the recording saver or launcher, and the files left on disk. The log grows with each call,
// and the helpers that fetch a mail add to it as well, so counts must allow for them. The final
// test uses the real save dialog instead of the recorder.
constexpr qint64 kCap = 20 * 1024 * 1024;
// Qt reports owner and user bits separately, and a file owned by the current user has both. The
// permissions are compared for equality, so a bit for the group or for others would fail the test.
constexpr auto kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadUser | QFileDevice::WriteUser;

class MailServiceTest : public MailFixture {
 protected:
  void SetUp() override { mail.seedForLocalRuns(); }
  std::shared_ptr<MailApi> api() { return c().read(mailApiProvider); }
  // Fetches the mail again on each call, which adds a request to the log.
  MailView priya() { return await(api()->open(QStringLiteral("mail-priya"), false, {})).mail; }
};

TEST_F(MailServiceTest, OpenSendsTheMailboxOnlyWhenGivenAndImagesOnlyWhenAsked) {
  const MailOpened opened =
      await(api()->open(QStringLiteral("mail-priya"), true, QStringLiteral("me@example.com")));
  EXPECT_EQ(opened.mail.subject, "Re: Friday");
  EXPECT_EQ(opened.mail.files.size(), 3);
  // An empty mailbox is treated like a missing one: the parameter is left out, not sent blank.
  await(api()->open(QStringLiteral("mail-priya"), false, QString()));
  const auto requests = service.requestsTo("GET", "/v1/mail/mail-priya");
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].queryValue("mailbox"), "me@example.com");
  EXPECT_EQ(requests[0].queryValue("images"), "1");
  EXPECT_EQ(requests[1].query.count("mailbox"), 0);
  EXPECT_EQ(requests[1].query.count("images"), 0);
}

// Unencoded, the slash would split the id into two segments and the question mark would start a
// query, so they become "%2F" and "%3F".
TEST_F(MailServiceTest, AnIdIsOnePathSegment) {
  mail.setMail(Json{{"id", "a/b?c"}, {"subject", "odd"}});
  EXPECT_EQ(await(api()->open(QStringLiteral("a/b?c"), false, {})).mail.subject, "odd");
  EXPECT_EQ(MailApi::pathOf(QStringLiteral("a/b?c")), "/v1/mail/a%2Fb%3Fc");
}

// This mail has neither a thread id nor a mailbox. Both parameters must be sent all the same,
// which the counts show even where the value is empty.
TEST_F(MailServiceTest, TheThreadAlwaysSendsItsThreadAndMailboxAndKeepsTheServiceOrder) {
  MailView lone;
  lone.id = QStringLiteral("mail-landlord");
  await(api()->thread(lone));
  const auto asked = service.requestsTo("GET", "/v1/mail/mail-landlord/thread");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].query.count("threadId"), 1);
  EXPECT_EQ(asked[0].query.count("mailbox"), 1);
  EXPECT_EQ(asked[0].queryValue("mailbox"), "");
  const QList<MailView> thread = await(api()->thread(priya()));
  ASSERT_EQ(thread.size(), 2);
  EXPECT_EQ(thread[0].id, "mail-friday-first");
}

// The service's refusals reach the caller with their codes.
TEST_F(MailServiceTest, ARefusalCarriesItsCode) {
  const auto open = [this] { return api()->open(QStringLiteral("mail-unlinked"), false, {}); };
  // settle() hands back the result and the exception side by side, so the test can look at a
  // failure instead of being ended by it.
  const auto [opened, failure] = await(::settle(open));
  ASSERT_TRUE(failure);
  try {
    // Rethrowing is the way to get the type back from the stored exception. Another type would
    // pass the catch below and fail the test.
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "mail_not_linked");
  }
}

class MailFileOpenerTest : public MailServiceTest {
 protected:
  // Gives back an empty MailFile when no attachment has the id, so a mistyped id shows up as wrong
  // values later on.
  MailFile file(const char* id) {
    for (const MailFile& f : priya().files)
      if (f.id == QLatin1String(id)) return f;
    return {};
  }
  QCoro::Task<std::optional<QString>> open(const MailView& view, const MailFile& f) {
    return c().read(mailFileOpenerProvider)->open(nullptr, view, f);
  }
};

TEST_F(MailFileOpenerTest, ADownloadAtTheCapIsKeptPrivatelyAndOfferedForSavingNeverLaunched) {
  const MailView view = priya();
  const MailFile cap = file("f-cap");
  // Confirms that the sample really sits on the limit, 20 x 1024 x 1024 = 20971520 bytes;
  // otherwise the test would say nothing about the boundary.
  ASSERT_EQ(cap.size, kCap);
  EXPECT_EQ(await(open(view, cap)), "/saved/here");
  ASSERT_EQ(saver.paths.size(), 1);
  EXPECT_EQ(saver.names, QStringList{"statement.pdf"});
  const QFileInfo kept(saver.paths[0]);
  // Two names are in play: the private copy is named from the id and the file name together, while
  // the dialog is offered the plain "statement.pdf".
  EXPECT_EQ(kept.fileName(),
            mailTempName(QStringLiteral("f-cap"), QStringLiteral("statement.pdf")));
  EXPECT_TRUE(c().read(privateFilesProvider)->holds(kept.absoluteFilePath()));
  EXPECT_EQ(kept.size(), kCap);
  EXPECT_EQ(kept.permissions(), kPrivateFile);
  EXPECT_TRUE(launcher->opened.isEmpty());
  const auto asked = service.requestsTo("GET", "/v1/mail/mail-priya/files/f-cap");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].queryValue("name"), "statement.pdf");
  EXPECT_EQ(asked[0].queryValue("mailbox"), "me@example.com");
}

// Calls the opener directly, so the limit is shown to hold there too and not just in the chip that
// ignores presses.
TEST_F(MailFileOpenerTest, OneByteOverTheCapFailsAndNothingIsOffered) {
  const auto run = [&] { return open(priya(), file("f-over")); };
  const auto [saved, failure] = await(::settle(run));
  EXPECT_TRUE(failure);
  EXPECT_TRUE(saver.paths.isEmpty());
  EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(MailFileOpenerTest, TwoPressesWhileItDownloadsDownloadOnce) {
  const MailView view = priya();
  const MailFile small = file("f-small");
  auto opener = c().read(mailFileOpenerProvider);
  // The task starts running when it is called, not when it is awaited, so the first download is
  // already under way when the second call comes.
  auto first = opener->open(nullptr, view, small);
  auto second = opener->open(nullptr, view, small);
  // The second call ends with no value, the same answer as a cancelled dialog, and starts no
  // download of its own.
  EXPECT_EQ(await(std::move(second)), std::nullopt);
  EXPECT_EQ(await(std::move(first)), "/saved/here");
  EXPECT_EQ(service.count("GET", "/v1/mail/mail-priya/files/f-small"), 1);
  EXPECT_EQ(service.count("GET", "/_fake/mail-file/f-small"), 1);
  // The mark for a running download must be cleared at the end, or the file could not be fetched
  // again.
  EXPECT_FALSE(opener->isOpening(QStringLiteral("f-small")));
  // Once done, the file may be downloaded again.
  await(opener->open(nullptr, view, small));
  EXPECT_EQ(service.count("GET", "/_fake/mail-file/f-small"), 2);
}

TEST_F(MailServiceTest, ThePageLiesPrivatelyUnderTheSameNameOnEveryRun) {
  const QString page = mailDocument(priya().html, false, QStringLiteral("#ffffff"));
  auto open = c().read(mailInBrowserProvider);
  EXPECT_TRUE(await((*open)(page)));
  ASSERT_EQ(launcher->opened.size(), 1);
  const QFileInfo written(launcher->opened[0]);
  // The name is worked out from the page itself, so the same page leads to the same file and
  // opening it again adds no second copy.
  EXPECT_EQ(written.fileName(), mailPageName(page));
  EXPECT_TRUE(c().read(privateFilesProvider)->holds(written.absoluteFilePath()));
  EXPECT_EQ(written.permissions(), kPrivateFile);
  QFile file(written.absoluteFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString onDisk = QString::fromUtf8(file.readAll());
  EXPECT_EQ(onDisk, page);
  for (const char* gone : {"<script", "<form", "<meta http-equiv=\"refresh", "<base", "onerror",
                           "javascript:", "images.example", "@import", ":url("})
    EXPECT_FALSE(onDisk.contains(QString::fromUtf8(gone), Qt::CaseInsensitive)) << gone;
  // A second opening (another run) names the same file.
  EXPECT_TRUE(await((*open)(page)));
  EXPECT_EQ(launcher->opened[1], launcher->opened[0]);
  launcher->answer = false;
  // The result is the launcher's own answer, passed on to the caller.
  EXPECT_FALSE(await((*open)(page)));
}

TEST_F(MailServiceTest, TheMailSwitchIsOffUntilTheRecordTurnsItOn) {
  // The answer is held back so that the state before it arrives can be observed; sent at once, the
  // first read might already see the switch on.
  FakeService::Response held =
      FakeService::Response::json(200, R"({"id":"u1","ui":{"mailView":true}})");
  held.hold = true;
  service.enqueue("GET", "/v1/me", held);
  // Kept in a variable until the test ends, so the provider has a listener from before the request
  // until the change.
  Subscription kept = c().listen(mailViewOnProvider, [](const std::shared_ptr<bool>&) {});
  EXPECT_FALSE(*c().read(mailViewOnProvider));
  // The request must have arrived before anything is released, since otherwise no answer would be
  // waiting.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == 1; }));
  service.releaseHeld();
  EXPECT_TRUE(runUntil([&] { return *c().read(mailViewOnProvider); }));
}

}  // namespace

namespace {

// Hidden dialogs are passed over, so one that has closed but not yet been deleted is not mistaken
// for the next one.
QFileDialog* openSaveDialog() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

}  // namespace

// The save dialog the desktop offers for an attachment: the file is copied where the user picks,
// and nothing is written when they cancel.
TEST(MailFileSaver, CopiesTheDownloadWhereTheUserPicksAndNothingOnCancel) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("downloaded"));
  QFile written(source);
  ASSERT_TRUE(written.open(QIODevice::WriteOnly));
  written.write("the receipt");
  written.close();
  // No bindings are given, so this container yields the real saver and not the recording one.
  ProviderContainer container;
  auto save = container.read(mailFileSaverProvider);

  // The task stays suspended while the dialog is open. The test then plays the user, and awaits
  // the task after the dialog has been answered.
  auto picked = (*save)(nullptr, source, QStringLiteral("notes.txt"));
  ASSERT_TRUE(runUntil([] { return openSaveDialog() != nullptr; }));
  QFileDialog* dialog = openSaveDialog();
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  const QString target = dir.filePath(QStringLiteral("picked.txt"));
  dialog->selectFile(target);
  static_cast<QDialog*>(dialog)
      ->accept();  // the file dialog's own accept, reached through its base
  EXPECT_EQ(await(std::move(picked)), target);
  QFile copy(target);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "the receipt");

  auto cancelled = (*save)(nullptr, source, QStringLiteral("again.txt"));
  ASSERT_TRUE(runUntil([] { return openSaveDialog() != nullptr; }));
  // Cancelling must give no value and leave no file under the suggested name.
  openSaveDialog()->reject();
  EXPECT_EQ(await(std::move(cancelled)), std::nullopt);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("again.txt"))));
}
