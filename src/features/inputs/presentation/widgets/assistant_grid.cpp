/*
 * Lays out the assistants' tiles in rows above a button for users who already have a response. It
 * keeps no state: a tap goes straight to the callback given by the owner, with the tile's
 * assistant.
 */
#include "features/inputs/presentation/widgets/assistant_grid.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "features/inputs/presentation/widgets/assistant_logo.h"
#include "features/inputs/presentation/widgets/import_parts.h"

AssistantGrid::AssistantGrid(std::function<void(const ImportAssistant&)> onPick,
                             std::function<void()> onHaveResponse, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("import-grid"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  const QList<ImportAssistant>& all = importAssistants();
  for (int i = 0; i < all.size(); ++i) {
    const ImportAssistant assistant = all[i];
    // Each tile's handler keeps its own copies of onPick and the assistant, so onPick must not be
    // moved here.
    auto* tile =
        new AssistantTile(assistant, 40, false, [onPick, assistant] { onPick(assistant); });
    tile->setObjectName(QStringLiteral("import-assistant-") + assistant.id);
    // Fills row by row: with four columns, index 5 lands in row 1, column 1.
    grid->addWidget(tile, i / kColumns, i % kColumns);
  }
  // Equal stretch gives the columns the same share of width, whatever the length of the names.
  for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);
  auto* have = new QuietButton(QStringLiteral("I already have a response  →"), std::nullopt,
                               std::move(onHaveResponse), QStringLiteral("import-have-response"));
  column->addWidget(have, 0, Qt::AlignHCenter);
}
