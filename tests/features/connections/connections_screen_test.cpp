// The connections list: chips, search and orders over the fake service, its states, and where its
// controls lead.
#include "features/connections/presentation/screens/connections_screen.h"

#include <QScrollArea>
#include <QTimeZone>

#include "connections_fixture.h"
#include "core/design/pills.h"
#include "core/widgets/state_views.h"

namespace {

// What the list draws from what it knows.
struct ViewCase {
  // Becomes the test's name suffix in INSTANTIATE_TEST_SUITE_P, so it must be unique within the
  // table and hold nothing but letters, digits and underscores.
  const char* name;
  // Called in the test body, not when the table is built, so each run gets inputs of its own.
  std::function<ConnectionsInputs()> inputs;
  const char* state;
  QStringList chips;
  // The ids of the rows in the order they are drawn; an order that differs fails the case just as
  // a missing row does.
  QStringList rows;
};

// `contactedDay` is a day of March 2026, taken as 09:00 UTC: 4 gives 2026-03-04T09:00Z. Left out,
// `lastContactedAt` stays unset, which the orders treat as never contacted.
Connection personRow(const char* id, const char* name, const char* category, const char* phone,
                     std::optional<int> contactedDay = std::nullopt, int contacts = 0) {
  Connection c{.id = id, .draft = {.name = name, .phone = phone, .category = category}};
  if (contactedDay)
    c.lastContactedAt = QDateTime(QDate(2026, 3, *contactedDay), QTime(9, 0), QTimeZone::utc());
  c.contactCount = contacts;
  return c;
}

std::vector<ViewCase> viewCases() {
  // The three entries are uneven on purpose of the cases: "Family & Friends" has nobody in it,
  // Lata's "Neighbours" is missing from the categories, and Lata has neither a contact date nor a
  // count, so she ends up last in both orders.
  const ConnectionsList three{
      .categories = {"Family & Friends", "Fitness & Wellness", "Household Staff"},
      .items = {personRow("a", "Asha", "Household Staff", "98765 43210", 4, 1),
                personRow("v", "Vintra", "Fitness & Wellness", "080 4123 4567", 1, 8),
                personRow("l", "Lata", "Neighbours", "99887 76655")}};
  // Makes a case that starts from `three` and differs by one change. Both lambdas capture by value
  // because the inner one runs long after this function has returned; a reference to `three` or
  // `change` would dangle by then.
  const auto with = [three](auto change) {
    return [three, change] {
      ConnectionsInputs in{.list = AsyncValue<ConnectionsList>::data(three),
                           .categories = three.categories};
      change(in);
      return in;
    };
  };
  return {
      {"Loading", [] { return ConnectionsInputs{}; }, "loading", {}, {}},
      {"AFailedFirstLoad",
       [] {
         return ConnectionsInputs{.list = AsyncValue<ConnectionsList>::error(
                                      std::make_exception_ptr(std::runtime_error("down")))};
       },
       "error",
       {},
       {}},
      {"NobodySaved",
       [] { return ConnectionsInputs{.list = AsyncValue<ConnectionsList>::data({})}; },
       "empty",
       {},
       {}},
      // Chips in the categories' order, only for those in use; Neighbours is in no list.
      {"Everyone",
       with([](ConnectionsInputs&) {}),
       "rows",
       {"Fitness & Wellness", "Household Staff"},
       {"a", "v", "l"}},
      {"MostContactedFirst",
       with([](ConnectionsInputs& in) { in.sort = ConnectionSort::frequent; }),
       "rows",
       {"Fitness & Wellness", "Household Staff"},
       {"v", "a", "l"}},
      {"ACategoryAndASearch",
       with([](ConnectionsInputs& in) {
         // Both filters must hold at once. The lower-case query finds "Asha", so the search
         // ignores case.
         in.category = "Household Staff";
         in.query = "asha";
       }),
       "rows",
       {"Fitness & Wellness", "Household Staff"},
       {"a"}},
      {"ACategoryNobodyUses",
       with([](ConnectionsInputs& in) { in.category = "Family & Friends"; }),
       "none",
       {"Fitness & Wellness", "Household Staff"},
       {}},
      {"TwoDigitsMatchNoNumber",
       with([](ConnectionsInputs& in) { in.query = "98"; }),
       "none",
       {"Fitness & Wellness", "Household Staff"},
       {}},
      {"AFailedReloadKeepsTheRows",
       with([](ConnectionsInputs& in) {
         // The failure is laid over a list that already has its value, unlike AFailedFirstLoad,
         // where there is nothing behind the error. The value has to win, so the rows stay.
         in.list = in.list.failed(std::make_exception_ptr(std::runtime_error("down")));
       }),
       "rows",
       {"Fitness & Wellness", "Household Staff"},
       {"a", "v", "l"}},
  };
}

class ConnectionsViewTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ConnectionsViewTable, DrawsWhatTheInputsSay) {
  const ConnectionsView view = connectionsView(GetParam().inputs());
  EXPECT_EQ(view.state, GetParam().state);
  EXPECT_EQ(view.chips, GetParam().chips);
  QStringList rows;
  for (const Connection& c : view.rows) rows << c.id;
  EXPECT_EQ(rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(List, ConnectionsViewTable, ::testing::ValuesIn(viewCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ConnectionsScreenTest : public ConnectionsFixture {
 protected:
  // Set by open(); the helpers below dereference it, so they can be used only after that.
  ConnectionsScreen* screen = nullptr;

  void open() {
    startSignedIn();
    // The cast makes the QVariant hold a QObject*, whatever class the navigator itself has. The
    // property is set before the screen is shown, and the tests then read the pages asked for from
    // `navigator->calls`.
    window->setProperty(kNavigatorProperty,
                        QVariant::fromValue(static_cast<QObject*>(navigator.get())));
    screen = show(new ConnectionsScreen(*container));
    // Waits for the end of loading, not for rows, because tests also open the screen onto its
    // error and empty states.
    ASSERT_TRUE(runUntil([&] { return screen->shownState() != "loading"; }));
    settle();
  }
  QStringList names() {
    // The seeded people get their ids from the fake service, so each shown id is looked up there
    // and turned into a name the expectations can spell out.
    QStringList out;
    for (const QString& id : screen->shownIds())
      out << QString::fromStdString(people->connection(toStd(id)).value("name", ""));
    return out;
  }
  void search(const QString& text) {
    // Clearing first makes each call replace the earlier query, and search("") leaves no query at
    // all.
    screen->search()->field()->clear();
    type(screen->search()->field(), text);
    settle();
  }
};

TEST_F(ConnectionsScreenTest, ACategoryChipAndTheSearchNarrowTheListTogether) {
  seedThree();
  open();
  // Chips for the categories in use, in the categories' order.
  EXPECT_EQ(screen->chipLabels(), (QStringList{"All", "Household Staff", "Fitness & Wellness"}));
  // Asha was contacted on 4 March and Vintra on 1 March, while Ravi has no date.
  EXPECT_EQ(names(), (QStringList{"Asha", "Vintra", "Ravi"}));  // never contacted last

  press("connections-category-Household Staff");
  EXPECT_EQ(names(), (QStringList{"Asha", "Ravi"}));
  EXPECT_TRUE(find<ChipPill>("connections-category-Household Staff")->isSelected());
  EXPECT_FALSE(find<ChipPill>("connections-category-All")->isSelected());

  // Asha's role matches here, not her name; Ravi, a driver in the same category, drops out.
  search("cook");
  EXPECT_EQ(names(), (QStringList{"Asha"}));
  search("4123");  // Vintra's number, outside the chosen category
  EXPECT_EQ(screen->shownState(), "none");
  EXPECT_TRUE(find<QWidget>("connections-no-match")->isVisible());

  // Changing the category leaves the query alone: "4123" is still in the box, so Vintra appears as
  // soon as the category allows it.
  press("connections-category-All");
  EXPECT_EQ(names(), (QStringList{"Vintra"}));
  search("98");  // two digits never match a number, and no name holds them
  EXPECT_EQ(screen->shownState(), "none");
  search("");
  // The query was emptied first, or "98" would still hide everyone. The second segment orders by
  // contact count: Vintra has 8, Asha 2 and Ravi none.
  click(find<SegmentedPills>("connections-sort")->segment(1));
  settle();
  EXPECT_EQ(names(), (QStringList{"Vintra", "Asha", "Ravi"}));  // most contacted first
}

TEST_F(ConnectionsScreenTest, AChosenCategoryStaysChosenWhenNobodyUsesItAnyMore) {
  seedThree();
  open();
  press("connections-category-Fitness & Wellness");
  EXPECT_EQ(names(), (QStringList{"Vintra"}));
  // Read before the removal, since afterwards no row is shown to take the id from.
  const QString vintra = screen->shownIds().first();
  // Removes through the provider, not through a control, so the screen has to notice the change by
  // itself.
  await(container->read(connectionsProvider)->remove(vintra));
  settle();
  EXPECT_EQ(screen->selectedCategory(), "Fitness & Wellness");
  EXPECT_EQ(screen->chipLabels(), (QStringList{"All", "Household Staff"}));
  EXPECT_EQ(screen->shownState(), "none");
  // The chosen category still filters although its chip is gone, so "All" must not look selected
  // either.
  for (auto* chip : window->findChildren<ChipPill*>()) EXPECT_FALSE(chip->isSelected());
}

TEST_F(ConnectionsScreenTest, ChipsFollowTheDefaultsWhenTheServiceHasNoCategories) {
  seedThree();
  people->add({{"name", "Lata"}, {"phone", "99887 76655"}, {"category", "Neighbours"}});
  // Seeding and clearing both come before open(), so the first load already brings people without
  // a category list.
  people->setCategories({});
  open();
  // "Neighbours" is in use but in no list: no chip.
  EXPECT_EQ(screen->chipLabels(), (QStringList{"All", "Household Staff", "Fitness & Wellness"}));
}

TEST_F(ConnectionsScreenTest, AFailedReloadKeepsTheListAndAFailedFirstLoadOffersARetry) {
  // A queued reply answers one request and the routes answer the rest: the first load fails, the
  // retry succeeds.
  service.enqueue("GET", "/v1/connections", failure(500, "The list is down."));
  seedThree();
  open();
  EXPECT_EQ(screen->shownState(), "error");
  auto* error = find<ErrorView>("connections-error");
  ASSERT_TRUE(error);
  click(error->retryButton());
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "rows"; }));

  service.enqueue("GET", "/v1/connections", failure(500, "The list is down."));
  press("connections-refresh");
  // The third request: the failed load, the retry and this refresh.
  ASSERT_TRUE(requested("GET", "/v1/connections", 3));
  // A kept list gives no change to wait for, so the condition is never true and events simply run
  // until the limit, which lets the failed reply arrive before the checks.
  runUntil([] { return false; }, 100);
  EXPECT_EQ(screen->shownState(), "rows");
  EXPECT_EQ(screen->shownIds().size(), 3);
}

TEST_F(ConnectionsScreenTest, RowsAndTheAddButtonsLeadToTheirPages) {
  seedThree();
  open();
  const QString first = screen->shownIds().first();
  // The navigator records the call and the list stays in the window, so the next press still finds
  // its button.
  press("connection-" + first);
  press("connections-add");
  EXPECT_EQ(navigator->calls, (QStringList{"push /connections/" + first, "push /connections/new"}));
}

TEST_F(ConnectionsScreenTest, NobodySavedYetShowsTheWayToAddOne) {
  open();
  EXPECT_EQ(screen->shownState(), "empty");
  // Not even "All" is drawn when there is nobody to filter.
  EXPECT_TRUE(screen->chipLabels().isEmpty());
  press("connections-add-first");
  EXPECT_EQ(navigator->calls, (QStringList{"push /connections/new"}));
}

}  // namespace

TEST_F(ConnectionsScreenTest, ALongLineIsCutAndNeverWidensThePage) {
  people->add({{"name", "Asha"},
               {"role", "Cook"},
               {"phone", "98765 43210"},
               {"lastActivity",
                {{"summary",
                  "WhatsApp opened with your message. Sending is up to you, and more "
                  "words so that the line is far wider than any window."}}}});
  open();
  auto* scroll = screen->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // If the summary asked for its full width, the content's minimum would grow beyond the viewport
  // and the page could no longer fit it.
  EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
}
