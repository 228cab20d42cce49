/*
 * The source's function is called with the banner provider's own ref; while it is unset, the
 * result is no text.
 */
#include "core/widgets/offline_message.h"

const Provider<OfflineMessageSource> offlineMessageSourceProvider([](Ref&) {
  return OfflineMessageSource{};
});

const Provider<std::optional<QString>> offlineMessageProvider(
    [](Ref& ref) -> std::optional<QString> {
      const auto source = ref.read(offlineMessageSourceProvider);
      if (!source->compute) return std::nullopt;
      return source->compute(ref);
    },
    Lifetime::whileWatched);
