/*
 * Shows one switch per inbox class and keeps the list in step with the inbox controls provider.
 * Each state the provider reports rebuilds the whole column through render(): rows when controls
 * are there, a retry line on an error without them, and otherwise nothing. A click does not change
 * a switch by itself; it goes to flip(), which confirms a turn-off, writes to the provider and
 * leaves the new look to the next render.
 */
#include "features/apps/presentation/widgets/inbox_controls_section.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/brivo_switch.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"

namespace {

constexpr auto kCaption = "What Brivo reads in Gmail";
constexpr auto kNote = "Turning one off clears the cards Brivo made from that mail.";
constexpr auto kLoadFailed = "Couldn't load these switches.";

// Material Symbols code points of the kinds' marks (outlined).
char32_t glyphOf(InboxClass kind) {
  switch (kind) {
    case InboxClass::transactional:
      return 0xEF6E;  // receipt_long
    case InboxClass::threads:
      return 0xE0BF;  // forum
    case InboxClass::money:
      return 0xE84F;  // account_balance
    case InboxClass::health:
      return 0xE550;  // local_pharmacy
  }
  return 0xEF6E;
}

// Takes its colour from the palette at each paint. The side is rounded up to whole points, so a
// fractional size is not clipped.
class GlyphView final : public QWidget {
 public:
  GlyphView(char32_t glyph, qreal size) : glyph_(glyph), size_(size) {
    setFixedSize(qCeil(size), qCeil(size));
  }
  QSize sizeHint() const override { return {qCeil(size_), qCeil(size_)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIconGlyph(painter, QRectF(rect()), glyph_, AppPalette::of(this).ink, size_);
  }

 private:
  char32_t glyph_;
  qreal size_;
};

// One switch: the kind's mark in a soft circle, its title over its description, the switch.
// The row is one node for accessibility: the switch, named by the title.
QWidget* classRow(InboxClass kind, bool on, BrivoSwitch*& toggle) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("inbox-controls-row-") + wireName(kind));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 12, 16, 12);
  line->setSpacing(12);
  line->addWidget(new SoftCircle(new GlyphView(glyphOf(kind), 20), 40), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new StyledText(titleOf(kind), TextStyle{.size = 15, .weight = 500},
                               [](const AppPalette& p) { return p.ink; });
  auto* description = new StyledText(descriptionOf(kind), TextStyle{.size = 13, .lineHeight = 1.35},
                                     [](const AppPalette& p) { return p.muted; });
  texts->addWidget(title);
  texts->addWidget(description);
  line->addLayout(texts, 1);
  toggle = new BrivoSwitch(on);
  toggle->setObjectName(InboxControlsSection::toggleKey(kind));
  toggle->setAccessibleName(titleOf(kind));
  toggle->setAccessibleDescription(descriptionOf(kind));
  line->addWidget(toggle, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

InboxControlsSection::InboxControlsSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("inbox-controls"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  // Fire::now calls render() during this call, so the column must already be set up.
  sub_ = container_.listen(
      inboxControlsProvider,
      [this](const AsyncValue<std::optional<InboxControls>>& state) { render(state); }, Fire::now);
}

QString InboxControlsSection::toggleKey(InboxClass kind) {
  // The row's own object name has an extra "row-" before the kind, so row and switch can be found
  // separately.
  return QStringLiteral("inbox-controls-") + wireName(kind);
}

void InboxControlsSection::render(const AsyncValue<std::optional<InboxControls>>& state) {
  clearLayout(column_);
  // Two levels of absence: a null pointer means no value yet, an empty optional means a value that
  // holds no controls. Both lead to the branch below, where only an error keeps the section
  // visible.
  const std::optional<InboxControls>* controls = state.valueOrNull();
  if (!controls || !*controls) {
    if (!state.hasError()) {
      hide();
      return;
    }
    show();
    column_->addWidget(new SectionCaps(QString::fromUtf8(kCaption)));
    auto* failed = new QWidget;
    auto* line = new QHBoxLayout(failed);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QuietNote(QString::fromUtf8(kLoadFailed)), 1);
    auto* retry = new TextAction(QStringLiteral("Try again"), [this] {
      detach(container_.read(inboxControlsProvider)->refresh(), "retry the inbox controls");
    });
    retry->setObjectName(QStringLiteral("inbox-controls-retry"));
    line->addWidget(retry);
    column_->addWidget(failed);
    return;
  }
  show();
  column_->addWidget(new SectionCaps(QString::fromUtf8(kCaption)));
  QList<QWidget*> rows;
  for (InboxClass kind : kInboxClasses) {
    BrivoSwitch* toggle = nullptr;
    rows.append(classRow(kind, (*controls)->isOn(kind), toggle));
    // With the switch on, a click arrives as on = false: the switch is put back to on and
    // flip(kind, false) asks first. A refusal or a failed write then needs no undoing. The
    // captured pointer belongs to the sender itself, so it is valid whenever this runs.
    connect(toggle, &BrivoSwitch::clicked, this, [this, kind, toggle](bool on) {
      // The switch shows the state; the row asks and sets it.
      toggle->setChecked(!on);
      flip(kind, on);
    });
  }
  column_->addWidget(new RowCard(rows, 22));
  column_->addWidget(new QuietNote(QString::fromUtf8(kNote)));
}

// Turning on goes straight to the write; turning off asks first, because it also clears cards.
void InboxControlsSection::flip(InboxClass kind, bool on) {
  const auto run = [](QPointer<InboxControlsSection> self, InboxClass kind,
                      bool on) -> QCoro::Task<> {
    if (!on) {
      const bool yes = co_await confirm(
          self, QStringLiteral("Turn off"), QStringLiteral("Stop reading ") + nounOf(kind) + '?',
          QStringLiteral("Brivo will clear the cards it made from ") + nounOf(kind) +
              QStringLiteral(". You can turn this back on any time."),
          true);
      // The section may be destroyed while the dialog is open, so it is checked before its
      // container is used. When turning on, nothing has suspended yet, so the section is still
      // there.
      if (!yes || !self) co_return;
    }
    auto controls = self->container_.read(inboxControlsProvider);
    const auto change = [&controls, kind, on] { return controls->set(kind, on); };
    const auto [failure] = co_await settle(change);
    // The write may outlast the section; its failure is then not shown.
    if (failure && self) showError(self, failure);
  };
  detach(run(QPointer(this), kind, on), "change an inbox control");
}
