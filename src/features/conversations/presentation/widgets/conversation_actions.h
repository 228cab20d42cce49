#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "records/conversation.h"

class ProviderContainer;
class QWidget;

// The sheet of a conversation's actions: rename, or delete after a confirmation (then onDeleted).
// A failure is shown while the context is still there; nothing is thrown to the caller.
QCoro::Task<> showConversationActions(QWidget* context, ProviderContainer& container,
                                      Conversation conversation,
                                      std::function<void()> onDeleted = {});
