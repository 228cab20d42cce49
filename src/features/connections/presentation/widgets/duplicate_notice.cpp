/*
 * Shows a message above a wrapping row of pills and reports each tap as a signal, changing no
 * connection itself. The merge flag is read once, during construction, and decides whether the
 * pills for the duplicates merge or open. The busy state can change later, through setBusy(),
 * which reaches the pills by way of pills_.
 */
#include "features/connections/presentation/widgets/duplicate_notice.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/wrap_row.h"

namespace {
constexpr qreal kRadius = 18;
constexpr int kInside = 14;
constexpr qreal kPillHeight = 38;
}  // namespace

DuplicateNotice::DuplicateNotice(QList<Connection> duplicates, bool merge, bool busy,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("connection-duplicates"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kInside, kInside, kInside, kInside);
  column->setSpacing(10);
  message_ = new StyledText(message(duplicates), TextStyle{.size = 14, .lineHeight = 1.4},
                            [](const AppPalette& p) { return p.onSecondary; });
  column->addWidget(message_);
  auto* pills = new WrapRow(8);
  // Puts each pill both in the row, for layout, and in pills_, for setBusy(). It captures by
  // reference, so it must not be kept beyond the constructor.
  const auto pill = [&](const QString& label, std::function<void()> tap, const QString& key,
                        std::optional<BrivoIcon> icon = std::nullopt) {
    auto* button = new OutlinePill(label, std::move(tap),
                                   PillOptions{.icon = icon,
                                               .expand = false,
                                               .height = kPillHeight,
                                               .fontSize = 14,
                                               .padding = 16,
                                               .key = key});
    pills_ << button;
    pills->add(button);
  };
  // Added outside the loop, so it comes first and exists once: two duplicates make three pills.
  pill(
      QStringLiteral("Keep both"), [this] { emit keepBoth(); },
      QStringLiteral("connection-keep-both"));
  // Each tap handler holds its own copy of the duplicate, because the list is gone once the
  // constructor returns.
  for (const Connection& duplicate : duplicates) {
    if (merge)
      pill(
          QStringLiteral("Merge into ") + duplicate.draft.name,
          [this, duplicate] { emit mergeInto(duplicate); },
          QStringLiteral("connection-merge-") + duplicate.id, BrivoIcon::merge);
    else
      pill(
          QStringLiteral("Open ") + duplicate.draft.name,
          [this, duplicate] { emit open(duplicate); },
          QStringLiteral("connection-open-") + duplicate.id);
  }
  column->addWidget(pills);
  // Comes last because it only reaches pills that are already in pills_.
  setBusy(busy);
}

// Names are joined with commas alone, so entries A and B read "also saved for A, B".
QString DuplicateNotice::message(const QList<Connection>& duplicates) {
  QStringList names;
  for (const Connection& duplicate : duplicates) names << duplicate.draft.name;
  return QStringLiteral("This number is also saved for ") + names.join(QStringLiteral(", ")) +
         QStringLiteral(". Nothing has been merged.");
}

void DuplicateNotice::setBusy(bool busy) {
  for (PillButton* pill : pills_) pill->setEnabled(!busy);
}

void DuplicateNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Painted by the panel itself, beneath the message and the pills.
  p.fillPath(roundedPath(QRectF(rect()), kRadius), AppPalette::of(this).secondary);
}
