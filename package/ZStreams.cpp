/*
 * Drives zlib over the Stream interface in 32 KB pieces. CompressStream feeds source reads to
 * deflate, writes every output block, and finishes when a read returns nothing. DecompressStream
 * feeds inflate until the stream's end mark. Both end the zlib state on normal return and on
 * exception.
 */
#include "package/ZStreams.h"

#include "package/ArchiveFormat.h"

#include <zlib.h>

namespace quill {

namespace {

constexpr std::size_t PieceSize = 32768;

[[noreturn]] void RaiseZlib(int code) { throw ZlibError(zError(code)); }

void CheckZlib(int code) {
    // Negative zlib codes are errors; positive ones such as Z_STREAM_END pass through.
    if (code < 0) RaiseZlib(code);
}

}  // namespace

void CompressStream(Stream& source, Stream& dest, std::uint8_t levelIndex) {
    z_stream z{};
    // Window bits 15 give a zlib header and a 32 KB window; the memory level is 8.
    CheckZlib(deflateInit2(&z, ZlibLevelOf(levelIndex), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
    unsigned char in[PieceSize];
    unsigned char out[PieceSize];
    try {
        int flush = Z_NO_FLUSH;
        for (;;) {
            std::size_t n = source.Read(in, sizeof in);
            // An empty read means the source is exhausted, so this pass tells deflate to finish.
            flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(n);
            int result;
            do {
                z.next_out = out;
                z.avail_out = sizeof out;
                result = deflate(&z, flush);
                // Z_BUF_ERROR only means no progress was possible in this call and is not fatal
                // here.
                if (result != Z_BUF_ERROR) CheckZlib(result);
                dest.Write(out, sizeof out - z.avail_out);
            } while (flush == Z_FINISH ? result != Z_STREAM_END : z.avail_out == 0);
            if (flush == Z_FINISH) break;
        }
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
}

void DecompressStream(Stream& source, Stream& dest) {
    z_stream z{};
    CheckZlib(inflateInit2(&z, 15));
    unsigned char in[PieceSize];
    unsigned char out[PieceSize];
    try {
        bool inputEnded = false;
        for (;;) {
            // Input is refilled only after inflate has consumed all of it, so leftover input is
            // never dropped. After an empty read, no further reads are made.
            if (z.avail_in == 0 && !inputEnded) {
                std::size_t n = source.Read(in, sizeof in);
                z.next_in = in;
                z.avail_in = static_cast<uInt>(n);
                inputEnded = n == 0;
            }
            uInt inBefore = z.avail_in;
            z.next_out = out;
            z.avail_out = sizeof out;
            int result = inflate(&z, Z_NO_FLUSH);
            std::size_t produced = sizeof out - z.avail_out;
            dest.Write(out, produced);
            // Stops at the end mark; any input after it that was already read into the buffer is
            // left unused.
            if (result == Z_STREAM_END) break;
            if (result == Z_NEED_DICT) RaiseZlib(Z_NEED_DICT);
            bool progress = produced > 0 || z.avail_in != inBefore;
            // No progress: the input ended before the stream did.
            if (result == Z_BUF_ERROR || !progress) {
                if (!progress) RaiseZlib(Z_BUF_ERROR);
                // A buffer error with progress retries with fresh output space, and with new input
                // if all was consumed.
                continue;
            }
            CheckZlib(result);
        }
    } catch (...) {
        inflateEnd(&z);
        throw;
    }
    inflateEnd(&z);
}

}  // namespace quill
