// The desktop recorder for real: a private PulseAudio server whose default input is a sine wave
// at 44.1 kHz stands in for the microphone, a one-second recording is read back from its MPEG-4
// boxes, and the levels and the file's place and mode are checked.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "features/media/data/private_files.h"
#include "media_module/aac_file_encoder.h"
#include "media_module/record_voice_recorder.h"
#include "run_until.h"

namespace {

// What the boxes of an .m4a file say about its one audio track.
struct AudioTrack {
  bool mpeg4 = false;       // an ISO/MP4 file type box first
  int objectType = 0;       // 0x40: MPEG-4 audio
  int audioObjectType = 0;  // 2: AAC LC
  int sampleRate = 0;
  int channels = 0;
};

quint32 be32(const QByteArray& b, qsizetype at) {
  return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
         (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}
quint16 be16(const QByteArray& b, qsizetype at) {
  return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// Skips a descriptor's tag and its variable-length size; the offset of its body.
qsizetype descriptorBody(const QByteArray& b, qsizetype at) {
  ++at;
  for (int i = 0; i < 4 && at < b.size(); ++i)
    if (!(quint8(b[at++]) & 0x80)) break;
  return at;
}

AudioTrack readTrack(const QByteArray& file) {
  AudioTrack track;
  track.mpeg4 = file.size() > 12 && file.mid(4, 4) == "ftyp";
  const qsizetype entry = file.indexOf("mp4a");
  if (entry < 0 || entry + 32 > file.size()) return track;
  track.channels = be16(file, entry + 20);
  track.sampleRate = int(be32(file, entry + 28) >> 16);
  const qsizetype esds = file.indexOf("esds", entry);
  if (esds < 0) return track;
  qsizetype at = esds + 8;  // tag, then version and flags
  if (quint8(file[at]) != 0x03) return track;
  at = descriptorBody(file, at) + 3;  // ES id and flags
  if (quint8(file[at]) != 0x04) return track;
  at = descriptorBody(file, at);
  track.objectType = quint8(file[at]);
  at += 13;
  if (at >= file.size() || quint8(file[at]) != 0x05) return track;
  at = descriptorBody(file, at);
  track.audioObjectType = quint8(file[at]) >> 3;
  return track;
}

// One server for the whole suite: Qt's PulseAudio engine stays connected to the first server it
// met for the rest of the process.
class RealRecorderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulse.isEmpty()) return;
    runtime = new QTemporaryDir;
    const QString socket = runtime->filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), runtime->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime->filePath(QStringLiteral("pulse")));
    server = new QProcess;
    server->setProcessEnvironment(env);
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(pulse, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                          "--log-target=stderr", "--log-level=error", "-L",
                          "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                          "module-sine-source source_name=sine rate=44100 frequency=440", "-L",
                          "module-null-sink sink_name=quiet", "-L", "module-always-sink"});
    // Poll for the socket through the event loop; the server needs a moment to listen.
    if (server->waitForStarted(5000)) runUntil([&] { return QFileInfo::exists(socket); }, 10000);
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  }
  static void TearDownTestSuite() {
    if (server && server->state() != QProcess::NotRunning) {
      server->terminate();
      server->waitForFinished(5000);
    }
    delete server;
    server = nullptr;
    delete runtime;
    runtime = nullptr;
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    ASSERT_TRUE(runtime->isValid());
    ASSERT_EQ(server->state(), QProcess::Running);
    ASSERT_TRUE(QFileInfo::exists(runtime->filePath(QStringLiteral("native"))))
        << "the private PulseAudio server did not start";
    files = std::make_shared<PrivateFiles>(folders.path(), QStringLiteral("u1"));
  }
  void TearDown() override { recorder.reset(); }

  static inline QTemporaryDir* runtime = nullptr;
  static inline QProcess* server = nullptr;
  QTemporaryDir folders;
  std::shared_ptr<PrivateFiles> files;
  std::unique_ptr<RecordVoiceRecorder> recorder;
};

// One second of the test tone, recorded as the dictation records: the clip and its track.
struct Recorded {
  QString path;
  std::shared_ptr<VoiceClip> clip;
  AudioTrack track;
  QList<double> levels;
};

Recorded recordOneSecond(RecordVoiceRecorder& recorder, const PrivateFiles& files) {
  Recorded out;
  QObject::connect(&recorder, &VoiceRecorder::level, [&](double v) { out.levels.append(v); });
  EXPECT_TRUE(await(recorder.start(), {}, 15000)) << "the recorder did not start";
  if (!recorder.path()) return out;
  out.path = *recorder.path();
  EXPECT_TRUE(files.holds(out.path));
  // Real time: the platform records at its own pace.
  runUntil([] { return false; }, 1000);
  out.clip = await(recorder.stop(), {}, 15000);
  if (out.clip) out.track = readTrack(out.clip->bytes());
  return out;
}

TEST_F(RealRecorderTest, RecordsAacInMp4IntoAPrivateFileWithRisingLevels) {
  recorder = std::make_unique<RecordVoiceRecorder>(files, std::make_shared<SystemClock>());
  const Recorded r = recordOneSecond(*recorder, *files);
  ASSERT_TRUE(r.clip) << "nothing was recorded";
  const auto* file = dynamic_cast<FileVoiceClip*>(r.clip.get());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->path(), r.path);
  EXPECT_TRUE(r.path.endsWith(QStringLiteral(".m4a")));
  EXPECT_EQ(QFileInfo(r.path).absolutePath(), files->folder());
  EXPECT_EQ(QFileInfo(r.path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
  EXPECT_TRUE(r.track.mpeg4);
  EXPECT_EQ(r.track.objectType, 0x40);
  EXPECT_EQ(r.track.audioObjectType, 2);
  // About ten readings a second, and the tone lifts them well off the floor.
  EXPECT_GE(r.levels.size(), 5);
  ASSERT_FALSE(r.levels.isEmpty());
  EXPECT_GT(*std::max_element(r.levels.begin(), r.levels.end()), VoiceRecorder::kFloor + 0.3);
  r.clip->remove();
  EXPECT_FALSE(QFile::exists(r.path));
  EXPECT_TRUE(QDir(files->folder()).isEmpty());
}

TEST_F(RealRecorderTest, RecordsSixteenKilohertzMono) {
  recorder = std::make_unique<RecordVoiceRecorder>(files, std::make_shared<SystemClock>());
  const Recorded r = recordOneSecond(*recorder, *files);
  ASSERT_TRUE(r.clip) << "nothing was recorded";
  r.clip->remove();
  // The input runs at 44.1 kHz: the recording is 16 kHz mono all the same.
  EXPECT_EQ(r.track.sampleRate, 16000);
  EXPECT_EQ(r.track.channels, 1);
  EXPECT_EQ(r.track.audioObjectType, 2);
}

TEST_F(RealRecorderTest, CancelDeletesTheRecording) {
  recorder = std::make_unique<RecordVoiceRecorder>(files, std::make_shared<SystemClock>());
  ASSERT_TRUE(await(recorder->start(), {}, 15000));
  const QString path = *recorder->path();
  runUntil([] { return false; }, 300);
  await(recorder->cancel(), {}, 15000);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QDir(files->folder()).isEmpty());
}

// The encoder alone, fed a second of a tone in pieces as a capture would hand it over: no audio
// server needed.
TEST(AacFileEncoder, WritesSixteenKilohertzMonoAacIntoMp4) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("tone.m4a"));
  AacFileEncoder encoder(path, {});
  ASSERT_TRUE(encoder.start()) << encoder.errorString().toStdString();
  constexpr int kRate = 16000;
  for (int piece = 0; piece < 10; ++piece) {
    QByteArray pcm(kRate / 10 * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < kRate / 10; ++i)
      samples[i] = qint16(12000 * std::sin(2 * M_PI * 440 * (piece * kRate / 10 + i) / kRate));
    encoder.push(pcm);
  }
  ASSERT_TRUE(
      await(encoder.finish(std::make_shared<SystemClock>(), std::chrono::seconds(10)), {}, 15000))
      << encoder.errorString().toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const AudioTrack track = readTrack(file.readAll());
  EXPECT_TRUE(track.mpeg4);
  EXPECT_EQ(track.objectType, 0x40);
  EXPECT_EQ(track.audioObjectType, 2);
  EXPECT_EQ(track.sampleRate, 16000);
  EXPECT_EQ(track.channels, 1);
}

TEST(VoiceLevels, DecibelsMapOntoTheMeter) {
  EXPECT_EQ(VoiceRecorder::levelOf(-120), VoiceRecorder::kFloor);
  EXPECT_EQ(VoiceRecorder::levelOf(-60), VoiceRecorder::kFloor);
  EXPECT_DOUBLE_EQ(VoiceRecorder::levelOf(-30), 0.5);
  EXPECT_EQ(VoiceRecorder::levelOf(0), 1.0);
  EXPECT_EQ(VoiceRecorder::levelOf(6), 1.0);
  EXPECT_EQ(VoiceRecorder::levelOf(-std::numeric_limits<double>::infinity()),
            VoiceRecorder::kFloor);
  EXPECT_EQ(VoiceRecorder::levelOf(std::nan("")), VoiceRecorder::kFloor);
}

}  // namespace
