#include "res/zlib_stream.h"

#include "platform/machine/keyboard.h"

IZLIBFILE::IZLIBFILE(std::FILE* file_, std::uint32_t size_, std::uint32_t packed_size)
    : zstream(), input(), packed_left(packed_size), size(size_), file(file_) {
    zstream.zalloc = Z_NULL;
    zstream.zfree = Z_NULL;
    zstream.opaque = Z_NULL;
    zstream.next_in = input;
    zstream.avail_in = 0;
    // The host zlib's own version and record size: a record size from another
    // build of zlib is refused by every stream.
    if (inflateInit(&zstream) != Z_OK) std::printf("Unable to init decompression\n");
}

IZLIBFILE::~IZLIBFILE() {
    close();
    inflateEnd(&zstream);
}

void IZLIBFILE::close() {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
}

bool IZLIBFILE::at_end() {
    return zstream.total_out == size;
}

// Only when inflate has used up the block: never reads past the entry's
// packed size, so a stream never runs into the next entry's data.
void IZLIBFILE::refill() {
    if (zstream.avail_in != 0) return;
    zstream.next_in = input;
    std::uint32_t want = packed_left < input_size ? packed_left : input_size;
    std::size_t got = want == 0 || file == nullptr ? 0 : std::fread(input, 1, want, file);
    zstream.avail_in = static_cast<uInt>(got);
    if (got > 0)
        packed_left -= static_cast<std::uint32_t>(got);
    else
        packed_left = 0; // a file that ends early ends the entry's input
}

std::uint32_t IZLIBFILE::fault(std::uint32_t produced) {
    std::printf("FUCK:Decrunched %d bytez\n", static_cast<int>(produced));
    std::fflush(stdout);
    platform::wait_key_press();
    return produced;
}

std::uint32_t IZLIBFILE::read(void* buffer, std::uint32_t n) {
    if (file == nullptr) return 0;
    // zlib takes the 4-byte trailer only after handing out every byte, so no
    // output is still pending once the input is used up.
    if (packed_left == 0 && zstream.avail_in == 0) return 0;
    std::uint32_t left =
        zstream.total_out >= size ? 0 : size - static_cast<std::uint32_t>(zstream.total_out);
    if (n > left) n = left;
    zstream.next_out = static_cast<Bytef*>(buffer);
    zstream.avail_out = n;
    while (zstream.avail_out > 0) {
        refill();
        int status = inflate(&zstream, Z_NO_FLUSH);
        if (status == Z_OK) continue;
        std::uint32_t produced = n - zstream.avail_out;
        if (status == Z_STREAM_END) {
            // Nothing can follow the end of the zlib stream; inflate would
            // report the end again on every call.
            packed_left = 0;
            zstream.avail_in = 0;
            if (zstream.avail_out == 0) break;
            return fault(produced); // the stream holds fewer than size bytes
        }
        return fault(produced);
    }
    return n;
}

bool IZLIBFILE::finish() {
    if (file == nullptr || !at_end()) return false;
    bool clean = false;
    unsigned char spare = 0;
    // Each turn either consumes input or ends: inflate answers Z_BUF_ERROR
    // rather than Z_OK when it can make no progress.
    for (;;) {
        refill();
        zstream.next_out = &spare;
        zstream.avail_out = 1;
        int status = inflate(&zstream, Z_NO_FLUSH);
        if (zstream.avail_out == 0) break; // more data than the entry's size
        if (status == Z_STREAM_END) {
            clean = true;
            break;
        }
        if (status != Z_OK) break;
    }
    packed_left = 0;
    zstream.avail_in = 0;
    return clean;
}
