/*
 * Connects the features to one provider container by filling the shared objects it hands out.
 * Registries for screens, cards, live events and account cleanup collect entries from several
 * features, while hook objects get their functions by plain assignment. Nothing is returned: apart
 * from the composer factory, which is set on the ComposerPage class, the effect lies in objects
 * left changed inside the container, so later reads have to give back those same objects. The
 * lambdas that need services take the container as an argument and look them up when called, not
 * while wiring runs. Registration order matters for live events and for cleanup.
 */
#include "app/startup/feature_wiring.h"

#include "app/shell/offline_message_provider.h"
#include "card_kit/card_kinds.h"
#include "core/auth/account_cleanup.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/navigation/screen_registry.h"
#include "core/network/image_stores.h"
#include "core/network/network_providers.h"
#include "core/widgets/page_layout.h"
#include "features/apps/data/shortcut_rotation_store.h"
#include "features/apps/presentation/providers/apps_live_events.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"
#include "features/apps/screens/apps_screens.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/providers/notification_permission_hook.h"
#include "features/auth/presentation/screens/auth_screens.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/screens/live_browser_screen.h"
#include "features/browser/presentation/widgets/browser_approval_card.h"
#include "features/calls/parts/contact_picker_sheet.h"
#include "features/calls/presentation/providers/call_live_events.h"
#include "features/calls/presentation/screens/call_screens.h"
#include "features/connections/presentation/providers/contact_picker_hook.h"
#include "features/connections/presentation/screens/connections_screens.h"
#include "features/conversations/cards/presentation/widgets/conversation_cards.h"
#include "features/conversations/cards/presentation/widgets/question_parts.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/home/home_suggestions.h"
#include "features/conversations/presentation/providers/conversation_live_events.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/home_suggestion.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/presentation/screens/conversation_screens.h"
#include "features/daymap/presentation/screens/day_map_screen.h"
#include "features/dictation/data/prefs_ai_consent_store.h"
#include "features/discover/presentation/screens/discover_screen.h"
#include "features/events/presentation/live_events.h"
#include "features/events/presentation/notice_provider.h"
#include "features/for_you/data/for_you_cache.h"
#include "features/for_you/deck/for_you_screen.h"
#include "features/for_you/presentation/providers/for_you_live_events.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"
#include "features/inputs/data/import_draft_store.h"
#include "features/inputs/presentation/screens/inputs_screen.h"
#include "features/invite/presentation/providers/invite_providers.h"
#include "features/invite/presentation/screens/invite_screen.h"
#include "features/location/data/delivery_target_cache.h"
#include "features/mail/presentation/screens/mail_screen.h"
#include "features/media/data/private_files.h"
#include "features/notifications/presentation/push_controller.h"
#include "features/notifications/presentation/screens/notifications_screen.h"
#include "features/onboarding/presentation/providers/onboarding_providers.h"
#include "features/onboarding/presentation/screens/onboarding_screen.h"
#include "features/places/presentation/screens/places_screen.h"
#include "features/profile/presentation/screens/world_area_screen.h"
#include "features/settings/presentation/screens/settings_screens.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "features/tasks/presentation/widgets/payment_card.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_screens.h"
#include "features/workspace/presentation/providers/workspace_providers.h"

void wireFeatures(ProviderContainer& container) {
  // A single slot, not a list: a later assignment to compute would replace this function.
  container.read(offlineMessageSourceProvider)->compute = &shellOfflineMessage;

  // What read returns is a temporary that ends with this statement, so the reference counts on the
  // container holding on to the registry. The same goes for cards, events, art and cleanup below.
  auto& screens = *container.read(screenRegistryProvider);
  registerAuthScreens(screens);
  registerOnboardingScreen(screens);
  registerInviteScreen(screens);
  registerNotificationsScreen(screens);
  registerSettingsScreens(screens);
  registerConversationScreens(screens);
  registerBrowserScreens(screens);
  registerConnectionsScreens(screens);
  registerInputsScreens(screens);
  registerProfileScreens(screens);
  registerCallScreens(screens);
  registerPlacesScreens(screens);
  registerDayMapScreens(screens);
  registerWhatsAppScreens(screens);
  registerMailScreens(screens);
  registerAppsScreens(screens);
  registerDiscoverScreens(screens);
  registerForYouScreens(screens);

  // Pages that pin the conversation composer (the Inputs page) get the thread's own.
  ComposerPage::setComposerFactory(
      [](ProviderContainer& c, const QString& hint, std::function<void(const QString&)> onSend) {
        // The factory belongs to the class and not to a container, which is why the container
        // comes in as an argument. The composer is made without a parent and the factory keeps no
        // pointer to it, so the page that receives it has to adopt it.
        auto* composer = new ThreadComposer(c, {.hint = hint});
        // The composer is both sender and context, so the connection and the onSend it holds go
        // away with the widget. The signal's media list is left unnamed: a page that uses this
        // factory is told the text only.
        QObject::connect(composer, &ThreadComposer::sent, composer,
                         [onSend = std::move(onSend)](const QString& text, const QList<MediaRef>&) {
                           onSend(text);
                         });
        // The second member fills in text from outside. It holds a bare pointer to the composer,
        // so it must not be called once the widget has been deleted.
        return ComposerPage::Composer{composer,
                                      [composer](const QString& text) { composer->setText(text); }};
      });

  // The card views: a thread asks them which draws a card.
  auto& cards = *container.read(cardKindsProvider);
  registerConversationCards(cards);
  registerBrowserCards(cards);
  registerPaymentCards(cards);

  registerInviteOwner(*container.read(inviteOwnerProvider));
  // The connection form picks people with the contacts' picker.
  registerContactPicker(*container.read(contactPickerProvider));

  // Handlers of one event type run in this order, and so do the resync steps.
  auto& events = *container.read(liveEventsProvider);
  // Where two features take the same event type, the one registered higher up handles it first, so
  // moving a line here can change what a later handler finds already done.
  registerNoticeEvents(events);
  registerConversationEvents(events);
  registerBrowserTaskEvents(events);
  registerBrowserFrameEvents(events);
  registerWorkspaceEvents(events);
  registerAppsEvents(events);
  registerForYouEvents(events);
  registerCallEvents(events);

  registerForYouInboxRefresh(*container.read(inboxSwitchedOffHookProvider));
  // A For You action with a ready text hands it to the home composer.
  container.read(forYouComposeHookProvider)->prefill =
      [](ProviderContainer& c, const QString& text) { c.read(composerPrefillProvider)->set(text); };
  // For You card text with a link shows as the chat's cards show Markdown.
  container.read(forYouMarkdownViewProvider)->make =
      [](const QString& markdown, const TextStyle& style,
         std::function<QColor(const AppPalette&)> color) -> QWidget* {
    // Returned without a parent: the caller has to place the widget in its own tree. The colour
    // stays a function of the palette, so it is not fixed to one theme here.
    return new CardMarkdown(markdown, style, std::move(color));
  };
  // For You pictures the service serves come from the home pills' picture store.
  auto& art = *container.read(forYouArtSourceProvider);
  // The base address is read on each call, so the result follows what the container holds then,
  // not what it held during wiring.
  art.address = [](ProviderContainer& c, const QString& path) {
    return pillArtAddress(*c.read(apiBaseUrlProvider), path);
  };
  // A coroutine: address is taken by value and so lives in its frame across the await, while c is
  // a reference that is used only before it. The lambda captures nothing, so the running coroutine
  // does not depend on the lambda object. Nothing is caught here; an exception from getFile
  // reaches whoever awaits the result.
  art.file = [](ProviderContainer& c, QUrl address) -> QCoro::Task<QString> {
    auto store = c.read(pillArtCacheManagerProvider);
    QString file = co_await store->getFile(address.toString());
    co_return file;
  };

  // The waitlist's page and a sent message are the moments to ask for notification permission.
  container.read(notificationPermissionHookProvider)->ask = [](ProviderContainer& c) {
    // The hook returns without waiting for the user's answer, so the page that calls it can't
    // learn the outcome from it.
    detach(c.read(pushControllerProvider)->ask(), "push permission");
  };
  container.read(messageSentHookProvider)->run = [](ProviderContainer& c) {
    // Goes through afterMessageSent and not ask, so what follows a sent message is left to the
    // push controller. Sending does not wait for it.
    detach(c.read(pushControllerProvider)->afterMessageSent(), "push after a sent message");
  };

  auto& cleanup = *container.read(accountCleanupProvider);
  // Registered ahead of the wipe steps below and given the container as well as the registry.
  registerPushSignOut(cleanup, container);
  // In the order the wipe runs: the caches kept for every user of the device, then the leaving
  // user's own keys, then what goes only with a deleted account; the files last.
  registerForYouCleanup(cleanup);
  registerDeliveryTargetCleanup(cleanup);
  registerWaChatCleanup(cleanup);
  registerAccountAccessCleanup(cleanup);
  registerImportDraftCleanup(cleanup, container);
  registerShortcutRotationCleanup(cleanup);
  registerOnboardingCleanup(cleanup);
  registerAiConsentCleanup(cleanup);
  // From here on come the stored files: browser frames, images and private files. A new step that
  // wipes something else belongs above this line, or the order described above no longer holds.
  registerFrameStoreCleanup(cleanup, container);
  registerImageStoreCleanup(cleanup, container);
  registerPrivateFilesCleanup(cleanup, container);
}
