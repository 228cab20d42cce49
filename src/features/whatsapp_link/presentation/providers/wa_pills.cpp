/*
 * Defines the provider whose default WaPills knows no counts.
 */
#include "features/whatsapp_link/presentation/providers/wa_pills.h"

const NotifierProvider<WaPills> waPillsProvider([](Ref&) { return std::make_shared<WaPills>(); });
