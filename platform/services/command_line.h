// Whether the person who started the show gave it a command line: the
// window's and the headless program's do, the page's visitors do not.  The
// host that run_host chooses says so (HostKind::takes_parameters), and the
// show reads it before it names a parameter in a hint.
#pragma once

namespace platform {

// True until a host says otherwise.
bool host_takes_parameters();
void set_host_takes_parameters(bool takes);

} // namespace platform
