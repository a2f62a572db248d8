// The quorvane program: the host runs the show, from the folder that holds
// its archive; headless without a script, the built-in tour is its input.
#include "app/show.h"
#include "app/show_content.h"
#include "app/tour.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    static Tour tour;
    platform::set_builtin_tour(&tour);
    platform::set_show_archive(archive_file);
    return platform::run_host(argc, argv, show_main);
}
