/*
 * Carries the user from the import sheet to an assistant and reads back what they copied there.
 * handOffTo runs the sequence: copy the prompt, open the assistant, then report both results to
 * the flow. Each step is a coroutine, so the sheet may close during a wait; the code asks again
 * afterwards before it touches the sheet or the flow.
 */
#include "features/inputs/presentation/widgets/import_handoff.h"

#include "core/errors/error_text.h"
#include "core/navigation/open_url.h"
#include "core/platform/clipboard.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/widget_link_context.h"
#include "features/inputs/data/assistant_app_launcher.h"
#include "features/inputs/presentation/providers/context_import_notifier.h"
#include "features/inputs/presentation/providers/inputs_providers.h"

// A destroyed widget counts as not shown, while a living widget that sits in no BrivoSheet counts
// as shown.
bool importSheetShown(const QPointer<QWidget>& context) {
  if (!context) return false;
  const BrivoSheet* sheet = BrivoSheet::of(context);
  return !sheet || !sheet->isClosed();
}

QCoro::Task<bool> copyImportPrompt(ProviderContainer& container) {
  try {
    // Held here, so that a reload started meanwhile cannot drop the load this waits for.
    auto prompt = container.read(importPromptProvider);
    const QString text = co_await prompt->prompt();
    auto clipboard = container.read(clipboardProvider);
    co_await clipboard->setText(text);
    co_return true;
  } catch (const std::exception& error) {
    logLine(QStringLiteral("import prompt not copied: ") + errorText(error));
    co_return false;
  }
}

QCoro::Task<bool> openAssistant(QPointer<QWidget> context, ProviderContainer& container,
                                ImportAssistant assistant) {
  // The opener is copied into the coroutine, so it stays valid while its own task is awaited.
  const AssistantAppOpener opener = *container.read(assistantAppOpenerProvider);
  if (co_await opener(assistant)) co_return true;
  // The sheet is checked after the wait for the app, so a sheet closed meanwhile opens no web
  // page.
  if (!assistant.webUrl || !importSheetShown(context)) co_return false;
  const UrlOpener open = *container.read(urlOpenerProvider);
  co_return co_await open(std::make_shared<WidgetLinkContext>(context, container),
                          *assistant.webUrl);
}

QCoro::Task<> handOffTo(QPointer<QWidget> context, ProviderContainer& container,
                        ImportAssistant assistant) {
  // A failed copy does not stop the hand-off: the assistant is still opened, and choose receives
  // false for the copy.
  const bool copied = co_await copyImportPrompt(container);
  bool opened = false;
  if (importSheetShown(context)) opened = co_await openAssistant(context, container, assistant);
  // The flow lives only while its sheet does.
  if (!container.exists(contextImportProvider)) co_return;
  container.read(contextImportProvider)->choose(assistant, copied, opened);
}

// A read failure gives the caller the same empty string as an empty clipboard; only the log tells
// them apart.
QCoro::Task<QString> clipboardText(ProviderContainer& container) {
  try {
    auto clipboard = container.read(clipboardProvider);
    co_return co_await clipboard->text();
  } catch (const std::exception& error) {
    logLine(QStringLiteral("clipboard unreadable: ") + errorText(error));
    co_return QString();
  }
}
