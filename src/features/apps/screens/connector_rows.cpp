#include "features/apps/screens/connector_rows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"
#include "features/apps/presentation/widgets/sign_in_parts.h"

namespace {

constexpr qreal kLogoTile = 40;
constexpr qreal kLogo = 26;

// The logo centred in a white circle with a faint outline.
class LogoTile final : public QWidget {
 public:
  explicit LogoTile(QWidget* logo) {
    setFixedSize(int(kLogoTile), int(kLogoTile));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    logo->setParent(this);
    const QSize size = logo->sizeHint();
    logo->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                      size.height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::white);
    QColor outline = AppPalette::of(this).hairline;
    outline.setAlphaF(outline.alphaF() * 0.6);
    painter.setPen(QPen(outline, 1));
    painter.drawEllipse(box);
  }
};

StyledText* line(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                 int maxLines, const QString& key) {
  auto* label = new StyledText(text, style, std::move(color));
  label->setMaxLines(maxLines);
  label->setObjectName(key);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

ConnectorRow::ConnectorRow(QWidget* logo, const QString& name, const QString& blurb,
                           const QString& status, const std::optional<QString>& action,
                           std::function<void()> onTap, QWidget* parent)
    : Tappable(parent), onTap_(std::move(onTap)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new LogoTile(logo), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  column->addWidget(
      line(name, TextStyle{.size = 15, .weight = 600}, &ink, 1, QStringLiteral("connector-name")));
  column->addWidget(
      line(blurb, TextStyle{.size = 12.5}, &muted, 2, QStringLiteral("connector-blurb")));
  status_ = line(status, TextStyle{.size = 12.5}, &muted, 1, QStringLiteral("connector-status"));
  column->addWidget(status_);
  row->addLayout(column, 1);
  if (action) {
    action_ = new OutlinePill(*action, onTap_,
                              PillOptions{.expand = false,
                                          .height = 34,
                                          .fontSize = 13,
                                          .padding = 14,
                                          .key = QStringLiteral("connector-action")});
    row->addWidget(action_, 0, Qt::AlignVCenter);
  }
  if (onTap_) {
    setAccessibleName(name);
    connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
  } else {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

QString ConnectorRow::status() const { return status_->text(); }

std::optional<QString> ConnectorRow::actionLabel() const {
  if (!action_) return std::nullopt;
  return action_->label();
}

void ConnectorRow::paintEvent(QPaintEvent*) {
  if (!onTap_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintInk(painter, roundedPath(QRectF(rect()), 12), AppPalette::of(this).ink);
}

CatalogRowState catalogRowState(const CatalogApp& app, const std::optional<ConnectedApp>& match,
                                bool waitlisted) {
  using Tap = CatalogRowState::Tap;
  if (app.kind == CatalogKind::builtIn) return {QStringLiteral("Active"), std::nullopt, Tap::none};
  const bool connectable = app.kind == CatalogKind::composio || app.kind == CatalogKind::selfLinked;
  if (connectable && match) {
    if (match->connected) return {match->connectedStatus(), QStringLiteral("Manage"), Tap::open};
    return {QStringLiteral("Not connected"), QStringLiteral("Connect"), Tap::open};
  }
  if (waitlisted) return {QStringLiteral("On the waitlist"), std::nullopt, Tap::none};
  return {QStringLiteral("Coming soon"), QStringLiteral("View"), Tap::join};
}

namespace {

std::function<void()> tapOf(const CatalogRowState& state, std::function<void()> open,
                            std::function<void()> join) {
  switch (state.tap) {
    case CatalogRowState::Tap::open:
      return open;
    case CatalogRowState::Tap::join:
      return join;
    case CatalogRowState::Tap::none:
      break;
  }
  return {};
}

}  // namespace

CatalogRow::CatalogRow(const CatalogApp& app, const std::optional<ConnectedApp>& match,
                       bool waitlisted, std::function<void()> open, std::function<void()> join,
                       QWidget* parent)
    : ConnectorRow(new CatalogLogo(app, kLogo), app.name, app.blurb,
                   catalogRowState(app, match, waitlisted).status,
                   catalogRowState(app, match, waitlisted).action,
                   tapOf(catalogRowState(app, match, waitlisted), std::move(open), std::move(join)),
                   parent) {
  setObjectName(QStringLiteral("catalog-") + app.id);
}

AppRow::AppRow(const ConnectedApp& app, std::function<void()> onTap, QWidget* parent)
    : ConnectorRow(new AppLogoCircle(app, kLogo), app.name, appTagline(app.slug, app.name),
                   app.connected ? app.connectedStatus() : QStringLiteral("Not connected"),
                   QStringLiteral("Manage"), std::move(onTap), parent) {
  setObjectName(QStringLiteral("app-") + app.slug);
}

namespace {

QString browserStatus(const std::optional<SavedSession>& saved, bool connecting) {
  const QString word = saved        ? QStringLiteral("Connected")
                       : connecting ? QStringLiteral("Connecting…")
                                    : QStringLiteral("Not connected");
  return word + QStringLiteral(" · Browser");
}

QString browserAction(const std::optional<SavedSession>& saved, bool connecting) {
  if (saved) return QStringLiteral("Manage");
  return connecting ? QStringLiteral("Open") : QStringLiteral("Connect");
}

}  // namespace

BrowserAppRow::BrowserAppRow(const BrowserApp& app, const std::optional<SavedSession>& saved,
                             bool connecting, std::function<void()> onConnect,
                             std::function<void(const SavedSession&)> onManage, QWidget* parent)
    : ConnectorRow(new BrowserAppBadge(app, kLogo), app.name, app.blurb(),
                   browserStatus(saved, connecting), browserAction(saved, connecting),
                   saved
                       ? std::function<void()>([onManage, session = *saved] { onManage(session); })
                       : std::move(onConnect),
                   parent) {
  setObjectName(rowKey(app.id));
}
