/*
 * Binds the call audio factory to a player found by name in the media module when the factory
 * runs; the header's declaration serves only to type the pointer.
 */
#include "features/calls/data/call_audio.h"

#include "core/di/provider_container.h"
#include "core/di/work_pool.h"
#include "features/media/data/media_module.h"
#include "features/media/data/private_files.h"

const Provider<CallAudioFactory> callAudioFactoryProvider([](Ref& ref) {
  return CallAudioFactory([files = ref.watch(privateFilesProvider),
                           pool = ref.watch(workPoolProvider)]() -> std::shared_ptr<CallAudio> {
    const auto make =
        reinterpret_cast<decltype(&brivoNewCallAudio)>(mediaModuleEntry("brivoNewCallAudio"));
    // A failed lookup yields a null pointer instead of an exception, so callers must test the
    // result.
    if (!make) return nullptr;
    return std::shared_ptr<CallAudio>(make(files, pool));
  });
});
