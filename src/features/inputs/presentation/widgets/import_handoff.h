#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "features/inputs/domain/memory_import.h"

class ProviderContainer;

// Whether the import sheet that holds the widget is still on screen.
bool importSheetShown(const QPointer<QWidget>& context);

// Puts the import prompt on the clipboard as plain text; false when the prompt did not load or the
// clipboard refused it (logged, never shown).
QCoro::Task<bool> copyImportPrompt(ProviderContainer& container);
// Opens the assistant: its own app where there is one, else its web page while the sheet is
// still shown; false when nothing opened.
QCoro::Task<bool> openAssistant(QPointer<QWidget> context, ProviderContainer& container,
                                ImportAssistant assistant);
// Hands the user over to the assistant: the prompt is copied, the assistant opened (while the
// sheet is shown), and the flow moves to the paste with the line that says how it went.
QCoro::Task<> handOffTo(QPointer<QWidget> context, ProviderContainer& container,
                        ImportAssistant assistant);
// The clipboard's plain text; empty when there is none or it cannot be read (logged).
QCoro::Task<QString> clipboardText(ProviderContainer& container);
