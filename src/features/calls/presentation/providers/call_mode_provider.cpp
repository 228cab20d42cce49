#include "features/calls/presentation/providers/call_mode_provider.h"

const NotifierFamily<CallModeNotifier, std::optional<QString>> callModeProvider(
    [](Ref&, const std::optional<QString>&) { return std::make_shared<CallModeNotifier>(); });
