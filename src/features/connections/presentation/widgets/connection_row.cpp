/*
 * Turns one connection into a tappable list row of picture, texts and chevron. Everything is read
 * from the connection in the constructors, so a changed connection needs a new row. detailLines()
 * decides which lines exist, and the row makes one text widget for each. The row's direct children
 * let mouse events through, which leaves the row itself as the one button.
 */
#include "features/connections/presentation/widgets/connection_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "features/connections/presentation/widgets/form_parts.h"

namespace {

// A business: the shop front at half the diameter, ink at 80 %, on the secondary colour.
class ShopFront final : public QWidget {
 public:
  ShopFront(qreal diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    // Centred in whatever size the layout gives, so the shape stays a circle even if the widget is
    // not square.
    const QRectF circle((width() - diameter_) / 2, (height() - diameter_) / 2, diameter_,
                        diameter_);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.secondary);
    p.drawEllipse(circle);
    // At a diameter of 40 the icon is 20 wide, and its corner lies 10 left of and 10 above the
    // centre.
    const qreal icon = diameter_ / 2;
    paintIcon(p, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
              BrivoIcon::storefront, ColorFade::fade(pal.ink, 0.8), icon);
  }

 private:
  qreal diameter_;
};

}  // namespace

ConnectionAvatar::ConnectionAvatar(const Connection& connection, qreal diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter) {
  setAttribute(Qt::WA_TranslucentBackground);
  // diameter_ is already set by the initialiser list, which sizeHint() relies on.
  setFixedSize(sizeHint());
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (connection.draft.kind == ConnectionKind::business)
    box->addWidget(new ShopFront(diameter, this));
  else
    box->addWidget(
        new InitialAvatar(connection.draft.name, diameter, std::nullopt, std::nullopt, this));
  // The picture offers no text of its own to assistive tools, so the name is given here.
  setAccessibleName(connection.draft.name);
}

QSize ConnectionAvatar::sizeHint() const {
  // Rounded up so that a fractional diameter is not cut off: 40.5 gives a side of 41.
  const int side = qCeil(diameter_);
  return {side, side};
}

// Returns one to three lines. The first is there in every case, with the category standing in for
// an empty role; the other two appear only when they have something to say.
QStringList ConnectionRow::detailLines(const Connection& connection) {
  QStringList lines;
  QString first =
      connection.draft.role.isEmpty() ? connection.draft.category : connection.draft.role;
  if (connection.disconnected) first += QStringLiteral(" · Disconnected");
  lines << first;
  // Zero adds no line, 1 gives "1 active routine" and 3 gives "3 active routines".
  if (connection.activeRoutines >= 1)
    lines << QString::number(connection.activeRoutines) + QStringLiteral(" active routine") +
                 (connection.activeRoutines == 1 ? QString() : QStringLiteral("s"));
  if (connection.lastActivity) lines << *connection.lastActivity;
  return lines;
}

ConnectionRow::ConnectionRow(const Connection& connection, QWidget* parent) : Tappable(parent) {
  setObjectName(QStringLiteral("connection-") + connection.id);
  setAttribute(Qt::WA_TranslucentBackground);
  setText(connection.draft.name);
  letRowShrink(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(12);
  auto* avatar = new ConnectionAvatar(connection, 40);
  // Without this a press on the picture could end there instead of reaching the row.
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(avatar, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  name_ = new StyledText(connection.draft.name, TextStyle{.size = 15, .weight = 500},
                         [](const AppPalette& p) { return p.ink; });
  name_->setMaxLines(1);
  name_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(name_);
  // Copied into the colour function below, which can run at later paints, when the connection
  // reference may no longer be valid.
  const bool paused = connection.disconnected;
  for (const QString& line : detailLines(connection)) {
    auto* text = new StyledText(line, TextStyle{.size = 13}, [paused](const AppPalette& p) {
      return paused ? ColorFade::fade(p.muted, 0.7) : p.muted;
    });
    text->setMaxLines(1);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(text);
    details_ << text;
  }
  row->addLayout(column, 1);
  auto* chevron =
      new IconView(BrivoIcon::chevronRight, 20, [](const AppPalette& p) { return p.muted; });
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void ConnectionRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPainterPath shape;
  // A plain rectangle, so the ink reaches the row's edges. The children paint themselves on top of
  // it.
  shape.addRect(QRectF(rect()));
  paintInk(p, shape, AppPalette::of(this).ink);
}
