// The unit's processes as unitd tells them from the rest of the machine: unitd and everything
// it started (the boot program, every program that starts, and whatever those start in turn).
// The board's control side (unitctl, the tests) is any other process of the user that may reach
// the socket; what only the control side may ask is refused to the unit's processes.
//
// unitd adopts the orphans of its processes (it is their child subreaper), so no process of the
// unit leaves the tree by letting its parent end first; it reaps them as they end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace oz::unitd {

// Makes unitd the parent of its processes' orphans. False, with `error` set, when the system
// does not allow it.
bool AdoptOrphans(std::string& error);

// Whether `pid` is unitd or a process below it. A process that cannot be looked at (it ended
// already, or 0 for a peer without credentials) counts as the unit's: nothing shows it is not.
// Nothing when unitd had no descriptor to look with.
std::optional<bool> OfTheUnit(pid_t pid);

// Reaps every ended child but `keep` (the boot program, whose watchdog reaps it): the adopted
// orphans. Stops at `keep` when it ended too; the next call after it was reaped goes on.
void ReapOrphans(pid_t keep);

}  // namespace oz::unitd
