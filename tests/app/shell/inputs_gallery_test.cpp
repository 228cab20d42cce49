// What Brivo knows inside the shell, in the light and the dark theme, against the reference
// pictures: the Inputs page with its two tabs, a world area, and the import sheet's steps. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QScrollArea>
#include <QScrollBar>

#include "core/design/pills.h"
#include "core/errors/detach.h"
#include "core/widgets/page_layout.h"
#include "fake_apps_routes.h"
#include "fake_know_you_routes.h"
#include "fake_platform.h"
#include "fake_settings_routes.h"
#include "features/inputs/data/import_draft_store.h"
#include "features/inputs/presentation/providers/context_import_notifier.h"
#include "features/inputs/presentation/screens/inputs_screen.h"
#include "features/inputs/presentation/widgets/context_import_sheet.h"
#include "features/profile/presentation/providers/profile_providers.h"
#include "features/profile/presentation/screens/world_area_screen.h"
#include "features/profile/presentation/widgets/know_you_section.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "shell_fixture.h"
#include "themed_shots.h"

namespace {

// Runs the real screens and router over fake routes and takes their pictures. A test calls
// startWithScreens, navigates with go, waits for its page through current, and then calls shoot,
// which needs a settled window.
class InputsGallery : public ShellFixture {
 protected:
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  // Takes the settings fake declared above it. Members are initialised in declaration order, so
  // these two must not change places.
  std::shared_ptr<FakeKnowYou> knowYou = installKnowYouRoutes(service, settings);
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  // Gives each test its own empty folder for import drafts, removed together with the fixture.
  QTemporaryDir drafts;
  FakeApps apps;

  // The order matters: the fakes are filled first, the container is started with its bindings, the
  // user is signed in, and only then is the router built from that container.
  void startWithScreens() {
    // The two apps cover both shapes of the record: Gmail has a single account string, Outlook a
    // list of accounts with ids and addresses.
    apps.setApps(Json::array(
        {{{"slug", "gmail"},
          {"name", "Gmail"},
          {"connected", true},
          {"account", "ada@example.com"}},
         {{"slug", "outlook"},
          {"name", "Outlook"},
          {"connected", true},
          {"accounts", Json::array({{{"id", "a1"}, {"address", "ada@studio.example"}}})}}}));
    installAppsRoutes(service, apps);
    settings->addMemory("I'm vegetarian, but I eat fish now and then.", "2026-02-12T08:30:00Z");
    settings->addMemory("My partner is Sam; our anniversary is on 14 June.",
                        "2026-03-04T19:05:00Z");
    settings->addMemory("I prefer aisle seats on flights longer than two hours.",
                        "2026-03-05T07:45:00Z");
    serveConversations(Json::array());
    service.on("POST", "/v1/presence",
               [](const auto&) { return FakeService::Response::empty(204); });
    // Replaces the clipboard and the draft folder, so a run touches neither the machine's
    // clipboard nor drafts kept outside the temporary folder.
    startScreens({bind(clipboardProvider, std::static_pointer_cast<Clipboard>(clipboard)),
                  bind(importDraftRootProvider, std::make_shared<QString>(drafts.path()))});
    signIn();
    RouterBindings bindings;
    // The redirect inputs are fixed at signed in, active and onboarded, so navigation does not
    // depend on when the account record loads.
    bindings.inputs = [](ProviderContainer&) {
      return RedirectInputs{.signedIn = true, .access = AccessValue::active, .onboarded = true};
    };
    bindings.shell = makeAppShell;
    router =
        std::make_unique<AppRouter>(*container, bindings, container->read(screenRegistryProvider));
    show(router->rootNavigator());
  }

  // Waits until the current screen is an S and, if a predicate is given, until that holds as well.
  // It returns null when the last screen seen is of another type, so callers assert on the result;
  // a screen that never became ready is still returned, with the failure recorded. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  template <class S>
  S* current(const std::function<bool(S*)>& ready = {}) {
    S* screen = nullptr;
    EXPECT_TRUE(runUntil([&] {
      screen = qobject_cast<S*>(router->currentScreen());
      return screen && (!ready || ready(screen));
    }));
    settle();
    finishMotion();
    return screen;
  }

  // Takes the picture in both themes, then requires each widget named in inside to exist and to
  // lie wholly within the window. A sparse page needs a lower minInk than the default.
  void shoot(const QString& name, const QStringList& inside = {}, double minInk = 0.03) {
    shootBothThemes(
        *window, name,
        [this] {
          settle();
          finishMotion();
        },
        minInk);
    for (const QString& key : inside) {
      QWidget* w = window->findChild<QWidget*>(key);
      ASSERT_TRUE(w) << key.toStdString();
      // The box is in window coordinates, so a widget that exists but is cut off by an edge fails:
      // in a window 800 high, one that starts at 780 and is 40 high does not fit.
      const QRect box(w->mapTo(window.get(), QPoint()), w->size());
      EXPECT_TRUE(window->rect().contains(box)) << key.toStdString();
    }
  }

  // Asks for values, not just for the end of loading: if one of the three loads fails, the waiting
  // test fails instead of picturing an incomplete page.
  bool knowsAll() {
    return container->readState(memoriesProvider).hasValue() &&
           container->readState(profileProvider).hasValue() &&
           container->readState(worldProvider).hasValue();
  }
  ContextImportState flowState() { return container->readState(contextImportProvider); }
};

TEST_F(InputsGallery, TheInputsPageWithWhatItLearnedAndTheWorld) {
  startWithScreens();
  go("/inputs");
  auto* screen = current<InputsScreen>([&](InputsScreen*) { return knowsAll(); });
  ASSERT_TRUE(screen);
  click(window->findChild<QWidget*>("you-confirm-m2"));
  shoot("inputs", {"inputs-count", "know-you-meter", "you-forget-m3"});
  screen->knowYou()->selectTab(1);
  // findChild looks only at descendants, so the cast below covers a body that is itself the scroll
  // area.
  auto* scroll = screen->page()->body()->findChild<QScrollArea*>();
  if (!scroll) scroll = qobject_cast<QScrollArea*>(screen->page()->body());
  ASSERT_TRUE(scroll);
  // Brings the section into view first, because shoot fails if the food card lies outside the
  // window.
  scroll->ensureWidgetVisible(screen->knowYou()->body(), 0, 0);
  shoot("inputs-world", {"world-card-food"});
}

// The composer floats over the page's content: whatever the body has scrolled under it, the
// picture there is the composer on the page's colour, and the body's end scrolls clear above it.
TEST_F(InputsGallery, NothingOfTheBodyShowsUnderTheComposerAndItsEndScrollsClear) {
  startWithScreens();
  go("/inputs");
  auto* screen = current<InputsScreen>([&](InputsScreen*) { return knowsAll(); });
  ASSERT_TRUE(screen);
  screen->knowYou()->selectTab(1);
  settle();
  auto* scroll = screen->page()->body()->findChild<QScrollArea*>();
  if (!scroll) scroll = qobject_cast<QScrollArea*>(screen->page()->body());
  ASSERT_TRUE(scroll);
  QWidget* composer = screen->page()->composer();
  ASSERT_TRUE(composer);
  // Measured once and used for both themes and all scroll positions, which relies on the composer
  // staying where it is.
  const QRect under(composer->mapTo(window.get(), QPoint(0, 0)), composer->size());
  for (const bool dark : {false, true}) {
    (dark ? AppTheme::dark() : AppTheme::light()).applyTo(window.get());
    finishMotion();
    // Tries the top and the middle, so with a maximum of 900 the bar stands at 0 and then at 450;
    // the end is checked separately below.
    for (const int value : {0, scroll->verticalScrollBar()->maximum() / 2}) {
      scroll->verticalScrollBar()->setValue(value);
      settle();
      // The same rectangle is grabbed with the body shown and hidden. A single pixel of the body
      // showing through makes the two images differ.
      const QImage withBody = window->grab(under).toImage();
      screen->page()->body()->hide();
      const QImage withoutBody = window->grab(under).toImage();
      screen->page()->body()->show();
      EXPECT_EQ(withBody, withoutBody) << "dark " << dark << ", scrolled to " << value;
    }
  }
  // At the end of the scroll the last thing in the body stands above the composer and its fade.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  // Finds the lowest bottom edge in window coordinates. Hidden widgets and those without area are
  // passed over, since they would move the result without drawing anything.
  int lowest = 0;
  for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
    if (w->isVisibleTo(window.get()) && w->width() > 0 && w->height() > 0)
      lowest = std::max(lowest, w->mapTo(window.get(), QPoint(0, w->height())).y());
  // The fade reaches above the composer and counts as covered: with the composer's top at 600 and
  // a fade of 40, nothing may end below 560.
  EXPECT_LE(lowest, under.top() - ComposerPage::kComposerFade);
}

TEST_F(InputsGallery, AWorldAreaWithAUnitOpenAndAnAreaItDoesNotKnow) {
  startWithScreens();
  go("/inputs/world/food");
  auto* area = current<WorldAreaScreen>(
      [](WorldAreaScreen* s) { return s->shownState() == QLatin1String("area"); });
  ASSERT_TRUE(area);
  ASSERT_GE(area->unitCards().size(), 2);
  // Index 1 is the second unit, which is why at least two are asserted first.
  area->unitCards()[1]->toggle();
  shoot("world-area", {"world-unit-0", "world-title"});
  go("/inputs/world/garden");
  auto* unknown = current<WorldAreaScreen>(
      [](WorldAreaScreen* s) { return s->shownState() == QLatin1String("empty"); });
  ASSERT_TRUE(unknown);
  // Mostly the page's own background: the mascot and two lines.
  shoot("world-area-unknown", {"world-empty"}, 0.01);
}

TEST_F(InputsGallery, TheImportSheetStepByStep) {
  startWithScreens();
  go("/inputs");
  auto* screen = current<InputsScreen>([&](InputsScreen*) { return knowsAll(); });
  ASSERT_TRUE(screen);
  click(window->findChild<QWidget*>("inputs-source-chatgpt"));
  finishMotion();
  ASSERT_TRUE(runUntil([&] { return !flowState().status.isEmpty(); }));
  // Looks the notifier up on each call, while flowState reads the state it publishes.
  auto flow = [&] { return container->read(contextImportProvider); };
  flow()->setPart(0,
                  "You live in Leeds with Sam. You're training for a half marathon in "
                  "October and you work as a product designer at a small studio.");
  // The draft is saved only after this delay on the fake clock, so without the advance the note
  // awaited below would not come.
  clock->advance(ContextImportNotifier::kDraftDelay);
  // The draft is written on the work pool; the note says so once it has landed.
  ASSERT_TRUE(
      runUntil([&] { return flowState().draftNote == ContextImportNotifier::kDraftSaved; }));
  shoot("import-paste", {"import-status", "import-count", "import-continue"});
  flow()->changeAssistant();
  shoot("import-grid", {"import-assistant-perplexity", "import-have-response"});
  flow()->alreadyHaveResponse();
  // Reading runs on after the call returns, so the test waits for the review stage and not for the
  // call.
  detach(flow()->read(), "gallery: read");
  ASSERT_TRUE(runUntil([&] { return flowState().stage == ImportStage::review; }));
  flow()->selectNonSensitive();
  // Settles the conflict on f6 by keeping both sides, so the review picture is taken with that
  // choice made.
  flow()->resolve("f6", ConflictChoice::keepBoth);
  shoot("import-review", {"import-selected", "import-select-safe"});
  detach(flow()->save(), "gallery: save");
  ASSERT_TRUE(runUntil([&] { return flowState().stage == ImportStage::done; }));
  // The save reloads what Brivo knows behind the sheet: the picture waits for it.
  ASSERT_TRUE(runUntil([&] { return knowsAll(); }));
  shoot("import-done", {"import-saved", "import-done"});
}

}  // namespace
