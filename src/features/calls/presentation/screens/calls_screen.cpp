/*
 * Shows the calls in a searchable list, with an invitation to set up answering and a button that
 * asks for a new call. Two subscriptions feed it: callsProvider fills calls_ and leads to
 * render(), while forwardSetupProvider just shows or hides the banner. render() filters the held
 * calls, fills the model and picks the page of the stacked layout, and typing in the search runs
 * it again without loading anything. Refresh, retry and a newly placed call go to callsProvider,
 * and the list follows through the subscription.
 */
#include "features/calls/presentation/screens/calls_screen.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/parts/call_navigation.h"
#include "features/calls/parts/glyphs.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/calls/presentation/providers/forward_providers.h"
#include "features/calls/presentation/widgets/call_row.h"
#include "features/calls/presentation/widgets/place_call_sheet.h"

namespace {

// Pixels between the search area and the loading view; render() applies them as a top margin.
constexpr int kLoadingGap = 48;

// "Let Brivo answer calls for you", on a card with a hairline border; a tap opens the settings.
class SetupBanner final : public Tappable {
 public:
  explicit SetupBanner(QWidget* parent = nullptr) : Tappable(parent) {
    setObjectName(QStringLiteral("calls-setup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(4);
    column->addWidget(new StyledText(QStringLiteral("Let Brivo answer calls for you"),
                                     TextStyle{.size = 15, .weight = 600},
                                     [](const AppPalette& p) { return p.ink; }));
    column->addWidget(new StyledText(
        QStringLiteral("Brivo introduces itself as your assistant, takes a message and tells you "
                       "what matters. Set it up →"),
        TextStyle{.size = 13, .lineHeight = 1.4}, [](const AppPalette& p) { return p.muted; }));
    // The texts let the mouse through, so a press on them lands on the banner, which is the
    // button. The loop has to come after the labels were added, since findChildren() sees just
    // those that exist by then.
    for (QWidget* child : findChildren<QWidget*>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its text wraps: as tall as the width asks, never wider than the page.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  // The layout knows how the two texts wrap at a given width; the same call feeds the minimum
  // height below, so both agree.
  int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
  QSize sizeHint() const override { return layout()->totalSizeHint(); }
  // A minimum width of 0 lets the page shrink freely, while the minimum height follows the present
  // width so that wrapped lines are not cut off.
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = AppPalette::of(this);
    // The inset of half a pixel centres the 1 px border on the outermost pixels: for a width of
    // 100 the outline runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to 100, with
    // nothing clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = roundedPath(box, 22);
    p.fillPath(shape, palette.card);
    // The ink goes over the card fill and under the border; painted before the fill it would be
    // covered.
    paintInk(p, shape, palette.ink);
    p.setPen(QPen(palette.hairline, 1));
    p.drawPath(shape);
  }
};

}  // namespace

CallsScreen::CallsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(screenName(ScreenId::calls));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(screenListPadding(this));
  column->setSpacing(0);
  auto* trailing = new QWidget;
  auto* trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->setSpacing(4);
  refresh_ = new RefreshButton([this] { refresh(); });
  refresh_->setObjectName(QStringLiteral("calls-refresh"));
  trailingRow->addWidget(refresh_);
  auto* settings = new GlyphButton(call_glyphs::kSettings, QStringLiteral("Call settings"), [this] {
    navigatorFor(this, container_).push(QStringLiteral("/calls/settings"));
  });
  settings->setObjectName(QStringLiteral("calls-settings"));
  trailingRow->addWidget(settings);
  column->addWidget(
      new PageHeader(PageHeaderVariant::back, QStringLiteral("All Calls"), {.trailing = trailing}));
  column->addSpacing(16);
  banner_ = new SetupBanner;
  connect(banner_, &QAbstractButton::clicked, this,
          [this] { navigatorFor(this, container_).push(QStringLiteral("/calls/settings")); });
  // Hidden until a set-up is held that has no phone, so it does not flash up while the set-up is
  // loading.
  banner_->hide();
  column->addWidget(banner_);
  column->addSpacing(12);
  // The callback ignores its text because render() reads the field itself, and so a change of the
  // calls applies the current search too.
  search_ = new SearchPill(
      QStringLiteral("Search calls"), [this](const QString&) { render(); },
      QStringLiteral("calls-search"));
  column->addWidget(search_);
  column->addSpacing(12);
  place_ = new OutlinePill(QStringLiteral("Ask Brivo to call someone"), [this] { placeCall(); },
                           {.leading = new GlyphView(call_glyphs::kAddCall, 18,
                                                     [](const AppPalette& p) { return p.ink; }),
                            .fontSize = 15,
                            .key = QStringLiteral("calls-place")});
  column->addWidget(place_);
  column->addSpacing(16);

  auto* bodyBox = new QWidget;
  bodies_ = new QStackedLayout(bodyBox);
  list_ = new QListView;
  list_->setObjectName(QStringLiteral("calls-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAttribute(Qt::WA_TranslucentBackground);
  list_->setMouseTracking(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows can be tall and differ in height, so scrolling by whole items would jump.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // With uniform sizes the view may take one row's size for all of them, but a row's height
  // depends on its text and tags.
  list_->setUniformItemSizes(false);
  // Rows are laid out for the list's width: a new width lays them out again.
  list_->setResizeMode(QListView::Adjust);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  styleThinScrollBar(list_->verticalScrollBar());
  model_ = new CallsListModel(this);
  list_->setModel(model_);
  // The view does not take ownership of a delegate, so the list is passed as its parent to have it
  // deleted along with the list.
  list_->setItemDelegate(new CallRowDelegate(container_.read(clockProvider), list_));
  // The call is found by its id, not by its row: in a filtered list row 0 need not be the first
  // call of calls_.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    openCall(index.data(CallsListModel::callIdRole).toString());
  });
  bodies_->addWidget(list_);
  noMatchBox_ = new QWidget;
  auto* noMatchColumn = new QVBoxLayout(noMatchBox_);
  noMatchColumn->setContentsMargins(0, 24, 0, 0);
  noMatch_ = new StyledText({}, TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; });
  noMatch_->setObjectName(QStringLiteral("calls-no-match"));
  noMatch_->setAlignment(Qt::AlignHCenter);
  noMatchColumn->addWidget(noMatch_);
  noMatchColumn->addStretch(1);
  bodies_->addWidget(noMatchBox_);
  column->addWidget(bodyBox, 1);

  addRefreshShortcut(this, [this] { refresh(); });
  // Subscribed after the widgets exist, because the callback renders and render() uses the search,
  // the model and the layout.
  callsSub_ = container_.listen(
      callsProvider,
      [this](const AsyncValue<QList<PhoneCall>>& calls) {
        calls_ = calls;
        render();
      },
      Fire::now);
  setupSub_ = container_.listen(
      forwardSetupProvider,
      [this](const AsyncValue<ForwardSetup>& setup) {
        const ForwardSetup* held = setup.valueOrNull();
        // While the set-up is loading, or failed with no value held, held is null and the banner
        // stays hidden.
        banner_->setVisible(held && !held->phone);
      },
      Fire::now);
}

// Decides the body first, then fills the model, then switches pages. Three calls of which none
// match the search give noMatch; no calls at all give empty, whatever is typed. Calls still held
// go before an error, so a failed refresh that keeps them leaves the list in place.
void CallsScreen::render() {
  const QList<PhoneCall>* calls = calls_.valueOrNull();
  CallsBody next = CallsBody::loading;
  QList<PhoneCall> shown;
  if (!calls) {
    next = calls_.hasError() ? CallsBody::error : CallsBody::loading;
  } else if (calls->isEmpty()) {
    next = CallsBody::empty;
  } else {
    for (const PhoneCall& call : *calls)
      if (callMatches(call, search_->text())) shown.append(call);
    next = shown.isEmpty() ? CallsBody::noMatch : CallsBody::list;
  }
  // A hidden list holds no rows: nothing can be opened from it.
  model_->setCalls(shown);
  if (next == CallsBody::list) {
    bodies_->setCurrentWidget(list_);
  } else if (next == CallsBody::noMatch) {
    // The search text is trimmed for the message alone; callMatches() gets it as typed.
    noMatch_->setText(QStringLiteral("No calls match \"") + search_->text().trimmed() +
                      QStringLiteral("\"."));
    bodies_->setCurrentWidget(noMatchBox_);
  }
  const bool stateShown =
      next == CallsBody::loading || next == CallsBody::error || next == CallsBody::empty;
  // A state view of the same kind is kept, so a repeated render while loading does not restart it.
  // An error is built anew because the new one may differ from the one shown. The test for a
  // missing view matters at the first render: body_ starts as loading, so loading to loading would
  // otherwise show nothing.
  if (stateShown && (next != body_ || !stateView_ || next == CallsBody::error)) {
    if (stateView_) {
      bodies_->removeWidget(stateView_);
      stateView_->deleteLater();
    }
    if (next == CallsBody::error) {
      stateView_ = new ErrorView(calls_.error(), [this] {
        detach(container_.read(callsProvider)->refresh(), "calls retry");
      });
    } else if (next == CallsBody::empty) {
      stateView_ = new EmptyView(
          QStringLiteral("No calls yet"),
          QStringLiteral("Calls Brivo makes for you, and the ones it answers, show up here with a "
                         "summary and the recording."),
          BrivoPose::sleeping);
    } else {
      // The box fills the whole body while the margin and the stretch hold the loading view near
      // its top.
      auto* box = new QWidget;
      auto* boxColumn = new QVBoxLayout(box);
      boxColumn->setContentsMargins(0, kLoadingGap, 0, 0);
      boxColumn->addWidget(new LoadingView, 0, Qt::AlignTop);
      boxColumn->addStretch(1);
      stateView_ = box;
    }
    bodies_->addWidget(stateView_);
    bodies_->setCurrentWidget(stateView_);
  } else if (!stateShown && stateView_) {
    // The list or the no-match page is already current here, so taking the state view out does not
    // make the layout choose another page.
    bodies_->removeWidget(stateView_);
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  // Set last, since the test above compares the new body with the one of the previous render.
  body_ = next;
}

// A call that the search filters out is not in the model either, so it also gives an empty
// rectangle.
QRect CallsScreen::rowRect(const QString& callId) const {
  const int row = model_->indexOfId(callId);
  return row < 0 ? QRect() : list_->visualRect(model_->index(row));
}

void CallsScreen::openCall(const QString& id) {
  // An index without data turns into an empty string, which must not become a route.
  if (id.isEmpty()) return;
  navigatorFor(this, container_).push(AppRoutes::call(id));
}

// The lambda captures nothing and takes the screen as a parameter: the coroutine outlives this
// method while the sheet is open, and the lambda object does not. The QPointer tells it whether
// the screen is still there afterwards.
void CallsScreen::placeCall() {
  const auto place = [](QPointer<CallsScreen> self) -> QCoro::Task<> {
    const std::optional<PhoneCall> call = co_await showPlaceCallSheet(self, self->container_);
    // Ends here when the sheet closed without a call, or when the screen went away while it was
    // open.
    if (!call || !self) co_return;
    // The call enters the shared list before its page opens, so it is listed when the user comes
    // back, without a reload.
    self->container_.read(callsProvider)->upsert(*call);
    self->openCall(call->id);
  };
  detach(place(QPointer(this)), "place a call");
}

// Nothing waits for the result here; new calls or an error reach the screen through callsSub_.
void CallsScreen::refresh() { detach(container_.read(callsProvider)->refresh(), "calls refresh"); }
