/*
 * Builds header and surface widgets with known sizes, drives them with clicks, and reads geometry,
 * text and counters back. Back navigation and drawer opening are reached through parent widgets,
 * so the fakes act as both the parent widget and the host that records the calls. The
 * parameterised layout test checks one set of placement formulas against several combinations of
 * title, subtitle and side elements. Where positions depend on a layout, the header sits in a
 * column under a MenuVisibility flag and settle() runs before they are read.
 */
#include <QLayout>
#include <QVBoxLayout>

#include "core/design/glass_panel.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/screen_header.h"
#include "widget_fixture.h"

namespace {

// A stand-in for the application's router over a widget.
class FakeRouterHost : public QWidget, public NavigationHost {
 public:
  // With router false the host still pops, but goBack() has to treat it as a plain navigator
  // rather than a router.
  explicit FakeRouterHost(bool router) : router_(router) {}
  bool isRouter() const override { return router_; }
  bool canPop() const override { return depth > 0; }
  // There is no check for an empty stack: a caller that skips canPop() drives depth below zero.
  void pop() override { --depth, ++pops; }
  void go(const QString& location) override { went << location; }
  int depth = 0;
  int pops = 0;
  QStringList went;

 private:
  bool router_;
};

// Whether it has a drawer is fixed at construction, and opened counts the requests, so a test can
// see which scaffold in a nest was picked.
class FakeScaffold : public QWidget, public DrawerHost {
 public:
  explicit FakeScaffold(bool drawer) : drawer_(drawer) {}
  bool hasDrawer() const override { return drawer_; }
  void openDrawer() override { ++opened; }
  int opened = 0;

 private:
  bool drawer_;
};

class HeadersTest : public WidgetFixture {};

TEST_F(HeadersTest, PageHeaderClearsTheMenuButtonOnlyWhenItShows) {
  auto* shown = new PageHeader(PageHeaderVariant::back, "Title", {.onBack = [] {}});
  auto* withMenu = new MenuVisibility(true, shown, window.get());
  auto* hidden = new PageHeader(PageHeaderVariant::back, "Title", {.onBack = [] {}});
  auto* withoutMenu = new MenuVisibility(false, hidden, window.get());
  // The headers have no size of their own choosing here; giving each flag a 400 by 60 box is what
  // places its header and back button before x is read.
  for (auto* flag : {withMenu, withoutMenu}) flag->setGeometry(0, 0, 400, 60);
  EXPECT_TRUE(shown->clearsMenu());
  EXPECT_EQ(shown->backButton()->x(), 52);
  EXPECT_GE(shown->minimumSizeHint().height(), 44);
  EXPECT_FALSE(hidden->clearsMenu());
  EXPECT_EQ(hidden->backButton()->x(), 0);
  // One back circle and one row height with the button and without it, so that back circles and
  // titles sit on one line across pages.
  EXPECT_EQ(shown->backButton()->size(), QSize(36, 36));
  EXPECT_EQ(hidden->backButton()->size(), QSize(36, 36));
  EXPECT_EQ(hidden->minimumSizeHint().height(), shown->minimumSizeHint().height());
  // The shell changes its mind: dependants follow.
  withoutMenu->setMenuVisible(true);
  // Read without settle(), so a flipped flag has to be reflected in the header's position by the
  // time these getters return.
  EXPECT_TRUE(hidden->clearsMenu());
  EXPECT_EQ(hidden->backButton()->x(), 52);
  withMenu->setMenuVisible(false);
  EXPECT_FALSE(shown->clearsMenu());
  // No flag above at all counts as visible.
  PageHeader loose(PageHeaderVariant::back, "Loose", {.onBack = [] {}});
  // The header has no parent, so the lookup finds no flag and falls back to true; a page used
  // outside the shell therefore keeps room for the button.
  EXPECT_TRUE(MenuVisibility::of(&loose));
}

// How a header is laid out, whatever it holds: the back circle centred on a row as high as the
// menu button; the title's baseline at one height for both title sizes, with or without a
// subtitle (which hangs below and makes the header taller); leading and trailing elements centred
// on the row; a header without a title keeps its back circle where a titled one has it.
struct HeaderLayoutCase {
  // Becomes the test's suffix, so it must be unique in the suite and hold only letters, digits and
  // underscores.
  const char* name;
  QString title = QStringLiteral("Trusted People and Places");
  QString subtitle;
  // Cases that leave the size out get the usual one, which also switches on the extra centring
  // check in the test body.
  qreal titleSize = PageHeader::kTitleSize;
  bool leading = false;
  bool trailing = false;
};

class PageHeaderLayout : public WidgetFixture,
                         public ::testing::WithParamInterface<HeaderLayoutCase> {};

TEST_P(PageHeaderLayout, KeepsTheRowAndTheTitlesBaseline) {
  const HeaderLayoutCase& c = GetParam();
  QWidget* leading = nullptr;
  if (c.leading) {
    leading = new QWidget;
    leading->setFixedSize(36, 36);
  }
  QWidget* trailing = nullptr;
  if (c.trailing) {
    trailing = new QWidget;
    // The trailing size differs from the 36 square on purpose of the check: centred on a 44 high
    // row, a height of 32 gives y = 6 while 36 gives y = 4.
    trailing->setFixedSize(64, 32);
  }
  auto* header = new PageHeader(PageHeaderVariant::back, c.title,
                                {.subtitle = c.subtitle,
                                 .trailing = trailing,
                                 .onBack = [] {},
                                 .titleSize = c.titleSize,
                                 .leading = leading});
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(header);
  // The stretch takes the spare height of the 200 high page; without it the header could be
  // stretched and its height would say nothing about its contents.
  column->addStretch(1);
  // The flag is false so that no room is kept for the menu button and the back circle starts at x
  // = 0.
  auto* flag = new MenuVisibility(false, page, window.get());
  flag->setGeometry(0, 0, 440, 200);
  flag->show();
  settle();

  const QRect back = header->backButton()->geometry();
  EXPECT_EQ(back, QRect(0, (PageHeader::kRowHeight - 36) / 2, 36, 36));
  // QRect::right() is the last column inside the rectangle, 35 for a circle 36 wide at 0, so the 1
  // gives the first free column. The text then starts at 36 plus one gap, or at 72 plus two gaps
  // after a leading element.
  int textLeft = back.right() + 1 + PageHeader::kGap;
  if (leading) {
    EXPECT_EQ(leading->geometry(), QRect(textLeft, 4, 36, 36));
    textLeft += 36 + PageHeader::kGap;
  }
  if (trailing) {
    EXPECT_EQ(trailing->geometry(), QRect(440 - 64, 6, 64, 32));
  }
  StyledText* title = header->titleText();
  // An empty title creates no text widget, so the test has to leave here, before the title is
  // dereferenced. The back circle and trailing element have been checked by then.
  if (c.title.isEmpty()) {
    EXPECT_EQ(title, nullptr);
    EXPECT_EQ(header->height(), PageHeader::kRowHeight);
    return;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x(), textLeft);
  // The title is stretched to the space left over, whatever its text needs: up to 440 alone, or up
  // to 376 less one gap beside the 64 wide trailing element.
  EXPECT_EQ(title->geometry().right() + 1, trailing ? 440 - 64 - PageHeader::kGap : 440);
  EXPECT_EQ(title->textStyle().size, c.titleSize);
  // firstBaseline() counts from the top of the title widget, so its y is added to compare in
  // header coordinates.
  EXPECT_EQ(title->y() + qRound(title->firstBaseline()), PageHeader::titleBaseline());
  // The one baseline is the one a lone title of the usual size has centred on the row.
  const int lone = qRound((PageHeader::kRowHeight - textLineBox(title->textStyle())) / 2 +
                          title->firstBaseline());
  // Skipped for the large size, whose taller line box would centre elsewhere; that title is moved
  // to share the usual baseline instead.
  if (c.titleSize == PageHeader::kTitleSize) {
    EXPECT_EQ(PageHeader::titleBaseline(), lone);
  }
  if (c.subtitle.isEmpty()) {
    EXPECT_EQ(header->height(), PageHeader::kRowHeight);
  } else {
    StyledText* subtitle = header->subtitleText();
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->x(), title->x());
    // bottom() is the last row inside the title, so the subtitle begins on the very next one, with
    // no gap between them.
    EXPECT_EQ(subtitle->y(), title->geometry().bottom() + 1);
    EXPECT_EQ(header->height(), subtitle->geometry().bottom() + 1);
    EXPECT_GT(header->height(), PageHeader::kRowHeight);
  }
}

// Fields left out of a case keep the struct's defaults, so TitleAlone tests the default title at
// the usual size with no extras. The designators must follow the order in which the struct
// declares its fields. The closing lambda turns each name into the readable end of the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Headers, PageHeaderLayout,
    ::testing::Values(
        HeaderLayoutCase{.name = "TitleAlone"},
        HeaderLayoutCase{.name = "WithSubtitle",
                         .subtitle = QStringLiteral("The people and places in your life.")},
        HeaderLayoutCase{.name = "LargeWithSubtitleAndTrailing",
                         .subtitle = QStringLiteral("The people and places in your life."),
                         .titleSize = PageHeader::kLargeTitleSize,
                         .trailing = true},
        HeaderLayoutCase{.name = "LeadingAndTrailing",
                         .subtitle = QStringLiteral("You"),
                         .leading = true,
                         .trailing = true},
        HeaderLayoutCase{.name = "NoTitle", .title = QString(), .trailing = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A subtitle that comes later (a thread's caption once its conversation loads) shows under the
// title without moving it; taken away, the header is one row again.
TEST_F(HeadersTest, ASubtitleComingAndGoingNeverMovesTheTitle) {
  auto* header = new PageHeader(PageHeaderVariant::back, "Dinner", {.onBack = [] {}});
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(header);
  column->addStretch(1);
  auto* flag = new MenuVisibility(true, page, window.get());
  flag->setGeometry(0, 0, 440, 200);
  flag->show();
  settle();
  // The title's rectangle is kept as the reference that both later states must match exactly, in
  // position as well as size.
  const QRect alone = header->titleText()->geometry();
  // The header was built without a subtitle, so this call has to create the text widget as well as
  // fill it.
  header->setSubtitle("FOOD · TODAY");
  settle();
  EXPECT_EQ(header->titleText()->geometry(), alone);
  ASSERT_TRUE(header->subtitleText()->isVisible());
  EXPECT_GT(header->height(), PageHeader::kRowHeight);
  // An empty text hides the subtitle but keeps its widget, which is why subtitleText() can still
  // be dereferenced afterwards.
  header->setSubtitle({});
  settle();
  EXPECT_FALSE(header->subtitleText()->isVisible());
  EXPECT_EQ(header->titleText()->geometry(), alone);
  EXPECT_EQ(header->height(), PageHeader::kRowHeight);
}

TEST_F(HeadersTest, PageHeaderTextsAndTrailing) {
  auto* trailing = new QWidget;
  trailing->setFixedSize(30, 30);
  PageHeader header(PageHeaderVariant::back, "Saved passwords",
                    {.subtitle = "Sites Brivo signs in to", .trailing = trailing, .titleSize = 20});
  EXPECT_EQ(header.titleText()->text(), "Saved passwords");
  EXPECT_EQ(header.titleText()->textStyle().size, 20);
  EXPECT_EQ(header.titleText()->maxLines(), 1);
  EXPECT_EQ(header.subtitleText()->maxLines(), 2);
  // The header becomes the trailing widget's parent and so its owner; the test must not delete it.
  EXPECT_EQ(trailing->parentWidget(), &header);
  EXPECT_EQ(header.backButton()->accessibleName(), "Back");
  PageHeader bare(PageHeaderVariant::back, "Bare");
  EXPECT_EQ(bare.subtitleText(), nullptr);
}

TEST_F(HeadersTest, BackWithoutAnActionGoesBackThroughTheRouter) {
  FakeRouterHost router(true);
  // The options carry no onBack, so the click has to find a host, and the header's parent is its
  // only link to the router.
  auto* header = new PageHeader(PageHeaderVariant::back, "Page", {}, &router);
  router.depth = 1;
  // depth is 1, so this click pops and leaves 0. The next one finds canPop() false and goes to
  // "/", leaving the pop count at 1.
  QTest::mouseClick(header->backButton(), Qt::LeftButton);
  EXPECT_EQ(router.pops, 1);
  EXPECT_TRUE(router.went.isEmpty());
  // Nothing left to pop: to the fallback location.
  QTest::mouseClick(header->backButton(), Qt::LeftButton);
  EXPECT_EQ(router.pops, 1);
  EXPECT_EQ(router.went, QStringList{"/"});
}

TEST_F(HeadersTest, GoBackWithoutRouterPopsTheNearestNavigator) {
  FakeRouterHost navigator(false);
  // Declared after its parent so that it is destroyed first and detaches itself; in the other
  // order the parent would delete an object on the stack.
  QWidget page(&navigator);
  goBack(&page);
  EXPECT_EQ(navigator.pops, 0);  // nothing to pop
  navigator.depth = 2;
  // With depth at 2 a pop is possible, so the given fallback location goes unused.
  goBack(&page, "/elsewhere");
  EXPECT_EQ(navigator.pops, 1);
  EXPECT_TRUE(navigator.went.isEmpty());
}

TEST_F(HeadersTest, BackLinkIsKeyedUpperCaseText) {
  int backs = 0;
  auto* header =
      new PageHeader(PageHeaderVariant::backLink, {},
                     {.onBack = [&] { ++backs; }, .backLinkLabel = "Settings"}, window.get());
  auto* link = window->findChild<QAbstractButton*>("page-back-link");
  // The label is upper-cased and prefixed for display, so the object name is the stable way to
  // find the link; it must lead to the same button that backButton() returns.
  ASSERT_EQ(link, header->backButton());
  EXPECT_EQ(link->text(), QString::fromUtf8("‹ SETTINGS"));
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(backs, 1);
}

TEST_F(HeadersTest, MenuButtonOpensTheFirstDrawerOutwardOrGoesBack) {
  FakeScaffold outer(true);
  FakeScaffold inner(false);
  // The nest is menu button, inner, outer. The search passes inner because its hasDrawer() is
  // false and stops at outer.
  inner.setParent(&outer);
  auto* menu = new MenuButton({}, &inner);
  EXPECT_EQ(menu->button()->objectName(), "open-drawer");
  EXPECT_EQ(menu->button()->toolTip(), "Open menu");
  EXPECT_EQ(menu->size(), QSize(44, 44));
  menu->button()->click();
  EXPECT_EQ(outer.opened, 1);
  EXPECT_EQ(inner.opened, 0);
  MenuButton::openDrawer(nullptr);  // nothing above: nothing happens

  int backs = 0;
  // Given an action, the same widget becomes a back button with its own object name and tooltip,
  // and needs no scaffold above it.
  MenuButton back([&] { ++backs; });
  EXPECT_EQ(back.button()->objectName(), "menu-back");
  EXPECT_EQ(back.button()->toolTip(), "Back");
  back.button()->click();
  EXPECT_EQ(backs, 1);
}

TEST_F(HeadersTest, PaddingsClearTheMenuButton) {
  // This is also the top margin of each padding below. QMargins takes left, top, right, bottom, so
  // the last number is the bottom space, and the optional argument of pagePadding() replaces its
  // default of 32.
  EXPECT_EQ(MenuButton::clearance(window.get()), 12);
  EXPECT_EQ(screenListPadding(window.get()), QMargins(20, 12, 20, 40));
  EXPECT_EQ(pagePadding(window.get()), QMargins(20, 12, 20, 32));
  EXPECT_EQ(pagePadding(window.get(), 138), QMargins(20, 12, 20, 138));
}

TEST_F(HeadersTest, ScreenHeaderStacksHeaderAndIntro) {
  ScreenHeader header("Rules", "Tell Brivo what to always or never do.");
  EXPECT_EQ(header.header()->titleText()->textStyle().size, 18);
  EXPECT_EQ(header.introText()->textStyle().size, 14);
  EXPECT_EQ(header.introText()->currentColor(), AppPalette::of(&header).muted);
}

TEST_F(HeadersTest, RowCardPutsDividersBetweenRowsOnly) {
  // Dividers number one fewer than the rows, 3 − 1 = 2 here. The false in the next card turns them
  // off, where two rows would otherwise get one.
  RowCard three({new QWidget, new QWidget, new QWidget});
  EXPECT_EQ(three.dividerCount(), 2);
  RowCard plain({new QWidget, new QWidget}, 20, {}, false);
  EXPECT_EQ(plain.dividerCount(), 0);
  EXPECT_EQ(plain.radius(), 20);
}

TEST_F(HeadersTest, GlassPanelTapsAndLongPressesOnTheClock) {
  int taps = 0, longs = 0;
  auto* panel = new GlassPanel(
      new QWidget, QMargins(8, 8, 8, 8), 20, [&] { ++taps; }, [&] { ++longs; }, window.get());
  panel->resize(200, 80);
  panel->show();
  QTest::mouseClick(panel, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  QTest::mousePress(panel, Qt::LeftButton);
  // The hold is measured on the test clock: 499 is still too short and one more step, 500 in
  // total, fires the long press while the button is down.
  advance(499);
  EXPECT_EQ(longs, 0);
  advance(1);
  EXPECT_EQ(longs, 1);
  QTest::mouseRelease(panel, Qt::LeftButton);
  EXPECT_EQ(taps, 1);  // a long press is not also a tap
  // With neither callback given the panel does not present itself as tappable.
  GlassPanel still(new QWidget, {}, 12);
  EXPECT_FALSE(still.isTappable());
}

}  // namespace
