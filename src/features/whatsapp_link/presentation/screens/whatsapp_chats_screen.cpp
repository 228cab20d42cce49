/*
 * Shows the WhatsApp chat picker while the link is connected, and otherwise a page with a back
 * button and a message. WhatsAppChatsScreen listens to the link and swaps its single content
 * widget. WaChatPicker listens to the picker's state and the new chats, and its render() brings
 * the widgets in line with them; taps go to the notifier, and the changed state comes back through
 * render(). Saving and unlinking hold a QPointer to the widget and check it after the wait, as the
 * user may leave meanwhile.
 */
#include "features/whatsapp_link/presentation/screens/whatsapp_chats_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/screen_registry.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/hidden_while_typing.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/popup_menu.h"
#include "core/widgets/state_views.h"
#include "features/whatsapp_link/presentation/providers/chat_picker_provider.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"
#include "features/whatsapp_link/presentation/screens/wa_navigation.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_list.h"
#include "features/whatsapp_link/presentation/widgets/wa_link_steps.h"

namespace {

constexpr auto kLinkPath = "/apps/whatsapp";

// The stretches of 1 above and 2 below put the child a third of the way down the spare height: of
// 300 spare pixels, 100 lie above it and 200 below.
QWidget* centred(QWidget* child) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 24, 12, 24);
  column->addStretch(1);
  column->addWidget(child, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return box;
}

// Hidden while typing, as tall as its wrapped lines need at the width it is given.
class WrappedWhileTyping final : public HiddenWhileTyping {
 public:
  explicit WrappedWhileTyping(QWidget* child) : HiddenWhileTyping(child), child_(child) {}
  bool hasHeightForWidth() const override { return true; }
  // Scales the child's wrapped height by shown(), so the layout gives up the room as the text
  // hides: a child 80 high takes 40 when shown() is 0.5.
  int heightForWidth(int width) const override {
    return qRound(child_->heightForWidth(width) * shown());
  }

 private:
  QWidget* child_;
};

// Zero has its own sentence, since saving an empty choice is allowed; 1 reads "1 chat" and 2 reads
// "2 chats".
QString savedText(int kept) {
  if (kept == 0) return QStringLiteral("Brivo won't read any chats");
  return QStringLiteral("Brivo can now see ") + QString::number(kept) +
         (kept == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats"));
}

}  // namespace

WaChatPicker::WaChatPicker(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("wa-chat-picker"));
  auto* column = new QVBoxLayout(this);
  const QMargins padding = pagePadding(this, 16);
  column->setContentsMargins(padding);
  column->setSpacing(12);

  auto* menu = new IconAction(BrivoIcon::moreVert, QStringLiteral("More"),
                              [this] { detach(openMenu(), "WhatsApp chats menu"); });
  menu->setObjectName(QStringLiteral("wa-chats-menu"));
  menu_ = menu;
  column->addWidget(new PageHeader(PageHeaderVariant::back, {},
                                   {.trailing = menu, .onBack = [this] { back(); }}));

  // The line built from these caps is written once. The count that render() writes uses the
  // current caps.
  const ChatPickerState first = container_.readState(chatPickerProvider);
  auto* header = new QWidget;
  auto* texts = new QVBoxLayout(header);
  texts->setContentsMargins(0, 0, 0, 4);
  texts->setSpacing(8);
  texts->addWidget(new StyledText(QStringLiteral("Choose chats for Brivo"), pageTitleStyle(28)));
  texts->addWidget(new QuietNote(QStringLiteral(
      "Brivo fetches only the names of your chats. It monitors only those chats you give it "
      "access to.")));
  texts->addWidget(new QuietNote(QStringLiteral("Pick up to ") +
                                 QString::number(first.contactsCap) +
                                 QStringLiteral(" people and ") + QString::number(first.groupsCap) +
                                 QStringLiteral(" groups.")));
  column->addWidget(new WrappedWhileTyping(header));

  tabs_ = new SegmentedPills({QStringLiteral("Contacts"), QStringLiteral("Groups")}, 0,
                             [this](int index) {
                               auto picker = container_.read(chatPickerProvider);
                               detach(picker->setTab(index == 1 ? WaTab::groups : WaTab::contacts),
                                      "switch WhatsApp lists");
                             });
  tabs_->setObjectName(QStringLiteral("wa-chats-tabs"));
  column->addWidget(tabs_);
  search_ = new SearchPill(
      QStringLiteral("Search by name or number"),
      [this](const QString& text) {
        // The text waits for kSearchDelay before it is searched. The notifier is looked up when
        // the timer fires, and search() ignores text that matches the current query once trimmed.
        searchDelay_ = container_.read(clockProvider)->singleShot(kSearchDelay, [this, text] {
          detach(container_.read(chatPickerProvider)->search(text), "search WhatsApp chats");
        });
      },
      QStringLiteral("wa-chats-search"));
  column->addWidget(search_);
  count_ =
      new StyledText(QString(), TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; });
  count_->setObjectName(QStringLiteral("wa-chats-count"));
  column->addWidget(count_);

  model_ = new WaChatListModel(this);
  list_ = new WaChatListView(container_, model_);
  list_->setObjectName(QStringLiteral("wa-chats-list"));
  // The list changes nothing itself: toggle() may refuse the chat at the cap, and the rows follow
  // the state that comes back.
  connect(list_, &WaChatListView::chatTapped, this,
          [this](const WaChat& chat) { container_.read(chatPickerProvider)->toggle(chat); });
  connect(list_, &WaChatListView::moreNeeded, this, [this] {
    detach(container_.read(chatPickerProvider)->loadMore(), "load more WhatsApp chats");
  });
  connect(list_, &WaChatListView::retryMoreTapped, this, [this] {
    detach(container_.read(chatPickerProvider)->retryMore(), "load more WhatsApp chats again");
  });
  // The list and the replacement body share this slot; render() shows one of them at a time.
  bodySlot_ = new QVBoxLayout;
  bodySlot_->setContentsMargins(0, 0, 0, 0);
  bodySlot_->addWidget(list_);
  column->addLayout(bodySlot_, 1);

  // Starts without label or action; render() sets both to fit the state.
  done_ = new InkPill(QString(), {}, {.key = QStringLiteral("wa-chats-done")});
  column->addWidget(done_);

  // chatPickerProvider lives while it is watched, so these subscriptions also keep the choice
  // alive as long as this widget holds them.
  subscriptions_.push_back(
      container_.listen(chatPickerProvider, [this](const ChatPickerState&) { render(); }));
  subscriptions_.push_back(container_.listen(
      waNewChatsProvider, [this](const AsyncValue<QList<WaChat>>&) { render(); }));
  // Draws the state as it is now; the listeners above take care of later changes.
  render();
}

// Works from the current state, not from what changed, so it can be called at any time, as done()
// does for saving_.
void WaChatPicker::render() {
  const ChatPickerState s = container_.readState(chatPickerProvider);
  tabs_->setSelected(s.tab == WaTab::groups ? 1 : 0);
  tabs_->setBadges({int(s.pickedIn(WaTab::contacts)), int(s.pickedIn(WaTab::groups))});
  QString count = QStringLiteral("Contacts ") + QString::number(s.pickedIn(WaTab::contacts)) +
                  QStringLiteral(" of ") + QString::number(s.contactsCap) +
                  QStringLiteral(" · Groups ") + QString::number(s.pickedIn(WaTab::groups)) +
                  QStringLiteral(" of ") + QString::number(s.groupsCap);
  // Looks at the list on screen alone: with 10 of 10 contacts and 2 of 5 groups the hint shows
  // under Contacts but not under Groups.
  if (s.atCap(s.tab)) count += QStringLiteral(" · Remove one to add another");
  count_->setText(count);

  // Without an action until the choice is known, since saving earlier would send an incomplete
  // list of keys. While a save runs the action is off as well, so a second tap cannot start
  // another.
  if (!s.ready) {
    done_->setLabel(QStringLiteral("Loading your chats…"));
    done_->setOnTap({});
  } else if (saving_) {
    done_->setLabel(QStringLiteral("Saving…"));
    done_->setOnTap({});
  } else {
    done_->setLabel(QStringLiteral("Done (") + QString::number(s.picked.size()) + ")");
    done_->setOnTap([this] { detach(done(), "save the WhatsApp chats"); });
  }

  QWidget* body = nullptr;
  QString shown;
  // The order matters: loading hides an old error, and an error hides the rows. `shown` names the
  // outcome, and `body` stays null when the list itself is to be seen.
  if (s.loading) {
    shown = QStringLiteral("loading");
    body = centred(new BrivoLoader(22));
  } else if (s.error) {
    shown = QStringLiteral("error");
    body = new ErrorView(s.error, [this] {
      detach(container_.read(chatPickerProvider)->retry(), "load the WhatsApp chats again");
    });
  } else if (s.items.isEmpty()) {
    // An empty page means little while the service still collects chats, so this says to wait
    // instead of claiming there are none.
    if (s.syncing) {
      shown = QStringLiteral("syncing");
      auto* note = new QWidget;
      auto* line = new QHBoxLayout(note);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(10);
      line->addWidget(new BrivoLoader(20));
      line->addWidget(
          new StyledText(QStringLiteral("Getting your chats from WhatsApp… this can take a minute"),
                         TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; }));
      note->setObjectName(QStringLiteral("wa-chats-syncing"));
      body = centred(note);
    } else {
      shown = QStringLiteral("empty");
      // A search comes first, because no match for a query does not mean the list has no chats.
      const QString text = !s.query.isEmpty()
                               ? QStringLiteral("Nothing matches \"") + s.query + "\"."
                           : s.tab == WaTab::contacts ? QStringLiteral("No contacts yet.")
                                                      : QStringLiteral("No groups yet.");
      auto* note = new QuietNote(text, Qt::AlignHCenter);
      note->setObjectName(QStringLiteral("wa-chats-empty"));
      body = centred(note);
    }
  } else {
    shown = QStringLiteral("list");
  }

  const AsyncValue<QList<WaChat>> fresh = container_.readState(waNewChatsProvider);
  const QList<WaChatListRow> rows = waChatListRows(s, fresh.valueOrNull());
  WaListFooter footer = WaListFooter::none;
  // A further page comes before syncing: the footer offers it, or a retry after a failure, and
  // mentions syncing only when there is no cursor.
  if (s.next)
    footer = s.moreFailed ? WaListFooter::moreFailed : WaListFooter::more;
  else if (s.syncing)
    footer = WaListFooter::syncing;
  // The model is emptied whenever another body is shown, so the hidden list holds no stale rows.
  model_->set(shown == QStringLiteral("list") ? rows : QList<WaChatListRow>(),
              shown == QStringLiteral("list") ? footer : WaListFooter::none);

  // A body other than the list is rebuilt even when its kind stays the same, because its text or
  // error may differ, as when the query goes from "ann" to "anna" and both find nothing. The list
  // view is kept and takes new rows through the model.
  if (shown != shown_ || (body_ && shown != QStringLiteral("list"))) {
    if (body_) {
      body_->hide();
      // Deleted later because render() may be running inside a tap on this very widget: the error
      // view's retry changes the state at once.
      body_->deleteLater();
      body_ = nullptr;
    }
    if (body) {
      body_ = body;
      bodySlot_->addWidget(body_, 1);
    }
    list_->setVisible(shown == QStringLiteral("list"));
  } else {
    delete body;
  }
  shown_ = shown;
}

void WaChatPicker::back() { waNavigator(this, container_)->back(QString::fromLatin1(kLinkPath)); }

QCoro::Task<> WaChatPicker::done() {
  QPointer<WaChatPicker> self(this);
  // Set before render(), which then shows "Saving…" and takes the action away.
  saving_ = true;
  render();
  auto picker = container_.read(chatPickerProvider);
  // The lambda holds the notifier, so it lives until the save ends even if the screen closes.
  const auto save = [picker] { return picker->save(); };
  auto [kept, failure] = co_await settle(save);
  // Checked before saving_ or any other member is touched. The save itself has run to its end
  // either way.
  if (!self) co_return;
  saving_ = false;
  if (failure) {
    // The choice stays as it was and render() brings the Done action back, so the user can try
    // again.
    showError(this, failure);
    render();
    co_return;
  }
  // Tells the number the service kept, which may be lower than the number on the button.
  BrivoToast::success(this, savedText(*kept));
  render();
  // Last, because leaving the page can destroy this widget.
  back();
}

QCoro::Task<> WaChatPicker::openMenu() {
  QPointer<WaChatPicker> self(this);
  QStringList entries{QStringLiteral("Unlink WhatsApp")};
  const std::optional<int> chosen = co_await showPopupMenu(menu_, std::move(entries));
  // 0 is the index of the one entry. A menu closed without a choice gives none, which also differs
  // from 0.
  if (!self || chosen != 0) co_return;
  co_await unlink();
}

QCoro::Task<> WaChatPicker::unlink() {
  QPointer<WaChatPicker> self(this);
  // Held through the confirmation and the request, so the notifier cannot go while the unlink
  // runs.
  auto link = container_.read(whatsAppLinkProvider);
  const auto run = [link] { return link->unlink(); };
  const bool removed = co_await confirmUnlink(this, run);
  // The unlink sets the link to unlinked, on which the screen replaces this picker, so `self` may
  // be null even after success. The screen's message page then stands in its place.
  if (removed && self) back();
}

WhatsAppChatsScreen::WhatsAppChatsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::whatsAppChats));
  fill_ = new QVBoxLayout(this);
  fill_->setContentsMargins(0, 0, 0, 0);
  // Fire::now calls render() from within listen(), so fill_ has to exist before this line.
  subscriptions_.push_back(container_.listen(
      whatsAppLinkProvider, [this](const AsyncValue<WhatsAppLink>& link) { render(link); },
      Fire::now));
}

void WhatsAppChatsScreen::render(const AsyncValue<WhatsAppLink>& state) {
  const WhatsAppLink* link = state.valueOrNull();
  const bool connected = link && link->status == WaLinkStatus::connected;
  // The link changes while the picker is in use, for example through the refresh after a save.
  // Keeping the same picker keeps its widgets and subscriptions, and with them the choice.
  if (connected && picker_) return;
  QWidget* next = nullptr;
  if (connected) {
    picker_ = new WaChatPicker(container_);
    next = picker_;
  } else {
    // Cleared so that a later connection builds a new picker. The old widget is still held by
    // content_ and is removed below.
    picker_ = nullptr;
    // A known link comes first, even beside an error. Then an error that means the feature is not
    // offered gets a plain message, any other error a retry that invalidates the link, and no
    // answer yet the loading view.
    QWidget* message = nullptr;
    if (link)
      message = new EmptyView(QStringLiteral("WhatsApp isn't linked right now."), std::nullopt,
                              BrivoPose::sleeping);
    else if (state.hasError() && waNotOffered(state.error()))
      message = new EmptyView(QStringLiteral("WhatsApp isn't available yet."), std::nullopt,
                              BrivoPose::confused);
    else if (state.hasError())
      message =
          new ErrorView(state.error(), [this] { container_.invalidate(whatsAppLinkProvider); });
    else
      message = new LoadingView;
    message->setObjectName(QStringLiteral("wa-chats-message"));
    next = new QWidget;
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(pagePadding(this));
    column->addWidget(
        new PageHeader(PageHeaderVariant::back, {}, {.onBack = [this] {
                         waNavigator(this, container_)->back(QString::fromLatin1(kLinkPath));
                       }}));
    column->addStretch(1);
    column->addWidget(message);
    column->addStretch(2);
  }
  // Hidden at once so the old and new content are not seen together, and deleted later because the
  // call may come from a button inside it.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = next;
  fill_->addWidget(content_);
}
