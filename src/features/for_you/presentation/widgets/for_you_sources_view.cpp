/*
 * Builds two views of a card's sources: a compact line of publisher links and a list with one row
 * per source. In both, a tappable widget takes the click for the parts inside it and passes its
 * own copy of the source to the caller's open callback. The list has a plain form for mail and an
 * expanded form, with titles, for X posts and WhatsApp summaries. Both views are returned without
 * a parent, so the caller has to place them.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/brivo_switch.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/di/core_providers.h"
#include "core/text/markdown_links.h"
#include "core/utils/time_format.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/text_action.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"

namespace {

// One source of the short line: its publisher as a muted, underlined link.
class SourceLink final : public Tappable {
 public:
  SourceLink(const QString& publisher, std::function<void()> onTap)
      : text_(new ForYouLinkText(publisher, TextStyle{.size = 12, .lineHeight = 1.4}, forYouMuted(),
                                 this)),
        onTap_(std::move(onTap)) {
    text_->setLinked(true);
    text_->setMaxLines(1);
    // The text covers the whole button, so it must let the mouse through for the click to reach
    // the button.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(publisher);
    connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
  }
  QSize sizeHint() const override { return text_->sizeHint(); }
  // A minimum width of zero lets a narrow row shrink the link below its text, while the height
  // keeps the full line.
  QSize minimumSizeHint() const override { return {0, text_->sizeHint().height()}; }

 protected:
  // There is no layout here, so the text has to follow the button's size by hand.
  void resizeEvent(QResizeEvent*) override { text_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Children paint after their parent, so the ink lies beneath the text.
    paintInk(p, roundedPath(QRectF(rect()), 4), AppPalette::of(this).ink);
  }

 private:
  ForYouLinkText* text_;
  std::function<void()> onTap_;
};

// A source as a row of the list: the whole row is one tap target with an ink ripple.
class SourceRow final : public Tappable {
 public:
  explicit SourceRow(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
  }
  // The row's parts show, but the taps are the row's.
  void own(QWidget* part) {
    // This only changes mouse handling; the part gets its parent from the layout. The search goes
    // through all levels but sees only the children present now, so one added later is not marked
    // itself.
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : part->findChildren<QWidget*>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The layout is installed after construction. Until then the size hints are invalid and the
  // height for width is -1, Qt's value for no preference.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
  bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
  int heightForWidth(int width) const override {
    return layout() ? layout()->totalHeightForWidth(width) : -1;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()), 10), AppPalette::of(this).ink);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

QWidget* forYouSourcesLineView(const QList<ForYouSource>& sources, const QString& key,
                               const ForYouSourceOpen& open) {
  const ForYouSourcesLinePlan plan = forYouSourcesLine(sources);
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* mark = new IconView(BrivoIcon::link, 14, forYouMuted());
  mark->setContentsMargins(0, 2, 0, 0);
  line->addWidget(mark, 0, Qt::AlignTop);
  // The links take the width and wrap onto more lines rather than squeeze.
  auto* links = new WrapRow(0, 0);
  links->setObjectName(QStringLiteral("foryou-sources-links"));
  for (qsizetype i = 0; i < plan.shown.size(); ++i) {
    // The separator is an item of its own in a row without spacing, so the gaps come from the
    // spaces in its text. Two shown sources and three more read "A  ·  B  +3 more".
    if (i > 0)
      links->add(forYouText(QStringLiteral("  ·  "), TextStyle{.size = 12, .lineHeight = 1.4},
                            forYouMuted()));
    const ForYouSource source = plan.shown[i];
    // The callback and the source are captured by value because the plan and the loop variable are
    // gone by the time of a click.
    auto* link = new SourceLink(source.publisher, [open, source] { open(source); });
    link->setObjectName(QStringLiteral("foryou-source-%1").arg(i));
    links->add(link);
  }
  if (plan.more > 0)
    links->add(forYouText(QStringLiteral("  +%1 more").arg(plan.more),
                          TextStyle{.size = 12, .lineHeight = 1.4}, forYouMuted()));
  line->addWidget(links, 1, Qt::AlignTop);
  // The label stands outside the wrapping row, so it stays beside the links however many lines
  // they take.
  if (plan.unverified) {
    line->addSpacing(2);
    line->addWidget(
        forYouText(QStringLiteral("unverified"), TextStyle{.size = 11, .letterSpacing = 0.6},
                   forYouMuted(), QStringLiteral("foryou-unverified")),
        0, Qt::AlignTop);
  }
  return box;
}

QWidget* forYouMailList(ProviderContainer& container, const ForYouCard& card, const QString& key,
                        const ForYouSourceOpen& open) {
  // A card without a kind gets an empty string, which matches none of the X kinds, so it is shown
  // as mail unless it is a WhatsApp summary.
  const QString kind = card.kind.value_or(QString());
  const bool posts = kind == QLatin1String("x_digest") || kind == QLatin1String("x_topics") ||
                     kind == QLatin1String("x_bookmarks");
  // WhatsApp wins if a card counts as both: the heading tests it first and the mark excludes it
  // from the posts glyph.
  const bool whatsApp = card.isWhatsAppSummary();
  // Expanded rows add the source's title and align the mark and date to the top, since the text
  // may run over several lines. Mail rows hold one line and centre them.
  const bool expanded = posts || whatsApp;
  auto* box = new QWidget;
  box->setObjectName(key);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionCaps(whatsApp ? QStringLiteral("Open in WhatsApp")
                                    : posts  ? QStringLiteral("Posts on X")
                                             : QStringLiteral("From your mail"),
                                    {}, 0.25));
  column->addSpacing(8);
  const auto clock = container.read(clockProvider);
  for (qsizetype i = 0; i < card.sources.size(); ++i) {
    const ForYouSource source = card.sources[i];
    auto* row = new SourceRow([open, source] { open(source); });
    row->setObjectName(QStringLiteral("foryou-source-row-%1").arg(i));
    row->setAccessibleName(source.publisher);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    // The cast gives both branches a common type; two unrelated widget pointers would not compile
    // in one conditional.
    QWidget* mark =
        posts && !whatsApp
            ? static_cast<QWidget*>(new ForYouGlyph(0xE0E6, 16, forYouMuted(),
                                                    IconStyle::rounded))  // @
            : new IconView(whatsApp ? BrivoIcon::chatBubble : BrivoIcon::mail, 16, forYouMuted());
    row->own(mark);
    line->addWidget(mark, 0, expanded ? Qt::AlignTop : Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* publisher =
        new ForYouLinkText(source.publisher, TextStyle{.size = 13, .lineHeight = 1.4}, forYouInk());
    publisher->setLinked(true);
    publisher->setMaxLines(1);
    row->own(publisher);
    texts->addWidget(publisher);
    // Mail rows leave the title out even when the source has one.
    if (expanded && !source.title.isEmpty()) {
      auto* title =
          forYouText(source.title, TextStyle{.size = 13, .lineHeight = 1.4}, forYouMuted());
      title->setMaxLines(8);
      row->own(title);
      texts->addWidget(title);
    }
    line->addLayout(texts, 1);
    if (source.date) {
      const QDateTime when = QDateTime::fromString(*source.date, Qt::ISODateWithMs);
      // A date that does not parse leaves the row without a label instead of showing a wrong one.
      if (when.isValid()) {
        // The label is given as a function of the clock, not as fixed text, so it can be worked
        // out again for a later time. The date itself is parsed once.
        auto* date = new ForYouAgeText(
            *clock,
            [when, expanded](const Clock& at) {
              return expanded ? ageLabel(when, at) : receivedLabel(when, at);
            },
            TextStyle{.size = 13}, forYouMuted());
        row->own(date);
        line->addWidget(date, 0, expanded ? Qt::AlignTop : Qt::AlignVCenter);
      }
    }
    column->addWidget(row);
  }
  return box;
}
