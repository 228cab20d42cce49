/*
 * Draws the trusted people and places screen from one set of inputs. Each change, whether a
 * provider update, a search, a chip or a sort order, lands in inputs_ and is followed by render(),
 * which reads both providers, lets connectionsView() work out the state, chips and rows, and swaps
 * in a freshly built body. The header and the search field are built once, outside that body.
 * Widgets call back into the setters or push a route; they hold no list data of their own.
 */
#include "features/connections/presentation/screens/connections_screen.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/mascot_orb.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/widgets/connection_row.h"
#include "features/connections/presentation/widgets/form_parts.h"

namespace {

// The chip strip is pinned to this height because its scroll area would otherwise ask for room by
// its own size hint.
constexpr int kChipRowHeight = 36;
const QString kNewConnection = QStringLiteral("/connections/new");

QWidget* centredNote(const QString& text, const QString& key) {
  auto* note = new QuietNote(text, Qt::AlignHCenter);
  note->setObjectName(key);
  return note;
}

}  // namespace

// The search field is added to the page column directly, not to bodyLayout_, so it keeps its text
// and focus while render() replaces everything below it. bodyLayout_ has to exist before the first
// render(), since setBody() adds to it.
ConnectionsScreen::ConnectionsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("ConnectionsScreen"));
  QVBoxLayout* column = fillWithPageColumn(this);

  auto* trailing = new QWidget;
  auto* trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->setSpacing(4);
  auto* refreshButton = new RefreshButton([this] { detach(refresh(), "connections: refresh"); });
  refreshButton->setObjectName(QStringLiteral("connections-refresh"));
  trailingRow->addWidget(refreshButton);
  auto* add = new IconAction(BrivoIcon::personAdd, QStringLiteral("Add a person or place"),
                             [this] { push(kNewConnection); });
  add->setObjectName(QStringLiteral("connections-add"));
  trailingRow->addWidget(add);
  column->addWidget(new PageHeader(
      PageHeaderVariant::back, QStringLiteral("Trusted People and Places"),
      PageHeaderOptions{.subtitle = QStringLiteral("The people and places in your life."),
                        .trailing = trailing,
                        .titleSize = PageHeader::kLargeTitleSize,
                        .backLinkLabel = QStringLiteral("Back")}));
  column->addWidget(fixedGap(16));
  search_ = new SearchPill(
      QStringLiteral("Name, role or number"), [this](const QString& text) { setSearch(text); },
      QStringLiteral("connections-search"));
  column->addWidget(search_);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  column->addLayout(bodyLayout_);
  column->addStretch(1);

  addRefreshShortcut(this, [this] { detach(refresh(), "connections: refresh"); });
  // Both listeners ignore the value they are handed, because render() reads the two providers
  // again. One redraw path therefore serves either change, and the direct call below draws the
  // first state.
  listSub_ = container_.listen(connectionsProvider,
                               [this](const AsyncValue<ConnectionsList>&) { render(); });
  categoriesSub_ = container_.listen(connectionCategoriesProvider,
                                     [this](const std::shared_ptr<QStringList>&) { render(); });
  render();
}

ConnectionsScreen::~ConnectionsScreen() = default;

// Depends only on its inputs, so the same inputs give the same view. A loaded value is looked for
// first: an error counts only when there is no value to show.
ConnectionsView connectionsView(const ConnectionsInputs& inputs) {
  ConnectionsView view;
  const ConnectionsList* list = inputs.list.valueOrNull();
  if (!list) {
    view.state = inputs.list.hasError() ? QStringLiteral("error") : QStringLiteral("loading");
    return view;
  }
  if (list->items.isEmpty()) {
    view.state = QStringLiteral("empty");
    return view;
  }
  // Chips come from the whole list, not the filtered one, so picking a category does not make the
  // others vanish. With categories Cook, Driver, Family and connections in Family and Driver, the
  // chips are Driver, Family. A category listed twice gets one chip.
  for (const QString& category : inputs.categories) {
    const bool inUse =
        std::any_of(list->items.begin(), list->items.end(),
                    [&](const Connection& c) { return c.draft.category == category; });
    if (inUse && !view.chips.contains(category)) view.chips << category;
  }
  // A connection must pass both the category and the search. The chosen category stays set even
  // when no connection uses it any more; the rows are then empty until another chip, such as
  // "All", is picked.
  QList<Connection> kept;
  for (const Connection& connection : list->items)
    if ((!inputs.category || connection.draft.category == *inputs.category) &&
        matchesQuery(connection, inputs.query))
      kept.append(connection);
  view.rows = sortConnections(std::move(kept), inputs.sort);
  // "none" means entries exist but the filters hide them, so the chips and sort control stay on
  // screen; "empty" above means there is nothing to filter.
  view.state = view.rows.isEmpty() ? QStringLiteral("none") : QStringLiteral("rows");
  return view;
}

QStringList ConnectionsScreen::chipLabels() const {
  if (view_.state != QLatin1String("rows") && view_.state != QLatin1String("none")) return {};
  return QStringList{QString::fromLatin1(kAllChip)} + view_.chips;
}

QStringList ConnectionsScreen::shownIds() const {
  QStringList ids;
  for (const Connection& c : view_.rows) ids << c.id;
  return ids;
}

// The query is stored before the field is updated. If setText() reports its change through the
// search callback, that nested call finds the same text and returns at once instead of looping.
void ConnectionsScreen::setSearch(const QString& text) {
  if (text == inputs_.query) return;
  inputs_.query = text;
  if (search_->text() != text) search_->setText(text);
  render();
}

// The chip whose click leads here belongs to the body that render() replaces; setBody() defers the
// deletion so the click can finish first.
void ConnectionsScreen::selectCategory(const std::optional<QString>& category) {
  inputs_.category = category;
  render();
}

void ConnectionsScreen::setSort(ConnectionSort sort) {
  inputs_.sort = sort;
  render();
}

// Draws nothing itself: the screen changes when the listener on connectionsProvider fires. The
// local lives in the coroutine's frame, so it is held until the refresh completes.
QCoro::Task<> ConnectionsScreen::refresh() {
  auto list = container_.read(connectionsProvider);
  co_await list->refresh();
}

void ConnectionsScreen::push(const QString& location) {
  navigatorFor(this, container_)->push(location);
}

// The old body is taken out of the layout and hidden at once, because deleteLater() acts only when
// control is back in the event loop; until then it would still be painted beside the new one.
void ConnectionsScreen::setBody(QWidget* body) {
  if (body_) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  bodyLayout_->addWidget(body_);
}

// inputs_ must be filled before connectionsView() runs, and view_ before listBody(), which reads
// it. The body is rebuilt whole, so things like the chip row's scroll position start afresh.
void ConnectionsScreen::render() {
  inputs_.list = container_.readState(connectionsProvider);
  inputs_.categories = *container_.read(connectionCategoriesProvider);
  view_ = connectionsView(inputs_);
  if (view_.state == QLatin1String("empty")) {
    setBody(emptyBody());
    return;
  }
  if (view_.state == QLatin1String("rows") || view_.state == QLatin1String("none")) {
    setBody(listBody());
    return;
  }
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (view_.state == QLatin1String("error")) {
    column->addWidget(fixedGap(40));
    auto* error =
        new ErrorView(inputs_.list.error(), [this] { detach(refresh(), "connections: retry"); });
    error->setObjectName(QStringLiteral("connections-error"));
    column->addWidget(error);
  } else {
    column->addWidget(fixedGap(64));
    column->addWidget(new LoadingView);
  }
  setBody(box);
}

QWidget* ConnectionsScreen::emptyBody() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 40, 0, 0);
  column->setSpacing(16);
  column->addWidget(new MascotOrb(MascotState::idle, 72), 0, Qt::AlignHCenter);
  column->addWidget(centredNote(
      QStringLiteral("Keep your people close. Add your cook, driver, family or a favourite local "
                     "place, and Brivo will know who you mean."),
      QStringLiteral("connections-empty")));
  column->addWidget(new InkPill(
      QStringLiteral("Add a person or place"), [this] { push(kNewConnection); },
      PillOptions{.icon = BrivoIcon::add, .key = QStringLiteral("connections-add-first")}));
  return box;
}

// Serves both "rows" and "none"; only the part under the sort control differs.
QWidget* ConnectionsScreen::listBody() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // One row of chips that scrolls sideways.
  auto* chipRow = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(8);
  for (const QString& label : chipLabels()) {
    const bool all = label == QLatin1String(kAllChip);
    const std::optional<QString> category = all ? std::nullopt : std::optional<QString>(label);
    // "All" maps to no category, so with nothing selected the two empty optionals compare equal
    // and "All" is highlighted. The category is captured by value because the chip outlives this
    // loop.
    auto* chip = new ChipPill(label, inputs_.category == category,
                              [this, category] { selectCategory(category); });
    chip->setObjectName(QStringLiteral("connections-category-") + label);
    // Each chip keeps its label whole; the row scrolls instead.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chipLayout->addWidget(chip);
  }
  chipLayout->addStretch(1);
  auto* chips = new QScrollArea;
  chips->setObjectName(QStringLiteral("connections-categories"));
  chips->setFrameShape(QFrame::NoFrame);
  chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the row fill the strip when the chips are few, with the stretch keeping them to the left.
  // Fixed-size chips cannot shrink, so a longer row overflows and scrolls.
  chips->setWidgetResizable(true);
  chips->viewport()->setAutoFillBackground(false);
  chips->setFixedHeight(kChipRowHeight);
  chips->setWidget(chipRow);
  column->addWidget(fixedGap(12));
  column->addWidget(chips);
  column->addWidget(fixedGap(12));

  QStringList sorts;
  for (ConnectionSort sort : {ConnectionSort::recent, ConnectionSort::frequent})
    sorts << labelOf(sort);
  // The enum's value is used as the selected index, so recent must be 0 and frequent 1, in the
  // order of the labels above. A new order needs a label here and a case in the callback.
  auto* sortControl = new SegmentedPills(sorts, int(inputs_.sort), [this](int index) {
    setSort(index == 1 ? ConnectionSort::frequent : ConnectionSort::recent);
  });
  sortControl->setObjectName(QStringLiteral("connections-sort"));
  column->addWidget(sortControl);
  column->addWidget(fixedGap(8));

  if (view_.rows.isEmpty()) {
    column->addWidget(fixedGap(16));
    column->addWidget(
        centredNote(QString::fromLatin1(kNoMatch), QStringLiteral("connections-no-match")));
  } else {
    QList<QWidget*> rowWidgets;
    for (const Connection& connection : view_.rows) {
      auto* row = new ConnectionRow(connection);
      // Copies just the id, since the loop's reference is gone by the time a row is clicked.
      connect(row, &QAbstractButton::clicked, this,
              [this, id = connection.id] { push(AppRoutes::connection(id)); });
      rowWidgets << row;
    }
    auto* card = new RowCard(rowWidgets, 22, {}, true);
    card->setObjectName(QStringLiteral("connections-list"));
    column->addWidget(card);
  }
  column->addWidget(fixedGap(32));
  return box;
}
