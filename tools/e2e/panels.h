#pragma once
// End-to-end scenarios of the control panel: a person with only a mouse drives the program through its panes.
#include <string>

namespace e2e {

// Runs scenario `name` when it is one of the control panel's, against `exe` (the example constellation at
// `example`): the number of failed checks. -1 when `name` is not a control panel scenario.
int RunPanelScenario(const std::string &name, const std::string &exe, const std::string &example);

} // namespace e2e
