/*
 * Both calls do nothing once the widget is destroyed; push() prefers the navigator found from the
 * widget to the container's.
 */
#include "core/widgets/widget_link_context.h"

#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"

void WidgetLinkContext::showMessage(const QString& text) {
  if (widget_) BrivoToast::show(widget_, text);
}

void WidgetLinkContext::push(const QString& location) {
  if (!widget_) return;
  if (Navigator* navigator = Navigator::of(widget_))
    navigator->push(location);
  else
    container_->read(navigatorProvider)->push(location);
}
