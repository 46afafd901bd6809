/*
 * Builds WAV and Ogg files in memory, serves them as a pack through the SoundTest fixture, then
 * opens, seeks, reads and releases them through the guest's KelSoundDataReader. WAV results are
 * checked against the bytes the file was built from, Ogg results against a separate vorbisfile
 * decode of the same stream. Later tests install a function at the Ogg decoder's hook sites, first
 * one that records and can answer a call, then the real read-ahead behind a counter. Those hooks
 * talk to the tests through globals, so a test sets or clears them before it relies on them.
 */
#include "game/engine/sound/sound_readers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/sound/ogg_reader.guest.h"
#include "game/engine/sound/sound_provider.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/oggahead.h"
#include "support/sound_fixture.h"

namespace {

namespace sf = sound_files;

using Bytes = std::vector<uint8_t>;

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Ogg files made once per process: (channels, rate, seconds).
const Bytes& ogg_file(int channels, int rate, int seconds) {
  // Encoding is slow enough to share between tests. An empty vector marks a key not made yet, and
  // the returned reference stays good because std::map never moves its elements.
  static std::map<std::tuple<int, int, int>, Bytes> made;
  Bytes& b = made[{channels, rate, seconds}];
  if (b.empty()) b = sf::ogg_encode(seconds * rate, channels, rate, sf::tones(rate));
  return b;
}

using SoundReaderTest = SoundTest;

// ---- WAV ------------------------------------------------------------------------------------

struct WavCase {
  const char* what;
  std::string file;
  // The frames the reader must report, which for a cut-off file is the count present and not the
  // count its header claims.
  int channels, rate, bytes_per_sample, frames;
  std::string pcm;     // the data the reads deliver
  // Counts the bytes really there: a fmt chunk that claims 100 but holds 4 expects 4.
  int extra_size = 0;  // bytes in the extra array
  int loops = 0;       // loop records read
};

// 300 frames of 2 channels make 600 samples, or 1200 bytes at 4 bytes a frame. The three strings
// below are built from this at start-up, so their order in the file matters.
const std::vector<int16_t> kStereo = sf::samples(300, 2, 3);
const std::string kStereoBytes = sf::bytes_of(kStereo);
const std::string kData = sf::chunk("data", kStereoBytes);
const std::string kFmt = sf::pcm_fmt(2, 48000);

// Each row pairs a file with what the reader must make of it. Where a header claims more than is
// there, the expectation is what the file holds: the truncated data chunk states 1200 bytes but
// carries 1000, so 1000 / 4 = 250 frames, and a smpl chunk claiming 1000 loops with one record
// present gives 1. The truncated row also passes its RIFF size by hand, 4 + 24 + 8 + 1200, so that
// the outer size agrees with the claimed data size.
std::vector<WavCase> wav_cases() {
  // At one byte a frame, 500 bytes are 500 frames.
  const std::string mono8(500, '\x40');
  return {
      {"fmt then data", sf::riff({kFmt, kData}), 2, 48000, 2, 300, kStereoBytes},
      {"LIST before data", sf::riff({kFmt, sf::chunk("LIST", "INFOISFT\x06\0\0\0trx t\0"), kData}), 2, 48000, 2, 300,
       kStereoBytes},
      {"data before fmt", sf::riff({kData, kFmt}), 2, 48000, 2, 300, kStereoBytes},
      {"18-byte PCM fmt", sf::riff({sf::chunk("fmt ", sf::fmt_body(1, 2, 48000, 4, 16, 0)), kData}), 2, 48000, 2, 300,
       kStereoBytes},
      {"odd chunk size, no pad byte", sf::riff({kFmt, sf::chunk("junk", "abcde"), kData}), 2, 48000, 2, 300,
       kStereoBytes},
      {"extensible fmt and its extra bytes",
       sf::riff({sf::chunk("fmt ", sf::fmt_body(0xfffe, 2, 48000, 4, 16, 22, std::string(22, 'x'))), kData}), 2, 48000,
       2, 300, kStereoBytes, 22},
      {"extra size beyond its chunk",
       sf::riff({sf::chunk("fmt ", sf::fmt_body(2, 2, 48000, 4, 16, 100, "abcd")), kData}), 2, 48000, 2, 300,
       kStereoBytes, 4},
      {"smpl loops",
       sf::riff({kFmt, sf::chunk("smpl", sf::smpl_body({{1, 0, 100, 200, 0, 0}, {2, 0, 10, 20, 0, 3}})), kData}), 2,
       48000, 2, 300, kStereoBytes, 0, 2},
      {"smpl loop count beyond its chunk",
       sf::riff({kFmt, sf::chunk("smpl", sf::smpl_body({{1, 0, 100, 200, 0, 0}}, 1000)), kData}), 2, 48000, 2, 300,
       kStereoBytes, 0, 1},
      {"truncated data", sf::riff({kFmt, sf::chunk("data", kStereoBytes.substr(0, 1000), 1200)}, 4 + 24 + 8 + 1200), 2,
       48000, 2, 250, kStereoBytes.substr(0, 1000)},
      {"stray bytes after the chunks", sf::riff({kFmt, kData, "ab"}), 2, 48000, 2, 300, kStereoBytes},
      {"mono 8-bit", sf::riff({sf::chunk("fmt ", sf::fmt_body(1, 1, 22050, 1, 8)), sf::chunk("data", mono8)}), 1, 22050,
       1, 500, mono8},
  };
}

TEST_F(SoundReaderTest, WavFilesGiveTheirFormatAndData) {
  const std::vector<WavCase> cases = wav_cases();
  std::vector<PackFile> pack;
  for (size_t i = 0; i < cases.size(); ++i) pack.push_back({"w" + std::to_string(i) + ".wav", cases[i].file});
  serve(pack);
  for (size_t i = 0; i < cases.size(); ++i) {
    const WavCase& c = cases[i];
    SCOPED_TRACE(c.what);
    Reader reader;
    // A failed ASSERT leaves the whole test, so the cases after it do not run; the EXPECT checks
    // below let the loop go on.
    ASSERT_TRUE(open(reader, pack[i].name));
    const KelSoundDataReader& r = reader.r();
    EXPECT_EQ(reader.decoder().vtable, sound_vtable(SoundVtable::kWavFileReader));
    EXPECT_EQ(r.open, 1);
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.sample_rate, c.rate);
    EXPECT_EQ(r.bytes_per_sample, c.bytes_per_sample);
    EXPECT_EQ(r.bytes_per_frame, c.channels * c.bytes_per_sample);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_EQ(r.data_bytes, static_cast<int32_t>(c.pcm.size()));
    // The loop points come from the container header alone, so they stay 0 here even for the files
    // whose smpl chunk holds loops.
    EXPECT_EQ(r.loop_start, 0);
    EXPECT_EQ(r.loop_end, 0);
    // The cast to the WAV record holds because base is its first member, and the vtable check
    // above tells which decoder was made.
    const auto& w = *guest_ptr<const KelWavFileReader>(r.decoder);
    EXPECT_EQ(w.extra_size, c.extra_size);
    EXPECT_EQ(w.extra != 0, c.extra_size > 0);
    if (c.loops > 0) {
      ASSERT_NE(w.loops, 0u);
      EXPECT_EQ(w.smpl[kSmplLoopCount], c.loops);
      // Looks at the last record, to show that the whole array was filled: the second of two loops
      // starts at 10, the single loop at 100.
      EXPECT_EQ(guest_ptr<const WavLoop>(w.loops)[c.loops - 1].start, c.loops == 2 ? 10 : 100);
    }
    // 64 does not divide any of the frame counts, so the last read is a short one: 300 frames are
    // four reads of 64 and one of 44.
    EXPECT_EQ(read_all(reader, 64), to_bytes(c.pcm));
    release(reader);
    EXPECT_EQ(reader.r().decoder, 0u);
    EXPECT_EQ(reader.r().file, 0u);
  }
}

// A refused file must leave no decoder behind, yet the reader still owns the file handle, so
// Release is needed after a failed open too.
TEST_F(SoundReaderTest, WavFilesThatAreRefused) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no data chunk", sf::riff({kFmt})},
      {"no fmt chunk", sf::riff({kData})},
      {"0 channels", sf::riff({sf::chunk("fmt ", sf::fmt_body(1, 0, 48000, 4, 16)), kData})},
      {"block align below the channels", sf::riff({sf::chunk("fmt ", sf::fmt_body(1, 2, 48000, 1, 8)), kData})},
      {"a chunk past the stream before data", sf::riff({kFmt, sf::chunk("LIST", "abc", 100000), kData})},
      {"RIFF but not WAVE", "RIFF\x10\0\0\0AVI LIST\0\0\0\0"},
      {"neither RIFF nor OggS", "RIFX" + sf::riff({kFmt, kData}).substr(4)},
      {"shorter than a magic", "RI"},
      {"container header before garbage", sf::kels(0, 0, "garbage!")},
  };
  std::vector<PackFile> pack;
  for (size_t i = 0; i < cases.size(); ++i) pack.push_back({"bad" + std::to_string(i), cases[i].second});
  serve(pack);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    Reader reader;
    EXPECT_FALSE(open(reader, pack[i].name));
    EXPECT_EQ(reader.r().decoder, 0u);
    EXPECT_EQ(reader.r().open, 0);
    // The file stays with the reader until Release; reads give nothing.
    EXPECT_NE(reader.r().file, 0u);
    std::vector<uint8_t> out;
    // With no decoder to ask, a read must return 0 frames.
    EXPECT_EQ(read(reader, 10, &out), 0);
    release(reader);
    EXPECT_EQ(reader.r().file, 0u);
  }
}

// The frames left bound a read; the end gives 0; Seek counts after the trim.
TEST_F(SoundReaderTest, ReadsStopAtTheEndAndAtTheTrim) {
  serve({{"s.wav", sf::riff({kFmt, kData})}});
  Reader reader;
  ASSERT_TRUE(open(reader, "s.wav"));
  std::vector<uint8_t> out;
  // 300 - 260 leaves 40 frames, so the request for 100 is cut to 40 and the bytes start at 260 * 4
  // = 1040.
  seek(reader, 260);
  EXPECT_EQ(read(reader, 100, &out), 40);
  EXPECT_EQ(out, to_bytes(kStereoBytes.substr(260 * 4)));
  EXPECT_EQ(read(reader, 100, &out), 0);
  EXPECT_EQ(read(reader, 0, &out), 0);

  // 20 frames off the front, 30 off the back.
  call(KelSoundDataReader_SetAdjustCount, {reader.addr(), 20, 30});
  // 300 - 20 - 30 = 250 frames, and 250 * 4 = 1000 bytes.
  EXPECT_EQ(reader.r().frames, 250);
  EXPECT_EQ(reader.r().data_bytes, 1000);
  EXPECT_EQ(reader.r().start_trim, 20);
  EXPECT_EQ(reader.r().end_trim, 30);
  seek(reader, 0);
  // Frame 0 of the trimmed sound is frame 20 of the stream: the decoder's position counts from the
  // untrimmed start.
  EXPECT_EQ(reader.decoder().position, 20);
  // 250 frames in reads of 7 are 35 full reads and one of 5, which must stop at the end trim
  // although the stream has 30 more frames.
  EXPECT_EQ(read_all(reader, 7), to_bytes(kStereoBytes.substr(20 * 4, 250 * 4)));
  // Negative counts trim nothing; a second call trims the current values.
  call(KelSoundDataReader_SetAdjustCount, {reader.addr(), static_cast<uint32_t>(-5), 50});
  // The length shrinks from its present value, 250 - 0 - 50 = 200, while the start trim is
  // replaced and not added to: -5 counts as 0 and the earlier 20 is gone.
  EXPECT_EQ(reader.r().frames, 200);
  EXPECT_EQ(reader.r().start_trim, 0);
  release(reader);
}

// The decoders' own SetAdjustCount, which the engine does not call.
TEST_F(SoundReaderTest, TheDecoderLevelTrim) {
  serve({{"s.wav", sf::riff({kFmt, kData})}});
  Reader reader;
  ASSERT_TRUE(open(reader, "s.wav"));
  const uint64_t decoder = reader.r().decoder;
  // 300 - 10 - 90 = 200 frames, or 800 bytes. This call also moves the position to the start trim
  // at once, with no Seek.
  call(KelSoundFileReader_SetAdjustCount, {decoder, 10, 90});
  EXPECT_EQ(reader.decoder().frames, 200);
  EXPECT_EQ(reader.decoder().data_bytes, 800);
  EXPECT_EQ(reader.decoder().start_trim, 10);
  EXPECT_EQ(reader.decoder().position, 10);
  // Tell gives the position in the untrimmed stream, 10 and not 0, whereas Seek takes a frame
  // counted after the trim: Seek(5) lands on 15. Passing Tell's result back to Seek would
  // therefore add the trim twice.
  EXPECT_EQ(static_cast<int32_t>(call(KelSoundFileReader_Tell, {decoder})), 10);
  call(KelSoundFileReader_Seek, {decoder, 5});
  EXPECT_EQ(reader.decoder().position, 15);
  release(reader);
}

// ---- Ogg Vorbis -----------------------------------------------------------------------------

struct OggCase {
  int channels, rate, seconds;
  // Puts the 16-byte header with loop points 1000 and 50000 before the Ogg data.
  bool container;
};

TEST_F(SoundReaderTest, OggFilesDecodeAsVorbisfileDoes) {
  const std::vector<OggCase> cases = {
      {1, 48000, 2, false}, {1, 48000, 2, true}, {2, 44100, 4, false},
      {2, 44100, 4, true},  {2, 48000, 2, true}, {1, 22050, 4, false},
  };
  std::vector<PackFile> pack;
  for (size_t i = 0; i < cases.size(); ++i) {
    const OggCase& c = cases[i];
    const std::string ogg = sf::as_string(ogg_file(c.channels, c.rate, c.seconds));
    pack.push_back({"o" + std::to_string(i) + ".ogg", c.container ? sf::kels(1000, 50000, ogg) : ogg});
  }
  serve(pack);
  for (size_t i = 0; i < cases.size(); ++i) {
    const OggCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.seconds << " s"
                                    << (c.container ? " behind the header" : ""));
    const Bytes& ogg = ogg_file(c.channels, c.rate, c.seconds);
    // Opened on the bare Ogg bytes even when the served file has the header, so equal results show
    // that the header does not shift the decoder's offsets.
    sf::MemoryStream reference(ogg);
    ASSERT_TRUE(reference.open);
    Reader reader;
    ASSERT_TRUE(open(reader, pack[i].name));
    const KelSoundDataReader& r = reader.r();
    EXPECT_EQ(reader.decoder().vtable, sound_vtable(SoundVtable::kOggFileReader));
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.sample_rate, c.rate);
    EXPECT_EQ(r.bytes_per_sample, 2);
    EXPECT_EQ(r.bytes_per_frame, 2 * c.channels);
    EXPECT_EQ(r.frames, reference.frames());
    EXPECT_EQ(r.data_bytes, reference.frames() * 2 * c.channels);
    EXPECT_EQ(r.loop_start, c.container ? 1000 : 0);
    EXPECT_EQ(r.loop_end, c.container ? 50000 : 0);
    const Bytes all = read_all(reader, 4410);
    EXPECT_EQ(all.size(), static_cast<size_t>(r.frames) * r.bytes_per_frame);
    EXPECT_TRUE(all == sf::ogg_decode(ogg)) << "the whole stream";
    // Seek(0) starts at the stream's first frame, behind the header too.
    std::vector<uint8_t> out;
    // The start, a point in the middle and a point 700 frames before the end, where a read of 1000
    // must give 700. The reads above ran to the end, so Seek(0) also has to bring a finished
    // stream back.
    for (int32_t at : {0, 12345, r.frames - 700}) {
      seek(reader, at);
      EXPECT_EQ(read(reader, 1000, &out), std::min(1000, r.frames - at)) << at;
      EXPECT_TRUE(out == sf::ogg_decode(ogg, at, std::min(1000, r.frames - at))) << at;
    }
    release(reader);
  }
}

TEST_F(SoundReaderTest, OggTrimsAtBothEnds) {
  const Bytes& ogg = ogg_file(2, 48000, 2);
  serve({{"t.ogg", sf::kels(1000, 50000, sf::as_string(ogg))}});
  Reader reader;
  ASSERT_TRUE(open(reader, "t.ogg"));
  const int32_t frames = reader.r().frames;
  // As a buffer's load trims to the loop end.
  call(KelSoundDataReader_SetAdjustCount, {reader.addr(), 0, static_cast<uint32_t>(frames - 30000)});
  EXPECT_EQ(reader.r().frames, 30000);
  EXPECT_EQ(reader.r().data_bytes, 30000 * 4);
  seek(reader, 0);
  EXPECT_TRUE(read_all(reader, 4096) == sf::ogg_decode(ogg, 0, 30000));
  release(reader);

  // The same record is opened a second time after Release, so this trim is checked on a fresh
  // open. Seek(0) must then deliver from stream frame 2000.
  ASSERT_TRUE(open(reader, "t.ogg"));
  call(KelSoundDataReader_SetAdjustCount, {reader.addr(), 2000, 0});
  seek(reader, 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(read(reader, 500, &out), 500);
  EXPECT_TRUE(out == sf::ogg_decode(ogg, 2000, 500));
  release(reader);
}

// A damaged page before the last: the stream keeps its stated length, and a
// read delivers the frames before the hole, as vorbisfile's own decode does,
// and says so.
Bytes damaged_ogg() {
  // A copy, because ogg_file returns the shared cached bytes that other tests decode.
  Bytes ogg = ogg_file(2, 44100, 4);
  std::vector<size_t> pages;
  // Writing the bound as i + 4 <= size keeps the unsigned arithmetic from wrapping when there are
  // fewer than four bytes.
  for (size_t i = 0; i + 4 <= ogg.size(); ++i)
    if (std::memcmp(&ogg[i], "OggS", 4) == 0) pages.push_back(i);
  // The byte halfway between the last two page starts lies in the page before the last: starts at
  // 8000 and 12000 give byte 10000. Changing it breaks that page's checksum, so the page is
  // dropped, while the last page, from which vorbisfile takes the length, stays whole. With fewer
  // than three pages the bytes come back unchanged.
  if (pages.size() >= 3) ogg[(pages[pages.size() - 2] + pages[pages.size() - 1]) / 2] ^= 0xff;
  return ogg;
}

TEST_F(SoundReaderTest, AnOggReadReturnsTheFramesItDecoded) {
  const Bytes ogg = damaged_ogg();
  serve({{"d.ogg", sf::as_string(ogg)}});
  Reader reader;
  ASSERT_TRUE(open(reader, "d.ogg"));
  const int32_t frames = reader.r().frames;
  // The stated length is still 4 * 44100 = 176400 frames.
  EXPECT_EQ(frames, 4 * 44100);
  std::vector<uint8_t> out;
  const int32_t got = read(reader, frames, &out);
  EXPECT_GT(got, 0);
  EXPECT_LT(got, frames);
  // The position moves by the frames delivered, not by the frames asked for.
  EXPECT_EQ(reader.decoder().position, got);
  EXPECT_TRUE(out == sf::ogg_decode(ogg)) << "vorbisfile stops at the same frame";
  release(reader);
}

TEST_F(SoundReaderTest, WithoutAFileManagerOrAFileNothingOpens) {
  serve({{"a.wav", sf::riff({kFmt, kData})}});
  Reader reader;
  EXPECT_FALSE(open(reader, "a.wav", false));
  EXPECT_EQ(reader.r().file, 0u);
  EXPECT_FALSE(open(reader, "missing.ogg"));
  release(reader);
  // The decoders' Open by name reads a whole file from the pack's start,
  // which the Java side does not give.
  std::vector<uint64_t> ogg(sizeof(KelOggFileReader) / 8, 0);
  call(KelOggFileReader_ctor, {guest_addr(ogg.data())});
  // A bool result is defined only in the low byte of the register, hence the mask.
  EXPECT_EQ(call(KelOggFileReader_Open_name, {guest_addr(ogg.data()), text("a.wav"), 0}) & 0xff, 0u);
  call(KelOggFileReader_dtor, {guest_addr(ogg.data())});
  std::vector<uint64_t> wav(sizeof(KelWavFileReader) / 8, 0);
  call(KelWavFileReader_ctor, {guest_addr(wav.data())});
  EXPECT_EQ(call(KelWavFileReader_Open_name, {guest_addr(wav.data()), text("a.wav"), 0}) & 0xff, 0u);
  call(KelWavFileReader_dtor, {guest_addr(wav.data())});
}

// ---- The hook sites of the Ogg decoder ------------------------------------------------------

std::vector<uint64_t> g_sites;
// Selects the one site the hook answers; -1 matches none, so the hook then only records. It keeps
// its value between tests.
int g_answer_site = -1;
uint64_t g_answer_x0 = 0;

// Returning 0 lets the method's body run; returning 1 skips it and hands the caller x0.
int recording_hook(GuestContext* ctx, uint64_t site) {
  g_sites.push_back(site);
  if (static_cast<int64_t>(site) != g_answer_site) return 0;
  // Answers for the body: a read gets 0x77 bytes and its frames.
  if (site == kOggReaderRead) {
    // The read's arguments are the reader, the buffer, a byte offset into it and the frame count.
    // The offset is a signed 32-bit value, so it is widened with its sign before the addition.
    const uint64_t out = guest_pointer(ctx, 1) + static_cast<uint64_t>(int64_t{guest_int(ctx, 2)});
    const int32_t frames = guest_int(ctx, 3);
    const int32_t bpf = guest_ptr<KelSoundFileReader>(guest_pointer(ctx, 0))->bytes_per_frame;
    std::memset(guest_ptr<void>(out), 0x77, static_cast<size_t>(frames) * bpf);
  }
  ctx->x[0] = g_answer_x0;
  return 1;
}

TEST_F(SoundReaderTest, EveryOggMethodCallsTheHookAtItsEntry) {
  serve({{"h.ogg", sf::as_string(ogg_file(1, 48000, 2))}});
  guest_hook_install(GuestHook::kEnhGame, recording_hook);
  g_sites.clear();
  g_answer_site = -1;
  Reader reader;
  ASSERT_TRUE(open(reader, "h.ogg"));
  std::vector<uint8_t> out;
  EXPECT_EQ(read(reader, 100, &out), 100);
  release(reader);
  // The order shows the calls made inside other calls: construction runs Initialize before the
  // source is opened, and Release goes on to Close and then Initialize twice.
  EXPECT_EQ(g_sites,
            (std::vector<uint64_t>{kOggReaderInitialize, kOggReaderOpenSource, kOggReaderRead, kOggReaderRelease,
                                   kOggReaderClose, kOggReaderInitialize, kOggReaderInitialize}));

  g_sites.clear();
  std::vector<uint64_t> ogg(sizeof(KelOggFileReader) / 8, 0);
  call(KelOggFileReader_ctor, {guest_addr(ogg.data())});
  call(KelOggFileReader_Open_name, {guest_addr(ogg.data()), text("h.ogg"), 0});
  call(KelOggFileReader_dtor, {guest_addr(ogg.data())});
  // Destroying the object directly passes through Destroy, then Close and one Initialize.
  EXPECT_EQ(g_sites, (std::vector<uint64_t>{kOggReaderInitialize, kOggReaderOpenName, kOggReaderDestroy,
                                            kOggReaderClose, kOggReaderInitialize}));
}

// A nonzero answer returns at once with the hook's x0: a read answered for
// the body delivers the hook's bytes and leaves the decoder where it was; an
// Open answered with false fails.
TEST_F(SoundReaderTest, TheHookAnswersForTheBody) {
  serve({{"h.ogg", sf::as_string(ogg_file(1, 48000, 2))}});
  guest_hook_install(GuestHook::kEnhGame, recording_hook);
  Reader reader;
  g_answer_site = static_cast<int>(kOggReaderRead);
  g_answer_x0 = 60;
  ASSERT_TRUE(open(reader, "h.ogg"));
  std::vector<uint8_t> out;
  // The hook fills all 100 frames but returns 60, and the caller goes by the returned count: 60
  // mono 16-bit frames are 120 bytes.
  EXPECT_EQ(read(reader, 100, &out), 60);
  EXPECT_EQ(out, std::vector<uint8_t>(120, 0x77));
  // The body never ran, so nothing advanced the position.
  EXPECT_EQ(reader.decoder().position, 0);
  release(reader);

  g_answer_site = static_cast<int>(kOggReaderOpenSource);
  g_answer_x0 = 0;
  EXPECT_FALSE(open(reader, "h.ogg"));
  EXPECT_EQ(reader.r().decoder, 0u);
  release(reader);
  // Put back so that a later use of the recording hook answers nothing.
  g_answer_site = -1;
}

// The real read-ahead on the real reader: it predicts the next read from the
// record's fields, decodes it ahead through the game's ov_pcm_seek and
// ov_read entries during the update site, and serves it (one pass through
// the Read site instead of two); the bytes are vorbisfile's.
int g_read_sites = 0;
// Counts passes through the Read site and leaves the answer to the real hook, whose result must be
// returned unchanged for a read to be served.
int counting_hook(GuestContext* ctx, uint64_t site) {
  if (site == kOggReaderRead) ++g_read_sites;
  return enh_hook_game(ctx, site);
}

TEST_F(SoundReaderTest, TheReadAheadServesTheRealReader) {
  const Bytes& ogg = ogg_file(2, 44100, 2);
  serve({{"m.ogg", sf::as_string(ogg)}});
  guest_hook_install(GuestHook::kEnhGame, counting_hook);
  Reader reader;
  ASSERT_TRUE(open(reader, "m.ogg"));
  std::vector<uint8_t> out;
  g_read_sites = 0;
  EXPECT_EQ(read(reader, 4410, &out), 4410);
  EXPECT_EQ(g_read_sites, 2) << "the game's own read";
  EXPECT_TRUE(out == sf::ogg_decode(ogg, 0, 4410));
  for (int k = 1; k < 4; ++k) {
    // The updates between two reads are where the next 4410 frames get decoded, so these 22 must
    // be enough to finish them.
    for (int step = 0; step < 22; ++step) counting_hook(ctx(), kSoundCtrlUpdate);
    // Cleared after the updates, so that only passes made by the read itself are counted.
    g_read_sites = 0;
    EXPECT_EQ(read(reader, 4410, &out), 4410);
    EXPECT_EQ(g_read_sites, 1) << "served ahead, read " << k;
    EXPECT_TRUE(out == sf::ogg_decode(ogg, 4410 * k, 4410)) << k;
  }
  // Reads served ahead must move the position just as the game's own read does: 4 * 4410 = 17640
  // frames.
  EXPECT_EQ(reader.decoder().position, 4410 * 4);
  release(reader);
}

}  // namespace
