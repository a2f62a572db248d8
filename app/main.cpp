// The quorvane program: the host runs the show, from the folder that holds
// its archive; headless without a script, the built-in tour is its input.
// The show tells the host its start points and its files, for the authoring
// aids (--start-at, --watch).
#include "app/show.h"
#include "app/start_point.h"
#include "app/tour.h"
#include "platform/hosts/host.h"
#include "platform/services/authoring.h"
#include "show/show_content.h"

int main(int argc, char** argv) {
    static Tour tour;
    platform::set_builtin_tour(&tour);
    platform::set_show_archive(archive_file);
    platform::ShowAuthoring authoring;
    authoring.check_start_point = &check_start_point;
    authoring.data_files = {archive_file, module_file};
    platform::set_show_authoring(authoring);
    return platform::run_host(argc, argv, show_main);
}
