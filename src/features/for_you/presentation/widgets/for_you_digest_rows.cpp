#include "features/for_you/presentation/widgets/for_you_digest_rows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"

namespace {

constexpr qreal kBase = 14;
constexpr qreal kSmall = kBase - 1.5;
constexpr int kRowGap = 10;
constexpr qreal kIconSize = 19;

// A stadium chip: a fill, an optional leading mark and a text in ink.
class RowChip final : public QWidget {
 public:
  RowChip(QString text, std::function<QColor(const AppPalette&)> fill,
          std::optional<BrivoIcon> icon, TextStyle style, QMargins inset, int maxLines,
          const QString& key)
      : fill_(std::move(fill)) {
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset);
    row->setSpacing(6);
    if (icon)
      row->addWidget(new IconView(*icon, 14, [](const AppPalette& p) { return p.ink; }), 0,
                     Qt::AlignVCenter);
    auto* label = new StyledText(std::move(text), style, [](const AppPalette& p) { return p.ink; });
    label->setObjectName(key + QStringLiteral("-text"));
    label->setMaxLines(maxLines);
    row->addWidget(label, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(stadiumPath(QRectF(rect())), fill_(AppPalette::of(this)));
  }

 private:
  std::function<QColor(const AppPalette&)> fill_;
};

QWidget* statusRow(const ForYouRow& row) {
  const bool failed = row.icon == QStringLiteral("status_failed");
  auto* chip = new RowChip(
      row.title,
      [failed](const AppPalette& p) {
        return failed ? ColorFade::fade(p.terracotta, 0.45) : p.cardHigh;
      },
      failed ? BrivoIcon::error : BrivoIcon::schedule, TextStyle{.size = kSmall, .weight = 500},
      QMargins(10, 5, 10, 5), 2, QStringLiteral("digest-status"));
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chip);
  layout->addStretch(1);
  return line;
}

QWidget* plainRow(const ForYouRow& row, int detailLines) {
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("digest-row"));
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A kind the marks know draws its own mark; any other reads as a message.
  const std::optional<BrivoIcon> named = iconNamed(row.icon);
  auto* icon = new IconView(
      named.value_or(BrivoIcon::mail), kIconSize,
      [known = named.has_value()](const AppPalette& p) { return known ? p.ink : p.muted; });
  icon->setContentsMargins(0, 1, 0, 0);
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addSpacing(12);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  auto* title =
      new StyledText(row.title, TextStyle{.size = kBase, .weight = 600, .lineHeight = 1.3},
                     [](const AppPalette& p) { return p.ink; });
  title->setObjectName(QStringLiteral("digest-row-title"));
  title->setMaxLines(1);
  texts->addWidget(title);
  if (const auto detail = row.shownDetail()) {
    auto* text = new StyledText(*detail, TextStyle{.size = kSmall, .lineHeight = 1.4},
                                [](const AppPalette& p) { return p.muted; });
    text->setObjectName(QStringLiteral("digest-row-detail"));
    text->setMaxLines(detailLines);
    texts->addWidget(text);
  }
  layout->addLayout(texts, 1);
  if (!row.button && row.badge) {
    layout->addSpacing(8);
    layout->addWidget(
        new RowChip(
            *row.badge, [](const AppPalette& p) { return ColorFade::fade(p.terracotta, 0.6); },
            std::nullopt, TextStyle{.size = 11, .weight = 600}, QMargins(9, 3, 9, 3), 1,
            QStringLiteral("digest-row-badge")),
        0, Qt::AlignTop);
  }
  return line;
}

}  // namespace

ForYouDigestRows::ForYouDigestRows(QList<ForYouRow> rows, int detailLines, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("digest-rows"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kRowGap);
  for (const ForYouRow& row : rows_)
    column->addWidget(row.isStatus() ? statusRow(row) : plainRow(row, detailLines));
}
