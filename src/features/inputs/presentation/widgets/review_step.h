#pragma once

#include <QMap>
#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/inputs/presentation/providers/context_import_state.h"

class BrivoLoader;
class ChipPill;
class InkPill;
class OutlinePill;
class QuietButton;
class QVBoxLayout;
class ReviewFactTile;
class StyledText;

// The review: counts, the facts by category with the user's choice on each, and the save.
class ReviewStep : public QWidget {
  Q_OBJECT
 public:
  explicit ReviewStep(ProviderContainer& container, QWidget* parent = nullptr);

  void apply(const ContextImportState& state);

  // "1 item containing a login or payment secret excluded." or the plural; none for 0.
  static std::optional<QString> excludedLine(int excluded);

  ReviewFactTile* tile(const QString& itemId) const { return tiles_.value(itemId); }
  InkPill* saveButton() const { return save_; }

 private:
  void build(const ImportReview& review, const ContextImportState& state);

  ProviderContainer& container_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  std::optional<ImportReview> built_;
  QMap<QString, ReviewFactTile*> tiles_;
  ChipPill* selectedChip_ = nullptr;
  OutlinePill* selectSafe_ = nullptr;
  InkPill* save_ = nullptr;
  BrivoLoader* loader_ = nullptr;
  QuietButton* back_ = nullptr;
};
