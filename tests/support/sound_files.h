// Real sound files for tests: Ogg Vorbis streams encoded with libvorbisenc
// and decoded with libvorbisfile from memory, WAV files assembled chunk by
// chunk, and the game's 16-byte "kels" container header. Link libvorbisenc
// and vorbisfile to use it.
#pragma once

#include <stdio.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace sound_files {

// ---- Ogg Vorbis ---------------------------------------------------------------------------

// sample(channel, frame) in [-1, 1].
using Signal = std::function<float(int channel, int frame)>;

// A tone per channel: 440 Hz, 660 Hz with a slow vibrato, 550 Hz further on.
inline Signal tones(int rate) {
  return [rate](int channel, int frame) {
    const double t = static_cast<double>(frame) / rate;
    if (channel == 0) return static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * t));
    if (channel == 1) return static_cast<float>(0.3 * std::sin(2 * M_PI * 660 * t + 0.5 * std::sin(7 * t)));
    return static_cast<float>(0.3 * std::sin(2 * M_PI * 550 * t));
  };
}

inline std::vector<uint8_t> ogg_encode(int frames, int channels, int rate, const Signal& sample, float quality = 0.2f,
                                       int serial = 7) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_page og;
  auto append = [&] {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  while (ogg_stream_flush(&os, &og) != 0) append();
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) append();
      }
    }
  };
  for (int done = 0; done < frames;) {
    const int n = std::min(1024, frames - done);
    float** buffer = vorbis_analysis_buffer(&vd, n);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i) buffer[c][i] = sample(c, done + i);
    vorbis_analysis_wrote(&vd, n);
    drain();
    done += n;
  }
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og) != 0) append();
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A decoder over bytes in memory.
struct MemoryStream {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
  OggVorbis_File vf;
  bool open = false;

  explicit MemoryStream(const std::vector<uint8_t>& b) : bytes(&b) {
    ov_callbacks cb{};
    cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
      auto* s = static_cast<MemoryStream*>(src);
      const size_t want = std::min(size * n, s->bytes->size() - s->at);
      std::memcpy(ptr, s->bytes->data() + s->at, want);
      s->at += want;
      return size != 0 ? want / size : 0;
    };
    cb.seek_func = [](void* src, ogg_int64_t offset, int whence) -> int {
      auto* s = static_cast<MemoryStream*>(src);
      const int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<int64_t>(s->at)
                                                : static_cast<int64_t>(s->bytes->size());
      const int64_t to = base + offset;
      if (to < 0 || to > static_cast<int64_t>(s->bytes->size())) return -1;
      s->at = static_cast<size_t>(to);
      return 0;
    };
    cb.tell_func = [](void* src) -> long { return static_cast<long>(static_cast<MemoryStream*>(src)->at); };
    open = ov_open_callbacks(this, &vf, nullptr, 0, cb) == 0;
  }
  ~MemoryStream() {
    if (open) ov_clear(&vf);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  int64_t frames() { return ov_pcm_total(&vf, -1); }
};

// libvorbisfile's own decode of `frames` frames from `position` on (all of
// them for -1): signed 16-bit little-endian bytes, as many as it delivers.
inline std::vector<uint8_t> ogg_decode(const std::vector<uint8_t>& ogg, int64_t position = 0, int64_t frames = -1) {
  MemoryStream s(ogg);
  if (!s.open) return {};
  const int64_t bpf = 2 * ov_info(&s.vf, -1)->channels;
  if (frames < 0) frames = s.frames() - position;
  std::vector<uint8_t> out(static_cast<size_t>(frames * bpf));
  if (ov_pcm_seek(&s.vf, position) != 0) return {};
  size_t done = 0;
  int section = 0;
  while (done < out.size()) {
    const long r = ::ov_read(&s.vf, reinterpret_cast<char*>(out.data() + done), static_cast<int>(out.size() - done), 0,
                             2, 1, &section);
    if (r < 1) break;
    done += static_cast<size_t>(r);
  }
  out.resize(done);
  return out;
}

inline std::string as_string(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// ---- WAV ------------------------------------------------------------------------------------

inline void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((v >> 8) & 0xff));
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}

// A chunk: its id, the size (the body's unless given) and the body.
inline std::string chunk(const char* id, const std::string& body, int64_t size = -1) {
  std::string s(id, 4);
  put32(s, static_cast<uint32_t>(size >= 0 ? size : static_cast<int64_t>(body.size())));
  return s + body;
}

// A fmt chunk's body; a format tag other than 1 (or `extra_size` given) adds
// the extra size word and the extra bytes.
inline std::string fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits,
                            int32_t extra_size = -1, const std::string& extra = "") {
  std::string s;
  put16(s, tag);
  put16(s, channels);
  put32(s, rate);
  put32(s, rate * block_align);
  put16(s, block_align);
  put16(s, bits);
  if (extra_size >= 0) {
    put16(s, static_cast<uint32_t>(extra_size));
    s += extra;
  }
  return s;
}
inline std::string pcm_fmt(uint16_t channels, uint32_t rate) {
  return chunk("fmt ", fmt_body(1, channels, rate, static_cast<uint16_t>(2 * channels), 16));
}

struct SmplLoop {
  uint32_t id, type, start, end, fraction, play_count;
};
// A smpl chunk's body with its loops; the loop count word says `declared`
// (the loops' number unless given).
inline std::string smpl_body(const std::vector<SmplLoop>& loops, int64_t declared = -1) {
  std::string s;
  const uint32_t header[7] = {1, 2, 22675, 60, 0, 0, 0};
  for (uint32_t v : header) put32(s, v);
  put32(s, static_cast<uint32_t>(declared >= 0 ? declared : static_cast<int64_t>(loops.size())));
  put32(s, 0);
  for (const SmplLoop& l : loops)
    for (uint32_t v : {l.id, l.type, l.start, l.end, l.fraction, l.play_count}) put32(s, v);
  return s;
}

// "RIFF", the size (what follows it unless given), "WAVE", the chunks.
inline std::string riff(const std::vector<std::string>& chunks, int64_t size = -1) {
  std::string body = "WAVE";
  for (const std::string& c : chunks) body += c;
  std::string s = "RIFF";
  put32(s, static_cast<uint32_t>(size >= 0 ? size : static_cast<int64_t>(body.size())));
  return s + body;
}

// Deterministic 16-bit samples: frames x channels, interleaved.
inline std::vector<int16_t> samples(int frames, int channels, int seed = 1) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  uint32_t x = 0x9e3779b9u * static_cast<uint32_t>(seed);
  for (int16_t& s : v) {
    x = x * 1664525u + 1013904223u;
    s = static_cast<int16_t>(x >> 16);
  }
  return v;
}
inline std::string bytes_of(const std::vector<int16_t>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2);
}
// A plain 16-bit PCM WAV: fmt then data.
inline std::string wav(const std::vector<int16_t>& pcm, uint16_t channels, uint32_t rate) {
  return riff({pcm_fmt(channels, rate), chunk("data", bytes_of(pcm))});
}

// ---- The container header ---------------------------------------------------------------

inline std::string kels(uint32_t loop_start, uint32_t loop_end, const std::string& payload, uint32_t unused = 0) {
  std::string s = "kels";
  put32(s, unused);
  put32(s, loop_start);
  put32(s, loop_end);
  return s + payload;
}

}  // namespace sound_files
