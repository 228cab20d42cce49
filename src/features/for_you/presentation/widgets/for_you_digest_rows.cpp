/*
 * Turns digest rows into widgets and picks the logos that lead a card's chip. The constructor
 * reads the mail switch, builds a view for each row and hands the views either to a fitting body
 * or to a plain column. Each row also leaves an entry in parts_, at the same index, holding
 * pointers to the widgets that can change later. Changes of busy state or of the mail switch
 * update options_ and then go through restate(), so nothing is rebuilt. Taps come back through
 * that index and leave as signals.
 */
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/design/brivo_icons.h"
#include "core/design/contrast.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "core/navigation/open_url.h"
#include "core/widgets/app_logo.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_message_lines.h"

// ---- row icons and logos

ForYouRowIconLook forYouRowIcon(const AppPalette& palette, const QString& name) {
  if (const std::optional<ForYouNamedIcon> named = forYouNamedIcon(name))
    return {named->glyph, named->color(palette)};
  return {iconCodepoint(BrivoIcon::mail), palette.muted};
}

std::optional<QString> forYouLogoAsset(const std::optional<QString>& toolkit) {
  if (!toolkit || toolkit->isEmpty()) return std::nullopt;
  // A catalogue entry without a logo does not end the search; it falls through to the call
  // assistant's picture and then to nullopt.
  if (const std::optional<CatalogApp> entry = catalogEntryForToolkit(*toolkit))
    if (const std::optional<QString> asset = entry->logoAsset()) return asset;
  if (*toolkit == QLatin1String("call_assistant"))
    return QStringLiteral("assets/connectors/call_assistant.png");
  return std::nullopt;
}

bool forYouHasLogo(const std::optional<QString>& toolkit) {
  return forYouLogoAsset(toolkit).has_value();
}

ForYouAppLogo::ForYouAppLogo(const std::optional<QString>& toolkit, qreal size, QWidget* parent)
    : QWidget(parent), asset_(forYouLogoAsset(toolkit).value_or(QString())), size_(size) {
  setObjectName(QStringLiteral("for-you-app-logo"));
  // The side is rounded up to whole pixels, so a fractional size is not cut off. With no asset it
  // is 0 and a layout gives the widget no room.
  const int side = asset_.isEmpty() ? 0 : int(std::ceil(size));
  setFixedSize(side, side);
}

void ForYouAppLogo::paintEvent(QPaintEvent*) {
  // failed_ is set after one unsuccessful decode, so later repaints do not read the same picture
  // again.
  if (asset_.isEmpty() || failed_) return;
  const qreal ratio = devicePixelRatioF();
  // A window moved to a screen of another pixel ratio needs a new decode; otherwise the cached
  // image serves each repaint.
  if (image_.isNull() || decodedRatio_ != ratio) {
    // Decoded at the size it is shown at, not at the picture's own.
    const int pixels = int(std::round(size_ * ratio));
    QImageReader reader(connectorLogoResource(asset_));
    const QSize source = reader.size();
    // The target is covered, not merely fitted: size 18 at ratio 1.5 asks for 27 pixels, and a 200
    // by 100 picture is decoded at 54 by 27. When the reader cannot tell the size beforehand, the
    // picture is decoded unscaled.
    if (source.isValid() && !source.isEmpty())
      reader.setScaledSize(source.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding));
    image_ = reader.read();
    decodedRatio_ = ratio;
    if (image_.isNull()) {
      failed_ = true;
      return;
    }
    // From here the image measures itself in widget units, which the centring below relies on; 54
    // by 27 pixels at ratio 1.5 count as 36 by 18.
    image_.setDevicePixelRatio(ratio);
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, size_, size_);
  p.setClipPath(roundedPath(box, 0.24 * size_));
  // Cover: the picture fills the box, centred, cut at its longer side.
  const QSizeF shown = image_.deviceIndependentSize();
  // Offsets go negative on the longer side: a picture 36 wide in a box of 18 starts at -9, and the
  // clip path cuts 9 from each end.
  p.drawImage(QRectF((size_ - shown.width()) / 2, (size_ - shown.height()) / 2, shown.width(),
                     shown.height()),
              image_);
}

namespace {

constexpr qreal kLogoGap = 5.4;

// An unset app or kind compares unequal, so a card with neither is not the assistant's own.
bool assistantsOwn(const ForYouCard& card) {
  return card.app == QLatin1String("brivo") || card.kind == QLatin1String("routine_setup");
}

// Returns a widget without a parent, which the caller must place or adopt. The order of the tests
// matters: the assistant's tile is used only when the card's app has no logo, and the cab marks
// come before the app's own logo.
QWidget* logosOf(const ForYouCard& card, qreal size) {
  if (!forYouHasLogo(card.app) && assistantsOwn(card)) {
    auto* tile = new AppLogo(size);
    tile->setObjectName(QStringLiteral("for-you-chip-brivo"));
    return tile;
  }
  if (card.isCab()) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("for-you-chip-cab"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new ForYouAppLogo(QStringLiteral("googlecalendar"), size));
    // Layout spacing takes whole pixels, so the gap of 5.4 becomes 5.
    row->addSpacing(int(std::round(kLogoGap)));
    row->addWidget(new ForYouAppLogo(QStringLiteral("google_maps"), size));
    row->addSpacing(int(std::round(kLogoGap)));
    row->addWidget(new ForYouGlyph(
        0xE559, size, [](const AppPalette& p) { return p.ink; }, IconStyle::rounded));  // taxi
    return line;
  }
  return new ForYouAppLogo(card.app, size);
}

}  // namespace

bool forYouChipHasLogo(const ForYouCard& card) {
  return card.layout.icon.has_value() || forYouHasLogo(card.app) || assistantsOwn(card);
}

QWidget* forYouChipLogos(ProviderContainer& container, const ForYouCard& card, qreal size) {
  if (card.layout.icon) {
    // The plain logos are built in any case and handed over as what the icon view can fall back
    // on.
    auto* icon = new ForYouIconView(container, card.layout.icon, size, logosOf(card, size));
    icon->setObjectName(QStringLiteral("for-you-chip-icon"));
    return icon;
  }
  return logosOf(card, size);
}

// ---- the rows

namespace {

constexpr qreal kIconTop = 1;
constexpr int kIconRight = 12;
constexpr int kTitleToDetail = 2;
constexpr int kTrailingGap = 8;

QColor inkOf(const AppPalette& p) { return p.ink; }
QColor mutedOf(const AppPalette& p) { return p.muted; }

// The title's text size. Details and the "+N more" line are set 1.5 below it, so the three keep
// their proportion in both sizes.
qreal baseOf(bool large) { return large ? 17 : 14; }

// A stadium chip: a fill, an optional leading mark and a text in ink.
class RowChip final : public QWidget {
 public:
  // The fill is passed as a function of the palette and evaluated at each paint, so a change of
  // theme needs no new chip. The key names the chip, and with "-text" added its label.
  RowChip(QString text, std::function<QColor(const AppPalette&)> fill,
          std::optional<BrivoIcon> icon, TextStyle style, QMargins inset, int maxLines,
          const QString& key)
      : fill_(std::move(fill)) {
    setObjectName(key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset);
    row->setSpacing(6);
    if (icon) row->addWidget(new IconView(*icon, 14, &inkOf), 0, Qt::AlignVCenter);
    auto* label = new StyledText(std::move(text), style, &inkOf);
    label->setObjectName(key + QStringLiteral("-text"));
    label->setMaxLines(maxLines);
    row->addWidget(label, 1);
    // Maximum lets the chip shrink below its hint but not grow past it, so a short text does not
    // stretch across the row.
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

// Only the exact icon name "status_failed" gets the error look; any other status row gets the
// clock on a neutral fill. The stretch after the chip keeps it at the left edge.
QWidget* statusRow(const ForYouRow& row, bool large) {
  const bool failed = row.icon == QStringLiteral("status_failed");
  auto* chip = new RowChip(
      row.title,
      [failed](const AppPalette& p) {
        return failed ? ColorFade::fade(p.terracotta, 0.45) : p.cardHigh;
      },
      failed ? BrivoIcon::error : BrivoIcon::schedule,
      TextStyle{.size = large ? 14 : 12.5, .weight = 500}, QMargins(10, 5, 10, 5), 2,
      QStringLiteral("digest-status"));
  auto* line = new QWidget;
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chip);
  layout->addStretch(1);
  return line;
}

// One row: the mark, the title over the detail, then the badge or the button. The parts are
// placed by the row itself, so its height at any width is measured afresh (a fitted list asks
// for it again whenever a detail's lines change).
class DigestRowView final : public Tappable {
 public:
  // Takes over the parts by reparenting them. The icon and the title must exist, since they are
  // used without a check; the detail and the trailing part may be null. The accessible name is
  // taken from the title once, here.
  DigestRowView(QWidget* icon, StyledText* title, QWidget* detail, QWidget* trailing,
                qreal iconSize, bool reacts)
      : icon_(icon),
        title_(title),
        detail_(detail),
        trailing_(trailing),
        iconSize_(iconSize),
        reacts_(reacts) {
    setObjectName(QStringLiteral("digest-row"));
    setAccessibleName(title->text());
    setFocusPolicy(reacts ? Qt::TabFocus : Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    for (QWidget* part : {icon_, static_cast<QWidget*>(title_), detail_, trailing_})
      if (part) part->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!reacts_) setCursor(Qt::ArrowCursor);
  }

  bool reacts() const { return reacts_; }
  // Focus, cursor and repaint change together, so a row that stops reacting also leaves the tab
  // order and loses its painted ink.
  void setReacts(bool reacts) {
    if (reacts == reacts_) return;
    reacts_ = reacts;
    setFocusPolicy(reacts ? Qt::TabFocus : Qt::NoFocus);
    setCursor(reacts ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return int(std::ceil(measure(width))); }
  QSize sizeHint() const override {
    const int width = 320;
    return {width, heightForWidth(width)};
  }

 protected:
  // A resting row refuses the press itself, so the mouse raises no click on it.
  bool hitButton(const QPoint& pos) const override { return reacts_ && rect().contains(pos); }
  bool event(QEvent* event) override {
    // The row has no QLayout, so a part whose size hint changes reaches it as this event. Without
    // placing again, a detail given more or fewer lines would keep its old geometry.
    if (event->type() == QEvent::LayoutRequest) place();
    return Tappable::event(event);
  }
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent*) override {
    if (!reacts_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()), 10), AppPalette::of(this).ink);
  }

 private:
  QSize trailingSize() const {
    if (!trailing_) return {};
    return trailing_->sizeHint().expandedTo(trailing_->minimumSize());
  }
  // What remains for the text between the mark and the trailing part: at width 320 with an icon of
  // 19 and a badge 60 wide, 320 - 31 - 68 = 221. The floor of 1 keeps a very narrow row from
  // asking the texts for the height of a zero or negative width.
  int textWidth(int width) const {
    const int left = int(std::ceil(iconSize_)) + kIconRight;
    const int right = trailing_ ? trailingSize().width() + kTrailingGap : 0;
    return std::max(1, width - left - right);
  }
  qreal textHeight(int textWidth) const {
    qreal h = title_->heightForWidth(textWidth);
    if (detail_) h += kTitleToDetail + detail_->heightForWidth(textWidth);
    return h;
  }
  // The tallest of the three columns decides: the mark with its top offset, the title with the
  // detail, or the trailing part. place() must use the same widths and gaps, or the parts would
  // not fill the height promised here.
  qreal measure(int width) const {
    return std::max(
        {kIconTop + iconSize_, textHeight(textWidth(width)), qreal(trailingSize().height())});
  }
  void place() {
    const int w = width();
    const int left = int(std::ceil(iconSize_)) + kIconRight;
    const int tw = textWidth(w);
    icon_->move(0, int(kIconTop));
    const int titleH = title_->heightForWidth(tw);
    title_->setGeometry(left, 0, tw, titleH);
    if (detail_)
      detail_->setGeometry(left, titleH + kTitleToDetail, tw, detail_->heightForWidth(tw));
    if (trailing_) {
      const QSize size = trailingSize();
      trailing_->setGeometry(w - size.width(), 0, size.width(), size.height());
    }
  }

  QWidget* icon_;
  StyledText* title_;
  QWidget* detail_;
  QWidget* trailing_;
  qreal iconSize_;
  bool reacts_;
};

}  // namespace

// A track or mail counts only if the host offers to open it, so a row with a track is still linked
// through its mail where tracks are not opened.
bool ForYouDigestRows::linked(const ForYouRow& row, const ForYouDigestOptions& options) {
  return (row.track && options.opensTracks) || (row.mail && options.opensMail);
}

ForYouDigestRows::ForYouDigestRows(ProviderContainer* container, QList<ForYouRow> rows,
                                   int detailLines, QWidget* parent)
    : ForYouDigestRows(container, std::move(rows), ForYouDigestOptions{.detailLines = detailLines},
                       parent) {}

ForYouDigestRows::ForYouDigestRows(ProviderContainer* container, QList<ForYouRow> rows,
                                   ForYouDigestOptions options, QWidget* parent)
    : QWidget(parent), container_(container), rows_(std::move(rows)), options_(std::move(options)) {
  setObjectName(QStringLiteral("digest-rows"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Must exist before the rows are built, because rowView() chooses the kind of detail widget by
  // whether there is a budget.
  if (options_.fitted && options_.adaptive) budget_ = std::make_unique<ForYouLineBudget>();
  // Read before the rows are built so that they start with the right links; the listener at the
  // end covers later changes.
  if (options_.followsMailSwitch && container_)
    options_.opensMail = *container_->read(mailScreenOnProvider);
  QList<QWidget*> views;
  for (int i = 0; i < rows_.size(); ++i) views.append(rowView(rows_[i], i));
  if (options_.fitted) {
    // The indent is the icon's size plus the 12 beside it, 22 + 12 or 19 + 12, so the counter
    // starts under the titles.
    const qreal indent = options_.large ? 34 : 31;
    const qreal small = baseOf(options_.large) - 1.5;
    fit_ = new ForYouFitRows(options_.header, views, [indent, small](int m) -> QWidget* {
      auto* line =
          new StyledText(QStringLiteral("+%1 more").arg(m), TextStyle{.size = small}, &mutedOf);
      line->setObjectName(QStringLiteral("digest-more"));
      line->setContentsMargins(int(indent), 0, 0, 0);
      line->setMaxLines(1);
      return line;
    });
    // With a budget the fitting rows sit inside a wrapper that works on both. fit_ keeps pointing
    // to the rows themselves, while body_ is whatever fills this widget.
    body_ = budget_ ? static_cast<QWidget*>(new ForYouFitBudget(budget_.get(), fit_, this))
                    : static_cast<QWidget*>(fit_);
    body_->setParent(this);
  } else {
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(options_.large ? 16 : 10);
    for (QWidget* view : views) column->addWidget(view);
  }
  // Subscribed last, when parts_ is complete, so a call of setOpensMail() finds all rows in place.
  if (options_.followsMailSwitch && container_)
    mailSwitch_ = container_->listen(
        mailScreenOnProvider, [this](const std::shared_ptr<bool>& on) { setOpensMail(*on); });
}

ForYouDigestRows::~ForYouDigestRows() {
  // The rows' message blocks leave the budget as they go; they go first.
  delete body_;
}

void ForYouDigestRows::setBusy(bool busy, std::optional<QString> busyActionId) {
  options_.busy = busy;
  options_.busyActionId = std::move(busyActionId);
  for (RowParts& parts : parts_) restate(parts);
}

void ForYouDigestRows::setOpensMail(bool on) {
  if (options_.opensMail == on) return;
  options_.opensMail = on;
  for (RowParts& parts : parts_) restate(parts);
}

// Brings one row in line with options_. A status row has only null pointers in its entry, so each
// step is skipped for it.
void ForYouDigestRows::restate(RowParts& parts) {
  const bool isLinked = linked(parts.row, options_);
  if (auto* title = static_cast<ForYouLinkText*>(parts.title.data())) {
    title->setLinked(isLinked);
    title->setObjectName(isLinked ? QStringLiteral("digest-row-link")
                                  : QStringLiteral("digest-row-title"));
  }
  // While busy the title keeps its link look and only the reaction goes, so the text does not
  // change under the reader.
  if (parts.view)
    static_cast<DigestRowView*>(parts.view.data())->setReacts(isLinked && !options_.busy);
  // Any running action rests all buttons, but only the one with the matching id shows as running:
  // with "a" running, the buttons "a" and "b" both rest and "a" alone shows it.
  if (parts.button)
    parts.button->setState(options_.busy || options_.busyActionId.has_value(),
                           parts.row.button && options_.busyActionId == parts.row.button->id);
}

QWidget* ForYouDigestRows::rowView(const ForYouRow& row, int index) {
  // Added before the early return for status rows, so that parts_[index] belongs to rows_[index]
  // for each row. The tap handler below depends on this, which means rows must be built in order.
  parts_.append({row, nullptr, nullptr, nullptr});
  if (row.isStatus()) return statusRow(row, options_.large);
  const bool large = options_.large;
  const qreal base = baseOf(large);
  const qreal iconSize = large ? 22 : 19;
  // Copied because the colour function keeps it and runs later, when the palette is known.
  const QString kind = row.icon;
  const std::optional<ForYouNamedIcon> named = forYouNamedIcon(kind);
  auto* fallback = new ForYouGlyph(named ? named->glyph : iconCodepoint(BrivoIcon::mail), iconSize,
                                   [kind](const AppPalette& p) {
                                     // The light theme's pastel roles are fills: as a mark on the
                                     // card they are taken darker until they read.
                                     return markOn(forYouRowIcon(p, kind).color, p.card);
                                   });
  QWidget* icon = fallback;
  // Art needs the container; without one the glyph stands alone. Otherwise the glyph goes into the
  // icon view as its fallback.
  if (container_ && row.art) icon = new ForYouIconView(*container_, row.art, iconSize, fallback);
  icon->setObjectName(QStringLiteral("digest-row-icon"));

  const TextStyle titleStyle{.size = base, .weight = 600, .lineHeight = 1.3};
  auto* title = new ForYouLinkText(row.title, titleStyle, &inkOf);
  title->setMaxLines(1);

  QWidget* detail = nullptr;
  if (const auto shown = row.shownDetail()) {
    const TextStyle style{.size = base - 1.5, .lineHeight = 1.4};
    // Under a budget the detail is registered with the row's index and has its lines set from
    // there, so the fixed limits below do not apply to it.
    if (budget_) {
      detail = new ForYouMessageLines(*shown, style, &mutedOf, index, budget_.get());
    } else {
      auto* text = new StyledText(*shown, style, &mutedOf);
      // Large chat and group rows pass 0 in place of a line count; other large rows get 8, and the
      // rest get detailLines.
      const bool whole = large && (kind == QLatin1String("chat") || kind == QLatin1String("group"));
      text->setMaxLines(whole ? 0 : large ? 8 : options_.detailLines);
      detail = text;
    }
    detail->setObjectName(QStringLiteral("digest-row-detail"));
  }

  QWidget* trailing = nullptr;
  ForYouRowButtonPill* pill = nullptr;
  // The badge is considered only for rows without a button. A row that has a button shows no
  // badge, even where buttons are not offered.
  if (!row.button) {
    if (row.badge)
      trailing = new RowChip(
          *row.badge, [](const AppPalette& p) { return ColorFade::fade(p.terracotta, 0.6); },
          std::nullopt, TextStyle{.size = 11, .weight = 600}, QMargins(9, 3, 9, 3), 1,
          QStringLiteral("digest-row-badge"));
  } else if (options_.rowActions && container_) {
    // A copy for the handler, since the row is a reference that need not outlive this call.
    const ForYouRowButton button = *row.button;
    pill = new ForYouRowButtonPill(*container_, button, false, false, large);
    connect(pill, &ForYouRowButtonPill::tapped, this,
            [this, button] { emit rowActionTapped(forYouRowAction(button)); });
    trailing = pill;
  }

  auto* view = new DigestRowView(icon, title, detail, trailing, iconSize, false);
  // Whether the row opens something, and what, is read at the tap: the mail screen's switch may
  // have moved since the row was drawn.
  connect(view, &QAbstractButton::clicked, this, [this, index] {
    // Found by index at the tap, because parts_ may move its entries while further rows are being
    // added.
    const ForYouRow& shown = parts_[index].row;
    if (!linked(shown, options_)) return;
    // Once linked() has passed, a failed track test means the row has mail and mail may be opened,
    // so the second branch needs no check of opensMail.
    if (shown.track && options_.opensTracks)
      emit trackOpened(*shown.track);
    else if (shown.mail)
      emit mailOpened(*shown.mail);
  });
  // The entry added at the top is still the last one. The view starts as not reacting, and
  // restate() then gives it its real state from options_.
  RowParts& parts = parts_.last();
  parts.view = view;
  parts.title = title;
  parts.button = pill;
  restate(parts);
  return view;
}

int ForYouDigestRows::heightForWidth(int width) const { return body_->heightForWidth(width); }

QSize ForYouDigestRows::sizeHint() const {
  const int width = std::max(200, body_->sizeHint().width());
  return {width, heightForWidth(width)};
}

void ForYouDigestRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the body, so it is stretched over this widget by hand at each resize.
  body_->setGeometry(rect());
}
