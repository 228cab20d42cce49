#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

class LinkContext;

// After Gmail connects: when the inbox controls load and bank alerts are off, asks whether Brivo
// may read them too and turns them on when the user agrees. Quiet when the controls cannot be
// had, when the switch is already on or when the screen is gone; a failed change shows its error.
QCoro::Task<> offerBankAlerts(std::shared_ptr<LinkContext> context);
