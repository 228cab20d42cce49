#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "features/dictation/presentation/providers/dictation_provider.h"

// The explanation before the first dictation: what is recorded, where the voice goes and what
// happens to the words. True only when the user pressed "Agree and continue"; dismissing the
// sheet in any other way is a no.
QCoro::Task<bool> showAiConsentSheet(QWidget* context);

// The sheet's content, for the sheet and for the gallery.
QWidget* buildAiConsentContent(std::function<void(bool agreed)> answer);

// The consent sheet shown over a screen.
class AiConsentBottomSheet final : public AiConsentSheet {
 public:
  QCoro::Task<bool> ask(QWidget* over) override;
};

// Binds the real consent sheet in place of the default, which declines.
Binding aiConsentSheetBinding();
