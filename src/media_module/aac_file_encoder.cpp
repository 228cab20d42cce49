/*
 * Turns pushed PCM into an AAC track by way of a GStreamer pipeline described as text. start
 * builds the pipeline and must succeed before push or finish has any effect; push stamps and feeds
 * buffers; finish sends end-of-stream and suspends until the bus reports an outcome or the limit
 * passes. The bus handler runs on pipeline threads and posts to ended, which records the outcome
 * in ended_ and error_ and completes the shared OneShot that finish awaits. Failure paths, finish,
 * abort and the destructor all release the pipeline through teardown.
 */
#include "media_module/aac_file_encoder.h"

#include <gst/gst.h>

#include <QMetaObject>
#include <QSysInfo>

#include "core/utils/one_shot.h"

namespace {

// The encoders that write AAC-LC, in the order they are preferred.
constexpr const char* kEncoders[] = {"fdkaacenc", "voaacenc", "avenc_aac"};

bool gstreamerReady(QString* error) {
  // The static initialiser runs once, even with concurrent callers, so a failed start of GStreamer
  // is remembered and every later call reports the same text.
  static const QString failure = [] {
    GError* err = nullptr;
    if (gst_init_check(nullptr, nullptr, &err)) return QString();
    const QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("unknown");
    if (err) g_error_free(err);
    return QStringLiteral("GStreamer did not start: ") + text;
  }();
  if (!failure.isEmpty() && error) *error = failure;
  return failure.isEmpty();
}

}  // namespace

AacFileEncoder::AacFileEncoder(QString path, Format format)
    : path_(std::move(path)), format_(format), end_(std::make_shared<OneShot>()) {}

AacFileEncoder::~AacFileEncoder() { teardown(); }

QString AacFileEncoder::encoderName() {
  if (!gstreamerReady(nullptr)) return QString();
  for (const char* name : kEncoders) {
    // A found factory comes with a reference of its own, which is dropped at once because only the
    // name is wanted.
    if (GstElementFactory* factory = gst_element_factory_find(name)) {
      gst_object_unref(factory);
      return QString::fromLatin1(name);
    }
  }
  return QString();
}

bool AacFileEncoder::start() {
  if (!gstreamerReady(&error_)) return false;
  const QString encoder = encoderName();
  if (encoder.isEmpty()) {
    error_ = QStringLiteral("no AAC encoder is installed");
    return false;
  }
  // push copies the samples in the machine's byte order, so the caps must name that order or the
  // audio would decode as noise.
  const QString sampleFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                   ? QStringLiteral("S16LE")
                                   : QStringLiteral("S16BE");
  const QString raw = QStringLiteral("audio/x-raw,format=%1,layout=interleaved,rate=%2,channels=%3")
                          .arg(sampleFormat)
                          .arg(format_.sampleRate)
                          .arg(format_.channels);
  // Fixes rate and channels but leaves the sample format open, so that audioconvert can supply
  // whichever format the chosen encoder accepts.
  const QString wanted = QStringLiteral("audio/x-raw,rate=%1,channels=%2")
                             .arg(format_.sampleRate)
                             .arg(format_.channels);
  // The file's path is set on the sink as a property, never spelled into the description.
  const QString description =
      QStringLiteral(
          "appsrc name=pcm format=time is-live=false caps=\"%1\" ! audioconvert ! audioresample ! "
          "%2 ! %3 name=encoder bitrate=%4 ! mp4mux ! filesink name=file")
          .arg(raw, wanted, encoder)
          .arg(format_.bitRate);
  GError* err = nullptr;
  pipeline_ = gst_parse_launch(description.toUtf8().constData(), &err);
  // The parser can return an error together with a partly built pipeline, so any error counts as
  // failure; teardown copes with either a pipeline or null.
  if (err) {
    error_ = QString::fromUtf8(err->message);
    g_error_free(err);
    teardown();
    return false;
  }
  source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "pcm");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "file");
  // The location has to be set before the state change below, during which filesink opens its
  // file.
  g_object_set(sink, "location", path_.toLocal8Bit().constData(), nullptr);
  gst_object_unref(sink);

  GstBus* bus = gst_element_get_bus(pipeline_);
  // Runs on GStreamer's threads: only hands the news to this object's thread. The handler is
  // removed before the object goes, once the pipeline's threads have stopped.
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
        auto* self = static_cast<AacFileEncoder*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
          // Queued, so ended runs on this object's thread and its fields need no lock. Qt discards
          // the call if the object is destroyed before it is delivered.
          QMetaObject::invokeMethod(
              self, [self] { self->ended(QString()); }, Qt::QueuedConnection);
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
          GError* error = nullptr;
          gst_message_parse_error(message, &error, nullptr);
          const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
          if (error) g_error_free(error);
          QMetaObject::invokeMethod(
              self, [self, text] { self->ended(text); }, Qt::QueuedConnection);
        }
        return GST_BUS_DROP;
      },
      this, nullptr);
  gst_object_unref(bus);

  // Only an outright failure is caught here. The change normally completes later, once data
  // reaches the sink, and later errors arrive through the bus.
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    error_ = QStringLiteral("the encoder did not start");
    teardown();
    return false;
  }
  return true;
}

void AacFileEncoder::push(const QByteArray& pcm) {
  const qsizetype frameBytes = qsizetype(sizeof(qint16)) * format_.channels;
  // Rounds down to whole frames and drops a partial one: 1001 bytes of mono give 500 frames, so
  // 1000 bytes are sent.
  const qsizetype frames = pcm.size() / frameBytes;
  if (!source_ || ended_ || frames == 0) return;
  const gsize bytes = gsize(frames * frameBytes);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  gst_buffer_fill(buffer, 0, pcm.constData(), bytes);
  // Times from the count of samples: the track has no gaps or jitter of the capture.
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(samples_, GST_SECOND, guint64(format_.sampleRate));
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale(guint64(frames), GST_SECOND, guint64(format_.sampleRate));
  samples_ += quint64(frames);
  GstFlowReturn flow = GST_FLOW_OK;
  g_signal_emit_by_name(source_, "push-buffer", buffer, &flow);
  // The push-buffer signal takes its own reference, unlike the C function of that name, so ours
  // must be released here.
  gst_buffer_unref(buffer);
}

QCoro::Task<bool> AacFileEncoder::finish(std::shared_ptr<Clock> clock, Clock::Duration limit) {
  if (!source_) co_return false;
  // The object may be destroyed while this coroutine is suspended. The token tells whether members
  // may still be touched, and the local copy of end_ keeps the awaited object valid.
  const auto alive = lifetime_.token();
  const auto end = end_;
  if (!ended_) {
    GstFlowReturn flow = GST_FLOW_OK;
    // The file is playable only after mp4mux has written its index, which it does on
    // end-of-stream; hence the wait for the bus message.
    g_signal_emit_by_name(source_, "end-of-stream", &flow);
    TimerHandle timer = clock->singleShot(limit, [end] {
      // The bus may have completed it first, so both sides check before completing.
      if (!end->isComplete()) end->complete();
    });
    co_await end->wait();
    if (!alive) co_return false;
  }
  // A clean end leaves ended_ set with an empty error, a pipeline error leaves a text, and a
  // timeout leaves ended_ false.
  const bool complete = ended_ && error_.isEmpty();
  if (!ended_) error_ = QStringLiteral("the encoder did not finish in time");
  teardown();
  co_return complete;
}

void AacFileEncoder::abort() { teardown(); }

void AacFileEncoder::ended(const QString& error) {
  // The first outcome wins: an error that follows a clean end does not change the result. Once
  // set, push ignores further samples and finish does not wait.
  if (ended_) return;
  ended_ = true;
  error_ = error;
  if (!end_->isComplete()) end_->complete();
}

// Can be called repeatedly, as a null pipeline_ makes it return. ended_ and error_ are kept, so
// errorString still answers afterwards.
void AacFileEncoder::teardown() {
  if (!pipeline_) return;
  // Stopping joins the pipeline's threads: nothing runs the bus handler after this.
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  if (source_) gst_object_unref(source_);
  source_ = nullptr;
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
}
