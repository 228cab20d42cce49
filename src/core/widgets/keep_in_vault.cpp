/*
 * Draws the vault offer row, its check box, the round mark and a centred one-line note. In the
 * row, the texts let mouse events through, so a tap on them reaches the row button, while the box
 * handles its own clicks. Both kinds of click hand the wished value to the callback and leave the
 * shown value as it was. The label and the secured-by group sit in a small wrapping row that works
 * out its height from the width.
 */
#include "core/widgets/keep_in_vault.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"

namespace {

const QColor kMarkBlue = QColor::fromRgba(0xFF1A8CFF);

// Lays items in a row that wraps: 6 between items, 2 between lines, centred in each line.
class WrapRow : public QWidget {
 public:
  explicit WrapRow(QList<QWidget*> items) : items_(std::move(items)) {
    for (QWidget* w : items_) w->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override {
    int w = 0;
    for (QWidget* p : items_) w += p->sizeHint().width() + 6;
    // Each item added a gap of 6, so the last one is taken off again; with no items the width
    // stays at 0 rather than -6. Items 120 and 100 wide ask for 226, just enough for one line.
    return QSize(std::max(0, w - 6), heightForWidth(std::max(0, w - 6)));
  }
  // At width 0 each item gets a line of its own, so this is the height of the fully wrapped row.
  QSize minimumSizeHint() const override { return QSize(0, heightForWidth(0)); }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  // Measures and places with the same code, so the height reported to the layout matches what
  // resizeEvent lays out; place = false moves nothing. For a width of 200, items of 120 × 18 and
  // 100 × 16 do not share a line, as 126 + 100 is over 200: the first line ends at 18, the gap
  // makes 20, and the result is 36.
  int arrange(int width, bool place) const {
    int x = 0, y = 0, lineHeight = 0;
    QList<QWidget*> line;
    // A line is placed once it is complete, because centring an item needs the height of the
    // tallest one in it.
    auto flush = [&] {
      int cx = 0;
      for (QWidget* w : line) {
        const QSize s = w->sizeHint();
        if (place) w->setGeometry(cx, y + (lineHeight - s.height()) / 2, s.width(), s.height());
        cx += s.width() + 6;
      }
      y += lineHeight;
      line.clear();
    };
    for (QWidget* w : items_) {
      const QSize s = w->sizeHint();
      // The empty check lets an item wider than the row take a line alone, without an empty line
      // before it.
      if (!line.isEmpty() && x + s.width() > width) {
        flush();
        y += 2;
        x = 0;
        lineHeight = 0;
      }
      line.append(w);
      x += s.width() + 6;
      lineHeight = std::max(lineHeight, s.height());
    }
    // The last line has no following item to flush it, so it is added here; with no items the
    // height is 0.
    if (!line.isEmpty()) flush();
    return y;
  }
  QList<QWidget*> items_;
};

StyledText* oneLine(const QString& text, TextStyle style, StyledText::ColorFn color) {
  auto* t = new StyledText(text, style, std::move(color));
  t->setMaxLines(1);
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  return t;
}

QWidget* securedGroup() {
  auto* group = new QWidget;
  group->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new OnePasswordMark(13), 0, Qt::AlignVCenter);
  row->addWidget(oneLine(QStringLiteral("secured by 1Password"), TextStyle{.size = 12},
                         [](const AppPalette& p) { return p.muted; }),
                 0, Qt::AlignVCenter);
  return group;
}

}  // namespace

OnePasswordMark::OnePasswordMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("1Password"));
}

// At size 13 the bar is about 2.2 wide and 6.5 high; at 30 the width stops at 4 instead of 5.
QSizeF OnePasswordMark::barSize(qreal size) {
  return QSizeF(std::clamp(size / 6, 2.0, 4.0), size / 2);
}

QSize OnePasswordMark::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void OnePasswordMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kMarkBlue);
  const QRectF disc((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  p.drawEllipse(disc);
  const QSizeF bar = barSize(size_);
  p.fillPath(
      roundedPath(QRectF(disc.center() - QPointF(bar.width() / 2, bar.height() / 2), bar), 2),
      Qt::white);
}

VaultCheck::VaultCheck(QWidget* parent) : Tappable(parent) {
  setCheckable(true);
  setFixedSize(40, 40);
  setAttribute(Qt::WA_TranslucentBackground);
}

void VaultCheck::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath halo;
  halo.addEllipse(QRectF(rect()));
  paintInk(p, halo, pal.ink);
  // The 18 px box has 11 free on each side of the 40 px widget, which leaves a tap area and ink
  // circle larger than the mark.
  const QRectF box(11, 11, 18, 18);
  if (isChecked()) {
    p.fillPath(roundedPath(box, 2), pal.primary);
    paintIcon(p, box, BrivoIcon::check, pal.onPrimary, 16);
  } else {
    p.setPen(QPen(isEnabled() ? pal.muted : ColorFade::fade(pal.muted, 0.5), 2));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn 1 px inwards because half of the 2 px pen falls outside the path; its
    // outer edge then matches the filled box.
    p.drawPath(roundedPath(box.adjusted(1, 1, -1, -1), 2));
  }
}

KeepInVault::KeepInVault(const QString& site, bool value, std::function<void(bool)> onChanged,
                         QWidget* parent)
    : Tappable(parent), value_(value), onChanged_(std::move(onChanged)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // paintEvent does not draw this text; Qt's accessibility support uses a button's text as its
  // name.
  setText(QStringLiteral("Keep in Brivo Vault"));
  setCheckable(true);
  setChecked(value);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  check_ = new VaultCheck(this);
  check_->setChecked(value);
  row->addWidget(check_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(0);
  column->addWidget(new WrapRow(
      {oneLine(QStringLiteral("Keep in Brivo Vault"), TextStyle{.size = 13.5, .weight = 500},
               [](const AppPalette& p) { return p.ink; }),
       securedGroup()}));
  column->addSpacing(2);
  detail_ = new StyledText(QStringLiteral("Used only on ") + site +
                               QStringLiteral(", when it signs you out. You'll be told each time."),
                           TextStyle{.size = 12}, [](const AppPalette& p) { return p.muted; });
  detail_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(detail_);
  row->addLayout(column, 1);

  // Without a callback both buttons are disabled, so neither the row nor the box answers a tap.
  const bool editable = static_cast<bool>(onChanged_);
  setEnabled(editable);
  check_->setEnabled(editable);
  // A tap anywhere flips the value; the box reports its own new value.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onChanged_) onChanged_(!value_);
  });
  // A click does not tick the box, since its nextCheckState does nothing. Its checked state is
  // still the old value, and the opposite is what the user asks for: an unticked box sends true.
  connect(check_, &QAbstractButton::clicked, this, [this] {
    if (onChanged_) onChanged_(!check_->isChecked());
  });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void KeepInVault::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintInk(p, roundedPath(rect(), 10), AppPalette::of(this).ink);
}

// The sizes come from the layout, so the row's height follows the wrapping of the label and detail
// text at the given width.
QSize KeepInVault::sizeHint() const { return layout()->sizeHint(); }
QSize KeepInVault::minimumSizeHint() const { return layout()->minimumSize(); }
int KeepInVault::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

VaultLine::VaultLine(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Equal stretches at both ends keep the mark and text together in the middle.
  row->addStretch(1);
  row->addWidget(new OnePasswordMark(13), 0, Qt::AlignVCenter);
  row->addSpacing(6);
  row->addWidget(oneLine(QStringLiteral("Passwords kept in Brivo Vault · secured by 1Password"),
                         TextStyle{.size = 12}, [](const AppPalette& p) { return p.muted; }),
                 0, Qt::AlignVCenter);
  row->addStretch(1);
}
