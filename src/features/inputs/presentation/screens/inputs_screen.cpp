/*
 * Builds the Inputs page and keeps it in step with the providers. The constructor hands buildBody
 * to the composer page, then listens to the memories and mailboxes, whose render methods fill the
 * places buildBody made. Text sent from the composer goes through teach(), which adds a memory and
 * then reloads the know-you data. The refresh button and the shortcut share refresh(). Both
 * coroutines can outlive the widget, so they hold a guarded pointer to it and test that before
 * touching the page again.
 */
#include "features/inputs/presentation/screens/inputs_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/glyphs.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/thin_scroll_bar.h"
#include "core/widgets/wrap_row.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/inputs/presentation/widgets/assistant_logo.h"
#include "features/inputs/presentation/widgets/context_import_sheet.h"
#include "features/profile/presentation/providers/profile_providers.h"
#include "features/profile/presentation/widgets/know_you_section.h"
#include "features/settings/presentation/providers/settings_lists.h"

namespace {

// "✉  Connect email" in a dashed stadium.
class ConnectEmailButton final : public Tappable {
 public:
  explicit ConnectEmailButton(std::function<void()> onTap) {
    setObjectName(QStringLiteral("inputs-connect-email"));
    setText(QString::fromUtf8("✉  Connect email"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(40);
    connect(this, &QAbstractButton::clicked, this, std::move(onTap));
  }
  QSize sizeHint() const override {
    const QFont label = TextStyle{.size = 13.5, .weight = 500}.font();
    // The extra 36 leaves 18 on each side of the label, and rounding up keeps the text from being
    // cut: an advance of 110.2 gives a width of 147.
    return QSize(qCeil(QFontMetricsF(label).horizontalAdvance(text()) + 36), 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ink goes down first, so that the dashes and the label stay visible on top of it.
    paintInk(p, stadiumPath(rect()), palette.ink);
    DashedOutlinePainter outline;
    outline.color = palette.muted;
    outline.paint(p, size());
    p.setFont(TextStyle{.size = 13.5, .weight = 500}.font());
    p.setPen(palette.muted);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

QWidget* section(const QString& label) { return new SectionCaps(label, QMargins(2, 26, 0, 10)); }

}  // namespace

QString InputsScreen::countLine(int count) {
  // Only 1 takes the singular; 0 falls through to "0 things learned about you".
  if (count == 1) return QStringLiteral("1 thing learned about you");
  return QString::number(count) + QStringLiteral(" things learned about you");
}

InputsScreen::InputsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::inputs));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  // The send callback is held by the composer page, so it checks this pointer rather than assume
  // the screen is still there.
  QPointer<InputsScreen> self(this);
  page_ = new ComposerPage(
      container, [this](const QMargins& insets) { return buildBody(insets); },
      QString::fromUtf8(kHint),
      [self](const QString& text) {
        if (self) detach(self->teach(text), "teach a memory");
      });
  fill->addWidget(page_);
  addRefreshShortcut(this, [this] { detach(refresh(), "inputs refresh"); });

  // Fire::now delivers the current state during the call, so the page fills without waiting for a
  // change. That is why both listeners come after the composer page is created; the render methods
  // return early if their widgets have not been built.
  subscriptions_.push_back(container.listen(
      memoriesProvider,
      [this](const AsyncValue<QList<Memory>>& memories) { renderCount(memories); }, Fire::now));
  subscriptions_.push_back(container.listen(
      connectedMailboxesProvider,
      [this](const QList<ConnectedApp>& mailboxes) { renderMailboxes(mailboxes); }, Fire::now));
}

QWidget* InputsScreen::buildBody(const QMargins& insets) {
  auto* scroll = pageScroll(nullptr);
  styleThinScrollBar(scroll->verticalScrollBar());
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(insets);
  column->setSpacing(0);
  auto* reload = new RefreshButton([this] { detach(refresh(), "inputs refresh"); });
  reload->setObjectName(QStringLiteral("inputs-refresh"));
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("What Brivo knows"),
                                   {.trailing = reload}));
  column->addSpacing(14);
  column->addWidget(new StyledText(QStringLiteral("The more Brivo knows, the better it helps you."),
                                   TextStyle{.size = 15, .lineHeight = 1.4}, &muted));
  count_ = new StyledText({}, TextStyle{.size = 13, .weight = 600}, &ink);
  count_->setObjectName(QStringLiteral("inputs-count"));
  count_->setContentsMargins(0, 10, 0, 0);
  // Hidden until renderCount has a list to count, so no empty line or false zero shows during the
  // first load.
  count_->hide();
  column->addWidget(count_);

  column->addWidget(section(QStringLiteral("What Brivo knows")));
  knowYou_ = new KnowYouSection(container_);
  column->addWidget(knowYou_);

  column->addWidget(section(QStringLiteral("Email accounts")));
  // Only an empty slot is made here. renderMailboxes puts its block into it, which keeps the block
  // in place between the sections whenever it is replaced.
  mailboxSlot_ = new QVBoxLayout;
  mailboxSlot_->setSpacing(0);
  column->addLayout(mailboxSlot_);

  column->addWidget(section(QStringLiteral("Learn from my AI")));
  auto* sources = new QHBoxLayout;
  sources->setSpacing(10);
  for (const ImportAssistant& assistant : sourceAssistants()) {
    // The assistant is captured by value, because the tap comes long after the loop variable is
    // gone.
    auto* card = new AssistantTile(assistant, 32, true, [this, assistant] {
      detach(showContextImportSheet(this, container_, assistant), "import sheet");
    });
    card->setObjectName(sourceKey(assistant));
    sources->addWidget(card);
  }
  column->addLayout(sources);
  column->addStretch(1);
  // The scroll area takes ownership of the body, and with it of the widgets laid out in it.
  scroll->setWidget(body);
  return scroll;
}

void InputsScreen::renderCount(const AsyncValue<QList<Memory>>& memories) {
  // Until the list has a value nothing is counted; a reload keeps the line it had.
  const QList<Memory>* list = memories.valueOrNull();
  if (!list || !count_) return;
  count_->setText(countLine(int(list->size())));
  count_->show();
}

void InputsScreen::renderMailboxes(const QList<ConnectedApp>& mailboxes) {
  if (!mailboxSlot_) return;
  // The old block is hidden at once because deleteLater waits for the event loop, and until then
  // it would show beside its successor. Both branches below assign a new block, so the pointer
  // never stays on the one being deleted.
  if (mailboxes_) {
    mailboxes_->hide();
    mailboxes_->deleteLater();
  }
  if (mailboxes.isEmpty()) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ConnectEmailButton([this] {
      // Prefers the navigator found from this widget and falls back to the container's when there
      // is none.
      if (Navigator* navigator = Navigator::of(this))
        navigator->push(QStringLiteral("/connectors"));
      else
        container_.read(navigatorProvider)->push(QStringLiteral("/connectors"));
    }));
    row->addStretch(1);
    mailboxes_ = box;
  } else {
    auto* chips = new WrapRow(8);
    for (const ConnectedApp& mailbox : mailboxes) {
      // Copied for the tap handler, which outlives this pass of the loop.
      const QString slug = mailbox.slug;
      // One app can give several chips: two linked addresses under the slug "gmail" make two
      // chips, both named "inputs-mailbox-gmail" and both opening that app.
      for (const QString& label : chipLabels(mailbox)) {
        auto* chip = new ChipPill(
            label, false, [this, slug] { openApp(slug); }, new IconView(BrivoIcon::mail, 14));
        chip->setObjectName(QStringLiteral("inputs-mailbox-") + slug);
        chips->add(chip);
      }
    }
    mailboxes_ = chips;
  }
  mailboxes_->setObjectName(QStringLiteral("inputs-mailboxes"));
  mailboxSlot_->addWidget(mailboxes_);
}

void InputsScreen::openApp(const QString& slug) {
  openAppPage(container_, slug, AppEntry::inputs, Navigator::of(this));
}

// The text is taken by value, so it lives in the coroutine while the save is awaited.
QCoro::Task<> InputsScreen::teach(QString text) {
  QPointer<InputsScreen> self(this);
  // Fetched before the first suspension: once the screen is gone, its container_ member can't be
  // read, yet the know-you reload below still needs the container.
  ProviderContainer& container = container_;
  auto memories = container.read(memoriesProvider);
  try {
    co_await memories->add(text);
  } catch (const std::exception& error) {
    // Without a screen there is nowhere to show the error or put the words back, so the task just
    // ends.
    if (!self) co_return;
    showError(self, error);
    // The words stay, so the user can send them again.
    self->page_->setComposerText(text);
    co_return;
  }
  // The toast needs the screen, but the reload after it runs either way, since the memory has been
  // added.
  if (self) BrivoToast::success(self, QStringLiteral("Learned."));
  co_await refreshKnowYou(container);
}

QCoro::Task<> InputsScreen::refresh() {
  // A second request during a reload is dropped, not queued, so pressing F5 repeatedly starts no
  // overlapping reloads.
  if (refreshing_) co_return;
  QPointer<InputsScreen> self(this);
  refreshing_ = true;
  ProviderContainer& container = container_;
  // Both at once; the indicator ends when both have.
  auto memories = container.read(memoriesProvider);
  // QCoro tasks start running when called, so both reloads are under way before the first is
  // awaited. Awaiting each call directly would run them one after the other.
  auto reloadMemories = memories->refresh();
  auto reloadKnowYou = refreshKnowYou(container);
  co_await std::move(reloadMemories);
  co_await std::move(reloadKnowYou);
  // The screen may have been closed during the reloads, and the flag goes with it.
  if (self) self->refreshing_ = false;
}

void registerInputsScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::inputs, [](ProviderContainer& container, const ScreenArgs&) {
    return new InputsScreen(container);
  });
}
