#include "engine/WholeDeflate.h"

#include <libdeflate.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

TDeflated DeflateWhole(const uint8_t* data, size_t size, int level) {
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> z(libdeflate_alloc_compressor(level),
                                                                            libdeflate_free_compressor);
  if (!z) throw std::runtime_error("compression failed: no compressor for level " + std::to_string(level));
  // Left as it comes: only what the compressor writes is touched.
  const size_t room = libdeflate_zlib_compress_bound(z.get(), size);
  TDeflated out{std::make_unique_for_overwrite<uint8_t[]>(room), 0};
  out.Size = libdeflate_zlib_compress(z.get(), data, size, out.Bytes.get(), room);
  if (out.Size == 0) throw std::runtime_error("compression failed");
  return out;
}

int64_t InflateWhole(const uint8_t* source, size_t size, uint8_t* out, size_t capacity) {
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> z(libdeflate_alloc_decompressor(),
                                                                                libdeflate_free_decompressor);
  if (!z) throw std::bad_alloc();
  size_t made = 0;
  switch (libdeflate_zlib_decompress(z.get(), source, size, out, capacity, &made)) {
    case LIBDEFLATE_SUCCESS: return static_cast<int64_t>(made);
    case LIBDEFLATE_INSUFFICIENT_SPACE: return kInflateTooLarge;
    default: return kInflateDamaged;
  }
}
