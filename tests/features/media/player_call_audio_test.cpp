// The desktop's player of call recordings over Qt Multimedia: each load writes a new private file.
#include "media_module/player_call_audio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/errors/settle.h"
#include "fake_call_routes.h"
#include "features/media/data/private_files.h"
#include "run_until.h"

namespace {

TEST(PlayerCallAudio, TwoPlayersOfOneCallHaveTwoPrivateFilesAndEachDeletesOnlyItsOwn) {
  QTemporaryDir root;
  auto files = std::make_shared<PrivateFiles>(root.path(), QString("u1"));
  const QByteArray bytes = FakeCalls::recordingBytes();
  ASSERT_FALSE(bytes.isEmpty());
  PlayerCallAudio first(files);
  PlayerCallAudio second(files);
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

}  // namespace
