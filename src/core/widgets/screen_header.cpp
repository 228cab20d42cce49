/*
 * Stacks a page header with a back link above a muted intro line, with no outer margins, so the
 * surrounding layout decides the spacing.
 */
#include "core/widgets/screen_header.h"

#include <QVBoxLayout>

#include "core/design/page_header.h"
#include "core/design/styled_text.h"

ScreenHeader::ScreenHeader(const QString& title, const QString& intro, qreal titleSize,
                           QWidget* parent, QWidget* trailing)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Created without a parent; adding it to the column makes this widget its owner.
  header_ = new PageHeader(
      PageHeaderVariant::back, title,
      {.trailing = trailing, .titleSize = titleSize, .backLinkLabel = QStringLiteral("Back")});
  column->addWidget(header_);
  column->addSpacing(16);
  intro_ = new StyledText(intro, TextStyle{.size = 14, .lineHeight = 1.4},
                          [](const AppPalette& p) { return p.muted; });
  column->addWidget(intro_);
}
