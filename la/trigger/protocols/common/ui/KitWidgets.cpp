// The widget part of the trigger kit registers nothing.

namespace la::trigger::protocols::common::ui {
void registerModule() {}
} // namespace la::trigger::protocols::common::ui
