// Opening a stored document: its private copy, named by us and kept inside the user's folder,
// handed to the desktop only for the kinds we accept; the folder emptied when the user leaves.
#include "features/media/presentation/providers/file_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/auth/account_cleanup.h"
#include "features/media/data/picked_file.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/widgets/attach_source_sheet.h"
#include "media_fixture.h"

namespace {

// Opens stored documents through the container's file opener and checks the three places the
// effects show: the paths the launcher received, the files in the private folder and the requests
// the fake service counted. A test first puts a file into the fake media records, then awaits an
// open that downloads it, names it, writes it and launches it. The folder is also used directly,
// to pin its naming, its refusals and how it is emptied. The last tests leave the fixture aside
// and run readPickedFile on files written to a temporary directory, checking what is refused and
// with which text.
constexpr auto kPrivateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                             QFileDevice::WriteUser | QFileDevice::ExeUser;
// Qt reports the owner's bits and the current user's bits separately, so an exact comparison has
// to name both sets. Since no group or other bits are listed, a file that anybody else could read
// fails the test too.
constexpr auto kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadUser | QFileDevice::WriteUser;

// Width and height stay 0, as a document has no picture size.
MediaRef refOf(const std::string& id, const QString& name, const QString& mime, qint64 bytes) {
  return MediaRef{QString::fromStdString(id), name, mime, 0, 0, bytes};
}

class FileOpenerTest : public MediaFixture {
 protected:
  std::shared_ptr<FileOpener> opener() { return c().read(fileOpenerProvider); }
  std::shared_ptr<PrivateFiles> files() { return c().read(privateFilesProvider); }
};

TEST_F(FileOpenerTest, WritesAPrivateCopyAndHandsItToTheDesktop) {
  const std::string pdf = "%PDF-1.7 report";
  media.put("m1", "report:final.pdf", "application/pdf", pdf);
  // The size given here is the real length of the content: eight characters of header, a space and
  // "report" make 15.
  await(opener()->open(refOf("m1", "report:final.pdf", "application/pdf", 15)));
  ASSERT_EQ(launcher->opened.size(), 1);
  const QFileInfo copy(launcher->opened[0]);
  // The id leads the name and the colon becomes an underscore, so "report:final.pdf" of m1 is
  // stored as "m1-report_final.pdf".
  EXPECT_EQ(copy.fileName(), "m1-report_final.pdf");
  EXPECT_EQ(copy.absolutePath(), QFileInfo(files()->folder()).absoluteFilePath());
  EXPECT_TRUE(copy.absoluteFilePath().startsWith(root.path() + "/private/"));
  EXPECT_EQ(copy.permissions(), kPrivateFile);
  EXPECT_EQ(QFileInfo(copy.absolutePath()).permissions(), kPrivateDir);
  QFile written(copy.absoluteFilePath());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), pdf);
}

// Service ids and names that look like paths stay one plain name inside the folder.
TEST_F(FileOpenerTest, NamesFromTheServiceStayInsideTheFolder) {
  struct Case {
    QString id, name, mime, expected;
  };
  // In the first row the slashes of "../../x" become underscores, giving ".._.._x", and the
  // leading dots go, leaving "_.._x". An empty name becomes "file". The ending follows the stored
  // type: "x.pdf" stored as plain text gets ".txt" added, while "deck.PPTX" already matches its
  // type and only changes to small letters.
  const Case cases[] = {
      {"../../x", "notes.txt", "text/plain", "_.._x-notes.txt"},
      {"a/b:c", "", "application/pdf", "a_b_c-file.pdf"},
      {"m1", "..", "image/png", "m1-...png"},
      {"..", ".bashrc", "text/plain", "-.bashrc.txt"},
      {"m2", "deck.PPTX", kPowerPointMime, "m2-deck.pptx"},
      {"m3", "x.pdf", "text/plain", "m3-x.pdf.txt"},
  };
  for (const Case& c : cases) {
    const QString name = PrivateFiles::nameFor(c.id, c.name, c.mime);
    EXPECT_EQ(name, c.expected) << c.id.toStdString();
    // Each name is really written as well, so a name that nameFor produces but write refuses would
    // fail here.
    const QString path = files()->write(name, "x");
    EXPECT_TRUE(files()->holds(path)) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), files()->folder());
  }
  const QString longName =
      PrivateFiles::nameFor("m4", QString(500, 'a') + ".pdf", "application/pdf");
  // Only the stem is cut; the 4 is the length of ".pdf", which has to survive the cut.
  EXPECT_EQ(longName.size(), PrivateFiles::kMaxStem + 4);
  // The folder checks names itself and does not rely on nameFor having made them: a path and a
  // leading dot both throw.
  EXPECT_THROW(files()->write("../escape", "x"), std::runtime_error);
  EXPECT_THROW(files()->write(".hidden", "x"), std::runtime_error);
}

TEST_F(FileOpenerTest, TwoQuickTapsDownloadAndOpenOnce) {
  media.put("m1", "a.pdf", "application/pdf", "%PDF-1.7");
  // Both calls are made before either is awaited, so the second arrives while the first is still
  // under way and has to join it.
  auto first = opener()->open(refOf("m1", "a.pdf", "application/pdf", 8));
  auto second = opener()->open(refOf("m1", "a.pdf", "application/pdf", 8));
  // The second is awaited first, which shows that it completes without the caller having awaited
  // the first.
  await(std::move(second));
  await(std::move(first));
  EXPECT_EQ(service.count("GET", "/v1/media/m1"), 1);
  EXPECT_EQ(launcher->opened.size(), 1);
  // Once done, the same file opens again.
  await(opener()->open(refOf("m1", "a.pdf", "application/pdf", 8)));
  EXPECT_EQ(launcher->opened.size(), 2);
}

TEST_F(FileOpenerTest, KindsWeDoNotKnowAreNeverWrittenOrOpened) {
  // The stored type and the name both say PDF, but the bytes are a shell script, so the declared
  // type alone must not open a file.
  media.put("z", "tool.pdf", "application/pdf", "#!/bin/sh\nrm -rf ~\n");
  media.put("zip", "a.zip", "application/zip", std::string("PK\x03\x04", 4));
  EXPECT_THROW(await(opener()->open(refOf("z", "tool.pdf", "application/pdf", 0))), FileNotOpened);
  EXPECT_THROW(await(opener()->open(refOf("zip", "a.zip", "application/zip", 0))), FileNotOpened);
  EXPECT_TRUE(launcher->opened.isEmpty());
  // A refused file must leave nothing behind in the folder, not merely stay unlaunched.
  EXPECT_TRUE(QDir(files()->folder()).isEmpty());
  // A text file whose name has no extension opens by its stored type.
  media.put("t", "README", "text/plain", "hello");
  await(opener()->open(refOf("t", "README", "text/plain", 5)));
  EXPECT_EQ(QFileInfo(launcher->opened.value(0)).fileName(), "t-README.txt");
}

TEST_F(FileOpenerTest, ALaunchNobodyTookIsAFailure) {
  // The download and the kind are both fine here; the launcher's false answer alone has to turn
  // the open into FileNotOpened.
  launcher->answer = false;
  media.put("m1", "a.pdf", "application/pdf", "%PDF-1.7");
  EXPECT_THROW(await(opener()->open(refOf("m1", "a.pdf", "application/pdf", 8))), FileNotOpened);
}

TEST_F(FileOpenerTest, TheFolderIsEmptiedWhenTheUserLeavesAndAtStart) {
  const QString own = files()->write("a.txt", "x");
  const QString recording = files()->newRecordingPath();
  // The path comes back with its file already created, so the private permissions hold before any
  // recording is written to it.
  EXPECT_EQ(QFileInfo(recording).permissions(), kPrivateFile);
  EXPECT_TRUE(files()->holds(recording));
  AccountCleanup cleanup;
  registerPrivateFilesCleanup(cleanup, c());
  // A fresh AccountCleanup holds nothing else, so the single step must be the one just registered
  // and index 0 below is that step.
  ASSERT_EQ(cleanup.filesSteps().size(), 1u);
  await(cleanup.filesSteps()[0](QStringLiteral("u1")));
  EXPECT_FALSE(QFile::exists(own));
  EXPECT_FALSE(QFile::exists(recording));

  const QString other =
      PrivateFiles(root.path() + "/private", QStringLiteral("u2")).write("b", "x");
  // Only the root is passed, with no user, so the folder of u2 has to be emptied without anyone
  // being signed in as u2.
  PrivateFiles::emptyAll(root.path() + "/private");
  EXPECT_FALSE(QFile::exists(other));
}

// A file of the given first bytes, made `size` long without using the disk (a sparse file).
QString pickedFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& head,
                      qint64 size = 0) {
  QFile f(dir.filePath(name));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(head);
  // The default size of 0 leaves the file at exactly the given head; a larger size extends it
  // after the head has been written.
  if (size > head.size()) {
    EXPECT_TRUE(f.resize(size));
  }
  // The file is closed as f goes out of scope, so its bytes are flushed before the caller opens
  // the path.
  return f.fileName();
}

TEST(PickedFile, TheKindIsJudgedFirstThenTheSizeBeforeTheRestIsRead) {
  QTemporaryDir dir;
  // An accepted file has no refusal and comes out as an empty string, which is what the limit case
  // below compares with.
  const auto refusal = [&](const QString& name, const QByteArray& head, qint64 size = 0) {
    return readPickedFile(pickedFixture(dir, name, head, size)).refusal.value_or(QString());
  };
  const QString tooLarge = QString::fromUtf8(MediaRules::kTooLargeText);
  const QString wrongKind = QString::fromUtf8(MediaRules::kWrongKindText);
  // The LL suffix keeps the product in 64 bits; 3 GiB is 3221225472, more than a 32-bit int can
  // hold.
  constexpr qint64 kHuge = 3LL * 1024 * 1024 * 1024;
  EXPECT_EQ(refusal("huge.pdf", "%PDF-1.7 x", kHuge), tooLarge);
  // One byte over the limit and of a wrong kind: the kind has to win. The old Office file below
  // likewise gets its own text although it is far too large, while a PDF of exactly kMaxBytes is
  // accepted.
  EXPECT_EQ(refusal("big.gif", "GIF89a", MediaRules::kMaxBytes + 1), wrongKind);
  EXPECT_EQ(refusal("huge.doc", QByteArray::fromHex("D0CF11E0A1B11AE100"), kHuge),
            QString::fromUtf8(MediaRules::kOldOfficeText));
  EXPECT_EQ(refusal("edge.pdf", "%PDF-1.7 x", MediaRules::kMaxBytes), QString());
  EXPECT_EQ(refusal("a.gif", "GIF89a"), wrongKind);

  const PickedFile pdf = readPickedFile(pickedFixture(dir, "r.pdf", "%PDF-1.7 x"));
  EXPECT_FALSE(pdf.refusal);
  EXPECT_EQ(pdf.mime, "application/pdf");
  EXPECT_EQ(pdf.name, "r.pdf");
  EXPECT_EQ(pdf.content, QByteArray("%PDF-1.7 x"));
}

// Everything the choosers offer is of a kind the rules take: nothing offered is then refused.
TEST(PickedFile, TheChoosersOfferOnlyAcceptedKinds) {
  // The same bytes serve all three Office kinds, which only the extension tells apart.
  const QByteArray zip("PK\x03\x04rest", 8);
  // Samples containing zero bytes give their length, or they would end at the first zero. The heic
  // literal is split because the "f" after \x18 would otherwise be read as another hex digit. The
  // gif entry is there although GIF is refused: a filter that offered it would reach the refusal
  // check and fail.
  const QHash<QString, QByteArray> samples{
      {"jpg", QByteArray::fromHex("FFD8FFE000")},
      {"jpeg", QByteArray::fromHex("FFD8FFE000")},
      {"png", QByteArray::fromHex("89504E470D0A1A0A00")},
      {"webp", QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16)},
      {"gif", "GIF89a"},
      {"heic", QByteArray("\0\0\0\x18"
                          "ftypheic",
                          12)},
      {"pdf", "%PDF-1.7"},
      {"docx", zip},
      {"pptx", zip},
      {"xlsx", zip},
      {"csv", "a,b\n1,2\n"},
      {"txt", "notes"},
      {"text", "notes"},
      {"md", "# notes"},
      {"log", "started"},
  };
  QTemporaryDir dir;
  // Takes the bare extension out of each pattern, so "*.pdf" gives "pdf".
  static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
  for (const char* filter : {kPictureFilter, kDocumentFilter}) {
    int offered = 0;
    for (auto it = pattern.globalMatch(QString::fromLatin1(filter)); it.hasNext(); ++offered) {
      const QString extension = it.next().captured(1);
      // An extension newly added to a filter needs a sample above, or the test stops here.
      ASSERT_TRUE(samples.contains(extension)) << extension.toStdString();
      const PickedFile picked =
          readPickedFile(pickedFixture(dir, "sample." + extension, samples[extension]));
      EXPECT_FALSE(picked.refusal) << extension.toStdString() << " is offered but refused";
    }
    // Without this, a filter in which the pattern finds nothing would pass with no file tried.
    EXPECT_GT(offered, 0) << filter;
  }
}

}  // namespace
