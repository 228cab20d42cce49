/*
 * Lists the steps of a run as rows of a mark, a sentence and sometimes a site, and folds long
 * lists behind a toggle row. New inputs or a change of the open state lead to rebuild(), which
 * empties the column and builds the rows again from the stored entries and flags. rebuild()
 * decides which entries show and which row is current; addStep and addToggle turn those choices
 * into widgets. A tap on a toggle returns to setExpanded through the event loop, which closes the
 * circle.
 */
#include "features/browser/presentation/widgets/task_timeline.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/contrast.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/pulsing_dot.h"
#include "records/step_narration.h"

namespace {

constexpr int kMarkBox = 16;
constexpr qreal kMarkSize = 15;
constexpr qreal kTextSize = 13.5;
constexpr qreal kHostSize = 12;
// One pulse of the current row's dot: fading out and back in again.
constexpr auto kPulseLeg = std::chrono::milliseconds(650);

// The pause sign of a row that waits for the user.
class PauseMark final : public QWidget {
 public:
  PauseMark() { setFixedSize(kMarkBox, kMarkBox); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(terracottaMark(AppPalette::of(this)));
    const qreal bar = 3, gap = 3, height = 10;
    // In the 16 px box, left is (16 - 6 - 3) / 2 = 3.5 and top is 3, so the bars cover 3.5 to 6.5
    // and 9.5 to 12.5.
    const qreal left = (width() - 2 * bar - gap) / 2, top = (this->height() - height) / 2;
    p.drawRoundedRect(QRectF(left, top, bar, height), 1, 1);
    p.drawRoundedRect(QRectF(left + bar + gap, top, bar, height), 1, 1);
  }
};

// Gives marks of different sizes the same 16 px footprint, so the sentences beside them start at
// the same x.
QWidget* markBox(QWidget* mark) {
  auto* box = new QWidget;
  box->setFixedSize(kMarkBox, kMarkBox);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mark, 0, Qt::AlignCenter);
  return box;
}

QWidget* iconMark(BrivoIcon icon, IconView::ColorFn color, const QString& name) {
  auto* view = new IconView(icon, kMarkSize, std::move(color));
  // The name goes on the icon, not on the box that is returned around it.
  view->setObjectName(name);
  return markBox(view);
}

// A row that opens or closes the block, tappable as a whole.
class ToggleRow final : public Tappable {
 public:
  ToggleRow(QWidget* mark, const QString& label, const QString& action, std::function<void()> onTap)
      : onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("timeline-toggle"));
    // The button's own text is not painted here, since paintEvent draws nothing but the ink; it
    // serves as the accessible name, while the child labels show the words.
    setText(action.isEmpty() ? label : label + QStringLiteral(" · ") + action);
    setAccessibleName(text());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(0);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* labelText = new StyledText(label, TextStyle{.size = kTextSize}, [](const AppPalette& p) {
      return ColorFade::fade(p.ink, 0.78);
    });
    labelText->setObjectName(QStringLiteral("timeline-toggle-label"));
    labelText->setMaxLines(1);
    // The action follows the label; the label gives way when the row is narrow.
    labelText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(labelText, 0);
    if (!action.isEmpty()) {
      auto* tail = new StyledText(QStringLiteral(" · ") + action,
                                  TextStyle{.size = kTextSize, .weight = 500},
                                  [](const AppPalette& p) { return p.primary; });
      tail->setObjectName(QStringLiteral("timeline-toggle-action"));
      row->addWidget(tail, 0);
    }
    row->addStretch(1);
    // Runs after the labels and the mark have joined the row, so that they are all found. Presses
    // then pass through them to the button.
    for (QWidget* child : findChildren<QWidget*>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
  }

  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(QRectF(rect()).adjusted(-4, 0, 4, 0), 8), AppPalette::of(this).ink);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

TaskTimeline::TaskTimeline(QList<TimelineEntry> entries, bool live, bool waiting, QWidget* parent)
    : QWidget(parent),
      entries_(std::move(entries)),
      live_(live),
      waiting_(waiting),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("task-timeline"));
  setAccessibleName(QStringLiteral("Brivo\u2019s steps"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(4);
  rebuild();
}

void TaskTimeline::setInputs(QList<TimelineEntry> entries, bool live, bool waiting) {
  // Equal inputs leave the rows alone; a rebuild would replace them all, along with the pulsing
  // dot of the current step.
  if (entries == entries_ && live == live_ && waiting == waiting_) return;
  entries_ = std::move(entries);
  live_ = live;
  waiting_ = waiting;
  rebuild();
}

void TaskTimeline::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  rebuild();
}

void TaskTimeline::rebuild() {
  clearLayout(column_);
  const qsizetype n = entries_.size();
  if (n == 0) return;

  // A finished block of up to three steps falls through and shows its rows without a toggle. With
  // five steps it becomes one row such as "5 steps", followed by the site when siteOfRun finds
  // one.
  if (!expanded_ && !live_ && n > kCollapsedRows) {
    QString label = QString::number(n) + QStringLiteral(" steps");
    if (const std::optional<QString> host = siteOfRun(entries_))
      label += QStringLiteral(" on ") + siteName(*host);
    addToggle(ToggleMark::done, label, QStringLiteral("Show"));
    return;
  }

  // A closed live block starts at the third row from the end: with n = 5, first is 2 and the
  // toggle reads "2 earlier steps". With three or fewer entries, or in any other block that gets
  // here, first is 0.
  const qsizetype first = live_ && !expanded_ ? std::max<qsizetype>(0, n - kCollapsedRows) : 0;
  if (first > 0)
    addToggle(ToggleMark::more,
              first == 1 ? QStringLiteral("1 earlier step")
                         : QString::number(first) + QStringLiteral(" earlier steps"),
              QStringLiteral("Show"));
  // Tracks the last site named among the rows built here, not among hidden ones, so the first
  // visible step with a site shows it even when a hidden step had the same one.
  std::optional<QString> lastHost;
  for (qsizetype i = first; i < n; ++i) {
    const std::optional<QString>& host = entries_[i].narration.host;
    const bool named = host && !host->isEmpty();
    // A site is shown when it differs from the last one named. For the sites a, none, a, b it
    // appears on the first and the fourth row, because a step without a site leaves lastHost as it
    // was.
    addStep(entries_[i], live_ && i == n - 1, named && host != lastHost);
    if (named) lastHost = host;
  }
  // Three rows or fewer would look the same closed, so there is nothing to fold away.
  if (expanded_ && n > kCollapsedRows)
    addToggle(ToggleMark::fewer, QStringLiteral("Fewer steps"), QString());
}

void TaskTimeline::addToggle(ToggleMark mark, const QString& label, const QString& action) {
  QWidget* markView = mark == ToggleMark::done
                          ? iconMark(
                                BrivoIcon::check, [](const AppPalette& p) { return p.success; },
                                QStringLiteral("timeline-mark-check"))
                      : mark == ToggleMark::more
                          ? iconMark(
                                BrivoIcon::expandMore, [](const AppPalette& p) { return p.muted; },
                                QStringLiteral("timeline-mark-more"))
                          : iconMark(
                                BrivoIcon::expandLess, [](const AppPalette& p) { return p.muted; },
                                QStringLiteral("timeline-mark-fewer"));
  // Both "Show" rows open the block; the "Fewer steps" row is the one that closes it.
  const bool opens = mark != ToggleMark::fewer;
  // The queued call has the timeline as its context, so Qt drops it if the timeline is destroyed
  // first. The wanted state is captured instead of flipped, so a second queued tap on the same row
  // ends in the early return of setExpanded.
  column_->addWidget(new ToggleRow(markView, label, action, [this, opens] {
    // The row that was tapped goes with the rebuild: let its click finish first.
    QMetaObject::invokeMethod(
        this, [this, opens] { setExpanded(opens); }, Qt::QueuedConnection);
  }));
}

void TaskTimeline::addStep(const TimelineEntry& entry, bool current, bool showHost) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("timeline-step"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(8);
  QWidget* mark;
  // The order matters: an error outranks the current step, so a failed last row of a live block
  // gets the warning sign, though its sentence keeps the stronger current style. waiting_ counts
  // for the current row alone.
  if (entry.error) {
    mark = iconMark(
        BrivoIcon::priorityHigh, [](const AppPalette& p) { return p.muted; },
        QStringLiteral("timeline-mark-warning"));
  } else if (current && waiting_) {
    auto* pause = new PauseMark;
    pause->setObjectName(QStringLiteral("timeline-mark-pause"));
    mark = markBox(pause);
  } else if (current) {
    auto* dot = new PulsingDot([](const AppPalette& p) { return terracottaMark(p); }, 6,
                               Clock::Duration(0), kPulseLeg);
    dot->setObjectName(QStringLiteral("timeline-mark-current"));
    mark = markBox(dot);
  } else {
    mark = iconMark(
        BrivoIcon::check, [](const AppPalette& p) { return p.success; },
        QStringLiteral("timeline-mark-check"));
  }
  // Aligned to the top, so the mark stays beside the first line when the sentence wraps or a site
  // follows below.
  line->addWidget(mark, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(1);
  auto* sentence = new StyledText(
      entry.narration.text, TextStyle{.size = kTextSize, .weight = current ? 500 : 400},
      current
          ? StyledText::ColorFn([](const AppPalette& p) { return p.ink; })
          : StyledText::ColorFn([](const AppPalette& p) { return ColorFade::fade(p.ink, 0.78); }));
  sentence->setObjectName(QStringLiteral("timeline-sentence"));
  texts->addWidget(sentence);
  if (showHost) {
    // rebuild() sets showHost only for a step whose host is present and not empty, which makes
    // this dereference valid.
    auto* host = new StyledText(*entry.narration.host, TextStyle{.size = kHostSize},
                                [](const AppPalette& p) { return p.muted; });
    host->setObjectName(QStringLiteral("timeline-host"));
    host->setMaxLines(1);
    texts->addWidget(host);
  }
  line->addLayout(texts, 1);
  column_->addWidget(row);
}
