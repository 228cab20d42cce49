#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "core/di/provider_container.h"
#include "features/inputs/domain/memory_import.h"
#include "features/inputs/presentation/providers/context_import_state.h"

class PasteStep;
class QVBoxLayout;
class ReviewStep;
class StyledText;

// The import sheet's content: the title block, the step the flow is on, and the flow's error
// line. Once on screen it hands the user over to the assistant it was opened for.
class ContextImportSheet : public QWidget {
  Q_OBJECT
 public:
  ContextImportSheet(ProviderContainer& container, ImportAssistant assistant,
                     QWidget* parent = nullptr);

  // The step shown ("pick", "paste", "review", "done").
  QString shownStep() const;
  PasteStep* pasteStep() const;
  ReviewStep* reviewStep() const;
  StyledText* titleText() const { return title_; }
  StyledText* errorText() const { return error_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render(const ContextImportState& state);

  ProviderContainer& container_;
  ImportAssistant assistant_;
  QWidget* header_;
  StyledText* title_;
  StyledText* subtitle_;
  QVBoxLayout* stepSlot_;
  QWidget* step_ = nullptr;
  std::optional<ImportStage> stage_;
  StyledText* error_;
  bool handedOff_ = false;
  Subscription sub_;
};

// Opens the import sheet for an assistant; completes when the sheet closes.
QCoro::Task<> showContextImportSheet(QWidget* context, ProviderContainer& container,
                                     ImportAssistant assistant);
