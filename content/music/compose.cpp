// qv_compose OUTPUT: writes the demo show's song as an S3M module.
#include <cstdio>

#include "content/music/song.h"
#include "tools/lib/s3m_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_compose OUTPUT\n");
        return 2;
    }
    if (!s3m::save_s3m(music::compose_song(), argv[1])) {
        std::fprintf(stderr, "qv_compose: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
