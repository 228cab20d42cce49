/*
 * Shows a short list of rows over a window and reports one answer, a row index or nothing, through
 * a callback. The constructor builds the panel with a clickable row per entry and shows it at
 * once; from then on a click leads to choose, and the dismissal handler covers the other ways out.
 * Both paths empty done_ before calling it, so the callback runs at most once. The free functions
 * find the host window first, and the coroutine one turns the callback into an awaited result.
 */
#include "core/widgets/popup_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/shadows.h"
#include "core/design/text_style.h"
#include "core/widgets/modal_result.h"

namespace {

constexpr qreal kRadius = 14;
constexpr int kShadowRoom = 12;  // the panel's shadow is painted inside its own margin

class MenuPanel : public QWidget {
 public:
  explicit MenuPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("popup-menu"));
  }
  QRectF card() const {
    return QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel pen on whole pixels, which keeps the hairline sharp
    // and inside the card.
    const QPainterPath shape = roundedPath(card().adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
    paintBoxShadows(p, card(), kRadius, pal.shadowSmall);
    p.fillPath(shape, pal.card);
    p.setPen(QPen(pal.hairline, 1));
    p.drawPath(shape);
  }
  // A press on the card's padding stops here instead of propagating to the overlay behind it.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

class MenuItem : public Tappable {
 public:
  MenuItem(const QString& label, QWidget* parent) : Tappable(parent) {
    setText(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(font());
    // The 32 is the 16 that paintEvent leaves before the text plus the same after it.
    return QSize(qCeil(fm.horizontalAdvance(text())) + 32, 44);
  }

 protected:
  // Hides QWidget::font(), so measuring and painting share one font whatever the widget inherits.
  static QFont font() { return TextStyle{.size = 14}.font(); }
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()).adjusted(4, 2, -4, -2), 10), pal.ink);
    const QFont f = font();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(pal.ink);
    p.drawText(QPointF(16, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), text());
  }
};

}  // namespace

PopupMenu::PopupMenu(QWidget* window, QWidget* anchor, const QStringList& entries,
                     std::function<void(std::optional<int>)> done)
    : ModalOverlay(window), anchor_(anchor), panel_(new MenuPanel(this)), done_(std::move(done)) {
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(kShadowRoom, kShadowRoom + 6, kShadowRoom, kShadowRoom + 6);
  column->setSpacing(0);
  for (int i = 0; i < entries.size(); ++i) {
    auto* row = new MenuItem(entries[i], panel_);
    row->setObjectName(QStringLiteral("menu-item-%1").arg(i));
    connect(row, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    column->addWidget(row);
    items_.append(row);
  }
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(std::nullopt);
  });
  show();
}

// The dismissal handler uses done_, which is gone by the time the base destructor runs, so
// teardown is handled here while the member still exists.
PopupMenu::~PopupMenu() { dismissOnTeardown(); }

void PopupMenu::choose(int index) {
  if (isClosed()) return;
  if (auto d = std::exchange(done_, {})) d(index);
  finish();
}

void PopupMenu::layoutPanel() {
  const QSize hint = panel_->sizeHint();
  // The minimum applies to the visible card, so both shadow margins are added: 168 + 24 = 192.
  const int w = std::max(hint.width(), kMinWidth + 2 * kShadowRoom);
  const int h = hint.height();
  // Under the anchor, its right edges lined up; above it when there is no room below.
  QPoint at(width() - w, 0);
  if (anchor_) {
    const QRect box(mapFromGlobal(anchor_->mapToGlobal(QPoint())), anchor_->size());
    // The offsets align the card, not the larger panel. With the anchor's right edge at 340 and w
    // = 192, x is 160, the panel ends at 352 and the card at 340. The card's top lands 4 below the
    // anchor.
    at = QPoint(box.right() + 1 - w + kShadowRoom, box.bottom() + 1 - kShadowRoom + 4);
    if (at.y() + h > height()) at.setY(box.top() - h + kShadowRoom - 4);
  }
  // The inner max keeps the upper bound from going below 0, which std::clamp does not allow; an
  // oversized panel is pinned to the left and top.
  at.setX(std::clamp(at.x(), 0, std::max(0, width() - w)));
  at.setY(std::clamp(at.y(), 0, std::max(0, height() - h)));
  panel_->setGeometry(QRect(at, QSize(w, h)));
}

PopupMenu* openPopupMenu(QWidget* anchor, const QStringList& entries,
                         std::function<void(std::optional<int>)> done) {
  QWidget* window = overlayHostOf(anchor);
  if (!window) {
    // Here the callback runs before the function returns, and the caller gets no menu.
    if (done) done(std::nullopt);
    return nullptr;
  }
  return new PopupMenu(window, anchor, entries, std::move(done));
}

QCoro::Task<std::optional<int>> showPopupMenu(QWidget* anchor, QStringList entries) {
  ResultSlot<std::optional<int>> answer;
  openPopupMenu(anchor, entries, answer.setter());
  co_return co_await answer.wait();
}
