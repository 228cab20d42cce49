// What the application resolves when it opens this module (see features/media/data/media_module.h).

#include "features/calls/data/call_audio.h"
#include "features/dictation/data/module_voice_recorder.h"
#include "features/media/data/private_files.h"
#include "features/media/presentation/widgets/camera_dialog.h"
#include "media_module/player_call_audio.h"
#include "media_module/qt_camera_capture.h"
#include "media_module/record_voice_recorder.h"

// C linkage keeps the exported name unmangled, so it can be looked up by name. The caller owns the
// returned object and must delete it.
extern "C" Q_DECL_EXPORT VoiceRecorder* brivoNewVoiceRecorder(
    const std::shared_ptr<PrivateFiles>& files, const std::shared_ptr<Clock>& clock) {
  return new RecordVoiceRecorder(files, clock);
}

// Gives up the unique_ptr's ownership to the caller; the result is null when no camera could be
// opened.
extern "C" Q_DECL_EXPORT CameraCapture* brivoOpenCamera() { return openQtCamera().release(); }

// As with the recorder, ownership of the new object passes to the caller.
extern "C" Q_DECL_EXPORT CallAudio* brivoNewCallAudio(const std::shared_ptr<PrivateFiles>& files,
                                                      const std::shared_ptr<QThreadPool>& pool) {
  return new PlayerCallAudio(files, pool);
}
