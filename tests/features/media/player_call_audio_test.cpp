// The desktop's player of call recordings over Qt Multimedia: each load writes a new private file.
#include "media_module/player_call_audio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/errors/settle.h"
#include "fake_call_routes.h"
#include "features/media/data/private_files.h"
#include "held_pool.h"
#include "run_until.h"

namespace {

TEST(PlayerCallAudio, TwoPlayersOfOneCallHaveTwoPrivateFilesAndEachDeletesOnlyItsOwn) {
  QTemporaryDir root;
  auto files = std::make_shared<PrivateFiles>(root.path(), QString("u1"));
  const QByteArray bytes = FakeCalls::recordingBytes();
  ASSERT_FALSE(bytes.isEmpty());
  HeldPool pool;
  PlayerCallAudio first(files, pool.pool);
  PlayerCallAudio second(files, pool.pool);
  // Whether the player then reads the file depends on the system's decoders: the files are ours
  // either way.
  (void)await(settle(first.load(QStringLiteral("../c1"), bytes)));
  (void)await(settle(second.load(QStringLiteral("../c1"), bytes)));
  ASSERT_TRUE(first.file() && second.file());
  EXPECT_NE(*first.file(), *second.file());
  for (const QString& path : {*first.file(), *second.file()}) {
    EXPECT_TRUE(files->holds(path)) << path.toStdString();
    // 0600: the owner reads and writes, nobody else anything.
    const QFileDevice::Permissions mode = QFileInfo(path).permissions();
    EXPECT_EQ(mode & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
  }
  const QString kept = *second.file();
  const QString gone = *first.file();
  first.dispose();
  EXPECT_FALSE(QFileInfo::exists(gone));
  EXPECT_TRUE(QFileInfo::exists(kept));
  second.dispose();
  EXPECT_FALSE(QFileInfo::exists(kept));
}

// A recording may be tens of megabytes: the UI thread never writes it, and a player disposed
// before the file is written leaves no file behind.
TEST(PlayerCallAudio, WritesTheRecordingOnTheWorkPool) {
  QTemporaryDir root;
  auto files = std::make_shared<PrivateFiles>(root.path(), QString("u1"));
  const QByteArray bytes = FakeCalls::recordingBytes();
  HeldPool pool;
  pool.hold();
  PlayerCallAudio player(files, pool.pool);
  QCoro::Task<std::optional<qint64>> loading = player.load(QStringLiteral("c1"), bytes);
  QCoreApplication::processEvents();
  EXPECT_FALSE(player.file());
  const auto written = [&] {
    int found = 0;
    for (QDirIterator it(root.path(), {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
      ++found;
    return found;
  };
  EXPECT_EQ(written(), 0);
  pool.letGo();
  (void)await(settle(std::move(loading)));
  ASSERT_TRUE(player.file());
  EXPECT_TRUE(QFileInfo::exists(*player.file()));

  auto gone = std::make_unique<PlayerCallAudio>(files, pool.pool);
  pool.hold();
  QCoro::Task<std::optional<qint64>> dropped = gone->load(QStringLiteral("c2"), bytes);
  gone.reset();
  pool.letGo();
  const Settled<std::optional<qint64>> ended = await(settle(std::move(dropped)));
  EXPECT_FALSE(ended.error);
  ASSERT_TRUE(ended.value);
  EXPECT_FALSE(*ended.value);
  finishPoolWork(pool.pool.get());
  player.dispose();
  EXPECT_EQ(written(), 0);
}

}  // namespace
