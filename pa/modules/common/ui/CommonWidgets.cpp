// The folder holds the dialog bases modules share and no widgets of a module
// of its own: registering does nothing.

namespace pa::modules::common::ui {

void registerModule() {}

} // namespace pa::modules::common::ui
