// The step list of one block of the assistant's activity: what it shows closed, open and live,
// and its picture in both themes. Set BRIVO_GALLERY_PNG to a path prefix to save the picture.
#include "features/browser/presentation/widgets/task_timeline.h"

#include <QAbstractButton>
#include <QImage>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/styled_text.h"
#include "gallery_images.h"
#include "snapshot.h"
#include "widget_fixture.h"

namespace {

using std::nullopt;

// The last field of the narration is true for each step made here, so tests vary only the text,
// the host and whether the step failed.
TimelineEntry entry(const QString& text, std::optional<QString> host = nullopt,
                    bool error = false) {
  return {Narration{text, std::move(host), true}, error};
}

// Counting starts at 1, so the last of n steps reads "Step n" and a test can tell the newest row
// by its text.
QList<TimelineEntry> steps(int n, const std::optional<QString>& host = nullopt) {
  QList<TimelineEntry> out;
  for (int i = 1; i <= n; ++i) out.append(entry(QStringLiteral("Step %1").arg(i), host));
  return out;
}

class TaskTimelineTest : public WidgetFixture {
 protected:
  // Points to the timeline shown last. show() does not free the one before, so a test that shows
  // several deletes this first; the last one goes with the window, its parent.
  TaskTimeline* timeline = nullptr;

  void show(QList<TimelineEntry> entries, bool live, bool waiting = false) {
    timeline = new TaskTimeline(std::move(entries), live, waiting, window.get());
    timeline->setGeometry(0, 0, 420, 400);
    timeline->show();
    settle();
  }
  // The texts of a kind of part, top to bottom.
  QStringList texts(const char* name) const {
    // Only rows in view are listed, so rows that a closed block keeps as hidden widgets do not
    // count.
    QStringList out;
    for (auto* text : timeline->findChildren<StyledText*>(QString::fromLatin1(name)))
      if (text->isVisibleTo(timeline)) out << text->text();
    return out;
  }
  // Returns a list rather than one text: an empty list means that no toggle shows, and a second
  // visible one would fail the comparison.
  QStringList toggles() const {
    QStringList out;
    for (auto* row : timeline->findChildren<QAbstractButton*>(QStringLiteral("timeline-toggle")))
      if (row->isVisibleTo(timeline)) out << row->text();
    return out;
  }
  int visible(const char* name) const {
    int n = 0;
    for (auto* w : timeline->findChildren<QWidget*>(QString::fromLatin1(name)))
      n += w->isVisibleTo(timeline) ? 1 : 0;
    return n;
  }
  void tapToggle() {
    for (auto* row : timeline->findChildren<QAbstractButton*>(QStringLiteral("timeline-toggle")))
      if (row->isVisibleTo(timeline)) {
        // The click can change the rows, which may leave the pointers gathered by findChildren
        // stale, so the loop ends right after it. When no toggle is in view nothing is clicked.
        row->click();
        break;
      }
    settle();
    settle();
  }
};

TEST_F(TaskTimelineTest, AFinishedBlockFoldsIntoOneLineThatOpens) {
  // Only the last of the four steps names a host, and that is enough for the closed line to say
  // "on Uber".
  QList<TimelineEntry> run = steps(3);
  run.append(entry(QStringLiteral("Booking the ride"), QStringLiteral("uber.example")));
  show(run, false);
  EXPECT_EQ(toggles(), QStringList{"4 steps on Uber · Show"});
  EXPECT_EQ(visible("timeline-step"), 0);
  EXPECT_EQ(timeline->objectName(), "task-timeline");
  EXPECT_EQ(timeline->accessibleName(), "Brivo’s steps");

  tapToggle();
  EXPECT_TRUE(timeline->expanded());
  EXPECT_EQ(texts("timeline-sentence"),
            (QStringList{"Step 1", "Step 2", "Step 3", "Booking the ride"}));
  EXPECT_EQ(toggles(), QStringList{"Fewer steps"});
  // A finished block has no current step, so all four rows carry a check.
  EXPECT_EQ(visible("timeline-mark-check"), 4);

  tapToggle();
  EXPECT_FALSE(timeline->expanded());
  EXPECT_EQ(toggles(), QStringList{"4 steps on Uber · Show"});
}

TEST_F(TaskTimelineTest, ShortOrEmptyBlocksShowEveryRowWithoutAToggle) {
  // Three finished steps stay open, while the four in the test above fold.
  show(steps(3), false);
  EXPECT_EQ(texts("timeline-sentence").size(), 3);
  EXPECT_TRUE(toggles().isEmpty());
  delete timeline;
  show({}, true);
  EXPECT_EQ(visible("timeline-step"), 0);
  EXPECT_TRUE(toggles().isEmpty());
  // An empty block asks for no height, so it leaves no gap where it is placed, even while live.
  EXPECT_EQ(timeline->sizeHint().height(), 0);
}

TEST_F(TaskTimelineTest, ALiveBlockShowsItsNewestRowsAndWhatItWaitsFor) {
  struct Case {
    int n;
    bool waiting;
    QStringList toggle;
  };
  // The three newest rows stay in view and the toggle counts the rest: 5 - 3 gives "2 earlier
  // steps", 4 - 3 the singular "1 earlier step", and 3 - 3 no toggle at all.
  for (const Case& c :
       {Case{5, false, {"2 earlier steps · Show"}}, Case{5, true, {"2 earlier steps · Show"}},
        Case{4, false, {"1 earlier step · Show"}}, Case{3, false, {}}}) {
    show(steps(c.n), true, c.waiting);
    EXPECT_EQ(toggles(), c.toggle) << c.n;
    const QStringList shown = texts("timeline-sentence");
    // Has to stop the test on failure, because back() below must not be called on an empty list.
    ASSERT_EQ(shown.size(), 3) << c.n;
    EXPECT_EQ(shown.back(), QStringLiteral("Step %1").arg(c.n));
    // The newest row carries the state of the block: the current mark while it works, the pause
    // mark while it waits. The two rows above it are finished, hence two checks in each case.
    EXPECT_EQ(visible("timeline-mark-current"), c.waiting ? 0 : 1) << c.n;
    EXPECT_EQ(visible("timeline-mark-pause"), c.waiting ? 1 : 0) << c.n;
    EXPECT_EQ(visible("timeline-mark-check"), 2) << c.n;
    delete timeline;
  }
  show(steps(5), true);
  tapToggle();
  EXPECT_EQ(texts("timeline-sentence").size(), 5);
  EXPECT_EQ(toggles(), QStringList{"Fewer steps"});
  // New entries keep the block open.
  timeline->setInputs(steps(6), true, false);
  settle();
  // All six rows show. Had the new inputs closed the block, only the newest three would.
  EXPECT_EQ(texts("timeline-sentence").size(), 6);
}

TEST_F(TaskTimelineTest, AHostShowsUnderTheFirstRowOnItAndAFailedStepIsMarked) {
  // Five finished steps fold, so the block has to be opened before its hosts can be read.
  show({entry("Opening Swiggy", QStringLiteral("swiggy.com")),
        entry("Clicking “Add”", QStringLiteral("swiggy.com")), entry("Thinking"),
        entry("Clicking “Pay”", QStringLiteral("swiggy.com"), true),
        entry("Opening Zomato", QStringLiteral("zomato.com"))},
       false);
  tapToggle();
  // The second row repeats swiggy.com and shows nothing. "Thinking" has no host and does not end
  // the stretch, so the fourth row does not name swiggy.com again; zomato.com is new and does.
  EXPECT_EQ(texts("timeline-host"), (QStringList{"swiggy.com", "zomato.com"}));
  EXPECT_EQ(visible("timeline-mark-warning"), 1);
}

// The three forms side by side: a finished block closed, a live block waiting for the user, and
// an open block with hosts and a failed step.
TEST_F(TaskTimelineTest, Gallery) {
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    auto* page = new QWidget;
    ProviderScope::attach(page, container);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(24);
    QList<TimelineEntry> finished = steps(3, QStringLiteral("uber.example"));
    finished.append(entry(QStringLiteral("Booking the ride"), QStringLiteral("uber.example")));
    // Four steps are enough to fold, so this one shows as a single line.
    column->addWidget(new TaskTimeline(finished, false));
    // Of the five live steps the newest three show, with the pause mark on the last because the
    // second flag says the block is waiting.
    column->addWidget(new TaskTimeline(
        {entry("Opening Swiggy", QStringLiteral("swiggy.com")), entry("Searching for “biryani”"),
         entry("Clicking “Paradise Biryani”", QStringLiteral("swiggy.com")),
         entry("Clicking “Add to cart”", QStringLiteral("swiggy.com")),
         entry("Asking you before it goes ahead")},
        true, true));
    auto* open = new TaskTimeline(
        {entry("Opening IRCTC", QStringLiteral("irctc.co.in")),
         entry("Typing “Mumbai Central”", QStringLiteral("irctc.co.in")),
         entry("Clicking “Search trains”", QStringLiteral("irctc.co.in"), true),
         entry("Reading MakeMyTrip", QStringLiteral("makemytrip.com")),
         entry("Choosing “Sleeper, 2 adults, Friday 7 March, the first train after 9 in the "
               "evening”",
               QStringLiteral("makemytrip.com"))},
        true);
    // A live block of five steps would show only three. Opening it brings the first host, the
    // failed step and the long sentence into the same picture.
    open->setExpanded(true);
    column->addWidget(open);
    column->addStretch(1);
    page->setAutoFillBackground(true);
    theme.applyTo(page);
    // The width is fixed before the height is asked for, since the long sentence may wrap and the
    // page's height depends on how wide it is.
    page->setFixedWidth(420);
    page->show();
    settle();
    settleLayouts();
    page->setFixedHeight(page->heightForWidth(420));
    settleLayouts();
    shots[i] = page->grab().toImage();
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.03);
    // The page leaves its provider scope before it is deleted, and the next theme starts with a
    // new page.
    ProviderScope::detach(page);
    delete page;
  }
  if (!out.isEmpty())
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-task-timeline.png");
  expectThemedSnapshots(shots, QStringLiteral("task-timeline"));
}

}  // namespace
